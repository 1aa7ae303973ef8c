// Speech files (raw 16-bit samples streamed from disk in blocks): the input
// is a speech file of any length, played through the sound layer on the
// headless backend frame by frame until it ends, as the flight plays a call.
// seeds: data/speech/btchself.raw data/speech/btcheg1f.raw
// max_len: 70000
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "host/audio.h"
#include "host/host.h"
#include "sound/sound.h"
#include "sound/speech.h"
#include "tests/fuzz/fuzz.h"

namespace {

uint8_t NoObject(const WorldObject*, int32_t*) { return 0; }

void Start() {
    host::SelectBackend(host::Backend::Headless);
    NumberChannels = 16;
    EngineVolume = SFXVolume = SpeechVolume = 127;
    WeaponSFXOn = EngineSFXOn = SFXOn = SpeechOn = 1;
    CPGSpeechOn = BettySpeechOn = RadioSpeechOn = 1;
    TextSpeechOn = 0;
    SoundTutorBuild = 0;
    SoundWorld = SoundWorldState{{0, 0, 0}, {0, 0, 0}, 1, 0x0CCC, 0x10000, nullptr, 0, 0, 0, 0, 1, {0, 0}};
    SoundObjectLocate = NoObject;
    std::strcpy(SoundSfxPath, "sfx\\");
    std::strcpy(SoundSpeechPath, "speech\\");
    std::strcpy(SoundTutorialPath, "tutorial\\");
    fuzz::WriteFile("dig.ini", "[DIG]\n");
    SoundInitDevice();
    if (!SpeechAllocBuffers()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (fuzz::WorkDir(), Start(), true);
    (void)started;
    static const bool folder = std::filesystem::create_directories("speech");
    (void)folder;
    fuzz::WriteFile("speech/cpgfuzz.raw", data, size);
    fuzz::Run([] {
        SpeechPlay("cpgfuzz", 60);
        // At 11025 samples a second a 70000-byte call lasts about 3.2 s.
        for (int frame = 0; frame < 100; ++frame) {
            const uint64_t until = host::clock::NowNanos() + 50000000ull;
            while (host::clock::NowNanos() < until) host::clock::Idle();
            SoundUpdate();
            host::clock::NoteActivity();   // a frame was made: not a wait
            if (frame > 2 && !SpeechStream.active && !SoundChannels[0].effect) break;
        }
    }, [] { SoundStopAll(); });
    return 0;
}
