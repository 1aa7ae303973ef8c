#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/dos_host.h"
#include "host/input.h"
#include "host/inputwait.h"
#include "tests/support/tempdir.h"

namespace {

using host::input::ScriptEvent;

std::vector<uint8_t> g_seen;
void Collect() { g_seen.push_back(host::input::KeyboardPort()); }

class HostInput : public ::testing::Test {
protected:
    void SetUp() override {
        host::SelectBackend(host::Backend::Headless);
        host::input::Reset();
        g_seen.clear();
        host::dos::SetVector(9, Collect, 0);
    }
    void TearDown() override { host::input::Reset(); }
    static void Play(const std::string& text) {
        std::vector<ScriptEvent> events;
        std::string error;
        ASSERT_TRUE(host::input::ParseScript(text, "test.kin", events, error)) << error;
        host::input::PlayScript(events);
    }
};

TEST_F(HostInput, KeyBytes) {
    struct Case {
        uint16_t key;
        bool down;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0x1E, true, {0x1E}},
        {0x1E, false, {0x9E}},
        {0xE048, true, {0xE0, 0x48}},
        {0xE048, false, {0xE0, 0xC8}},
        {0xE01C, false, {0xE0, 0x9C}},
        {host::input::kPauseKey, true, {0x1D, 0xE0, 0x45, 0xE0, 0xC5, 0x9D, 0x9D}},
        {host::input::kPauseKey, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        host::input::AppendKeyBytes(c.key, c.down, out);
        EXPECT_EQ(out, c.bytes) << std::hex << c.key;
    }
}

TEST_F(HostInput, KeyNames) {
    EXPECT_EQ(host::input::KeyFromName("esc"), 0x01);
    EXPECT_EQ(host::input::KeyFromName("KPENTER"), 0xE01C);
    EXPECT_EQ(host::input::KeyFromName("0"), 0x0B);
    EXPECT_EQ(host::input::KeyFromName("Nope"), 0);
    for (uint16_t k : {0x01, 0x1C, 0x39, 0x58, 0xE048, 0xE038, int{host::input::kPauseKey}})
        EXPECT_EQ(host::input::KeyFromName(host::input::KeyName(k)), k);
}

TEST_F(HostInput, BytesReachTheHandlerInOrderAtPump) {
    host::input::QueueKey(0xE048, true);
    host::input::QueueKey(0x1E, true);
    EXPECT_TRUE(g_seen.empty());
    host::clock::Pump();
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0xE0, 0x48, 0x1E}));
    EXPECT_EQ(host::input::KeyboardPort(), 0x1E);
    host::dos::SetVector(9, nullptr, 0);
    host::input::QueueKeyByte(0x10);
    host::clock::Pump();
    EXPECT_EQ(host::input::PendingKeyBytes(), 0u);
    EXPECT_EQ(g_seen.size(), 3u);
}

TEST_F(HostInput, ScriptParses) {
    std::vector<ScriptEvent> ev;
    std::string error;
    const char* text =
        "# a comment\n"
        "\n"
        "frame 3 key down A\n"
        "+2   key up 0x1E   # trailing comment\n"
        "WAIT Key Tap kpenter\n"
        "frame 9 bytes e0 2A 0x9d\n"
        "+0 mouse move 100 50\n"
        "wait mouse down right\n"
        "wait joy axis 3 -32768\n"
        "wait joy axis 2 off\n"
        "wait joy button 1 down\n"
        "frame 10 key down 30\n";
    ASSERT_TRUE(host::input::ParseScript(text, "s", ev, error)) << error;
    ASSERT_EQ(ev.size(), 11u);
    EXPECT_EQ(ev[0].frame, 3u);
    EXPECT_EQ(ev[0].kind, ScriptEvent::Kind::KeyDown);
    EXPECT_EQ(ev[0].key, 0x1E);
    EXPECT_EQ(ev[1].frame, 5u);
    EXPECT_EQ(ev[1].kind, ScriptEvent::Kind::KeyUp);
    EXPECT_EQ(ev[2].when, ScriptEvent::When::Wait);
    EXPECT_EQ(ev[2].key, 0xE01C);
    EXPECT_EQ(ev[3].kind, ScriptEvent::Kind::KeyUp);   // the tap's release
    EXPECT_EQ(ev[4].bytes, (std::vector<uint8_t>{0xE0, 0x2A, 0x9D}));
    EXPECT_EQ(ev[5].frame, 9u);
    EXPECT_EQ(ev[5].a, 100);
    EXPECT_EQ(ev[6].a, host::input::kMouseRight);
    EXPECT_EQ(ev[7].b, -32768);
    EXPECT_EQ(ev[8].b, host::input::kAxisAbsent);
    EXPECT_EQ(ev[9].kind, ScriptEvent::Kind::JoyButtonDown);
    EXPECT_EQ(ev[10].key, 0x1E);
    EXPECT_EQ(ev[10].line, 12);
}

