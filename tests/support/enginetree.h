// A small engine tree written into the current directory and started as the
// game starts the engine: the .ini, the main MDF (one identity haze table and
// the filter tables), the world and shade files, and a folder of appearance
// files. Appearances are added as SPLY or MPLY files by name.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/texwriters.h"
#include "engine/oa/iff/writers.h"
#include "engine/oa/oa/modelwrite.h"
#include "engine/rendpub.h"
#include "tests/support/tempdir.h"
#include "tools/mkworld/engineworld.h"

inline std::vector<uint8_t> GreyPalette8() {
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; ++i) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<uint8_t>(i);
    return p;
}

class EngineTree {
public:
    static constexpr char kIni[] =
        "[RendPub]\nMDFFile=main.mdf\nWorldFile=world.iff\nVFXShade=vfxshade.shd\nAppearancePath=appr\n\n"
        "[RenderSystem]\nInitHandles=16\nHeapSize=1048576\n\n"
        "[CTS]\nNum256Buffers=0\nNum128Buffers=0\nNum64Buffers=0\nNum32Buffers=1\n\n"
        "[Haze]\nNumHazeTables=1\nMaxHazeDistance=400000\n\n"
        "[VFXOASystem]\nNumLODs=1\nUseShadows=1\nDefaultShadowWidth=8\nDefaultShadowRecalcRate=3\n";

    // Writes the tree; `extraIni` is appended to the .ini.
    explicit EngineTree(const std::string& extraIni = "") {
        dir.write("engine.ini", std::string(kIni) + extraIni);
        MdfWriter w;
        std::array<uint8_t, 256> haze{};
        for (int i = 0; i < 256; ++i) haze[i] = static_cast<uint8_t>(i);
        AddHazeTables(w, "CM_HAZ__", {haze});
        w.Add("VFXFILTR", mkworld::FilterTablesChunk(GreyPalette8().data()));
        w.Add("END     ", std::vector<uint8_t>{0});
        w.WriteFile("main.mdf");
        dir.write("world.iff", Bytes(mkworld::WorldFileBytes()));
        dir.write("vfxshade.shd", Bytes(mkworld::ShadeFileBytes(GreyPalette8().data())));
    }

    // The engine's set-up as the game runs it.
    void Start() {
        RendPub_Init("engine.ini", 0);
        RendPub_InitObjectSystem("engine.ini");
    }

    void AddAppearance(const std::string& id, const ModelBuilder& model) {
        dir.write("appr/" + id + ".iff", Bytes(model.SplyFile()));
    }
    void AddAppearance(const std::string& id, const std::vector<uint8_t>& bytes) {
        dir.write("appr/" + id + ".iff", Bytes(bytes));
    }

    static std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

    TempDir dir;
};
