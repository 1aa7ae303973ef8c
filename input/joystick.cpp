// The joystick records and joycal.dat's layout.
#include "input/joystick.h"
#include "host/input.h"
#include "platform/bytes.h"

#include <algorithm>
#include <cstring>

JoystickConfig JoyConfig;
JoystickState JoyState;
JoystickState JoyPrevState;
int32_t JoyNoWindows = 1;

namespace {

void Put32(uint8_t* p, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t Get32(const uint8_t* p) { return static_cast<int32_t>(Le32(p)); }

}  // namespace

void JoystickConfigToBytes(const JoystickConfig& c, uint8_t* out) {
    for (int i = 0; i < 14; ++i) Put32(out + 4 * i, c.ButtonCodes[i]);
    for (int i = 0; i < 14; ++i) std::memcpy(out + 56 + 20 * i, c.buttonNames[i], 20);
    Put32(out + 336, c.throttleAxis);
    Put32(out + 340, c.rudderAxis);
    out[344] = c.kind;
    Put32(out + 345, c.readCount);
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 3; ++k) Put32(out + 349 + 12 * a + 4 * k, c.axis[a][k]);
    Put32(out + 397, c.sensitivityShift);
    Put32(out + 401, c.deadZone);
    Put32(out + 405, c.throttleInvert);
}

bool JoystickConfigFromBytes(const uint8_t* in, size_t size, JoystickConfig* c) {
    if (!in || !c || size != kJoystickConfigFileSize) return false;
    for (int i = 0; i < 14; ++i) c->ButtonCodes[i] = Get32(in + 4 * i);
    for (int i = 0; i < 14; ++i) {
        std::memcpy(c->buttonNames[i], in + 56 + 20 * i, 20);
        c->buttonNames[i][19] = 0;   // a name always ends inside its slot
    }
    c->throttleAxis = Get32(in + 336);
    c->rudderAxis = Get32(in + 340);
    c->kind = in[344];
    c->readCount = Get32(in + 345);
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < 3; ++k) c->axis[a][k] = Get32(in + 349 + 12 * a + 4 * k);
    c->sensitivityShift = Get32(in + 397);
    c->deadZone = Get32(in + 401);
    c->throttleInvert = Get32(in + 405);
    return true;
}

std::string JoystickConfigDamage(const JoystickConfig& c) {
    const auto outside = [](const char* field, int64_t value, int64_t low, int64_t high) {
        return value >= low && value <= high ? std::string()
                                             : std::string(field) + " is " + std::to_string(value) + ", not " +
                                                   std::to_string(low) + " to " + std::to_string(high);
    };
    // A negative dead zone flies a stick at rest, a wide one deadens it.
    for (const std::string& wrong : {outside("its dead zone", c.deadZone, 0, kJoystickMaxDeadZone),
                                     outside("its kind", c.kind, 0, 6),
                                     outside("its sensitivity shift", c.sensitivityShift, 0, kJoystickMaxShift),
                                     outside("its throttle inversion", c.throttleInvert, 0, 1)})
        if (!wrong.empty()) return wrong;
    return {};
}

// ---------------------------------------------------------------- reading

namespace {

constexpr uint32_t kDetectReads = 65535;
constexpr int32_t kMaxReadCount = 0xF00;
constexpr int32_t kSmoothing = 10;
// The calibration's read: a count of all of it is a one-shot that never ended.
constexpr int32_t kCalibrationCount = 4095;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A stick axis's count to -128..127 of the travel on its side. Nothing
// moves inside the dead band: the dead zone around the stored centre, and
// all the way to the middle of the travel when the centre lies off it. A
// stick let go springs back to the middle, whatever a hand resting on it
// did while the centre was taken, and must not fly a standing cyclic. No
// travel beyond the band gives 0.
int32_t StickAxis(int32_t count, const int32_t axis[3], int32_t d) {
    const int64_t centre = axis[2], middle = (int64_t{axis[0]} + axis[1]) >> 1;
    const int64_t low = std::min(centre, middle) - d, high = std::max(centre, middle) + d;
    if (count >= low && count <= high) return 0;
    const int64_t v = count > high ? count - high : count - low;
    const int64_t divisor = count > high ? axis[0] - high : low - axis[1];
    if (divisor <= 0) return 0;
    return static_cast<int32_t>(v * 128 / divisor);
}

int32_t Smooth(int32_t previous, int32_t v) {
    const int32_t gap = previous - v;
    if (gap > kSmoothing || gap < -kSmoothing) return previous + (v - previous) / 4;
    return v;
}

}  // namespace

