// Interim definitions of what the start-up and the frame loop call in modules
// that are not built yet. Each does the least its caller relies on and names
// the module that replaces it; the run is real up to these edges.
#include "god/startup_standins.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/rendpub.h"
#include "god/build.h"
#include "engine/render/errors.h"
#include "god/cntrl.h"
#include "god/camera.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "graphics/fill.h"
#include "graphics/screen.h"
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
// Until the world is rendered the view shows a plain horizon (sky above,
// ground below) under the cockpit and the helmet display.
void RenderFrame() {
    if (Graphics.pane && Graphics.window) {
        const int32_t w = Graphics.window->maxX + 1, h = Graphics.window->maxY + 1;
        const CockpitXY centre = CockpitViewCentre();
        const int32_t horizon = (centre.y > 0 ? centre.y : h / 2 / (w >= 640 ? 2 : 1)) * (w >= 640 ? 2 : 1);
        const Pane sky{Graphics.window, 0, 0, w - 1, horizon - 1}, ground{Graphics.window, 0, horizon, w - 1, h - 1};
        PaneWipe(&sky, kSkyFirstEntry + 6);
        PaneWipe(&ground, 40);
    }
    DrawCockpitOverlays();
    PresentFrame();
}
void PurgeTerrainCaches() {}
// The engine's frame count still moves on, for what counts frames.
void RendPub_AdvanceFrame() { RendPub_SetFrameNumber(RendPub_GetFrameNumber() + 1); }

// ---------------------------------------------------------------- cockpit, weapons: replaced by
// legos/cockpit, pop-ups and weapon control
int32_t ReloadPlayerWeapons() { return 0; }
void ReloadWingmanWeapons(int32_t) {}

// ---------------------------------------------------------------- world steps: replaced by tracers, sprite
// effects, appearances, camera, command dispatch, strikes, recorder, tutorial and scoring
void InitTracers() {}
void UpdateTracers() {}
void InitBitmaps() {}
void UpdateBitmaps() {}
void appear_DebrisUpdate() {}
void appear_CacheModels() {}
// The camera's reset, which is all the cockpit needs of it: the view sits in
// the player's cockpit with the panel shown.
void UpdateCamera() {
    if (View.followed || ObjectList[0].kind != KIND_PLAYER) return;
    View.followed = &ObjectList[0];
    View.view = 1;
    Gmst.displayFlag = 1;
}
void UpdateStrikeTimers() {}
void CreateRecorderPane() {}
// No recording plays back without the recorder; time would stand still.
Fixed RecorderFrameGameTime() { return GameTime; }
void LoadTutorial(const char*) {}
void UpdateTutorial() {}

// ---------------------------------------------------------------- sprite effects: replaced by god/ sprite effects
VFX_OA_Ref* SpawnBitmap(int32_t, int32_t, int32_t, int32_t, Fixed, int32_t, int32_t) { return nullptr; }
void RemoveBitmap(VFX_OA_Ref*) {}

// ---------------------------------------------------------------- strikes: replaced by the called-in strikes;
// fire zones: replaced by the cockpit component. No strike comes, no zone is stored.
void RequestAirStrike(WorldObject*, int32_t) {}
void RequestArtilleryStrike(WorldObject*, int32_t) {}
const WorldObject* const* Cockpit_PFZList(int32_t) { return nullptr; }
