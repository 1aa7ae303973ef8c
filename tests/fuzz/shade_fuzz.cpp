// The engine's shade tables (vfxshade.shd, which the world file's PALT asks
// for): read as the engine's start-up reads them, then the demo tree's
// appearance models drawn lit with them at several depths.
// max_len: 8192
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/oa/iff/basefile.h"
#include "engine/oa/oa/appearance.h"
#include "engine/render/colour.h"
#include "tests/fuzz/missionload.h"
#include "tests/support/modelfix.h"

namespace {

struct DemoModel {
    std::unique_ptr<MemoryForm> form;
    std::unique_ptr<Appearance> appearance;
};

// A few of the demo tree's models, loaded once.
std::vector<DemoModel>& Models() {
    static std::vector<DemoModel> models = [] {
        std::vector<DemoModel> m;
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator("../data/appearnc")) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        for (const std::string& f : files) {
            if (m.size() == 3) break;
            const std::string bytes = fuzz::ReadAll(f);
            DemoModel one;
            one.form = std::make_unique<MemoryForm>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            one.appearance.reset(CreateAppearance(one.form->file, "FUZZAPP0"));
            if (!one.appearance || one.appearance->LoadFrom(one.form->file) != 0) continue;
            m.push_back(std::move(one));
        }
        return m;
    }();
    return models;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterDemoTree();
    static ModelFixture* fixture = [] {
        auto* f = new ModelFixture;
        // The tables come from the file from here on.
        std::free(shade_tables.tables);
        shade_tables.tables = nullptr;
        shade_tables.count = 0;
        return f;
    }();
    static const bool loaded = fuzz::Run([] { Models(); });
    if (!loaded || Models().empty()) __builtin_trap();
    fuzz::WriteFile("vfxshade.shd", data, size);
    fuzz::Run([] {
        BaseFile shade;
        if (!shade.Open("vfxshade.shd", BaseFile::READ, 0)) return;
        shade_tables.Load(shade);
        shade.Close();
        for (DemoModel& m : Models())
            for (int32_t depth : {300, 3000, 30000}) {
                fixture->Clear();
                fixture->DrawObject(*m.appearance, kFixIdentity, FixVector{0, depth, 0});
            }
    });
    return 0;
}