TEST_F(HostInput, BadScriptLinesNameTheirLine) {
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"later key down A", "x.kin:1: a line starts with"},
        {"idle", "x.kin:1: no event"},
        {"frame key down A", "x.kin:1: \"frame\" needs"},
        {"frame -1 key down A", "x.kin:1:"},
        {"frame 99999999999 key down A", "x.kin:1:"},
        {"+x key down A", "x.kin:1: \"+x\" is not a frame offset"},
        {"wait", "x.kin:1: no event"},
        {"\n\nwait key down Foo", "x.kin:3: unknown key \"Foo\""},
        {"wait key down 0x80", "x.kin:1: unknown key"},
        {"wait key down 0x00", "x.kin:1: unknown key"},
        {"wait key press A", "x.kin:1: \"press\" is not down, up or tap"},
        {"wait key down", "x.kin:1: use \"key down|up|tap KEY\""},
        {"wait bytes", "x.kin:1: \"bytes\" needs"},
        {"wait bytes 100", "x.kin:1: \"100\" is not a byte"},
        {"wait bytes zz", "x.kin:1:"},
        {"wait mouse move 1", "x.kin:1: use \"mouse move X Y\""},
        {"wait mouse move -5 3", "x.kin:1:"},
        {"wait mouse down thumb", "x.kin:1: use \"mouse down left|right|middle\""},
        {"wait mouse fly", "x.kin:1:"},
        {"wait joy axis 4 0", "x.kin:1: use \"joy axis 0..3 VALUE\""},
        {"wait joy axis 1 40000", "x.kin:1: an axis value"},
        {"wait joy button 0 pressed", "x.kin:1: use \"joy button 0..3 down|up\""},
        {"wait joy", "x.kin:1:"},
        {"wait dance", "x.kin:1: unknown event \"dance\""},
        {"frame 1 key down A\nframe 2 key up A\nwait bytes 1 2 3 g", "x.kin:3:"},
        {std::string("wait key down \xff\x01\0x", 18), "x.kin:1:"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptEvent> ev;
        std::string error;
        EXPECT_FALSE(host::input::ParseScript(c.text, "x.kin", ev, error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << " -> " << error;
        EXPECT_TRUE(ev.empty());
    }
}

// A word quoted in an error is cut: a runaway line is not printed back whole,
// and the cut does not split a UTF-8 character.
TEST_F(HostInput, ARunawayWordIsCutInTheMessage) {
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {std::string(10'000'000, 'x'), "x.kin:1: a line starts with \"frame N\", \"+N\", \"wait\", \"idle\" or \"said N\", not \"" +
                                          std::string(40, 'x') + "...\" (10000000 bytes)"},
        {"wait key down " + std::string(39, 'k') + "\xc3\xa9zzz", "x.kin:1: unknown key \"" + std::string(39, 'k') +
                                                                   "...\" (44 bytes)"},
        {"wait key down " + std::string(40, 'k'), "x.kin:1: unknown key \"" + std::string(40, 'k') + "\""},
    };
    for (const Case& c : cases) {
        std::vector<ScriptEvent> ev;
        std::string error;
        EXPECT_FALSE(host::input::ParseScript(c.text, "x.kin", ev, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST_F(HostInput, FrameEventsWaitForTheirFrame) {
    Play("frame 2 key down A\n+1 key up A\n");
    host::clock::Pump();
    host::input::OnFramePresented();
    host::clock::Pump();
    EXPECT_TRUE(g_seen.empty());
    host::input::OnFramePresented();
    host::clock::Pump();
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x1E}));
    host::input::OnFramePresented();
    host::clock::Pump();
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x1E, 0x9E}));
    EXPECT_EQ(host::input::ScriptEventsLeft(), 0u);
}

