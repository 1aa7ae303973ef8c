// Shared by the targets for the files the mission set-up and load read
// (the mission file, CNTRL.DAT, the type tables, the component data): the
// demo tree is written once into the target's folder, each input takes the
// place of one of the target's files, and the program's own set-up and
// object load run over the tree as `flight NULL CAMP001` does.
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

#include "god/flow.h"
#include "god/missload.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "legos/lego.h"
#include "tests/fuzz/fuzz.h"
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

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Paths relative to the tree's bin folder. The input replaces the file whose
// first four bytes it shares (each file when several do); with no such file,
// the one its size picks.
inline void MissionLoadInput(const std::vector<std::string>& files, const uint8_t* data, size_t size) {
    EnterDemoTree();
    static std::vector<std::string> originals;
    if (originals.empty())
        for (const std::string& f : files) originals.push_back(ReadAll(f));
    std::vector<size_t> chosen;
    for (size_t i = 0; i < files.size(); ++i)
        if (size >= 4 && originals[i].size() >= 4 && std::memcmp(originals[i].data(), data, 4) == 0) chosen.push_back(i);
    if (chosen.empty()) chosen.push_back(size % files.size());
    for (size_t i : chosen) {
        WriteFile(files[i].c_str(), data, size);
        Run([] {
            SetupMission("CAMP001");
            InitUpdateList();
            LoadMissionObjects();
            UpdateObjectManager();
        }, [] {
            FreeComponentData();
            MissionFlowFree();
            ResetObjectLists();
        });
        WriteFile(files[i].c_str(), originals[i]);
    }
}

}  // namespace fuzz
