/*
 * Checks a list of numbered texts one entry at a time while serialising it, and writes the
 * caller's image only once the whole list has passed, so a refusal leaves that string untouched.
 */
#include "platform/errorfile.h"

#include <set>

#include "platform/iffwrite.h"

namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Measures each piece between tildes without the tilde itself: "ab~c" gives 2, then 1. A piece of
// 255 bytes passes, 256 fails, and empty pieces pass.
bool VariantsFit(const std::string& text) {
    size_t start = 0;
    for (;;) {
        const size_t tilde = text.find('~', start);
        const size_t end = tilde == std::string::npos ? text.size() : tilde;
        if (end - start > kErrorTextVariantMax) return false;
        if (tilde == std::string::npos) return true;
        start = tilde + 1;
    }
}

}  // namespace

bool ErrorFileImage(const std::vector<ErrorFileEntry>& entries, std::string* image, std::string* error) {
    IffData data;
    std::set<int32_t> seen;
    bool closed = false;
    for (const ErrorFileEntry& e : entries) {
        const std::string which = "entry " + std::to_string(e.number);
        if (closed) return Fail(error, which + " follows entry 1000, where the reader stops");
        if ((e.number < 0 || e.number > kErrorFileCatchAll) && e.number != kErrorFileLastEntry)
            return Fail(error, which + " can never be shown");
        if (!seen.insert(e.number).second) return Fail(error, which + " given twice");
        // The reader takes the first NUL as the text's end, so one inside would make it read the
        // next number from the leftover text.
        if (e.text.find('\0') != std::string::npos) return Fail(error, which + " has a NUL in its text");
        if (!VariantsFit(e.text)) return Fail(error, which + " has a variant too long for the message");
        data.i32(e.number).str(e.text);
        closed = e.number == kErrorFileLastEntry;
    }
    // An empty list is refused here too.
    if (!closed) return Fail(error, "the list does not end with entry 1000");
    *image = IffWriter().chunk("ERRS", data).chunk("END ", std::string()).image();
    return true;
}
