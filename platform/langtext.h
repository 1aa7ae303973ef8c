// Localised texts: the current language, the '~'-separated language variants
// of a text, and the text files misctext.iff (language names, named text
// tables) and radiotxt.iff (radio texts).
//
// A text "Yes~Oui~Ja" holds its variants in language order. '^' (line break)
// and '&' (hot key marker) inside a variant are kept as they are; the pop-up
// and dialog code interprets them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kLanguageNameMax = 40;   // characters, without the NUL
constexpr int32_t kLanguageSlots = 16;     // names kept; the file may list more
constexpr int32_t kMiscTextSlots = 100;

int32_t GetLanguage();
// Negative indices count as 0; once the text files are loaded, an index
// beyond their languages is held to the last one they have.
void SetLanguage(int32_t index);

// The start of the n-th variant; the whole text when it has no n-th variant.
const char* LangTextVariant(const char* text, int32_t n);

// Copies the current language's variant into the destination, at most
// size - 1 characters and the NUL (nothing at all when size is 0). Returns the
// variant's start in the text.
const char* LangTextCopyN(char* destination, const char* text, size_t size);

// The same, bounded by the destination array.
template <size_t N>
const char* LangTextCopy(char (&destination)[N], const char* text) {
    return LangTextCopyN(destination, text, N);
}

// The directory the two text files are read from (with its trailing '\'); the
// mission set-up points it at the build's Campaign directory. Default
// "..\data\iff\".
void SetTextDirectory(const char* directory);
const char* TextDirectory();

// misctext.iff DESC: the language names and count; also allocates the misc
// text table. Runs before the other two loaders.
void LoadMiscText();
// radiotxt.iff DESC and RDIO into the radio texts (current language), and the
// CALL chunk of misctext.iff as the call signs.
void LoadRadioText();
// A newly allocated table (MallocNamed, "Misc. Text Strings") of the first
// language's string of each entry of the chunk in misctext.iff; the strings are
// allocated too. The entry count is stored through `count` when given.
char** LoadTextChunk(const char* chunkName, int32_t* count = nullptr);

// Releases what the loaders keep (radio texts, call signs, the misc text
// table) and forgets the files' languages.
void FreeTextFiles();

int32_t LanguageCount();
// The name of a language from DESC; "" for an index without a name.
const char* LanguageName(int32_t index);

struct RadioText {
    char* text;
    int32_t value;
};
extern RadioText* RadioTexts;
extern int32_t RadioTextCount;
extern char** CallSigns;
extern int32_t CallSignCount;
extern char** MiscTextStrings;   // 100 slots, filled by their users
