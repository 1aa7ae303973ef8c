// The program's own .ini reader and writer.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstdio>

int32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultText, char* buffer,
                                int32_t bufferSize, const char* fileName);
int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* fileName);
// A size or count setting, read as GetPrivateProfileInt reads it: true with
// the value when it lies in lowest..highest or the key has none (the default
// then); false when it lies outside (a number too big for 32 bits included),
// with the default and, in `why`, the text that names the file, the section,
// the key and the range.
bool GetPrivateProfileIntInRange(const char* section, const char* key, int32_t defaultValue, int32_t lowest,
                                 int32_t highest, const char* fileName, int32_t* value, char* why, size_t whySize);
// The same for the game's own settings: a value outside the range stops the
// run (fatal 101) naming the file and the key.
int32_t GetPrivateProfileSize(const char* section, const char* key, int32_t defaultValue, int32_t lowest,
                              int32_t highest, const char* fileName);
int32_t WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);
// Several settings of one file in one rewrite (one temporary file, fsync and
// rename for all), each placed as WritePrivateProfileString places it, in
// order; a setting with a missing part or a line break is left out. The
// number written (0 when the rewrite failed).
struct ProfileSetting {
    const char* section;
    const char* key;
    const char* value;
};
int32_t WritePrivateProfileStrings(const ProfileSetting* settings, int32_t count, const char* fileName);
// The same settings written to two files as one change: a cut (a kill, a
// power loss) between the two rewrites is finished by ProfileFinishPairWrite
// at the next start, so the files never disagree. 1 when both were written.
int32_t WritePrivateProfileStringsPair(const ProfileSetting* first, int32_t firstCount, const char* firstFile,
                                       const ProfileSetting* second, int32_t secondCount, const char* secondFile);
// Finishes a pair's rewrite that a cut left half done (the journal in the
// working folder): 0 when there was none, 1 when it was finished, -1 when it
// could not be (or was not a whole journal, which is dropped).
int32_t ProfileFinishPairWrite();
void ReportProfileError(FILE* out, const char* section, const char* key, const char* fileName);

// 0 when the line is an entry of the key: its first keyLength characters equal
// the key (case-sensitive) and the next one is white space or '='.
int32_t ProfileKeyCompare(const char* line, const char* key, int32_t keyLength);

// Reads the next line of a settings file into the buffer without its line
// end (LF or CR LF); at most bufferSize - 2 characters are kept, the rest of a
// longer line comes with the next call. A Ctrl-Z ends the file. Returns 1 with
// a line, 0 at the end of the file.
int32_t ReadProfileLine(FILE* stream, char* buffer, int32_t bufferSize);