// A "said N" line comes N frames after the program shows new words to act
// on (each new word counted once), and the "+N" lines after it count from
// its delivery.
uint32_t g_cues = 0;
TEST_F(HostInput, SaidEventsAnswerTheProgramsWordsAfterAReactionTime) {
    g_cues = 3;
    host::input::SetScriptCueCounter([] { return g_cues; });
    Play("said 2 key down A\n+1 key up A\nsaid 0 key tap B\nframe 1 key tap C\n");
    auto frame = [] {
        host::input::OnFramePresented();
        host::clock::Pump();
    };
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(g_seen.empty()) << "no words shown yet";
    ++g_cues;   // frame 5
    frame();
    frame();
    EXPECT_TRUE(g_seen.empty());
    frame();   // two frames after the words
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x1E}));
    frame();
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x1E, 0x9E})) << "one frame after the line above";
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(g_seen.size(), 2u) << "the words already answered do not count again";
    g_cues += 2;   // two new words count as one cue
    frame();
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x1E, 0x9E, 0x30, 0xB0, 0x2E, 0xAE}))
        << "at once, and the frame line already due follows";
    host::input::SetScriptCueCounter(nullptr);
}

// After a "frame" line, the "+N" lines that follow a "said" line still count
// from the delivery before them, not from the frame line's number.
TEST_F(HostInput, OffsetsAfterSaidCountFromTheDeliveryNotAnEarlierFrameLine) {
    g_cues = 0;
    host::input::SetScriptCueCounter([] { return g_cues; });
    Play("frame 3 key tap C\nsaid 2 key down A\n+1 key up A\n+2 key tap B\n");
    // The frame (counted from 1) at which each byte arrived.
    std::vector<std::pair<uint8_t, int>> at;
    for (int f = 1; f <= 30; ++f) {
        if (f == 10) ++g_cues;  // words shown
        const size_t before = g_seen.size();
        host::input::OnFramePresented();
        host::clock::Pump();
        for (size_t i = before; i < g_seen.size(); ++i) at.push_back({g_seen[i], f});
    }
    auto frameOf = [&](uint8_t b) {
        for (const auto& [byte, f] : at)
            if (byte == b) return f;
        return -1;
    };
    EXPECT_EQ(frameOf(0x2E), 3) << "C on frame 3";
    const int down = frameOf(0x1E);
    ASSERT_GT(down, 10) << "A after the words";
    EXPECT_EQ(frameOf(0x9E), down + 1) << "A let go one frame after it went down";
    EXPECT_EQ(frameOf(0x30), down + 3) << "B two frames after that";
    host::input::SetScriptCueCounter(nullptr);
}

TEST_F(HostInput, IdleEventsComeOnePerBusyWaitStep) {
    Play("idle key tap A\nidle key down B\n");
    host::clock::Pump();   // not a wait
    EXPECT_TRUE(g_seen.empty());
    host::clock::Idle();
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x1E, 0x9E}));
    host::clock::Idle();
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x1E, 0x9E, 0x30}));
}

TEST_F(HostInput, WaitEventsComeWhenTheProgramWaitsWithoutFrames) {
    Play("wait key down A\nwait key down B\n");
    // A frame every 50 ms of waiting: the frame loop's pacing is no input wait.
    for (int i = 0; i < 2000; ++i) {
        host::clock::Idle();   // 1 ms each with no timer running
        if (i % 50 == 49) host::input::OnFramePresented();
    }
    EXPECT_TRUE(g_seen.empty());
    // A dialog: no frames while it waits.
    int idles = 0;
    while (g_seen.empty()) host::clock::Idle(), ++idles;
    EXPECT_GE(idles, 249);
    EXPECT_LE(idles, 251);
    idles = 0;
    while (g_seen.size() < 2) host::clock::Idle(), ++idles;
    EXPECT_EQ(idles, 250);
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x1E, 0x30}));
}

TEST_F(HostInput, ScriptedInputCountsAsActivity) {
    host::clock::SetWaitLimitNanos(50'000'000);   // 50 ms of waiting
    std::string text;
    for (int i = 0; i < 200; ++i) text += "idle key tap A\n";
    Play(text);
    for (int i = 0; i < 200; ++i) host::clock::Idle();   // 200 ms: every wait ends with input
    EXPECT_EQ(g_seen.size(), 400u);
    EXPECT_EXIT(
        {
            for (;;) host::clock::Idle();
        },
        ::testing::ExitedWithCode(host::kExitScriptStuck), "no scripted input left");
}

