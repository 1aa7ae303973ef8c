/*
 * Game code switches warnings on and off by number, and a per-frame pass hands the active ones to
 * SpeechPlay. Init must fill the table first. Set only raises a flag, so speech waits for the next
 * update, where the timer decides.
 */
#include "sound/voicewarn.h"

#include <cstring>

#include "sound/sound.h"
#include "sound/speech.h"

VoiceWarning VoiceWarnings[kVoiceWarnings];

namespace {

constexpr const char* kNames[kVoiceWarnings] = {
    "btchaprp", "btchself", "btchapro", "btchaprf", "btchrpml", "btchrpmh", "btcheg1o",
    "btcheg2o", "btcheg1f", "btcheg2f", "btchapuf", "btchaftf", "btchbucf",
};
constexpr int32_t kRepeat = 0x3C0000;   // 60 s
constexpr int32_t kLifetime = 30;

bool Valid(int n) { return n >= 0 && n < kVoiceWarnings; }

}  // namespace

void InitVoiceWarnings() {
    for (int n = 0; n < kVoiceWarnings; ++n) {
        VoiceWarning& w = VoiceWarnings[n];
        std::memset(w.name, 0, sizeof w.name);
        std::strncpy(w.name, kNames[n], sizeof w.name - 1);
        w.active = 0;
        w.once = n < 3;
        w.timer = 0;
    }
}

void SetVoiceWarning(int n) {
    if (Valid(n)) VoiceWarnings[n].active = 1;
}

void UpdateVoiceWarnings() {
    // A compression below 1 would divide by zero; it counts as 1.
    int32_t k = SoundWorld.timeCompression >> 16;
    if (k < 1) k = 1;
    for (VoiceWarning& w : VoiceWarnings) {
        if (!w.active) continue;
        if (w.once) {
            if (w.timer == 0) {
                SpeechPlay(w.name, kLifetime);
                w.timer = 1;
            }
            continue;
        }
        if (w.timer == 0) SpeechPlay(w.name, kLifetime);
        // At compression 4 (0x40000) a frame adds a quarter of frameTime, so the gap spans 240 s
        // of frame time.
        w.timer += SoundWorld.frameTime / k;
        if (w.timer >= kRepeat) w.timer = 0;
    }
}

int VoiceWarningIsSet(int n) { return Valid(n) && VoiceWarnings[n].active ? 1 : 0; }

void ClearVoiceWarning(int n) {
    if (!Valid(n)) return;
    VoiceWarnings[n].active = 0;
    // Zero lets the warning speak at the first update after it is set again, even a speak-once
    // one.
    VoiceWarnings[n].timer = 0;
}
