// Interim set-up entry points of engine systems that are not built yet. Each
// goes when its system lands and defines the entry point in its own module;
// until then the system holds nothing, as before its set-up.
#include "engine/render/systems.h"
#include "engine/rendpub.h"

// Replaced by the shadows' drawing (engine/shadow): until then a shadow keeps
// its texture and countdown but is never listed.
#include "engine/shadow/shadow.h"
void Shadow::Update() {}
void Shadow::Recalculate() {}
void Shadow::AddToCamera(RenderCamera*) {}
void Shadow::DrawFrontToBack(RenderCamera*) {}
// Replaced by the bitmap objects (engine/bitmap).
void BitmapSystemInit(MDF*) {}
void BitmapsPreRender(RenderCamera*) {}
void BitmapsPostRender(RenderCamera*) {}
