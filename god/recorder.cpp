// The flight recorder. Recording writes the header and then one record per
// frame from the input step; playback reads the whole file once and walks it
// with a cursor, so a record cut short or carrying impossible values is found
// before anything of it is used and ends playback like the end of the file.
#include "god/recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "god/build.h"
#include "god/camera.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/missload.h"
#include "god/objmgr.h"
#include "god/trace.h"
#include "god/tutorial.h"
#include "graphics/driver.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/screen.h"
#include "graphics/shape.h"
#include "graphics/shapedraw.h"
#include "graphics/video.h"
#include "graphics/window.h"
#include "host/host.h"
#include "host/inputwait.h"
#include "host/quit.h"
#include "host/video.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "navmap/popup.h"
#include "navmap/waypoint.h"
#include "navmap/wnavmap.h"
#include "objects/objects.h"
#include "platform/ferror.h"
#include "platform/gvector.h"
#include "platform/iffpc.h"
#include "platform/random.h"
#include "platform/utils.h"
#include "render/frame.h"
#include "render/pnvs.h"
#include "render/rndrcpit.h"
#include "render/rndrihad.h"
#include "sound/sound.h"
#include "sound/speech.h"
#include "sound/voicewarn.h"

RecorderState Recorder;
char ProgramVersion[kRecTextBytes] = "1.07F";
char ProgramBuildDate[kRecTextBytes] = "Apr 20 1996";
char ProgramBuildTime[kRecTextBytes] = "21:07:12";

