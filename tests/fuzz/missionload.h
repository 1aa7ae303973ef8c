// Shared by the targets for the files the mission set-up and load read
// (the mission file, CNTRL.DAT, the type tables, the component data): the
// demo tree is written once into the target's folder, the program's own
// set-up runs over it once per process as `flight NULL CAMP001` does, and
// each input takes the place of one of the target's files for the part of
// the set-up that reads it and the object load.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/rendpub.h"
#include "god/aiprog.h"
#include "god/flow.h"
#include "god/frameloop.h"
#include "god/frontline.h"
#include "god/startup.h"
#include "god/missload.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/lego.h"
#include "legos/mcontrol/plyrmcon.h"
#include "platform/alloc.h"
#include "platform/iffpc.h"
#include "platform/iffwrite.h"
#include "tests/fuzz/fuzz.h"
#include "tests/support/modelfix.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/world.h"

namespace fuzz {

inline void QuietLog(const char*) {}

// The demo tree's bin folder, the working folder from then on: a copy of
// KN_FUZZ_DEMO (scripts/fuzz.sh makes one tree for all targets), or one
// written here.
inline void EnterDemoTree() {
    static bool made = [] {
        const std::string root = WorkDir() + "/demo";
        std::string error;
        const char* demo = std::getenv("KN_FUZZ_DEMO");
        std::error_code ec;
        if (demo && *demo) {
            std::filesystem::copy(demo, root, std::filesystem::copy_options::recursive, ec);
            if (ec) error = ec.message();
        } else if (!mkworld::WriteWorld(root, &error)) {
            error += " (mkworld)";
        }
        if (!error.empty()) {
            std::fprintf(stderr, "demo tree: %s\n", error.c_str());
            std::abort();
        }
        if (chdir((root + "/bin").c_str()) != 0) std::abort();
        MissionLogSink = QuietLog;
        return true;
    }();
    (void)made;
}

// The data paths and the render engine set up once in the demo tree as the
// flight's start-up sets them up (resource files, terrain, sky, objects,
// bitmaps), for targets whose objects load their appearances and cockpit.
inline void StartDemoEngine() {
    EnterDemoTree();
    static const bool started = Run([] {
        ReadDataPaths("zq.ini");
        const std::string ini = std::string(mkworld::kEngineName) + ".ini";
        RendPub_Init(ini.c_str(), 0);
        RendPub_InitTerrain(ini.c_str());
        RendPub_InitSky(ini.c_str());
        RendPub_InitObjectSystem(ini.c_str());
        RendPub_InitBitmaps(ini.c_str(), 0);
    });
    if (!started) {
        std::fprintf(stderr, "the demo tree's engine did not start\n");
        std::abort();
    }
}

// Two frames of a 320 x 240 camera at the demo world's corner drawing its
// objects, bitmaps and the sky with the image on. *camera is set before the
// first frame, so that after a stop the caller still destroys it.
inline void DrawDemoFrames(uint8_t* pixels, RenderCamera** camera) {
    CameraBlock block = SmallCameraBlock(pixels, 320, 240, 8);
    block.far_clip = 400000;
    block.position_x = 1 << 20;
    block.position_y = 1 << 20;
    block.position_z = 6000;
    block.matrix[0] = block.matrix[4] = block.matrix[8] = 4096;
    *camera = RendPub_CreateCamera(&block);
    RendPub_CameraAddObjects(*camera);
    RendPub_CameraAddBitmaps(*camera);
    RendPub_CameraAddSky(*camera);
    RendPub_SetSkyImage(1);
    for (int32_t step : {0, 50}) {
        (*camera)->step = step;
        RendPub_RenderCamera(*camera);
    }
}

// The data paths and the demo mission's set-up (its names, folders, settings
// and type tables) done once per process, for targets whose input only one
// part of them reads.
inline void SetUpDemoMissionOnce() {
    EnterDemoTree();
    static const bool ready = [] {
        ReadDataPaths("zq.ini");
        Run([] { SetupMission("CAMP001"); }, [] {
            FreeComponentData();
            MissionFlowFree();
            ResetObjectLists();
        });
        return true;
    }();
    (void)ready;
}

// A chunked image of one chunk with the input as its bytes, and the end
// chunk, as a mission file holds it.
inline std::string OneChunkImage(const char* id, const uint8_t* data, size_t size) {
    return IffWriter().chunk(id, std::string(reinterpret_cast<const char*>(data), size)).chunk("END ", std::string()).image();
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The input's file of `files` written in its place while `read` runs, then
// the original put back. The input replaces the file whose first four bytes
// it shares (each file when several do); with no such file, the one its size
// picks.
template <class F, class R>
void WithInputFile(const std::vector<std::string>& files, const uint8_t* data, size_t size, F read, R reset) {
    static std::vector<std::string> originals;
    if (originals.empty())
        for (const std::string& f : files) originals.push_back(ReadAll(f));
    std::vector<size_t> chosen;
    for (size_t i = 0; i < files.size(); ++i)
        if (size >= 4 && originals[i].size() >= 4 && std::memcmp(originals[i].data(), data, 4) == 0) chosen.push_back(i);
    if (chosen.empty()) chosen.push_back(size % files.size());
    for (size_t i : chosen) {
        WriteFile(files[i].c_str(), data, size);
        Run([&] { read(); }, [&] { reset(); });
        WriteFile(files[i].c_str(), originals[i]);
    }
}

// The world as the mission's set-up leaves it for the object load: the
// render objects of the last load destroyed, every kind's slots and every
// component pool empty, the object lists cleared. Without it the pools stay
// full from earlier inputs and a later input's objects are never made.
inline void ClearLoadedWorld() {
    for (AppearanceSlot& s : aAppearance)
        if (s.link.slotIndex != -1) appear_Free(&s);
    ClearObjectKinds();
    InitComponentModules();
    ResetObjectLists();
    PendingCount = LiveCount = ObjectCount = UpdateCount = 0;
}

// A digest of the loaded world: the object lists, the manager's counts and
// which appearance slots are taken.
inline uint64_t WorldDigest() {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](const void* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    };
    mix(ObjectList, sizeof ObjectList);
    mix(CreationList, sizeof CreationList);
    mix(aMissileObjectList, sizeof aMissileObjectList);
    const int32_t counts[] = {PendingCount, LiveCount, ObjectCount, UpdateCount};
    mix(counts, sizeof counts);
    for (const AppearanceSlot& a : aAppearance) mix(&a.link.slotIndex, sizeof a.link.slotIndex);
    return h;
}

// The object load (and the object manager's first update), then `then`
// when given; undone by UnloadWorld.
// The mission's random seed comes from the clock at set-up; a fixed one makes
// an input's run the same in every process, so a finding replays as found.
constexpr int32_t kFuzzSeed = 0x1234;

inline void LoadWorld(void (*then)()) {
    RecordingSeed = kFuzzSeed;
    InitUpdateList();
    LoadMissionObjects();
    UpdateObjectManager();
    if (then) then();
}

inline void UnloadWorld() {
    FreeComponentData();
    ClearLoadedWorld();
}

// For files only the object load reads: the engine and the mission's set-up
// done once per process, then per input the object load alone over the
// input's file, and the world unloaded after it. After the second and the
// 50th input the demo files are loaded once more: both worlds must be the
// same, or what inputs leave behind changes later loads. (Not earlier: the
// engine reads its models again in the second load of a process, the first
// one that libFuzzer counts, and that coverage must stay an input's.)
inline void ObjectLoadInput(const std::vector<std::string>& files, const uint8_t* data, size_t size,
                            void (*then)() = nullptr) {
    StartDemoEngine();
    SetUpDemoMissionOnce();
    WithInputFile(files, data, size, [then] { LoadWorld(then); }, UnloadWorld);
    // The demo files' world after the second input and after the 50th.
    static int inputs = 0;
    static uint64_t first = 0;
    if (++inputs != 2 && inputs != 50) return;
    uint64_t digest = 1;
    Run([then, &digest] {
        LoadWorld(then);
        digest = WorldDigest();
    }, UnloadWorld);
    if (inputs == 2) first = digest;
    if (digest == 1 || digest != first) {
        std::fprintf(stderr, "the demo files' object load failed, or left the world different for the next load\n");
        std::abort();
    }
}

// For the type tables: the mission's set-up done once per process, then per
// input the tables read again over the input's file as the set-up reads them
// (with the gravity it puts in force first), the object load after them (it
// reads weapon.iff's templates), and the world unloaded. A load that
// completes writes every record of every table, so a table an earlier input
// left half read is never what a later one uses.
inline void TypeTablesInput(const std::vector<std::string>& files, const uint8_t* data, size_t size) {
    SetUpDemoMissionOnce();
    WithInputFile(files, data, size, [] {
        LoadTypeTables(kSetupGravity);
        LoadWorld(nullptr);
    }, UnloadWorld);
}

// The mission-wide values a mission file's chunks set (GMST, ENVI, AIRS,
// ARTS, FARP, LINE, PROG), as a process holds them before its first set-up:
// a chunk an input lacks leaves them as they were, and they must not be an
// earlier input's.
struct MissionWideValues {
    MissionGmst gmst = Gmst;
    int32_t holdFlag = GmstHoldFlag, worldSize = WorldSize;
    MissionEnvironment environment = Environment;
    AirStrikeSettings airStrike = AirStrike;
    ArtilleryStrikeSettings artillery = ArtilleryStrike;
    FrontLine frontLine = gFrontLine;

    void Restore() const {
        Gmst = gmst;
        GmstHoldFlag = holdFlag;
        WorldSize = worldSize;
        Environment = environment;
        AirStrike = airStrike;
        ArtilleryStrike = artillery;
        gFrontLine = frontLine;
        ResetLandingZoneService();
        if (MissionProg.data) FreeNamed(MissionProg.data, "progchunk.data");
        MissionProg = {};
        LoadAIPrograms(&MissionProg);
    }
};

// For mission files: the set-up done once per process (settings, names,
// folders, type tables), then per input the mission-wide values put back as
// a new process holds them and the input read as the set-up reads its
// mission file (the gravity, fade and time compression it puts in force, the
// FARPs and the front line emptied, then the chunks), the object load after
// it, and the world unloaded.
inline void MissionFileInput(const std::string& file, const uint8_t* data, size_t size) {
    static const MissionWideValues fresh;
    SetUpDemoMissionOnce();
    WithInputFile({file}, data, size, [] {
        fresh.Restore();
        Environment.gravity = kDefaultGravity;
        ReadMissionFile(MissionFilePath());
        LoadWorld(nullptr);
    }, [] {
        FreeComponentData();
        MissionFlowFree();
        ClearLoadedWorld();
    });
}

}  // namespace fuzz
