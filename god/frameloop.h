// The mission frame loop: one pass per displayed frame, the clocks every
// simulation module reads, the per-frame mission step, the detection quotas,
// the palette fade, the terrain queries and the two modal boxes that freeze
// game time.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct WorldObject;

// ---------------------------------------------------------------- clocks
// Seconds as 16.16. Game time counts from mission start.
extern Fixed GameTime;
extern Fixed PreviousGameTime;
extern Fixed FrameTime;
// Frame time over the whole time-compression factor, held to 1310..13107.
extern Fixed MovementStep;
extern int16_t TimeCompression;
// Frames per second of the last pass (0 for a pass of 1280 units or less)
// and its mean over about one second.
extern Fixed FrameRate;
extern Fixed AverageFrameRate;

constexpr int32_t kFrameTickHz = 240;
constexpr int32_t kMinFrameTicks = 12;
constexpr Fixed kMovementStepMin = 1310;
constexpr Fixed kMovementStepMax = 13107;

// ---------------------------------------------------------------- loop flags
extern int32_t QuitFlag;        // leave the loop (or write the result at the timing step)
extern int32_t MissionEndFlag;         // mission over
extern int32_t MapRequestFlag;  // the map command asked for the map screen
extern int32_t PlaybackFlag;    // a recording plays back

// ---------------------------------------------------------------- detection quotas
extern int32_t GroundDetectQuota, GroundDetectIndex;
extern int32_t HeliDetectQuota, HeliDetectIndex;
extern int32_t LineOfSightCount;        // ObjectLineOfSight calls this pass
extern int32_t ActiveGroundUnits;       // kinds 5 and 6 in state 3
extern int32_t ActiveHelicopters;       // kinds 2 and 3 in state 3

// ---------------------------------------------------------------- palette fade
// From the mission's ENVI chunk: L1 darkness and L2 greying (0..31), rates in
// whole seconds per step (the sign is the direction), targets, accumulators.
constexpr uint8_t kFadeLevelMax = 31;
struct PaletteFadeState {
    uint8_t level1, level2;
    int32_t rate1, rate2;
    uint8_t target1, target2;
    Fixed accumulator1, accumulator2;
};
extern PaletteFadeState PaletteFade;
// The palette saved at start-up that every fade step starts from.
extern uint8_t FadeBasePalette[768];

// ---------------------------------------------------------------- territory speech
constexpr Fixed kTerritoryRepeat = 10 * kFixOne;
extern Fixed TerritoryTimer;
extern int32_t TerritorySide;

// ---------------------------------------------------------------- the loop
void MissionFrameLoop();
void UpdateWorld();
void MissionStep(int32_t mode);
int32_t MissionTiming();
void RunMapScreen();
// The first part of a pass, from the voice warnings to the sound step; the
// frame is drawn when asked. False when the quit flag stops the pass.
bool RunPassBody(bool draw);
// The control block's waypoints as the player's route, heading for the
// current waypoint (after the map screen, or a recorded map visit).
void SetPlayerRouteFromMap();
void UpdatePaletteFade(int32_t force);
void RefreshPaletteMappings();

// The frame-tick wait and the clock arithmetic of the time step, on their own
// for the recorder and for tests.
int32_t WaitFrameTicks();
void AdvanceGameTime(int32_t ticks);
Fixed ComputeMovementStep(Fixed frameTime, int16_t compression);
// Passes of the mission step so far (the render frame number).
int32_t LoopFrameNumber();
// Exit code of the loop: the last timing result.
extern int16_t LoopExitCode;

// The host's quit request (window closed, scripted quit) is the confirmed quit
// command: it sets the quit flag.
void PollHostQuit();

// ---------------------------------------------------------------- queries
// Terrain height, -1 when x or y is negative or larger than the world size.
int32_t GetGroundHeight(int32_t x, int32_t y);
int32_t ObjectLineOfSight(WorldObject* viewer, WorldObject* target);

// ---------------------------------------------------------------- modal boxes
int32_t ModalMessageBox(int32_t mode, int32_t defaultButton, const char* text, int32_t buttons, int32_t title = -1);
int32_t ModalKeyMessage(int32_t title, const char* text, int32_t prompt);

// Back to the state of a fresh mission (tests).
void FrameLoopReset();
