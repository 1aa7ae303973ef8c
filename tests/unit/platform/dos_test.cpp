/*
 * Runs the DOS layer against an emulated BIOS, interrupt table and conventional memory, and
 * inspects what reached the emulation. The tests set a state through host::dos, call the program's
 * routine and then read back the call log, the last lock request or the vectors. Text mode,
 * critical-error handling and the transfer buffer each keep one saved state for the whole process.
 * It has to be given up by its restore or free routine before the host side is reset, and the
 * fixtures do this around each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/dos_host.h"
#include "host/host.h"
#include "platform/alloc.h"
#include "platform/dos.h"
#include "tests/support/tempdir.h"

namespace {

// ---------------------------------------------------------------- text mode
class TextMode : public ::testing::Test {
protected:
    void SetUp() override {
        // The restore may set a video mode while it gives up the saved state. The second reset
        // removes the traces of that, so a test starts from the default screen.
        host::dos::ResetVideo();
        RestoreTextMode();   // forget a state an earlier test saved
        host::dos::ResetVideo();
    }
    void TearDown() override {
        RestoreTextMode();
        host::dos::ResetVideo();
    }
    static TextModeState Now() {
        TextModeState s;
        GetTextModeState(&s);
        return s;
    }
};

TEST_F(TextMode, ReadsTheBiosAndItsDataArea) {
    // The BIOS keeps one cursor word per page from 0x50 on, with the row in the high byte. Offset
    // 2 is therefore page 1, and 0x0305 is row 3, column 5. The byte at 0x62 holds the active
    // page.
    host::dos::SetBiosWord(0x50 + 2, 0x0305);
    host::dos::BiosData()[0x62] = 1;
    TextModeState s = Now();
    EXPECT_EQ(s.columns, 80);
    EXPECT_EQ(s.cursor[0], 24 << 8);
    EXPECT_EQ(s.cursor[1], 0x0305);
    EXPECT_EQ(s.activePage, 1);
    EXPECT_EQ(s.biosActivePage, 1);
    EXPECT_EQ(s.rowsMinusOne, 24);
    EXPECT_EQ(s.videoMode, 3);
    EXPECT_EQ(s.biosColumns, 80);
    EXPECT_EQ(s.textFlag, 1);

    // Modes 0 to 3 and the monochrome mode 7 are text; the other modes listed are graphics.
    const struct { uint8_t mode; uint8_t text; } modes[] = {
        {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {5, 0}, {6, 0}, {7, 1}, {8, 0}, {0x12, 0}, {0x13, 0},
    };
    for (const auto& m : modes) {
        host::dos::VideoSetMode(m.mode);
        EXPECT_EQ(Now().textFlag, m.text) << int(m.mode);
    }
}

TEST_F(TextMode, RestoreBringsBackTheSavedRowsWithCursorsHome) {
    // Rows come from scan lines divided by the font height: 400 / 8 gives 50, and 350 / 8 gives 43
    // with a remainder. The record keeps rows minus one, hence 49 and 42. A selected value of 0
    // means that no scan-line call is expected.
    const struct { unsigned scanLines; bool font8x8; uint8_t mode; uint8_t rowsMinusOne; unsigned selected; } cases[] = {
        {400, true, 3, 49, 400},   // 80 x 50
        {350, true, 3, 42, 350},   // 80 x 43
        {400, false, 3, 24, 0},    // 80 x 25: the mode set alone
        {400, false, 1, 24, 0},    // 40 x 25
    };
    for (const auto& c : cases) {
        host::dos::ResetVideo();
        // The order matters: the scan-line choice takes effect at the next mode set, and a mode
        // set loads the default font, so the 8x8 font has to come last.
        host::dos::VideoSelectScanLines(c.scanLines);
        host::dos::VideoSetMode(c.mode);
        if (c.font8x8) host::dos::VideoLoad8x8Font();
        // Pages 0 and 2 get cursors away from home, so the saved record holds positions that the
        // restore must not bring back.
        host::dos::SetBiosWord(0x50, 0x1203);
        host::dos::SetBiosWord(0x54, 0x0101);
        TextModeState saved;
        EXPECT_EQ(SaveTextMode(&saved), 0);
        ASSERT_EQ(saved.rowsMinusOne, c.rowsMinusOne);

        // The game leaves the screen in a graphics mode, scan lines at 400.
        host::dos::VideoSelectScanLines(400);
        host::dos::VideoSetMode(0x13);
        // The log counts since the last reset, so the calls made by the restore are the difference
        // between two copies. This also excludes the mode set and scan-line call just above.
        host::dos::VideoCalls before = host::dos::VideoCallLog();
        RestoreTextMode();
        host::dos::VideoCalls after = host::dos::VideoCallLog();

        TextModeState now = Now();
        EXPECT_EQ(after.modeSets - before.modeSets, 1u);
        EXPECT_EQ(after.fontLoads - before.fontLoads, c.font8x8 ? 1u : 0u);
        EXPECT_EQ(after.scanLineSelects - before.scanLineSelects, c.selected ? 1u : 0u);
        if (c.selected) {
            EXPECT_EQ(after.lastScanLines, c.selected);
        }
        EXPECT_EQ(now.videoMode, c.mode);
        EXPECT_EQ(now.rowsMinusOne, c.rowsMinusOne);
        EXPECT_EQ(now.columns, saved.columns);
        for (uint16_t cursor : now.cursor) EXPECT_EQ(cursor, 0);
    }
}

TEST_F(TextMode, GraphicsStateSetsTheModeAlone) {
    TextModeState graphics;
    graphics.videoMode = 0x12;
    graphics.textFlag = 0;
    // These text values do not fit mode 0x12. With textFlag at 0 they must be ignored, and the
    // checks below would find them if they were written.
    graphics.columns = 99;
    graphics.rowsMinusOne = 49;
    host::dos::VideoCalls before = host::dos::VideoCallLog();
    EXPECT_EQ(SetTextModeState(&graphics), 1);
    host::dos::VideoCalls after = host::dos::VideoCallLog();
    EXPECT_EQ(after.modeSets - before.modeSets, 1u);
    EXPECT_EQ(after.scanLineSelects, before.scanLineSelects);
    EXPECT_EQ(after.fontLoads, before.fontLoads);
    TextModeState now = Now();
    EXPECT_EQ(now.videoMode, 0x12);
    EXPECT_NE(now.columns, 99);        // the record's words were not written
    EXPECT_NE(now.rowsMinusOne, 49);
}

TEST_F(TextMode, UnchangedScreenIsLeftAloneAndTheStateForgotten) {
    // A null argument stands for the state kept by SaveTextMode, and the result is 0 when there is
    // none.
    EXPECT_EQ(SetTextModeState(nullptr), 0);   // nothing saved yet
    SaveTextMode(nullptr);
    unsigned sets = host::dos::VideoCallLog().modeSets;
    RestoreTextMode();
    EXPECT_EQ(host::dos::VideoCallLog().modeSets, sets);
    // The test makes this mode set itself, which accounts for the one extra call. The earlier
    // restore found nothing changed but still dropped the saved state, so the next one leaves mode
    // 0x13 in place.
    host::dos::VideoSetMode(0x13);
    RestoreTextMode();   // nothing left to restore
    EXPECT_EQ(host::dos::VideoCallLog().modeSets, sets + 1);
    EXPECT_EQ(Now().videoMode, 0x13);
    EXPECT_EQ(SetTextModeState(nullptr), 0);
}

TEST_F(TextMode, AMovedCursorAloneCountsAsAChange) {
    SaveTextMode(nullptr);
    host::dos::SetBiosWord(0x50, 0x0A0A);
    RestoreTextMode();
    TextModeState now = Now();
    // The cursor ends at home and not at its saved place, because the restore works by setting the
    // mode again.
    EXPECT_EQ(now.cursor[0], 0);
    EXPECT_EQ(now.videoMode, 3);
}

// ---------------------------------------------------------------- critical error, Ctrl-Break
int Retry() { return 1; }
int g_oldRuns = 0;
void OldHandler() { ++g_oldRuns; }

TEST(CritErr, InstallAnswersAndRestoreUndoesEverything) {
    g_oldRuns = 0;
    // The odd selector shows that the restore brings back the whole vector, offset and selector,
    // and not the handler alone.
    host::dos::SetVector(0x24, OldHandler, 0x1234);
    ASSERT_EQ(host::dos::GetBreakFlag(), 1);

    InstallCritErrHandler(nullptr);
    EXPECT_EQ(host::dos::RaiseCriticalError(), 0);   // default: ignore
    EXPECT_EQ(host::dos::GetBreakFlag(), 0);
    EXPECT_TRUE(host::dos::InterruptKeyIgnored());
    // Installing a second time replaces the answer, but must not save the first installed handler
    // as the previous one. The restore below still has to reach OldHandler.
    InstallCritErrHandler(Retry);
    EXPECT_EQ(host::dos::RaiseCriticalError(), 1);
    EXPECT_EQ(g_oldRuns, 0);

    RestoreCritErrHandler();
    EXPECT_EQ(host::dos::GetBreakFlag(), 1);
    EXPECT_FALSE(host::dos::InterruptKeyIgnored());
    uint16_t selector = 0;
    EXPECT_EQ(host::dos::GetVector(0x24, &selector), OldHandler);
    EXPECT_EQ(selector, 0x1234);
    host::dos::RaiseCriticalError();
    EXPECT_EQ(g_oldRuns, 1);
    RestoreCritErrHandler();   // a second exit handler run changes nothing
    EXPECT_EQ(host::dos::GetBreakFlag(), 1);
    // There is no fixture here, so the emulated vector is emptied for the tests that follow.
    host::dos::SetVector(0x24, nullptr, 0);
}

// ---------------------------------------------------------------- keyboard vector
int g_keyA = 0, g_keyB = 0;
void KeyA() { ++g_keyA; }
void KeyB() { ++g_keyB; }

TEST(KeyboardVector, GetGivesWhatSetStoredAndThePreviousCanReturn) {
    g_keyA = g_keyB = 0;
    SetPMIntVector(9, KeyA, 0x00F0);
    PMIntVector previous;
    GetPMIntVector(9, &previous);
    EXPECT_EQ(previous.offset, KeyA);
    EXPECT_EQ(previous.selector, 0x00F0);

    // The caller keeps the previous vector, so handing it back is the caller's duty. A selector is
    // stored as given: 0x00F0 need not be the program's own.
    SetPMIntVector(9, KeyB, ProgramCodeSelector());
    // Both ways of raising the interrupt must go through the same table, so KeyB runs twice and
    // the replaced KeyA not at all.
    host::dos::RaiseInterrupt(9);
    RaisePMInterrupt(9);
    EXPECT_EQ(g_keyB, 2);
    EXPECT_EQ(g_keyA, 0);

    SetPMIntVector(9, previous.offset, previous.selector);
    PMIntVector now;
    GetPMIntVector(9, &now);
    EXPECT_EQ(now.offset, KeyA);
    EXPECT_EQ(now.selector, 0x00F0);
    RaisePMInterrupt(9);
    EXPECT_EQ(g_keyA, 1);

    SetPMIntVector(9, nullptr, 0);
    RaisePMInterrupt(9);   // an empty slot does nothing
    EXPECT_EQ(g_keyA, 1);
}

// ---------------------------------------------------------------- locking and DOS memory
TEST(Locking, RangesIncludeBothEnds) {
    alignas(16) static uint8_t area[64];
    const uintptr_t p = reinterpret_cast<uintptr_t>(area);
    // The end address is included, so a length of 10 covers offsets 0 to 10 and gives 11 bytes.
    EXPECT_EQ(LockRegion(area, 10), 1);
    host::dos::LockRequest r = host::dos::LastLockRequest();
    EXPECT_TRUE(r.lock);
    EXPECT_EQ(r.low, p);
    EXPECT_EQ(r.size, 11u);
    // The ends may come in either order. From p + 4 to p + 20 inclusive is 17 bytes, the same as
    // for the unlock below with its ends in rising order.
    EXPECT_EQ(LockLinear(p + 20, p + 4), 1);
    r = host::dos::LastLockRequest();
    EXPECT_EQ(r.low, p + 4);
    EXPECT_EQ(r.size, 17u);
    EXPECT_EQ(UnlockLinear(p + 4, p + 20), 1);
    r = host::dos::LastLockRequest();
    EXPECT_FALSE(r.lock);
    EXPECT_EQ(r.low, p + 4);
    EXPECT_EQ(r.size, 17u);
    EXPECT_EQ(UnlockRegion(area, 10), 1);
}

TEST(Locking, AllocLockAndFreeUnlock) {
    InstallAllocators();
    void* block = AllocLock(100);
    ASSERT_NE(block, nullptr);
    host::dos::LockRequest r = host::dos::LastLockRequest();
    EXPECT_TRUE(r.lock);
    EXPECT_EQ(r.low, reinterpret_cast<uintptr_t>(block));
    // AllocLock passes its size on as a region length, so the rule of the included end gives 101
    // for 100 bytes.
    EXPECT_EQ(r.size, 101u);
    FreeUnlock(block, 100);
    EXPECT_FALSE(host::dos::LastLockRequest().lock);
    // Null is accepted, so a caller can release a block whose allocation failed.
    FreeUnlock(nullptr, 100);
}

TEST(DosMemory, BlocksAreAddressableAndLockedOrNothingIsWritten) {
    host::dos::ResetConventionalMemory();
    void* linear = nullptr;
    uint32_t rm = 0;
    uint16_t sel = 0;
    // Sizes are in paragraphs of 16 bytes, so 0x100 is 0x1000 bytes. The real-mode address has the
    // segment in its high word and an offset of 0, and the lock covers exactly the block.
    ASSERT_EQ(DOSAlloc(0x100, &linear, &rm, &sel), 1);
    EXPECT_EQ(rm & 0xFFFF, 0u);
    EXPECT_EQ(linear, host::dos::RealToLinear(static_cast<uint16_t>(rm >> 16), 0, 0x1000));
    EXPECT_NE(sel, 0);
    host::dos::LockRequest r = host::dos::LastLockRequest();
    EXPECT_EQ(r.low, reinterpret_cast<uintptr_t>(linear));
    EXPECT_EQ(r.size, 0x1000u);
    std::memset(linear, 0x5A, 0x1000);

    // The outputs start with values that no successful call would give, so any write by the
    // failing call would show.
    void* linear2 = reinterpret_cast<void*>(1);
    uint32_t rm2 = 7;
    uint16_t sel2 = 7;
    EXPECT_EQ(DOSAlloc(0xFFFF, &linear2, &rm2, &sel2), 0);   // more than conventional memory
    EXPECT_EQ(linear2, reinterpret_cast<void*>(1));
    EXPECT_EQ(rm2, 7u);
    EXPECT_EQ(sel2, 7);

    EXPECT_EQ(host::dos::DosBlocksInUse(), 1u);
    DOSFree(linear, rm, sel);
    EXPECT_EQ(host::dos::DosBlocksInUse(), 0u);
}

// ---------------------------------------------------------------- real mode
class RealMode : public ::testing::Test {
protected:
    void SetUp() override {
        // The buffer is freed first, while the emulated memory still knows its block. After the
        // reset the module would hold a pointer to a block that no longer exists.
        RealBufferFree();
        host::dos::ResetConventionalMemory();
    }
    void TearDown() override {
        RealBufferFree();
        host::dos::ResetConventionalMemory();
    }
};

TEST_F(RealMode, TransferBufferIsAllocatedOnce) {
    void* pm1 = nullptr;
    void* pm2 = nullptr;
    uint32_t rm1 = 0, rm2 = 0, size1 = 0, size2 = 0;
    // The first call allocates and the second hands out the same block. Its addresses are one
    // place seen two ways: the segment in the high word of rm1 leads to pm1.
    RealBufferInfo(&pm1, &rm1, &size1);
    RealBufferInfo(&pm2, &rm2, &size2);
    EXPECT_EQ(host::dos::DosAllocations(), 1u);
    EXPECT_EQ(size1, 65536u);
    EXPECT_EQ(size2, 65536u);
    EXPECT_EQ(pm1, pm2);
    EXPECT_EQ(rm1, rm2);
    ASSERT_NE(pm1, nullptr);
    EXPECT_EQ(pm1, host::dos::RealToLinear(static_cast<uint16_t>(rm1 >> 16), 0, 65536));
    RealBufferFree();
    EXPECT_EQ(host::dos::DosBlocksInUse(), 0u);
}

TEST_F(RealMode, FailedBufferGivesNullPointers) {
    void* hog = nullptr;
    uint32_t rm = 0;
    uint16_t sel = 0;
    ASSERT_EQ(DOSAlloc(0x8800, &hog, &rm, &sel), 1);   // leaves less than 0x1020 paragraphs
    void* pm = reinterpret_cast<void*>(1);
    uint32_t rmOut = 9, size = 0;
    RealBufferInfo(&pm, &rmOut, &size);
    EXPECT_EQ(pm, nullptr);
    EXPECT_EQ(rmOut, 0u);
    // The size is reported even without a buffer, so callers must test the pointer and not the
    // size.
    EXPECT_EQ(size, 65536u);
    // With no real-mode stack the interrupt is not issued.
    RealModeRegs regs;
    regs.eax = 0x1500;
    regs.ebx = 0x55;
    RealModeInterrupt(0x2F, &regs);
    EXPECT_EQ(regs.ebx, 0x55u);
    DOSFree(hog, rm, sel);
}

TEST_F(RealMode, ServesTheProgramsQueries) {
    void* pm = nullptr;
    uint32_t rm = 0, size = 0;
    RealBufferInfo(&pm, &rm, &size);
    ASSERT_NE(pm, nullptr);
    std::memset(pm, 0xAA, 32);

    // The carry flag tells the two outcomes apart. The flags go in as 0xBEEF, whose lowest bit is
    // set: a served call clears that bit, and an unserved one leaves the whole record as it was.
    const struct {
        int number;
        uint32_t eax, ebx;
        bool served;
        uint32_t wantEax, wantEbx;
    } cases[] = {
        {0x2F, 0x1500, 0x1234, true, 0x1500, 0},          // no CD-ROM drives
        {0x2F, 0x150D, 0, true, 0x150D, 0},               // no drive letters written
        {0x2F, 0x150B, 0, true, 0, 0},                     // CX = 3, D:, is no CD-ROM drive
        {0x2F, 0x160A, 0, true, 0x160A, 0},                // no Windows: AX stays
        {0x2F, 0x1600, 0, true, 0x1600 & 0xFF00, 0},       // no enhanced-mode Windows
        {0x21, 0x3000, 0x77, false, 0x3000, 0x77},         // not served: record untouched
    };
    for (const auto& c : cases) {
        RealModeRegs regs;
        regs.eax = c.eax;
        regs.ebx = c.ebx;
        // ES with BX at 0 points at the start of the transfer buffer, which is where the
        // drive-letter query would write its list.
        regs.es = static_cast<uint16_t>(rm >> 16);
        regs.ecx = 3;
        regs.flags = 0xBEEF;
        RealModeInterrupt(c.number, &regs);
        EXPECT_EQ(regs.eax, c.wantEax) << std::hex << c.eax;
        EXPECT_EQ(regs.ebx, c.wantEbx) << std::hex << c.eax;
        EXPECT_EQ(regs.ecx, 3u);
        EXPECT_EQ(regs.es, rm >> 16);
        if (c.served) {
            EXPECT_EQ(regs.flags & 1, 0) << std::hex << c.eax;
        } else {
            EXPECT_EQ(regs.flags, 0xBEEF);
        }
    }
    // The fill from the start must be intact, as there are no drives whose letters could be
    // written.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(static_cast<uint8_t*>(pm)[i], 0xAA);
}

// ---------------------------------------------------------------- files
TEST(DosFiles, SizeAndWholeFileRead) {
    TempDir dir;
    InstallAllocators();
    dir.write("Sound/Intro.RAW", "ABCDEFGH");
    dir.write("empty.bin", "");
    // Lookup ignores case and takes either slash. An empty file gives 0, while a missing name and
    // a directory both give -1, so 0 must not be read as a failure.
    const struct { const char* name; int32_t size; } cases[] = {
        {"SOUND\\INTRO.RAW", 8}, {"sound/intro.raw", 8}, {"EMPTY.BIN", 0}, {"missing.raw", -1}, {"SOUND", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FileSize(c.name), c.size) << c.name;

    uint32_t before = MemoryAvailable();
    // With a null buffer FileRead allocates through the installed hook and the caller frees the
    // block with generalfree. The data has no terminator, so its length must come from elsewhere,
    // as the 8 does here.
    auto* data = static_cast<char*>(FileRead("SOUND\\INTRO.RAW", nullptr));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, 8), "ABCDEFGH");
    EXPECT_LT(MemoryAvailable(), before);
    generalfree(data);
    EXPECT_EQ(MemoryAvailable(), before);

    char buffer[8] = {};
    EXPECT_EQ(FileRead("sound\\intro.raw", buffer), buffer);
    EXPECT_EQ(std::string(buffer, 8), "ABCDEFGH");
    // The result is null although the caller passed a buffer, so the return value has to be
    // checked in both uses.
    EXPECT_EQ(FileRead("missing.raw", buffer), nullptr);
    EXPECT_EQ(FileRead("EMPTY.BIN", nullptr), nullptr);   // a 0-byte allocation fails
    // With a buffer from the caller nothing has to be allocated, so reading an empty file succeeds
    // here.
    EXPECT_EQ(FileRead("EMPTY.BIN", buffer), buffer);
}

}  // namespace
