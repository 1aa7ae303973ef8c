// Fatal stops: a localised, numbered message from error.iff for the screen, a
// technical line in kestrin.err, then the ordinary exit path, where the exit
// handler _FatalPrinter puts the screen back and prints the message.
#include "platform/ferror.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/alloc.h"
#include "platform/cp437.h"
#include "platform/errorfile.h"
#include "platform/iffpc.h"
#include "platform/langtext.h"
#include "platform/stream.h"
#include "platform/utils.h"

int32_t fErr = 0;

namespace {

constexpr size_t kTextSize = 512;
constexpr size_t kLogWorkSize = 1024;
constexpr size_t kLogNameSize = 256;
constexpr size_t kPathSize = 120;
constexpr int kWatchSlots = 16;
constexpr int kHookSlots = 8;
constexpr int32_t kReentryNumber = 109;
// A stop of number 50 on a file that is there (a folder, unreadable, empty,
// damaged) takes the number of the message that points to kestrin.err.
constexpr int32_t kPresentFileNumber = 101;
// The message file is a few kilobytes; a larger one is not read whole.
constexpr size_t kErrorFileLargest = 16u << 20;

#define ASSERTION_REPORT "\n-- ASSERTION FAILED -- %s : %u\n-- %s( %s );\n-- fErr = %d\n"

char g_message[kTextSize];
char g_expression[kTextSize];
char g_expression2[kTextSize];
bool g_initialised = false;
bool g_inError = false;
bool g_assertReported = false;
const char* g_trailer = "";

const char* const kKindNames[3] = {"ASSERT", "SYSERR", "LASSERT"};

struct Watch {
    const char* name;
    int32_t* variable;
};
Watch g_watches[kWatchSlots];
FatalHookFn g_hooks[kHookSlots];

FatalHookFn g_leaveMode = nullptr;
FatalHookFn g_restoreTextMode = nullptr;

const char* KindName(int kind) { return (kind >= 0 && kind < 3) ? kKindNames[kind] : kKindNames[0]; }

// Texts in a stop often carry bytes straight from a damaged file (a chunk
// name, a file name); a control or non-ASCII byte is shown as \xNN so that
// the screen and the log show what the file holds. The log keeps its own
// line breaks and tabs.
void EscapeUnprintable(char* text, size_t size, bool keepLineBreaks) {
    char escaped[kLogWorkSize];
    size_t n = 0;
    for (const char* p = text; *p && n + 1 < sizeof escaped; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const bool plain = (c >= 0x20 && c < 0x7F) || (keepLineBreaks && (c == '\n' || c == '\t'));
        if (plain) {
            escaped[n++] = static_cast<char>(c);
        } else {
            if (n + 5 > sizeof escaped) break;
            std::snprintf(escaped + n, sizeof escaped - n, "\\x%02X", c);
            n += 4;
        }
    }
    escaped[n] = '\0';
    std::snprintf(text, size, "%s", escaped);
}

void FormatInto(char* out, size_t size, const char* format, va_list ap) {
    if (!format) {
        out[0] = '\0';
        return;
    }
    std::vsnprintf(out, size, format, ap);
    EscapeUnprintable(out, size, true);
}

void AppendText(char* out, size_t size, const char* text) {
    size_t used = std::strlen(out);
    if (used + 1 >= size) return;
    std::snprintf(out + used, size - used, "%s", text);
}

FILE* g_noteStream = nullptr;

// kestrin.err is only ever a file of the run's own: a symbolic link there is
// not followed (its target, any file at all, would be emptied), as
// CNTRL.DAT's is not; the run refuses to start beside one.
FILE* OpenLogFile(const char* mode) {
    if (host::IsSymbolicLink("kestrin.err")) {
        errno = ELOOP;
        return nullptr;
    }
    return host::OpenFile("kestrin.err", mode);
}

// kestrin.err is written afresh for each stop that has something to log. The
// run's own log stream is rewritten in the room set aside for it when it was
// opened, so that a disk the flight filled still takes the reason.
void WriteErrorLog(const char* text, int32_t number) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "\nError Number:  %d\n", static_cast<int>(number));
    const std::string log = std::string(text) + tail;
    if (g_noteStream && host::RewriteOpenFile(g_noteStream, log.data(), log.size())) return;
    FILE* f = OpenLogFile("w");
    if (!f) return;
    const bool whole = std::fputs(log.c_str(), f) >= 0;
    // An empty log would only hide the screen's reason: none is better.
    if (std::fclose(f) != 0 || !whole) host::RemoveFile("kestrin.err");
}
std::vector<std::string> g_notes;

