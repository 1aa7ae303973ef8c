/*
 * Pins down the byte format of shapes and the answers of the functions that build, look up and
 * check tables of them. Small text pictures become records, records are joined into a table file
 * in memory, and the table functions are then asked about shapes by index. Two kinds of table are
 * used: one accepted by ShapeTableOpen, and one laid over raw bytes by hand, where the functions
 * have to reject bad data themselves. The colour remap set through SetShapeRemap outlives a call,
 * so a test that changes it puts zeros back before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/shape.h"
#include "graphics/shapedraw.h"
#include "graphics/shapewrite.h"
#include "tests/support/shapes.h"
#include "tests/support/tempdir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The row codes of a record, after its 24-byte header.
Bytes Codes(const Bytes& record) { return Bytes(record.begin() + 24, record.end()); }

// Builds the value from single bytes, so it needs no alignment and gives the same result on a host
// of either byte order. Each byte is widened to unsigned before its shift, which keeps a top byte
// of 0x80 or more from overflowing a signed int; four 0xFF bytes come back as -1.
int32_t S32(const Bytes& b, size_t at) {
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

// The low bit of a code picks its kind and the remaining bits give the length: 6 is a run of three
// pixels of the one colour that follows, 5 is two literal colours. Code 1 is a skip with its count
// in the next byte, and 0 ends the row. Transparent pixels after the last opaque one get no code.
TEST(ShapeEncoder, RowCodes) {
    // A pair at the start of a stretch becomes a run, but a pair inside a literal stays there:
    // "5667" takes 6 bytes as one literal and would take 7 as literal, run, literal. Three equal
    // pixels do break a literal, as "1233345" shows.
    struct Case {
        std::string row;
        Bytes codes;
    } cases[] = {
        {"557778", {4, 5, 6, 7, 3, 8, 0}},
        {"5667", {9, 5, 6, 6, 7, 0}},
        {"...9..", {3, 9, 0}},            // the leading skip is the bounds' job
        {"9..5.", {3, 9, 1, 2, 3, 5, 0}},
        {"1233345", {5, 1, 2, 6, 3, 5, 4, 5, 0}},
        {"55", {4, 5, 0}},
        {"5", {3, 5, 0}},
    };
    for (const Case& k : cases) {
        const Bytes record = RecordOf({k.row});
        EXPECT_EQ(Codes(record), k.codes) << k.row;
        // With a null output PaneToShape only measures, and the size it returns has to match what
        // the real encoding produces, since a caller can allocate from it.
        EXPECT_EQ(PaneToShape(&Picture({k.row})->pane, 0, 0, 0, nullptr), int32_t(record.size())) << k.row;
    }
}

TEST(ShapeEncoder, LongRunsAreSplit) {
    // Skips against the row's first opaque column need a pixel left of them.
    std::string row = "1" + std::string(300, '.') + "4";
    // A skip count is one byte, so 300 transparent pixels become 255 + 45.
    Bytes codes = Codes(RecordOf({row}));
    EXPECT_EQ(codes, (Bytes{3, 1, 1, 255, 1, 45, 3, 4, 0}));
    codes = Codes(RecordOf({std::string(300, '7')}));
    // A run code is twice its length and must fit a byte, so 127 pixels is the longest run: 300 =
    // 127 + 127 + 46, and 46 * 2 = 92.
    EXPECT_EQ(codes, (Bytes{254, 7, 254, 7, 92, 7, 0}));
    std::string literal;
    // Alternating colours leave nothing to run together, so this is one long literal. It splits
    // into 127 pixels under code 255 (2 * 127 + 1) and the last 3 under code 7, which puts the
    // second code at index 128.
    for (int i = 0; i < 130; ++i) literal += (i & 1) ? '1' : '2';
    codes = Codes(RecordOf({literal}));
    ASSERT_EQ(codes.size(), 1u + 127 + 1 + 3 + 1);
    EXPECT_EQ(codes[0], 255);
    EXPECT_EQ(codes[128], 7);
    EXPECT_EQ(codes.back(), 0);
}

TEST(ShapeEncoder, HeaderBoundsAndEmptyPane) {
    auto c = Picture({"....", ".12.", "..3.", "...."});
    // The hot spot passed below is relative to the pane, so 2,1 here is window column 1, row 1.
    // The source size is the difference of the corners, 3 - (-1) = 4 by 3, not a count of pixels.
    Pane p{&c->window, -1, 0, 3, 3};  // one column off the window
    const Bytes r = ShapeRecordFromPane(&p, 0, 2, 1);
    EXPECT_EQ(S32(r, 0), (4 << 16) | 3);                 // source size from the pane's corners
    EXPECT_EQ(S32(r, 4), (2 << 16) | 1);                 // hot spot
    EXPECT_EQ(S32(r, 8), 0);                             // window column 1 less the hot spot's 1
    EXPECT_EQ(S32(r, 12), 0);
    EXPECT_EQ(S32(r, 16), 1);
    EXPECT_EQ(S32(r, 20), 1);
    EXPECT_EQ(Codes(r), (Bytes{5, 1, 2, 0, 1, 1, 3, 3, 0}));

    auto blank = Picture({"...", "..."});
    // A picture without opaque pixels still gives a record, but only its header. Its emptiness is
    // told by a right bound below the left one and a bottom bound above the top one.
    const Bytes e = ShapeRecordFromPane(&blank->pane, 0, 1, 1);
    ASSERT_EQ(e.size(), 24u);
    EXPECT_LT(S32(e, 16), S32(e, 8));
    EXPECT_LT(S32(e, 20), S32(e, 12));
    Pane inverted{&blank->window, 2, 1, 0, 0};
    EXPECT_EQ(PaneToShape(&inverted, 0, 0, 0, nullptr), kEmptyPane);
}

// ShapeCount and the lookups check the tag, while ShapeTableCount and ShapeDraw do not, so the
// same altered bytes give different answers below. The fourth tag character is a variant, and 'x'
// is accepted there.
TEST(ShapeTable, TagCheck) {
    TestTable t({Entry(RecordOf({"1"}))}, 'x');
    // Starts at a value no table here has, so the 1 must have been written by the call.
    uint32_t count = 99;
    EXPECT_EQ(ShapeCount(&count, &t.table), 1u);
    EXPECT_EQ(count, 1u);
    ShapeHandle h;
    EXPECT_EQ(fShapeFindX(&h, &t.table, 0), 1);

    Bytes wrong = t.bytes;
    wrong[2] = '2';
    EXPECT_EQ(ShapeTableOpen(&t.table, wrong.data(), uint32_t(wrong.size())), kBadShape);
    // A table laid over the bytes by hand still answers, with the not-found results.
    ShapeTable raw{wrong.data(), uint32_t(wrong.size()), 0, 0};
    EXPECT_EQ(ShapeCount(&count, &raw), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ShapeTableCount(&raw), 1u);
    EXPECT_EQ(fShapeFindX(&h, &raw, 0), 0);
    EXPECT_EQ(h.found, 0);
    ShapeInfo info;
    // Filled with junk first, so the zero and null seen afterwards must have been written by the
    // refused call and not left over.
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(ShapeInfoGet(&info, &raw, 0), 0);
    EXPECT_EQ(info.valid, 0);
    EXPECT_EQ(info.record, nullptr);
    // Both pointers start out non-null for the same reason: a refused ShapeEntry has to clear
    // them.
    uint8_t* colours = &wrong[0];
    uint8_t* record = &wrong[0];
    ShapeEntry(&colours, &record, &raw, 0);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(colours, nullptr);
    // The drawing does not look at the tag.
    Canvas c(3, 3);
    EXPECT_EQ(ShapeDraw(&c.pane, &raw, 0, 1, 1), 0);
    EXPECT_EQ(c.At(1, 1), 1);
}

// With two shapes, 2 is the first index past the end and -1 the last before the start. Functions
// that return a status answer kBadShape, while lookups and sizes answer 0.
TEST(ShapeTable, IndexCheck) {
    TestTable t({Entry(RecordOf({"1"})), Entry(RecordOf({"2"}))});
    ShapeHandle h;
    EXPECT_EQ(fShapeFindX(&h, &t.table, 1), 1);
    EXPECT_EQ(fShapeFindX(&h, &t.table, 2), 0);
    EXPECT_EQ(fShapeFindX(&h, &t.table, -1), 0);
    ColourListRef ref;
    EXPECT_EQ(ShapeColourList(&ref, &t.table, 2), 0);
    EXPECT_EQ(ref.kind, 0);
    Canvas c(3, 3);
    EXPECT_EQ(ShapeDraw(&c.pane, &t.table, 2, 1, 1), kBadShape);
    EXPECT_EQ(ShapeDraw(&c.pane, &t.table, -1, 1, 1), kBadShape);
    EXPECT_EQ(ShapeSize(&t.table, 7), 0u);
    int32_t box[4] = {1, 1, 1, 1};
    EXPECT_EQ(ShapeBounds(&t.table, 9, 0, 0, 0, box), kBadShape);
    // A refused call still overwrites the box, so a caller that ignores the result gets zeros
    // instead of its old numbers.
    EXPECT_EQ(box[2], 0);
}

TEST(ShapeTable, PlacementFromWordsOrBounds) {
    // The opaque pixels cover columns 2-3 and rows 1-2; less the hot spot 1,2 that gives the
    // bounds noted here.
    ShapeFileEntry e = Entry(RecordOf({"....", "..12", "..3."}, 1, 2));  // bounds (1, -1)-(2, 0)
    e.placeX = -40;
    e.placeY = 77;
    // Variant '1' carries explicit placement words in the file. For '0' the handle places the
    // shape at its top left bound, 1,-1, while the info adds the hot spot to it: 1 + 1 = 2 and 2 -
    // 1 = 1.
    for (char variant : {'1', '0'}) {
        TestTable t({e}, variant);
        ShapeHandle h;
        ASSERT_EQ(fShapeFindX(&h, &t.table, 0), 1);
        ShapeInfo info;
        ASSERT_EQ(ShapeInfoGet(&info, &t.table, 0), 1);
        EXPECT_EQ(h.hotX, 1);
        EXPECT_EQ(h.hotY, 2);
        EXPECT_EQ(h.table, &t.table);
        EXPECT_EQ(info.width, 2);
        EXPECT_EQ(info.height, 2);
        EXPECT_EQ(info.x1, 2);
        EXPECT_EQ(info.y1, 0);
        EXPECT_EQ(info.reserved[4], 0);
        if (variant == '1') {
            EXPECT_EQ(h.placeX, -40);
            EXPECT_EQ(h.placeY, 77);
            EXPECT_EQ(info.placeX, -40);
            EXPECT_EQ(info.placeY, 77);
        } else {
            EXPECT_EQ(h.placeX, 1);
            EXPECT_EQ(h.placeY, -1);
            EXPECT_EQ(info.placeX, 2);  // hot spot + bounds
            EXPECT_EQ(info.placeY, 1);
        }
        // These getters pack two 16-bit halves, x or width on top. A negative half keeps its two's
        // complement form, so a top bound of -1 reads as 0xFFFF and has to be sign-extended by the
        // caller.
        EXPECT_EQ(ShapeOrigin(&t.table, 0), (1u << 16) | 0xFFFFu);
        EXPECT_EQ(ShapeSize(&t.table, 0), (2u << 16) | 2u);
        EXPECT_EQ(ShapeHotSpot(&t.table, 0), (1u << 16) | 2u);
        EXPECT_EQ(ShapeSourceSize(&t.table, 0), (3u << 16) | 2u);
    }
}

TEST(ShapeTable, ColourLists) {
    ShapeFileEntry with = Entry(RecordOf({"1"}));
    with.hasColours = true;
    with.colours = {{1, 10, 20, 30}, {255, 63, 62, 61}};
    ShapeFileEntry emptyList = Entry(RecordOf({"2"}));
    emptyList.hasColours = true;
    TestTable t({with, emptyList, Entry(RecordOf({"3"}))});

    // The palette holds three bytes per colour. Shape 1 has a list with no entries and shape 2 has
    // no list, and both must leave the palette as it was.
    uint8_t palette[768];
    std::memset(palette, 7, sizeof palette);
    ShapeColoursToPalette(&t.table, 1, palette);
    ShapeColoursToPalette(&t.table, 2, palette);
    for (uint8_t v : palette) ASSERT_EQ(v, 7);
    ShapeColoursToPalette(&t.table, 0, palette);
    // Entry index 1 lands at bytes 3-5 and index 255 at 765-767, the last three of the palette.
    EXPECT_EQ(palette[3], 10);
    EXPECT_EQ(palette[5], 30);
    EXPECT_EQ(palette[765], 63);
    EXPECT_EQ(palette[767], 61);

    ColourListRef ref;
    EXPECT_EQ(ShapeColourList(&ref, &t.table, 0), 1);
    EXPECT_EQ(ref.kind, kColourListFound);
    EXPECT_EQ(ref.count, 2);
    // Entries are four bytes long, index first, so byte 4 is the index of the second entry.
    EXPECT_EQ(ref.entries[4], 255);
    EXPECT_EQ(ShapeColourList(&ref, &t.table, 2), 0);
    EXPECT_EQ(ref.kind, 0);

    ColourEntry got[2];
    // A null destination asks only for the count, which lets a caller size its array before the
    // second call.
    EXPECT_EQ(ShapeColoursGet(&t.table, 0, nullptr), 2);
    EXPECT_EQ(ShapeColoursGet(&t.table, 0, got), 2);
    EXPECT_EQ(got[1].green, 62);
    EXPECT_EQ(ShapeColoursGet(&t.table, 2, got), 0);
    const ColourEntry put[2] = {{4, 1, 2, 3}, {5, 4, 5, 6}};
    // The new entries replace the old ones inside the table's own bytes, so the next read returns
    // them.
    EXPECT_EQ(ShapeColoursPut(&t.table, 0, put), 2);
    EXPECT_EQ(ShapeColoursGet(&t.table, 0, got), 2);
    EXPECT_EQ(got[0].index, 4);
    EXPECT_EQ(got[1].blue, 6);

    uint8_t* colours;
    uint8_t* record;
    ShapeEntry(&colours, &record, &t.table, 0);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours[0], 2);  // the list starts with its count
    ShapeEntry(&colours, &record, &t.table, 2);
    EXPECT_EQ(colours, nullptr);
    EXPECT_NE(record, nullptr);
}

TEST(ShapeTable, DistinctRecords) {
    ShapeFileEntry shared = Entry({});
    // Makes shape 2 share the record of shape 0. The list names a shared record once, by its first
    // index, and leaves the slots after the last result alone, hence the -1 in out[2].
    shared.sameAs = 0;
    TestTable t({Entry(RecordOf({"1"})), Entry(RecordOf({"2"})), shared});
    int32_t out[3] = {-1, -1, -1};
    EXPECT_EQ(ShapeDistinctList(&t.table, out), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], -1);
    TestTable none(std::vector<ShapeFileEntry>{});
    EXPECT_EQ(ShapeDistinctList(&none.table, out), 0);
    EXPECT_EQ(out[0], 0);
}

TEST(ShapeTable, RemapInPlaceChangesColoursNotCodes) {
    TestTable t({Entry(RecordOf({"1.22", "334."}))});
    uint8_t remap[256];
    for (int i = 0; i < 256; ++i) remap[i] = uint8_t(i + 100);
    // The remap is kept outside the table and used by later calls, so it must be set before the
    // remap and is zeroed again after it.
    SetShapeRemap(remap);
    const Bytes before = t.bytes;
    EXPECT_EQ(ShapeRemapInPlace(&t.table, 0), 0);
    uint8_t zero[256] = {};
    SetShapeRemap(zero);
    // Record at 16: codes 3 1 | 1 1 | 4 2 | 0, then 4 3 | 3 4 | 0.
    const Bytes want = {3, 101, 1, 1, 4, 102, 0, 4, 103, 3, 104, 0};
    // Run lengths, literal lengths and skip counts must survive although they look like colours:
    // in the second row, code 3 stays 3 while the colour 3 becomes 103.
    EXPECT_EQ(Bytes(t.bytes.begin() + 16 + 24, t.bytes.end()), want);
    // The first 40 bytes are the 16 of file header and offsets plus the 24-byte record header,
    // none of which hold colours.
    EXPECT_EQ(Bytes(t.bytes.begin(), t.bytes.begin() + 40), Bytes(before.begin(), before.begin() + 40));
}

TEST(ShapeTable, LoadChecksTheFile) {
    TempDir dir;
    ASSERT_EQ(ShapeFileSave("GOOD.SHP", {Entry(RecordOf({"12", "3."}))}), 1);
    // The lower-case name has to find the file saved in upper case. The caller owns the loaded
    // table and gives it back with ShapeTableFree.
    ShapeTable* t = ShapeTableLoad("good.shp");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(ShapeTableCount(t), 1u);
    EXPECT_EQ(ShapeSize(t, 0), (2u << 16) | 2u);
    ShapeTableFree(t);
    EXPECT_EQ(ShapeTableLoad("missing.shp"), nullptr);
    std::string bytes = dir.read("GOOD.SHP");
    // Without a colour list the file ends with the 0 that closes the last row, so dropping one
    // byte leaves that row unfinished and the load must fail.
    dir.write("BAD.SHP", bytes.substr(0, bytes.size() - 1));
    EXPECT_EQ(ShapeTableLoad("bad.shp"), nullptr);
}

// Patches a little-endian word.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(ShapeTable, BadFilesAreRefusedAndBadShapesReported) {
    // One shape "12/3." at offset 16: codes 5 1 2 0 | 3 3 0 end at 16 + 31.
    ShapeFileEntry e = Entry(RecordOf({"12", "3."}));
    e.hasColours = true;
    e.colours = {{1, 2, 3, 4}};
    const Bytes good = ShapeFileBuild({e});
    ASSERT_EQ(good.size(), 16u + 31 + 8);
    // Offsets used by the cases: the count is at 4, shape 0's record offset at 8 and its colour
    // list offset at 12, the record at 16, its codes at 40 and the colour list at 47. Cases that
    // cut the file zero the word at 12, so that the codes are the only fault. A false shapeBad
    // means the damage lies elsewhere and shape 0's drawing result is not checked.
    struct Case {
        const char* what;
        bool shapeBad;  // shape 0 itself is unsound
        void (*spoil)(Bytes&);
    } cases[] = {
        {"shorter than the header", true, [](Bytes& b) { b.resize(6); }},
        {"count beyond the offset table", false, [](Bytes& b) { Put32(b, 4, 3); }},
        {"count near 2^32", false, [](Bytes& b) { Put32(b, 4, 0xFFFFFFFF); }},
        {"record offset beyond the file", true, [](Bytes& b) { Put32(b, 8, 0xFFFFFFF0); }},
        {"record header cut", true, [](Bytes& b) { Put32(b, 8, uint32_t(b.size() - 20)); }},
        {"row codes run out", true, [](Bytes& b) { b.resize(16 + 30); Put32(b, 12, 0); }},
        {"literal past the end", true, [](Bytes& b) { b[16 + 24] = 255; Put32(b, 12, 0); b.resize(16 + 31); }},
        {"run past the right bound", true, [](Bytes& b) { b[16 + 24] = 7; }},
        {"skip past the right bound", true, [](Bytes& b) { b[16 + 28] = 1; b[16 + 29] = 9; }},
        {"bounds beyond 16 bits", true, [](Bytes& b) { Put32(b, 16 + 16, 40000); }},
        {"colour list beyond the file", false, [](Bytes& b) { Put32(b, 12, uint32_t(b.size() - 2)); }},
        {"colour count beyond the file", false, [](Bytes& b) { Put32(b, 16 + 31, 3); }},
        {"placement words before the file", true, [](Bytes& b) { b[3] = '1'; Put32(b, 8, 4); }},
    };
    for (const Case& k : cases) {
        Bytes b = good;
        k.spoil(b);
        ShapeTable t;
        EXPECT_EQ(ShapeTableOpen(&t, b.data(), uint32_t(b.size())), kBadShape) << k.what;
        // Laid over the bytes without the check, every operation still stays
        // inside them (the sanitizer build sees any over-read).
        Bytes exact(b);
        // A shrunk vector keeps its larger allocation, where an over-read could go unnoticed; the
        // copy is made at the reduced size.
        ShapeTable raw{exact.data(), uint32_t(exact.size()), 0, 0};
        Canvas c(4, 4);
        const int32_t drawn = ShapeDraw(&c.pane, &raw, 0, 1, 1);
        int32_t box[4];
        ShapeBounds(&raw, 0, 0, 0, 0, box);
        ShapeHitTest(&raw, 0, 1, 1, 1, 1);
        ShapeRemapInPlace(&raw, 0);
        uint8_t palette[768];
        ShapeColoursToPalette(&raw, 0, palette);
        ShapeColoursGet(&raw, 0, nullptr);
        ShapeDistinctList(&raw, nullptr);
        ShapeInfo info;
        ShapeInfoGet(&info, &raw, 0);
        std::vector<uint8_t> scratch(64);
        ShapeDrawTransformed(&c.pane, &raw, 0, 1, 1, scratch.data(), 450, kFixOne, kFixOne, 0);
        if (k.shapeBad) {
            EXPECT_EQ(drawn, kBadShape) << k.what;
        }
        EXPECT_TRUE(c.GuardsIntact());
    }
}

TEST(ShapeTable, FuzzedFilesNeverReadOutside) {
    // A fixed seed makes the run repeatable, so a round number printed by a failure leads back to
    // the same bytes.
    GameSeed(1234);
    std::vector<ShapeFileEntry> shapes;
    shapes.push_back(Entry(RecordOf({"..12..", ".3333.", "45.#67", "8....9"}, 2, 1)));
    shapes.push_back(Entry(RecordOf({std::string(140, '5') + "..." + "1234"})));
    shapes.push_back(Entry(RecordOf({"1"})));
    shapes[2].hasColours = true;
    shapes[2].colours = {{0, 1, 2, 3}, {9, 9, 9, 9}};
    ShapeFileEntry shared = Entry({});
    shared.sameAs = 0;
    shapes.push_back(shared);
    const Bytes good = ShapeFileBuild(shapes, '1');
    int opened = 0;
    for (int round = 0; round < 4000; ++round) {
        Bytes b;
        switch (round % 4) {
            case 0:  // random bytes behind a plausible header
                b.resize(size_t(GameRand() % 120));
                for (auto& v : b) v = uint8_t(GameRand());
                if (b.size() >= 8) {
                    std::memcpy(b.data(), "1.11", 4);
                    Put32(b, 4, uint32_t(GameRand() % 6));
                }
                break;
            case 1:  // a good file cut short
                b.assign(good.begin(), good.begin() + GameRand() % good.size());
                break;
            default:  // a good file with a few bytes changed
                b = good;
                for (int i = 0, n = 1 + GameRand() % 4; i < n; ++i) b[size_t(GameRand()) % b.size()] = uint8_t(GameRand());
                break;
        }
        ShapeTable t;
        const bool ok = ShapeTableOpen(&t, b.data(), uint32_t(b.size())) == 0;
        opened += ok;
        ShapeTable raw{b.data(), uint32_t(b.size()), 0, 0};
        // The first pass uses the unchecked table. The second uses the opened one if the check
        // passed, and otherwise the unchecked one again. Both lie over the same bytes, so the
        // second pass sees colours already remapped by the first.
        for (ShapeTable* table : {&raw, ok ? &t : &raw}) {
            // The sound file has four shapes, so the indices run from one before the first to
            // beyond the last.
            for (int32_t n = -1; n < 6; ++n) {
                Canvas c(12, 9);
                const int32_t x = TestCoordinate() % 30, y = TestCoordinate() % 30;
                ShapeDraw(&c.pane, table, n, x, y);
                ShapeDrawRemapped(&c.pane, table, n, x, y);
                // The scratch buffer is the caller's to size; sound shapes of
                // mutated files may be up to 65535 pixels across.
                const uint32_t size = ShapeSize(table, n);
                // ShapeSize packs width above height and gives 0 for a bad index. The extra byte
                // in the buffer below keeps its pointer valid when the area is 0.
                const size_t area = size_t(size >> 16) * (size & 0xFFFF);
                if (area <= 4096) {
                    std::vector<uint8_t> scratch(area + 1);
                    ShapeDrawTransformed(&c.pane, table, n, x, y, scratch.data(), GameRand() % 3600,
                                         kFixOne / 2 + GameRand(), kFixOne, GameRand() & 1);
                }
                int32_t box[4];
                ShapeBounds(table, n, x, y, 3, box);
                ShapeHitTest(table, n, GameRand() % 12, GameRand() % 9, x, y);
                ShapeHandle h;
                fShapeFindX(&h, table, n);
                // The handle is used even when the lookup failed, so a handle marked as not found
                // must be answered too.
                ShapeHandleHitTestOwn(&h, x, y);
                ColourEntry colours[8];
                // The count comes from mutated bytes, so it is asked for first and the copy made
                // only if it fits the array.
                if (ShapeColoursGet(table, n, nullptr) <= 8) ShapeColoursGet(table, n, colours);
                ShapeRemapInPlace(table, n);
                ASSERT_TRUE(c.GuardsIntact()) << round;
            }
            ShapeDistinctList(table, nullptr);
        }
    }
    // Guards the test itself: if nearly every file were refused, the opened-table path would
    // hardly be exercised.
    EXPECT_GT(opened, 100);  // the mutations left many files sound
}

}  // namespace
