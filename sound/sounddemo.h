// The demo data's sound set, for the data builder: the 39 effect records of
// sound.iff with a synthesised .wav for each, the warning voice's speech, and
// stand-in speech files for names that have no recording.
//
// Effect numbers, their files and what the game plays them for:
//   0 crunch   small vehicle crushed    1 chaff     2 flare
//   3 vehexpl  armoured vehicle blown up 4 blast    other ground target destroyed
//   5 mslexpl  missile warhead           6 bigexpl  big explosion, far and dark
//   7 gun      the player's 30 mm gun (loops while it fires)
//   8 rocket   9 hfire   10 stinger    15 launch: launches
//  11 aaagun  12 zsugun  13 aihgun  14 mgun: other guns
//  16 hardtd   hard landing, collision 17 touchdn  touchdown
//  18 hfready  27 stready  28 stsearch: weapon tones (loop on channel 4)
//  19 msslhit  a missile bursts on the player   20 bullhit  rounds hit the player
//  21 airmhit  22 airbhit: missile, rounds on another aircraft
//  23 armmhit  24 ricochet: missile, rounds on armour
//  25 gndmhit  26 impact: missile, rounds on other ground targets
//  29 mslwarn  30 locked  31 tracking: radar warnings (channel 5)
//  32 rotor    35 turbine  38 whine: the engine loops on channels 1..3; 32 is
//              made for 9100 Hz, the rate at 100 % rotor speed
//  33 eng1out  36 eng2out: an engine destroyed   34 eng1dmg  37 eng2dmg: hit
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/sound.h"

struct DemoSpeech {
    const char* name;   // file name without .raw
    const char* text;   // what is said (English)
};

constexpr int kDemoWarningSpeech = 13;
extern const DemoSpeech DemoWarningSpeech[kDemoWarningSpeech];

// The crew's calls that the demo speaks with stand-in tones: the radar
// warning receiver's announcements ("rwr6dt", "rwr13ln", "rwr3atr", ...),
// the clock positions ("rwr1clk".."rwr12clk") and the co-pilot's target
// call-outs ("cpg2prim", "cpg2scnd", "cpg2samf", "cpg2bog9", ...).
struct DemoSpeechLine {
    std::string name;
    std::string text;
};
std::vector<DemoSpeechLine> DemoCrewSpeech();

// The two-pole filters the effects are made with (the usual biquad forms).
enum class DemoPass { Low, High, Band };
void DemoFilter(std::vector<double>* x, double rate, DemoPass pass, double hz, double q = 0.707);

// Record n (0..38) of the demo's sound.iff.
SoundEffect DemoEffectRecord(int n);
// The whole sound.iff image: one "SFX " chunk of 39 records and an "END " chunk.
std::string DemoSoundIff();
// The synthesised .wav image of effect n.
std::string DemoEffectWav(int n);
// A speech file that stands in for a recording: a short two-tone call in the
// speech format (16-bit signed mono at 11025 Hz), different for each name.
std::string DemoSpeechTone(const char* name);
// A recording (.wav in any accepted form, e.g. a speech synthesiser's output)
// turned into the speech format: mixed to mono, resampled to 11025 Hz.
// Empty when the .wav is not usable.
std::string DemoSpeechFromWav(const std::string& wav);
