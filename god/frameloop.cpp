// The mission frame loop and the clocks. A pass lasts at least 12 ticks of
// the 240 Hz frame timer, so the simulation runs at 20 passes a second at
// most; game time moves by the ticks really spent, scaled by the time
// compression, and the movement controls integrate with a clamped step.
#include "god/frameloop.h"

#include "god/trace.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "god/build.h"
#include "god/camera.h"
#include "god/cntrl.h"
#include "god/collide.h"
#include "god/command.h"
#include "god/flow.h"
#include "god/frontline.h"
#include "god/missload.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/tracer.h"
#include "god/recorder.h"
#include "god/startup.h"
#include "god/sprite.h"
#include "god/tutorial.h"
#include "legos/appear/appear.h"
#include "god/strikes.h"
#include "engine/rendpub.h"
#include "legos/detect/plyrdtct.h"
#include "render/frame.h"
#include "input/joystick.h"
#include "input/mouse.h"
#include "navmap/navcore.h"
#include "navmap/popup.h"
#include "navmap/waypoint.h"
#include "navmap/wnavmap.h"
#include "navmap/shades.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/quit.h"
#include "input/keyboard.h"
#include "input/keytable.h"
#include "legos/damage/damg.h"
#include "legos/mcontrol/mgobmcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "objects/player.h"
#include "platform/alloc.h"
#include "platform/profile.h"
#include "platform/random.h"
#include "platform/utils.h"
#include "sound/sound.h"
#include "sound/speech.h"
#include "sound/voicewarn.h"
#include "render/pnvs.h"
#include "render/rndrcpit.h"
#include "render/rndrihad.h"

Fixed GameTime;
Fixed PreviousGameTime;
Fixed FrameTime;
Fixed MovementStep = kMovementStepMax;
int16_t TimeCompression = 1;
Fixed FrameRate;
Fixed AverageFrameRate;

int32_t MapRequestFlag;

int32_t GroundDetectQuota, GroundDetectIndex;
int32_t HeliDetectQuota, HeliDetectIndex;
int32_t LineOfSightCount;
int32_t ActiveGroundUnits;
int32_t ActiveHelicopters;

PaletteFadeState PaletteFade;
uint8_t FadeBasePalette[768];

Fixed TerritoryTimer;
int32_t TerritorySide;

int16_t LoopExitCode;

