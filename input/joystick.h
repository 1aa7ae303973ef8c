// The joystick records the input maps fill: the configuration (joycal.dat)
// and the per-frame state. The port reading and calibration build on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct JoystickConfig {
    int32_t ButtonCodes[14];
    char buttonNames[14][20];
    int32_t throttleAxis;     // 1: the fourth axis is the throttle
    int32_t rudderAxis;       // 1: the third axis is the rudder
    uint8_t kind;             // 0 none
    int32_t readCount;
    int32_t axis[4][3];       // maximum, minimum, centre
    int32_t sensitivityShift;
    int32_t deadZone;
    int32_t throttleInvert;
};

struct JoystickState {
    int32_t x, y, throttle, rudder, buttons;
};

constexpr size_t kJoystickConfigFileSize = 409;
// The largest sensitivity shift the flight can use: the values are eight
// bits, and one more shifts them all to nothing.
constexpr int32_t kJoystickMaxShift = 7;
// The widest dead zone CALIBRATE lets the player set.
constexpr int32_t kJoystickMaxDeadZone = 50;

extern JoystickConfig JoyConfig;
extern JoystickState JoyState;       // the flight's state
extern JoystickState JoyPrevState;   // the read before
extern int32_t JoyNoWindows;

// joycal.dat, field by field; false unless exactly the file's size.
void JoystickConfigToBytes(const JoystickConfig& config, uint8_t* out);
bool JoystickConfigFromBytes(const uint8_t* data, size_t size, JoystickConfig* config);
// What in a read joycal.dat no calibration writes (empty when nothing): a
// dead zone outside 0..kJoystickMaxDeadZone, a kind past the JOYSTICK page's,
// a sensitivity shift past kJoystickMaxShift, a throttle inversion not 0 or 1.
std::string JoystickConfigDamage(const JoystickConfig& config);

// ---------------------------------------------------------------- the game port
// One read of n loops: the buttons (pressed = 1) and the count of reads each
// axis's one-shot stayed on (an absent axis counts all n).
void GamePortRead(uint8_t* buttons, uint32_t counts[4], uint32_t n, int32_t disableInterrupts);
// One long read: the axes that never end are absent (rudder and throttle
// flags -1; no stick: kind 0).
void JoystickDetect();
// A stick answers on the port now (both its axes); the configuration is
// left as it is.
bool JoystickOnPort();
// The frame's read into the state: calibrated, dead zone, scaled, shifted,
// y negated, smoothed under Windows. A read count of 0 or above 3840 reads
// nothing. An axis whose one-shot runs to the end of the read is not there
// (unplugged, or a stick without it): it reads centred and JoyAxesAnswering
// says so. Buttons past the port's four and the device's hat give the codes
// of the kind's logical buttons.
void ReadJoystick(JoystickState* state);
// Bit i set: axis i answered the last read (all four until a read says
// otherwise). The flight takes an axis only while it answers, and the stick
// only while both its axes do: without them the keyboard keeps the controls.
extern int32_t JoyAxesAnswering;
bool JoystickAxisAnswers(int axis);
bool JoystickAnswers();
// Centred counts to values with the calibration (no y negation, no smoothing).
JoystickState JoystickValues(const int32_t counts[4], const JoystickConfig& config, bool invert);
// The start's one line about the stick: which device the host has on the
// port and whether a calibration (joycal.dat) is in use; empty without a
// device.
std::string JoystickStartNote(const std::string& device, const JoystickConfig& config);
// A calibration the flight can fly by: good by the calibration's own check,
// made on this port's counts, with a read count a full deflection ends
// inside of and the port can read, and a sensitivity shift of 0..7. Without
// one ReadJoystick reads the buttons alone and the axes answer nothing.
bool JoystickCalibrationUsable(const JoystickConfig& config);
// A throttle lever that exists only in the program (a game controller's)
// and was left alone answers nothing: the keys keep the collective, and the
// flight puts the lever where the collective is with this (the throttle
// value a read should give), so that a push starts from there.
void JoystickLeverTo(int32_t throttle);
// Zeroes x, y, rudder and buttons of the flight's state.
void ClearJoystickInput();

// ---------------------------------------------------------------- the lever and the collective
// A stick's own lever that arrives (plugged in, in again, back from a gap,
// a screen that read the stick for itself) is wherever the hand left it:
// it takes the collective only once it meets it, crossing it or within a
// step of it, so that nothing moves that the player did not move. A lever
// of the program's own starts from the collective anyway and always has it.
enum class LeverPickup {
    Has,       // the lever has the collective
    Waits,     // not yet: the collective stays where it is
    Arrived,   // this frame it arrived away from the collective (tell the player)
    Met,       // this frame it met the collective and takes it (tell the player)
};
// The flight, each frame its lever answers: the lever's throttle value and
// the collective as the throttle value of a lever standing at it (16.16, so
// that a collective between two of the lever's steps is where it is).
LeverPickup JoystickLeverPickup(int32_t lever, int32_t collective);
// A collective key moved the collective (to `collective`, as above) from
// under a stick's own lever that had it: the lever waits, on the side of the
// collective it stands, until it reaches or passes it, as an arriving lever
// does, so that the key's collective stays. True when the lever let go (the
// player is told); false when it already waited, is the program's own, or
// stands at the collective.
bool JoystickLeverKeyed(int32_t lever, int32_t collective);
// From now on a lever must meet the collective before it takes it.
void JoystickLeverLetGo();
bool JoystickLeverWaits();
// The lever's wait as a small number for a recording: 0 it has the
// collective, 1 it waits (its side not yet known), 2 it waits below the
// collective, 3 above.
int32_t JoystickLeverState();
// For as long as one lives the lever's wait is the one recorded (0..3, as
// above), whatever lever the machine playing the recording has.
class JoystickPlayedLever {
public:
    explicit JoystickPlayedLever(int32_t state);
    ~JoystickPlayedLever();
    JoystickPlayedLever(const JoystickPlayedLever&) = delete;
    JoystickPlayedLever& operator=(const JoystickPlayedLever&) = delete;
};

// A screen that reads the stick for itself (the calibration, the options
// screen, the map) for as long as one lives: what the stick does there is not the
// flight's. A program lever goes back to where it was, with no move of the
// player's, and a lever of the stick's own must meet the collective again.
class JoystickAwayFromFlight {
public:
    JoystickAwayFromFlight();
    ~JoystickAwayFromFlight();
    JoystickAwayFromFlight(const JoystickAwayFromFlight&) = delete;
    JoystickAwayFromFlight& operator=(const JoystickAwayFromFlight&) = delete;

private:
    int32_t lever_;
};

// ---------------------------------------------------------------- calibration
// The full-screen calibration screen: centre, extremes with the dead zone
// set by - and =, validation (an error page leads back to the centre), and
// on success the calibration in JoyConfig and joycal.dat. Esc leaves the
// calibration and the file as they were, but the sensitivity shift at 1.
// Nothing happens when no joystick answers.
void JoystickCalibrate();
// A calibration worth keeping: every count in use is a reading of a stick
// (a one-shot that never ended is none), both stick axes reach beyond the
// dead zone on each side of their centres, each centre lies near the middle
// of its axis's travel (a stick held off its rest while centring would fly
// with a drift), the throttle and rudder (when used) span more than twice
// the dead zone, and the read count it gives can be read.
bool JoystickCalibrationGood(const JoystickConfig& config);
// The read count for a calibration: the largest maximum of the axes in use
// and a twentieth more, so a full deflection ends inside the read.
int32_t JoystickCalibratedReadCount(const JoystickConfig& config);
