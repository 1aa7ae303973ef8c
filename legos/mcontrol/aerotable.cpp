#include "legos/mcontrol/aerotable.h"

#include <cmath>
#include <cstring>

#include "platform/fixmath.h"

namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool TableOk(const AeroTable& t, int first, std::string* error) {
    const std::string where = "the table at word " + std::to_string(first);
    const int32_t count = t.Int(first);
    if (count < 2 || count > kAeroTableMaxValues) return Fail(error, where + " has " + std::to_string(count) + " values");
    const float step = t.Float(first + 2);
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(t.Float(first + 1)))
        return Fail(error, where + " has no usable step");
    // The table's last point must be a number, or lookups near it overflow.
    if (!std::isfinite(t.Float(first + 1) + step * static_cast<float>(count - 1)))
        return Fail(error, where + " reaches past the largest number");
    return true;
}

}  // namespace

float AeroTable::Float(int word) const {
    float v;
    std::memcpy(&v, &words[word], sizeof v);
    return v;
}

void AeroTable::SetFloat(int word, float v) { std::memcpy(&words[word], &v, sizeof v); }

bool AeroTable::SetTable(int first, float x0, float step, const float* values, int count) {
    if (count < 2 || count > kAeroTableMaxValues || !(step > 0.0f)) return false;
    for (int i = 0; i < kAeroTableWords; ++i) words[first + i] = 0;
    SetInt(first, count);
    SetFloat(first + 1, x0);
    SetFloat(first + 2, step);
    for (int i = 0; i < count; ++i) SetFloat(first + 3 + i, values[i]);
    return true;
}

float AeroTable::Lookup(int first, float x) const {
    const int count = Int(first);
    const float x0 = Float(first + 1);
    const float step = Float(first + 2);
    // Clamped while still a float: a position far outside the table (a tiny
    // step) has no int value.
    const float position = std::trunc((x - x0) / step);
    int i = 0;
    if (position >= static_cast<float>(count - 2)) i = count - 2;
    else if (position > 0.0f) i = FloatToInt32(position);
    const float a = Float(first + 3 + i);
    const float b = Float(first + 4 + i);
    return a + (x - (x0 + static_cast<float>(i) * step)) / step * (b - a);
}

std::string AeroTableImage(const AeroTable& table) {
    std::string out;
    out.reserve(kAeroBytes);
    for (uint32_t w : table.words)
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(w >> shift));
    return out;
}

bool AeroTableRead(const std::string& bytes, AeroTable* table, std::string* error) {
    if (bytes.size() != kAeroBytes)
        return Fail(error, "ZU64AERO.DAT has " + std::to_string(bytes.size()) + " bytes, not " +
                               std::to_string(kAeroBytes));
    AeroTable t{};
    for (int n = 0; n < kAeroWords; ++n) {
        uint32_t w = 0;
        for (int b = 3; b >= 0; --b) w = (w << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(4 * n + b)]);
        t.words[n] = w;
    }
    if (!TableOk(t, AERO_LIFT_TABLE, error) || !TableOk(t, AERO_INFLOW_TABLE, error)) return false;
    if (!(t.Float(AERO_THRUST) > 0.0f)) return Fail(error, "the thrust word is not above 0");
    if (t.Float(AERO_GROUND_BALANCE) == 0.0f || !std::isfinite(t.Float(AERO_GROUND_BALANCE)))
        return Fail(error, "the ground-balance word is 0");
    *table = t;
    return true;
}
