// The public interface's set-up family: error routing lives with the
// reporter; here the resource files, the render system, the object side and
// the world file, the log, the memory figures and the frame number.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/oa/iff/basefile.h"
#include "engine/oa/iff/iff.h"
#include "engine/oa/iff/mdf.h"
#include "engine/render/colour.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/render/rprim.h"
#include "engine/render/systems.h"
#include "engine/render/utils.h"
#include "engine/render/view.h"
#include "engine/rendpub.h"
#include "host/host.h"
#include "platform/ferror.h"
#include "platform/profile.h"

namespace {

constexpr int32_t kNameSize = 80;
constexpr int32_t kFrameArenaBytes = 65536;
constexpr int32_t kPrimitiveScratchBytes = 240000;

MDF* pub_mdf = nullptr;
MDF* cache_mdf[3] = {};
MDF* appearance_mdf = nullptr;
int32_t dither = 1;
uint8_t object_mode = 0;
char* appearance_dir[2] = {};
// "AppearancePath in <the engine's .ini>": where the folder was named.
std::string appearance_dir_source;
LineList path_list;
WordArray object_words;
uint8_t* primitive_scratch = nullptr;

// A missing key is told apart from an empty one by a default no value has.
constexpr char kMissing[] = "\x01";

// The report kind for a file the set-up could not open: the player is told
// whether it is missing or refused.
int32_t OpenFailureKind(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return 4;
    case EMFILE:
    case ENFILE: return 6;
    default: return 1;
    }
}

// A file the set-up could not open (error is the system's reason): one
// missing or refused is told through the report's kind, the number the
// game's stop carries; one that is there but is no file to read (a folder, a
// symbolic link in a loop) in words.
[[noreturn]] void SetupOpenFailed(int error, const char* what, const char* fileName, const std::string& named) {
    const int32_t kind = OpenFailureKind(error);
    const FileTroubleWords trouble = FileTroubleOf(fileName);
    if (kind == 1 && trouble.present)
        EngineSetupError(-1, "%s %s%s: %s\n", what, fileName, named.c_str(), trouble.log.c_str());
    EngineSetupError(kind, "%s %s%s", what, fileName, named.c_str());
}

// ", named by KEY in INI" when the [RendPub] key of the settings file holds
// the name (a file the settings name is told with the key, so that a wrong
// setting is not taken for a lost file); empty otherwise.
std::string NamedByKey(const char* fileName, const char* key, const char* iniFile) {
    char value[kNameSize];
    if (!iniFile || GetPrivateProfileString("RendPub", key, kMissing, value, sizeof value, iniFile) == 0 ||
        std::strcmp(value, fileName) != 0)
        return {};
    return std::string(", named by ") + key + " in " + iniFile;
}

// The file a key of the settings file names; one that cannot be opened (a
// name a damaged settings file cut short) is reported with the key and the
// settings file that name it.
MDF* OpenMDF(const char* fileName, const char* what, const char* key, const char* iniFile) {
    errno = 0;
    if (FILE* probe = host::OpenFile(fileName, "rb")) std::fclose(probe);
    else SetupOpenFailed(errno, "MDF file", fileName, std::string(", named by ") + key + " in " + iniFile);
    MDF* m = new (std::nothrow) MDF(fileName);
    if (!m) ReportAllocFailure(what, static_cast<int32_t>(sizeof(MDF)));
    if (m) m->ReadDirectory();
    return m;
}

}  // namespace

