// The SDL2 device path: the device thread mixes, the main thread's pump runs
// the callbacks. SDL's dummy audio driver consumes the mix in real time, so
// this runs on machines without a sound card.
#ifdef KN_HAVE_SDL
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "host/audio.h"
#include "host/host.h"

namespace {

using namespace host::audio;

std::thread::id g_callbackThread;
int g_callbacks = 0;
void OnEob(int) {
    g_callbackThread = std::this_thread::get_id();
    ++g_callbacks;
}

template <typename Pred>
bool WaitFor(Pred done) {
    // Real time: generous, the test only fails if nothing ever happens.
    for (int i = 0; i < 200000 && !done(); ++i) host::clock::Idle();
    return done();
}

TEST(AudioSdl, DeviceMixesAndCallbacksRunOnTheMainThread) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::SelectBackend(host::Backend::Sdl);
    ASSERT_TRUE(Startup());
    EXPECT_TRUE(UsingDevice());
    std::vector<uint8_t> a(1103, 200), b(1103, 60);
    int v = AllocateVoice();
    InitVoice(v);
    SetVoiceFormat(v, Format{11025, 8, 1});
    SetEobCallback(v, OnEob);
    g_callbacks = 0;
    LoadBuffer(v, 0, a.data(), a.size());
    LoadBuffer(v, 1, b.data(), b.size());
    Start(v);
    EXPECT_TRUE(WaitFor([] { return g_callbacks >= 2; }));
    EXPECT_EQ(g_callbackThread, std::this_thread::get_id());

    int s = AllocateVoice();
    SetVoiceData(s, a.data(), a.size(), Format{11025, 8, 1});
    Start(s);
    EXPECT_TRUE(WaitFor([s] { return Status(s) == kStatusDone; }));
    Shutdown();
    host::SelectBackend(host::Backend::Headless);
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
#endif
