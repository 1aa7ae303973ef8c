/*
 * Builds small LX executables in memory and checks how LXImageSize, LoadLXImage and LXReadAt
 * handle them. Build turns a list of objects, pages and fix-ups into file bytes and records where
 * each table went; Driver supplies the usual two-object input. Tests then load the image from
 * memory or from a file and compare the relocated block, or spoil one field and expect null. The
 * fixture resets the host memory around each test, so the free memory can be compared before and
 * after a load.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/alloc.h"
#include "platform/dos.h"
#include "tests/support/tempdir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low 16 bits, lowest byte first. The vector is not grown, so both bytes must already
// exist.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The top byte is widened to unsigned before the shift, since shifting it into the sign bit of an
// int would go wrong for values from 0x80 up.
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// One relocation, written as 7 bytes: type, flags, two bytes of source offset, object number, two
// bytes of target offset. Object numbers start at 1. The defaults store the address of the first
// byte of object 1 at the start of the page.
struct Fixup {
    uint8_t sourceType = 0x07;   // 32-bit offset
    uint8_t targetFlags = 0x00;  // internal reference, 16-bit target offset
    uint16_t sourceOffset = 0;
    uint8_t object = 1;
    uint16_t target = 0;
};
// The data may be shorter than kPageSize, as its real length goes into the page table, or longer
// than the object, which the loader must cut.
struct Page {
    Bytes data;
    std::vector<Fixup> fixups;
};
struct Object {
    // The size in memory. It may exceed the bytes in the pages, and the rest must then read as
    // zero after loading.
    uint32_t virtualSize = 0;
    // Bit 0 is readable, bit 1 writable and bit 2 executable, so 0x5 marks code and 0x3 data. The
    // loader aligns an object by the writable bit.
    uint32_t flags = 0;
    std::vector<Page> pages;
};

// Where the builder put each table, so a test can break one field.
struct Image {
    Bytes bytes;
    size_t header = 0x40, objectTable = 0, pageTable = 0, fixupPages = 0, fixupRecords = 0, dataPages = 0;
    uint32_t pages = 0;
};

constexpr uint32_t kPageSize = 4096;

// With ghost fix-ups the header claims one page more than the objects carry,
// and that page has the given fix-up records.
Image Build(const std::vector<Object>& objects, const std::vector<Fixup>& ghost = {}) {
    Image im;
    uint32_t pages = 0;
    for (const Object& o : objects) pages += static_cast<uint32_t>(o.pages.size());
    const uint32_t declared = pages + (ghost.empty() ? 0 : 1);
    im.pages = declared;
    // The tables follow each other without gaps: 24 bytes per object, 8 per page, 4 per fix-up
    // page entry, 7 per record. For Driver's two objects with one page each that gives 0xF0,
    // 0x120, 0x130 and 0x13C, and after 13 records the page data begins at 0x197.
    im.objectTable = im.header + 0xB0;
    im.pageTable = im.objectTable + 24 * objects.size();
    // Sized by the real pages, not the declared ones, so a ghost page has no page table entry.
    im.fixupPages = im.pageTable + 8 * pages;
    // One entry more than there are pages, because a page's records end where the next entry
    // points.
    im.fixupRecords = im.fixupPages + 4 * (declared + 1);
    size_t records = 7 * ghost.size();
    for (const Object& o : objects)
        for (const Page& p : o.pages) records += 7 * p.fixups.size();
    im.dataPages = im.fixupRecords + records;
    size_t data = 0;
    for (const Object& o : objects)
        for (const Page& p : o.pages) data += p.data.size();
    Bytes& b = im.bytes;
    b.assign(im.dataPages + data, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, static_cast<uint32_t>(im.header));
    const size_t h = im.header;
    b[h] = 'L';
    b[h + 1] = 'X';
    Put32(b, h + 0x14, declared);
    Put32(b, h + 0x28, kPageSize);
    // A page shift of 0 makes the offsets in the page table plain byte counts.
    Put32(b, h + 0x2C, 0);
    Put32(b, h + 0x40, static_cast<uint32_t>(im.objectTable - h));
    Put32(b, h + 0x44, static_cast<uint32_t>(objects.size()));
    Put32(b, h + 0x48, static_cast<uint32_t>(im.pageTable - h));
    Put32(b, h + 0x68, static_cast<uint32_t>(im.fixupPages - h));
    Put32(b, h + 0x6C, static_cast<uint32_t>(im.fixupRecords - h));
    // Unlike the table offsets above, which count from the LX header, this one counts from the
    // start of the file.
    Put32(b, h + 0x80, static_cast<uint32_t>(im.dataPages));
    uint32_t page = 0, record = 0, dataAt = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        const Object& o = objects[i];
        size_t e = im.objectTable + 24 * i;
        Put32(b, e, o.virtualSize);
        Put32(b, e + 8, o.flags);
        // Page numbers start at 1 and run on across the objects, so Driver's data object begins at
        // page 2.
        Put32(b, e + 12, page + 1);
        Put32(b, e + 16, static_cast<uint32_t>(o.pages.size()));
        for (const Page& p : o.pages) {
            size_t pe = im.pageTable + 8 * page;
            Put32(b, pe, dataAt);
            Put16(b, pe + 4, static_cast<uint32_t>(p.data.size()));
            std::copy(p.data.begin(), p.data.end(), b.begin() + static_cast<std::ptrdiff_t>(im.dataPages + dataAt));
            dataAt += static_cast<uint32_t>(p.data.size());
            // Written before the page's records are added, so it holds the offset of the first
            // one; a page without fix-ups gets the same value as the entry after it.
            Put32(b, im.fixupPages + 4 * page, record);
            for (const Fixup& f : p.fixups) {
                size_t r = im.fixupRecords + record;
                b[r] = f.sourceType;
                b[r + 1] = f.targetFlags;
                Put16(b, r + 2, f.sourceOffset);
                b[r + 4] = f.object;
                Put16(b, r + 5, f.target);
                record += 7;
            }
            ++page;
        }
    }
    // Closes the last real page. With ghost fix-ups this is also where the ghost page's records
    // start, and its own end is written after them.
    Put32(b, im.fixupPages + 4 * page, record);
    for (const Fixup& f : ghost) {
        size_t r = im.fixupRecords + record;
        b[r] = f.sourceType;
        b[r + 1] = f.targetFlags;
        Put16(b, r + 2, f.sourceOffset);
        b[r + 4] = f.object;
        Put16(b, r + 5, f.target);
        record += 7;
    }
    if (!ghost.empty()) Put32(b, im.fixupPages + 4 * (page + 1), record);
    return im;
}

// A driver-like image: a code object whose first 13 words are the operation
// vector (relocated to routines in the code and a table in the data object),
// then a readable and writable data object.
std::vector<Object> Driver() {
    Object code{0x40, 0x5, {}};
    Page p;
    p.data.assign(0x34, 0);   // 13 words: the data object then starts at 0x34, ends in 4
    for (uint16_t i = 0; i < 13; ++i) {
        Fixup f;
        // Word 3 sits at 12 and points to object 1 at 0x13; word 11 sits at 44 and points to
        // object 2 at 4. CheckDriver expects to find these as 0x13 and 0x44.
        f.sourceOffset = static_cast<uint16_t>(4 * i);
        f.object = i < 10 ? 1 : 2;
        f.target = static_cast<uint16_t>(i < 10 ? 0x10 + i : 4 * (i - 10));
        p.fixups.push_back(f);
    }
    code.pages.push_back(p);
    Object data{0x100, 0x3, {}};
    Page d;
    for (int i = 0; i < 0x20; ++i) d.data.push_back(static_cast<uint8_t>(0xC0 + i));
    data.pages.push_back(d);
    return {code, data};
}

class LXLoader : public ::testing::Test {
protected:
    void SetUp() override {
        // A limit left in the environment must be gone before the memory is reset;
        // AllocationFailureGivesNull sets one and resets in the same order.
        unsetenv("KN_FREEMEM");
        host::MemoryReset();
        InstallAllocators();
    }
    void TearDown() override { host::MemoryReset(); }
    // No destination is given, so the loader allocates the block and the test must release it with
    // generalfree. The byte count lets the loader notice offsets past the end of the image.
    static void* Load(const Image& im) {
        return LoadLXImage(im.bytes.data(), kLXInMemory | kLXAllocate, nullptr, im.bytes.size());
    }
};

void CheckDriver(const uint8_t* block) {
    // The code object starts the block; the data object is aligned to 0x40.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Get32(block + 4 * i), 0x10u + i) << i;
    // Relocated words are offsets from the start of the block, not machine addresses: the data
    // object lies at 0x40, so the three words read 0x40, 0x44 and 0x48.
    for (int i = 10; i < 13; ++i) EXPECT_EQ(Get32(block + 4 * i), 0x40u + 4 * (i - 10)) << i;
    for (int i = 0x34; i < 0x40; ++i) EXPECT_EQ(block[i], 0) << i;
    for (int i = 0; i < 0x20; ++i) EXPECT_EQ(block[0x40 + i], 0xC0 + i) << i;
    // The upper bound works out to 0x11E, inside the data object, which ends at 0x140. These bytes
    // come from no page, so the loader has to have cleared them.
    for (int i = 0x60; i < 0x40 + 0x100 + 30 - 0x40; ++i) ASSERT_EQ(block[i], 0) << i;
}

TEST_F(LXLoader, LoadsAndRelocatesFromMemoryAndFromFile) {
    Image im = Build(Driver());
    EXPECT_EQ(LXImageSize(im.bytes.data(), kLXInMemory, im.bytes.size()), 0x40u + 0x100u + 30u);

    auto* block = static_cast<uint8_t*>(Load(im));
    ASSERT_NE(block, nullptr);
    CheckDriver(block);
    generalfree(block);
    // A page without records may be declared beyond the loaded ones.
    Image declared = Build(Driver(), {Fixup{}});
    // Build declares the extra page only when given a ghost record. Setting the page's end (entry
    // 3) to its start (entry 2) then leaves the page with no records.
    Put32(declared.bytes, declared.fixupPages + 12, Get32(&declared.bytes[declared.fixupPages + 8]));
    block = static_cast<uint8_t*>(Load(declared));
    ASSERT_NE(block, nullptr);
    CheckDriver(block);
    generalfree(block);

    TempDir dir;
    // Saved and opened under different case and separators, so the lookup has to bridge both.
    dir.write("Drivers/MCGA.DLL", std::string(im.bytes.begin(), im.bytes.end()));
    EXPECT_EQ(LXImageSize("DRIVERS\\mcga.dll", 0), 0x40u + 0x100u + 30u);
    // Filled with 0xEE so that the zero checks in CheckDriver prove the loader cleared the gaps.
    // Without kLXAllocate the loader uses this buffer and returns it.
    std::vector<uint8_t> own(0x40 + 0x100 + 30, 0xEE);
    EXPECT_EQ(LoadLXImage("DRIVERS\\mcga.dll", 0, own.data()), own.data());
    CheckDriver(own.data());
    EXPECT_EQ(LoadLXImage("DRIVERS\\none.dll", kLXAllocate, nullptr), nullptr);
    EXPECT_EQ(LXImageSize("DRIVERS\\none.dll", 0), 0u);
}

TEST_F(LXLoader, SizeSumsObjectsWithRoomToAlignEach) {
    // 1000 + 2000 plus 15 spare bytes for each of the two objects makes 3030. Objects without
    // pages count by their virtual size.
    Image im = Build({Object{1000, 5, {}}, Object{2000, 3, {}}});
    EXPECT_EQ(LXImageSize(im.bytes.data(), kLXInMemory, im.bytes.size()), 3030u);
}

TEST_F(LXLoader, PagesAreCutToTheirObjectAndOnlyWritableObjectsAligned) {
    Object first{0x14, 0x5, {Page{Bytes(0x30, 0x11), {}}}};   // carries more than its 0x14 bytes
    Object second{0x10, 0x5, {Page{Bytes(0x10, 0x22), {}}}};  // not writable: not aligned
    Object third{0x08, 0x3, {Page{Bytes(0x08, 0x33), {}}}};   // writable: aligned to 0x30
    Image im = Build({first, second, third});
    auto* block = static_cast<uint8_t*>(Load(im));
    ASSERT_NE(block, nullptr);
    // The first object is cut to 0x14 bytes and the second follows directly, up to 0x24. The third
    // is writable and moves up to the next multiple of 16, 0x30, which leaves a gap of zeros.
    for (int i = 0; i < 0x14; ++i) EXPECT_EQ(block[i], 0x11) << i;
    for (int i = 0x14; i < 0x24; ++i) EXPECT_EQ(block[i], 0x22) << i;
    for (int i = 0x24; i < 0x30; ++i) EXPECT_EQ(block[i], 0) << i;
    for (int i = 0x30; i < 0x38; ++i) EXPECT_EQ(block[i], 0x33) << i;
    generalfree(block);
}

TEST_F(LXLoader, FixupStartingOnThePreviousPageIsSkipped) {
    std::vector<Object> objects = Driver();
    // As a signed 16-bit number this is -2, a store that begins two bytes before the page. It is
    // dropped whole: word 0 keeps the zero of the page data, while word 1 is still relocated to
    // 0x11.
    objects[0].pages[0].fixups[0].sourceOffset = 0xFFFE;
    Image im = Build(objects);
    auto* block = static_cast<uint8_t*>(Load(im));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Get32(block), 0u);
    EXPECT_EQ(Get32(block + 4), 0x11u);
    generalfree(block);
}

TEST_F(LXLoader, RejectsEveryBrokenImage) {
    const Image good = Build(Driver());
    const size_t h = good.header;
    // The first record patches word 0. From here +1 is the flags, +2 the source offset, +4 the
    // object number and +5 the target.
    const size_t rec0 = good.fixupRecords;
    using Edit = std::function<void(Image&)>;
    // Several values sit just over a limit. A store at 0x3E needs four bytes and would end at
    // 0x42, past the 0x40 of the code object; a target of 0x41 is beyond it too. 60 page entries
    // pass the 144 check but run off a table of two pages. 13 * 7 - 3 = 88 leaves the last record
    // 4 of its 7 bytes.
    const struct { const char* what; Edit edit; } cases[] = {
        {"signature", [](Image& im) { im.bytes[im.header + 1] = 'E'; }},
        {"header offset past the end", [](Image& im) { Put32(im.bytes, 0x3C, 0x7FFFFFF0); }},
        {"header cut short", [h](Image& im) { im.bytes.resize(h + 100); }},
        {"ten objects", [h](Image& im) { Put32(im.bytes, h + 0x44, 10); }},
        {"no objects", [h](Image& im) { Put32(im.bytes, h + 0x44, 0); }},
        {"object table past the end", [h](Image& im) { Put32(im.bytes, h + 0x40, 0xFFFFFF00); }},
        {"page table index 0", [](Image& im) { Put32(im.bytes, im.objectTable + 12, 0); }},
        {"page entries beyond 144", [](Image& im) { Put32(im.bytes, im.objectTable + 16, 145); }},
        {"page entries past the table", [](Image& im) { Put32(im.bytes, im.objectTable + 24 + 16, 60); }},
        {"page data past the end", [](Image& im) { Put32(im.bytes, im.pageTable, 0x100000); }},
        {"page shift too large", [h](Image& im) { Put32(im.bytes, h + 0x2C, 40); }},
        {"huge virtual size", [](Image& im) { Put32(im.bytes, im.objectTable, 0xFFFFFFF0); }},
        {"145 pages", [h](Image& im) { Put32(im.bytes, h + 0x14, 145); }},
        {"fix-ups for a page never loaded", [](Image& im) { im = Build(Driver(), {Fixup{}}); }},
        {"byte fix-up", [rec0](Image& im) { im.bytes[rec0] = 0x00; }},
        {"self-relative fix-up", [rec0](Image& im) { im.bytes[rec0] = 0x08; }},
        {"source list", [rec0](Image& im) { im.bytes[rec0] = 0x27; }},
        {"additive without 32 bits", [rec0](Image& im) { im.bytes[rec0 + 1] = 0x04; }},
        {"additive with 32 bits", [rec0](Image& im) { im.bytes[rec0 + 1] = 0x24; }},
        {"32-bit target offset", [rec0](Image& im) { im.bytes[rec0 + 1] = 0x10; }},
        {"16-bit object number", [rec0](Image& im) { im.bytes[rec0 + 1] = 0x40; }},
        {"import by ordinal", [rec0](Image& im) { im.bytes[rec0 + 1] = 0x01; }},
        {"object number 0", [rec0](Image& im) { im.bytes[rec0 + 4] = 0; }},
        {"object number 3", [rec0](Image& im) { im.bytes[rec0 + 4] = 3; }},
        {"target beyond its object", [rec0](Image& im) { Put16(im.bytes, rec0 + 5, 0x41); }},
        {"store past the object", [rec0](Image& im) { Put16(im.bytes, rec0 + 2, 0x3E); }},
        {"store past the page's object at the page size", [rec0](Image& im) { Put16(im.bytes, rec0 + 2, kPageSize); }},
        {"fix-up table going backwards", [](Image& im) { Put32(im.bytes, im.fixupPages + 4, 0); Put32(im.bytes, im.fixupPages + 8, 7); Put32(im.bytes, im.fixupPages, 14); }},
        {"record cut by the table", [](Image& im) { Put32(im.bytes, im.fixupPages + 4, 13 * 7 - 3); }},
        {"fix-up page table past the end", [h](Image& im) { Put32(im.bytes, h + 0x68, 0x7FFFFFF0); }},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so one edit does not hide the next.
        Image im = good;
        c.edit(im);
        // Some faults show up only after the block has been allocated, so a null result is not
        // enough: the free memory must be back where it was.
        uint32_t before = MemoryAvailable();
        EXPECT_EQ(Load(im), nullptr) << c.what;
        EXPECT_EQ(MemoryAvailable(), before) << c.what << ": the block was not released";
    }
}

TEST_F(LXLoader, AllocationFailureGivesNull) {
    // The image needs 0x40 + 0x100 + 30 = 350 bytes, more than this limit allows.
    setenv("KN_FREEMEM", "300", 1);
    host::MemoryReset();
    Image im = Build(Driver());
    EXPECT_EQ(Load(im), nullptr);
    // Only the variable is cleared here; TearDown then resets the memory itself.
    unsetenv("KN_FREEMEM");
}

TEST_F(LXLoader, ReadAtGivesTheNextOffsetAndZerosPastTheEnd) {
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(LXReadAt(src, 1, kLXInMemory, out, 4, sizeof src), 5u);
    EXPECT_EQ(Get32(out), 0x05040302u);
    // Only 5 and 6 are left at offset 4, so the other two bytes become zero. The returned offset
    // still moves by the full count, 4 + 4 = 8, as if all had been read.
    EXPECT_EQ(LXReadAt(src, 4, kLXInMemory, out, 4, sizeof src), 8u);
    EXPECT_EQ(Get32(out), 0x00000605u);
    EXPECT_EQ(LXReadAt(src, 100, kLXInMemory, out, 4, sizeof src), 104u);
    EXPECT_EQ(Get32(out), 0u);
    TempDir dir;
    dir.write("x.bin", "ABCDEF");
    // The file form takes no size. Offset 2 gives "CDEF", which reads as 0x46454443 with the
    // lowest byte first.
    EXPECT_EQ(LXReadAt("X.BIN", 2, 0, out, 4), 6u);
    EXPECT_EQ(Get32(out), 0x46454443u);
}

}  // namespace
