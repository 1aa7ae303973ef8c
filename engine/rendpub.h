// The render engine's public interface as the game calls it: plain functions
// over opaque handles, 8-character object IDs and small records.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/gvector.h"

struct VFX_OA_Ref;
class JWBitmap;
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
// Where the appearance folder was named ("AppearancePath in <.ini>").
const char* RendPub_AppearancePathSource();
int32_t RendPub_Wireframe();
int32_t RendPub_Dither();
// The 240000-byte scratch buffer of the primitives (null before the world).
uint8_t* RendPub_PrimitiveScratch();

// ---------------------------------------------------------------- cameras
RenderCamera* RendPub_CreateCamera(const CameraBlock* block);
void RendPub_DestroyCamera(RenderCamera* camera);
void RendPub_RenderCamera(RenderCamera* camera);
// Every mover also moves the render view's viewer; RendPub_SetCameraMatrix
// changes the camera only.
void RendPub_SetCameraPosition(RenderCamera* camera, int32_t x, int32_t y, int32_t z);
void RendPub_OffsetCamera(RenderCamera* camera, int32_t dx, int32_t dy, int32_t dz);
FixVector RendPub_GetCameraPosition(RenderCamera* camera);
void RendPub_SetCameraOrientation(RenderCamera* camera, Angle16 rz, Angle16 rx, Angle16 ry);
void RendPub_RotateCameraZ(RenderCamera* camera, Angle16 angle);
void RendPub_RotateCameraX(RenderCamera* camera, Angle16 angle);
void RendPub_RotateCameraY(RenderCamera* camera, Angle16 angle);
void RendPub_SetCameraMatrix(RenderCamera* camera, FixMatrix matrix);
FixMatrix RendPub_GetCameraMatrix(RenderCamera* camera);
void RendPub_OrthonormalizeCamera(RenderCamera* camera);
void RendPub_SetCameraNearClip(RenderCamera* camera, int32_t distance);
int32_t RendPub_GetCameraNearClip(RenderCamera* camera);
void RendPub_SetCameraFarClip(RenderCamera* camera, int32_t distance);
int32_t RendPub_GetCameraFarClip(RenderCamera* camera);
void RendPub_SetCameraClip(RenderCamera* camera, int32_t nearClip, int32_t farClip);
void RendPub_SetCameraFocalShift(RenderCamera* camera, int32_t shift);
int32_t RendPub_GetCameraFocalShift(RenderCamera* camera);
// Centre in 1/256 pixel.
void RendPub_SetCameraCentre(RenderCamera* camera, int32_t x, int32_t y);
FixVector RendPub_GetCameraCentre(RenderCamera* camera);
void RendPub_SetCameraWindow(RenderCamera* camera, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void RendPub_SetCameraBuffer(RenderCamera* camera, int32_t width, int32_t height, uint8_t* pixels);
void RendPub_SetCameraClock(RenderCamera* camera, int32_t time);
int32_t RendPub_GetCameraClock(RenderCamera* camera);
int32_t RendPub_GetCameraStep(RenderCamera* camera);
void RendPub_AdvanceCameraClock(RenderCamera* camera, int32_t step);
// 1 textured polygons, 0 flat polygons in the camera's flat colour.
void RendPub_SetCameraTextures(RenderCamera* camera, int32_t flag);
uint8_t RendPub_GetCameraTextures(RenderCamera* camera);
void RendPub_SetCameraFlatColor(RenderCamera* camera, int32_t index);
// The haze tables: on, off, inverted, and the distance they reach.
void RendPub_HazeOn();
void RendPub_HazeOff();
void RendPub_ToggleHaze();
void RendPub_SetHazeDistance(int32_t distance);
void RendPub_ReleaseAllTextures();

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
// A new image file is read at the next frame that draws the image.
void RendPub_SetSkyFile(const char* name);
void RendPub_SetSkyImage(int32_t flag);
int32_t RendPub_GetSkyCoarse();
void RendPub_SetSkyCoarse(int32_t flag);
int32_t RendPub_GetSkyImage();
uint8_t RendPub_GetSkyColor();
void RendPub_SetSkyColor(int32_t colour);
int32_t RendPub_GetSkyHaze();
void RendPub_SetSkyHaze(int32_t flag);

// ---------------------------------------------------------------- objects
// An object is a handle on a shared appearance named by an 8-character ID
// (upper case); positions in world units, orientations as the identity
// turned about Z, then X, then Y. Null handles are ignored.
// What names the appearances loaded next (an entry of a data file), told with
// an appearance that cannot be loaded; null or empty for none.
void RendPub_SetAppearanceSource(const char* source);
VFX_OA_Ref* RendPub_LoadObject(const char* id, int32_t x, int32_t y, int32_t z, Angle16 rz, Angle16 rx, Angle16 ry);
VFX_OA_Ref* RendPub_LoadObjectEx(const char* id, int32_t x, int32_t y, int32_t z, Angle16 rz, Angle16 rx, Angle16 ry,
                                 int32_t unused);
void RendPub_DestroyObject(VFX_OA_Ref* handle);
// Drops the shared appearance's data unless it is pinned; the next frame
// that draws it loads it again.
void RendPub_UnloadObject(VFX_OA_Ref* handle);
void RendPub_FreeAllObjects();
void RendPub_PinUnusedAppearances(int32_t flag);
// 0 done, 1 refused (attach: the parent is a child itself or the child is
// already attached; detach: not a child of that parent).
int32_t RendPub_AttachObject(VFX_OA_Ref* parent, VFX_OA_Ref* child);
int32_t RendPub_DetachObject(VFX_OA_Ref* parent, VFX_OA_Ref* child);
void RendPub_SetObjectPosition(VFX_OA_Ref* handle, int32_t x, int32_t y, int32_t z);
void RendPub_OffsetObject(VFX_OA_Ref* handle, int32_t dx, int32_t dy, int32_t dz);
FixVector RendPub_GetObjectPosition(VFX_OA_Ref* handle);
void RendPub_SetObjectOrientation(VFX_OA_Ref* handle, Angle16 rz, Angle16 rx, Angle16 ry);
void RendPub_RotateObjectZ(VFX_OA_Ref* handle, Angle16 angle);
void RendPub_RotateObjectX(VFX_OA_Ref* handle, Angle16 angle);
void RendPub_RotateObjectY(VFX_OA_Ref* handle, Angle16 angle);
// Copies the matrix (16.16, rows) and re-orthonormalises it keeping row 0.
void RendPub_SetObjectMatrix(VFX_OA_Ref* handle, FixMatrix matrix);
FixMatrix RendPub_GetObjectMatrix(VFX_OA_Ref* handle);
void RendPub_OrthonormalizeObject(VFX_OA_Ref* handle);
void RendPub_SetObjectVisible(VFX_OA_Ref* handle, int flag);
int32_t RendPub_GetObjectVisible(VFX_OA_Ref* handle);
void RendPub_SetObjectShadow(VFX_OA_Ref* handle, int32_t flag);
int32_t RendPub_GetObjectShadow(VFX_OA_Ref* handle);
// The global shadows switch.
void RendPub_SetShadows(int32_t flag);
int32_t RendPub_GetShadows();
// Shadow texture edge in texels, and the frames between recalculations.
void RendPub_SetShadowSize(VFX_OA_Ref* handle, int32_t edge);
int32_t RendPub_GetShadowSize(VFX_OA_Ref* handle);
void RendPub_SetShadowRecalcRate(VFX_OA_Ref* handle, int32_t rate);
int32_t RendPub_GetShadowRecalcRate(VFX_OA_Ref* handle);
// Added to the object's camera depth when the camera sorts.
void RendPub_SetObjectDepthBias(VFX_OA_Ref* handle, int32_t bias);
int32_t RendPub_GetObjectDepthBias(VFX_OA_Ref* handle);
uint32_t RendPub_GetObjectRadius(VFX_OA_Ref* handle);
// A pinned appearance is never unloaded or deleted by a purge.
int32_t RendPub_IsObjectPinned(VFX_OA_Ref* handle);
void RendPub_PinObject(VFX_OA_Ref* handle, int32_t flag);
void RendPub_PreloadObject(VFX_OA_Ref* handle);
int32_t RendPub_IsObjectLoaded(VFX_OA_Ref* handle);
// Frames since the object's appearance was last drawn.
int32_t RendPub_GetObjectAge(VFX_OA_Ref* handle);
// The lowest level of detail the level choice may give.
void RendPub_SetMaxLODBias(int32_t level);
int32_t RendPub_GetMaxLODBias();

// ---------------------------------------------------------------- bitmap objects
// Animated camera-facing pictures of a bitmap type of the main MDF (the 8-
// character ID), at a world point, scale 16.16 (1.0: a frame pixel spans one
// world unit). After `loops` passes through its frames the object is handed
// to its end callback, which is expected to destroy it. Null handles are
// ignored by the setters and give 0 from the getters.
using BitmapEndCallback = void (*)(JWBitmap* object);
JWBitmap* RendPub_CreateBitmap(const char* id, int32_t x, int32_t y, int32_t z, int32_t scale, int32_t loops,
                               BitmapEndCallback callback);
JWBitmap* RendPub_CreateSuperBitmap(const char* id, int32_t x, int32_t y, int32_t z, int32_t scale, int32_t loops,
                                    BitmapEndCallback callback);
void RendPub_DestroyBitmap(JWBitmap* handle);
int32_t RendPub_GetBitmapFrameCount(JWBitmap* handle);
void RendPub_SetBitmapFrame(JWBitmap* handle, int32_t frame);
void RendPub_SetBitmapPosition(JWBitmap* handle, int32_t x, int32_t y, int32_t z);
void RendPub_OffsetBitmap(JWBitmap* handle, int32_t dx, int32_t dy, int32_t dz);
FixVector RendPub_GetBitmapPosition(JWBitmap* handle);
// Kept with 8 fraction bits.
void RendPub_SetBitmapScale(JWBitmap* handle, int32_t scale);
int32_t RendPub_GetBitmapScale(JWBitmap* handle);
// Pixel mapping variant n of a super bitmap's type, clamped to the variants
// there are; returns the variant chosen.
int32_t RendPub_SetBitmapMapping(JWBitmap* handle, int32_t n);
int32_t RendPub_GetBitmapMapping(JWBitmap* handle);
// The sky palette the screen painted the sky's entries with (0: the world
// palette's own): blend tables that carry one table per sky palette are read
// for it. Set before the first bitmap type is loaded.
void RendPub_SetBlendSky(int32_t sky);
// A kept type stays loaded when its last object goes.
void RendPub_SetBitmapTypeKeep(JWBitmap* handle, int32_t flag);
int32_t RendPub_GetBitmapTypeKeep(JWBitmap* handle);
void RendPub_SetBitmapDepthBias(JWBitmap* handle, int32_t bias);
int32_t RendPub_GetBitmapDepthBias(JWBitmap* handle);

// ---------------------------------------------------------------- terrain
// Terrain attribute at the world point; the game uses its two low bits.
int32_t RendPub_GetTerrainClass(int32_t x, int32_t y);
// Ground height in world units; 0 outside the map.
int32_t RendPub_GetTerrainHeight(int32_t x, int32_t y);
// 1 clear, 0 blocked; a blocked sight fills `hit` (when given) with the point
// where the ground stands in the way.
int32_t RendPub_TerrainLineOfSight(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2,
                                   int32_t* hit = nullptr);
int32_t RendPub_GetLOSFudge();
void RendPub_SetLOSFudge(int32_t value);

// The terrain render-mode word: bits 0-3 detail (2-3 the height-field level),
// 4-7 a second detail field, 8 dithered texture magnification.
uint16_t RendPub_GetTerrainFlags();
void RendPub_SetTerrainFlags(uint16_t word);
void RendPub_SetTerrainDetail(int32_t n);
int32_t RendPub_GetTerrainDetail();
int32_t RendPub_GetTerrainDetail2();
void RendPub_SetTerrainDetail2(int32_t n);
int32_t RendPub_GetPerspectiveDepth();
void RendPub_SetPerspectiveDepth(int32_t distance);

// Hooks of the terrain system: after a block's mesh is loaded (world x and y
// of the block, the block, the map's width) and when a block is cached out.
// Optional: the game installs neither.
using TerrainBlockSource = void* (*)(int32_t x, int32_t y, void* block, int32_t width);
using TerrainBlockRelease = void (*)(void* block);
void RendPub_SetTerrainBlockSource(TerrainBlockSource source);
void RendPub_SetTerrainBlockRelease(TerrainBlockRelease release);
int32_t RendPub_GetTerrainBlockSize();
void RendPub_SetTerrainMode(int32_t mode);

void RendPub_ReleaseTerrainFields();
void RendPub_ReleaseTerrainFields2();
void RendPub_ReleaseTerrainMeshes();
// Another name of RendPub_ReleaseTerrainMeshes.
void RendPub_ReleaseTerrainBlocks();
void RendPub_FreeTerrainCache();
void RendPub_AllocTerrainMeshPool();
