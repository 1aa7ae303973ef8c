// Interim definitions of what the start-up and the frame loop call in modules
// that are not built yet. Each does the least its caller relies on and names
// the module that replaces it; the run is real up to these edges.
#include "god/startup_standins.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "god/build.h"
#include "engine/render/errors.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/startup.h"
#include "graphics/video.h"
#include "graphics/window.h"
#include "host/host.h"
#include "input/keyboard.h"
#include "input/keytable.h"
#include "platform/alloc.h"
#include "platform/dos.h"
#include "platform/ferror.h"
#include "platform/langtext.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/utils.h"

// ---------------------------------------------------------------- frame renderer: replaced by render/
// No camera and no terrain caches: flat terrain that blocks no line of sight.
float RenderMinFps = 0.0f, RenderMaxFps = 0.0f;
int32_t SymbologyColour = 15;
int32_t NightVisionOn = 0;
void RenderFrame() { PresentFrame(); }
void PurgeTerrainCaches() {}
void MFD_BuildColourLUT() {}
void SetSymbologyColour(int32_t index) { SymbologyColour = index & 15; }
void SplashShow(int32_t) {}
void InitHighCharClasses() {}
void InvalidateCockpit() {}
void CockpitRedrawHook() {}
const char* CockpitShapeFileName() { return nullptr; }
void WriteOptionInt(const char* section, const char* key, int32_t value, int32_t both) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    WritePrivateProfileString(section, key, text, kBuildSettingsFile);
    if (both) WritePrivateProfileString(section, key, text, kTutorBuild ? "zq.ini" : "tut.ini");
}
void PNVS_Set(int32_t) {}
int32_t nmrun() { return 0; }
int32_t RendPub_GetTerrainHeight(int32_t, int32_t) { return 0; }
int32_t RendPub_TerrainLineOfSight(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 1; }
int32_t RendPub_GetCameraFarClip() { return 0; }
void RendPub_SetHazeDistance(int32_t) {}
void RendPub_AdvanceFrame() {}

// ---------------------------------------------------------------- mouse, pop-ups, input maps: replaced by graphics/, input/
void CreateMousePane(const char* shapeFile) {
    void* block = nullptr;
    if (!LoadWholeFileAlloc(&block, shapeFile)) FatalError(50, shapeFile, nullptr);
    FreeNamed(block, shapeFile);
}
void DestroyMousePane() {}
void PopupInit() {}
const char* PopupMessageText(int32_t) { return ""; }
void ShowPopup(int32_t, const char*, int32_t, int32_t, int32_t, uint32_t, uint32_t, const void*) {}
void Dialog_Prepare() {}
int32_t Dialog_Run(int32_t defaultButton, const char*, uint32_t, uint32_t, int32_t) { return defaultButton; }
void Dialog_Restore() {}

// ---------------------------------------------------------------- world steps: replaced by tracers, sprite
// effects, appearances, camera, command dispatch, strikes, recorder, tutorial and scoring
void InitTracers() {}
void UpdateTracers() {}
void InitBitmaps() {}
void UpdateBitmaps() {}
void appear_DebrisUpdate() {}
void appear_CacheModels() {}
void UpdateCamera() {}
void ProcessInput() {}
void UpdateStrikeTimers() {}
void CreateRecorderPane() {}
// No recording plays back without the recorder; time would stand still.
Fixed RecorderFrameGameTime() { return GameTime; }
void LoadTutorial(const char*) {}
void UpdateTutorial() {}

// ---------------------------------------------------------------- sprite effects: replaced by god/ sprite effects;
// cockpit shake: replaced by the cockpit renderer
VFX_OA_Ref* SpawnBitmap(int32_t, int32_t, int32_t, int32_t, Fixed, int32_t, int32_t) { return nullptr; }
void StartCockpitShake(int32_t, int32_t) {}
