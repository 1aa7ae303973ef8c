// Program entry of flight and tutor: the start-up in its fixed order, one
// mission, the cheat settings written back, and exit with the mission's
// result. The exit list then unwinds what the start-up installed.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "god/build.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/startup.h"
#include "god/mission.h"
#include "god/missload.h"
#include "god/recorder.h"
#include "god/tutorial.h"
#include "god/tracer.h"
#include "render/frame.h"
#include "input/mouse.h"
#include "navmap/popup.h"
#include "navmap/basefunc.h"
#include "options/options.h"
#include "options/optpages.h"
#include "graphics/fill.h"
#include "graphics/palette.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "host/host.h"
#include "host/input.h"
#include "host/quit.h"
#include "host/video.h"
#ifdef KN_HAVE_SDL
#include "host/sdl/video_sdl.h"
#endif
#include "input/kbdlib.h"
#include "input/keytable.h"
#include "platform/alloc.h"
#include "platform/catalog.h"
#include "platform/dos.h"
#include "platform/ferror.h"
#include "platform/pellick.h"
#include "platform/profile.h"
#include "platform/utils.h"
#include "render/pnvs.h"
#include "render/rndrihad.h"

namespace {

// The launcher's mark in any letter case, as a developer may type it.
bool BeginsWithNull(const char* argument) {
    const char mark[] = "NULL";
    for (int i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(argument[i])) != mark[i]) return false;
    return true;
}

bool BeginsWith(const char* argument, const char* word) {
    return std::strncmp(argument, word, std::strlen(word)) == 0;
}

// The [Path] directories are written without their closing backslash.
void MousePane() {
    const size_t n = std::strlen(PathFlyart);
    const bool closed = n > 0 && (PathFlyart[n - 1] == '\\' || PathFlyart[n - 1] == ':');
    char path[61];
    std::snprintf(path, sizeof path, "%s", MakePath(PathFlyart, closed ? "MOUSE" : "\\MOUSE", ".shp"));
    CreateMousePane(path);
}

// Closing the window only raises the host's quit request: the next pass of
// the frame loop takes it as the player's confirmed quit, so the mission's
// results still reach CNTRL.DAT.
void KeepRunningOnClose() {}

}  // namespace

