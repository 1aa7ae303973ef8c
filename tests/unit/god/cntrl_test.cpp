/*
 * Checks the codec between the 3972-byte control block image and the ControlBlock struct. One test
 * plants values at literal offsets and reads them back through named fields; the others decode a
 * patterned image, encode the result into a zeroed buffer and compare bytes. Together they catch a
 * field at a wrong offset as well as a byte lost on the way.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "god/cntrl.h"

namespace {

// Stores the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
// Nothing checks bounds, so at + 3 must lie inside b.
void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The factor 7 is odd, so a full run of 256 offsets holds each byte value once, and i >> 8 shifts
// the next run: offset 0 gives 0, offset 256 gives 1. Data displaced by 256 bytes therefore still
// shows up.
std::vector<uint8_t> Patterned() {
    std::vector<uint8_t> b(kCntrlSize);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    return b;
}

// The offsets are the file format's own numbers (CNTRL.DAT is the
// launcher's), written out here rather than taken from the header, so a
// wrong constant there cannot agree with itself.
TEST(ControlBlock, FieldsSitAtTheirOffsets) {
    ASSERT_EQ(kCntrlSize, 3972u);
    std::vector<uint8_t> b(3972, 0);
    Put32(b, 0xBF0, 0x01020304);
    Put32(b, 0xBF8, 12);
    Put32(b, 0xBFC, 31);
    Put32(b, 0x6A8 + 3 * 84, 0xFFFFFFFF);
    Put32(b, 0x6A8 + 3 * 84 + 12, 777);
    std::memcpy(&b[0x6A8 + 3 * 84 + 16], "ALPHA", 6);
    Put32(b, 0x6A8 + 3 * 84 + 80, 55);
    std::memcpy(&b[0xC08], "FLOWDATA", 8);
    Put32(b, 0xC08 + 20, 2046);
    // Only the low half, 5, is compared below; the mask drops 0xABCD.
    Put32(b, 0xC68, 0xABCD0005);
    // Bytes FE FF make 0xFFFE, which is -2 as a signed 16-bit value. Entry 31 ends at 100 + 64,
    // right where baseIndex starts.
    b[0xC08 + 100 + 2 * 31] = 0xFE;
    b[0xC08 + 100 + 2 * 31 + 1] = 0xFF;
    Put32(b, 0xC08 + 164, 31);
    Put32(b, 0xC08 + 172, 2);
    Put32(b, 0xCC0 + 4 * 2, 3);
    Put32(b, 0xD3C, 0x80000000);
    Put32(b, 0xD40 + 4 * 31, 9);
    Put32(b, 0xDC0, 4);
    Put32(b, 0xE40 + 4 * 5, 6);
    Put32(b, 0xEC0, 7);
    Put32(b, 0xEC4, 1);
    Put32(b, 0xEC8, 3);
    Put32(b, 0xECC + 4 * 15, 8);
    Put32(b, 0xF14, 1);
    Put32(b, 0xF18, 2);
    Put32(b, 0xF30, 42);
    Put32(b, 0xF54, 1);
    Put32(b, 0xF58, 1);
    Put32(b, 0xF5C, 1);
    Put32(b, 0xF60, 5);
    Put32(b, 0xF64, 6);
    Put32(b, 0xF68, 2);
    Put32(b, 0xF6C, 1);

    ControlBlock c{};
    ControlBlockDecode(b.data(), &c);
    EXPECT_EQ(c.missionId, 0x01020304);
    EXPECT_EQ(c.playerLoadout, 12);
    EXPECT_EQ(c.wingmanLoadout, 31);
    EXPECT_EQ(c.waypoints.point[3].kind, -1);
    EXPECT_EQ(c.waypoints.point[3].z, 777);
    EXPECT_STREQ(c.waypoints.point[3].name, "ALPHA");
    EXPECT_EQ(c.waypoints.point[3].value, 55);
    EXPECT_EQ(std::string(c.control.signature, 8), "FLOWDATA");
    EXPECT_EQ(c.control.scoreWord, 2046);
    EXPECT_EQ(c.control.groupScoreValue & 0xFFFF, 5);
    EXPECT_EQ(c.control.scoreBases[31], -2);
    EXPECT_EQ(c.control.baseIndex, 31);
    EXPECT_EQ(c.control.SuccessRank, 2);
    EXPECT_EQ(c.counters.K[2], 3);
    EXPECT_EQ(c.counters.K[31], INT32_MIN);
    EXPECT_EQ(c.counters.S[31], 9);
    EXPECT_EQ(c.counters.M[0], 4);
    EXPECT_EQ(c.counters.X[5], 6);
    EXPECT_EQ(c.controlWord, 7);
    EXPECT_EQ(c.resultFlag, 1);
    EXPECT_EQ(c.endKind, 3);
    EXPECT_EQ(c.classKills[15], 8);
    EXPECT_EQ(c.altMissionSwitch, 1);
    EXPECT_EQ(c.cockpitWord, 2);
    EXPECT_EQ(c.altMission, 42);
    EXPECT_EQ(c.lightFlag, 1);
    EXPECT_EQ(c.damageFlag, 1);
    EXPECT_EQ(c.cheatsPresent, 1);
    EXPECT_EQ(c.infiniteAmmo, 5);
    EXPECT_EQ(c.invulnerability, 6);
    EXPECT_EQ(c.rearms, 2);
    EXPECT_EQ(c.cheatsUsed, 1);
}

TEST(ControlBlock, EveryByteComesBackUnchanged) {
    const std::vector<uint8_t> in = Patterned();
    ControlBlock c{};
    ControlBlockDecode(in.data(), &c);
    std::vector<uint8_t> out(kCntrlSize, 0);
    ControlBlockEncode(&c, out.data());
    EXPECT_EQ(in, out);
}

TEST(ControlBlock, ClearingTheScoresTouchesOnlyTheScoreArea) {
    const std::vector<uint8_t> in = Patterned();
    ControlBlock c{};
    ControlBlockDecode(in.data(), &c);
    ControlBlockClearScores(&c);
    std::vector<uint8_t> out(kCntrlSize, 0);
    ControlBlockEncode(&c, out.data());
    for (uint32_t i = 0; i < kCntrlSize; ++i) {
        // 588 bytes are the four counter arrays of 32 words (512), the three words from
        // controlWord to endKind (12) and classKills 0 to 15 (64).
        const bool cleared = i >= 0xCC0 && i < 0xCC0 + 588;
        ASSERT_EQ(out[i], cleared ? 0 : in[i]) << "offset " << i;
    }
}

TEST(ControlBlock, RecordAndWaypointsAlone) {
    const std::vector<uint8_t> in = Patterned();
    // 184 bytes from 0xC08 end at 0xCC0, where the counters begin.
    ControlRecord r{};
    ControlRecordDecode(in.data() + 0xC08, &r);
    std::vector<uint8_t> out(184, 0);
    ControlRecordEncode(&r, out.data());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin() + 0xC08));

    MissionWaypoints w{};
    MissionWaypointsDecode(in.data() + 0x6A8, &w);
    std::vector<uint8_t> wout(16 * 84, 0);
    MissionWaypointsEncode(&w, wout.data());
    EXPECT_TRUE(std::equal(wout.begin(), wout.end(), in.begin() + 0x6A8));
}

}  // namespace
