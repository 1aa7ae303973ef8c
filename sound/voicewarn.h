// Voice warnings: the warning voice repeats a spoken warning while its
// condition lasts. Game code switches a warning on; the frame loop speaks it.
#pragma once

#include <cstdint>

constexpr int kVoiceWarnings = 13;

struct VoiceWarning {
    char name[10];
    int32_t active;
    int32_t once;
    int32_t timer;   // speak-once: 1 after speaking; repeating: 16.16 s since spoken
};

extern VoiceWarning VoiceWarnings[kVoiceWarnings];

void InitVoiceWarnings();
void SetVoiceWarning(int n);
void UpdateVoiceWarnings();
int  VoiceWarningIsSet(int n);
void ClearVoiceWarning(int n);
