// Pixel mapping tables read from resource-file chunks.
#include "engine/bitmap/pixmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/oa/iff/mdf.h"
#include "engine/oa/iff/writers.h"
#include "engine/render/errors.h"
#include "tests/support/tempdir.h"

namespace {

// A mapping chunk: kinds, then a name per colour.
ChunkData Mapping(const std::vector<std::pair<int, std::string>>& tabled, size_t cut = 0) {
    // A full chunk is 256 kind bytes followed by 256 names of 8 bytes, 2304 bytes in all.
    std::vector<uint8_t> kinds(256, 0), names(256 * 8, 0);
    // Colour 0 gets a kind other than kPixelMapTable and no name, so the tests can check that such
    // a kind loads no table.
    kinds[0] = 1;
    for (const auto& [c, name] : tabled) {
        kinds[static_cast<size_t>(c)] = kPixelMapTable;
        // Shorter names stay zero-padded; one of eight characters, such as TABLE003, fills its
        // field with no terminator.
        std::memcpy(names.data() + 8 * c, name.data(), std::min<size_t>(8, name.size()));
    }
    std::vector<uint8_t> all = kinds;
    all.insert(all.end(), names.begin(), names.end());
    // The cut comes off the names at the end and must not exceed 2304, or the unsigned size wraps.
    all.resize(all.size() - cut);
    ChunkData d;
    d.Raw(all.data(), all.size());
    return d;
}

// Entry i holds i + add modulo 256, so one lookup tells which table was loaded: entry 10 is 11
// with add 1 and 17 with add 7.
ChunkData Table(uint8_t add) {
    ChunkData d;
    for (int i = 0; i < 256; ++i) d.U8(static_cast<uint8_t>(i + add));
    return d;
}

class PixelMappingTest : public ::testing::Test {
protected:
    void SetUp() override { error_reporter = ErrorReporter(); }
    TempDir dir;
};

TEST_F(PixelMappingTest, ReadsKindsAndTheTablesOfKindTwo) {
    MdfWriter w;
    // Colour 200's name has a control byte at position 5: the rest is blanks.
    std::string odd = "TBLX";
    odd += 'Y';
    odd += '\x01';
    odd += "ZZ";
    // The ZZ after the control byte must be dropped, since the table is stored as TBLXY.
    w.Add("MAPPING0", Mapping({{3, "TABLE003"}, {200, odd}}));
    w.Add("TABLE003", Table(1));
    w.Add("TBLXY", Table(7));
    ASSERT_TRUE(w.WriteFile("res.mdf"));
    MDF m("res.mdf");
    m.ReadDirectory();
    PixelMapping p;
    p.Read(&m, "MAPPING0");
    EXPECT_EQ(p.kinds[0], 1);
    EXPECT_EQ(p.kinds[3], kPixelMapTable);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(p.tables[c] != nullptr, c == 3 || c == 200) << c;
    EXPECT_EQ(p.tables[3][10], 11);
    EXPECT_EQ(p.tables[200][10], 17);
}

TEST_F(PixelMappingTest, AMappingWithoutTablesOwnsNone) {
    MdfWriter w;
    w.Add("PLAIN", Mapping({}));
    ASSERT_TRUE(w.WriteFile("res.mdf"));
    MDF m("res.mdf");
    m.ReadDirectory();
    PixelMapping p;
    p.Read(&m, "PLAIN");
    for (uint8_t* t : p.tables) EXPECT_EQ(t, nullptr);
}

TEST_F(PixelMappingTest, ShortChunksAreReadErrorsEvenInsideTheFile) {
    {
        MdfWriter w;
        // With NEXT behind it, reading all 2304 bytes would not hit the end of the file; the
        // chunk's own 2296 bytes must set the limit.
        w.Add("SHORT", Mapping({}, 8));   // one name short; another chunk follows
        w.Add("NEXT", Table(0));
        ASSERT_TRUE(w.WriteFile("short.mdf"));
        MdfWriter t;
        t.Add("MAP", Mapping({{9, "TINY"}}));
        t.Add("TINY", ChunkData().U32(1));
        t.Add("AFTER", Table(0));
        ASSERT_TRUE(t.WriteFile("table.mdf"));
    }
    struct Case {
        const char* file;
        const char* chunk;
        const char* message;
    };
    for (const Case& k : {Case{"short.mdf", "SHORT", "Error reading file"}, Case{"table.mdf", "MAP", "Error reading file"},
                          Case{"table.mdf", "NOSUCH", "FILE ERROR"}}) {
        // EXPECT_EXIT runs this in a child process, so the exit leaves the loop free to try the
        // next case.
        auto read = [&] {
            MDF m(k.file);
            m.ReadDirectory();
            PixelMapping p;
            p.Read(&m, k.chunk);
        };
        EXPECT_EXIT(read(), ::testing::ExitedWithCode(1), k.message) << k.chunk;
    }
}

}  // namespace
