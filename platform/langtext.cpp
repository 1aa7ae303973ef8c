/*
 * Loads strings from the two text files into global tables and picks one language out of
 * '~'-separated texts. A loader opens its file, moves the cursor to a chunk, checks the entry
 * count, copies the strings it wants and closes the form. LoadMiscText stores the language count,
 * which tells the other two loaders how many strings make up one entry, so it has to run first.
 * The current language is shared by the radio loader and the variant functions; changing it does
 * not touch radio texts already loaded.
 */
#include "platform/langtext.h"

#include <algorithm>
#include <cstring>

#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"
#include "platform/utils.h"

RadioText* RadioTexts = nullptr;
int32_t RadioTextCount = 0;
char** CallSigns = nullptr;
int32_t CallSignCount = 0;
char** MiscTextStrings = nullptr;

namespace {

constexpr size_t kDirectoryMax = 128;

int32_t g_language = 0;
int32_t g_languageCount = 0;
char g_languageNames[kLanguageSlots][kLanguageNameMax + 1];
char g_directory[kDirectoryMax + 1] = "..\\data\\iff\\";

// The language whose strings are taken from a file entry of `perEntry`
// strings: the current one, held inside the entry.
int32_t EntryLanguage(int32_t perEntry) {
    if (g_language < 0) return 0;
    // With 3 strings per entry, language 1 stays 1 and language 5 becomes 2, so the skips around
    // the chosen string never go negative.
    return g_language < perEntry ? g_language : perEntry - 1;
}

// Strings per entry in the text files; a file read before misctext.iff still
// has one.
int32_t StringsPerEntry() { return g_languageCount > 0 ? g_languageCount : 1; }

// The cursor points into the form's image, so it is of no use after iffCloseForm. The path is kept
// for error messages.
struct TextFile {
    char path[kPathBufferSize];
    IffForm form;
    IffChunk cursor;
};

void OpenTextFile(TextFile* file, const char* name) {
    std::strcpy(file->path, MakePath(g_directory, name, ".iff"));
    file->form = iffLoadForm(file->path);
    file->cursor = iffOpenForm(file->form);
}

// Moves the file's cursor to the chunk; a missing chunk is fatal 101.
void FindOrStop(TextFile* file, const char* chunkName) {
    // Chunk IDs are padded with spaces to four characters, as IffWriter does; a longer name is cut
    // to four.
    char id[5] = "    ";
    std::memcpy(id, chunkName, std::min<size_t>(std::strlen(chunkName), 4));
    IffChunk found = iffFindChunk(id, file->cursor, file->form);
    if (!found.data) FatalError(101, file->path, "%s: no chunk %s", file->path, chunkName);
    // Stored only after a successful search, because searching again from a failed cursor is an
    // assertion failure.
    file->cursor = found;
}

// An entry count that the chunk's remaining bytes cannot hold (each entry is
// at least `minEntryBytes`) is a damaged file, stopped before any allocation.
int32_t ReadEntryCount(TextFile* file, const char* chunkName, uint32_t minEntryBytes) {
    const int32_t n = iffReadLong(&file->cursor);
    const uint64_t left = static_cast<uint64_t>(file->cursor.end - file->cursor.data);
    // The product is taken in 64 bits so a huge count cannot wrap past the test. With 7 bytes per
    // entry and 100 bytes left, 14 entries (98 bytes) pass and 15 (105) stop the program.
    if (n < 0 || static_cast<uint64_t>(n) * minEntryBytes > left) {
        FatalError(101, file->path, "%s lists %d entries in %u bytes", chunkName, n, static_cast<unsigned>(left));
    }
    return n;
}

// Gives the string a block of its own, since iffReadString reuses one static buffer. The label
// must be the one later passed to FreeNamed.
char* CopyString(const char* text, const char* label, const char* failText) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MallocNamed(n, label));
    if (!copy) FatalError(1, nullptr, "%s", failText);
    std::memcpy(copy, text, n);
    return copy;
}

// DESC: a count and that many names. Returns the count.
int32_t ReadLanguageNames(TextFile* file) {
    const int32_t count = ReadEntryCount(file, "DESC", 1);
    // A count of 0 would look like "misctext.iff not read yet" to StringsPerEntry.
    if (count == 0) FatalError(101, file->path, "%s lists no language", "DESC");
    for (int32_t i = 0; i < count; ++i) {
        const char* name = iffReadString(&file->cursor);
        // Names past the last slot are read and dropped, but they still count as languages in the
        // returned number.
        if (i < kLanguageSlots) {
            std::strncpy(g_languageNames[i], name, kLanguageNameMax);
            // strncpy writes no NUL when the name fills all 40 characters.
            g_languageNames[i][kLanguageNameMax] = '\0';
        }
    }
    return count;
}

void SkipStrings(IffChunk* cursor, int32_t n) {
    for (int32_t i = 0; i < n; ++i) iffReadString(cursor);
}

void FreeTable(char** table, int32_t count, const char* label) {
    if (!table) return;
    for (int32_t i = 0; i < count; ++i)
        if (table[i]) FreeNamed(table[i], label);
    FreeNamed(table, label);
}

// Pointers and counts are reset together, so a second call finds nothing to free and a reload can
// start from here.
void FreeRadioTexts() {
    if (RadioTexts) {
        for (int32_t i = 0; i < RadioTextCount; ++i)
            if (RadioTexts[i].text) FreeNamed(RadioTexts[i].text, "Radio Text Strings");
        FreeNamed(RadioTexts, "Radio Text Strings");
    }
    RadioTexts = nullptr;
    RadioTextCount = 0;
    FreeTable(CallSigns, CallSignCount, "Misc. Text Strings");
    CallSigns = nullptr;
    CallSignCount = 0;
}

}  // namespace

