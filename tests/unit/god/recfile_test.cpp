/*
 * Round-trips the recording format in memory: encoders append bytes to a vector, and decoders read
 * them back through a RecReader whose pos moves past each record it accepts. Small builders supply
 * a sample header and sample frames, while hand-built words stand in for input the encoders would
 * not produce. Because the cursor is the only position kept, a header or record must be decoded in
 * the order it was written. The tests share no fixture, and pin both the exact byte layout and the
 * refusal of damaged input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "god/recfile.h"

namespace {

// Stick, mouse and commands are filled in only for a full frame; commands passed along with full =
// false are dropped. The caller must keep the list within the record's command table, since the
// copy is not bounded here.
RecFrame Frame(Fixed time, bool full, std::vector<uint8_t> commands = {}) {
    RecFrame f{};
    f.time = time;
    f.rate = 0x140000;
    f.alt = 1;
    f.ctrl = 0;
    f.shift = 1;
    f.full = full;
    if (full) {
        f.joystick = JoystickState{-12, 40, 100, -3, 5};
        f.mouse = RecorderMouse{160, 120, 2};
        f.record.count = static_cast<int32_t>(commands.size());
        // The empty check matters because an empty vector's data() may be null, which memcpy does
        // not accept even for zero bytes.
        if (!commands.empty()) std::memcpy(f.record.command, commands.data(), commands.size());
    }
    return f;
}

// The sample values differ from field to field, so a field written at the wrong offset is likely
// to show. The first frame is full with no commands, which makes the command count the last four
// bytes of the encoded header; the tests that patch the count rely on that.
RecHeader Header() {
    RecHeader h{};
    std::strcpy(h.cacheName, "game\\c01_06.zip");
    for (size_t i = 0; i < kCntrlSize; ++i) h.control[i] = static_cast<uint8_t>(i * 13);
    h.seed = 0xDEADBEEF;
    // Filled by position, so reordering the struct's members changes which field each number lands
    // in. The layout test expects the leading 3 and 1, the 9000 and the closing 5.
    h.gameplay = RecGameplay{3, 1, -7, 8, 1, 0, 2, 9000, 4, 1, 0, 1, 5};
    for (int i = 0; i < kRecDynamicsCount; ++i) h.dynamics.value[i] = i * 3 - 4;
    h.farClip = 400000;
    h.meshDetail = 7;
    h.maxBitmaps = 150;
    for (size_t i = 0; i < kJoystickConfigFileSize; ++i) h.joystickConfig[i] = static_cast<uint8_t>(i);
    std::strcpy(h.version, "1.07F");
    std::strcpy(h.buildDate, "Apr 20 1996");
    std::strcpy(h.buildTime, "21:07:12");
    h.first = Frame(0, true, {});
    return h;
}

// Writes each word low byte first, whatever the host's byte order. The cast to unsigned keeps the
// shift well defined for negatives: -5 becomes FB FF FF FF.
std::vector<uint8_t> Bytes(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> b;
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
    return b;
}

// Decodes a single record from the start of the bytes. The final cursor is handed back on request,
// so a caller can tell whether a refused record moved it.
RecRecord Decode(const std::vector<uint8_t>& b, size_t* pos = nullptr) {
    RecReader r{b.data(), b.size(), 0};
    RecRecord rec = RecDecodeRecord(&r);
    if (pos) *pos = r.pos;
    return rec;
}

TEST(RecFile, HeaderIsLaidOutFieldByFieldAndReadsBack) {
    RecHeader h = Header();
    h.first = Frame(0, true, {21, 46});
    std::vector<uint8_t> b;
    RecEncodeHeader(h, &b);
    ASSERT_EQ(b.size(), kRecHeaderFixedBytes + 2);
    // The literal guards the stored size itself: a changed constant would still satisfy the
    // relative check above, yet shift every field after it.
    EXPECT_EQ(kRecHeaderFixedBytes, 4677u);
    // Spot checks of the layout: the seed after the control block, the
    // gameplay block's first and last fields, the build texts, the count.
    size_t p = kRecCacheNameBytes;
    EXPECT_EQ(0, std::memcmp(b.data() + p, h.control, kCntrlSize));
    p += kCntrlSize;
    // The seed is stored low byte first, so 0xDEADBEEF starts with EF and ends with DE.
    EXPECT_EQ(b[p], 0xEF);
    EXPECT_EQ(b[p + 3], 0xDE);
    p += 4;
    EXPECT_EQ(b[p], 3);                       // EnemyQuality, 16-bit
    EXPECT_EQ(b[p + 2], 1);                   // CPGInvolvement
    EXPECT_EQ(b[p + kRecGameplayBytes - 2], 5);   // TutorialDelay, the last 16 bits
    // Skips the rest of the gameplay block, then the dynamics, far clip, mesh detail and bitmap
    // limit (32 + 12 bytes), then the joystick configuration, landing on the version text.
    p += kRecGameplayBytes + 32 + 12 + kJoystickConfigFileSize;
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + p), "1.07F");
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + p + 64), "21:07:12");
    EXPECT_EQ(b[kRecHeaderFixedBytes - 4], 2);   // command count

    RecReader r{b.data(), b.size(), 0};
    RecHeader back;
    const char* why = nullptr;
    ASSERT_TRUE(RecDecodeHeader(&r, &back, &why));
    EXPECT_EQ(r.pos, b.size());
    std::vector<uint8_t> again;
    // Encoding the decoded header again compares the whole layout at once, so a field lost in
    // decoding shows up as a differing byte without a check of its own.
    RecEncodeHeader(back, &again);
    EXPECT_EQ(again, b);
    EXPECT_EQ(back.seed, 0xDEADBEEFu);
    EXPECT_EQ(back.gameplay.RWRDistance, 9000);
    EXPECT_EQ(back.first.record.count, 2);
}

// The flight model's mark sits in the version field's padding: the version
// text reads as before, and a header without the mark (an earlier
// recorder's, all zeros there) or with a damaged one reads as model 0.
TEST(RecFile, FlightModelMarkTravelsInTheVersionPadding) {
    // Offset of the version text, built from the sizes of the fields before it. It must follow any
    // change to the header layout.
    const size_t at = kRecCacheNameBytes + kCntrlSize + 4 + kRecGameplayBytes + 32 + 12 + kJoystickConfigFileSize;
    struct Case {
        const char* name;
        int32_t model;
        const char* mark;   // the 8 bytes written over the padding's end, or null
        int32_t readBack;
    };
    const Case cases[] = {
        {"current", kRecFlightModel, nullptr, kRecFlightModel},
        {"unmarked", 0, nullptr, 0},
        {"out of range", 12, nullptr, 0},
        {"other digit", 0, "model 7", 7},
        {"not a digit", 0, "model x", 0},
        {"other word", 0, "mode1 2", 0},
    };
    for (const Case& c : cases) {
        RecHeader h = Header();
        // The mark holds a single digit, so model 12 cannot be carried and is expected back as 0.
        h.flightModel = c.model;
        std::vector<uint8_t> b;
        RecEncodeHeader(h, &b);
        // Overwrites seven characters, the word, the space and the digit; the eighth byte stays as
        // the encoder left it.
        if (c.mark) std::memcpy(b.data() + at + kRecModelMarkAt, c.mark, 7);
        EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + at), "1.07F") << c.name;
        RecReader r{b.data(), b.size(), 0};
        RecHeader back;
        const char* why = nullptr;
        ASSERT_TRUE(RecDecodeHeader(&r, &back, &why)) << c.name;
        EXPECT_STREQ(back.version, "1.07F") << c.name;
        EXPECT_EQ(back.flightModel, c.readBack) << c.name;
    }
    std::vector<uint8_t> b;
    RecHeader h = Header();
    h.flightModel = kRecFlightModel;
    RecEncodeHeader(h, &b);
    // Eight bytes take in the terminating zero after the digit. The literal also ties this test to
    // model 3, so raising kRecFlightModel means changing it here.
    EXPECT_EQ(0, std::memcmp(b.data() + at + kRecModelMarkAt, "model 3", 8));
}

TEST(RecFile, HeaderCutShortOrOutOfRangeIsRefused) {
    std::vector<uint8_t> good;
    RecEncodeHeader(Header(), &good);
    // The last two cuts straddle the command count: one ends a byte before it, the other leaves
    // three of its four bytes.
    for (size_t cut : {size_t{0}, size_t{60}, size_t{4000}, kRecHeaderFixedBytes - 5, kRecHeaderFixedBytes - 1}) {
        std::vector<uint8_t> b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        RecReader r{b.data(), b.size(), 0};
        RecHeader h;
        const char* why = nullptr;
        EXPECT_FALSE(RecDecodeHeader(&r, &h, &why)) << cut;
        EXPECT_NE(why, nullptr);
    }
    // The count 153 comes with all its bytes, so only the limit can refuse it, while 3 with two
    // bytes is within the limit but runs past the end.
    struct Case {
        int32_t count;
        size_t extra;
    } cases[] = {{153, 153}, {-1, 0}, {0x7FFFFFFF, 0}, {3, 2}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        const std::vector<uint8_t> w = Bytes({c.count});
        // The sample header has no commands, so its last four bytes are the count and can be
        // replaced in place.
        std::copy(w.begin(), w.end(), b.end() - 4);
        b.insert(b.end(), c.extra, 1);
        RecReader r{b.data(), b.size(), 0};
        RecHeader h;
        const char* why = nullptr;
        EXPECT_FALSE(RecDecodeHeader(&r, &h, &why)) << c.count;
    }
    // The texts always end inside their fields.
    std::vector<uint8_t> b = good;
    // Fills the name field with no terminator. The decoder has to end the text itself, giving up
    // the last character, hence a length one less than the field.
    std::memset(b.data(), 'x', kRecCacheNameBytes);
    RecReader r{b.data(), b.size(), 0};
    RecHeader h;
    // A null reason pointer is accepted here, so callers that do not need the text may leave it
    // out.
    ASSERT_TRUE(RecDecodeHeader(&r, &h, nullptr));
    EXPECT_EQ(std::strlen(h.cacheName), kRecCacheNameBytes - 1);
}

TEST(RecFile, FramesShortAndFull) {
    std::vector<uint8_t> b;
    RecEncodeFrame(Frame(0x50000, false), &b);
    ASSERT_EQ(b.size(), kRecShortFrameBytes);
    RecRecord rec = Decode(b);
    ASSERT_EQ(rec.kind, kRecFrame);
    EXPECT_FALSE(rec.frame.full);
    EXPECT_EQ(rec.frame.time, 0x50000);
    EXPECT_EQ(rec.frame.record.count, 0);
    EXPECT_EQ(rec.frame.shift, 1);

    b.clear();
    RecEncodeFrame(Frame(0x50000, true, {21, 85, 151}), &b);
    ASSERT_EQ(b.size(), kRecFullFrameFixedBytes + 3);
    // A full frame is told apart by its first word: 0x27100000 + 0x50000 = 0x27150000, whose top
    // byte comes fourth. Decoding must take the offset off again to give 0x50000.
    EXPECT_EQ(b[3], 0x27);   // 10000.0 added
    rec = Decode(b);
    ASSERT_EQ(rec.kind, kRecFrame);
    EXPECT_TRUE(rec.frame.full);
    EXPECT_EQ(rec.frame.time, 0x50000);
    EXPECT_EQ(rec.frame.joystick.rudder, -3);
    EXPECT_EQ(rec.frame.mouse.buttons, 2);
    ASSERT_EQ(rec.frame.record.count, 3);
    // 151 is the highest command value accepted; the damaged-record test expects 152 to be
    // refused.
    EXPECT_EQ(rec.frame.record.command[2], 151);

    // A first word of exactly 10000.0 is a full frame at game time 0.
    b.clear();
    RecEncodeFrame(Frame(0, true, {}), &b);
    EXPECT_EQ(Bytes({kRecFullFrameOffset}), std::vector<uint8_t>(b.begin(), b.begin() + 4));
    rec = Decode(b);
    EXPECT_TRUE(rec.frame.full);
    EXPECT_EQ(rec.frame.time, 0);
}

TEST(RecFile, MapAndDialogRecords) {
    std::vector<uint8_t> b;
    uint8_t block[kRecWaypointBlockBytes];
    for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(i);
    RecEncodeMap(block, &b);
    RecEncodeDialog(1, &b);
    RecEncodeFrame(Frame(0x10000, false), &b);
    ASSERT_EQ(b.size(), 4 + kRecWaypointBlockBytes + 8 + kRecShortFrameBytes);
    RecReader r{b.data(), b.size(), 0};
    // Peeking must not move the cursor, or the decode that follows would miss the map record.
    EXPECT_EQ(RecPeekKind(r), kRecMap);
    RecRecord rec = RecDecodeRecord(&r);
    ASSERT_EQ(rec.kind, kRecMap);
    EXPECT_EQ(0, std::memcmp(rec.waypoints, block, sizeof block));
    rec = RecDecodeRecord(&r);
    ASSERT_EQ(rec.kind, kRecDialog);
    EXPECT_EQ(rec.answer, 1);
    EXPECT_EQ(RecDecodeRecord(&r).kind, kRecFrame);
    // Running out exactly at a record boundary is a normal end, not a damaged record.
    EXPECT_EQ(RecDecodeRecord(&r).kind, kRecEnd);
}

TEST(RecFile, BadRecordsAreFoundBeforeUseAndLeaveTheCursor) {
    std::vector<uint8_t> full;
    RecEncodeFrame(Frame(0x10000, true, {1, 2}), &full);
    auto withCount = [&](int32_t n, std::vector<uint8_t> tail) {
        // The first 43 bytes of a full frame are what precedes its command count, so a chosen
        // count and tail can be joined on.
        std::vector<uint8_t> b(full.begin(), full.begin() + 43);
        const std::vector<uint8_t> w = Bytes({n});
        b.insert(b.end(), w.begin(), w.end());
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"first word cut", {1, 2}},
        {"short frame cut", std::vector<uint8_t>(full.begin(), full.begin() + 7)},
        {"full frame cut in the stick", std::vector<uint8_t>(full.begin(), full.begin() + 20)},
        {"commands cut", std::vector<uint8_t>(full.end() - 1 - 48, full.end() - 1)},
        {"count above the table", withCount(153, std::vector<uint8_t>(153, 1))},
        {"negative count", withCount(-2, {})},
        {"command past the table", withCount(1, {152})},
        {"unknown negative word", Bytes({-5, 0, 0})},
        {"map block cut", [] { auto b = Bytes({kRecMapMarker}); b.resize(4 + 100); return b; }()},
        {"dialog answer cut", Bytes({kRecDialogMarker})},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so the zero seen afterwards must come from the
        // reader's cursor.
        size_t pos = 99;
        const RecRecord rec = Decode(c.bytes, &pos);
        EXPECT_EQ(rec.kind, kRecBad) << c.what;
        EXPECT_EQ(pos, 0u) << c.what;
    }
    // No bytes at all is a clean end, whereas two stray bytes, as in the first case above, are a
    // bad record.
    EXPECT_EQ(Decode({}).kind, kRecEnd);
    // A dialog word other than 1 answers 0.
    EXPECT_EQ(Decode(Bytes({kRecDialogMarker, 7})).answer, 0);
}

}  // namespace
