// A fresh demo tree written by mkworld into a temporary folder, with the
// tree's bin folder as the working directory, as flight and tutor run in it;
// StartTerrain loads the tree's terrain as the engine's map and starts the
// engine's object system, as the game's start-up does.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/oa/vfxoa.h"
#include "engine/render/systems.h"
#include "engine/rendpub.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/missload.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "platform/random.h"
#include "legos/lego.h"
#include "god/startup.h"
#include "engine/terrain/tmap.h"
#include "god/sprite.h"
#include "god/tracer.h"
#include "legos/appear/appear.h"
#include "legos/mcontrol/cmsrmcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "objects/missile.h"
#include "platform/langtext.h"
#include "platform/profile.h"
#include "tools/mkworld/palette.h"
#include "tests/support/tempdir.h"
#include "tools/mkworld/world.h"

namespace demotree {

// Writing the tree costs over a second of work (several under the sanitizers),
// and most test processes need one. The first process of a test binary writes
// it once into a folder next to the binary, named after the binary's time and
// size so that a rebuilt binary (whose mkworld may differ) never sees an old
// tree; later processes copy it. Any trouble with the cache falls back to
// writing the tree directly.
inline bool CachedTree(std::filesystem::path* tree) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    struct stat st {};
    if (ec || stat(exe.c_str(), &st) != 0) return false;
    const fs::path cache = exe.parent_path() / "demotree-cache";
    const std::string key = std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + "." +
                            std::to_string(static_cast<long long>(st.st_mtim.tv_nsec)) + "." +
                            std::to_string(static_cast<long long>(st.st_size));
    *tree = cache / key;
    if (fs::exists(*tree / ".complete", ec)) return true;
    fs::create_directories(cache, ec);
    if (ec) return false;
    const fs::path work = cache / (key + ".tmp." + std::to_string(getpid()));
    fs::remove_all(work, ec);
    std::string error;
    if (!mkworld::WriteWorld(work.string(), &error)) {
        fs::remove_all(work, ec);
        return false;
    }
    std::FILE* mark = std::fopen((work / ".complete").c_str(), "wb");
    if (!mark) return false;
    std::fclose(mark);
    fs::rename(work, *tree, ec);
    if (ec) fs::remove_all(work, ec);  // another process was first: use its tree
    // Trees of earlier builds are dropped once nothing could still be copying them.
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_entry& e : fs::directory_iterator(cache, ec)) {
        if (e.path().filename() == key) continue;
        std::error_code age;
        const auto when = e.last_write_time(age);
        if (!age && now - when > std::chrono::minutes(30)) fs::remove_all(e.path(), age);
    }
    return fs::exists(*tree / ".complete", ec);
}

inline bool Write(const std::string& dest, std::string* error) {
    namespace fs = std::filesystem;
    fs::path tree;
    if (CachedTree(&tree)) {
        std::error_code ec;
        fs::copy(tree, dest, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (!ec) {
            fs::remove(fs::path(dest) / ".complete", ec);
            return true;
        }
    }
    return mkworld::WriteWorld(dest, error);
}

// Writes the tree into `dir` and makes its bin folder the working directory;
// `old` keeps the directory to go back to.
inline ::testing::AssertionResult Enter(const std::string& dir, std::string* old) {
    std::string error;
    if (!Write(dir, &error)) return ::testing::AssertionFailure() << error;
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return ::testing::AssertionFailure() << "no working directory";
    *old = buf;
    if (chdir((dir + "/bin").c_str()) != 0) return ::testing::AssertionFailure() << "cannot enter " << dir << "/bin";
    return ::testing::AssertionSuccess();
}

}  // namespace demotree

