// Output files under a refused write: the file-size limit stands in for a
// full disk (both end a write part-way with an error).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/audio.h"
#include "host/host.h"
#include "host/outfile.h"
#include "host/wav.h"
#include "tests/support/tempdir.h"

namespace {

void LimitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(OutputFileDeathTest, RefusedWriteLeavesWholeLinesAndSaysSo) {
    TempDir dir;
    const std::string path = dir / "trace";
    EXPECT_EXIT(
        {
            LimitFileSize(1000);
            host::OutputFile out;
            if (!out.Open("KN_TRACE", path.c_str(), true)) std::exit(2);
            const std::string line(99, 'x');
            int written = 0;
            while (out.Write((line + "\n").data(), line.size() + 1)) ++written;
            // Nothing more after the first refusal, even what would fit.
            std::exit(written == 10 && !out.Write("y\n", 2) ? 0 : 3);
        },
        testing::ExitedWithCode(0), "host: KN_TRACE: .*trace: File too large; the file keeps what was written before");
    EXPECT_EQ(dir.read("trace"), [] {
        std::string all;
        for (int i = 0; i < 10; ++i) all += std::string(99, 'x') + "\n";
        return all;
    }());
}

TEST(OutputFileDeathTest, RefusedMixKeepsAWavThatCountsWhatWasWritten) {
    TempDir dir;
    const std::string path = dir / "mix.wav";
    EXPECT_EXIT(
        {
            LimitFileSize(100000);
            setenv("KN_AUDIO", path.c_str(), 1);
            host::SelectBackend(host::Backend::Headless);
            if (!host::audio::Startup()) std::exit(2);
            while (host::clock::NowNanos() < 2000000000ull) host::clock::Idle();
            host::audio::Shutdown();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "host: KN_AUDIO: .*mix.wav: File too large");
    const std::string wav = dir.read("mix.wav");
    host::audio::WavImage img;
    std::string why;
    ASSERT_TRUE(host::audio::ParseWav(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), &img, &why)) << why;
    EXPECT_EQ(img.length, wav.size() - 44);
    EXPECT_GT(img.length, 90000u);
    EXPECT_LE(wav.size(), 100000u);
    EXPECT_EQ(img.length % 4, 0u);
}

// A whole-file replacement the disk refuses tells the refusal's reason (not
// what the clean-up after it met) and leaves the old file.
TEST(OutputFileDeathTest, RefusedReplacementKeepsItsReasonAndTheOldFile) {
    TempDir dir;
    dir.write("CNTRL.DAT", "old");
    EXPECT_EXIT(
        {
            LimitFileSize(1000);
            const std::string bytes(4000, 'r');
            errno = 0;
            const bool done = host::ReplaceWholeFile("CNTRL.DAT", bytes.data(), bytes.size());
            std::fprintf(stderr, "errno %d\n", errno);
            std::exit(!done && errno == EFBIG ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(dir.read("CNTRL.DAT"), "old");
    EXPECT_TRUE(NoTempFilesIn(dir.path()));
}

}  // namespace
