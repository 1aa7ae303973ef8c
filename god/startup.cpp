// The start-up blocks that main runs around the mission set-up, the exit
// handler that brackets the run, and the small services the start-up
// installs for the rest of it.
#include "god/startup.h"
#include "god/cntrl.h"
#include "god/mission.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/render/errors.h"
#include "engine/rendpub.h"
#include "god/build.h"
#include "god/frameloop.h"
#include "god/objmgr.h"
#include "god/sprite.h"
#include "legos/appear/appear.h"
#include "input/mouse.h"
#include "navmap/popup.h"
#include "graphics/fill.h"
#include "graphics/font.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/quit.h"
#include "input/keyboard.h"
#include "input/keytable.h"
#include "platform/alloc.h"
#include "platform/catalog.h"
#include "platform/dos.h"
#include "platform/ferror.h"
#include "platform/langtext.h"
#include "platform/pellick.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/utils.h"
#include "render/frame.h"
#include "sound/sound.h"
#include "sound/speech.h"
#include "sound/voicewarn.h"
#include "render/pnvs.h"
#include "render/rndrcpit.h"
#include "render/rndrihad.h"

int32_t AppearanceHeapSize;
int16_t GraphicsUp;
uint32_t StartupFreeMemory;
int32_t SystemModeWord;
char PathCampaign[kDataPathSize];
char PathScript[kDataPathSize];
char PathWart[kDataPathSize];
char PathFont[kDataPathSize];
char PathMovies[kDataPathSize];
char PathFlyart[kDataPathSize];
const void* EndOfInitMarker;

