/*
 * Builds the whole text in memory, checking each name, key and value before appending it, and
 * hands it over only once every section has passed; the first refusal ends the work and leaves the
 * caller's text untouched.
 */
#include "platform/profile_write.h"

#include <set>

namespace {

constexpr const char* kLineEnd = "\r\n";

bool HasControl(const std::string& s) {
    // The unsigned type matters: as a signed char, a byte from 0x80 up would be negative and count
    // as a control character.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

bool ProfileFileText(const std::vector<ProfileSection>& sections, std::string* text, std::string* error) {
    std::string out;
    std::set<std::string> names;
    for (const ProfileSection& section : sections) {
        const std::string header = "[" + section.name + "]";
        if (section.name.empty() || HasControl(section.name) || header.size() > kProfileLineMax)
            return Fail(error, "bad section name '" + section.name + "'");
        if (!names.insert(section.name).second) return Fail(error, "section [" + section.name + "] given twice");
        out += header + kLineEnd;
        // Starts afresh for each section, so two sections may share a key.
        std::set<std::string> keys;
        for (const ProfileEntry& entry : section.entries) {
            const std::string where = "[" + section.name + "] " + entry.key;
            if (entry.key.empty() || HasControl(entry.key) ||
                entry.key.find_first_of(" =") != std::string::npos)
                return Fail(error, "bad key " + where);
            if (!keys.insert(entry.key).second) return Fail(error, "key " + where + " given twice");
            if (HasControl(entry.value) || entry.value.find('=') != std::string::npos)
                return Fail(error, "value of " + where + " cannot be read back");
            const std::string line = entry.key + "=" + entry.value;
            // The '=' counts but the line end does not: key 9 and value 500 make 510, which
            // passes.
            if (line.size() > kProfileLineMax) return Fail(error, "line of " + where + " is too long");
            out += line + kLineEnd;
        }
        out += kLineEnd;
    }
    *text = out;
    return true;
}
