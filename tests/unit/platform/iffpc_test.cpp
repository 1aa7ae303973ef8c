/*
 * Tests a reader for files built from chunks, each with an eight-byte header (four-character id
 * and a size that counts the header), its data, and padding to a multiple of four. Images are made
 * in memory, opened as a form, and walked with a cursor that searches take by value and reads
 * advance through a pointer. A search that finds nothing returns a cursor with null data, while
 * damaged data or a read past a chunk stops the program. Those stops are checked by exit code and
 * message, and the last test runs randomly damaged images in forked children.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/alloc.h"
#include "platform/iffpc.h"
#include "platform/random.h"
#include "tests/support/iffwrite.h"
#include "tests/support/tempdir.h"
#include "tests/support/fatal_capture.h"

namespace {

class Iff : public ::testing::Test {
protected:
    // gtest calls this once the members are constructed, so dir_ already exists when WriteErrorIff
    // runs.
    void SetUp() override { fatal_capture::WriteErrorIff(); }

    // A form over a private copy of the image, as a loaded file would be.
    IffForm Form(const std::string& image, const char* name = "test.iff") {
        // Each call refills the same vector, so a test has to be finished with one form before it
        // asks for the next.
        bytes_.assign(image.begin(), image.end());
        return iffFormFromMemory(bytes_.data(), static_cast<uint32_t>(bytes_.size()), name);
    }

    TempDir dir_;
    // Backs the form made by Form, which is handed a bare pointer and length; it must not be
    // resized while that form is in use.
    std::vector<uint8_t> bytes_;
};

// Takes exactly four characters, so the id needs no terminator.
std::string Id(const IffChunk& c) { return std::string(c.id, 4); }

TEST_F(Iff, OneChunkIsReadableButNotFoundByName) {
    IffForm f = Form(IffWriter().chunk("ONLY", IffData().i32(42)).image());
    IffChunk c = iffOpenForm(f);
    EXPECT_EQ(Id(c), "ONLY");
    // Four bytes of data plus the eight of the header.
    EXPECT_EQ(c.size, 12u);
    EXPECT_EQ(iffReadLong(&c), 42);

    IffChunk again = iffOpenForm(f);
    // The cursor already stands on ONLY, yet the search for that name fails, because a last chunk
    // is not found by name. The same kind of search succeeds from AAAA in the next test, where
    // other chunks follow. Files therefore need a closing chunk after the last one that is looked
    // up by name.
    IffChunk found = iffFindChunk("ONLY", again, f);
    EXPECT_EQ(found.data, nullptr);
    EXPECT_EQ(found.size, 0u);
    EXPECT_EQ(found.next, nullptr);
    EXPECT_EQ(Id(found), "ONLY");
}

TEST_F(Iff, SearchAndStepRules) {
    IffForm f = Form(IffWriter()
                         .chunk("AAAA", IffData().i32(1))
                         .chunk("BBBB", IffData().i32(2))
                         .chunk("CCCC", IffData().i32(3))
                         .image());
    IffChunk first = iffOpenForm(f);

    // Stepping reaches every chunk, the last one included, then fails.
    IffChunk c = iffFindChunk("NULL", first, f);
    EXPECT_EQ(Id(c), "BBBB");
    EXPECT_EQ(iffReadLong(&c), 2);
    c = iffFindChunk("NULL", c, f);
    EXPECT_EQ(Id(c), "CCCC");
    EXPECT_EQ(iffReadLong(&c), 3);
    c = iffFindChunk("NULL", c, f);
    EXPECT_EQ(c.data, nullptr);

    // By name: the middle one is found, the last one never is.
    EXPECT_EQ(Id(iffFindChunk("BBBB", first, f)), "BBBB");
    EXPECT_EQ(iffFindChunk("CCCC", first, f).data, nullptr);
    // BBBB could be found here, so this failure shows that a shorter name does not match as a
    // prefix.
    EXPECT_EQ(iffFindChunk("BB", first, f).data, nullptr);

    // A search for the chunk under the cursor returns the cursor as it is.
    IffChunk moved = first;
    // Moves the read position by four bytes, so the check below can tell a cursor left alone from
    // one reset to the start of its data.
    iffReadLong(&moved);
    IffChunk same = iffFindChunk("AAAA", moved, f);
    EXPECT_EQ(same.data, moved.data);

    // Searches go forward only.
    IffChunk b = iffFindChunk("BBBB", first, f);
    EXPECT_EQ(iffFindChunk("AAAA", b, f).data, nullptr);
}

TEST_F(Iff, PaddingAndOddSizes) {
    // A 13-byte chunk is followed by the next one 16 bytes after its start.
    std::string image = IffWriter().chunk("ODD ", std::string("abcde")).chunk("NEXT", IffData().u8(7)).image();
    IffForm f = Form(image);
    IffChunk c = iffOpenForm(f);
    // The size is the unpadded 8 + 5; the rounding up to 16 shows just in the position of the next
    // chunk.
    EXPECT_EQ(c.size, 13u);
    EXPECT_EQ(c.next - f.start, 16);
    IffChunk n = iffFindChunk("NULL", c, f);
    EXPECT_EQ(Id(n), "NEXT");
    EXPECT_EQ(n.size, 9u);
    EXPECT_EQ(iffReadByte(&n), 7);

    // The image may end right after an unpadded last chunk, or with a few
    // bytes to spare.
    const struct { size_t cut; } ends[] = {{16 + 9}, {16 + 10}, {16 + 11}, {16 + 12}, {16 + 12 + 3}};
    for (const auto& e : ends) {
        std::string img = image;
        img.resize(e.cut, '\0');
        IffForm g = Form(img);
        IffChunk last = iffFindChunk("NULL", iffOpenForm(g), g);
        EXPECT_EQ(Id(last), "NEXT") << e.cut;
        EXPECT_EQ(iffFindChunk("NULL", last, g).data, nullptr) << e.cut;
        EXPECT_EQ(iffFindChunk("ZZZZ", iffOpenForm(g), g).data, nullptr) << e.cut;
    }
}

TEST_F(Iff, TypedReads) {
    IffData d;
    // The fields are packed without alignment, so the i16 starts at offset 1. The reads below must
    // follow this exact order, as each starts where the one before it ended.
    d.u8(0xFE).i16(-2).u16(0xBEEF).i32(-123456).i32(7).i32(-8);
    d.i32(1).i32(2).i32(3).i32(4);                 // rect
    d.i32(10).i32(-20).i32(30);                    // vector
    d.degrees(90.0);                               // angle
    d.degrees(180.0).degrees(-90.0).degrees(0.5);  // angles
    d.str("hello").str("").u32(0xA1B2C3D4);
    IffForm f = Form(IffWriter().chunk("DATA", d).chunk("END ", std::string()).image());
    IffChunk c = iffOpenForm(f);

    EXPECT_EQ(iffReadByte(&c), 0xFE);
    EXPECT_EQ(iffReadShort(&c), -2);
    EXPECT_EQ(iffReadWord(&c), 0xBEEF);
    EXPECT_EQ(iffReadInt(&c), -123456);
    Point p = iffReadPair(&c);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, -8);
    Rect r = iffReadRect(&c);
    // One number checks the order of all four fields: 1 + 2 * 10 + 3 * 100 + 4 * 1000 = 4321.
    EXPECT_EQ(r.x0 + r.y0 * 10 + r.x1 * 100 + r.y1 * 1000, 4321);
    FixVector v = iffReadPosition(&c);
    EXPECT_EQ(v.x, 10);
    EXPECT_EQ(v.y, -20);
    EXPECT_EQ(v.z, 30);
    // Degrees are stored in the file and converted on reading, at 11930464 units per degree: 90 *
    // 11930464 = 0x3FFFFFC0.
    EXPECT_EQ(iffReadAngle(&c), 0x3FFFFFC0u);
    FixAngles a = iffReadAngles(&c);
    EXPECT_EQ(a.heading, 0x7FFFFF80u);
    EXPECT_EQ(a.pitch, static_cast<Angle>(-0x3FFFFFC0));
    EXPECT_EQ(a.roll, 11930464u / 2);
    EXPECT_STREQ(iffReadString(&c), "hello");
    EXPECT_STREQ(iffReadString(&c), "");
    // Values are little-endian, so skipping the two low bytes of 0xA1B2C3D4 leaves 0xA1B2 to be
    // read. The skip of -4 afterwards returns to the start of the value.
    uint8_t* at = iffSkip(&c, 2);
    EXPECT_EQ(at, c.data);
    EXPECT_EQ(iffReadWord(&c), 0xA1B2);
    iffSkip(&c, -4);
    EXPECT_EQ(static_cast<uint32_t>(iffReadLong(&c)), 0xA1B2C3D4u);
    // Holds just if the reads together consumed exactly the bytes written, so a reader with a
    // wrong width shows up here at the latest.
    EXPECT_EQ(c.data, c.end);
}

TEST_F(Iff, CountedWalkAndWholeChunk) {
    IffData d;
    d.u8(1).i16(-300).i32(99).str("abc").u8(2);
    IffForm f = Form(IffWriter().chunk("LIST", d).chunk("END ", std::string()).image());
    IffChunk c = iffOpenForm(f);
    // The running count starts at 8 because the chunk size it is compared with includes the
    // header.
    uint32_t counted = 8;
    EXPECT_EQ(iffCountByte(&c, &counted), 1);
    EXPECT_EQ(iffCountShort(&c, &counted), -300);
    EXPECT_EQ(iffCountLong(&c, &counted), 99);
    // The count is 8 + 1 + 2 + 4 = 15 of 20 here; the string with its terminator and the last byte
    // bring it to 20.
    EXPECT_FALSE(iffChunkEnd(&c, counted));
    EXPECT_STREQ(iffCountString(&c, &counted), "abc");
    EXPECT_EQ(iffCountByte(&c, &counted), 2);
    EXPECT_EQ(counted, c.size);
    EXPECT_TRUE(iffChunkEnd(&c, counted));

    IffChunk w = iffOpenForm(f);
    // The copy holds the data without the header and belongs to the caller, who releases it with
    // FreeNamed.
    auto* copy = static_cast<uint8_t*>(iffReadWholeChunk(&w));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(copy), d.size()), d.bytes());
    EXPECT_EQ(w.data, w.end);
    FreeNamed(copy, "test");

    // END is last and cannot be found by name, so it is reached by stepping. Its data is empty,
    // yet the copy is a real allocation that has to be freed.
    IffChunk e = iffFindChunk("NULL", iffOpenForm(f), f);
    void* empty = iffReadWholeChunk(&e);
    EXPECT_NE(empty, nullptr);
    FreeNamed(empty, "test");
}

TEST_F(Iff, StringLimit) {
    // The longest string accepted: 4095 characters and the terminator make 4096 bytes. One
    // character more is fatal.
    std::string s4095(4095, 'x');
    IffForm f = Form(IffWriter().chunk("STR ", IffData().str(s4095)).chunk("END ", std::string()).image());
    IffChunk c = iffOpenForm(f);
    EXPECT_EQ(std::string(iffReadString(&c)), s4095);

    std::string s4096(4096, 'y');
    IffForm g = Form(IffWriter().chunk("STR ", IffData().str(s4096)).chunk("END ", std::string()).image());
    IffChunk d = iffOpenForm(g);
    EXPECT_FATAL(iffReadString(&d), 107, "iffReadString - String too long\\.");
}

TEST_F(Iff, SearchFromAFailedCursorIsAnAssertion) {
    IffForm f = Form(IffWriter().chunk("AAAA", std::string("1234")).chunk("END ", std::string()).image());
    // A caller has to test data for null before it searches on from a result; going on from a
    // failed cursor stops with an assertion instead of another failed result.
    IffChunk failed = iffFindChunk("ZZZZ", iffOpenForm(f), f);
    ASSERT_EQ(failed.data, nullptr);
    // The pattern leaves the line number open, so moving the assertion within its source does not
    // break the test, but rewording its condition does.
    EXPECT_FATAL(iffFindChunk("AAAA", failed, f), 108, "-- ASSERTION FAILED -- platform/iffpc\\.cpp : [0-9]+\n-- SYSERR\\( cur_chunk\\.data != NULL \\);");
}

TEST_F(Iff, DamagedImagesStopWithTheFileName) {
    const std::string good = IffWriter().chunk("GOOD", IffData().i32(5)).image();
    // Most images begin with an intact 12-byte chunk, so the damage is met while stepping, not on
    // opening. Sizes 0 and 7 are smaller than a header. OVR8 would fit if the size left out the
    // header. For HUGE, a 32-bit sum of 12 and 0xFFFFFFFF would wrap to 11 and seem to lie inside
    // the image.
    const struct {
        const char* what;
        std::string image;
        const char* pattern;
    } cases[] = {
        {"size 0", good + IffWriter().rawChunk("ZERO", 0, std::string(8, 'z')).image(), "ZERO"},
        {"size 7", good + IffWriter().rawChunk("SEVN", 7, std::string(8, 's')).image(), "SEVN"},
        {"past the end", good + IffWriter().rawChunk("LONG", 4000, std::string(16, 'l')).image(), "LONG"},
        // The header counts in the size: 8 + 16 bytes is all there is.
        {"one byte past the end", good + IffWriter().rawChunk("OVR1", 8 + 16 + 1, std::string(16, 'o')).image(),
         "OVR1"},
        {"a header's length past the end", good + IffWriter().rawChunk("OVR8", 8 + 16 + 8, std::string(16, 'o')).image(),
         "OVR8"},
        {"size 4 GB", good + IffWriter().rawChunk("HUGE", 0xFFFFFFFFu, std::string(8, 'h')).image(), "HUGE"},
        {"first chunk too long", IffWriter().rawChunk("BAD1", 100, std::string(4, 'b')).image(), "BAD1"},
        {"shorter than a header", std::string("ABCD\0\0", 6), "No chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IffForm f = Form(c.image, "..\\data\\broken.iff");
        auto walk = [&] {
            IffChunk k = iffOpenForm(f);
            while (k.data) k = iffFindChunk("NULL", k, f);
        };
        EXPECT_FATAL(walk(), 101, "broken\\.iff");
        EXPECT_EXIT({ fatal_capture::Capture(); walk(); }, ::testing::ExitedWithCode(1), c.pattern);
        // XXXX is in none of the images, so the search has to reach the damaged chunk and must
        // stop there rather than report the name as not found.
        EXPECT_EXIT({ fatal_capture::Capture(); iffFindChunk("XXXX", iffOpenForm(f), f); },
                    ::testing::ExitedWithCode(1), "broken\\.iff");
    }
}

TEST_F(Iff, ReadsStopAtTheChunkEnd) {
    IffForm f = Form(IffWriter()
                         .chunk("SHRT", IffData().u8(1).u8(2).u8(3))
                         .chunk("TEXT", std::string("no terminator"))
                         .chunk("END ", std::string())
                         .image(),
                     "short.iff");
    IffChunk s = iffOpenForm(f);
    // SHRT has three bytes of data. The long needs one more, which exists in the image as padding
    // but is not part of the chunk; the pair fails with one byte left; and skipping back by one
    // would enter the header.
    const struct { const char* what; void (*read)(IffChunk*); } reads[] = {
        {"long", [](IffChunk* c) { iffReadLong(c); }},
        {"vector", [](IffChunk* c) { iffReadVector(c); }},
        {"skip", [](IffChunk* c) { iffSkip(c, 4); }},
        {"skip back", [](IffChunk* c) { iffSkip(c, -1); }},
        {"pair after a short", [](IffChunk* c) { iffReadShort(c); iffReadPair(c); }},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.what);
        // A fresh copy of the cursor for each case keeps the cases independent of their order.
        IffChunk c = s;
        EXPECT_FATAL(r.read(&c), 101, "short\\.iff");
    }
    // TEXT can be found by name because END follows it.
    IffChunk t = iffFindChunk("TEXT", s, f);
    EXPECT_FATAL(iffReadString(&t), 101, "String without its end in chunk TEXT");

    // Reading from the cursor of a failed search names the missing chunk.
    IffChunk missing = iffFindChunk("MISS", s, f);
    missing.id[0] = 'M';
    EXPECT_FATAL(iffReadLong(&missing), 101, "short\\.iff");

    // A whole-chunk copy once the read position has moved would run past it.
    IffChunk moved = s;
    iffReadByte(&moved);
    EXPECT_FATAL(iffReadWholeChunk(&moved), 101, "SHRT");
}

TEST_F(Iff, LoadAndCloseForm) {
    IffWriter().chunk("HEAD", IffData().str("loaded")).chunk("END ", std::string()).save("Mixed.IFF");
    // The name differs from the saved one in upper and lower case, so loading must ignore case.
    IffForm f = iffLoadForm("MIXED.iff");
    EXPECT_NE(f.buffer, nullptr);
    EXPECT_EQ(f.start, f.buffer);
    // HEAD takes 8 + 7 bytes, padded to 16, and the empty END adds its 8-byte header.
    EXPECT_EQ(f.length, 24u);
    IffChunk c = iffOpenForm(f);
    EXPECT_STREQ(iffReadString(&c), "loaded");
    // Closing also clears the fields of the form, so a stale one shows null pointers and a length
    // of 0. The string is checked before this call.
    iffCloseForm(&f);
    EXPECT_EQ(f.buffer, nullptr);
    EXPECT_EQ(f.start, nullptr);
    EXPECT_EQ(f.length, 0u);

    // (A folder no setting names: one that does would be blamed instead.)
    EXPECT_FATAL(iffLoadForm("lost\\absent.iff"), 50, "absent\\.iff");
    // An empty file is there: it is told as empty, not as missing.
    dir_.write("Empty.IFF", std::string());
    EXPECT_FATAL(iffLoadForm("EMPTY.iff"), 101, "EMPTY\\.iff: the file is empty");
}

// Random and damaged images never crash the reader: every walk either ends or
// stops on the fatal path (exit code 1 with the program's own message).
TEST_F(Iff, FuzzedImagesEndOrStopCleanly) {
    const std::string base = IffWriter()
                                 .chunk("TEXT", IffData().str("alpha").str("beta").i32(3))
                                 .chunk("NUMS", IffData().i32(1).i32(2).i16(3).u8(4))
                                 .chunk("ODD ", std::string("xyzzy"))
                                 .chunk("END ", std::string())
                                 .image();
    // A fixed seed makes the round number in a failure message enough to find the same image
    // again. Random values are drawn in the parent, so the children do not disturb the sequence.
    GameSeed(20261212);
    for (int round = 0; round < 300; ++round) {
        std::string img = base;
        // Three kinds of damage: one to four overwritten bytes, an image cut short (possibly to
        // nothing), and up to 63 bytes of pure noise.
        const int kind = GameRand() % 3;
        if (kind == 0) {
            for (int k = 1 + GameRand() % 4; k > 0; --k) img[GameRand() % img.size()] = static_cast<char>(GameRand());
        } else if (kind == 1) {
            img.resize(GameRand() % img.size());
        } else {
            img.resize(GameRand() % 64);
            for (char& ch : img) ch = static_cast<char>(GameRand());
        }
        const std::string out = dir_ / ("fuzz" + std::to_string(round) + ".txt");
        // Output still buffered at the fork would be copied into the child and written twice.
        std::fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FILE* log = std::fopen(out.c_str(), "wb");
            // Redirects the descriptor itself, so sanitizer reports reach the log along with the
            // program's own messages.
            dup2(fileno(log), 2);
            fatal_capture::Capture();
            IffForm f = Form(img, "fuzz.iff");
            IffChunk c = iffOpenForm(f);
            while (c.data) {
                uint32_t counted = 8;
                // Both walks run on whatever the chunk holds. NUMS has 11 bytes of data, so its
                // third long needs one byte too many, and even an intact image can end with code
                // 1.
                if (c.id[0] == 'T') {
                    while (!iffChunkEnd(&c, counted)) iffCountString(&c, &counted);
                } else {
                    while (!iffChunkEnd(&c, counted)) iffCountLong(&c, &counted);
                }
                // The result does not matter; the search runs from the first chunk again to take
                // the by-name path through the same damage.
                iffFindChunk("END ", iffOpenForm(f), f);
                c = iffFindChunk("NULL", c, f);
            }
            std::fflush(nullptr);
            // Leaves without the exit handlers inherited from the parent. This call does not flush
            // stdio, hence the flush before it.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string text = dir_.read("fuzz" + std::to_string(round) + ".txt");
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round << " signal " << WTERMSIG(status) << "\n" << text;
        const int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == 0 || code == 1) << "round " << round << "\n" << text;
        // The exit code alone is not enough: AddressSanitizer exits with 1 by default, like the
        // fatal path, and the undefined-behaviour checks can print "runtime error" and carry on to
        // code 0.
        ASSERT_EQ(text.find("Sanitizer"), std::string::npos) << text;
        ASSERT_EQ(text.find("runtime error"), std::string::npos) << text;
        if (code == 1) {
            ASSERT_NE(text.find("fuzz.iff"), std::string::npos) << text;
        }
    }
}

}  // namespace