void GamePortRead(uint8_t* buttons, uint32_t counts[4], uint32_t n, int32_t /*disableInterrupts*/) {
    // The host times the one-shots itself; nothing needs the interrupts held.
    uint8_t b = 0;
    host::input::GamePortRead(n, counts, &b);
    if (buttons) *buttons = b;
}

void JoystickDetect() {
    uint32_t counts[4] = {};
    uint8_t buttons = 0;
    GamePortRead(&buttons, counts, kDetectReads, JoyNoWindows);
    if (JoyConfig.kind == 4 || counts[3] >= kDetectReads) JoyConfig.throttleAxis = -1;
    if (counts[2] >= kDetectReads) JoyConfig.rudderAxis = -1;
    if (counts[0] >= kDetectReads || counts[1] >= kDetectReads) JoyConfig.kind = 0;
}

bool JoystickOnPort() {
    uint32_t counts[4] = {};
    uint8_t buttons = 0;
    GamePortRead(&buttons, counts, kDetectReads, JoyNoWindows);
    return counts[0] < kDetectReads && counts[1] < kDetectReads;
}

JoystickState JoystickValues(const int32_t counts[4], const JoystickConfig& c, bool invert) {
    const int32_t d = c.deadZone;
    const bool rudder = c.rudderAxis == 1, throttle = c.throttleAxis == 1;
    JoystickState s{};
    s.x = StickAxis(counts[0], c.axis[0], d);
    s.y = StickAxis(counts[1], c.axis[1], d);
    s.rudder = rudder ? StickAxis(counts[2], c.axis[2], d) : counts[2] - c.axis[2][2];
    // The lever's travel starts at its calibrated end, not at count 0: the
    // port's counts never reach 0, and full lever is full collective.
    s.throttle = throttle ? counts[3] - c.axis[3][1] : counts[3];
    if (throttle) s.throttle = s.throttle <= d ? 0 : s.throttle - d;
    if (throttle) {
        const int64_t divisor = int64_t{c.axis[3][0]} - c.axis[3][1] - d;
        s.throttle = divisor == 0 ? 0 : static_cast<int32_t>(int64_t{s.throttle} * 256 / divisor);
    }
    s.x = Clamp(s.x, -128, 127);
    s.y = Clamp(s.y, -128, 127);
    s.rudder = Clamp(s.rudder, -128, 127);
    s.throttle = Clamp(s.throttle, 0, 255);
    if (invert && c.throttleInvert) s.throttle = 255 - s.throttle;
    const int32_t shift = Clamp(c.sensitivityShift, 0, 31);
    s.x >>= shift;
    s.y >>= shift;
    if (rudder) s.rudder >>= shift;
    if (throttle) s.throttle >>= shift;
    return s;
}