int32_t GetLanguage() { return g_language; }

void SetLanguage(int32_t index) {
    if (index < 0) index = 0;
    // The upper bound applies only once a count is known. With 3 languages, index 5 becomes 2.
    if (g_languageCount > 0 && index >= g_languageCount) index = g_languageCount - 1;
    g_language = index;
}

// Steps over n tildes: for "Yes~Oui~Ja", n = 1 gives "Oui~Ja" and n = 3 gives the whole text
// again. The result is not cut at the next '~'.
const char* LangTextVariant(const char* text, int32_t n) {
    const char* at = text;
    for (int32_t i = 0; i < n; ++i) {
        const char* tilde = std::strchr(at, '~');
        if (!tilde) return text;
        at = tilde + 1;
    }
    return at;
}

const char* LangTextCopyN(char* destination, const char* text, size_t size) {
    const char* start = LangTextVariant(text, g_language);
    if (size == 0) return start;
    // The copy ends at the next '~' or the NUL. When the language has no variant, start is the
    // whole text, so the first variant is what gets copied.
    size_t n = std::strcspn(start, "~");
    if (n > size - 1) n = size - 1;
    std::memcpy(destination, start, n);
    destination[n] = '\0';
    return start;
}

void SetTextDirectory(const char* directory) {
    std::strncpy(g_directory, directory ? directory : "", kDirectoryMax);
    g_directory[kDirectoryMax] = '\0';
}

const char* TextDirectory() { return g_directory; }

void FreeTextFiles() {
    FreeRadioTexts();
    // Only the slot array is freed here, not the strings its users put into it.
    if (MiscTextStrings) FreeNamed(MiscTextStrings, "Misc. Text Strings");
    MiscTextStrings = nullptr;
    g_languageCount = 0;
}

int32_t LanguageCount() { return g_languageCount; }

const char* LanguageName(int32_t index) {
    if (index < 0 || index >= kLanguageSlots || index >= g_languageCount) return "";
    return g_languageNames[index];
}

void LoadMiscText() {
    TextFile file;
    OpenTextFile(&file, "misctext");
    FindOrStop(&file, "DESC");
    const int32_t count = ReadLanguageNames(&file);
    // A table from an earlier call is kept with its filled slots.
    if (!MiscTextStrings) {
        MiscTextStrings = static_cast<char**>(MallocNamed(kMiscTextSlots * sizeof(char*), "Misc. Text Strings"));
        if (!MiscTextStrings) FatalError(1, nullptr, "%s", "MiscTextStrings");
        std::memset(MiscTextStrings, 0, kMiscTextSlots * sizeof(char*));
    }
    g_languageCount = count;
    // Applies the new upper bound to a language chosen before the count was known.
    SetLanguage(g_language);
    iffCloseForm(&file.form);
}

void LoadRadioText() {
    FreeRadioTexts();
    TextFile file;
    OpenTextFile(&file, "radiotxt");
    FindOrStop(&file, "DESC");
    const int32_t perEntry = StringsPerEntry();
    // The layout of RDIO follows misctext.iff's languages; the names are
    // taken from this file.
    ReadLanguageNames(&file);
    FindOrStop(&file, "RDIO");
    // An entry takes at least one NUL per string plus the 4-byte value.
    const int32_t count = ReadEntryCount(&file, "RDIO", static_cast<uint32_t>(perEntry) + 4);
    if (count > 0) {
        const size_t bytes = static_cast<size_t>(count) * sizeof(RadioText);
        RadioTexts = static_cast<RadioText*>(MallocNamed(bytes, "Radio Text Strings"));
        if (!RadioTexts) FatalError(1, nullptr, "%s", "RadioTextStrings");
        std::memset(RadioTexts, 0, bytes);
        RadioTextCount = count;
    }
    const int32_t language = EntryLanguage(perEntry);
    for (int32_t i = 0; i < count; ++i) {
        // Every string of the entry has to be read to reach the value. With 3 strings and language
        // 1: skip one, copy one, skip one, then read the number.
        SkipStrings(&file.cursor, language);
        RadioTexts[i].text = CopyString(iffReadString(&file.cursor), "Radio Text Strings", "RadioTextStrings");
        SkipStrings(&file.cursor, perEntry - language - 1);
        RadioTexts[i].value = iffReadLong(&file.cursor);
    }
    iffCloseForm(&file.form);
    // LoadTextChunk opens misctext.iff by itself and takes the first language, so call signs do
    // not follow the current one.
    CallSigns = LoadTextChunk("CALL", &CallSignCount);
}

char** LoadTextChunk(const char* chunkName, int32_t* countOut) {
    TextFile file;
    OpenTextFile(&file, "misctext");
    FindOrStop(&file, chunkName);
    const int32_t perEntry = StringsPerEntry();
    const int32_t count = ReadEntryCount(&file, chunkName, static_cast<uint32_t>(perEntry));
    // An empty chunk still gives the caller a table of its own.
    const size_t bytes = static_cast<size_t>(count > 0 ? count : 1) * sizeof(char*);
    auto** table = static_cast<char**>(MallocNamed(bytes, "Misc. Text Strings"));
    if (!table) FatalError(1, nullptr, "%s", "ret - MiscTextStrings");
    std::memset(table, 0, bytes);
    for (int32_t i = 0; i < count; ++i) {
        table[i] = CopyString(iffReadString(&file.cursor), "Misc. Text Strings", "ret - MiscTextStrings");
        SkipStrings(&file.cursor, perEntry - 1);
    }
    iffCloseForm(&file.form);
    if (countOut) *countOut = count;
    return table;
}
