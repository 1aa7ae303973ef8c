#include "render/frame.h"

#include <cstdio>
#include <cstring>

#include "engine/render/camera.h"
#include "engine/render/errors.h"
#include "engine/rendpub.h"
#include "god/build.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/video.h"
#include "legos/appear/appear.h"
#include "legos/mcontrol/plyrmcon.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/utils.h"
#include "sound/sound.h"

bool RenderEngineRunning = false;
CpuInfoRecord CpuInfo{};
RenderCamera* MainCamera = nullptr;

namespace {

constexpr size_t kEnginePathSize = 62;   // 61 characters and the NUL
char g_configPath[kEnginePathSize];
char g_palettePath[kEnginePathSize];
FILE* g_errorStream = nullptr;

// A GMST name without the blanks that pad it to its field.
void FieldText(const char* field, size_t size, char* out, size_t outSize) {
    size_t n = 0;
    while (n < size && field[n] && n + 1 < outSize) {
        out[n] = field[n];
        ++n;
    }
    while (n > 0 && out[n - 1] == ' ') --n;
    out[n] = '\0';
}

void KeepPath(char* out, const char* path) { std::snprintf(out, kEnginePathSize, "%s", path); }

}  // namespace

uint8_t DetectCPU() {
    std::memcpy(CpuInfo.reference, "GenuineIntel", 12);
    const int family = host::video::ProcessorFamily();
    if (family <= 3) {
        CpuInfo.type = 3;
        return CpuInfo.type;
    }
    CpuInfo.type = 4;
    if (family == 4) return CpuInfo.type;
    CpuInfo.cpuidPresent = 1;
    std::memcpy(CpuInfo.vendor, "GenuineIntel", 12);
    CpuInfo.intel = 1;
    CpuInfo.signature = static_cast<uint32_t>(family & 0xF) << 8;
    CpuInfo.type = static_cast<uint8_t>((CpuInfo.signature >> 8) & 0xF);
    return CpuInfo.type;
}

void DetectFPU() {
    // Every machine this runs on has a floating-point unit with affine infinity.
    CpuInfo.fpuType = CpuInfo.type == 3 ? 3 : 1;
}

const char* EngineConfigPath() { return g_configPath; }
const char* WorldPalettePath() { return g_palettePath; }

namespace {

// Each object keeps its height above the ground while the terrain mesh
// changes under it: `lift` -1 takes the ground away, +1 puts the new ground
// back, and those with a model then rest on the new slope.
void CarryObjectsOverGround(int32_t lift) {
    for (WorldObject& o : ObjectList) o.position.z += lift * GetGroundHeight(o.position.x, o.position.y);
    if (lift < 0) return;
    for (WorldObject& o : ObjectList) {
        AppearanceSlot* a = Object_GetAppearance(&o);
        if (!a) continue;
        FixAngles ground{};
        GroundAttitude(o.position.x, o.position.y, o.orientation.heading, &ground);
        o.orientation.pitch = ground.pitch;
        o.orientation.roll = ground.roll;
        if (a->renderObject) {
            RendPub_SetObjectOrientation(a->renderObject, static_cast<Angle16>((0u - o.orientation.heading) >> 16),
                                         static_cast<Angle16>((0u - o.orientation.pitch) >> 16),
                                         static_cast<Angle16>(o.orientation.roll >> 16));
            RendPub_SetObjectPosition(a->renderObject, o.position.x, o.position.y, o.position.z);
            RendPub_OrthonormalizeObject(a->renderObject);
        }
        appear_Update(a);
    }
}

}  // namespace

void SetSkyImageFromSettings() {
    MemoryAvailable();
    // The sky image needs memory a small machine does not have; the options
    // screen then shows it off.
    RendPub_SetSkyImage(0);
    if (!SmallMachine && MemFigures.totalFree >= 1000000)
        RendPub_SetSkyImage(Settings.DrawSky);
    else
        Settings.DrawSky = 0;
}

void ApplyGraphicsDetail(bool carryObjects) {
    RendPub_SetCameraFarClip(MainCamera, Settings.FarClip);
    if (carryObjects) CarryObjectsOverGround(-1);
    RendPub_SetTerrainDetail(15 - Settings.MeshDetail);
    if (carryObjects) CarryObjectsOverGround(1);
    const uint16_t flags = RendPub_GetTerrainFlags();
    RendPub_SetTerrainFlags(static_cast<uint16_t>(Settings.Dither ? flags | 0x100 : flags & ~0x100));
    SetSkyImageFromSettings();
    RendPub_SetShadows(Settings.Shadows);
    RendPub_SetPerspectiveDepth(Settings.Perspective * 60000);
}

// A resolution switch: the main camera's lens, window and centre for the new
// screen (the frame renderer moves the centre for the cockpit views).
static void FitMainCameraToScreen(int32_t width, int32_t height) {
    if (!MainCamera) return;
    RendPub_SetCameraFocalShift(MainCamera, width == 320 ? 8 : 9);
    RendPub_SetCameraWindow(MainCamera, 0, 0, width - 1, height - 1);
    RendPub_SetCameraCentre(MainCamera, (width - 1) << 7, (height - 1) << 7);
}

