// A sound layer on the headless backend in a temporary directory with
// dig.ini, a few .wav effects and helpers to run frames on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/audio.h"
#include "host/host.h"
#include "host/wav.h"
#include "sound/sound.h"
#include "sound/speech.h"
#include "sound/voicewarn.h"
#include "tests/support/tempdir.h"

namespace soundtest {

constexpr uint64_t kMs = 1000000ull;
constexpr int32_t kFrame = 0x0CCC;   // 1/20 s

// A stand-in for a world object: the sound layer sees only its kind and
// position through SoundObjectLocate.
struct FakeObject {
    uint8_t kind;
    int32_t pos[3];
};

inline uint8_t LocateFake(const WorldObject* o, int32_t p[3]) {
    auto* f = reinterpret_cast<const FakeObject*>(o);
    if (f->kind) std::memcpy(p, f->pos, sizeof f->pos);
    return f->kind;
}

// error.iff with the messages of the sound layer's fatal errors, so that a
// fatal stop writes kestrin.err.
inline std::string ErrorIff() {
    auto le32 = [](uint32_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    };
    std::string data;
    for (auto [n, text] : {std::pair<uint32_t, const char*>{50, "File not found"}, {54, "No sound driver"},
                           {904, "No timer"}, {1000, "End"}})
        data += le32(n) + text + std::string(1, '\0');
    uint32_t size = static_cast<uint32_t>(8 + data.size());
    std::string c = std::string("ERRS") + std::string{static_cast<char>(size >> 24), static_cast<char>((size >> 16) & 0xFF),
                                                      static_cast<char>((size >> 8) & 0xFF), static_cast<char>(size & 0xFF)} +
                    data;
    while (c.size() % 4) c.push_back('\0');
    return c;
}

inline WorldObject* AsObject(FakeObject* f) { return reinterpret_cast<WorldObject*>(f); }

inline std::string ToneWav(size_t samples, uint8_t level = 220) {
    std::vector<uint8_t> pcm(samples, level);
    return host::audio::MakeWav(host::audio::Format{11025, 8, 1}, pcm.data(), pcm.size());
}

inline SoundEffect Effect(const char* name, uint8_t priority, int16_t kind) {
    SoundEffect e{};
    // Longer names are cut to the record's 8 characters.
    const size_t n = std::min(std::strlen(name), sizeof e.name - 1);
    std::memcpy(e.name, name, n);
    e.name[n] = '\0';
    e.priority = priority;
    e.kind = kind;
    e.pan = 64;
    e.loopCount = 1;
    e.range = -1;
    e.lifetime = 5 << 16;
    return e;
}

class SoundTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        unsetenv("KN_AUDIO");
        host::SelectBackend(host::Backend::Headless);
        NumberChannels = 16;
        EngineVolume = SFXVolume = SpeechVolume = 127;
        WeaponSFXOn = EngineSFXOn = SFXOn = SpeechOn = 1;
        CPGSpeechOn = BettySpeechOn = RadioSpeechOn = 1;
        TextSpeechOn = 0;
        CacheInMemLimit = 3500000;
        SoundGunFire = 0;
        SoundTutorBuild = 0;
        SoundWorld = SoundWorldState{{0, 0, 0}, {0, 0, 0}, 1, kFrame, 0x10000, nullptr, 0, 0, 0, 0, 1, {0, 0}};
        SoundObjectLocate = LocateFake;
        std::strcpy(SoundSfxPath, "sfx\\");
        std::strcpy(SoundSpeechPath, "speech\\");
        std::strcpy(SoundTutorialPath, "tutorial\\");
        dir.write("dig.ini", "[DIG]\n");
        dir.write("error.iff", ErrorIff());
        for (SoundEffect& e : EffectTable) e = SoundEffect{};
        SoundInitDevice();
        ASSERT_TRUE(SpeechAllocBuffers());
    }

    void TearDown() override {
        SoundStopAll();
        SpeechFreeBuffers();
        SoundShutdown();
        SoundObjectLocate = nullptr;
    }

    // Defines effect n with a .wav of `samples` samples at 11025 Hz.
    SoundEffect& Define(int n, SoundEffect e, size_t samples = 1103) {
        e.index = static_cast<uint8_t>(n);
        EffectTable[n] = e;
        dir.write(std::string("sfx/") + e.name + ".wav", ToneWav(samples));
        return EffectTable[n];
    }

    // One pass of the frame loop: 50 ms pass, then the sound step.
    void Frame() {
        uint64_t until = host::clock::NowNanos() + 50 * kMs;
        while (host::clock::NowNanos() < until) host::clock::Idle();
        SoundUpdate();
    }

    static std::vector<int> QueueOrder() {
        std::vector<int> out;
        for (const SoundRequest& r : RequestQueue) out.push_back(r.effect ? r.effect->index : -1);
        while (!out.empty() && out.back() == -1) out.pop_back();
        return out;
    }

    static const char* Channel0Name() { return SoundChannels[0].effect ? SoundChannels[0].effect->name : ""; }
};

}  // namespace soundtest