// A program that presents frames without ever waiting for input: a "wait"
// line can never come true. With the quit behind it overdue the run ends
// after a minute of clock time; a wait with nothing behind it is given ten.
TEST_F(HostInput, AWaitThatNeverComesTrueEndsTheRun) {
    struct Case {
        const char* script;
        uint64_t seconds;   // clock time flown before the end
        const char* message;
    } cases[] = {
        {"frame 2 key tap A\nwait key tap Y\nframe 30 quit\n", 60,
         "line 2 \\(\"wait\"\\) has not come true in 60 s .* since line 1 was delivered, and line 3 \\(frame 30\\)"},
        {"wait key tap Y\n", 600, "line 1 \\(\"wait\"\\) has not come true in 600 s .* since the script started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EXIT(
            {
                host::clock::UseVirtual(true);
                host::clock::SetWaitLimitNanos(UINT64_MAX);
                host::input::Reset();
                Play(c.script);
                // 20 frames a second, the clock moving only between them.
                for (uint64_t frame = 0;; ++frame) {
                    host::input::OnFramePresented();
                    while (host::clock::NowNanos() < (frame + 1) * 50'000'000) host::clock::Idle();
                    if (host::clock::NowNanos() > (c.seconds + 1) * 1'000'000'000ull) std::_Exit(0);
                }
            },
            ::testing::ExitedWithCode(host::kExitScriptStuck), c.message);
    }
}

// A script with nothing left to deliver and no quit cannot steer or end the
// flight: the run ends ten minutes of clock time after its last line. A run
// that ends by itself before then is left alone.
TEST_F(HostInput, AScriptThatRunsOutEndsTheRunTenMinutesLater) {
    struct Case {
        const char* script;
        uint64_t lastLineSeconds;   // when the last line is delivered
        const char* message;
    } cases[] = {
        {"", 0, "the script holds no events, and the program has run on for 600 s .*end a script with \"quit\""},
        {"frame 2 key tap A\n\nframe 100 key tap B\n", 5,
         "the script ran out after line 3 without \"quit\", and the program has run on for 600 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto fly = [&](uint64_t seconds) {
            host::clock::UseVirtual(true);
            host::clock::SetWaitLimitNanos(UINT64_MAX);
            host::input::Reset();
            Play(c.script);
            for (uint64_t frame = 0;; ++frame) {
                host::input::OnFramePresented();
                while (host::clock::NowNanos() < (frame + 1) * 50'000'000) host::clock::Idle();
                if (host::clock::NowNanos() >= seconds * 1'000'000'000ull) std::_Exit(0);
            }
        };
        EXPECT_EXIT(fly(c.lastLineSeconds + 599), ::testing::ExitedWithCode(0), "");
        EXPECT_EXIT(fly(c.lastLineSeconds + 601), ::testing::ExitedWithCode(host::kExitScriptStuck), c.message);
    }
}

// A paused replay shows frames while it waits for the player; they are no
// sign of progress, so a "wait" line after a line delivered there counts its
// quarter second from that line, not from the last frame before the pause.
TEST_F(HostInput, AWaitAfterALineDeliveredInAPauseCountsFromThatLine) {
    host::clock::UseVirtual(true);
    host::clock::SetWaitLimitNanos(UINT64_MAX);
    Play("frame 2 key tap A\n+100 key tap B\nwait key tap C\n");
    const host::clock::InputWait paused;
    uint64_t bAt = 0, cAt = 0;
    // 70 frames a second, the clock moving only between them.
    for (uint64_t frame = 0; frame < 200 && !cAt; ++frame) {
        host::input::OnFramePresented();
        while (host::clock::NowNanos() < (frame + 1) * 14'000'000 && !cAt) {
            host::clock::Idle();
            if (!bAt && g_seen.size() >= 4) bAt = host::clock::NowNanos();
            if (g_seen.size() >= 5) cAt = host::clock::NowNanos();
        }
    }
    ASSERT_NE(cAt, 0u);
    EXPECT_GE(cAt - bAt, 250'000'000u);
    EXPECT_LE(cAt - bAt, 260'000'000u);
}

// The watchdog for scripts ends only a run that nothing can steer: one whose
// script has run out (quit delivered or not), or a headless one without a
// script. A window without a script has a person at its keys, and a script
// with lines still to come is still steering, however long either takes.
TEST_F(HostInput, TheWatchdogEndsOnlyARunNothingCanSteer) {
    constexpr uint64_t kLimit = 20;   // seconds of clock time
    struct Case {
        const char* what;
        host::Backend backend;
        const char* script;   // nullptr: none played
        const char* message;  // nullptr: still flying at three times the limit
    } cases[] = {
        {"a window without a script", host::Backend::Sdl, nullptr, nullptr},
        {"headless without a script", host::Backend::Headless, nullptr, "the script holds no events, and the program has run on for 20 s"},
        {"a script still playing", host::Backend::Headless, "frame 500 key tap A\nframe 1000 key tap B\nframe 1199 quit\n", nullptr},
        {"a script ended without quit", host::Backend::Headless, "frame 100 key tap A\n",
         "the script ran out after line 1 without \"quit\", and the program has run on for 20 s .*end a script with \"quit\""},
        {"a script whose quit was delivered", host::Backend::Headless, "frame 100 quit\n",
         "the script's \"quit\" on line 1 was delivered, and the program has run on for 20 s of clock time without ending"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                host::SelectBackend(c.backend);
                // The window's run on a clock that moves only when it waits,
                // so both rows take no real time.
                host::clock::UseVirtual(true);
                host::clock::SetWaitLimitNanos(UINT64_MAX);
                host::input::Reset();
                host::input::SetScriptLimitNanos(kLimit * 1'000'000'000);
                if (c.script) Play(c.script);
                else host::input::MouseReset();   // the pump's delivery is hooked, as at start-up
                // 20 frames a second, the clock moving only between them.
                for (uint64_t frame = 0;; ++frame) {
                    host::input::OnFramePresented();
                    while (host::clock::NowNanos() < (frame + 1) * 50'000'000) host::clock::Idle();
                    if (host::clock::NowNanos() >= 3 * kLimit * 1'000'000'000) std::_Exit(0);
                }
            },
            ::testing::ExitedWithCode(c.message ? host::kExitScriptStuck : 0), c.message ? c.message : "");
    }
}

TEST_F(HostInput, KnInputScriptIsPlayedAndBadOnesStopTheRun) {
    TempDir dir;
    dir.write("good.kin", "frame 0 key down Esc\n");
    dir.write("bad.kin", "frame 0 key down Esc\nframe 1 key sideways Esc\n");
    setenv("KN_INPUT", (dir / "good.kin").c_str(), 1);
    host::input::Start();
    host::clock::Pump();
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x01}));
    setenv("KN_INPUT", (dir / "bad.kin").c_str(), 1);
    EXPECT_EXIT(host::input::Start(), ::testing::ExitedWithCode(host::kExitScriptUnusable), "bad.kin:2: \"sideways\" is not down");
    setenv("KN_INPUT", (dir / "none.kin").c_str(), 1);
    EXPECT_EXIT(host::input::Start(), ::testing::ExitedWithCode(host::kExitScriptUnusable), "none.kin: cannot be read");
    // A folder reads as nothing and an empty value names nothing: neither is
    // a run without input.
    setenv("KN_INPUT", dir.path().c_str(), 1);
    EXPECT_EXIT(host::input::Start(), ::testing::ExitedWithCode(host::kExitScriptUnusable), "is a folder, not a script");
    setenv("KN_INPUT", "", 1);
    EXPECT_EXIT(host::input::Start(), ::testing::ExitedWithCode(host::kExitScriptUnusable), "KN_INPUT is set but names no file");
    unsetenv("KN_INPUT");
}

