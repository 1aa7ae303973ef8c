// The sound set: dig.ini in bin (its presence turns the digital sound on),
// sound.iff in the Campaign directory, an effect .wav for every record in the
// Sfx directory, and every spoken message of the demo's flights in the Speech
// directory: the warning voice, the radar warning receiver, the co-pilot, the
// wingman and the air and artillery support.
#include <set>

#include "legos/mcontrol/plyrmcon.h"
#include "sound/sounddemo.h"
#include "tools/mkworld/speaker.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

// The driver's settings file; the sound layer asks only that it can be read.
constexpr const char* kDigIni = "[Digital]\r\nDriver=host\r\n";

// What the co-pilot says beyond the target call-outs and the calls of
// radiotxt.iff.
const struct {
    const char* file;
    const char* text;
} kCrewRemarks[] = {
    {"cpg2crs2", "Crossing into enemy territory."},
    {"cpg2back", "We're back over friendly lines."},
    {"cpg2evad", "Missile launch! Break, break!"},
    {"cpg2scrp", "Fuel is getting low."},
    {"cpg2good", "Good work."},
    {"cpg2accm", "Objective accomplished."},
    {"cpg2wacm", "Way to go, commander."},
    {"cpg2love", "I love this job!"},
    {"cpg2medl", "They'll pin a medal on us for this."},
    {"cpg2kick", "We kicked them good!"},
    {"cpg2gr8", "Great flying."},
    {"cpg2hdbk", "The airframe is shot up. Head back!"},
    {"cpg2outa", "Rotor's damaged, we have to get out of here!"},
    {"cpg2stdn", "Hydraulics are hit!"},
    {kAutopilotLetGoRemark, "Autopilot's out, it can't hold her. You have the controls!"},
    {"cpg2pyll", "Left pylon's gone."},
    {"cpg2pylr", "Right pylon's gone."},
    {"cpg2holy", "Holy cow, the radar's out!"},
    {"cpg2damn", "Damn!"},
    // Said both when the player's fire destroys a friendly unit and when
    // enemy fire hits the helicopter: its words must fit both.
    {"cpg2sob", "Oh no!"},
    {"cpg2hotd", "Hot damn, got him!"},
    {"cpg2whoa", "Whoa, look at it burn!"},
    {"cpg2allr", "All right, target destroyed."},
};

// Air and artillery replies that radiotxt.iff does not hold as text.
const struct {
    const char* file;
    const char* text;
} kSupportReplies[] = {
    {"air1list", "All strike flights are busy."},
    {"art1grnd", "We can only fire on ground targets."},
    {"art1find", "Unable to locate target."},
    {"art1nmbr", "Stand by, guns are reloading."},
};

bool WriteLines(const Tree& tree, Voice voice, const std::vector<SpokenLine>& lines, std::string* error) {
    const std::vector<std::string> files = Speak(voice, lines);
    for (size_t i = 0; i < lines.size(); ++i)
        if (!tree.Write(DataFile(DataDir::Speech, lines[i].file + ".raw"), files[i], error)) return false;
    return true;
}

bool WriteSound(const Tree& tree, std::string* error) {
    if (!tree.Write("dig.ini", kDigIni, error)) return false;
    if (!tree.Write(DataFile(DataDir::Campaign, "sound.iff"), DemoSoundIff(), error)) return false;
    for (int n = 0; n < kSoundEffects; ++n) {
        const SoundEffect e = DemoEffectRecord(n);
        if (!tree.Write(DataFile(DataDir::Sfx, std::string(e.name) + ".wav"), DemoEffectWav(n), error)) return false;
    }
    std::vector<SpokenLine> warning, crew, radio;
    for (const auto& [voice, line] : SpeechLines())
        (voice == Voice::Warning ? warning : voice == Voice::Crew ? crew : radio).push_back(line);
    return WriteLines(tree, Voice::Warning, warning, error) && WriteLines(tree, Voice::Crew, crew, error) &&
           WriteLines(tree, Voice::Radio, radio, error);
}

const RegisterFamily kSound("sound", WriteSound);

}  // namespace

std::vector<std::pair<Voice, SpokenLine>> SpeechLines() {
    std::set<std::string> seen;
    std::vector<std::pair<Voice, SpokenLine>> lines;
    const auto add = [&](Voice voice, const std::string& file, const std::string& text) {
        if (text.empty() || !seen.insert(file).second) return;
        lines.push_back({voice, {file, text, text.size()}});
    };
    for (const DemoSpeech& s : DemoWarningSpeech) add(Voice::Warning, s.name, s.text);
    for (const DemoSpeechLine& s : DemoCrewSpeech())
        add(s.name.compare(0, 3, "rwr") == 0 ? Voice::Warning : Voice::Crew, s.name, s.text);
    for (const auto& [voice, line] : RadioCallSpeech()) {
        // The support calls are said by the mission type's flight or battery
        // (1, 2 or 3 in the name); the demo has the same words for each.
        const bool support = line.file.compare(0, 3, "air") == 0 || line.file.compare(0, 3, "art") == 0;
        for (char type : support ? std::string("123") : std::string(1, line.file[3])) {
            std::string file = line.file;
            file[3] = type;
            add(voice == Voice::Crew ? Voice::Crew : Voice::Radio, file, line.text);
        }
    }
    for (const auto& r : kCrewRemarks) add(Voice::Crew, r.file, r.text);
    for (const auto& r : kSupportReplies)
        for (char type : {'1', '2', '3'}) {
            std::string file = r.file;
            file[3] = type;
            add(Voice::Radio, file, r.text);
        }
    return lines;
}
}  // namespace mkworld