void ErrorFilePath(char (&path)[kPathSize + 1]) {
    std::strncpy(path, MakePath(".\\", "error", ".iff"), kPathSize);
    path[kPathSize] = '\0';
}

// The entry list is the data of the file's first chunk: a little-endian 32-bit
// number and a NUL-terminated text per entry, ending after entry 1000. The
// chunk reader stops the program on a damaged image, which must not happen
// while a stop is being reported: whatever does not add up here (no whole
// first chunk, an entry that runs off it) ends the search instead.
const char* FindErrorEntry(unsigned char* image, uint32_t length, int32_t wanted, const char* path) {
    if (length < 8) return nullptr;
    const uint32_t chunkSize = (uint32_t{image[4]} << 24) | (uint32_t{image[5]} << 16) |
                               (uint32_t{image[6]} << 8) | uint32_t{image[7]};
    if (chunkSize < 8 || chunkSize > length) return nullptr;
    IffForm form = iffFormFromMemory(image, length, path);
    IffChunk cursor = iffOpenForm(form);
    while (cursor.end - cursor.data >= 4) {
        const int32_t number = iffReadLong(&cursor);
        const size_t left = static_cast<size_t>(cursor.end - cursor.data);
        const void* nul = std::memchr(cursor.data, 0, left);
        if (!nul) return nullptr;
        const char* text = reinterpret_cast<const char*>(cursor.data);
        if (number == wanted) return text;
        if (number == kErrorFileLastEntry) return nullptr;
        iffSkip(&cursor, static_cast<int32_t>(static_cast<const uint8_t*>(nul) - cursor.data) + 1);
    }
    return nullptr;
}

// The message file is read into memory of the C library's own, outside the
// allocation hooks and the memory budget they charge: a stop for want of
// memory must still show its text.
bool ReadErrorFile(const char* path, std::vector<unsigned char>* image) {
    FILE* f = host::OpenFile(path, "rb");
    if (!f) return false;
    unsigned char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 && image->size() < kErrorFileLargest)
        image->insert(image->end(), chunk, chunk + got);
    const bool whole = !std::ferror(f) && std::feof(f);
    std::fclose(f);
    return whole && !image->empty();
}

void BuildScreenMessage(int32_t number, const char* detail) {
    char path[kPathSize + 1];
    ErrorFilePath(path);
    if (!FileExists(path)) {
        std::snprintf(g_message, sizeof g_message, "\nCan't open %s!\n", path);
    } else {
        std::vector<unsigned char> image;
        if (ReadErrorFile(path, &image)) {
            int32_t wanted = number < kErrorFileCatchAll ? number : kErrorFileCatchAll;
            if (const char* text = FindErrorEntry(image.data(), static_cast<uint32_t>(image.size()), wanted, path))
                LangTextCopy(g_message, text);
        }
    }
    if (detail && *detail) {
        char shown[kTextSize];
        std::snprintf(shown, sizeof shown, "%s", detail);
        EscapeUnprintable(shown, sizeof shown, false);
        AppendText(g_message, sizeof g_message, " - ");
        AppendText(g_message, sizeof g_message, shown);
    }
    AppendText(g_message, sizeof g_message, ".\n\n");
}

// The screen's message as a line of the log: in UTF-8, without the blank
// lines around it.
std::string ScreenTextForLog() {
    std::string text = Cp437ToUtf8(g_message);
    const size_t first = text.find_first_not_of(" \n");
    if (first == std::string::npos) return {};
    text.erase(0, first);
    text.erase(text.find_last_not_of(" \n") + 1);
    return text;
}

