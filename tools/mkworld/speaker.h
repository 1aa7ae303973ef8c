// The demo's spoken messages, rendered by the espeak-ng speech synthesiser
// when it is installed, else by the stand-in calls of sound/sounddemo.h.
//
// Every message lasts as long as its text takes to read (12 characters a
// second, at least 0.6 s), followed by quiet: speech that would run over is
// said a little faster to fit. Words that still do not fit (a key's name said
// letter by letter, a short call) make the message longer: a word is never
// cut, and the last 60 ms of every message are quiet.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace mkworld {

enum class Voice {
    Warning,   // the cockpit's warning voice and the radar warning receiver
    Crew,      // the co-pilot on the intercom
    Radio,     // wingman, air and artillery support over the radio
    Tutor,     // the tutor's instructions and key names
};

struct SpokenLine {
    std::string file;      // written as <file>.raw
    std::string text;      // what is said
    size_t readingChars;   // the length of the message as it is read
    bool spell = false;    // said letter by letter (key names)
};

// The speech file of each line (16-bit signed mono at 11025 Hz), in order.
std::vector<std::string> Speak(Voice voice, const std::vector<SpokenLine>& lines);

// The shortest length of a message in frames of 11025 Hz.
size_t SpeechFrames(size_t readingChars);

// The radio and crew calls that radiotxt.iff also holds as text (texts.cpp).
std::vector<std::pair<Voice, SpokenLine>> RadioCallSpeech();

// Every spoken message of the demo's flights (sound.cpp): the warning voice,
// the co-pilot and the radio, each file once.
std::vector<std::pair<Voice, SpokenLine>> SpeechLines();

}  // namespace mkworld
