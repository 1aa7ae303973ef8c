// Set-up entry points of the engine's systems that the public interface
// starts: the terrain map, the sky, the shared appearances with their
// shadows, and the bitmap objects.
#pragma once

class MDF;
class RenderCamera;

void TerrainSystemInit(const char* iniFile, MDF* mdf);
void SkySystemInit(const char* iniFile);
// [VFXOASystem] of the engine .ini: the shared appearances and the shadows.
void ObjectSystemInit(const char* iniFile);
void BitmapSystemInit(MDF* mdf);
// The tables of every loaded bitmap type's pixel mappings read again from
// the resource file now open (for the sky palette just set).
void BitmapTypesReadTablesAgain();
// Called before a resource file is deleted: a bitmap system reading that file
// lets go of it, so a later load stops on the missing file instead of
// reading freed memory.
void BitmapSystemForget(const MDF* mdf);

// The second abort of a frame: clears the pinned flag of every shared
// appearance not used this frame and unloads every unpinned one.
void SharedAppearancesFreeUnused();

// Each system's per-frame pair that the cameras run.
void TerrainPreRender(RenderCamera* camera);
void TerrainPostRender(RenderCamera* camera);
void ObjectsPreRender(RenderCamera* camera);
void ObjectsPostRender(RenderCamera* camera);
void BitmapsPreRender(RenderCamera* camera);
void BitmapsPostRender(RenderCamera* camera);
void SkyPreRender(RenderCamera* camera);
void SkyPostRender(RenderCamera* camera);
