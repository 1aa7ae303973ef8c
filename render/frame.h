// The game's side of the 3D render engine: its start-up, one screen frame
// (the world view, the overlays and the presentation) and the release of the
// engine's caches before a full-screen screen.
#pragma once

#include <cstdint>

class RenderCamera;

// Opens kestrin.err for the engine, loads the world palette named by the
// mission and starts the engine's systems from the engine .ini.
void RegisterSystems();
// The game's world camera, made and registered by RegisterSystems.
extern RenderCamera* MainCamera;
// Set once the engine's render system is up.
extern bool RenderEngineRunning;
// The engine .ini and world palette of this mission, as RegisterSystems made them.
const char* EngineConfigPath();
const char* WorldPalettePath();
// The graphics-detail settings into the engine: far clip, terrain mesh
// detail, dithering, sky image (off on a small machine or below 1000000 bytes
// free, which also clears the setting), shadows and perspective depth. With
// `carryObjects` every object keeps its height above the ground across the
// new mesh and those with a model are set on its slope.
void ApplyGraphicsDetail(bool carryObjects);
// The sky image as the setting asks, with the memory figures refreshed.
void SetSkyImageFromSettings();

// The processor identification start-up runs. The host machine stands in for
// the flags and CPUID: it reports a processor family, which reads as a
// processor without the AC flag (3), one without CPUID (4), or a CPUID
// processor of that family from the reference vendor.
struct CpuInfoRecord {
    uint8_t type;
    uint8_t fpuType;        // 0 none, 1 present, 2 287-class on a 386, 3 387-class on a 386
    uint8_t cpuidPresent;
    uint8_t intel;
    char vendor[12];        // not terminated
    char reference[12];
    uint32_t signature, ecx, features, ebx;   // CPUID leaf 1: EAX, ECX, EDX, EBX
    uint16_t scratch;
};
extern CpuInfoRecord CpuInfo;
// Fills CpuInfo (all but the FPU type) and returns the processor type.
uint8_t DetectCPU();
// Fills the FPU type.
void DetectFPU();

// One frame: the main camera's view of the world into the draw buffer, the
// cockpit, helmet display, status line and developer overlays over it, the
// presentation, and the simulation's random generator put back as it was.
void RenderFrame();

// The terrain's height fields and cached blocks let go (the mesh pool stays).
void PurgeTerrainCaches();
// Around a full-screen screen: the shared appearances, the terrain caches
// with the mesh pool and every sound given up (the argument is unused), then
// the mesh pool and the resident sounds taken back. Appearances, terrain and
// textures come back on demand when next drawn.
void FreeRenderMemory(int32_t unused);
void RestoreRenderMemory();

// The developer statistics: the frame rate's extremes (frames per second,
// written to the log at the end of the run) and the per-frame update that
// measures them (nothing unless the debug switch is on).
extern float FrameRateMin, FrameRateMax;
void UpdateDebugStats();
// The developer's on-screen shapes: every object's collision box and the
// mission's landing zones, through the main camera.
void DrawObjectBoxes();
void DrawLandingZones();
// Each live tracer's render object turned and moved to the tracer.
void PlaceTracerObjects();
// The chaff and flare sprites moved onto their countermeasures.
void PlaceCountermeasureSprites();
// The status line of the outside views (8..17): empty when the view shows none.
void StatusLineText(char* out, int32_t size);

// Words the player is to read while the flight goes on (no box that waits
// for an answer): shown over the view for that many frames, in
// capitals, a row for each part between '^'.
void ShowFrameNotice(const char* text, int32_t frames);

// Back to the state before the first frame (tests).
void ResetFrameRenderer();