// The log is read alone (kn shows it, a player finds it later): a technical
// text that does not name what the screen names (the damaged file, as a rule)
// gets it in front, so that the log says which file and what is wrong.
std::string LogNamingDetail(const char* work, const char* detail) {
    if (!detail[0]) return work;
    const char* space = std::strchr(detail, ' ');
    const std::string subject(detail, space ? static_cast<size_t>(space - detail) : std::strlen(detail));
    const auto lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    if (lower(work).find(lower(subject)) != std::string::npos) return work;
    // A name is short; the reason after it keeps its whole length.
    char named[kLogNameSize];
    std::snprintf(named, sizeof named, "%s", detail);
    EscapeUnprintable(named, sizeof named, false);
    return std::string(named) + ": " + work;
}

// Settings that name files and folders (FatalNoteSetting).
struct NotedSetting {
    std::string value;  // the folder without a last backslash, or the file
    bool folder;
    std::string file, section, key;
};
std::vector<NotedSetting>& NotedSettings() {
    static std::vector<NotedSetting> noted;
    return noted;
}

bool StartsWithNoCase(const std::string& text, const std::string& start) {
    if (text.size() < start.size()) return false;
    for (size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(start[i])))
            return false;
    return true;
}

}  // namespace

FileTroubleWords FileTroubleOf(const char* path) {
    const host::FileLook look = host::LookAtFile(path ? path : "");
    const auto reason = [&look](const char* fallback) { return look.error ? std::strerror(look.error) : fallback; };
    switch (look.kind) {
        case host::FileLook::Missing: return {false, false, 0, "missing", ""};
        case host::FileLook::Folder: return {true, false, 0, "a folder, not a file", "a folder"};
        case host::FileLook::Loop:
            return {true, false, 0, "a symbolic link that leads round in a loop, to no file", "a symbolic link in a loop"};
        case host::FileLook::Ambiguous:
            return {true, false, 0, "two names in its folder differ from it only in case",
                    "two names differ only in case"};
        case host::FileLook::Unreadable: {
            const std::string why = reason("it cannot be opened");
            return {true, false, 0, "cannot be read: " + why, why};
        }
        case host::FileLook::Other: return {true, false, 0, "not a plain file (a device or a pipe)", "not a plain file"};
        case host::FileLook::Plain: break;
    }
    if (look.size == 0) return {true, true, 0, "the file is empty", "empty"};
    const std::string size = std::to_string(look.size) + (look.size == 1 ? " byte" : " bytes");
    if (look.size > host::MemoryBudget())
        return {true, true, look.size,
                size + ", more than all the memory the program has (" + std::to_string(host::MemoryBudget()) +
                    " bytes): the file is damaged",
                size + ", too large: damaged"};
    return {true, true, look.size, size + ", damaged or cut short (its contents cannot be used)",
            size + ", damaged or cut short"};
}

std::string FileTrouble(const char* path) { return FileTroubleOf(path).log; }