// Some editors begin a UTF-8 file with a byte-order mark: the script reads as
// it would without it. Anywhere else the mark, like a control byte, is shown
// in the message as the bytes it is, not as nothing.
TEST_F(HostInput, AByteOrderMarkIsSkippedAndShownWhereItDoesNotBelong) {
    const std::string bom = "\xEF\xBB\xBF";
    std::vector<ScriptEvent> plain, marked;
    std::string error;
    ASSERT_TRUE(host::input::ParseScript("frame 5 key tap A\nwait quit\n", "x.kin", plain, error)) << error;
    ASSERT_TRUE(host::input::ParseScript(bom + "frame 5 key tap A\nwait quit\n", "x.kin", marked, error)) << error;
    ASSERT_EQ(marked.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(marked[i].frame, plain[i].frame);
        EXPECT_EQ(marked[i].kind, plain[i].kind);
        EXPECT_EQ(marked[i].line, plain[i].line);
    }
    struct Case {
        std::string text, message;
    } cases[] = {
        {"wait quit\n" + bom + "frame 5 quit\n",
         "x.kin:2: a line starts with \"frame N\", \"+N\", \"wait\", \"idle\" or \"said N\", not \"\\xEF\\xBB\\xBFframe\""},
        {bom + bom + "wait quit\n", "x.kin:1: a line starts with \"frame N\", \"+N\", \"wait\", \"idle\" or \"said N\", not "
                                     "\"\\xEF\\xBB\\xBFwait\""},
        {"wait key tap A\x01\x7F\n", "x.kin:1: unknown key \"A\\x01\\x7F\""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(host::input::ParseScript(c.text, "x.kin", marked, error));
        EXPECT_EQ(error, c.message);
    }
}

// A script file is bounded: one larger than the bound, or a device that never
// ends, is refused with the bound named instead of being read until memory
// runs out; one at the bound is read.
TEST_F(HostInput, AScriptFileLargerThanTheBoundIsRefused) {
    TempDir dir;
    std::string text = "wait quit\n";
    text += "#" + std::string(host::input::kMaxScriptBytes - text.size() - 1, 'x');   // one long comment
    ASSERT_EQ(text.size(), host::input::kMaxScriptBytes);
    dir.write("atbound.kin", text);
    dir.write("over.kin", text + "\n");
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_TRUE(host::input::LoadScriptFile(dir / "atbound.kin", events, error)) << error;
    EXPECT_EQ(events.size(), 1u);
    const std::string bound = std::to_string(host::input::kMaxScriptBytes);
    EXPECT_FALSE(host::input::LoadScriptFile(dir / "over.kin", events, error));
    EXPECT_EQ(error, dir / "over.kin" + ": larger than " + bound + " bytes, the most a script may be");
    EXPECT_TRUE(events.empty());
    // One that never ends is refused unread: a device, a pipe nobody writes
    // (whose open would wait for a writer).
    ASSERT_EQ(mkfifo((dir / "pipe.kin").c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), dir / "pipe.kin"}) {
        EXPECT_FALSE(host::input::LoadScriptFile(path, events, error)) << path;
        EXPECT_EQ(error, path + ": is not a plain file (a pipe or a device), not a script");
        EXPECT_TRUE(events.empty());
    }
}

