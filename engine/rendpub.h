// The render engine's public interface as the game calls it: plain functions
// over opaque handles, 8-character object IDs and small records.
#pragma once

#include <cstdint>
#include <cstdio>

struct VFX_OA_Ref;
class MDF;
class RenderCamera;
struct CameraBlock;
struct ProjectedPoint;

// ---------------------------------------------------------------- set-up and systems
// (RendPub_SetErrorFile and RendPub_SetErrorCallback: engine/render/errors.h)

// Opens the MDFs named by [RendPub], reads the switches and starts the render
// system; 1 when the texture heap got its memory.
int32_t RendPub_Init(const char* iniFile, int32_t heapSize);
void RendPub_FreeMDF();
void RendPub_InitTerrain(const char* iniFile);
void RendPub_InitSky(const char* iniFile);
// Starts the object side and loads the world file; the appearance MDF or null.
MDF* RendPub_InitObjectSystem(const char* iniFile);
void RendPub_LoadWorld(const char* worldFile, const char* iniFile);
void RendPub_InitBitmaps(const char* iniFile, int32_t unused);
void RendPub_SetObjectMode(int32_t mode);
// Each registration puts the system's pre- and post-render pair at the head
// of the camera's list, so the last registered runs first.
void RendPub_CameraAddTerrain(RenderCamera* camera);
void RendPub_CameraAddObjects(RenderCamera* camera);
void RendPub_CameraAddBitmaps(RenderCamera* camera);
void RendPub_CameraAddSky(RenderCamera* camera);
void RendPub_CameraAddTerrain(RenderCamera* camera);
void RendPub_CameraAddObjects(RenderCamera* camera);
void RendPub_CameraAddBitmaps(RenderCamera* camera);
void RendPub_CameraAddSky(RenderCamera* camera);
void RendPub_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RendPub_LogFreeMemory();
uint32_t RendPub_GetFreeMemory();
void RendPub_RefreshMemoryInfo();
int32_t RendPub_GetTextureHeapFree();
void RendPub_SetFrameNumber(uint32_t frame);
uint32_t RendPub_GetFrameNumber();
void RendPub_GarbageCollect();
void RendPub_AddPurgeCallback(void (*callback)());

// What the set-up left: the main MDF, the switches and the object side's files.
MDF* RendPub_MainMDF();
MDF* RendPub_AppearanceMDF();
const char* RendPub_AppearancePath();
int32_t RendPub_Wireframe();
int32_t RendPub_Dither();
// The 240000-byte scratch buffer of the primitives (null before the world).
uint8_t* RendPub_PrimitiveScratch();

// ---------------------------------------------------------------- cameras
RenderCamera* RendPub_CreateCamera(const CameraBlock* block);
void RendPub_DestroyCamera(RenderCamera* camera);
void RendPub_RenderCamera(RenderCamera* camera);

// ---------------------------------------------------------------- palettes and utilities
void RendPub_LoadPalette(const char* fileName);
void RendPub_LoadPaletteInto(const char* fileName, uint8_t* palette768);
void RendPub_LoadRawPalette(const char* fileName);
void RendPub_ReadPalette(FILE* stream, uint8_t* palette768);
void RendPub_SetHardwarePalette();
void RendPub_SetHardwarePaletteFrom(const uint8_t* palette768);
// The engine's own palette (6-bit components).
const uint8_t* RendPub_GetPalette();
void RendPub_RemapBuffer(const uint8_t* source, int32_t count, uint8_t* destination, const uint8_t* table);
void RendPub_DumpMDF(const char* fileName);
// A world point through the camera, in double precision: screen x, y in
// 1/256 pixel and the depth (raised to the near clip).
void RendPub_ProjectPoint(RenderCamera* camera, int32_t x, int32_t y, int32_t z, ProjectedPoint* result);

// ---------------------------------------------------------------- sky settings
// What the sky draws: the image (1) or flat colour cells (0), the flat sky
// colour and the haze flag (haze colour near the horizon and the haze band).
void RendPub_SetSkyImage(int32_t flag);
int32_t RendPub_GetSkyImage();
uint8_t RendPub_GetSkyColor();
void RendPub_SetSkyColor(int32_t colour);
int32_t RendPub_GetSkyHaze();
void RendPub_SetSkyHaze(int32_t flag);

// ---------------------------------------------------------------- objects and terrain
void RendPub_SetObjectVisible(VFX_OA_Ref* handle, int flag);
// Terrain attribute at the world point; the game uses its two low bits.
int32_t RendPub_GetTerrainClass(int32_t x, int32_t y);
