// The demo data's sound set, for the data builder: the 39 effect records of
// sound.iff with a synthesised .wav for each, the warning voice's speech, and
// stand-in speech files for names that have no recording.
//
// Effect numbers and what they are:
//   0 click     1 chaff     2 flare     3 ricochet  4 impact    5 mslexpl
//   6 bigexpl   7 gun       8 rocket    9 hfire    10 stinger  11 aaagun
//  12 zsugun   13 aihgun   14 mgun     15 launch   16 hardtd   17 touchdn
//  18 hfready  19 switch   20 beep     21 alarm    22 crash    23 splash
//  24 treehit  25 debris   26 wind     27 stready  28 stsearch 29 mslwarn
//  30 locked   31 tracking 32 rotor    33 rotorext 34 engstart 35 turbine
//  36 engfail  37 rotorstp 38 whine
// 32, 35 and 38 loop on the engine channels 1..3 (32 is pitched by the rotor:
// its .wav is made for 9100 Hz, the rate at 100 % rotor speed); 18, 27, 28
// loop on the weapon-tone channel 4; 29..31 play on the lock-warning channel 5;
// 7 (the player's gun) loops on a general channel until the gun stops.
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