namespace {

constexpr Fixed kRecordingLimit = 3600 * kFixOne;
constexpr uint64_t kSetupDiskNeed = 1000000;
constexpr uint64_t kFrameDiskNeed = 1376;
// The most a recording can hold: its set-up and an hour of the live loop's
// frames of 0.05 s, each as large as a frame can be. A larger file (a huge
// or sparse one) is none of the recorder's and is not read.
constexpr uint64_t kLargestRecording = kSetupDiskNeed + uint64_t{3600 * 20} * kFrameDiskNeed;
constexpr Fixed kOneFrame = -kFixOne;
// The longest real time a recorded frame may span: the live loop's frames
// take 0.05 s, a stalled machine's some more. A frame time further ahead
// (times the time compression in force), or one that runs back, is damage,
// not a frame: playing it would hold the picture for as long.
constexpr int64_t kLongestFrame = 5 * int64_t{kFixOne};
// How long a notice stays over the view: eight seconds of 20 frames.
constexpr int32_t kNoticeFrames = 160;

FILE* g_file = nullptr;                  // recording
std::vector<uint8_t> g_image;            // playback: the whole file
RecReader g_reader{nullptr, 0, 0};
RecFrame g_pending{};                    // the frame the mission step read
int32_t g_playedAnswering = 15;          // the axes that answered in the recorded frame

// The live stick as recorded: the axes that did not answer (unplugged, no
// calibration for them, a program lever left alone) ride in bits 24..27 of
// the buttons word, set for an axis that did not, so that the playback
// leaves their controls to the recorded keys as the flight did. A recording
// without them plays every axis. Bits 28..29 carry whether a stick's own lever
// still waits to meet the collective (JoystickLeverState), so that the
// playback's keys keep the collective until the recorded lever met it.
constexpr int kSilentShift = 24;
constexpr int32_t kSilentBits = 15 << kSilentShift;
constexpr int kLeverShift = 28;
constexpr int32_t kLeverBits = 3 << kLeverShift;

JoystickState RecordedStick() {
    JoystickState s = JoyState;
    s.buttons = (s.buttons & ~(kSilentBits | kLeverBits)) | ((~JoyAxesAnswering & 15) << kSilentShift) |
                (JoystickLeverState() << kLeverShift);
    return s;
}

int32_t RecordedLeverState(const JoystickState& recorded) { return (recorded.buttons & kLeverBits) >> kLeverShift; }

// The recorded stick into the flight's state; the axes it says answered.
void TakeRecordedStick(const JoystickState& recorded) {
    JoyState = recorded;
    JoyState.buttons &= ~(kSilentBits | kLeverBits);
    g_playedAnswering = 15 & ~(recorded.buttons >> kSilentShift);
}
bool g_pendingValid = false;
size_t g_recordAt = 0;                   // where the record being read starts
char g_path[160];
Pane* g_pane = nullptr;
ShapeTable* g_shapes320 = nullptr;
ShapeTable* g_shapes640 = nullptr;

const char* RecordingPath() {
    std::snprintf(g_path, sizeof g_path, "%s%s.rcd", MissionDirs.recorder, RecordingName);
    return g_path;
}

// Room on the disk the recording is written to (the record folder may lie
// on another than the working folder), with a little to spare.
bool RoomForRecording(uint64_t bytes) { return host::DiskFreeBytes(RecordingPath()) >= bytes + 1024; }

void SetBuildTexts() {
    std::snprintf(ProgramVersion, sizeof ProgramVersion, "1.07F");
    std::snprintf(ProgramBuildDate, sizeof ProgramBuildDate, "Apr 20 1996");
    std::snprintf(ProgramBuildTime, sizeof ProgramBuildTime, "%s", kTutorBuild ? "20:59:00" : "21:07:12");
}

void SyncScreenFlags() {
    RecorderPlaybackActive = PlaybackFlag != 0;
    RecorderPaneShown = Recorder.paneShown != 0;
}

void CloseFile() {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    g_image.clear();
    g_image.shrink_to_fit();
    g_reader = RecReader{nullptr, 0, 0};
    g_pendingValid = false;
}

// The set-up's notice on the text screen, with the file and the reason
// (also in the error log), then two seconds to read it.
void SetupNotice(int32_t title, const char* reason) {
    ErrorLogNote("Recording %s: %s: the flight is not recorded", RecordingPath(), reason);
    std::printf("\n\n%s.  %s - %s: %s.\n\n", PopupTitleText(title), PopupMessageText(201), RecordingPath(), reason);
    std::fflush(stdout);
    const uint64_t until = host::clock::NowNanos() + 2000000000ull;
    while (host::clock::NowNanos() < until && !host::QuitRequested()) host::clock::Idle();
}

void Box(int32_t kind, const char* text, int32_t buttons, int32_t* answer) {
    const int32_t a = ModalMessageBox(kind, 0, text, buttons);
    if (answer) *answer = a;
}

void ParkMouse() {
    SetMouseArea(0, 0, 0, 0, 0, 0);
    DrawMousePointer();
}

// Key 89 and the take-control button: the flight goes on live from here.
void TakeControl() {
    PlaybackFlag = 0;
    Recorder.paused = 0;
    InvalidateCockpit();
    ParkMouse();
    CloseFile();
    ResetFrameTicks();
    SyncScreenFlags();
}

// A recording that cannot go on (a full disk, the file-size limit) stops;
// the flight does not: the player reads the file and the reason over the
// view for some seconds, and the error log keeps them.
void CommitFailed() {
    const char* reason = errno ? std::strerror(errno) : "it cannot be written";
    ErrorLogNote("Recording %s: %s: the recording stops here", RecordingPath(), reason);
    char notice[256];
    std::snprintf(notice, sizeof notice, "%s^%s:^%s.", PopupMessageText(201), RecordingPath(), reason);
    ShowFrameNotice(notice, kNoticeFrames);
    RecorderStopRecording();
}

void WriteBytes(const std::vector<uint8_t>& bytes) {
    if (!g_file) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), g_file) != bytes.size()) CommitFailed();
}

// The end of the recording, a bad record or a read error: the player is
// asked whether to fly on from here. A recording that breaks off in a record
// (cut short, damaged) says so, and the error log says where.
void EndOfRecording(bool damaged = false) {
    if (damaged)
        ErrorLogNote("Recording %s is damaged at byte %zu of %zu: the playback ends there", RecordingPath(),
                     g_recordAt, g_reader.size);
    PlaybackFlag = RecordingFlag = 0;
    Recorder.paused = 0;
    CloseFile();
    SyncScreenFlags();
    SoundPauseAll();
    int32_t answer = 0;
    Box(202, PopupMessageText(damaged ? 206 : 204), 4, &answer);
    if (answer == 0) {
        RenderFrame();
        RestorePalette();
        SoundResumeAll();
    } else {
        MissionEndFlag = 1;
    }
}

// Against the frame read before (the header's time before the first).
bool FrameTimeFollows(Fixed time) {
    const Fixed last = Recorder.recordedFrameTime;
    const int64_t compression = TimeCompression > 1 ? TimeCompression : 1;
    return time >= last && int64_t{time} - last <= kLongestFrame * compression;
}

void ApplyWaypoints(const uint8_t* block) {
    MissionWaypointsDecode(block, &gControlBlock.waypoints);
    WayPoint_LoadFromMission();
    SetPlayerRouteFromMap();
}