namespace {

// The hat's direction as the logical buttons 6..9 (forward, back, left,
// right); a diagonal counts as its forward or back.
int32_t HatEntry(int32_t hat) {
    if (hat & host::input::kHatUp) return 6;
    if (hat & host::input::kHatDown) return 7;
    if (hat & host::input::kHatLeft) return 8;
    if (hat & host::input::kHatRight) return 9;
    return -1;
}

// The buttons past the port's four wires and the device's own hat, as the
// button codes of the kind's logical buttons (0 when the kind has none of
// them). The stick with a hat takes six more buttons, in the entries that
// name the combinations of the first four.
int32_t ExtraButtons(uint8_t kind, uint16_t extra, int32_t hat) {
    static const int kExtraEntries[6] = {4, 5, 10, 11, 12, 13};
    if (kind == 3)
        for (int i = 0; i < 6; ++i)
            if (extra & (1u << i)) return JoyConfig.ButtonCodes[kExtraEntries[i]];
    if ((kind == 2 || kind == 3 || kind == 4) && hat != host::input::kNoHat) {
        const int32_t entry = HatEntry(hat);
        if (entry >= 0) return JoyConfig.ButtonCodes[entry];
    }
    return 0;
}

}  // namespace

int32_t JoyAxesAnswering = 15;

namespace {

bool g_programLeverBefore = false;   // the last read's lever was the program's

}  // namespace

bool JoystickAxisAnswers(int axis) { return axis >= 0 && axis < 4 && (JoyAxesAnswering >> axis & 1) != 0; }

bool JoystickAnswers() { return JoystickAxisAnswers(0) && JoystickAxisAnswers(1); }

void ReadJoystick(JoystickState* state) {
    const int32_t n = JoyConfig.readCount;
    if (!state) return;
    // A read count the port cannot read with leaves the controls to the keys.
    if (n <= 0 || n > kMaxReadCount) {
        JoyAxesAnswering = 0;
        return;
    }
    const int32_t answeredBefore = JoyAxesAnswering;
    JoyPrevState = *state;
    uint32_t raw[4] = {};
    uint8_t bits = 0;
    GamePortRead(&bits, raw, static_cast<uint32_t>(n), JoyNoWindows);
    // The host's counts do not depend on the sound: the calibration reads
    // them the same way, so the flight takes them as they come. A one-shot
    // still running at the end of the read has no stick behind it.
    int32_t counts[4];
    int32_t answering = 0;
    for (int i = 0; i < 4; ++i) {
        counts[i] = static_cast<int32_t>(raw[i]);
        if (raw[i] < static_cast<uint32_t>(n)) answering |= 1 << i;
    }
    // Counts of a calibration that is not this port's mean nothing: the
    // buttons still work, the axes are left to the keys.
    if (!JoystickCalibrationUsable(JoyConfig)) answering = 0;
    // The program's own lever, left alone, is not the player's: the keys
    // keep the collective and the lever follows it (JoystickLeverTo).
    const bool leverMoved = host::input::JoystickTakeLeverMoved();
    const bool programLever = host::input::JoystickHasProgramLever();
    if (programLever && !leverMoved) answering &= ~8;
    // A stick's own lever that starts to answer (plugged in, in again, its
    // calibration made) is where the hand left it: it waits for the
    // collective.
    if (!programLever && (answering & 8) && (!(answeredBefore & 8) || g_programLeverBefore)) JoystickLeverLetGo();
    g_programLeverBefore = programLever;
    JoyAxesAnswering = answering;
    uint16_t extra = 0;
    int32_t hat = host::input::kNoHat;
    host::input::JoystickReadExtras(&extra, &hat);
    int32_t buttons = bits;
    const uint8_t kind = JoyConfig.kind;
    if (kind == 1 || kind == 4 || kind == 6) {
        int32_t one = 0;
        for (int32_t bit : {8, 4, 2, 1})
            if (bits & bit) one = bit;
        buttons = one;
    }
    if (buttons == 0) buttons = ExtraButtons(kind, extra, hat);
    // A device with a hat of its own gives it above; the fourth axis is the
    // hat only on a port without one, and only while that axis answers.
    if (kind == 4 && buttons == 0 && hat == host::input::kNoHat && (answering & 8) && JoyConfig.axis[3][0] != 0) {
        const int64_t h = int64_t{counts[3]} * 65536 / JoyConfig.axis[3][0];
        if (h < 0x2666) buttons = JoyConfig.ButtonCodes[6];
        else if (h < 0x599A) buttons = JoyConfig.ButtonCodes[9];
        else if (h < 0xA666) buttons = JoyConfig.ButtonCodes[7];
        else if (h < 0xD99A) buttons = JoyConfig.ButtonCodes[8];
    }
    JoystickState s = JoystickValues(counts, JoyConfig, true);
    s.y = -s.y;
    s.buttons = buttons;
    // An axis that does not answer reads centred (the throttle keeps its
    // last value: the flight leaves the collective to the keyboard).
    if (!(answering & 1) || !(answering & 2)) s.x = s.y = 0;
    if (!(answering & 4)) s.rudder = 0;
    if (!(answering & 8)) s.throttle = JoyPrevState.throttle;
    // An axis back from a gap starts from where it is, not from the value it
    // had before the gap.
    if (JoyNoWindows == 0) {
        const int32_t both = answering & answeredBefore;
        if ((both & 3) == 3) {
            s.x = Smooth(JoyPrevState.x, s.x);
            s.y = Smooth(JoyPrevState.y, s.y);
        }
        if (JoyConfig.throttleAxis == 1 && (both & 8)) s.throttle = Smooth(JoyPrevState.throttle, s.throttle);
        if (JoyConfig.rudderAxis == 1 && (both & 4)) s.rudder = Smooth(JoyPrevState.rudder, s.rudder);
    }
    *state = s;
}

