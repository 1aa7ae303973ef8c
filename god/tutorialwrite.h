// Writes the TUTR chunk that LoadTutorial reads: the data builder's lessons
// and the tests use it. Texts are given per language (English, French,
// German); a text given only in English is written as a one-string block
// when it is at most one character long, else English is repeated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TutorialText {
    std::string en, fr, de;
};

struct TutorialStepDesc {
    uint8_t type = 0;
    int32_t x = 0, y = 0, z = 0;
    std::string messageName;
    TutorialText message;
    std::string completionName;
    TutorialText completion;
    int32_t nag1Time = 0;   // 0: never
    std::string nag1Name;
    TutorialText nag1;
    int32_t nag2Time = 0;
    std::string nag2Name;
    TutorialText nag2;
};

struct TutorialScriptDesc {
    std::string endName;
    std::string endText;   // a "~" text: English~French~German
    std::vector<TutorialStepDesc> steps;
};

// The chunk's data (without its header).
std::vector<uint8_t> BuildTutorialChunk(const TutorialScriptDesc& script);