int16_t Clamp16(int32_t v, int32_t lo, int32_t hi) { return static_cast<int16_t>(v < lo ? lo : (v > hi ? hi : v)); }
int32_t Clamp32(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The header's settings over the ones read from the settings file, held to
// the same ranges.
void ApplyHeader(const RecHeader& h) {
    ControlBlockDecode(h.control, &gControlBlock);
    RecordingSeed = static_cast<int32_t>(h.seed);
    MissionSettings& s = Settings;
    const RecGameplay& g = h.gameplay;
    s.EnemyQuality = Clamp16(g.EnemyQuality, 0, 4);
    s.CPGInvolvement = Clamp16(g.CPGInvolvement, 0, 1);
    s.Wind = g.Wind;
    s.Turbulence = g.Turbulence;
    s.InfiniteAmmo = g.InfiniteAmmo;
    s.Invulnerability = g.Invulnerability;
    s.Landings = Clamp16(g.Landings, 0, 2);
    Recorder.rwrDistance = g.RWRDistance;
    Recorder.rwrSymbol = g.RWRSymbol;
    s.RealisticRWR = g.RealisticRWR;
    s.TADS_FOVRealistic = g.TADS_FOVRealistic;
    s.ObjectDamageRealistic = g.ObjectDamageRealistic;
    s.TutorialDelay = Clamp16(g.TutorialDelay, 0, 9);
    const int32_t* d = h.dynamics.value;
    s.TranslationalLift = d[0];
    s.GroundEffect = d[1];
    s.FullyAerobatic = d[2];
    s.WeightEffects = d[3];
    s.AltitudeEffects = d[4];
    s.RealisticCollective = d[5];
    s.FullDynamics = d[6];
    Recorder.realRates = d[7];
    s.FarClip = Clamp32(h.farClip, 50000, SmallMachine ? 400000 : 500000);
    s.MeshDetail = Clamp32(h.meshDetail, 0, 15);
    s.MaxBitmaps = Clamp32(h.maxBitmaps, 0, SmallMachine ? 75 : 150);
    JoystickConfigFromBytes(h.joystickConfig, kJoystickConfigFileSize, &JoyConfig);
    std::memcpy(ProgramVersion, h.version, kRecTextBytes);
    std::memcpy(ProgramBuildDate, h.buildDate, kRecTextBytes);
    std::memcpy(ProgramBuildTime, h.buildTime, kRecTextBytes);
    Recorder.recordedFrameTime = h.first.time;
    FrameRate = h.first.rate;
    KeyAltHeld = h.first.alt;
    KeyCtrlHeld = h.first.ctrl;
    KeyShiftHeld = h.first.shift;
    Recorder.keptJoystick = h.first.joystick;
    g_playedAnswering = 15 & ~(h.first.joystick.buttons >> kSilentShift);
    Recorder.playbackMouse = h.first.mouse;
    Recorder.readerRecord = h.first.record;
}

void OpenForPlayback() {
    RecordingFlag = 0;
    const char* path = RecordingPath();
    FILE* f = host::OpenFile(path, "rb");
    if (!f) FatalError(50, path, nullptr);
    uint64_t size = 0;
    if (host::PlainFileSize(f, &size) && size > kLargestRecording) {
        std::fclose(f);
        char detail[sizeof g_path + 160];
        std::snprintf(detail, sizeof detail, "%s: %llu bytes, more than the %llu bytes a recording can hold (the file is damaged)",
                      path, static_cast<unsigned long long>(size), static_cast<unsigned long long>(kLargestRecording));
        FatalError(50, detail, nullptr);
    }
    g_image.clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) g_image.insert(g_image.end(), chunk, chunk + n);
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) FatalError(50, path, "%s", "the recording cannot be read");
    g_reader = RecReader{g_image.data(), g_image.size(), 0};
    RecHeader header;
    const char* reason = "";
    if (!RecDecodeHeader(&g_reader, &header, &reason)) FatalError(50, path, "%s", reason);
    // A recording flown by another flight model would replay a different
    // flight from the same inputs: say so instead of showing it.
    if (header.flightModel != kRecFlightModel) {
        char detail[sizeof g_path + 160];
        std::snprintf(detail, sizeof detail, "%s: recorded by an earlier build of version %.*s, which this one cannot replay",
                      path, static_cast<int>(kRecTextBytes), header.version);
        FatalError(50, detail, nullptr);
    }
    ApplyHeader(header);
    // The recorded control block carries the route that was flown; the
    // mission file's own route must not replace it.
    MissionNamedOnCommandLine = 0;
    WayPoint_LoadFromMission();
}