bool JoystickCalibrationGood(const JoystickConfig& c) {
    const int64_t d = c.deadZone;
    if (d < 0 || d > kJoystickMaxDeadZone) return false;
    // A reading: a one-shot that ended inside the calibration's read.
    auto read = [](int64_t v) { return v >= 0 && v < int64_t{kCalibrationCount}; };
    auto beyond = [d](int64_t a, int64_t b) { return (a > b ? a - b : b - a) > d; };
    // The centre within a fifth of the half travel of the middle.
    auto middle = [](const int32_t axis[3]) {
        const int64_t travel = int64_t{axis[0]} - axis[1], off = 2 * int64_t{axis[2]} - axis[0] - axis[1];
        return (off < 0 ? -off : off) * 5 <= travel;
    };
    auto stick = [&](const int32_t axis[3]) {
        return read(axis[0]) && read(axis[1]) && read(axis[2]) && axis[1] < axis[2] && axis[2] < axis[0] &&
               beyond(axis[0], axis[2]) && beyond(axis[1], axis[2]) && middle(axis);
    };
    if (!stick(c.axis[0]) || !stick(c.axis[1])) return false;
    auto spans = [d](int64_t a, int64_t b) { return (a > b ? a - b : b - a) > 2 * d; };
    if (c.throttleAxis == 1 && (!read(c.axis[3][0]) || !read(c.axis[3][1]) || c.axis[3][1] >= c.axis[3][0] ||
                                !spans(c.axis[3][0], c.axis[3][1])))
        return false;
    if (c.rudderAxis == 1 && (!stick(c.axis[2]) || !spans(c.axis[2][0], c.axis[2][1]))) return false;
    return JoystickCalibratedReadCount(c) <= 0xF00;
}

int32_t JoystickCalibratedReadCount(const JoystickConfig& c) {
    int32_t largest = c.axis[0][0] > c.axis[1][0] ? c.axis[0][0] : c.axis[1][0];
    if (c.throttleAxis == 1 && c.axis[3][0] > largest) largest = c.axis[3][0];
    if (c.rudderAxis == 1 && c.axis[2][0] > largest) largest = c.axis[2][0];
    return largest + largest / 20;
}

