#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "host/host.h"
#include "host/input.h"
#include "host/inputwait.h"
#include "host/video.h"

namespace {

struct Counter {
    int ticks = 0;
    std::vector<char>* order = nullptr;
    char tag = 0;
};

void Tick(void* user) {
    auto* c = static_cast<Counter*>(user);
    c->ticks++;
    if (c->order) c->order->push_back(c->tag);
}

TEST(VirtualClock, FrameWaitCostsNoWallTime) {
    host::clock::UseVirtual(true);
    Counter frame;
    int t = host::clock::AddTimer(240, Tick, &frame);
    host::clock::StartTimer(t);
    auto wall = std::chrono::steady_clock::now();
    // 20 seconds of virtual time at 20 frames a second.
    for (int f = 0; f < 400; ++f) {
        int start = frame.ticks;
        while (frame.ticks - start < 12) host::clock::Idle();
        host::clock::NoteActivity();
    }
    EXPECT_EQ(frame.ticks, 400 * 12);
    EXPECT_EQ(host::clock::NowNanos(), 20ull * 1000000000ull);
    EXPECT_LT(std::chrono::steady_clock::now() - wall, std::chrono::seconds(2));
}

TEST(VirtualClock, TimersFireInOrderOfDueTime) {
    host::clock::UseVirtual(true);
    std::vector<char> order;
    Counter fast{0, &order, 'f'}, slow{0, &order, 's'};
    int a = host::clock::AddTimer(2000, Tick, &fast);
    int b = host::clock::AddTimer(240, Tick, &slow);
    host::clock::StartTimer(a);
    host::clock::StartTimer(b);
    while (slow.ticks < 240) host::clock::Idle();
    // One second: 2000 fast ticks (give or take the last one), 240 slow ones.
    EXPECT_EQ(host::clock::NowNanos(), 1000000000ull);
    EXPECT_EQ(fast.ticks, 2000);
    // The first slow tick (4.17 ms) comes after the 8th fast one (4.0 ms).
    auto firstSlow = std::find(order.begin(), order.end(), 's');
    EXPECT_EQ(std::count(order.begin(), firstSlow, 'f'), 8);
    host::clock::StopTimer(a);
    int before = fast.ticks;
    for (int i = 0; i < 50; ++i) host::clock::Idle();
    EXPECT_EQ(fast.ticks, before);
    host::clock::RemoveTimer(b);
}

TEST(VirtualClock, BiosTickAndRateChange) {
    host::clock::UseVirtual(true);
    EXPECT_EQ(host::clock::BiosTicks(), 0u);
    Counter c;
    int t = host::clock::AddTimer(100, Tick, &c);
    host::clock::StartTimer(t);
    while (c.ticks < 100) host::clock::Idle();
    EXPECT_EQ(host::clock::BiosTicks(), 18u);  // 18.2 Hz
    host::clock::SetTimerRate(t, 1000);
    int start = c.ticks;
    while (c.ticks - start < 1000) host::clock::Idle();
    EXPECT_EQ(host::clock::NowNanos(), 2000000000ull);
}

TEST(VirtualClockDeathTest, AWaitThatCannotEndStopsTheRun) {
    EXPECT_EXIT(
        {
            host::clock::UseVirtual(true);
            host::clock::SetWaitLimitNanos(5000000000ull);
            for (;;) host::clock::Idle();
        },
        testing::ExitedWithCode(host::kExitScriptStuck), "can never come");
}

// A paused replay redraws its held picture while it waits for the player: the
// frames it shows are no progress, and a script that has run out ends the run
// there as in any other wait. Outside such a wait, shown frames keep it going,
// and so they do in it for a script whose next line is keyed to a frame: the
// pause is held until that frame.
TEST(VirtualClockDeathTest, FramesShownWhileWaitingForInputDoNotKeepTheRunGoing) {
    struct Case {
        bool waiting;
        const char* script;   // nullptr: none
        bool stuck;
    } cases[] = {
        {false, nullptr, false},
        {true, nullptr, true},
        {true, "frame 1 key tap A\n", true},
        {true, "frame 1 key tap A\nframe 1390 key tap P\nframe 1400 quit\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "no script");
        SCOPED_TRACE(c.waiting);
        const bool waiting = c.waiting;
        EXPECT_EXIT(
            {
                // The card first: choosing the backend resets the clock.
                host::video::Configure(host::video::Card{});
                if (!host::video::SetVbeMode(0x150)) std::_Exit(20);
                host::clock::UseVirtual(true);
                host::clock::SetWaitLimitNanos(5000000000ull);
                if (c.script) {
                    std::vector<host::input::ScriptEvent> events;
                    std::string error;
                    if (!host::input::ParseScript(c.script, "test.kin", events, error)) std::_Exit(21);
                    host::input::PlayScript(events);
                }
                if (waiting) host::clock::BeginInputWait();
                // Twenty seconds of frames, one every retrace.
                while (host::clock::NowNanos() < 20000000000ull) {
                    host::video::SetDisplayPage(0);
                    host::video::WaitRetrace();
                }
                std::_Exit(0);
            },
            testing::ExitedWithCode(c.stuck ? host::kExitScriptStuck : 0), c.stuck ? "can never come" : "");
    }
}

int g_hookCalls = 0;
void CountHook() { g_hookCalls++; }

TEST(VirtualClock, PumpRunsHooks) {
    host::clock::UseVirtual(true);
    g_hookCalls = 0;
    host::clock::AddPumpHook(CountHook);
    host::clock::AddPumpHook(CountHook);  // once only
    host::clock::Pump();
    host::clock::Idle();
    EXPECT_EQ(g_hookCalls, 2);
    host::clock::RemovePumpHook(CountHook);
    host::clock::Pump();
    EXPECT_EQ(g_hookCalls, 2);
}

TEST(RealClock, Advances) {
    host::clock::UseVirtual(false);
    uint64_t a = host::clock::NowNanos();
    host::clock::Idle();
    EXPECT_GT(host::clock::NowNanos(), a);
    host::clock::UseVirtual(true);
}

}  // namespace
