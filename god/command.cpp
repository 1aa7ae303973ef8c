// The input step and the command dispatcher. Commands act on the player's
// components as one-frame requests or direct control changes; the components
// act on a request in their next update.
#include "god/command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "god/build.h"
#include "god/camera.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/recorder.h"
#include "god/strikes.h"
#include "god/tutorial.h"
#include "engine/rendpub.h"
#include "render/frame.h"
#include "god/typetabs.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "host/host.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "navmap/wnavmap.h"
#include "input/mouse.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/nplydtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/mcontrol/wmanmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "navmap/popup.h"
#include "objects/objects.h"
#include "platform/alloc.h"
#include "platform/fixmath.h"
#include "platform/utils.h"
#include "options/options.h"
#include "render/pnvs.h"
#include "render/rndrihad.h"
#include "render/rndrinst.h"
#include "sound/sound.h"
#include "sound/speech.h"

int32_t PauseFlag;
InputRecord LastInputRecord;
int32_t DeveloperFlags[3];
int32_t TadsSelector;
int32_t TadsZoomLevel;

namespace {

constexpr int32_t kAutopilotAltitudeMin = 100, kAutopilotAltitudeMax = 500, kAutopilotAltitudeStep = 50;
constexpr int32_t kAutopilotSpeedMin = 60, kAutopilotSpeedMax = 140, kAutopilotSpeedStep = 10;
constexpr int32_t kWingmanOrderReach = 640000;   // a badly damaged wingman hears only this far
constexpr int32_t kFreeCameraStep = 128;
constexpr int32_t kTadsZoomMax = 4;
constexpr Fixed kGroundTimerStart = 7 * kFixOne;
constexpr int32_t kBrightnessMax = 15;
// Words over the view (popup.iff), shown for five seconds: a stick's lever
// arrived away from the collective, and when it meets it.
constexpr int32_t kNoticeFrames = 100, kLeverAwayText = 161, kLeverMetText = 162;
// Asked to calibrate with no stick on the port, or no kind of stick chosen.
constexpr int32_t kNoStickText = 163, kNoKindText = 164;

constexpr Angle Degrees(int32_t d) { return static_cast<Angle>(d * static_cast<int64_t>(kAnglePerDegree)); }

struct Player {
    WorldObject* object = nullptr;
    PlayerSlot* slot = nullptr;
    PlayerMovement* movement = nullptr;
    const HelicopterType* type = nullptr;
};

Player ThePlayer() {
    Player p;
    WorldObject& o = ObjectList[0];
    if (o.kind != KIND_PLAYER) return p;
    p.object = &o;
    p.slot = PlayerSlotOf(&o);
    if (p.slot) p.movement = p.slot->movement;
    if (p.movement) p.type = p.movement->typeRecord;
    return p;
}

// Adds a step and holds a positive result to the maximum, a negative one to
// the minimum.
void StepControl(Fixed* input, int32_t step, Angle maximum, Angle minimum) {
    const Fixed v = *input + step;
    const Fixed hi = static_cast<Fixed>(maximum), lo = static_cast<Fixed>(minimum);
    *input = v > 0 ? (v > hi ? hi : v) : (v < lo ? lo : v);
}

// A cyclic input beyond the third of its travel that lets go of the hover
// hold goes back to the centre.
void CentreSpringingStick(Fixed* input, Fixed maximum) {
    const int64_t third = static_cast<int64_t>(maximum) * 3 / 10;
    if (*input > third || *input < -third) *input = 0;
}

// A confirmation box titled with what it asks (popup.iff's title `kind`: 1
// QUIT, 2 END MISSION); true when the player confirmed (button 0).
bool Confirm(int32_t kind, int32_t text) {
    return ModalMessageBox(kind, 0, PopupMessageText(text), 4, kind) == 0;
}

// The version box's text: the data's own text with its "%s" marks filled in
// order ("%%" a percent sign); the text never drives a printf.
std::string FillMarks(const char* format, const char* const* values, int count) {
    std::string out;
    int used = 0;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (used < count) out += values[used++];
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// ---------------------------------------------------------------- flight controls

// The collective as the throttle value of a lever standing at it, 16.16.
int32_t CollectiveOnLever(const PlayerMovement* m, const HelicopterType* t) {
    const int32_t a = 128 >> std::clamp(JoyConfig.sensitivityShift, 0, kJoystickMaxShift);
    if (t->maxPower <= 0) return 0;
    return static_cast<int32_t>((int64_t{m->collectiveInput} * (2 * a - 1) * kFixOne) / t->maxPower);
}

// A collective key flies the collective even where a stick's throttle lever
// has it: the lever waits until it meets the collective again, as a lever
// just plugged in does, and the view says so.
void LeverYieldsToKey(const Player& p) {
    if (JoyConfig.kind < 1 || JoyConfig.throttleAxis != 1 || !JoystickAnswers() || !JoystickAxisAnswers(3)) return;
    if (JoystickLeverKeyed(JoyState.throttle, CollectiveOnLever(p.movement, p.type)))
        ShowFrameNotice(PopupMessageText(kLeverAwayText), kNoticeFrames);
}

void Collective(Player& p, int32_t command) {
    PlayerMovement* m = p.movement;
    if (View.view == kFreeCameraView && command >= 4 && command <= 7) {
        m->collectiveInput = 0;
        View.offset.z += command <= 5 ? kFreeCameraStep : -kFreeCameraStep;
        return;
    }
    const Fixed maximum = p.type->maxPower, step = p.type->collectiveStep;
    switch (command) {
    case 4:
    case 5: {
        const Fixed v = m->collectiveInput + (command == 4 ? step : step / 5);
        m->collectiveInput = v > maximum ? maximum : v;
        break;
    }
    case 6:
    case 7: {
        const Fixed v = m->collectiveInput - (command == 6 ? step : step / 5);
        m->collectiveInput = v < 0 ? 0 : v;
        break;
    }
    case 8: m->collectiveInput = 0; break;
    case 18: m->collectiveInput = maximum; break;
    default: {
        // Tenths of the maximum: 0x1999, 0x3333 ... 0xe666.
        static constexpr Fixed kTenths[9] = {0x1999, 0x3333, 0x4ccc, 0x6666, 0x8000, 0x9999, 0xb333, 0xcccc, 0xe666};
        m->collectiveInput = FixMul(maximum, kTenths[command - 9]);
        break;
    }
    }
    LeverYieldsToKey(p);
    AutopilotCancel();
    m->hoverHold = 0;
}

void FlightControl(Player& p, int32_t command) {
    if (!p.movement || !p.type) return;
    PlayerMovement* m = p.movement;
    const HelicopterType* t = p.type;
    switch (command) {
    case 0:
    case 1:
        StepControl(&m->lonCyclicInput, command == 0 ? static_cast<Fixed>(t->pitchStep) : -static_cast<Fixed>(t->pitchStep),
                    t->maxPitch, t->minPitch);
        AutopilotCancel();
        break;
    case 2:
    case 3:
        StepControl(&m->latCyclicInput, command == 3 ? static_cast<Fixed>(t->rollStep) : -static_cast<Fixed>(t->rollStep),
                    t->maxRoll, t->minRoll);
        AutopilotCancel();
        break;
    case 19:
    case 20:
        if (View.view == kFreeCameraView) {
            View.angleOffset.heading += command == 20 ? Degrees(5) : -Degrees(5);
            break;
        }
        StepControl(&m->pedalInput, command == 20 ? static_cast<Fixed>(t->yawStep) : -static_cast<Fixed>(t->yawStep),
                    t->maxYaw, t->minYaw);
        AutopilotCancel();
        break;
    default: Collective(p, command); break;
    }
}

// ---------------------------------------------------------------- flight aids and time

// What this frame's flight controls let go of: a cyclic arrow, a collective
// key or (for the autopilot) a pedal, pressed or held. Shift+A or H in such
// a frame would fly her for the moment until the control let go again, so
// they are refused there and change nothing.
bool g_controlsLetGoAutopilot = false;
bool g_controlsLetGoHold = false;

void NoteFrameControls(const InputRecord& record, int32_t count) {
    g_controlsLetGoAutopilot = g_controlsLetGoHold = false;
    const bool freeCamera = View.view == kFreeCameraView;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = record.command[i];
        if (c <= 3 || (c >= 4 && c <= 18 && !(freeCamera && c <= 7))) {
            g_controlsLetGoAutopilot = g_controlsLetGoHold = true;
        } else if ((c == 19 || c == 20) && !freeCamera) {
            g_controlsLetGoAutopilot = true;
        }
    }
}

// The autopilot and the hover hold fly with the engines running; asked for
// while the rotor still comes up, they wait for it (the flight model flies
// them from the frame it is up).
bool AutopilotMayEngage() { return Gmst.engineRunning && !g_controlsLetGoAutopilot; }

// With RealisticCollective the rotor's thrust tips with her: on her back it
// pushes her down and the autopilot cannot hold her, so it refuses, as the
// co-pilot says. (Without it the rotor lifts her whatever the attitude, and
// the autopilot rolls her upright.)
bool AutopilotRefusesAttitude(const Player& p) {
    if (!Settings.RealisticCollective || !p.object) return false;
    const int32_t roll = static_cast<int32_t>(p.object->orientation.roll);
    const int32_t quarter = 0x40000000;
    if (roll > quarter || roll < -quarter) {
        SpeechPlay(kAutopilotLetGoRemark, 30);
        return true;
    }
    return false;
}
bool HoverHoldMayEngage() { return Gmst.engineRunning && !g_controlsLetGoHold; }

void FlightAid(Player& p, int32_t command) {
    PlayerMovement* m = p.movement;
    switch (command) {
    case 28:
        Gmst.engineRunning = !Gmst.engineRunning;
        if (m) m->groundTimer = Gmst.engineRunning ? kGroundTimerStart : -kFixOne;
        if (m && m->autopilotOn) TimeCompression = 1;
        return;
    case 36: TimeCompression = TimeCompression >= 8 || TimeCompression < 1 ? 1 : TimeCompression * 2; return;
    case 37: TimeCompression = 1; return;
    default: break;
    }
    if (!m) return;
    switch (command) {
    case 29:
        if (!m->autopilotOn && (!AutopilotMayEngage() || AutopilotRefusesAttitude(p))) break;
        m->autopilotOn = !m->autopilotOn;
        if (!m->autopilotOn) TimeCompression = 1;
        break;
    case 30:
        if (m->autopilotAltitude < kAutopilotAltitudeMax) m->autopilotAltitude += kAutopilotAltitudeStep;
        break;
    case 31:
        if (m->autopilotAltitude > kAutopilotAltitudeMin) m->autopilotAltitude -= kAutopilotAltitudeStep;
        break;
    case 32:
        if (m->autopilotSpeed < kAutopilotSpeedMax) m->autopilotSpeed += kAutopilotSpeedStep;
        break;
    case 33:
        if (m->autopilotSpeed > kAutopilotSpeedMin) m->autopilotSpeed -= kAutopilotSpeedStep;
        break;
    case 34:
        if (!m->hoverHold && !HoverHoldMayEngage()) break;
        m->hoverHold = !m->hoverHold;
        m->holdAltitude = (p.object->position.z - GetGroundHeight(p.object->position.x, p.object->position.y)) / 39;
        if (!m->hoverHold) plyrmcon_HoldLetGo(m);
        // H pressed as an arrow is let go: the stick, still springing back
        // from beyond a third of its travel, would let go of the hold in the
        // step it takes. The hold takes the stick back to the centre instead
        // (an arrow still held pushes it out again and releases the hold).
        if (m->hoverHold && p.type) {
            CentreSpringingStick(&m->lonCyclicInput, static_cast<Fixed>(p.type->maxPitch));
            CentreSpringingStick(&m->latCyclicInput, static_cast<Fixed>(p.type->maxRoll));
        }
        break;
    case 35: m->wheelBrake = !m->wheelBrake; break;
    case 142: m->trimSwitch = !m->trimSwitch; break;
    case 143: m->yawDamper = !m->yawDamper; break;
    case 150:
        if (!m->autopilotOn && AutopilotMayEngage() && !AutopilotRefusesAttitude(p)) m->autopilotOn = 1;
        break;
    case 151: AutopilotCancel(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- sensors and weapons

// The contact nearest the sight's line becomes the TADS target: only while
// the TADS picks the targets and its picture is up (the TADS view, or the
// cockpit view with an MFD on the TADS page); the cockpit view allows the
// wider cone.
void TargetUnderSight(const Player& p, PlayerDetection* d) {
    const PlayerCockpit* c = p.slot->cockpit;
    const bool tadsPage = c && (c->mfds[0].page == 1 || c->mfds[1].page == 1);
    const bool cockpitView = View.view == 1 && tadsPage;
    if (d->sensorMode != 0 || !(View.view == kTadsView || cockpitView)) return;
    Angle best = Degrees(cockpitView ? 8 : 5);
    WorldObject* chosen = nullptr;
    for (int32_t i = 0; i < CPGCount && i < kCPGEntries; ++i) {
        const CPGContact& contact = d->cpg[i];
        if (!contact.object) continue;
        const int32_t off = static_cast<int32_t>(contact.bearing - d->sight.heading);
        const Angle miss = off < 0 ? static_cast<Angle>(-static_cast<int64_t>(off)) : static_cast<Angle>(off);
        if (miss <= best) {
            best = miss;
            chosen = contact.object;
        }
    }
    if (!chosen) return;
    d->tadsSelected = d->currentTarget = chosen;
    d->listsChanged = 1;
}

void Sensors(Player& p, int32_t command) {
    PlayerDetection* d = p.slot ? p.slot->detection : nullptr;
    if (!d) return;
    switch (command) {
    case 38: d->prevEnemyRequest = 1; break;
    case 39: d->nextEnemyRequest = 1; break;
    case 40: d->prevOtherRequest = 1; break;
    case 41: d->nextOtherRequest = 1; break;
    case 42: d->rangeOrderRequest = 1; break;
    case 43: d->threatOrderRequest = 1; break;
    case 145:
        if (!d->fcrFitted) break;
        d->sensorMode = d->sensorMode ? 0 : 1;
        if (d->sensorMode == 0) d->tadsSelected = d->radarSelected;
        d->listsChanged = 1;
        break;
    case 147: d->listsChanged = 1; break;
    case 144:
        if (d->fcrFitted) plyrdtct_SetSensorMode(d->radarMode ? 0 : 1);
        break;
    case 148: TargetUnderSight(p, d); break;
    default: break;
    }
}

void Weapons(Player& p, int32_t command) {
    switch (command) {
    case 53:
        WeaponSFXOn = !WeaponSFXOn;
        if (!WeaponSFXOn) {
            SoundEndChannel(WeaponToneChannel);
            SoundEndChannel(LockWarningChannel);
        }
        return;
    case 55: Gmst.MasterArm = !Gmst.MasterArm; return;
    case 47:
    case 48:
        if (p.object) {
            WorldObject* target = Object_GetTarget(p.object, 1, -1);
            if (command == 47) RequestAirStrike(target, p.object->side);
            else RequestArtilleryStrike(target, p.object->side);
        }
        return;
    default: break;
    }
    HeliWeaponControl* w = p.slot ? p.slot->weapons : nullptr;
    if (!w) return;
    switch (command) {
    case 21:
        w->gunTrigger = 1;
        SoundGunFire = 1;
        break;
    case 44: w->salvoSizeRequest = 1; break;
    case 45:
        w->nextStationRequest = 1;
        SoundEndChannel(WeaponToneChannel);
        break;
    case 46: w->releaseAuthorised = 1; break;
    case 49: w->chaffRequest = 1; break;
    case 50: w->flareRequest = 1; break;
    case 51: w->radarJammerOn = !w->radarJammerOn; break;
    case 52: w->irJammerOn = !w->irJammerOn; break;
    case 146: w->launchMode = w->launchMode ? 0 : 1; break;
    default: break;
    }
}

// ---------------------------------------------------------------- cockpit and helmet display

void CockpitCommand(Player& p, int32_t command) {
    PlayerCockpit* c = p.slot ? p.slot->cockpit : nullptr;
    switch (command) {
    case 56: PNVS_Set(NightVisionOn ? 0 : 1); return;
    case 62: SymbologyColourUp(); return;
    case 63: SymbologyColourDown(); return;
    default: break;
    }
    if (!c) return;
    auto symbology = [&](uint8_t mode) {
        c->SymbologyMode = mode;
        if (mode == kSymbologyBobup && p.object) {
            c->bobupPosition = p.object->position;
            c->bobupHeading = p.object->orientation.heading;
        }
    };
    // The radar variant (a fire-control radar fitted) pages through 0..6, the
    // basic model only through the system, TADS and weapons pages 0..2.
    const bool radar = p.slot->detection && p.slot->detection->fcrFitted;
    const uint8_t lastPage = radar ? 6 : 2;
    switch (command) {
    case 57: symbology(c->SymbologyMode >= kSymbologyCruise || c->SymbologyMode == 0 ? kSymbologyHover
                                                                                     : static_cast<uint8_t>(c->SymbologyMode * 2));
        break;
    case 58: symbology(kSymbologyHover); break;
    case 59: symbology(kSymbologyBobup); break;
    case 60: symbology(kSymbologyTrans); break;
    case 61: symbology(kSymbologyCruise); break;
    // The same two keys page the up-front display (engine, target, pattern)
    // and, in the one-display cockpit, the TADS page's target lines.
    case 76:
        TadsSelector = TadsSelector == 1 ? 2 : 1;
        c->tadsSensor = TadsSelector;
        UpFrontNextPage(c);
        break;
    case 149:
        c->tadsSensor = TadsSelector = 0;
        UpFrontEnginePage(c);
        break;
    case 77:
        if (TadsZoomLevel < kTadsZoomMax) ++TadsZoomLevel;
        break;
    case 78:
        if (TadsZoomLevel > 0) --TadsZoomLevel;
        break;
    case 64: Cockpit_ModeSet(c, c->cockpitMode >= 3 ? 0 : c->cockpitMode + 1); break;
    case 65: Cockpit_ModeSet(c, 3); break;
    case 66: Cockpit_ModeSet(c, 0); break;
    case 67: Cockpit_ModeSet(c, 1); break;
    case 68: Cockpit_ModeSet(c, 2); break;
    case 54: c->automaticAse = !c->automaticAse; break;
    case 73: c->tsdFilter = c->tsdFilter >= 2 || c->tsdFilter < 0 ? 0 : c->tsdFilter + 1; break;
    case 74:
        c->tsdRange = c->tsdRange >= 4 || c->tsdRange < 0 ? 0 : c->tsdRange + 1;
        c->tadsCounter = c->tadsCounter >= 3 || c->tadsCounter < 0 ? 0 : c->tadsCounter + 1;
        break;
    case 75: c->aseRange = c->aseRange >= 4 || c->aseRange < 0 ? 0 : c->aseRange + 1; break;
    case 79:
    case 80: {
        // Over the route's waypoints, wrapping at both ends.
        const int32_t last = PlayerNav.last < 0 ? 0 : PlayerNav.last;
        int32_t n = PlayerNav.current + (command == 79 ? 1 : -1);
        n = n > last ? 0 : (n < 0 ? last : n);
        PlayerNav.current = c->currentWaypoint = n;
        if (p.movement) p.movement->waypointTimer = 0;
        break;
    }
    case 81: Cockpit_PFZNext(c); break;
    case 82: Cockpit_PFZPrev(c); break;
    case 69:
    case 70: {
        uint8_t& page = c->mfds[command - 69].page;
        page = page >= lastPage ? 0 : static_cast<uint8_t>(page + 1);
        break;
    }
    case 71:
    case 72: {
        uint8_t& page = c->mfds[command - 71].page;
        page = page == 0 || page > lastPage ? lastPage : static_cast<uint8_t>(page - 1);
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------- wingman orders

void WingmanOrder(Player& p, int32_t command) {
    WorldObject& w = ObjectList[1];
    if (w.kind != KIND_WINGMAN) return;
    HeliSlot* slot = HeliSlotOf(&w);
    HeliMovement* m = slot ? slot->movement : nullptr;
    if (!m) return;
    if (helimcon_IsBadlyDamaged(&w)) {
        if (command != 131 || !p.object || VecDistance2D(p.object->position, w.position) > kWingmanOrderReach)
            return;
    }
    auto clearTargets = [&] {
        nplydtct_ClearContacts(&w);
        wmanmcon_SetTarget(&w, nullptr);
    };
    switch (command) {
    case 131:
        SpeechPlay("wmn1rogr", 30);
        m->badlyDamaged = 0;
        clearTargets();
        break;
    // Weapons free and weapons hold: the word the wingman's movement reads
    // (may it pursue) and the one its fire decision reads (may it fire).
    case 132:
        SpeechPlay("wmn1rogr", 30);
        m->helpCalled = m->attackOrdered = 0;
        clearTargets();
        break;
    case 133:
        SpeechPlay("wmn1rogr", 30);
        m->helpCalled = m->attackOrdered = 1;
        break;
    case 134: m->attackRequest = 1; break;
    case 135:
        SpeechPlay("wmn1retn", 30);
        m->badlyDamaged = 1;
        clearTargets();
        break;
    case 136:
        SpeechPlay("wmn1rogr", 30);
        WingmanHandOffRequest = 1;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- program and screen

void Redraw() { RenderFrame(); }

// After a box the flight goes on: the box greyed the world and paused the
// sound.
void ResumeAfterBox() {
    Redraw();
    SoundResumeAll();
    RestorePalette();
}

void SoundSwitch() {
    SFXOn = !SFXOn;
    if (!SFXOn) {
        SoundEndEffects();
        StopEngineSounds();
    } else if (Gmst.engineRunning) {
        StartEngineSounds();
    }
    if (View.view <= 7) {
        SpeechOn = !SpeechOn;
        View.savedSpeech = SpeechOn;
        if (!SpeechOn) SpeechMute();
    } else {
        View.savedSpeech = !View.savedSpeech;
    }
}

void Brightness(int32_t command) {
    if (command == 104 && Graphics.gamma < kBrightnessMax) ++Graphics.gamma;
    else if (command == 105 && Graphics.gamma > 0) --Graphics.gamma;
    else return;
    ScreenUploadWorldPalette();
    if (NightVisionOn) PNVS_Set(1);
    SetSymbologyColour(SymbologyColour);
}

void Screenshot() {
    if (!ScreenShot()) return;
    const char* name = ScreenShotLastName();
    ModalMessageBox(201, 0, name, 2);
    PositionDump(name);
    ResumeAfterBox();
}

}  // namespace

void ShowVersionBox() {
    const char* values[3] = {ProgramVersion, ProgramBuildDate, MissionFileBase};
    const std::string text = FillMarks(PopupMessageText(3), values, 3);
    ModalMessageBox(3, 0, text.c_str(), 2);
}

namespace {

void VersionBox() {
    ShowVersionBox();
    ResumeAfterBox();
}

void ResolutionSwitch() {
    SwitchResolution();
    ModalMessageBox(0, 0, PopupMessageText(9), 2);
    Redraw();
    PresentFrame();
    RestorePalette();
    SoundResumeAll();
}

// The sky image is kept off under night vision and on machines without the
// memory for it.
void SkySwitch() {
    if (NightVisionOn) return;
    Settings.DrawSky = !Settings.DrawSky;
    RendPub_SetSkyImage(0);
    if (!Settings.DrawSky) return;
    if (!SmallMachine && MemoryAvailable() >= 1000000)
        RendPub_SetSkyImage(Settings.DrawSky);
    else
        Settings.DrawSky = 0;
}

// The calibration screen stops the mission clock: the flight goes on where it
// was left.
void CalibrateJoystick() {
    // Nothing to calibrate: the player reads why rather than nothing.
    if (JoyConfig.kind == 0 || !JoystickOnPort()) {
        ShowFrameNotice(PopupMessageText(JoyConfig.kind == 0 ? kNoKindText : kNoStickText), kNoticeFrames);
        return;
    }
    const Fixed game = GameTime, previous = PreviousGameTime, frame = FrameTime;
    SoundPauseAll();
    JoystickCalibrate();
    SoundResumeAll();
    GameTime = game;
    PreviousGameTime = previous;
    FrameTime = frame;
    ResetFrameTicks();
}

void ProgramCommand(int32_t command) {
    switch (command) {
    case 83:
        PauseFlag = !PauseFlag;
        if (PauseFlag) SoundPauseAll();
        else SoundResumeAll();
        return;
    case kOptionsCommand:
        if (PlaybackFlag) Redraw();
        else if (RecorderConfirmStop()) OptionsCommand();
        return;
    case 85:
        if (!kTutorBuild && !PlaybackFlag) MapRequestFlag = 1;
        return;
    case 86: SoundSwitch(); return;
    case 87:
    case 88:
        if (PlaybackFlag) {
            Redraw();
            return;
        }
        if (Confirm(command == 87 ? 2 : 1, 1)) {
            if (command == 87) MissionEndFlag = 1;
            else QuitFlag = 1;
        } else {
            ResumeAfterBox();
        }
        return;
    case 94:
        if (!PlaybackFlag && RecorderConfirmStop()) CalibrateJoystick();
        return;
    case 100:
        if (PlaybackFlag) Redraw();
        else ResolutionSwitch();
        return;
    case 102: SkySwitch(); return;
    case 103: RendPub_SetTerrainFlags(static_cast<uint16_t>(RendPub_GetTerrainFlags() ^ 0x100)); return;
    case 104:
    case 105: Brightness(command); return;
    case 137:
        if (PlaybackFlag) Redraw();
        else VersionBox();
        return;
    case 141:
        if (!PlaybackFlag) Screenshot();
        return;
    default: break;
    }
}

// ---------------------------------------------------------------- developer commands

void Teleport(Player& p) {
    if (!p.object) return;
    char x[80], y[80];
    KeyboardGetNumber(x, sizeof x);
    KeyboardGetNumber(y, sizeof y);
    p.object->position.x = static_cast<int32_t>(std::strtol(x, nullptr, 10));
    p.object->position.y = static_cast<int32_t>(std::strtol(y, nullptr, 10));
}

void DeveloperCommand(Player& p, int32_t command) {
    if (!DebugSwitch()) return;
    switch (command) {
    case 95: Gmst.developerDisplay = static_cast<int16_t>(Gmst.developerDisplay >= 4 ? 0 : Gmst.developerDisplay + 1); break;
    case 96: DeveloperFlags[0] = !DeveloperFlags[0]; break;
    case 97: DeveloperFlags[1] = !DeveloperFlags[1]; break;
    case 101: DeveloperFlags[2] = !DeveloperFlags[2]; break;
    case 98: PositionDump(""); break;
    case 99: Teleport(p); break;
    case 138: KeyCtrlHeld = 0; break;
    case 139:
        if (p.movement) p.movement->developerFlag = 1;
        break;
    case 140:
        // What the program could have with the render and sound caches given up.
        FreeRenderMemory(-1);
        MonoPrintf(0x70, -1, -1, "Free memory %d", static_cast<int32_t>(host::MemoryFree()));
        RestoreRenderMemory();
        break;
    default: break;
    }
}

void Dispatch(Player& p, int32_t command) {
    if (command <= 20 && command != 21) {
        if (command < 0) return;
        FlightControl(p, command);
        return;
    }
    switch (command) {
    case 21:
    case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52: case 53: case 55:
    case 146:
        Weapons(p, command);
        return;
    case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36: case 37:
    case 142: case 143: case 150: case 151:
        FlightAid(p, command);
        return;
    case 38: case 39: case 40: case 41: case 42: case 43: case 144: case 145: case 147: case 148:
        Sensors(p, command);
        return;
    case 56: case 57: case 58: case 59: case 60: case 61: case 62: case 63:
    case 54: case 64: case 65: case 66: case 67: case 68: case 69: case 70: case 71: case 72:
    case 73: case 74: case 75: case 76: case 77: case 78: case 79: case 80: case 81: case 82: case 149:
        CockpitCommand(p, command);
        return;
    case 131: case 132: case 133: case 134: case 135: case 136:
        WingmanOrder(p, command);
        return;
    case 95: case 96: case 97: case 98: case 99: case 101: case 138: case 139: case 140:
        DeveloperCommand(p, command);
        return;
    case 22: case 23: case 24: case 25: case 26: case 27:
    case 89: case 90: case 91: case 92: case 93:
    case 106: case 107: case 108: case 109: case 110: case 111: case 112: case 113: case 114: case 115:
    case 116: case 117: case 118: case 119: case 120: case 121: case 122: case 123: case 124: case 125:
    case 126: case 127: case 128: case 129:
        ViewCommand(command);
        return;
    case 130: FreeCameraEntry(); return;
    default: ProgramCommand(command); return;
    }
}

}  // namespace

void AutopilotCancel() {
    const Player p = ThePlayer();
    if (!p.movement || !p.movement->autopilotOn) return;
    p.movement->autopilotOn = 0;
    TimeCompression = 1;
}

void DispatchCommands(InputRecord record) {
    const int32_t count = record.count < 0 ? 0 : (record.count > kKeyCommandCount ? kKeyCommandCount : record.count);
    NoteFrameControls(record, count);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t command = record.command[i];
        if (kTutorBuild) TutorialCommandDispatched(command);
        if (PauseFlag && command != 83) continue;
        Player p = ThePlayer();
        Dispatch(p, command);
    }
}

namespace {

// A lever that arrived away from the collective leaves it to the keys until
// it meets it; the player reads which has it.
bool LeverHasCollective(int32_t lever, int32_t collective) {
    switch (JoystickLeverPickup(lever, collective)) {
        case LeverPickup::Has: return true;
        case LeverPickup::Waits: return false;
        case LeverPickup::Arrived: ShowFrameNotice(PopupMessageText(kLeverAwayText), kNoticeFrames); return false;
        case LeverPickup::Met: ShowFrameNotice(PopupMessageText(kLeverMetText), kNoticeFrames); return true;
    }
    return true;
}

}  // namespace

void ApplyJoystickControls() {
    if (kTutorBuild) TutorialStickTest(JoyState);
    if (JoyConfig.kind < 1 || !JoystickAnswers()) return;
    Player p = ThePlayer();
    if (!p.movement || !p.type) return;
    PlayerMovement* m = p.movement;
    const int32_t shift = std::clamp(JoyConfig.sensitivityShift, 0, kJoystickMaxShift);
    const int32_t a = 128 >> shift;
    auto scaled = [a](int32_t v) { return static_cast<Fixed>(static_cast<int64_t>(v) * kFixOne / a); };
    const JoystickState& js = JoyState;
    const bool rudder = JoyConfig.rudderAxis == 1 && JoystickAxisAnswers(2);
    const bool throttle = JoyConfig.throttleAxis == 1 && JoystickAxisAnswers(3);
    // The collective as the throttle value of a lever standing at it.
    const int32_t collectiveOnLever =
        p.type->maxPower > 0 ? static_cast<int32_t>((int64_t{m->collectiveInput} * (2 * a - 1) * 2 + p.type->maxPower) /
                                                    (2 * int64_t{p.type->maxPower}))
                             : 0;
    // A lever of the program's own, left alone, goes where the keys (or the
    // autopilot) put the collective: a push then starts from there.
    if (JoyConfig.throttleAxis == 1 && !throttle && p.type->maxPower > 0) JoystickLeverTo(collectiveOnLever);

    if (KeyAltHeld) {
        if (View.view == kFreeCameraView) {
            View.offset.x += js.x * 128 / a;
            View.offset.y += js.y * 128 / a;
            return;
        }
        const Fixed dx = scaled(js.x), dy = scaled(js.y);
        if (View.view == 1) {
            PlayerDetection* d = p.slot->detection;
            PlayerCockpit* c = p.slot->cockpit;
            const bool tadsPage = c && (c->mfds[0].page == 1 || c->mfds[1].page == 1);
            if (d && tadsPage && d->sensorMode == 0) {
                const Fixed f = static_cast<Fixed>(Degrees(15) / static_cast<uint32_t>(TadsZoomLevel + 1));
                d->sightSlaved = 0;
                int32_t pitch = static_cast<int32_t>(d->sightGoal.pitch) + FixMul(dy, f);
                int32_t heading = static_cast<int32_t>(d->sightGoal.heading) + FixMul(dx, f);
                const int32_t lowPitch = -static_cast<int32_t>(Degrees(30)), highPitch = static_cast<int32_t>(Degrees(60));
                const int32_t side = static_cast<int32_t>(Degrees(110));
                pitch = pitch < lowPitch ? lowPitch : (pitch > highPitch ? highPitch : pitch);
                heading = heading < -side ? -side : (heading > side ? side : heading);
                d->sightGoal.pitch = static_cast<Angle>(pitch);
                d->sightGoal.heading = static_cast<Angle>(heading);
                d->sight.pitch = d->sightGoal.pitch;
                d->sight.heading = d->sightGoal.heading;
            }
            return;
        }
        const int32_t turn = FixMul(dy, static_cast<Fixed>(Degrees(15)));
        int32_t pitch = static_cast<int32_t>(View.angleOffset.pitch);
        if (View.view >= 2 && View.view <= 4) {
            pitch += turn;
            const int32_t limit = static_cast<int32_t>(Degrees(90));
            pitch = pitch < -limit ? -limit : (pitch > limit ? limit : pitch);
        } else if (View.view == kTadsView) {
            pitch -= turn;
            if (p.slot->detection) p.slot->detection->sightSlaved = 0;
        } else {
            pitch += turn;
        }
        View.angleOffset.pitch = static_cast<Angle>(pitch);
        View.angleOffset.heading -= static_cast<Angle>(FixMul(dx, static_cast<Fixed>(Degrees(15))));
        return;
    }

    auto outside = [](int32_t v) { return v < -30 || v > 30; };
    if (outside(js.x) || outside(js.y) || (rudder && outside(js.rudder))) AutopilotCancel();
    m->lonCyclicInput = FixMul(scaled(js.y), static_cast<Fixed>(p.type->maxPitch)) - m->lonTrimInput;
    m->latCyclicInput = FixMul(scaled(js.x), static_cast<Fixed>(p.type->maxRoll)) - m->latTrimInput;
    if (throttle && LeverHasCollective(js.throttle, CollectiveOnLever(m, p.type))) {
        const Fixed value = FixMul(p.type->maxPower, static_cast<Fixed>(static_cast<int64_t>(js.throttle) * kFixOne / (2 * a - 1)));
        if (m->autopilotOn || m->hoverHold) {
            const Fixed gap = value > m->collectiveInput ? value - m->collectiveInput : m->collectiveInput - value;
            if (gap > p.type->powerStep) {
                m->collectiveInput = value;
                m->autopilotOn = 0;
                m->hoverHold = 0;
                TimeCompression = 1;
            }
        } else {
            m->collectiveInput = value;
        }
    }
    if (rudder) {
        if (View.view == kFreeCameraView)
            View.angleOffset.heading += static_cast<Angle>(scaled(js.rudder) * 4096);
        else
            m->pedalInput = static_cast<Fixed>(static_cast<uint32_t>(scaled(js.rudder)) << 12);
    }
}

void ReadInputFrame() {
    if (PlaybackFlag) {
        RecorderPlayedInputStep(true);
        if (PlaybackFlag) RecorderPaneInput();
        return;
    }
    RecorderSetFrameMouse(MouseState.x, MouseState.y, Pointer_ButtonEvents());
    InputRecord record = GetInputCommands();
    if (DebugSwitch() && MemtestFlag && record.count < kKeyCommandCount) record.command[record.count++] = 122;
    RecorderWriteFrame(record);
    if (!kTutorBuild || TutorialInputOn()) ApplyJoystickControls();
    if (kTutorBuild) TutorialPaceInput();
    DispatchCommands(record);
    LastInputRecord = record;
    RecorderEndOfInputStep();
}

void ProcessInput() {
    ReadInputFrame();
    while (PauseFlag) {
        ModalMessageBox(0, 0, PopupMessageText(2), 2);
        RenderFrame();
        SoundResumeAll();
        RestorePalette();
        PauseFlag = 0;
    }
}

void PositionDump(const char* pictureName) {
    if (!DebugSwitch()) return;
    char comment[33] = {};
    KeyboardGetText(comment, sizeof comment);
    FILE* f = host::OpenFile("position.msn", "a");
    if (!f) return;
    std::fprintf(f, "%s\n", comment);
    std::fprintf(f, "mission:  %s   Free memory:  %d   BMP:  %s\n", MissionFileBase,
                 static_cast<int32_t>(host::MemoryFree()), pictureName ? pictureName : "");
    std::fprintf(f, "x        %d\n", View.position.x);
    std::fprintf(f, "y        %d\n", View.position.y);
    std::fprintf(f, "z        %d\n", View.position.z);
    if (View.followed) std::fprintf(f, "object#  %d    %s\n", View.followed->slotIndex, View.followed->name);
    else std::fprintf(f, "object#  NULL\n");
    const Player p = ThePlayer();
    WorldObject* target = p.object ? Object_GetTarget(p.object, 1, -1) : nullptr;
    if (target) {
        std::fprintf(f, "target#  %d  %d  %s\n", target->slotIndex, target->side, target->name);
        std::fprintf(f, "InCPGList  %d      InKSNList  %d", target->contactListIndex, target->radarListIndex);
        std::fprintf(f, "%d %d %d\n", target->position.x, target->position.y, target->position.z);
    } else {
        std::fprintf(f, "target#  NULL\n");
    }
    const PlayerDetection* d = p.slot ? p.slot->detection : nullptr;
    const HeliWeaponControl* w = p.slot ? p.slot->weapons : nullptr;
    std::fprintf(f, "%s", d && d->sensorMode ? "FCR     " : "TADS    ");
    std::fprintf(f, "%s", w && w->launchMode ? "LOAL     " : "LOBL     ");
    if (w && w->currentStation >= 0 && w->currentStation < 8) {
        switch (w->stations[w->currentStation].weaponType) {
        case 7: std::fprintf(f, "RADAR HF    "); break;
        case 6: std::fprintf(f, "LASER HF    "); break;
        case 8: std::fprintf(f, "STINGER     "); break;
        case 5: std::fprintf(f, "ROCKETS     "); break;
        default: break;
        }
    }
    std::fprintf(f, "%s", d && d->radarMode ? "AIR\n" : "GROUND\n");
    std::fprintf(f, "\n\n");
    std::fclose(f);
}

void CommandReset() {
    PauseFlag = 0;
    LastInputRecord = InputRecord{};
    DeveloperFlags[0] = DeveloperFlags[1] = DeveloperFlags[2] = 0;
    TadsSelector = TadsZoomLevel = 0;
}