namespace {

FILE* g_statusLog = nullptr;
int16_t g_progressX = 0;
int16_t g_progressY = 0;
uint32_t g_previousFree = 0;
int32_t g_previousTextureFree = 0;
void* g_cockpitShapes = nullptr;

constexpr int32_t kEndOfInitBlock = 70000;
// The appearance heap is RenderMemory and 60 % of what MemNeeded leaves free:
// with this much at most, the sum stays below 2^31 whatever the free memory.
constexpr int32_t kLargestRenderMemory = 800000000;

void ReadPath(const char* key, const char* fallback, char* out, const char* iniFile) {
    GetPrivateProfileString("Path", key, fallback, out, kDataPathSize, iniFile);
    out[kDataPathSize - 1] = '\0';
    FatalNoteSetting(out, true, iniFile, "Path", key);
}

// The progress dots of the loading screen.
void ProgressDot() {
    const Pane* pane = Graphics.pane;
    const void* font = Graphics.font;
    if (!pane || !font) return;
    FontDrawString(pane, g_progressX, g_progressY, font, ". ", Graphics.TextColourTables[0]);
    PresentFrame();
    const int32_t height = FontHeight(font);
    g_progressX = static_cast<int16_t>(g_progressX + 10);
    if (g_progressX > pane->x1 - pane->x0 - 10) {
        g_progressY = static_cast<int16_t>(g_progressY + height + 1);
        g_progressX = 0;
    }
    if (g_progressY > pane->y1 - pane->y0 - height) {
        PaneWipe(pane, 0);
        g_progressY = 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- status log

void OpenStatusLog() {
    if (g_statusLog) std::fclose(g_statusLog);
    g_statusLog = host::OpenFile("status.err", "wt");
}

void StatusLogPrintf(const char* format, ...) {
    if (!g_statusLog) return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(g_statusLog, format, ap);
    va_end(ap);
}

void LogInitStep(const char* text) {
    if (DebugSwitch()) {
        const uint32_t previous = MemFigures.totalFree;
        const uint32_t now = MemoryAvailable();
        const int32_t used = static_cast<int32_t>(previous - now);
        int32_t textureUsed = 0, textureFree = 0;
        if (RenderEngineRunning) {
            textureFree = RendPub_GetTextureHeapFree();
            textureUsed = g_previousTextureFree - textureFree;
            g_previousTextureFree = textureFree;
        }
        char line[128];
        std::snprintf(line, sizeof line, "Memory Used/Left: %8d/%8d  %8d/%8d", used, static_cast<int32_t>(now),
                      textureUsed, textureFree);
        StatusLogPrintf("%s   Initialized %s\n", line, text);
        if (FILE* memlog = host::OpenFile("memory.err", "at+")) {
            std::fprintf(memlog, "Initialized %s\n", text);
            std::fclose(memlog);
        }
        MonoPrintf(0x70, -1, -1, "%s   Initialized %s  ", line, text);
        // Reopened so that each step's line is on disk should the next one
        // never end.
        if (g_statusLog) {
            std::fclose(g_statusLog);
            g_statusLog = host::OpenFile("status.err", "at+");
        }
        g_previousFree = now;
    }
    if (GraphicsUp) {
        ProgressDot();
    } else {
        std::printf(".");
        std::fflush(stdout);
        host::TextLineOpen();
    }
}

// ---------------------------------------------------------------- start-up steps

void ProbeMemory() {
    const uint32_t free = MemoryAvailable();
    int64_t request = free;
    void* block = nullptr;
    // The probe ends when nothing at all can be had: the machine then counts
    // as having no free memory.
    for (;;) {
        request -= kProbeStep;
        if (request <= 0) break;
        block = MallocNamed(static_cast<size_t>(request), "startup big chunk");
        if (block) break;
    }
    if (block) FreeNamed(block, "startup big chunk");
    StartupFreeMemory = block ? free : 0;
    SmallMachine = StartupFreeMemory < kSmallMachineBytes ? 1 : 0;
}

// A settings file that is there but cannot be read would pass for an empty
// file: the run would fly on built-in defaults (or blame a key in it) with
// every setting of the player's lost. It is named with what is wrong.
static void RequireReadable(const char* file) {
    if (!host::IsDirectory(file)) {
        if (FILE* f = host::OpenFile(file, "r")) {
            uint64_t size = 0;
            const bool plain = host::PlainFileSize(f, &size);
            std::fclose(f);
            // Beyond this it is not read at all, and every setting in it
            // would be taken as missing.
            if (plain && size > host::kLargestKeptFile) {
                char shown[200];
                std::snprintf(shown, sizeof shown, "%s (%llu bytes, too large: damaged)", file,
                              static_cast<unsigned long long>(size));
                FatalError(101, shown, "%s: %llu bytes, more than the %llu bytes a settings file may hold", file,
                           static_cast<unsigned long long>(size),
                           static_cast<unsigned long long>(host::kLargestKeptFile));
            }
            return;
        }
    }
    FatalError(50, file, nullptr);
}

void ReadBuildSettings() {
    if (!FileExists(kBuildSettingsFile)) FatalError(50, kBuildSettingsFile, nullptr);
    RequireReadable(kBuildSettingsFile);
    SetLanguage(GetPrivateProfileInt("Init", "Language", 0, kBuildSettingsFile));
    // Sizes beyond what the memory figure can show are no shortage but a
    // damaged setting, named as such; the appearance heap's sum stays in 32 bits.
    const int32_t memNeeded = GetPrivateProfileSize("Init", "MemNeeded", 4300000, 0, INT32_MAX, kBuildSettingsFile);
    const int32_t renderMemory =
        GetPrivateProfileSize("Init", "RenderMemory", 750000, 0, kLargestRenderMemory, kBuildSettingsFile);
    const uint32_t free = MemFigures.totalFree;
    if (free < static_cast<uint32_t>(memNeeded)) FatalError(0, nullptr, "%d", memNeeded);
    AppearanceHeapSize =
        static_cast<int32_t>(renderMemory + (static_cast<int64_t>(free) - memNeeded) * 60 / 100);
    DebugPrintf(7, -1, -1, "Appearance Heap Size:  %d", AppearanceHeapSize);
    if (GrowFileHandles(30) < 30) FatalError(100, nullptr, "%s", "FILES=30");
    if (FileExists("catalog.ini")) RequireReadable("catalog.ini");
    if (!CatalogInit("Catalog.ini")) {
        // The message names the catalog that cannot be opened, or the
        // settings file when it names none.
        char name[128];
        GetPrivateProfileString("FileCatalog", "CatalogName", "", name, sizeof name, "Catalog.ini");
        // An empty file names nothing: the file is told, not its key.
        if (!name[0] && FileExists("Catalog.ini") && FileTroubleOf("catalog.ini").size == 0)
            FatalError(50, "catalog.ini", nullptr);
        if (!name[0] && FileExists("Catalog.ini"))
            FatalError(101, "catalog.ini [FileCatalog] CatalogName", "%s",
                       "[FileCatalog] CatalogName of catalog.ini is empty: it names the file catalog");
        // One that is there but cannot be held in memory.
        const int32_t resident = GetPrivateProfileInt("FileCatalog", "Resident", 0, "Catalog.ini");
        if (resident && FileExists(name) && !host::IsDirectory(name))
            FatalError(50, name,
                       "%s, named by [FileCatalog] CatalogName of catalog.ini: empty or too large to be held in "
                       "memory as [FileCatalog] Resident=%d asks",
                       name, static_cast<int>(resident));
        FatalNoteSetting(name, false, "catalog.ini", "FileCatalog", "CatalogName");
        FatalError(50, name[0] ? name : "catalog.ini", nullptr);
    }
}

void ReadDataPaths(const char* iniFile) {
    ReadPath("Campaign", "..\\data\\iff", PathCampaign, iniFile);
    ReadPath("Script", "..\\data\\scripts", PathScript, iniFile);
    ReadPath("Wart", "..\\data\\wart", PathWart, iniFile);
    ReadPath("Font", "..\\data\\fonts", PathFont, iniFile);
    ReadPath("Movies", "..\\data\\movies", PathMovies, iniFile);
    ReadPath("Flyart", "..\\data\\art", PathFlyart, iniFile);
}

void InitSubsystems() {
    GraphicsUp = 0;
    AudioStartup();
    SpeedyTimerStart();
    InstallKeyboardISR();
    std::atexit(ShutdownHandler);
    RendPub_SetErrorCallback(RenderErrorCallback);
    ReadDataPaths("ZQ.INI");
    RegisterSystems();
    InitBitmaps();
    LogInitStep("Bitmaps");
    SoundInit("sblaster");
    // Effects requested from an object (guns, launches, chaff and flares)
    // sound from where the object is.
    SoundObjectLocate = ObjectSoundSource;
    LogInitStep("Sound System");
    LoadMiscText();
    LoadRadioText();
    InitVoiceWarnings();
    LogInitStep("Bitching Betty");
}

void LateInit() {
    if (!SpeechAllocBuffers()) FatalError(1, nullptr, "SPEECH BUFFERS");
    LogInitStep("Speech Buffers");
    if (const char* shapes = CockpitShapeFileName()) {
        if (!LoadWholeFileAlloc(&g_cockpitShapes, shapes)) FatalError(50, shapes, nullptr);
    }
    LogInitStep("Cockpit Shapes");
    SoundLoadEffects();
    LogInitStep("Sound effects");
    SetVoiceWarning(0);
    SetVoiceWarning(1);
    SetVoiceWarning(2);
    // The player's slot is filled but not yet committed (its kind comes with
    // the first pass of the object manager): the engine plays from it anyway.
    WorldObject* player = &ObjectList[0];
    for (int effect : {32, 35, 38})
        SoundPlay(effect, player, player->position.x, player->position.y, player->position.z);
    appear_CacheModels();
    if (DebugSwitch()) {
        void* marker = MallocNamed(kEndOfInitBlock, "End of Initialization");
        EndOfInitMarker = marker;
        FreeNamed(marker, "end");
    }
}

void ShutdownHandler() {
    DestroyMousePane();
    RemoveKeyboardISR();
    if (GraphicsUp && DriversLoaded) LeaveGraphics();
    SoundStopAll();
    SpeechFreeBuffers();
    SoundShutdown();
    if (const char* name = MissionEndKindName(gControlBlock.endKind)) DebugPrintf(0x70, -1, -1, "%s", name);
    DebugPrintf(0x70, -1, -1, "Min FPS = %2.3f", static_cast<double>(FrameRateMin));
    DebugPrintf(0x70, -1, -1, "Max FPS = %2.3f", static_cast<double>(FrameRateMax));
    std::fflush(nullptr);
}


// ---------------------------------------------------------------- installed services

namespace {
char g_fontDirectory[kDataPathSize + 1];
const char* FontDirectoryHook() {
    std::snprintf(g_fontDirectory, sizeof g_fontDirectory, "%s", PathFont);
    const size_t n = std::strlen(g_fontDirectory);
    if (n > 0 && n < kDataPathSize && g_fontDirectory[n - 1] != '\\') std::strcat(g_fontDirectory, "\\");
    return g_fontDirectory;
}
void UpdatePaletteFadeHook(int32_t force) { UpdatePaletteFade(force); }
int32_t SymbologyColourHook() { return SymbologyColour; }
bool NightVisionHook() { return NightVisionOn != 0; }
void ReloadEnginePaletteHook() { RendPub_LoadPalette(WorldPalettePath()); }
int32_t SkyNumberHook() { return Environment.skyPalette; }
KeyCode ModalKeyWaitHook(int32_t title, const char* text, int32_t prompt) {
    return static_cast<KeyCode>(ModalKeyMessage(title, text, prompt));
}
}  // namespace

void InstallScreenHooks() {
    ScreenInstallVideoHooks();
    VideoLayerHooks.logInitStep = LogInitStep;
    ScreenLayerHooks.fontDirectory = FontDirectoryHook;
    ScreenLayerHooks.updatePaletteFade = UpdatePaletteFadeHook;
    ScreenLayerHooks.setSymbologyColour = SetSymbologyColour;
    ScreenLayerHooks.symbologyColour = SymbologyColourHook;
    ScreenLayerHooks.nightVisionOn = NightVisionHook;
    ScreenLayerHooks.pnvsSet = PNVS_Set;
    ScreenLayerHooks.mfdBuildColourLUT = MFD_BuildColourLUT;
    ScreenLayerHooks.setHardwarePalette = RendPub_SetHardwarePalette;
    ScreenLayerHooks.reloadEnginePalette = ReloadEnginePaletteHook;
    ScreenLayerHooks.skyNumber = SkyNumberHook;
    ScreenLayerHooks.setSkyFile = RendPub_SetSkyFile;
    ScreenLayerHooks.skyPaletteLoaded = RendPub_SetBlendSky;
    ScreenLayerHooks.pnvsClearOn = PNVS_ClearOn;
    // tutorialPalette is tutor's (LoadTutorial installs it); mfdPane serves
    // only MFDRectangle, which nothing calls. The projection's cameraView is
    // the camera system's (InitCamera).
}

void InstallInputHooks() {
    // The line entry's key box and the joystick set-up's start-up log line.
    KeyboardSetModalKeyWait(ModalKeyWaitHook);
    InputSetLogHook(LogInitStep);
}

const char* FirstEmptyFrameHook() {
    const ScreenHooks& s = ScreenLayerHooks;
    const VideoHooks& v = VideoLayerHooks;
    const struct {
        bool set;
        const char* name;
    } hooks[] = {
        {s.setHardwarePalette != nullptr, "ScreenLayerHooks.setHardwarePalette"},
        {s.setSkyFile != nullptr, "ScreenLayerHooks.setSkyFile"},
        {s.skyNumber != nullptr, "ScreenLayerHooks.skyNumber"},
        {s.skyPaletteLoaded != nullptr, "ScreenLayerHooks.skyPaletteLoaded"},
        {s.fontDirectory != nullptr, "ScreenLayerHooks.fontDirectory"},
        {s.setSymbologyColour != nullptr, "ScreenLayerHooks.setSymbologyColour"},
        {s.symbologyColour != nullptr, "ScreenLayerHooks.symbologyColour"},
        {s.updatePaletteFade != nullptr, "ScreenLayerHooks.updatePaletteFade"},
        {s.nightVisionOn != nullptr, "ScreenLayerHooks.nightVisionOn"},
        {s.pnvsSet != nullptr, "ScreenLayerHooks.pnvsSet"},
        {s.pnvsClearOn != nullptr, "ScreenLayerHooks.pnvsClearOn"},
        {s.mfdBuildColourLUT != nullptr, "ScreenLayerHooks.mfdBuildColourLUT"},
        {s.reloadEnginePalette != nullptr, "ScreenLayerHooks.reloadEnginePalette"},
        {s.cameraView != nullptr, "ScreenLayerHooks.cameraView"},
        {!kTutorBuild || s.tutorialPalette != nullptr, "ScreenLayerHooks.tutorialPalette"},
        {v.setupPalette != nullptr, "VideoLayerHooks.setupPalette"},
        {v.setupScreenTables != nullptr, "VideoLayerHooks.setupScreenTables"},
        {v.logInitStep != nullptr, "VideoLayerHooks.logInitStep"},
        {v.monoLine != nullptr, "VideoLayerHooks.monoLine"},
        {v.setupCamera != nullptr, "VideoLayerHooks.setupCamera"},
        {v.reloadPalette != nullptr, "VideoLayerHooks.reloadPalette"},
        {v.reloadFont != nullptr, "VideoLayerHooks.reloadFont"},
        {v.resetCockpit != nullptr, "VideoLayerHooks.resetCockpit"},
        {SoundObjectLocate != nullptr, "SoundObjectLocate"},
        {CDRequestor != nullptr, "CDRequestor"},
        {LocatorArchiveFind != nullptr, "LocatorArchiveFind"},
        {LocatorArchiveRead != nullptr, "LocatorArchiveRead"},
        {BGMusic_Updatep != nullptr, "BGMusic_Updatep"},
    };
    for (const auto& h : hooks)
        if (!h.set) return h.name;
    return nullptr;
}

void AssertFrameHooks() {
    if (const char* name = FirstEmptyFrameHook()) FATAL("Start-up left the hook %s empty", name);
}

void RenderErrorCallback(int32_t level, const char* format, va_list args) {
    char message[512];
    std::vsnprintf(message, sizeof message, format ? format : "", args);
    // The engine's texts end their own line; the stop adds its own end.
    for (size_t n = std::strlen(message); n > 0 && (message[n - 1] == '\n' || message[n - 1] == '\r'); --n)
        message[n - 1] = '\0';
    // The report's kind says what went wrong (a file missing or refused, memory
    // short), as the engine's own report would print it; the screen shows it
    // too, so a missing world file is not passed off as an internal error.
    if (level >= 0 && level <= 8) {
        const size_t used = std::strlen(message);
        std::snprintf(message + used, sizeof message - used, ": %s", ErrorKindText(level));
    }
    FatalError(301 + level, message, "%s  %s", "Render System", message);
}

void InstallCDRequestor() { CDRequestor = CDRequestorPrompt; }

void FormatCdPrompt(const char* message, const char* name, int32_t disc, char* out, size_t size) {
    if (size == 0) return;
    std::string text;
    bool nameUsed = false, discUsed = false;
    for (const char* p = message ? message : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            text += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && !nameUsed) {
            text += name ? name : "";
            nameUsed = true;
            ++p;
        } else if (p[0] == '%' && (p[1] == 'd' || p[1] == 'i' || p[1] == 'u') && !discUsed) {
            text += std::to_string(disc);
            discUsed = true;
            ++p;
        } else {
            text += *p;
        }
    }
    std::snprintf(out, size, "%s", text.c_str());
}

int CDRequestorPrompt(const CatalogRecord* record) {
    if (!GraphicsUp || !Graphics.font) return 0;
    char text[256];
    FormatCdPrompt(PopupMessageText(4), record->name, record->disc, text, sizeof text);
    ShowPopup(4, text, 3, 1, -1, 0xAFAFAF, 0xFFFFFF, Graphics.font);
    PresentFrame();
    for (;;) {
        // A closed window gives up as Esc does.
        if (LastKeyPressed(1) || host::QuitRequested()) return 0;
        if (LastKeyPressed(28)) return 1;
        host::clock::Idle();
    }
}

void ReportLargestFreeMemory(int32_t flag, int32_t walk) {
    if (!DebugSwitch()) return;
    const uint32_t free = MemoryAvailable();
    int64_t size = free;
    void* block = nullptr;
    while (size > 0) {
        block = StdMalloc(static_cast<size_t>(size));
        if (block) break;
        size -= 1024;
    }
    if (size < 0) size = 0;
    DebugPrintf(0x70, -1, -1, "LargestFreeMem:  %d  TotalFreeMem:  %d", static_cast<int32_t>(size),
                static_cast<int32_t>(free));
    if (block) StdFree(block);
    // The heap walk of the block list has no counterpart on this host's
    // allocator: the flag and the walk switch ask for nothing more here.
    (void)flag;
    (void)walk;
}

void* ReturnArgument(void* argument) { return argument; }

void StartupReset() {
    SmallMachine = MemtestFlag = AppearanceHeapSize = 0;
    GraphicsUp = 0;
    StartupFreeMemory = 0;
    SystemModeWord = 0;
    g_progressX = g_progressY = 0;
    g_previousFree = 0;
    g_previousTextureFree = 0;
    if (g_statusLog) std::fclose(g_statusLog);
    g_statusLog = nullptr;
}
