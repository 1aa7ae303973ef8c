// The render engine's start-up in the demo tree from the engine's settings
// file (resource files, render system, haze, textures, terrain, sky, objects,
// and the world file it names) read as the flight's start-up reads it, then
// two frames of a camera drawing objects, bitmaps and the sky with the image
// on (terrain drawing spends its time unpacking textures: left out to keep
// the target fast). The input replaces the settings file. The world file is
// world_fuzz's.
// seeds: bin/DEMO.ini
// max_len: 4096
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/rendpub.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/tmesh.h"
#include "tests/fuzz/missionload.h"
#include "tools/mkworld/palette.h"

namespace {

// The demo's resource file without the terrain blocks' meshes, height and
// class fields (13,824 of its 13,960 chunks, 21 MB of its 25), which only
// drawing the terrain reads: the settings name it, and each input opens it and
// reads its directory again, which for the whole file took a third of the
// target's time. The chunks kept stay in their order, so the directory is
// sorted on reading as the whole file's is.
void ShrinkResourceFile() {
    static const bool made = [] {
        const std::string path = std::string("../data/terrain/") + mkworld::kEngineName + ".mdf";
        const std::string small = path + ".small";
        fuzz::RemoveFile(small.c_str());
        const bool written = fuzz::Run([&] {
            MDF large(path.c_str());
            large.ReadDirectory();
            MDF out;
            out.Create(small.c_str());
            std::vector<uint8_t> bytes;
            for (uint32_t i = 0; i < large.directory.num_chunks; ++i) {
                const char* name = large.directory.dir_entries[i].name;
                const std::string kind(name, 3);
                if (kind == "M__" || kind == "H__" || kind == "Y__") continue;
                bytes.resize(large.directory.SizeAt(int(i)));
                FILE* f = large.SeekChunkByIndex(int(i), 1);
                if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
                out.AddChunk(name, uint32_t(bytes.size()), bytes.data(), 0);
            }
        });
        if (!written || std::rename(small.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "the small resource file was not written\n");
            std::abort();
        }
        return true;
    }();
    (void)made;
}

std::vector<uint8_t> pixels(320 * 240);
RenderCamera* camera = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterDemoTree();
    ShrinkResourceFile();
    fuzz::WrittenFilesSettle();
    static const std::string ini = std::string(mkworld::kEngineName) + ".ini";
    static const std::string original = fuzz::ReadAll(ini);
    fuzz::WriteFile(ini.c_str(), data, size);
    static bool completed;
    completed = false;
    fuzz::Run([] {
        error_reporter = ErrorReporter();
        const char* name = ini.c_str();
        RendPub_Init(name, 0);
        RendPub_InitTerrain(name);
        RendPub_InitSky(name);
        RendPub_InitObjectSystem(name);
        RendPub_InitBitmaps(name, 0);
        fuzz::DrawDemoFrames(pixels.data(), &camera);
        completed = true;
    }, [] {
        if (camera) RendPub_DestroyCamera(camera);
        camera = nullptr;
        RendPub_FreeAllObjects();
        // The mesh pool (6 MB, made zero when it is made) is kept for the next
        // input, as the program keeps it for its one map, unless a stop left
        // records of it in use.
        if (completed || TMesh::InUse() == 0) TMap::ReleaseMap();
        else TMap::Shutdown();
        RendPub_FreeMDF();
    });
    fuzz::WriteFile(ini.c_str(), original);
    return 0;
}