namespace {

// A stop of number 50 on a file that a setting names, or that lies in a
// folder a setting names wrongly: the number, the screen's detail and the
// log's text are turned to the setting. False when no setting is to blame.
bool BlameSetting(const char* path, int32_t* number, char* detail, size_t detailSize, char* work, size_t workSize) {
    const std::string p = path;
    for (const NotedSetting& s : NotedSettings()) {
        if (s.folder) {
            // An empty folder setting puts the file in the working folder
            // (a plain name) or at the root.
            const bool inside = s.value.empty() ? p.find_first_of("\\/") == std::string::npos || p[0] == '\\'
                                                : StartsWithNoCase(p, s.value + "\\");
            if (!inside) continue;
            std::string why;
            if (s.value.empty())
                why = "[" + s.section + "] " + s.key + " of " + s.file + " is empty";
            else if (!host::IsDirectory(s.value.c_str()))
                why = "[" + s.section + "] " + s.key + "=" + s.value + " of " + s.file + ": there is no folder " + s.value;
            else
                continue;
            *number = 101;
            std::snprintf(detail, detailSize, "%s [%s] %s", s.file.c_str(), s.section.c_str(), s.key.c_str());
            std::snprintf(work, workSize, "%s (%s is looked for there)", why.c_str(), path);
            return true;
        }
        if (p.size() != s.value.size() || !StartsWithNoCase(p, s.value)) continue;
        // Told as the setting's stop: a lost file and a setting that names
        // a wrong one look alike from here.
        const std::string trouble = s.value.empty() ? std::string("the setting is empty") : FileTrouble(path);
        *number = 101;
        std::snprintf(detail, detailSize, "%s, named by [%s] %s of %s (%s)", path, s.section.c_str(), s.key.c_str(),
                      s.file.c_str(), trouble.c_str());
        std::snprintf(work, workSize, "%s", detail);
        return true;
    }
    return false;
}

[[noreturn]] void EndAtOnce() {
    std::fflush(stdout);
    std::_Exit(1);
}

}  // namespace

void FatalNoteSetting(const char* value, bool folder, const char* file, const char* section, const char* key) {
    if (!value || !file || !section || !key) return;
    std::string v = value;
    if (folder) {
        while (!v.empty() && (v.back() == '\\' || v.back() == '/')) v.pop_back();
    }
    auto& noted = NotedSettings();
    for (NotedSetting& s : noted)
        if (s.folder == folder && s.file == file && s.section == section && s.key == key) {
            s.value = v;
            return;
        }
    noted.push_back({v, folder, file, section, key});
}

void FatalForgetSettings() { NotedSettings().clear(); }

void ErrorLogSetStream(FILE* stream) {
    const bool fresh = stream && stream != g_noteStream;
    g_noteStream = stream;
    // The stream's file was made afresh: the notes of the start-up before it
    // (a recording that cannot be made) stay in the log.
    if (!fresh) return;
    for (const std::string& noted : g_notes) std::fprintf(stream, "%s\n", noted.c_str());
    std::fflush(stream);
}

FILE* ErrorLogOpen() {
    FILE* f = OpenLogFile("wt");
    // The log takes 16 KB where that leaves as much again for the run's
    // other files (the result's own room among them), else one block: more
    // room on the disk never stops a run that less room lets fly.
    constexpr uint64_t kRoom = 16384, kBlock = 4096;
    if (!f) return f;
    const uint64_t free = host::DiskFreeBytes("kestrin.err");
    if (free < 2 * kRoom || !host::ReserveFileRoom(f, kRoom)) host::ReserveFileRoom(f, kBlock);
    return f;
}

void ErrorLogNote(const char* format, ...) {
    char text[kLogWorkSize];
    va_list ap;
    va_start(ap, format);
    FormatInto(text, sizeof text, format, ap);
    va_end(ap);
    for (const std::string& noted : g_notes)
        if (noted == text) return;
    if (g_notes.size() < 64) g_notes.emplace_back(text);
    FILE* out = g_noteStream ? g_noteStream : OpenLogFile("a");
    if (!out) return;
    std::fprintf(out, "%s\n", text);
    if (out == g_noteStream) std::fflush(out);
    else std::fclose(out);
}

void ErrorLogFileNote(const char* what, const char* path, const char* detail, const char* consequence) {
    // A file that is there is never told as missing: one that is no plain
    // file (a folder, a link in a loop, unreadable) is told by what it is.
    const FileTroubleWords trouble = FileTroubleOf(path);
    const std::string state = !trouble.present ? "is missing"
                              : trouble.opens  ? "is damaged or cannot be read"
                                               : "cannot be used (" + trouble.shown + ")";
    ErrorLogNote("%s %s%s %s: %s", what, path, detail, state.c_str(), consequence);
}

bool FatalReady() { return g_initialised && !g_inError; }