namespace {

int32_t g_recorderDebug = 0;
int32_t g_frameNumber = 0;
// The one-second frame-rate average.
Fixed g_averageCountdown = kFixOne;
Fixed g_rateSum = 0;
int32_t g_rateCount = 0;
// The real time the last drawn frame's rendering took, for the run profile.
uint64_t g_renderNanos = 0;


// A pass duration of 1280 units (0.0195 s) or less gives no rate.
constexpr Fixed kShortestDuration = 1280;

Fixed TicksToFixed(int32_t ticks) {
    return static_cast<Fixed>(static_cast<int64_t>(ticks) * kFixOne / kFrameTickHz);
}

void MoveFadeLevel(uint8_t* level, uint8_t target, int32_t rate, Fixed* accumulator, bool* changed) {
    // A rate of 0 never steps (the step direction would divide by it).
    if (rate == 0) return;
    const int32_t magnitude = rate < 0 ? -rate : rate;
    if ((*accumulator >> 16) <= magnitude) return;
    const uint8_t remembered = *level;
    if (*level != target) {
        *level = static_cast<uint8_t>(*level + (rate > 0 ? 1 : -1));
        *changed = true;
        if (*level > kFadeLevelMax) *level = remembered;
    }
    *accumulator = 0;
}

// Darkening exponent per entry range; entries outside the ranges keep their
// colour.
double DarkeningExponent(int entry, int32_t level) {
    const double step = level / 15.0;
    if (entry >= 1 && entry <= 191) return 1.0 + step;
    if (entry >= 192 && entry <= 207) return 1.0 + 0.5 * step;
    if (entry >= 224 && entry <= 239) return 1.0 + 3.5 * step;
    return 0.0;
}

void RebuildFadedPalette(uint8_t* out) {
    std::memcpy(out, FadeBasePalette, 768);
    const double grey = 1.0 - PaletteFade.level2 / 31.0;
    for (int entry = 0; entry < 256; ++entry) {
        const bool greyed = (entry >= 1 && entry <= 191) || (entry >= 208 && entry <= 239);
        const double e = DarkeningExponent(entry, PaletteFade.level1);
        for (int k = 0; k < 3; ++k) {
            double c = out[entry * 3 + k];
            if (greyed) c = std::trunc((c - 32.0) * grey + 32.0);
            if (e > 0.0 && c > 0.0) {
                c = std::trunc(63.0 * std::pow(c / 63.0, e));
                if (c > 63.0) c = 63.0;
            }
            out[entry * 3 + k] = static_cast<uint8_t>(c);
        }
    }
}

void CountActive(const WorldObject& o) {
    if (o.kind == KIND_SGOB || o.kind == KIND_MGOB) ++ActiveGroundUnits;
    if (o.kind == KIND_WINGMAN || o.kind == KIND_HELI) ++ActiveHelicopters;
}

void ActivateObjects() {
    // The player and the wingman are never activated: the walk starts behind
    // the wingman's slot and covers every other object once. Without a
    // wingman it starts behind the player, or the ring's last object would
    // never be reached.
    const bool wingman = ObjectList[1].kind != KIND_FREE;
    const int32_t others = ObjectCount - (wingman ? 2 : 1);
    const FixVector player = ObjectList[0].position;
    // Without the engine's camera (a run that never started it) nothing is in view.
    const int32_t farClip = MainCamera ? RendPub_GetCameraFarClip(MainCamera) : 0;
    int32_t slot = wingman ? ObjectList[1].next : ObjectList[0].next;
    for (int32_t n = 0; n < others; ++n) {
        if (slot < 0 || slot >= kObjectSlots) break;
        WorldObject& o = ObjectList[slot];
        slot = o.next;
        if (o.kind == KIND_FREE || o.kind == KIND_MISSILE || o.kind == KIND_JET || o.kind == KIND_COUNTERMEASURE)
            continue;
        const int32_t dist = VecDistance2D(player, o.position);
        if (o.state == STATE_DORMANT &&
            (dist <= o.activationRadius || (o.activationTime != kNoTime && o.activationTime <= GameTime)))
            o.state = STATE_ACTIVE;
        if (o.activationRadius == 0) {
            o.state = dist <= farClip ? STATE_ACTIVE : STATE_DORMANT;
        } else if (o.activationRadius > 0 && dist >= o.activationRadius) {
            o.state = STATE_DORMANT;
        }
        if (o.state == STATE_ACTIVE && o.kind != KIND_IGOB) CountActive(o);
    }
}

void TerritorySpeech() {
    if (TerritoryTimer > 0) {
        TerritoryTimer -= FrameTime;
        return;
    }
    if (ObjectList[0].kind == KIND_PLAYER) {
        const uint8_t side = FrontLineSide(ObjectList[0].position);
        if (side == SIDE_ENEMY && TerritorySide != SIDE_ENEMY) {
            SpeechPlay(DebugRandom(100, __FILE__, __LINE__) > 50 ? "cpg2crs1" : "cpg2crs2", 60);
            TerritorySide = SIDE_ENEMY;
        } else if (side != SIDE_ENEMY && TerritorySide == SIDE_ENEMY) {
            SpeechPlay("cpg2back", 60);
            TerritorySide = 0;
        }
    }
    TerritoryTimer = kTerritoryRepeat;
}

void QuotaStep(int32_t counter, int32_t* quota, int32_t* index) {
    if (*quota > 0 && LineOfSightCount < 10) *index = 0;
    if (AverageFrameRate >= kFixOne)
        *quota = static_cast<int32_t>(static_cast<int64_t>(counter) * kFixOne / AverageFrameRate);
    else
        *quota = 1;
    if (*quota <= 0) *quota = 10;
}

void StoreEndFlags() {
    gControlBlock.lightFlag = PaletteFade.level1 <= 10 ? 1 : 0;
    // Badly damaged by the enemy: three or more of the nine systems at half
    // their maximum or worse. Without a player damage component nothing was hit.
    gControlBlock.damageFlag = 0;
    const PlayerSlot* player = PlayerSlotOf(&ObjectList[0]);
    if (!player || !player->damage) return;
    int32_t halfGone = 0;
    for (const PlayerSystem& system : player->damage->systems)
        if (system.damage >= system.maximum / 2) ++halfGone;
    gControlBlock.damageFlag = halfGone >= 3 && player->damage->hitByEnemy != 0 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- clocks

int32_t WaitFrameTicks() {
    int32_t ticks = TakeFrameTicks();
    while (ticks < kMinFrameTicks) {
        host::clock::Idle();
        ticks += TakeFrameTicks();
    }
    return ticks;
}

void AdvanceGameTime(int32_t ticks) {
    const Fixed duration = TicksToFixed(ticks);
    PreviousGameTime = GameTime;
    GameTime += duration * TimeCompression;
    FrameTime = GameTime - PreviousGameTime;
    FrameRate = duration > kShortestDuration ? FixDiv(kFixOne, duration) : 0;
}

Fixed ComputeMovementStep(Fixed frameTime, int16_t compression) {
    // A compression of 0 or less (game time stands or runs back) divides by
    // nothing; the frame time itself is then clamped.
    Fixed step = compression > 0 ? frameTime / compression : frameTime;
    if (step < kMovementStepMin) step = kMovementStepMin;
    if (step > kMovementStepMax) step = kMovementStepMax;
    return step;
}

// ---------------------------------------------------------------- the loop

bool RunPassBody(bool draw) {
    if (g_recorderDebug)
        DebugPrintf(0x70, -1, -1, "FRAME# %d   %d", g_frameNumber, DebugRandom(0, __FILE__, __LINE__));
    LineOfSightCount = 0;
    GroundObstacleScans = 0;
    UpdateVoiceWarnings();
    UpdateObjectManager();
    RunMapScreen();
    if (QuitFlag) return false;
    UpdateWorld();
    UpdateBitmaps();
    appear_DebrisUpdate();
    if (kTutorBuild) UpdateTutorial();
    UpdatePaletteFade(0);
    if (draw) {
        const uint64_t start = host::profile::On() ? host::profile::RealNanos() : 0;
        RenderFrame();
        if (start) g_renderNanos = host::profile::RealNanos() - start;
    } else {
        // An undrawn frame leaves the generator as a drawn one would.
        GameSeed(static_cast<uint32_t>(LastRawRandom));
    }
    SoundUpdate();
    return true;
}

// A played pass takes the same order as a live one: the mission step (with
// the recorded frame's time) before the input step (with its commands), so
// that strike timers, territory speech and commands meet as they did.
void MissionFrameLoop() {
    g_recorderDebug = GetPrivateProfileInt("Backdoors", "RECORDER_DEBUG", 0, "zq.ini");
    MonoClear();
    ResetFrameTicks();
    const bool profiled = host::profile::On();
    for (;;) {
        const uint64_t top = profiled ? host::profile::RealNanos() : 0;
        if (!RunPassBody(true)) break;
        MissionStep(0);
        ProcessInput();
        PollHostQuit();
        // The frame's wait for its tick is neither simulation nor rendering.
        if (profiled) host::profile::Frame(host::profile::RealNanos() - top - g_renderNanos, g_renderNanos);
        LoopExitCode = static_cast<int16_t>(MissionTiming());
        TraceFrame();
        if (LoopExitCode > 0) break;
        if (DebugSwitch()) Score_DebugTablePrint();
    }
    RecorderStopRecording();
}

int32_t LoopFrameNumber() { return g_frameNumber; }

void PollHostQuit() {
    if (host::QuitRequested()) QuitFlag = 1;
}

void UpdateWorld() {
    RunUpdateList();
    UpdateTracers();
    ObjectCollisions();
    UpdateCamera();
}

void MissionStep(int32_t mode) {
    SoundWorld.player = ObjectList[0].kind == KIND_PLAYER ? &ObjectList[0] : nullptr;
    ActiveGroundUnits = 0;
    ActiveHelicopters = 0;
    RendPub_SetFrameNumber(RendPub_GetFrameNumber() + 1);
    ++g_frameNumber;

    TerritorySpeech();
    ActivateObjects();
    UpdateStrikeTimers();
    plyrdtct_CompactLists();
    plyrmcon_WeighPlayer();

    if (PlaybackFlag) RecorderFetchFrame();
    if (!PlaybackFlag) {
        AdvanceGameTime(WaitFrameTicks());
    } else {
        PreviousGameTime = GameTime;
        GameTime = RecorderFrameGameTime();
        FrameTime = GameTime - PreviousGameTime;
        bool waited = false;
        if (mode == 0) {
            const Fixed compression = static_cast<Fixed>(TimeCompression) << 16;
            if (compression != 0) {
                const int64_t wanted = static_cast<int64_t>(FixDiv(FrameTime, compression)) * kFrameTickHz;
                if (wanted > kShortestDuration) {
                    int64_t taken = TakeFrameTicks();
                    // A quit request ends the wait; the input step then
                    // takes the quit path.
                    while (taken * kFixOne < wanted && !host::QuitRequested()) {
                        host::clock::Idle();
                        waited = true;
                        taken += TakeFrameTicks();
                    }
                }
            }
        }
        // A pass that waits for nothing still takes the host's events, or
        // neither the keyboard nor a quit request would ever reach the loop.
        if (!waited) host::clock::Pump();
    }

    SoundWorld.frameTime = FrameTime;
    SoundWorld.timeCompression = static_cast<Fixed>(TimeCompression) * kFixOne;

    if ((GameTime >> 16) < 0) {
        SoundPauseAll();
        ModalMessageBox(-1, 0, PopupMessageText(5), 2);
        GameTime = 0;
        MissionEndFlag = 1;
    }
}

int32_t MissionTiming() {
    MovementStep = ComputeMovementStep(FrameTime, TimeCompression);

    g_averageCountdown -= FrameTime;
    g_rateSum += FrameRate;
    ++g_rateCount;
    if (g_averageCountdown <= 0) {
        AverageFrameRate = static_cast<int64_t>(g_rateCount) * kFixOne > kShortestDuration ? g_rateSum / g_rateCount : 0;
        g_averageCountdown = kFixOne;
        g_rateSum = 0;
        g_rateCount = 0;
    }

    QuotaStep(ActiveGroundUnits, &GroundDetectQuota, &GroundDetectIndex);
    QuotaStep(ActiveHelicopters, &HeliDetectQuota, &HeliDetectIndex);

    MissionEndCheck();
    if (QuitFlag) {
        StoreEndFlags();
        WriteControlFile();
        return 4;
    }
    if (MissionEndFlag) {
        StoreEndFlags();
        WriteControlFile();
        return 3;
    }
    MissionFlowEvaluate();
    Score_DebugRankPrint();
    return 0;
}

void SetPlayerRouteFromMap() {
    SetPlayerRouteFromMission();
    if (PlayerSlots[0].slotIndex != -1 && PlayerSlots[0].movement) {
        PlayerMovement* m = PlayerSlots[0].movement;
        if (m->waypointIndex >= 0 && m->waypointIndex < kMissionWaypointCount)
            m->destination = m->waypoints[m->waypointIndex];
    }
}

void RunMapScreen() {
    // A played recording brings the route the map gave at this point.
    if (PlaybackFlag) RecorderApplyMapRecords();
    if (!MapRequestFlag) return;
    // The map does not fly: a stick moved over it moves nothing in the flight.
    const JoystickAwayFromFlight away;
    const Fixed savedGame = GameTime, savedPrevious = PreviousGameTime, savedFrame = FrameTime;
    uint8_t savedPalette[768];
    std::memcpy(savedPalette, WorldPalette, sizeof savedPalette);
    SoundPauseAll();
    UntranslateMouse();

    int32_t choice = 0;
    if (SwitchToBanked640()) {
        NavMap_ScreenSave();
        const Pane whole{Graphics.window, 0, 0, Graphics.window->maxX, Graphics.window->maxY};
        PaneWipe(&whole, NearestColour(0));
        PresentFrame();
        const uint8_t black[768] = {};
        PaletteSet(255, 1, black);
        PaneWipe(&whole, 255);
        PresentFrame();
        SetMouseArea(0, 0, 639, 479, 320, 240);
        ClearKeyBuffer();
        // The map has the memory of the appearance, terrain and sound caches.
        FreeRenderMemory(-1);
        DebugPrintf(0x07, -1, -1, "before nmrun %u", MemoryAvailable());
        // The map starts from the route the control block carries (the
        // mission's, a recording's, or the last visit's).
        WayPoint_LoadFromMission();
        choice = nmrun() ? NM_AltXOut : 0;
        DebugPrintf(0x07, -1, -1, "after nmrun %u", MemoryAvailable());
        WayPoint_SaveToMission();
        SetPlayerRouteFromMap();
        NavMap_Free();
        SetMouseArea(0, 0, 319, 239, 160, 120);
        RestoreRenderMemory();
        RestoreResolution();
    }

    std::memcpy(WorldPalette, savedPalette, sizeof savedPalette);
    ScreenUploadWorldPalette();
    MFD_BuildColourLUT();
    SetSymbologyColour(SymbologyColour);
    ClearKeyBuffer();
    MapRequestFlag = 0;
    RefreshPaletteMappings();
    if (RecordingFlag) {
        InputRecord marker{};
        marker.count = kRecMapMarker;
        RecorderWriteFrame(marker);
    }
    SoundResumeAll();
    GameTime = savedGame;
    PreviousGameTime = savedPrevious;
    FrameTime = savedFrame;
    ResetFrameTicks();
    TakeFrameTicks();
    if (NightVisionOn) PNVS_Set(1);
    if (choice == 1) QuitFlag = 1;
    if (choice == 2) MissionEndFlag = 1;
}

void UpdatePaletteFade(int32_t force) {
    PaletteFade.accumulator1 += FrameTime;
    PaletteFade.accumulator2 += FrameTime;
    bool changed = false;
    if (force == 0) {
        MoveFadeLevel(&PaletteFade.level1, PaletteFade.target1, PaletteFade.rate1, &PaletteFade.accumulator1, &changed);
        MoveFadeLevel(&PaletteFade.level2, PaletteFade.target2, PaletteFade.rate2, &PaletteFade.accumulator2, &changed);
    } else {
        changed = true;
    }
    if (!changed) return;

    uint8_t faded[768];
    RebuildFadedPalette(faded);
    RendPub_SetHazeDistance(PaletteFade.level1 * 20000 + 400000);
    // The current palette stays uncorrected: the brightness keys, night
    // vision and the map's return correct it once more when they upload it.
    std::memcpy(WorldPalette, faded, sizeof faded);
    PaletteGamma(faded, Graphics.gamma);
    if (!NightVisionOn) {
        PaletteSet(0, 256, faded);
        MFD_BuildColourLUT();
    } else {
        // Night vision shows only the hardware entries 224..239, which take
        // the faded colours of 192..207.
        uint8_t hardware[768] = {};
        for (int32_t i = 0; i < 16; ++i) {
            std::memcpy(hardware + (224 + i) * 3, faded + (192 + i) * 3, 3);
            PaletteSet(224 + i, 1, hardware);
        }
    }
    SetSymbologyColour(SymbologyColour);
}

void RefreshPaletteMappings() {
    // The work palette takes what the flight view now shows and becomes the
    // current palette; the shade ramps are rebuilt for it on their next use.
    PaletteRead(0, 256, WorkPalette);
    Palette_CurrentSet(WorkPalette);
    Shade_RampReset();
    RGBTranslateMouse();
    MFD_BuildColourLUT();
}

// ---------------------------------------------------------------- queries

// A world size of 0 means no mission has set one: only negative points lie
// outside then.
int32_t GetGroundHeight(int32_t x, int32_t y) {
    if (x < 0 || y < 0) return -1;
    if (WorldSize > 0 && (x > WorldSize || y > WorldSize)) return -1;
    return RendPub_GetTerrainHeight(x, y);
}

int32_t ObjectLineOfSight(WorldObject* viewer, WorldObject* target) {
    auto outside = [](const FixVector& p) {
        return p.x < 0 || p.y < 0 || p.z < 0 || (WorldSize > 0 && (p.x > WorldSize || p.y > WorldSize));
    };
    if (outside(viewer->position)) {
        StatusLogPrintf("LOS FAILED:  OBJECT OUT OF RANGE  %d\n", viewer->slotIndex);
        MonoPrintf(0x70, -1, -1, "OBJECT OUT OF RANGE %d", viewer->slotIndex);
        return 0;
    }
    if (outside(target->position)) {
        StatusLogPrintf("LOS FAILED:  TARGET OUT OF RANGE  %d\n", target->slotIndex);
        MonoPrintf(0x70, -1, -1, "TARGET OUT OF RANGE %d", target->slotIndex);
        return 0;
    }
    const FixVector& a = viewer->position;
    const FixVector& b = target->position;
    if (a.x == 0 && a.y == 0 && a.z == 0 && b.x == 0 && b.y == 0 && b.z == 0) {
        StatusLogPrintf("LOS FAILED:  ALL ZEROS\n");
        DebugPrintf(0x70, -1, -1, "LOS FAILED: ALL ZEROS");
        return 0;
    }
    auto eye = [](const WorldObject* o) {
        int32_t h = Object_GetHalfHeight(o);
        if (o->kind == KIND_IGOB || o->kind == KIND_SGOB || o->kind == KIND_MGOB) h *= 2;
        return o->position.z + h;
    };
    ++LineOfSightCount;
    return RendPub_TerrainLineOfSight(a.x, a.y, eye(viewer), b.x, b.y, eye(target));
}

// ---------------------------------------------------------------- modal boxes

int32_t ModalMessageBox(int32_t mode, int32_t defaultButton, const char* text, int32_t buttons, int32_t title) {
    const Fixed savedGame = GameTime, savedPrevious = PreviousGameTime, savedFrame = FrameTime;
    const int32_t savedMode = SystemModeWord;
    SoundPauseAll();
    GreyPalette();
    InvalidateCockpit();
    CockpitRedrawHook();
    PopupMouseLimits limits;
    PopupConfineMouse(&limits);
    ClearKeyBuffer();
    if (mode != -1) SystemModeWord = mode;
    Dialog_Prepare();
    // The title (-1 none) and the button set are popup.iff's.
    const int32_t answer = Dialog_Run(title, text, 1, -1, 0x808080, 0xFFFFFF, defaultButton, buttons);
    Dialog_Restore();
    SystemModeWord = savedMode;
    PopupRestoreMouse(limits);
    GameTime = savedGame;
    PreviousGameTime = savedPrevious;
    FrameTime = savedFrame;
    ClearKeyBuffer();
    ResetFrameTicks();
    return answer;
}

int32_t ModalKeyMessage(int32_t title, const char* text, int32_t prompt) {
    const Fixed savedGame = GameTime, savedPrevious = PreviousGameTime, savedFrame = FrameTime;
    LastKeyCode = 0;
    SoundPauseAll();
    GreyPalette();
    InvalidateCockpit();
    CockpitRedrawHook();
    ShowPopup(title, text, prompt, 1, -1, 0x808080, 0xFFFFFF, Graphics.font);
    PresentFrame();
    // A closed window ends the wait too; the quit request stays raised for
    // the next pass of the frame loop.
    while (LastKeyCode == 0 && !host::QuitRequested()) {
        host::clock::Idle();
    }
    const int32_t key = LastKeyCode;
    GameTime = savedGame;
    PreviousGameTime = savedPrevious;
    FrameTime = savedFrame;
    ResetFrameTicks();
    RenderFrame();
    return key;
}

void FrameLoopReset() {
    GameTime = PreviousGameTime = FrameTime = 0;
    MovementStep = kMovementStepMax;
    TimeCompression = 1;
    FrameRate = AverageFrameRate = 0;
    QuitFlag = MissionEndFlag = MapRequestFlag = PlaybackFlag = 0;
    GroundDetectQuota = GroundDetectIndex = HeliDetectQuota = HeliDetectIndex = 0;
    LineOfSightCount = ActiveGroundUnits = ActiveHelicopters = 0;
    PaletteFade = PaletteFadeState{};
    TerritoryTimer = 0;
    TerritorySide = 0;
    LoopExitCode = 0;
    g_frameNumber = 0;
    g_averageCountdown = kFixOne;
    g_rateSum = 0;
    g_rateCount = 0;
}
