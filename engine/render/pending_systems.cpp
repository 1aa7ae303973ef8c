// Interim set-up entry points of engine systems that are not built yet. Each
// goes when its system lands and defines the entry point in its own module;
// until then the system holds nothing, as before its set-up.
#include "engine/render/systems.h"

// Replaced by the sky (engine/sky).
void SkySystemInit(const char*) {}
void SkyPreRender(RenderCamera*) {}
void SkyPostRender(RenderCamera*) {}
// Replaced by the shared appearances and the shadows (engine/oa, engine/shadow).
void ObjectSystemInit(const char*) {}
void SharedAppearancesFreeUnused() {}
void ObjectsPreRender(RenderCamera*) {}
void ObjectsPostRender(RenderCamera*) {}
// Replaced by the bitmap objects (engine/bitmap).
void BitmapSystemInit(MDF*) {}
void BitmapsPreRender(RenderCamera*) {}
void BitmapsPostRender(RenderCamera*) {}
