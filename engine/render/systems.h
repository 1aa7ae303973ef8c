// Set-up entry points of the engine's systems that the public interface
// starts: the terrain map, the sky, the shared appearances with their
// shadows, and the bitmap objects.
#pragma once

class MDF;

void TerrainSystemInit(const char* iniFile, MDF* mdf);
void SkySystemInit(const char* iniFile);
// [VFXOASystem] of the engine .ini: the shared appearances and the shadows.
void ObjectSystemInit(const char* iniFile);
void BitmapSystemInit(MDF* mdf);