struct MouseCall {
    uint16_t cond, buttons;
    int32_t x, y;
    bool operator==(const MouseCall&) const = default;
};
std::vector<MouseCall> g_mouse;
void MouseRoutine(uint16_t c, uint16_t b, int32_t x, int32_t y) { g_mouse.push_back({c, b, x, y}); }

TEST_F(HostInput, MouseDriver) {
    g_mouse.clear();
    host::input::MouseSetRangeX(0, 319 * 8);
    host::input::MouseSetRangeY(0, 239 * 8);
    ASSERT_TRUE(host::input::MouseReset());
    int32_t x = 0, y = 0;
    uint16_t b = 9;
    host::input::MouseRead(&x, &y, &b);
    EXPECT_EQ(x, 319 * 4);
    EXPECT_EQ(y, 239 * 4);
    EXPECT_EQ(b, 0);
    host::input::MouseSetEventRoutine(0x7F, MouseRoutine);
    Play("frame 0 mouse move 400 10\nframe 0 mouse down left\n");
    host::clock::Pump();
    // The move alone first, with the buttons as they were: the library's
    // poll reads the buttons before the position, so a press in the same
    // tick would land where the pointer was.
    ASSERT_EQ(g_mouse.size(), 1u);
    EXPECT_EQ(g_mouse[0], (MouseCall{host::input::kMouseMoved, 0, 319 * 8, 80}));
    host::clock::Pump();
    EXPECT_EQ(g_mouse.size(), 1u);
    // The press follows once a poll's period has gone by.
    const uint64_t start = host::clock::NowNanos();
    while (host::clock::NowNanos() < start + 40'000'000) host::clock::Idle();
    host::clock::Pump();
    ASSERT_EQ(g_mouse.size(), 2u);
    EXPECT_EQ(g_mouse[1], (MouseCall{host::input::kLeftDown, 1, 319 * 8, 80}));
    host::input::MouseSetPosition(-5, 5000);   // the program's own move: clamped, no event
    host::input::MouseRead(&x, &y, &b);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 239 * 8);
    host::clock::Pump();
    EXPECT_EQ(g_mouse.size(), 2u);
    g_mouse.erase(g_mouse.begin());
    // Only the conditions of the mask are reported.
    host::input::MouseSetEventRoutine(host::input::kRightDown, MouseRoutine);
    host::input::MouseSetButtons(1 | 2);
    host::input::MouseMoveTo(8, 8);
    host::clock::Pump();
    ASSERT_EQ(g_mouse.size(), 2u);
    EXPECT_EQ(g_mouse[1].cond, host::input::kRightDown);
    EXPECT_EQ(g_mouse[1].buttons, 3);
    host::input::MouseSetPresent(false);
    EXPECT_FALSE(host::input::MouseReset());
}