int FatalInit() {
    if (!g_initialised) {
        // The assertion flag is not cleared here: an assertion raised before
        // set-up reaches this through FatalError and must keep it.
        g_trailer = "";
        g_inError = false;
        for (Watch& w : g_watches) w = Watch{nullptr, nullptr};
        for (FatalHookFn& h : g_hooks) h = nullptr;
        // Marked first, so that reporting a refused registration cannot loop
        // back into this set-up.
        g_initialised = true;
        if (std::atexit(_FatalPrinter) != 0) AssertFailed(1, __FILE__, __LINE__, "atexit(_FatalPrinter) == 0");
    }
    char path[kPathSize + 1];
    ErrorFilePath(path);
    bool exists = FileExists(path) != 0;
    if (!exists) FatalError(53, SourcePlace(__FILE__), nullptr);
    return exists ? 1 : 0;
}

void FatalError(int32_t number, const char* detail, const char* format, ...) {
    // The detail and the values may lie in MakePath's buffer, which building
    // error.iff's path overwrites: both are taken before anything else runs.
    char shownDetail[kTextSize];
    std::snprintf(shownDetail, sizeof shownDetail, "%s", detail ? detail : "");
    char work[kLogWorkSize];
    va_list ap;
    va_start(ap, format);
    FormatInto(work, sizeof work, format, ap);
    va_end(ap);
    bool blamed = false;
    if (number == 50 && shownDetail[0]) {
        // The detail is the file that could not be used (a reason may follow
        // it in brackets).
        const std::string path(shownDetail, std::strcspn(shownDetail, " "));
        blamed = BlameSetting(path.c_str(), &number, shownDetail, sizeof shownDetail, work, sizeof work);
        if (!blamed && path == shownDetail) {
            const FileTroubleWords trouble = FileTroubleOf(shownDetail);
            if (std::strcmp(work, shownDetail) == 0 || (trouble.present && !work[0]))
                std::snprintf(work, sizeof work, "%s: %s", shownDetail, trouble.log.c_str());
            // A file that is there is not told as missing: the stop says
            // what is wrong with it, on the screen and in the log, under the
            // message that sends the player to the log.
            if (trouble.present) {
                number = kPresentFileNumber;
                AppendText(shownDetail, sizeof shownDetail, " (");
                AppendText(shownDetail, sizeof shownDetail, trouble.shown.c_str());
                AppendText(shownDetail, sizeof shownDetail, ")");
            }
        }
    }
    if (!g_initialised) FatalInit();
    if (g_inError) {
        // The message keeps what fits of the longer work text.
        std::snprintf(g_message, sizeof g_message, "%.*s", static_cast<int>(sizeof g_message - 1), work);
        WriteErrorLog(g_message, kReentryNumber);
        EndAtOnce();
    }
    g_inError = true;
    BuildScreenMessage(number, shownDetail);
    // A stop without a technical text of its own that names a file (one
    // missing or damaged) leaves the screen's words in the log, so that
    // whoever missed the screen finds the file and the reason there.
    if (work[0] || blamed) WriteErrorLog(LogNamingDetail(work, shownDetail).c_str(), number);
    else if (shownDetail[0]) WriteErrorLog(ScreenTextForLog().c_str(), number);
    std::exit(1);
}

const char* SourcePlace(const char* file) {
    if (!file) return "";
    // This file's own name tells where the source tree lies.
    static const char kHere[] = __FILE__;
    static const char kTail[] = "platform/ferror.cpp";
    const size_t rootLength = sizeof kHere - sizeof kTail;
    if (sizeof kHere >= sizeof kTail && std::strncmp(file, kHere, rootLength) == 0 && std::strchr(file + rootLength, '/'))
        return file + rootLength;
    // Built elsewhere: the name from the last folder of the tree's on.
    const char* name = std::strrchr(file, '/');
    if (!name) return file;
    const char* folder = name;
    while (folder > file && folder[-1] != '/') --folder;
    return folder;
}

namespace {
// The assertion report of the expression text in g_expression; the screen's
// line names detail when there is one.
[[noreturn]] void AssertStop(const char* detail, int kind, const char* file, unsigned line) {
    g_assertReported = true;
    FatalError(108, detail, ASSERTION_REPORT, SourcePlace(file), line, KindName(kind), g_expression, fErr);
}
}  // namespace

