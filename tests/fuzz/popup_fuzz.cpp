// popup.iff: the pop-up boxes' prompts, titles and messages in every
// language, read once per process as the program does (the texts are
// forgotten between inputs), then every text looked up by number, and the
// CD prompt's text filled in.
// seeds: data/iff/popup.iff
#include <cstdint>
#include <cstring>

#include "navmap/popup.h"
#include "platform/langtext.h"
#include "tests/fuzz/missionload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterDemoTree();
    static std::string original = fuzz::ReadAll("../data/iff/popup.iff");
    fuzz::WriteFile("../data/iff/popup.iff", data, size);
    fuzz::Run([] {
        for (int32_t language = 0; language < 3; ++language) {
            SetLanguage(language);
            PopupInit();
            char buffer[256];
            for (const char* chunk : {"PRMT", "TITL", "MESG"})
                for (int32_t id = -1; id < 64; ++id) {
                    std::memset(buffer, 0, sizeof buffer);
                    PopupFindText(id, chunk, buffer);
                    if (std::memchr(buffer, 0, sizeof buffer) == nullptr) __builtin_trap();
                    if (chunk[0] == 'P') {
                        char cd[256];
                        FormatCdText(buffer, 2, 'D', cd, sizeof cd);
                    }
                }
            // The lookups into the box's own buffers, once each (the same
            // search as above).
            (void)PopupPromptText(1);
            (void)PopupTitleText(1);
            (void)PopupMessageText(1);
            PopupUnload();
        }
    }, [] {
        PopupUnload();
        SetLanguage(0);
    });
    fuzz::WriteFile("../data/iff/popup.iff", original);
    return 0;
}