int main(int argc, char** argv) {
    // First of all: a quit signal from here on ends the run as a quit.
    host::CatchQuitSignals();
    // A run started by hand in a folder where another flies (kn's, or one
    // started by hand) would empty that run's log and put its own result in
    // that run's CNTRL.DAT: it is refused before it touches any file.
    if (!host::HoldRunLock()) {
        std::fprintf(stderr,
                     "%s: another run is flying in this folder; wait until it ends, or fly in a tree of your own\n",
                     kTutorBuild ? "tutor" : "flight");
        return 1;
    }
    // The log is the run's own file: a link there would have its target
    // emptied. Refused as a link as CNTRL.DAT is, saying what to do.
    if (host::IsSymbolicLink("kestrin.err")) {
        std::fprintf(stderr,
                     "%s: kestrin.err in this folder is a symbolic link; the run writes its log only into a file of "
                     "its own: remove the link and start again\n",
                     kTutorBuild ? "tutor" : "flight");
        return 1;
    }
    // A switch the run cannot honour stops it before anything is set up.
    if (const std::string refused = host::SwitchError(); !refused.empty()) host::Abort(refused.c_str());
    host::CurrentBackend();
#ifdef KN_HAVE_SDL
    host::sdl::Installed();
#endif
    host::video::OpenDisplay();
    host::clock::Reset();
    host::input::Start();
    host::video::SetCloseHandler(KeepRunningOnClose);
    // The options screen's last change to the two settings files, if a cut
    // left it half written, is finished before either is read.
    ProfileFinishPairWrite();

    // 1. Only the launcher may start a mission; a developer machine with the
    //    debug switch may be started by hand.
    const int32_t debug = GetPrivateProfileInt("Backdoors", "FullOnFlightModel", 0, "zq.ini");
    SetDebugSwitch(debug);
    SetAllocDebug(debug);
    if (debug == 0) {
        CheckLauncherStart(argc > 1 ? argv[1] : nullptr);
        argv[1] = argv[0];
        ++argv;
        --argc;
    } else if (argc > 1 && BeginsWithNull(argv[1])) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    const char* argument = argc > 1 ? argv[1] : nullptr;

    // 2. DOS state, keyboard tables, allocators, emulated CD drives. A save
    //    of an earlier run killed before its rename left its temporary file
    //    here; it is removed unless its process still runs. So are the
    //    options screen's scratch files of a run killed while it was up (no
    //    other run flies here: this one holds the folder).
    host::RemoveStaleTempFiles("");
    OptionsRemoveScratchFiles();
    InstallCritErrHandler(nullptr);
    std::atexit(RestoreCritErrHandler);
    SaveTextMode(nullptr);
    InitHighCharClasses();
    KeyboardReset();
    SystemModeWord = 0;
    InstallAllocators();
    CDEmulateInit("CDEMU.INI");

    // 3. Debug logs; the logging allocators log only in debug mode.
    if (debug) {
        OpenStatusLog();
        if (FILE* memlog = host::OpenFile("memory.err", "w+")) std::fclose(memlog);
    }
    MemoryStatsReset();
    InstallDebugAllocators();

    // 4. How much memory this machine has.
    ProbeMemory();
    MonoClear();
    LogInitStep("**** STARTUP ****");

    // 5. Fatal errors, archive trees.
    FatalInit();
    PellickTreeInit();
    PellickTreeMountList("zq.ini", kBuildTreeSection);
    LogInitStep("Start Memory Check");
    MemoryAvailable();

    // 6. The build's settings, the memory and file budgets, the catalog.
    ReadBuildSettings();

    // 7. From here until the late start-up ends, an allocation first empties
    //    the terrain caches.
    InstallCDRequestor();
    AllocCallback = PurgeTerrainCaches;
    PopupInit();

    // 8.
    if (debug && argument && BeginsWith(argument, "memtest")) MemtestFlag = 1;

    // 9.
    TutorBuild = kTutorBuild ? 1 : 0;
    SetupMission(argument);
    InitSubsystems();

    // 10. The screen, the pointer, the splash picture and the input maps.
    InstallScreenHooks();
    InitGraphicsSystem();
    GraphicsUp = 1;
    std::memcpy(FadeBasePalette, WorldPalette, sizeof FadeBasePalette);
    MousePane();
    RefreshPaletteMappings();
    LogInitStep("Mouse");
    SplashShow(1);
    InputSetOptionsScreen(OptionsScreen);
    InstallInputHooks();
    InputInit("input", kBuildSettingsFile);
    LogInitStep("Input Maps");

    // 11. The world.
    LoadMissionObjects();
    InitTracers();
    LogInitStep("Tracers");
    if (kTutorBuild) {
        LoadTutorial(argument);
        // A scripted student's "said" line answers the lesson's words.
        host::input::SetScriptCueCounter([] { return TutorialCues(); });
        LogInitStep("Tutorial System");
    }
    CreateRecorderPane();
    CheckControlFileWritable();

    // 12. Debug arguments.
    if (debug) {
        const uint32_t free = MemoryAvailable();
        LogInitStep("**** MAIN LOOP ****");
        if (argument && BeginsWith(argument, "memory")) {
            // Kept for the whole run, so the flight behaves as on a smaller machine.
            if (free > 1009560) MallocNamed(free - 1009560, "8 Meg machine");
        } else if (argument && BeginsWith(argument, "memtest")) {
            MemtestFlag = 1;
        }
    }

    // 13. Late start-up and the first picture.
    MousePane();
    LateInit();
    PaneWipe(Graphics.pane, 0);
    SetSymbologyColour(15);
    PresentFrame();
    // The first frame already shows the mission's light at the saved
    // brightness: the palette built for the fade levels the mission starts
    // at, not the bare world palette that would stay up until the first
    // fade step.
    UpdatePaletteFade(1);
    MFD_BuildColourLUT();
    SetSymbologyColour(SymbologyColour);
    AllocCallback = nullptr;
    RefreshPaletteMappings();
    AssertFrameHooks();

    // 14.
    MissionFrameLoop();

    // 15. Cheats the launcher handed over stay in the settings.
    if (gControlBlock.cheatsPresent) {
        WriteOptionInt("CHEATS", "InfiniteAmmo", gControlBlock.infiniteAmmo, 0);
        WriteOptionInt("CHEATS", "Invulnerability", gControlBlock.invulnerability, 0);
    }

    // 16.
    std::exit(LoopExitCode);
}
