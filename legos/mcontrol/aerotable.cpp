/*
 * Moves the flight model's word table between memory and its file form, and interpolates in the
 * two tables inside it. Reading fills a local table and checks it in a fixed order: the shape of
 * both runs, then the single words and table values, then two words with rules of their own. The
 * caller's table is assigned after these checks pass, so a rejected file leaves it as it was.
 * Words are kept as raw 32-bit patterns, and the accessor used decides whether one is taken as
 * float, Fixed or integer.
 */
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
    // The count comes first because the end-point test below is computed from it, and later loops
    // use it as their bound.
    if (count < 2 || count > kAeroTableMaxValues) return Fail(error, where + " has " + std::to_string(count) + " values");
    const float step = t.Float(first + 2);
    // The negated comparison also rejects a NaN step, for which step > 0 is false.
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(t.Float(first + 1)))
        return Fail(error, where + " has no usable step");
    // The table's last point must be a number, or lookups near it overflow.
    if (!std::isfinite(t.Float(first + 1) + step * static_cast<float>(count - 1)))
        return Fail(error, where + " reaches past the largest number");
    return true;
}

// How the model reads each word.
enum class Kind { kFloat, kFix, kInt, kUnused };

// Words inside the two table runs also land in the default case, even their integer counts, so
// WordsOk filters the runs out before it asks.
Kind KindOf(int word) {
    switch (word) {
    case 13:
    case 99:
        return Kind::kUnused;
    case AERO_TORQUE:
    case AERO_SPEED_SCALE:
    case AERO_LOAD_UPPER:
    case AERO_LOAD_LOWER:
    case AERO_AUTOPILOT_PITCH:
    case AERO_COORDINATION_GAIN:
    case AERO_AUTOPILOT_HEIGHT:
    case AERO_AUTOPILOT_CLIMB:
    case AERO_AUTOPILOT_LOOKAHEAD:
    case AERO_TOUCHDOWN_VERTICAL:
    case AERO_TOUCHDOWN_LATERAL:
    case AERO_TOUCHDOWN_FORWARD:
        return Kind::kFix;
    case AERO_GROUND_HEIGHT:
    case AERO_LOW_BAND:
        return Kind::kInt;
    default:
        return Kind::kFloat;
    }
}

// The coefficients are of the order of 1e-4 to 1e2; one past a million only
// overflows the model's 16.16 conversions.
constexpr float kLargestCoefficient = 1e6f;

bool FloatOk(const AeroTable& t, int word, std::string* error) {
    const float v = t.Float(word);
    if (!std::isfinite(v)) return Fail(error, "word " + std::to_string(word) + " is not a number");
    if (std::fabs(v) > kLargestCoefficient)
        return Fail(error, "word " + std::to_string(word) + " (" + std::to_string(v) + ") is out of range");
    return true;
}

// Every word the model reads: numbers within range, and the Fixed and
// integer words that the model divides by or counts with above 0 or not
// negative.
bool WordsOk(const AeroTable& t, std::string* error) {
    for (int n = 0; n < kAeroWords; ++n) {
        const bool inTable = (n >= AERO_LIFT_TABLE && n < AERO_LIFT_TABLE + kAeroTableWords) ||
                             (n >= AERO_INFLOW_TABLE && n < AERO_INFLOW_TABLE + kAeroTableWords);
        if (inTable || KindOf(n) != Kind::kFloat) continue;
        if (!FloatOk(t, n, error)) return false;
    }
    // The loop bound is the table's own count, so both tables must have passed TableOk before this
    // runs. A count of 10 checks words first + 3 to first + 12; unused words after them are not
    // looked at.
    for (int first : {AERO_LIFT_TABLE, AERO_INFLOW_TABLE})
        for (int i = 0; i < t.Int(first); ++i)
            if (!FloatOk(t, first + 3 + i, error)) return false;
    if (t.Fix(AERO_SPEED_SCALE) <= 0) return Fail(error, "the speed scale (word 28) is not above 0");
    // Equal limits are refused as well as reversed ones.
    if (t.Fix(AERO_LOAD_UPPER) <= t.Fix(AERO_LOAD_LOWER)) return Fail(error, "the load limits (words 39, 40) are reversed");
    for (int w : {AERO_TORQUE, AERO_AUTOPILOT_LOOKAHEAD, AERO_TOUCHDOWN_VERTICAL, AERO_TOUCHDOWN_LATERAL,
                  AERO_TOUCHDOWN_FORWARD})
        if (t.Fix(w) < 0) return Fail(error, "word " + std::to_string(w) + " is below 0");
    for (int w : {AERO_GROUND_HEIGHT, AERO_LOW_BAND})
        if (t.Int(w) < 0) return Fail(error, "word " + std::to_string(w) + " is below 0");
    return true;
}

}  // namespace

float AeroTable::Float(int word) const {
    float v;
    // Copying the bytes reads the bit pattern as a float without breaking the aliasing rules, as a
    // pointer cast would.
    std::memcpy(&v, &words[word], sizeof v);
    return v;
}

void AeroTable::SetFloat(int word, float v) { std::memcpy(&words[word], &v, sizeof v); }

bool AeroTable::SetTable(int first, float x0, float step, const float* values, int count) {
    if (count < 2 || count > kAeroTableMaxValues || !(step > 0.0f)) return false;
    // The whole run is cleared so that values of a longer table stored here before do not stay
    // behind the new ones and reach the file.
    for (int i = 0; i < kAeroTableWords; ++i) words[first + i] = 0;
    SetInt(first, count);
    SetFloat(first + 1, x0);
    SetFloat(first + 2, step);
    for (int i = 0; i < count; ++i) SetFloat(first + 3 + i, values[i]);
    return true;
}

// Finds the segment that x falls in and interpolates between the values at its two ends. It relies
// on a count of at least 2 and a step above 0, which SetTable and TableOk enforce. With x0 0, step
// 10 and values 1, 3, 7, an x of 15 falls in segment 1 and gives 3 + 0.5 * 4 = 5.
float AeroTable::Lookup(int first, float x) const {
    const int count = Int(first);
    const float x0 = Float(first + 1);
    const float step = Float(first + 2);
    // Clamped while still a float: a position far outside the table (a tiny
    // step) has no int value.
    const float position = std::trunc((x - x0) / step);
    int i = 0;
    // The last segment is count - 2, since the value after i is read too. A position of 0 or below
    // keeps segment 0.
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
        // Bytes are taken from the highest down, so the result does not depend on the byte order
        // of the machine.
        for (int b = 3; b >= 0; --b) w = (w << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(4 * n + b)]);
        t.words[n] = w;
    }
    std::string why;
    // The short-circuit order matters: WordsOk loops over the counts that the two TableOk calls
    // have just bounded.
    bool ok = TableOk(t, AERO_LIFT_TABLE, &why) && TableOk(t, AERO_INFLOW_TABLE, &why) && WordsOk(t, &why);
    if (ok && !(t.Float(AERO_THRUST) > 0.0f)) ok = Fail(&why, "the thrust word is not above 0");
    if (ok && t.Float(AERO_GROUND_BALANCE) == 0.0f) ok = Fail(&why, "the ground-balance word is 0");
    if (!ok) return Fail(error, "ZU64AERO.DAT: " + why);
    *table = t;
    return true;
}