int32_t RendPub_Init(const char* iniFile, int32_t heapSize) {
    char name[kNameSize];
    GetPrivateProfileString("RendPub", "MDFFile", kMissing, name, sizeof name, iniFile);
    if (std::strcmp(name, kMissing) == 0) {
        ReportProfileError(EngineErrorStream(), "RendPub", "MDFFile", iniFile);
        std::fflush(EngineErrorStream());
        std::exit(-1);
    }
    // Cleared before the open: a stop while opening the new file must not
    // leave the pointer on the deleted one for a later set-up to delete again.
    BitmapSystemForget(pub_mdf);
    delete pub_mdf;
    pub_mdf = nullptr;
    pub_mdf = OpenMDF(name, "pub_mdf", "MDFFile", iniFile);

    static const char* const kCacheKeys[3] = {"CacheMDFFile", "CacheMDFFile2", "CacheMDFFile3"};
    MDF* last = pub_mdf;
    for (int i = 0; i < 3; ++i) {
        GetPrivateProfileString("RendPub", kCacheKeys[i], "", name, sizeof name, iniFile);
        if (!name[0]) continue;
        delete cache_mdf[i];
        cache_mdf[i] = nullptr;
        cache_mdf[i] = OpenMDF(name, "cache MDF", kCacheKeys[i], iniFile);
        // A cache file whose predecessor is not configured goes behind the
        // last file that is, so the chain has no hole.
        if (last && cache_mdf[i]) last->SetNext(cache_mdf[i]);
        if (cache_mdf[i]) last = cache_mdf[i];
    }
    RPrimWireframe = GetPrivateProfileInt("RendPub", "Wireframe", 0, iniFile);
    dither = GetPrivateProfileInt("RendPub", "Dither", 1, iniFile);
    return render_system.Init(iniFile, pub_mdf, heapSize);
}

void RendPub_FreeMDF() {
    BitmapSystemForget(pub_mdf);
    delete pub_mdf;
    pub_mdf = nullptr;
}

void RendPub_InitTerrain(const char* iniFile) { TerrainSystemInit(iniFile, pub_mdf); }
void RendPub_InitSky(const char* iniFile) { SkySystemInit(iniFile); }

MDF* RendPub_InitObjectSystem(const char* iniFile) {
    char name[kNameSize];
    GetPrivateProfileString("RendPub", "AppearanceMDFFile", "", name, sizeof name, iniFile);
    if (name[0]) {
        // Cleared before the open, as the main file's pointer.
        delete appearance_mdf;
        appearance_mdf = nullptr;
        appearance_mdf = OpenMDF(name, "appearance MDF", "AppearanceMDFFile", iniFile);
    }
    ObjectSystemInit(iniFile);
    if (!frame_arena.Init(kFrameArenaBytes)) ReportAllocFailure("frame arena", kFrameArenaBytes);
    GetPrivateProfileString("RendPub", "PathsFile", "paths.txt", name, sizeof name, iniFile);
    path_list.Load(name);
    object_words.SetEnabled(0);
    GetPrivateProfileString("RendPub", "WorldFile", "world.iff", name, sizeof name, iniFile);
    RendPub_LoadWorld(name, iniFile);
    GetPrivateProfileString("RendPub", "AppearancePath", "\\chopper\\src\\appearnc", name, sizeof name, iniFile);
    appearance_dir_source = std::string("AppearancePath in ") + (iniFile ? iniFile : "");
    for (char*& copy : appearance_dir) {
        std::free(copy);
        copy = strdup(name);
    }
    return appearance_mdf;
}