void AssertFailed(int kind, const char* file, unsigned line, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    FormatInto(g_expression, sizeof g_expression, format, ap);
    va_end(ap);
    AssertStop(nullptr, kind, file, line);
}

void AssertFailedOn(const char* detail, int kind, const char* file, unsigned line, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    FormatInto(g_expression, sizeof g_expression, format, ap);
    va_end(ap);
    AssertStop(detail, kind, file, line);
}

void FATAL(const char* format, ...) {
    if (!g_initialised) FatalInit();
    g_trailer = "Program Halted by Code.\n";
    va_list ap;
    va_start(ap, format);
    if (g_inError) {
        std::printf("%s\n", g_message);
        std::printf("%s\n", "\n*** RE-ENTERED FATAL():");
        FormatInto(g_message, sizeof g_message, format, ap);
        va_end(ap);
        std::printf("%s\n", g_message);
        EndAtOnce();
    }
    FormatInto(g_message, sizeof g_message, format, ap);
    va_end(ap);
    g_inError = true;
    std::exit(1);
}

void FatalAssert(int kind, const char* file, unsigned line, const char* format, ...) {
    g_assertReported = true;
    va_list ap;
    va_start(ap, format);
    FormatInto(g_expression2, sizeof g_expression2, format, ap);
    va_end(ap);
    FATAL(ASSERTION_REPORT, SourcePlace(file), line, KindName(kind), g_expression2, fErr);
}

void FatalReset() {
    g_inError = false;
    g_assertReported = false;
    g_message[0] = '\0';
    g_trailer = "";
}

void _FatalPrinter() {
    // A fatal stop from here on (a hook, or a handler that runs later) must
    // not call exit() again from inside the exit handlers.
    g_inError = true;
    FatalRunHooks();
    if (g_leaveMode) g_leaveMode();
    if (g_restoreTextMode) g_restoreTextMode();
    host::TextLineBreak();
    // The message file's texts are in the DOS character set; a Linux
    // terminal shows UTF-8.
    std::printf("%s\n", Cp437ToUtf8(g_message).c_str());
    for (const Watch& w : g_watches) {
        if (!w.name) continue;
        int32_t v = *w.variable;
        std::printf("%s = 0x%08X,  (uint) %lu,  (int) %ld\n", w.name, static_cast<unsigned>(v),
                    static_cast<unsigned long>(static_cast<uint32_t>(v)), static_cast<long>(v));
    }
    if (!g_assertReported) std::printf("%s\n", g_trailer);
}

void FatalRunHooks() {
    for (int i = kHookSlots - 1; i >= 0; --i)
        if (g_hooks[i]) g_hooks[i]();
}

int FatalAddHook(FatalHookFn hook) {
    if (!g_initialised || !hook) return 0;
    for (FatalHookFn& h : g_hooks) {
        if (!h) {
            h = hook;
            return 1;
        }
    }
    return 0;
}

int FatalWatchVar(const char* name, int32_t* variable) {
    if (!g_initialised || !name || !variable) return -1;
    for (int i = 0; i < kWatchSlots; ++i) {
        if (!g_watches[i].name) {
            g_watches[i] = Watch{name, variable};
            return i;
        }
    }
    return -1;
}

int FatalUnwatchVar(int slot) {
    if (g_initialised && slot >= 0 && slot < kWatchSlots) g_watches[slot] = Watch{nullptr, nullptr};
    return slot;
}

void FatalUnwatchFrom(int first) {
    if (!g_initialised) return;
    for (int i = first < 0 ? 0 : first; i < kWatchSlots; ++i) g_watches[i] = Watch{nullptr, nullptr};
}

void FatalUnwatchAll() { FatalUnwatchFrom(0); }

void FatalSetLeaveModeHook(FatalHookFn leaveMode) { g_leaveMode = leaveMode; }
void FatalSetTextModeHook(FatalHookFn restoreTextMode) { g_restoreTextMode = restoreTextMode; }
