// The sound set: dig.ini in bin (its presence turns the digital sound on),
// sound.iff in the Campaign directory, an effect .wav for every record in the
// Sfx directory, and the warning voice's and the crew's speech in the Speech
// directory.
#include "sound/sounddemo.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

// The driver's settings file; the sound layer asks only that it can be read.
constexpr const char* kDigIni = "[Digital]\r\nDriver=host\r\n";

bool WriteSound(const Tree& tree, std::string* error) {
    if (!tree.Write("dig.ini", kDigIni, error)) return false;
    if (!tree.Write(DataFile(DataDir::Campaign, "sound.iff"), DemoSoundIff(), error)) return false;
    for (int n = 0; n < kSoundEffects; ++n) {
        const SoundEffect e = DemoEffectRecord(n);
        if (!tree.Write(DataFile(DataDir::Sfx, std::string(e.name) + ".wav"), DemoEffectWav(n), error)) return false;
    }
    for (const DemoSpeech& s : DemoWarningSpeech)
        if (!tree.Write(DataFile(DataDir::Speech, std::string(s.name) + ".raw"), DemoSpeechTone(s.name), error))
            return false;
    for (const DemoSpeechLine& s : DemoCrewSpeech())
        if (!tree.Write(DataFile(DataDir::Speech, s.name + ".raw"), DemoSpeechTone(s.name.c_str()), error))
            return false;
    return true;
}

const RegisterFamily kSound("sound", WriteSound);

}  // namespace
}  // namespace mkworld
