// Interim set-up entry points of engine systems that are not built yet. Each
// goes when its system lands and defines the entry point in its own module;
// until then the system holds nothing, as before its set-up.
#include "engine/render/systems.h"
#include "engine/rendpub.h"

// Replaced by the shared appearances and the shadows (engine/oa, engine/shadow).
void ObjectSystemInit(const char*) {}
void SharedAppearancesFreeUnused() {}
void ObjectsPreRender(RenderCamera*) {}
void ObjectsPostRender(RenderCamera*) {}
// Replaced by the bitmap objects (engine/bitmap).
void BitmapSystemInit(MDF*) {}
void BitmapsPreRender(RenderCamera*) {}
void BitmapsPostRender(RenderCamera*) {}