// A touchpad's tap right after a move: move, press and release in one pump.
// The move goes first; the press and the release together a poll's period
// later, so the poll sees the press at the new place. Without a move before
// it a click goes at once.
TEST_F(HostInput, AClickRightAfterAMoveWaitsForThePollToTakeTheMove) {
    g_mouse.clear();
    host::clock::Reset();
    host::clock::UseVirtual(true);
    ASSERT_TRUE(host::input::MouseReset());
    host::input::MouseSetEventRoutine(0x7F, MouseRoutine);
    using host::input::kLeftDown, host::input::kLeftUp, host::input::kMouseMoved;
    host::input::MouseMoveTo(800, 800);
    host::input::MouseSetButtons(1);
    host::input::MouseSetButtons(0);
    host::clock::Pump();
    ASSERT_EQ(g_mouse.size(), 1u);
    EXPECT_EQ(g_mouse[0], (MouseCall{kMouseMoved, 0, 800, 800}));
    // A further move while the click waits goes with it, after it.
    host::input::MouseMoveTo(808, 800);
    host::clock::Pump();
    EXPECT_EQ(g_mouse.size(), 1u);
    const uint64_t start = host::clock::NowNanos();
    while (g_mouse.size() < 2 && host::clock::NowNanos() < start + 100'000'000) host::clock::Idle();
    ASSERT_EQ(g_mouse.size(), 2u);
    EXPECT_GE(host::clock::NowNanos() - start, 17'000'000u);
    EXPECT_EQ(g_mouse[1], (MouseCall{uint16_t(kMouseMoved | kLeftDown | kLeftUp), 0, 808, 800}));
    // Long after any move, a click is delivered in the pump that sees it.
    while (host::clock::NowNanos() < start + 200'000'000) host::clock::Idle();
    host::input::MouseSetButtons(1);
    host::clock::Pump();
    ASSERT_EQ(g_mouse.size(), 3u);
    EXPECT_EQ(g_mouse[2], (MouseCall{kLeftDown, 1, 808, 800}));
}

TEST_F(HostInput, GamePort) {
    uint32_t counts[4];
    uint8_t buttons = 0xFF;
    host::input::GamePortRead(3840, counts, &buttons);
    EXPECT_EQ(counts[0], 3840u);
    EXPECT_EQ(counts[3], 3840u);
    EXPECT_EQ(buttons, 0);
    Play("frame 0 joy axis 0 -32768\nframe 0 joy axis 1 32767\nframe 0 joy axis 2 0\n"
         "frame 0 joy button 3 down\nframe 0 joy button 0 down\nframe 0 joy button 0 up\n");
    host::clock::Pump();
    host::input::GamePortRead(65535, counts, &buttons);
    EXPECT_EQ(counts[0], 20u);
    EXPECT_EQ(counts[1], 320u);
    EXPECT_GT(counts[2], counts[0]);
    EXPECT_LT(counts[2], counts[1]);
    EXPECT_EQ(counts[3], 65535u);
    EXPECT_EQ(buttons, 8);
    host::input::GamePortRead(100, counts, &buttons);   // never above n
    EXPECT_EQ(counts[1], 100u);
    uint32_t last = 0;
    for (int32_t v = -32768; v <= 32767; v += 511) {
        EXPECT_GE(host::input::AxisCount(v), last);
        last = host::input::AxisCount(v);
    }
}

}  // namespace