void RendPub_LoadWorld(const char* worldFile, const char* iniFile) {
    IFFFile file;
    // The world file carries the light and the view, and its PALT asks for the
    // shade tables: without it every later draw would read tables that were
    // never set, so its absence stops the set-up here.
    const std::string worldNamed = NamedByKey(worldFile, "WorldFile", iniFile);
    if (!worldFile[0]) EngineSetupError(-1, "No world file: WorldFile in %s is empty\n", iniFile ? iniFile : "");
    errno = 0;
    if (!file.Open(worldFile, BaseFile::READ, 0)) SetupOpenFailed(errno, "World file", worldFile, worldNamed);
    if (file.Size() == 0) EngineSetupError(-1, "World file %s%s: the file is empty\n", worldFile, worldNamed.c_str());
    // A world file holds the light, the view and a few chunks: one larger
    // than all the program's memory (a huge or sparse file) is damaged.
    if (file.Size() > static_cast<int64_t>(host::MemoryBudget()))
        EngineSetupError(-1, "World file %s%s: %lld bytes, more than all the memory the program has (%u bytes): the file is damaged\n",
                         worldFile, worldNamed.c_str(), static_cast<long long>(file.Size()), host::MemoryBudget());
    if (!file.FindForm("WRLD", 0)) EngineSetupError(-1, "World file %s has no FORM WRLD\n", worldFile);
    if (file.FindChunk("PALT", 0)) {
        char shadeName[kNameSize];
        GetPrivateProfileString("RendPub", "VFXShade", "vfxshade.shd", shadeName, sizeof shadeName, iniFile);
        BaseFile shade;
        if (!shadeName[0]) EngineSetupError(-1, "No shade file: VFXShade in %s is empty\n", iniFile ? iniFile : "");
        errno = 0;
        if (!shade.Open(shadeName, BaseFile::READ, 0))
            SetupOpenFailed(errno, "Shade file", shadeName, NamedByKey(shadeName, "VFXShade", iniFile));
        if (shade.Size() == 0)
            EngineSetupError(-1, "Shade file %s%s: the file is empty\n", shadeName,
                             NamedByKey(shadeName, "VFXShade", iniFile).c_str());
        shade_tables.Load(shade);
        shade.Close();
    }
    filter_tables.Load(pub_mdf, kFilterChunk);
    scene_light.Load(file);
    // An assertion naming only this source file would leave the user no
    // clue which data file is damaged.
    if (!file.FindChunk("VBUF", 0)) EngineSetupError(-1, "World file %s has no VBUF chunk\n", worldFile);
    uint8_t ignored[4];
    file.Read(ignored, 4);
    if (!primitive_scratch) {
        primitive_scratch = static_cast<uint8_t*>(
            EngineCharge(EngineAllocOrDie(kPrimitiveScratchBytes, "primitive scratch", kPrimitiveScratchBytes)));
    }
    ViewDescription d{};
    d.x0 = 0;
    d.y0 = 0;
    d.x1 = 319;
    d.y1 = 239;
    d.depth_range = 37888000;
    d.view_angle = 35;
    render_view.Setup(d, kFixOne);
    render_view.Enable();
    file.LeaveForm();
    file.Close();
}

void RendPub_InitBitmaps(const char*, int32_t) { BitmapSystemInit(pub_mdf); }

void RendPub_SetObjectMode(int32_t mode) { object_mode = static_cast<uint8_t>(mode); }

void RendPub_Log(const char* format, ...) {
    if (!render_system.logging) return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    render_system.Log("%s", line);
}

void RendPub_LogFreeMemory() {
    if (!render_system.logging) return;
    const uint32_t free = render_system.GetFreeMemory();
    render_system.Log("Free memory: %0.2lfK (%u bytes)", free / 1024.0, free);
}

uint32_t RendPub_GetFreeMemory() { return render_system.GetFreeMemory(); }

// The extender's page figure is the host's budget; nothing more to refresh.
void RendPub_RefreshMemoryInfo() {}

int32_t RendPub_GetTextureHeapFree() {
    return render_system.heap ? render_system.heap->FreeBytes() : 0;
}

void RendPub_SetFrameNumber(uint32_t frame) { render_system.SetFrameNumber(frame); }
uint32_t RendPub_GetFrameNumber() { return render_system.frame_number; }
void RendPub_GarbageCollect() { render_system.GarbageCollect(); }
void RendPub_AddPurgeCallback(void (*callback)()) { render_system.AddPurgeCallback(callback); }

MDF* RendPub_MainMDF() { return pub_mdf; }
MDF* RendPub_AppearanceMDF() { return appearance_mdf; }
const char* RendPub_AppearancePath() { return appearance_dir[1] ? appearance_dir[1] : ""; }
const char* RendPub_AppearancePathSource() { return appearance_dir_source.c_str(); }
int32_t RendPub_Wireframe() { return RPrimWireframe; }
int32_t RendPub_Dither() { return dither; }
uint8_t* RendPub_PrimitiveScratch() { return primitive_scratch; }