void WriteHeader(const char* cacheName) {
    JoyState = JoystickState{};
    RecHeader h{};
    std::snprintf(h.cacheName, sizeof h.cacheName, "%s", cacheName ? cacheName : "");
    ControlBlockEncode(&gControlBlock, h.control);
    h.seed = static_cast<uint32_t>(RecordingSeed);
    const MissionSettings& s = Settings;
    h.gameplay = RecGameplay{s.EnemyQuality,   s.CPGInvolvement,  s.Wind,
                             s.Turbulence,     s.InfiniteAmmo,    s.Invulnerability,
                             s.Landings,       Recorder.rwrDistance, Recorder.rwrSymbol,
                             s.RealisticRWR,   s.TADS_FOVRealistic, s.ObjectDamageRealistic,
                             s.TutorialDelay};
    h.dynamics = RecDynamics{{s.TranslationalLift, s.GroundEffect, s.FullyAerobatic, s.WeightEffects,
                              s.AltitudeEffects, s.RealisticCollective, s.FullDynamics, Recorder.realRates}};
    h.farClip = s.FarClip;
    h.meshDetail = s.MeshDetail;
    h.maxBitmaps = s.MaxBitmaps;
    JoystickConfigToBytes(JoyConfig, h.joystickConfig);
    std::memcpy(h.version, ProgramVersion, kRecTextBytes);
    h.flightModel = kRecFlightModel;
    std::memcpy(h.buildDate, ProgramBuildDate, kRecTextBytes);
    std::memcpy(h.buildTime, ProgramBuildTime, kRecTextBytes);
    h.first.time = GameTime;
    h.first.rate = FrameRate;
    h.first.alt = KeyAltHeld;
    h.first.ctrl = KeyCtrlHeld;
    h.first.shift = KeyShiftHeld;
    h.first.full = true;
    h.first.joystick = RecordedStick();
    h.first.mouse = Recorder.frameMouse;
    h.first.record = InputRecord{};
    std::vector<uint8_t> bytes;
    RecEncodeHeader(h, &bytes);
    WriteBytes(bytes);
    Recorder.keptJoystick = RecordedStick();
    Recorder.previousMouse = Recorder.frameMouse;
}

void LoadLayout() {
    char path[160];
    std::snprintf(path, sizeof path, "%srecord.iff", MissionDirs.campaign);
    IffForm form = iffLoadForm(path);
    IffChunk c = iffFindChunk("RCDR", iffOpenForm(form), form);
    if (!c.data || c.size < 8 + 16 * kRecorderRects) {
        iffCloseForm(&form);
        FatalError(50, path, "%s", "no recorder layout (RCDR) in the file");
    }
    for (RecorderRect& r : Recorder.layout) {
        r.left = iffReadLong(&c);
        r.top = iffReadLong(&c);
        r.right = iffReadLong(&c);
        r.bottom = iffReadLong(&c);
    }
    iffCloseForm(&form);
}

bool HighResolution() { return Graphics.mode.width != 320; }

// One frame step while paused (key 91 in the pause loop, the forward button).
void StepOneFrame() {
    SoundResumeAll();
    RecorderPlayTo(kOneFrame);
    SoundPauseAll();
    RecorderFillPages();
}

void EndMissionConfirm(int32_t kind) {
    int32_t answer = 1;
    Box(kind, PopupMessageText(1), 4, &answer);
    if (answer == 0) {
        if (kind == 1) QuitFlag = 1;
        else MissionEndFlag = 1;
        return;
    }
    RecorderRedraw();
    SoundResumeAll();
    RestorePalette();
}

void DispatchOne(int32_t command) {
    InputRecord one{};
    one.count = 1;
    one.command[0] = static_cast<uint8_t>(command);
    DispatchCommands(one);
}

