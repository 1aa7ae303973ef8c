// Localised texts: the same bytes as misctext.iff and radiotxt.iff, loaded
// the way the start-up does (language names, radio texts, call signs, a named
// table), in the first and the last language.
// seeds: data/iff/misctext.iff data/iff/radiotxt.iff data/*/misctext.iff data/*/radiotxt.iff
#include <cstdint>
#include <cstring>

#include "platform/alloc.h"
#include "platform/langtext.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("misctext.iff", data, size);
    fuzz::WriteFile("radiotxt.iff", data, size);
    // The first chunk's name, as a table name to look up.
    char first[5] = "NAME";
    if (size >= 4) std::memcpy(first, data, 4);
    for (int32_t language : {0, 15}) {
        fuzz::Run([&] {
            SetTextDirectory(".\\");
            SetLanguage(language);
            LoadMiscText();
            LoadRadioText();
            for (const char* chunk : {static_cast<const char*>(first), "CALL"}) {
                int32_t count = 0;
                char** table = LoadTextChunk(chunk, &count);
                for (int32_t i = 0; i < count; ++i) FreeNamed(table[i], "Misc. Text Strings");
                FreeNamed(table, "Misc. Text Strings");
            }
            for (int32_t i = 0; i < LanguageCount(); ++i) (void)std::strlen(LanguageName(i));
        }, [] {
            FreeTextFiles();
            SetLanguage(0);
        });
    }
    return 0;
}