class DemoTreeTest : public ::testing::Test {
protected:
    // What the demo mission's set-up and the cockpit fixtures change (the
    // data paths, the mission's settings and directories) is put back
    // afterwards, so no later test in the process runs with it (the sprite
    // slots of the settings would have it make bitmaps without an engine).
    void SetUp() override {
        std::memcpy(savedFont_, PathFont, sizeof savedFont_);
        std::memcpy(savedFlyart_, PathFlyart, sizeof savedFlyart_);
        savedSettings_ = Settings;
        savedDirs_ = MissionDirs;
        savedEnvironment_ = Environment;
        // The mission's switches (the engine running, the master arm, the
        // hold on the enemy's fire) start as a fresh program has them,
        // whatever an earlier test flew or loaded, and are put back after.
        savedGmst_ = Gmst;
        savedHold_ = GmstHoldFlag;
        Gmst = MissionGmst{};
        GmstHoldFlag = 0;
        // A fixture of single component files may have pointed the texts
        // at its own folder; the tree keeps them where the program looks.
        savedTextDir_ = TextDirectory();
        SetTextDirectory("..\\data\\iff\\");
        // The component files, too, are read where the program reads them.
        LegoSetDataDirectory("..\\data\\iff\\");
        // The mission starts from the program's first frame step and an
        // unread control file (its loadout is the demo's), whatever an
        // earlier test flew or loaded.
        FrameLoopReset();
        gControlBlock = ControlBlock{};
        // The random sequence, too, starts where a fresh program starts it,
        // and a mission loaded here seeds it as a fresh program's first
        // mission would (an earlier test may have started a run, which takes
        // its seed from the clock).
        GameSeed(1);
        RecordingSeed = 0;
        ASSERT_TRUE(demotree::Enter(dir_.path(), &old_));
    }
    void TearDown() override {
        std::memcpy(PathFont, savedFont_, sizeof savedFont_);
        std::memcpy(PathFlyart, savedFlyart_, sizeof savedFlyart_);
        Settings = savedSettings_;
        MissionDirs = savedDirs_;
        Environment = savedEnvironment_;  // the mission's gravity and wind
        Gmst = savedGmst_;
        GmstHoldFlag = savedHold_;
        SetTextDirectory(savedTextDir_.c_str());
        if (engine_) {
            for (SpriteEffect& s : Sprites)
                if (s.renderObject) RemoveBitmap(s.renderObject);
            // A burning wreck's smoke would go on puffing into the next
            // test's frames, with no engine to draw it.
            for (SmokeEmitter& e : SmokeEmitters) e = SmokeEmitter{};
            // Tracers in flight hold render objects destroyed below: a later
            // test's frame would place them.
            for (TracerRecord& t : Tracers) t = TracerRecord{};
            // So do the chaff and flares' sprites, removed above.
            cmsrmcon_Init();
            // The units' objects and their loaded appearances live in the
            // engine's heap: a later test that starts an engine of its own
            // must not find them.
            for (AppearanceSlot& a : aAppearance)
                if (a.link.slotIndex != -1) appear_Free(&a);
            while (VFXOA::references) RendPub_DestroyObject(VFXOA::references);
            while (VFXOA::records) VFXOA::Delete(VFXOA::records);
            TMap::Shutdown();
            RendPub_FreeMDF();
            engine_ = false;
        }
        if (chdir(old_.c_str()) != 0) std::abort();
    }
    void StartTerrain() {
        const std::string ini = std::string(mkworld::kEngineName) + ".ini";
        RendPub_Init(ini.c_str(), 0);
        RendPub_InitTerrain(ini.c_str());
        RendPub_InitBitmaps(ini.c_str(), 0);
        // The units' objects come from the tree's appearances, as in the game.
        RendPub_InitObjectSystem(ini.c_str());
        engine_ = true;
    }

    // The demo campaign's first mission loaded with its objects made, as the
    // mission set-up leaves it (the player's cockpit reads its fonts and art).
    void LoadDemoMission() {
        std::snprintf(PathFont, sizeof PathFont, "..\\data\\fonts");
        std::snprintf(PathFlyart, sizeof PathFlyart, "..\\data\\art");
        SetupMission("CAMP001");
        StartTerrain();
        InitUpdateList();
        LoadMissionObjects();
        UpdateObjectManager();
    }

    // A unit of the loaded mission by its mission ID.
    static WorldObject* Unit(int32_t id) {
        WorldObject* o = FindObjectById(id);
        EXPECT_NE(o, nullptr) << "mission id " << id;
        return o;
    }
    // Missiles in flight that `launcher` sent.
    static int MissilesFrom(const WorldObject* launcher) {
        int n = 0;
        for (const MissileSlot& m : MissileSlots)
            n += m.slotIndex != -1 && m.movement && m.movement->launcher == launcher;
        return n;
    }

    TempDir dir_{false};
    std::string old_;
    std::string savedTextDir_;
    bool engine_ = false;
    char savedFont_[sizeof PathFont] = {};
    char savedFlyart_[sizeof PathFlyart] = {};
    MissionSettings savedSettings_{};
    MissionDirectories savedDirs_{};
    MissionEnvironment savedEnvironment_{};
    MissionGmst savedGmst_{};
    int32_t savedHold_ = 0;
};
