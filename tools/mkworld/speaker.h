// The demo's spoken messages, rendered by the espeak-ng speech synthesiser
// when it is installed, else by the stand-in calls of sound/sounddemo.h.
//
// Every message lasts as long as its text takes to read (12 characters a
// second, at least 0.6 s): the speech is fitted into that time, faster when
// it would run over, and followed by quiet. The lengths of the speech files
// therefore do not depend on the synthesiser or its version, and neither
// does anything the programs do while they wait for speech to end.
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

// The length of a message in frames of 11025 Hz.
size_t SpeechFrames(size_t readingChars);

// The radio and crew calls that radiotxt.iff also holds as text (texts.cpp).
std::vector<std::pair<Voice, SpokenLine>> RadioCallSpeech();

}  // namespace mkworld