namespace {

// The throttle a read of this count gives with the calibration in use.
int32_t ThrottleOfCount(uint32_t count) {
    const int32_t counts[4] = {0, 0, 0, static_cast<int32_t>(count)};
    return JoystickValues(counts, JoyConfig, true).throttle;
}

// The lowest (up) or highest axis value that gives at least (at most) the count.
int32_t ValueEdge(uint32_t count, bool lowest) {
    int32_t lo = -32768, hi = 32767;
    while (lo < hi) {
        const int32_t mid = static_cast<int32_t>((int64_t{lo} + hi + (lowest ? 0 : 1)) >> 1);
        if (lowest) {
            if (host::input::AxisCount(mid) >= count) hi = mid;
            else lo = mid + 1;
        } else {
            if (host::input::AxisCount(mid) <= count) lo = mid;
            else hi = mid - 1;
        }
    }
    return lo;
}

}  // namespace

void JoystickLeverTo(int32_t throttle) {
    if (!host::input::JoystickHasProgramLever() || JoyConfig.throttleAxis != 1) return;
    const int32_t now = host::input::JoystickAxisValue(3);
    if (now != host::input::kAxisAbsent && ThrottleOfCount(host::input::AxisCount(now)) == throttle) return;
    // The counts that read nearest the throttle; the lever goes to the middle
    // of their band, so that a push either way moves it.
    const uint32_t first = host::input::AxisCount(-32768), last = host::input::AxisCount(32767);
    const uint32_t end = std::min<uint32_t>(last, static_cast<uint32_t>(JoyConfig.readCount > 0 ? JoyConfig.readCount - 1 : 0));
    int64_t best = INT64_MAX;
    uint32_t from = first, to = first;
    int32_t bandValue = 0;
    for (uint32_t count = first; count <= end; ++count) {
        const int32_t t = ThrottleOfCount(count);
        const int64_t gap = t > throttle ? int64_t{t} - throttle : int64_t{throttle} - t;
        if (gap < best) {
            best = gap;
            from = to = count;
            bandValue = t;
        } else if (gap == best && t == bandValue && count == to + 1) {
            to = count;
        }
    }
    if (best == INT64_MAX) return;
    const uint32_t middle = from + (to - from) / 2;
    const int32_t low = ValueEdge(middle, true), high = ValueEdge(middle, false);
    host::input::JoystickPlaceLever(static_cast<int32_t>((int64_t{low} + high) / 2));
}

bool JoystickCalibrationUsable(const JoystickConfig& c) {
    if (!JoystickCalibrationGood(c)) return false;
    // A shift past the values' eight bits leaves every axis at 0: a lever
    // read so would hold the collective at nothing.
    if (c.sensitivityShift < 0 || c.sensitivityShift > kJoystickMaxShift) return false;
    if (c.throttleInvert < 0 || c.throttleInvert > 1) return false;
    // Counts this port gives: a calibration made elsewhere (or the input
    // file's factory one) would fly a stick at rest off its centre.
    const int64_t low = host::input::AxisCount(-32768), high = host::input::AxisCount(32767);
    auto inside = [low, high](const int32_t axis[3], int parts) {
        for (int k = 0; k < parts; ++k)
            if (axis[k] < low || axis[k] > high) return false;
        return true;
    };
    int32_t largest = 0;
    for (int a = 0; a < 4; ++a) {
        const bool used = a < 2 || (a == 2 && c.rudderAxis == 1) || (a == 3 && c.throttleAxis == 1);
        if (!used) continue;
        if (!inside(c.axis[a], a == 3 ? 2 : 3)) return false;
        largest = std::max(largest, c.axis[a][0]);
    }
    // A full deflection must end inside the read.
    return c.readCount > largest && c.readCount <= kMaxReadCount;
}