void RegisterSystems() {
    // Room for a stop's reason even when the flight fills the disk (a trace,
    // a recording of the sound).
    if (!g_errorStream) g_errorStream = ErrorLogOpen();

    char name[16];
    FieldText(Gmst.renderConfig, sizeof Gmst.renderConfig, name, sizeof name);
    // The engine's settings file and the palette are named by the mission's
    // GMST chunk: a name that a damaged mission lost is told with the mission.
    const char* mission = MissionFilePath();
    if (!name[0])
        FatalError(50, mission, "%s: no GMST chunk naming the engine settings file (the file is damaged)", mission);
    KeepPath(g_configPath, MakePath(nullptr, name, ".ini"));
    char directory[kDataPathSize + 2];
    GetPrivateProfileString("Path", "Palette", "..\\data\\palette", directory, kDataPathSize, kBuildSettingsFile);
    directory[kDataPathSize - 1] = '\0';
    FatalNoteSetting(directory, true, kBuildSettingsFile, "Path", "Palette");
    const size_t n = std::strlen(directory);
    if (n > 0 && directory[n - 1] != '\\') std::strcat(directory, "\\");
    FieldText(Gmst.theatre, sizeof Gmst.theatre, name, sizeof name);
    if (!name[0]) FatalError(50, mission, "%s: its GMST chunk names no palette (the file is damaged)", mission);
    KeepPath(g_palettePath, MakePath(directory, name, ".pal"));

    CpuInfo.type = CpuInfo.cpuidPresent = CpuInfo.intel = 0;
    std::memset(CpuInfo.vendor, 0, sizeof CpuInfo.vendor);
    CpuInfo.signature = CpuInfo.ecx = CpuInfo.features = CpuInfo.ebx = 0;
    NoLinearCPU = DetectCPU() == 6;

    // Without an open error log the engine reports on standard error.
    if (g_errorStream) RendPub_SetErrorFile(g_errorStream);
    ErrorLogSetStream(g_errorStream);
    // Both must be files that open; an empty settings file would be blamed
    // for its first key. The palette's size is the engine's to check.
    for (const char* path : {g_configPath, g_palettePath}) {
        const FileTroubleWords trouble = FileTroubleOf(path);
        if (!trouble.opens || (path == g_configPath && trouble.size == 0))
            FatalError(50, path, "%s, named by the GMST chunk of %s: %s", path, mission, trouble.log.c_str());
    }
    RendPub_LoadPalette(g_palettePath);

    int32_t budget = AppearanceHeapSize;
    if (kTutorBuild && (gControlBlock.missionId & 0xFF) == 1) budget -= 300000;
    RendPub_Init(g_configPath, budget);
    RenderEngineRunning = true;
    RendPub_InitTerrain(g_configPath);
    RendPub_InitSky(g_configPath);
    LogInitStep("Terrain System");
    RendPub_InitObjectSystem(g_configPath);
    LogInitStep("OA System");
    RendPub_InitBitmaps(g_configPath, 0);
    LogInitStep("Bitmap System");
    RendPub_SetObjectMode(0);

    // The buffer, window, centre and focal length are placeholders: the
    // frame renderer sets them before every render.
    CameraBlock block{};
    block.word0 = 5000;
    block.word1 = 50;
    block.buffer_x1 = 639;
    block.buffer_y1 = 479;
    block.row_pitch = 80;
    block.pixels = nullptr;
    block.near_clip = 64;
    block.far_clip = 400000;
    block.focal_shift = 8;
    block.centre_x = 40960;
    block.centre_y = 20480;
    block.window_x1 = 319;
    block.window_y1 = 239;
    block.position_x = 32768;
    block.position_y = 32768;
    block.position_z = 64000;
    block.matrix[0] = block.matrix[4] = block.matrix[8] = 4096;
    MainCamera = RendPub_CreateCamera(&block);
    VideoLayerHooks.setupCamera = FitMainCameraToScreen;
    LogInitStep("Camera");
    RendPub_CameraAddTerrain(MainCamera);
    RendPub_CameraAddObjects(MainCamera);
    RendPub_CameraAddBitmaps(MainCamera);
    RendPub_CameraAddSky(MainCamera);
    ApplyGraphicsDetail(false);
    LogInitStep("Register Systems");
}

void PurgeTerrainCaches() {
    RendPub_ReleaseTerrainFields();
    RendPub_ReleaseTerrainFields2();
    RendPub_ReleaseTerrainBlocks();
}

void FreeRenderMemory(int32_t) {
    RendPub_FreeAllObjects();
    PurgeTerrainCaches();
    RendPub_FreeTerrainCache();
    SoundStopAll();
}

void RestoreRenderMemory() {
    RendPub_AllocTerrainMeshPool();
    SoundPreloadEffects();
}