void PauseLoop() {
    SoundPauseAll();
    Recorder.paused = 1;
    RecorderFillPages();
    // The held picture is redrawn, but the program waits for the player.
    const host::clock::InputWait waiting;
    while (Recorder.paused && PlaybackFlag && !host::QuitRequested()) {
        RecorderRedraw();
        RecorderPaneInput();
        // Live input never moves the recorded stick.
        const JoystickState stick = JoyState;
        const int32_t answering = JoyAxesAnswering;
        const InputRecord live = GetInputCommands();
        JoyState = stick;
        JoyAxesAnswering = answering;
        const int32_t n = live.count < 0 ? 0 : (live.count > kKeyCommandCount ? kKeyCommandCount : live.count);
        for (int32_t i = 0; i < n && PlaybackFlag; ++i) {
            switch (live.command[i]) {
            case 90: Recorder.paused = 0; break;
            case 91: StepOneFrame(); break;
            case 89: TakeControl(); break;
            default: break;
            }
        }
        // The held picture is shown once per retrace, not as fast as the
        // machine can draw it.
        DriverWaitRetrace();
    }
    Recorder.paused = 0;
    ResetFrameTicks();
    TakeFrameTicks();
    SoundResumeAll();
}

// Runs one pass of the recording: the rest of the current pass (its timing),
// then the next pass up to its input step. False when the loop would end.
bool PlayOnePass(bool draw, bool withKeys) {
    // An ending mission is left to the frame loop's own timing step, which
    // writes the results once.
    PollHostQuit();
    if (QuitFlag || MissionEndFlag) return false;
    LoopExitCode = static_cast<int16_t>(MissionTiming());
    TraceFrame();
    if (LoopExitCode > 0) return false;
    if (!RunPassBody(draw)) return false;
    MissionStep(1);
    if (PlaybackFlag) RecorderPlayedInputStep(withKeys);
    else ReadInputFrame();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- set-up

void InitRecorder() {
    Recorder.keptJoystick = JoystickState{};
    Recorder.frameMouse = Recorder.previousMouse = Recorder.playbackMouse = RecorderMouse{};
    Recorder.commitAccumulator = 0;
    Recorder.paused = 0;
    Recorder.dialogAnswer = 0;
    Recorder.paneShown = 1;
    SetBuildTexts();
    SyncScreenFlags();
    if (PlaybackFlag) {
        LoadLayout();
        return;
    }
    if (!RecordingFlag) return;
    if (!RoomForRecording(kSetupDiskNeed)) {
        RecordingFlag = 0;
        SetupNotice(8, "not enough free disk space");
        return;
    }
    CloseFile();
    errno = 0;
    g_file = host::OpenFile(RecordingPath(), "wb");
    if (!g_file) {
        RecordingFlag = 0;
        SetupNotice(5, errno ? std::strerror(errno) : "it cannot be made");
    }
}

void RecorderOpenFile(const char* cacheName) {
    if (PlaybackFlag) {
        OpenForPlayback();
        SyncScreenFlags();
        return;
    }
    if (RecordingFlag) WriteHeader(cacheName);
}

void CreateRecorderPane() {
    if (!PlaybackFlag) return;
    const RecorderRect& r = Recorder.layout[0];
    if (g_pane) PaneDestroy(g_pane);
    g_pane = PaneConstruct(Graphics.window, 2 * r.left, 2 * r.top, 2 * r.right, 2 * r.bottom);
    if (!g_pane) FatalError(1, "RECORDER PANE", nullptr);
    PaneWipe(g_pane, 255);
    char path[160];
    std::snprintf(path, sizeof path, "%sremotev.shp", MissionDirs.flyart);
    if (!g_shapes320) g_shapes320 = ShapeTableLoad(path);
    if (!g_shapes320) FatalError(50, "REMOTEV.SHP", nullptr);
    std::snprintf(path, sizeof path, "%sremotes.shp", MissionDirs.flyart);
    if (!g_shapes640) g_shapes640 = ShapeTableLoad(path);
    if (!g_shapes640) FatalError(50, "REMOTES.SHP", nullptr);
    const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    SetMouseArea(r.left + 18, r.top + 16, r.right - 5, r.bottom - 16, r.left + 18 + w / 2, r.top + 16 + h / 2);
    SyncScreenFlags();
}

// ---------------------------------------------------------------- recording

void RecorderSetFrameMouse(int32_t x, int32_t y, int32_t buttons) { Recorder.frameMouse = RecorderMouse{x, y, buttons}; }

int32_t RecorderInputChanged() {
    const JoystickState a = RecordedStick();
    const JoystickState& b = Recorder.keptJoystick;
    const RecorderMouse& m = Recorder.frameMouse;
    const RecorderMouse& p = Recorder.previousMouse;
    return a.x != b.x || a.y != b.y || a.throttle != b.throttle || a.rudder != b.rudder || a.buttons != b.buttons ||
           m.x != p.x || m.y != p.y || m.buttons != p.buttons;
}

void RecorderWriteFrame(const InputRecord& record) {
    if (!RecordingFlag || !g_file) return;
    if (!RoomForRecording(kFrameDiskNeed)) {
        errno = ENOSPC;
        CommitFailed();
        return;
    }
    std::vector<uint8_t> bytes;
    if (record.count == kRecMapMarker) {
        uint8_t block[kRecWaypointBlockBytes];
        MissionWaypointsEncode(&gControlBlock.waypoints, block);
        RecEncodeMap(block, &bytes);
    } else if (record.count == kRecDialogMarker) {
        RecEncodeDialog(Recorder.dialogAnswer, &bytes);
    } else {
        RecFrame f{};
        f.time = GameTime;
        f.rate = FrameRate;
        f.alt = KeyAltHeld;
        f.ctrl = KeyCtrlHeld;
        f.shift = KeyShiftHeld;
        f.full = record.count > 0 || RecorderInputChanged();
        if (f.full) {
            f.joystick = RecordedStick();
            f.mouse = Recorder.frameMouse;
            f.record = record;
            Recorder.keptJoystick = f.joystick;
            Recorder.previousMouse = Recorder.frameMouse;
        }
        RecEncodeFrame(f, &bytes);
    }
    WriteBytes(bytes);
    if (!g_file) return;
    Recorder.commitAccumulator += FrameTime;
    if (Recorder.commitAccumulator > Settings.WriteTime) {
        Recorder.commitAccumulator = 0;
        if (!host::CommitFile(g_file)) {
            CommitFailed();
            return;
        }
    }
    if (GameTime > kRecordingLimit) RecorderStopRecording();
}

void RecorderWriteDialog(int32_t answer) {
    if (!RecordingFlag) return;
    Recorder.dialogAnswer = answer == 1 ? 1 : 0;
    InputRecord marker{};
    marker.count = kRecDialogMarker;
    RecorderWriteFrame(marker);
    Recorder.dialogAnswer = 0;
}

int32_t RecorderConfirmStop() {
    if (!RecordingFlag) return 1;
    int32_t answer = 1;
    Box(200, PopupMessageText(200), 4, &answer);
    if (answer != 0) return 0;
    RecorderStopRecording();
    return 1;
}

void RecorderStopRecording() {
    RecordingFlag = 0;
    if (g_file) CloseFile();
}

// ---------------------------------------------------------------- playback

int32_t RecorderReadDialog(int32_t absent) {
    if (!PlaybackFlag) return 0;
    if (RecPeekKind(g_reader) != kRecDialog) {
        if (absent >= 0) return absent;
        EndOfRecording();
        return 0;
    }
    Recorder.dialogAnswer = RecDecodeRecord(&g_reader).answer;
    return Recorder.dialogAnswer;
}

void RecorderApplyMapRecords() {
    while (PlaybackFlag && RecPeekKind(g_reader) == kRecMap) ApplyWaypoints(RecDecodeRecord(&g_reader).waypoints);
}

void RecorderFetchFrame() {
    g_pendingValid = false;
    while (PlaybackFlag) {
        g_recordAt = g_reader.pos;
        const RecRecord rec = RecDecodeRecord(&g_reader);
        switch (rec.kind) {
        case kRecMap: ApplyWaypoints(rec.waypoints); break;
        case kRecDialog: Recorder.dialogAnswer = rec.answer; break;   // a dialog that did not come up here
        case kRecFrame:
            if (!FrameTimeFollows(rec.frame.time)) {
                EndOfRecording(true);
                return;
            }
            g_pending = rec.frame;
            g_pendingValid = true;
            Recorder.recordedFrameTime = rec.frame.time;
            FrameRate = rec.frame.rate;
            return;
        default: EndOfRecording(rec.kind == kRecBad); return;
        }
    }
}

Fixed RecorderFrameGameTime() { return Recorder.recordedFrameTime; }

int32_t RecorderPlayedAxes() { return g_playedAnswering; }

InputRecord RecorderReadFrame() {
    InputRecord record{};
    if (!g_pendingValid) return record;
    g_pendingValid = false;
    KeyAltHeld = g_pending.alt;
    KeyCtrlHeld = g_pending.ctrl;
    KeyShiftHeld = g_pending.shift;
    if (g_pending.full) {
        Recorder.keptJoystick = g_pending.joystick;
        Recorder.playbackMouse = g_pending.mouse;
        Recorder.readerRecord = g_pending.record;
        TakeRecordedStick(Recorder.keptJoystick);
        record = Recorder.readerRecord;
    }
    return record;
}

InputRecord RecorderPlayedInputStep(bool withKeys) {
    const uint8_t alt = KeyAltHeld, shift = KeyShiftHeld, ctrl = KeyCtrlHeld;
    const InputRecord record = RecorderReadFrame();
    // The recorded stick flies the playback whatever is on the port now,
    // with the axes that answered when it was recorded.
    JoyAxesAnswering = g_playedAnswering;
    {
        const JoystickPlayedLever lever(RecordedLeverState(Recorder.keptJoystick));
        ApplyJoystickControls();
    }
    if (kTutorBuild) TutorialPaceInput();
    DispatchCommands(record);
    KeyAltHeld = alt;
    KeyShiftHeld = shift;
    KeyCtrlHeld = ctrl;
    if (withKeys) RecorderPlaybackKeys(record);
    LastInputRecord = record;
    RecorderEndOfInputStep();
    return record;
}

void RecorderEndOfInputStep() {
    if (QuitFlag || MissionEndFlag) {
        if (PlaybackFlag || RecordingFlag) {
            RecordingFlag = 0;
            CloseFile();
        }
        return;
    }
    // The last frame has been played: the question comes with its picture,
    // before the mission runs a frame the recording does not hold.
    if (PlaybackFlag && !g_reader.Remaining()) EndOfRecording();
}

void RecorderPlaybackKeys(InputRecord record) {
    const JoystickState stick = JoyState;
    const int32_t answering = JoyAxesAnswering;
    record = GetInputCommands();
    JoyState = stick;
    JoyAxesAnswering = answering;
    const int32_t n = record.count < 0 ? 0 : (record.count > kKeyCommandCount ? kKeyCommandCount : record.count);
    for (int32_t i = 0; i < n && PlaybackFlag; ++i) {
        const int32_t command = record.command[i];
        if (Recorder.paused) {
            if (command == 83) {
                PauseFlag = !PauseFlag;
                SoundResumeAll();
                Recorder.paused = 0;
            }
            continue;
        }
        switch (command) {
        case 87:
        case 93: EndMissionConfirm(2); break;
        case 88: EndMissionConfirm(1); break;
        case 89: TakeControl(); break;
        case 90: PauseLoop(); break;
        case 91: RecorderPlayTo(GameTime + Settings.ForwardTime); break;
        case 92:
            Recorder.paneShown = !Recorder.paneShown;
            InvalidateCockpit();
            SyncScreenFlags();
            break;
        case 86:
        case 102:
        case 103:
        case 104:
        case 105: DispatchOne(command); break;
        case 100:
            SwitchResolution();
            RestorePalette();
            break;
        case 137:
            ShowVersionBox();
            RecorderRedraw();
            RestorePalette();
            SoundResumeAll();
            break;
        case 138:
            if (DebugSwitch()) KeyCtrlHeld = 0;
            break;
        case 141:
            if (ScreenShot()) {
                SoundPauseAll();
                Box(201, ScreenShotLastName(), 2, nullptr);
                PositionDump(ScreenShotLastName());
                RecorderRedraw();
                SoundResumeAll();
                RestorePalette();
            }
            break;
        default: ViewCommand(command); break;
        }
    }
}

int32_t RecorderButtonHit(const RecorderRect& r, int32_t x, int32_t y) {
    const int32_t k = HighResolution() ? 2 : 1;
    return x >= k * r.left && x <= k * r.right && y >= k * r.top && y <= k * r.bottom;
}

void RecorderPaneInput() {
    int32_t b = Pointer_ButtonEvents();
    if (b != 2 || !Recorder.paneShown || !PlaybackFlag) return;
    const RecorderRect* L = Recorder.layout;
    auto hit = [&](int i) { return RecorderButtonHit(L[i], MouseState.x, MouseState.y) != 0; };
    if (hit(1)) {
        if (!Recorder.paused) EndMissionConfirm(2);
        MouseState.x = MouseState.y = 0;
    } else if (hit(2)) {
        TakeControl();
    } else if (hit(3)) {
        Recorder.paneShown = 0;
        ParkMouse();
        InvalidateCockpit();
        DrawMousePointer();
        SyncScreenFlags();
    } else if (hit(5)) {
        Recorder.paused = 0;
    } else if (hit(4)) {
        if (Recorder.paused) return;
        SoundPauseAll();
        Recorder.paused = 1;
        RecorderFillPages();
        {
            const host::clock::InputWait waiting;
            while (Recorder.paused && PlaybackFlag && !host::QuitRequested()) {
                RecorderRedraw();
                RecorderPlaybackKeys(InputRecord{});
                if (b == 2) {
                    if (hit(5)) Recorder.paused = 0;
                    else if (hit(6)) StepOneFrame();
                    else if (hit(2)) TakeControl();
                }
                b = Pointer_ButtonEvents();
                DriverWaitRetrace();
            }
        }
        // A quit request leaves the pause for the frame loop's quit path.
        Recorder.paused = 0;
        ResetFrameTicks();
        TakeFrameTicks();
        SoundResumeAll();
    } else if (hit(6)) {
        if (Recorder.paused) StepOneFrame();
        else RecorderPlayTo(GameTime + Settings.ForwardTime);
    }
}

void RecorderPlayTo(Fixed target) {
    if (!PlaybackFlag) return;
    if (target == kOneFrame) {
        PlayOnePass(true, true);
        return;
    }
    Fixed budget = Settings.PieceTime;
    while (PlaybackFlag && GameTime < target) {
        budget -= FrameTime;
        const bool draw = budget <= 0;
        if (draw) budget = Settings.PieceTime;
        if (!PlayOnePass(draw, false)) return;
    }
}

// ---------------------------------------------------------------- the pane

void DrawRecorderPane() {
    if (!PlaybackFlag || !Recorder.paneShown || !g_pane || !Graphics.window) return;
    const int32_t seconds = GameTime >> 16;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    const RecorderRect& r = Recorder.layout[0];
    const RecorderRect& c = Recorder.layout[7];
    const bool hi = HighResolution();
    const int32_t k = hi ? 2 : 1;
    ConfineMouse(k * (r.left + 18), k * (r.top + 16), k * (r.right - 5), k * (r.bottom - 16));
    *g_pane = Pane{Graphics.window, k * r.left, k * r.top, k * r.right, k * r.bottom};
    const ShapeTable* shapes = hi ? g_shapes640 : g_shapes320;
    if (shapes) {
        if (NightVisionOn) ShapeDrawRemapped(g_pane, shapes, 0, 0, 0);
        else ShapeDraw(g_pane, shapes, 0, 0, 0);
    }
    const void* font = CockpitRender.fonts[hi ? 3 : 1];
    if (font) {
        const int32_t x = hi ? 2 * c.left + 8 : c.left + 3;
        const int32_t y = hi ? 2 * c.top : c.top;
        FontDrawString(Graphics.pane, x, y, font, clock, nullptr);
    }
    MouseState.moved = 1;
    DrawMousePointer();
}

int32_t RecorderRedrawFlag;

void RecorderRedraw() {
    if (!Graphics.window) return;
    // The cockpit's shake draws from the simulation's generator; a held
    // picture must not move the recorded sequence.
    const int32_t seed = LastRawRandom;
    AdvancePageRing();
    RecorderRedrawFlag = 1;
    RenderCockpit();
    if (View.followed == &ObjectList[0] && ObjectList[0].kind == KIND_PLAYER && View.view >= 1 && View.view <= 5)
        RenderIHADSS();
    DrawRecorderPane();
    PresentFrame();
    RecorderRedrawFlag = 0;
    GameSeed(static_cast<uint32_t>(seed));
}

void RecorderFillPages() {
    if (Graphics.direct != 1 || Graphics.pageCount < 2 || !Graphics.screen) return;
    const size_t page = host::video::PageSize();
    const uint8_t* shown = Graphics.screen + static_cast<size_t>(Graphics.pageIndex) * page;
    for (int32_t i = 0; i < Graphics.pageCount; ++i)
        if (i != Graphics.pageIndex) std::memmove(Graphics.screen + static_cast<size_t>(i) * page, shown, page);
}

void RecorderReset() {
    CloseFile();
    if (g_pane) PaneDestroy(g_pane);
    g_pane = nullptr;
    if (g_shapes320) ShapeTableFree(g_shapes320);
    if (g_shapes640) ShapeTableFree(g_shapes640);
    g_shapes320 = g_shapes640 = nullptr;
    Recorder = RecorderState{};
    g_playedAnswering = 15;
    SetBuildTexts();
    SyncScreenFlags();
}