std::string JoystickStartNote(const std::string& device, const JoystickConfig& c) {
    if (device.empty()) return "";
    std::string line = "joystick: " + device + " is on the game port, ";
    if (c.kind == 0)
        return line + "not calibrated: it does nothing until its kind is chosen and CALIBRATE done on the options "
                      "screen's JOYSTICK page";
    // The JOYSTICK page's names of the kinds.
    static const char* const kKinds[] = {"", "TWO-BUTTON STICK", "FOUR-BUTTON STICK", "STICK WITH HAT",
                                         "FOUR BUTTONS, SECOND PORT", "KEYBOARD STICK", "KEYBOARD STICK AND PEDALS"};
    const std::string kind = c.kind <= 6 ? kKinds[c.kind] : "kind " + std::to_string(c.kind);
    if (!JoystickCalibrationUsable(c))
        return line + "set up as " + kind +
               " but not calibrated: it does nothing until CALIBRATE is done on the options screen's JOYSTICK page";
    line += "calibrated as " + kind + " (rudder " + (c.rudderAxis == 1 ? "on" : "off") +
            ", throttle " + (c.throttleAxis == 1 ? "on" : "off") + ")";
    return line;
}

void ClearJoystickInput() {
    JoyState.x = JoyState.y = JoyState.rudder = JoyState.buttons = 0;
}

// ---------------------------------------------------------------- the lever and the collective

namespace {

bool g_leverWaits = false;   // a stick plugged in before the start has it
int32_t g_leverSide = 0;     // the lever below (-1) or above (1) the collective, 0 not yet known
bool g_leverPlayed = false;  // the wait is a recording's: the machine's own lever does not count

}  // namespace

void JoystickLeverLetGo() {
    g_leverWaits = true;
    g_leverSide = 0;
}

bool JoystickLeverWaits() { return g_leverWaits && !host::input::JoystickHasProgramLever(); }

int32_t JoystickLeverState() {
    if (!JoystickLeverWaits()) return 0;
    return g_leverSide == 0 ? 1 : (g_leverSide < 0 ? 2 : 3);
}

JoystickPlayedLever::JoystickPlayedLever(int32_t state) {
    g_leverPlayed = true;
    g_leverWaits = state >= 1 && state <= 3;
    g_leverSide = state == 2 ? -1 : (state == 3 ? 1 : 0);
}

JoystickPlayedLever::~JoystickPlayedLever() { g_leverPlayed = false; }

LeverPickup JoystickLeverPickup(int32_t lever, int32_t collective) {
    if (!g_leverPlayed && host::input::JoystickHasProgramLever()) g_leverWaits = false;
    if (!g_leverWaits) return LeverPickup::Has;
    const int64_t gap = (int64_t{lever} << 16) - collective;
    const int32_t side = gap < 0 ? -1 : 1;
    if (g_leverSide == 0) {
        // Within a step of the collective on arrival: nothing moved, nothing
        // to tell.
        if (gap >= -0x10000 && gap <= 0x10000) {
            g_leverWaits = false;
            return LeverPickup::Has;
        }
        g_leverSide = side;
        return LeverPickup::Arrived;
    }
    // Once it waits on a side, it meets the collective only by reaching it
    // or passing it: a lever left a fraction of a step from where a fine key
    // step put the collective keeps waiting.
    if (gap == 0 || side != g_leverSide) {
        g_leverWaits = false;
        g_leverSide = 0;
        return LeverPickup::Met;
    }
    return LeverPickup::Waits;
}

bool JoystickLeverKeyed(int32_t lever, int32_t collective) {
    if (g_leverWaits || host::input::JoystickHasProgramLever()) return false;
    const int64_t gap = (int64_t{lever} << 16) - collective;
    if (gap == 0) return false;
    g_leverWaits = true;
    g_leverSide = gap < 0 ? -1 : 1;
    return true;
}

JoystickAwayFromFlight::JoystickAwayFromFlight() : lever_(host::input::JoystickAxisValue(3)) {}

JoystickAwayFromFlight::~JoystickAwayFromFlight() {
    if (host::input::JoystickHasProgramLever()) {
        if (lever_ != host::input::kAxisAbsent) host::input::JoystickPlaceLever(lever_);
        host::input::JoystickTakeLeverMoved();
    }
    JoystickLeverLetGo();
}
