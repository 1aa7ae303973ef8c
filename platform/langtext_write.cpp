/*
 * Builds the images of misctext.iff and radiotxt.iff in memory and refuses input that the loaders
 * in platform/langtext.cpp could not read back. Both builders write the language names first, then
 * append each entry's strings through the same check, and close with an "END " chunk. The number
 * of names given sets how many strings every entry must have.
 */
#include "platform/langtext_write.h"

#include <set>

#include "platform/iffpc.h"
#include "platform/iffwrite.h"
#include "platform/langtext.h"

namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// The limit leaves room for the NUL: 4095 characters are the most a string may have. An embedded
// NUL would end the string early and shift all that follow it.
bool StringFits(const std::string& s) {
    return s.find('\0') == std::string::npos && s.size() < static_cast<size_t>(kIffStringMax);
}

bool LanguageChunk(const std::vector<std::string>& languages, IffData* desc, std::string* error) {
    if (languages.empty()) return Fail(error, "no language");
    desc->i32(static_cast<int32_t>(languages.size()));
    for (const std::string& name : languages) {
        if (name.empty() || name.size() > static_cast<size_t>(kLanguageNameMax) || !StringFits(name))
            return Fail(error, "bad language name '" + name + "'");
        desc->str(name);
    }
    return true;
}

bool EntryStrings(const std::vector<std::string>& texts, size_t languages, const std::string& where, IffData* out,
                  std::string* error) {
    // The reader steps through entries by a fixed number of strings, so one missing or extra
    // string would misalign the rest of the chunk.
    if (texts.size() != languages)
        return Fail(error, where + " has " + std::to_string(texts.size()) + " strings for " +
                               std::to_string(languages) + " languages");
    for (const std::string& t : texts) {
        if (!StringFits(t)) return Fail(error, where + " has a string the reader cannot take");
        out->str(t);
    }
    return true;
}

}  // namespace

bool MiscTextImage(const std::vector<std::string>& languages, const std::vector<TextTable>& tables,
                   std::string* image, std::string* error) {
    IffData desc;
    if (!LanguageChunk(languages, &desc, error)) return false;
    IffWriter file;
    file.chunk("DESC", desc);
    // Seeding the set makes reserved names fail the same test as repeated ones. "NULL" is among
    // them because a search for it steps to the next chunk instead of matching an ID.
    std::set<std::string> names = {"DESC", "END ", "NULL"};
    for (const TextTable& table : tables) {
        if (table.chunk.size() != 4 || !names.insert(table.chunk).second)
            return Fail(error, "bad or repeated table name '" + table.chunk + "'");
        IffData data;
        data.i32(static_cast<int32_t>(table.entries.size()));
        for (size_t i = 0; i < table.entries.size(); ++i) {
            if (!EntryStrings(table.entries[i], languages.size(), table.chunk + " #" + std::to_string(i), &data, error))
                return false;
        }
        file.chunk(table.chunk.c_str(), data);
    }
    // Needed even without tables, or DESC would be the last chunk and a search could not find it.
    file.chunk("END ", std::string());
    *image = file.image();
    return true;
}

bool RadioTextImage(const std::vector<std::string>& languages, const std::vector<RadioTextEntry>& entries,
                    std::string* image, std::string* error) {
    IffData desc;
    if (!LanguageChunk(languages, &desc, error)) return false;
    IffData rdio;
    rdio.i32(static_cast<int32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!EntryStrings(entries[i].texts, languages.size(), "RDIO #" + std::to_string(i), &rdio, error)) return false;
        // The value follows the entry's strings, where LoadRadioText reads it.
        rdio.i32(entries[i].value);
    }
    *image = IffWriter().chunk("DESC", desc).chunk("RDIO", rdio).chunk("END ", std::string()).image();
    return true;
}
