// The fatal-error message file, error.iff: its entry list is searched for the
// number of a stop, in the first and the last language, with a detail
// appended, as a fatal stop of the program shows it.
// seeds: bin/error.iff
#include <cstdint>

#include "platform/ferror.h"
#include "platform/langtext.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("error.iff", data, size);
    for (int32_t language : {0, 2}) {
        // A number of the list, the catch-all, and one past the list's end.
        for (int32_t number : {50, 999, 1001}) {
            fuzz::Run([&] {
                SetLanguage(language);
                FatalError(number, "detail", nullptr);
            }, [] { SetLanguage(0); });
        }
    }
    return 0;
}
