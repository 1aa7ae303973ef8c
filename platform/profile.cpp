// Settings files: sections of "key=value" lines, read and rewritten line by line.
#include "platform/profile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/host.h"
#include "platform/ferror.h"

namespace {

constexpr int32_t kLineSize = 512;
// Free bytes a rewrite wants before it starts.
constexpr uint64_t kWriteReserve = 3000 + 1024;

// The files may come from DOS: a CR before the LF belongs to the line end and
// a Ctrl-Z marks the end of the file. A stream is read by one caller at a
// time, so it is read without the stream lock.
int NextChar(FILE* f) {
    int c = getc_unlocked(f);
    if (c == 0x1A) {
        std::ungetc(c, f);  // stays the end for every later read
        return EOF;
    }
    if (c == '\r') {
        int d = getc_unlocked(f);
        if (d == '\n') return '\n';
        if (d != EOF) std::ungetc(d, f);
    }
    return c;
}

// The lines of a settings text as ReadProfileLine reads them from a stream:
// the text ends at a Ctrl-Z, a CR before the LF belongs to the line end, and
// a line longer than `keep` characters comes in pieces, the character after
// each piece dropped.
class TextLines {
public:
    explicit TextLines(const std::string& text) : p_(text.data()) {
        const void* z = std::memchr(p_, 0x1A, text.size());
        end_ = z ? static_cast<const char*>(z) : p_ + text.size();
    }
    // The next line's piece: where it starts and its length, false at the end.
    bool Next(size_t keep, const char** from, size_t* length) {
        if (p_ == end_) return false;
        // Only a piece's worth is searched for the line end: a line longer
        // than that is cut anyway, and searching all of a huge one for every
        // piece would take time that grows with its square.
        const size_t window = std::min(static_cast<size_t>(end_ - p_), keep + 2);
        const auto* lf = static_cast<const char*>(std::memchr(p_, '\n', window));
        size_t n = lf ? static_cast<size_t>(lf - p_) : window;
        if (lf && n > 0 && lf[-1] == '\r') --n;
        *from = p_;
        if (n > keep) {
            n = keep;
            p_ += keep + 1;
        } else {
            p_ = lf ? lf + 1 : end_;
        }
        *length = n;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

std::string HeaderLine(const char* section) { return std::string("[") + section + "]"; }

// A settings text cut into its lines once: each line (piece) as an offset and
// a length, and where each section's entries begin (after its first header).
// Settings are read from the run's copy of the file (a settings file is read
// dozens of times at start-up); the host keeps it current with the file and
// the writer below drops it when it changes the file, and the cut is made
// again only when the host gives bytes of another read.
struct SettingsIndex {
    uint64_t version = 0;
    const std::string* text = nullptr;
    std::vector<std::pair<size_t, size_t>> lines;
    std::unordered_map<std::string, size_t> sections;
};

constexpr size_t kKeep = kLineSize - 2;

const SettingsIndex* IndexOf(const char* fileName) {
    uint64_t version = 0;
    const std::string* text = host::ReadFileCached(fileName, &version);
    if (!text) {
        // One larger than any settings file (a huge or sparse file), a pipe
        // or a device is not read: every setting in it would pass for
        // missing, so it stops the run, by name (in a program that stops on
        // its errors). The stop itself reads settings: those find none.
        static bool stopping = false;
        const host::FileLook look = host::LookAtFile(fileName);
        if (FatalReady() && !stopping && look.kind == host::FileLook::Plain && look.size > host::kLargestKeptFile) {
            stopping = true;
            const auto size = static_cast<unsigned long long>(look.size);
            char shown[200];
            std::snprintf(shown, sizeof shown, "%s (%llu bytes, too large: damaged)", fileName, size);
            FatalError(101, shown, "%s: %llu bytes, more than the %llu bytes a settings file may hold", fileName, size,
                       static_cast<unsigned long long>(host::kLargestKeptFile));
        }
        if (FatalReady() && !stopping && look.kind == host::FileLook::Other) {
            stopping = true;
            char shown[200];
            std::snprintf(shown, sizeof shown, "%s (not a plain file)", fileName);
            FatalError(101, shown, "%s: not a plain file (a device or a pipe)", fileName);
        }
        return nullptr;
    }
    static std::unordered_map<std::string, SettingsIndex> indexes;
    SettingsIndex& index = indexes[fileName];
    if (index.text == text && index.version == version) return &index;
    index = SettingsIndex{};
    index.version = version;
    index.text = text;
    TextLines lines(*text);
    const char* from;
    size_t length;
    while (lines.Next(kKeep, &from, &length)) {
        const size_t at = static_cast<size_t>(from - text->data());
        index.lines.emplace_back(at, length);
        if (length >= 2 && from[0] == '[' && from[length - 1] == ']')
            index.sections.emplace(std::string(from, length), index.lines.size());
    }
    return &index;
}

// Finds the key's line in the section, leaving that line in `line`.
bool FindEntry(const SettingsIndex& index, const char* section, const char* key, char* line) {
    const auto header = index.sections.find(HeaderLine(section));
    if (header == index.sections.end()) return false;
    const size_t keyLength = std::strlen(key);
    const char* bytes = index.text->data();
    for (size_t i = header->second; i < index.lines.size(); ++i) {
        const auto [at, length] = index.lines[i];
        if (length == 0) return false;
        // The test of ProfileKeyCompare on the piece in place.
        if (length <= keyLength || std::memcmp(bytes + at, key, keyLength) != 0) continue;
        const auto after = static_cast<unsigned char>(bytes[at + keyLength]);
        if (after != '=' && !(after != '\0' && std::isspace(after))) continue;
        std::memcpy(line, bytes + at, length);
        line[length] = '\0';
        return true;
    }
    return false;
}

bool HasLineBreak(const char* s) { return std::strpbrk(s, "\r\n") != nullptr; }

// A settings file as the writer rewrites it: its lines whole, whatever their
// length, so a rewrite never splits or shortens a line it does not own, each
// with its own line end ("\r\n", "\n", or none for a last line without one),
// so a DOS file stays a DOS file. The file ends at a Ctrl-Z. Lines the writer
// adds (the entry, a section header, the empty line before it) and a last
// line without its end take the file's own line end: the first one it has,
// LF for a file without any.
class SettingsText {
public:
    // The file's lines; false on a read error.
    bool Read(FILE* f) {
        exists_ = true;
        std::string bytes;
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
        if (std::ferror(f)) return false;
        const size_t end = std::min(bytes.find('\x1A'), bytes.size());
        size_t at = 0;
        while (at < end) {
            const size_t lf = bytes.find('\n', at);
            Line line;
            if (lf == std::string::npos || lf >= end) {
                line.text = bytes.substr(at, end - at);
                at = end;
            } else {
                line.text = bytes.substr(at, lf - at);
                line.ending = "\n";
                if (!line.text.empty() && line.text.back() == '\r') {
                    line.text.pop_back();
                    line.ending = "\r\n";
                }
                at = lf + 1;
            }
            if (ending_.empty()) ending_ = line.ending;
            lines_.push_back(std::move(line));
        }
        return true;
    }
    // Sets the key's entry in the section: over the key's line, else before
    // the section's empty line, else at the end (with the section when the
    // file has none). True when the entry took the key's line or went before
    // the empty line.
    bool Set(const char* section, const char* key, const char* value) {
        const std::string header = HeaderLine(section);
        const std::string entry = std::string(key) + "=" + value;
        size_t i = 0;
        while (i < lines_.size() && lines_[i].text != header) ++i;
        if (i == lines_.size()) {
            if (exists_) lines_.push_back(Line{});
            lines_.push_back(Line{header, {}});
            lines_.push_back(Line{entry, {}});
            exists_ = true;
            return false;
        }
        const int32_t keyLength = static_cast<int32_t>(std::strlen(key));
        for (++i; i < lines_.size(); ++i) {
            if (ProfileKeyCompare(lines_[i].text.c_str(), key, keyLength) == 0) {
                lines_[i].text = entry;
                return true;
            }
            if (lines_[i].text.empty()) {
                lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i), Line{entry, {}});
                return true;
            }
        }
        lines_.push_back(Line{entry, {}});
        return false;
    }
    std::string Bytes() const {
        const std::string own = ending_.empty() ? std::string("\n") : ending_;
        std::string out;
        for (const Line& l : lines_) out += l.text + (l.ending.empty() ? own : l.ending);
        return out;
    }

private:
    struct Line {
        std::string text, ending;
    };
    std::vector<Line> lines_;
    std::string ending_;
    bool exists_ = false;
};

// Puts the rewritten file in place of the settings file; on any failure the
// settings file is left as it was. Only a rewrite that met the key's line or
// the section's empty line clears a read-only file's protection; any other
// leaves a read-only file alone, since removing it would fail.
int32_t Commit(host::Replacement* out, bool wroteAll, const char* fileName, bool replacedInPlace) {
    if (!replacedInPlace && host::IsReadOnly(fileName)) {
        host::AbandonReplace(out);
        return 0;
    }
    return host::FinishReplace(out, wroteAll, replacedInPlace) ? 1 : 0;
}


}  // namespace

int32_t ReadProfileLine(FILE* stream, char* buffer, int32_t bufferSize) {
    if (!stream || !buffer || bufferSize <= 0) return 0;
    int32_t keep = bufferSize - 2 > 0 ? bufferSize - 2 : 0;
    int32_t n = 0;
    for (;;) {
        int c = NextChar(stream);
        if (c == EOF) {
            buffer[n] = '\0';
            return n > 0 ? 1 : 0;
        }
        if (c == '\n' || n >= keep) {
            buffer[n] = '\0';
            return 1;
        }
        buffer[n++] = static_cast<char>(c);
    }
}

int32_t ProfileKeyCompare(const char* line, const char* key, int32_t keyLength) {
    if (!line || !key || keyLength < 0) return 1;
    int diff = std::strncmp(line, key, static_cast<size_t>(keyLength));
    if (diff != 0) return diff;
    unsigned char after = static_cast<unsigned char>(line[keyLength]);
    return (after == '=' || (after != '\0' && std::isspace(after))) ? 0 : 1;
}

int32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultText, char* buffer,
                                int32_t bufferSize, const char* fileName) {
    if (!buffer || bufferSize <= 0) return 0;
    std::memset(buffer, 0, static_cast<size_t>(bufferSize));
    if (defaultText) std::strncpy(buffer, defaultText, static_cast<size_t>(bufferSize - 1));

    const SettingsIndex* index = IndexOf(fileName);
    if (!index) return 0;
    if (!section || !key || std::strlen(section) >= kLineSize) return 0;
    char line[kLineSize];
    bool found = FindEntry(*index, section, key, line);
    // A key without any '=' has no value; the default stands.
    const char* eq = found ? std::strrchr(line, '=') : nullptr;
    if (eq) {
        std::memset(buffer, 0, static_cast<size_t>(bufferSize));
        std::strncpy(buffer, eq + 1, static_cast<size_t>(bufferSize - 1));
    }
    return static_cast<int32_t>(std::strlen(buffer));
}

int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* fileName) {
    const SettingsIndex* index = IndexOf(fileName);
    if (!index) return defaultValue;
    if (!section || !key || std::strlen(section) >= kLineSize) return defaultValue;
    char line[kLineSize];
    bool found = FindEntry(*index, section, key, line);
    const char* eq = found ? std::strrchr(line, '=') : nullptr;
    if (!eq || eq[1] == '\0') return defaultValue;

    // Leading digits only (no sign, no blank); a value too big for 32 bits
    // saturates instead of wrapping into a wrong setting.
    int64_t value = 0;
    for (const char* p = eq + 1; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

bool GetPrivateProfileIntInRange(const char* section, const char* key, int32_t defaultValue, int32_t lowest,
                                 int32_t highest, const char* fileName, int32_t* value, char* why, size_t whySize) {
    *value = defaultValue;
    if (why && whySize > 0) why[0] = '\0';
    const SettingsIndex* index = fileName ? IndexOf(fileName) : nullptr;
    if (!index || !section || !key || std::strlen(section) >= kLineSize) return true;
    char line[kLineSize];
    const char* eq = FindEntry(*index, section, key, line) ? std::strrchr(line, '=') : nullptr;
    if (!eq || eq[1] == '\0') return true;
    // Read as GetPrivateProfileInt reads it (its leading digits), but what
    // that would read wrongly is refused instead: a value with no digits to
    // begin with (a sign, a blank, a word), which it reads as 0, one with
    // more than blanks after its digits ("5,300,000" is not 5), and one too
    // big for 32 bits.
    int64_t read = 0;
    const char* p = eq + 1;
    const bool digits = *p >= '0' && *p <= '9';
    for (; *p >= '0' && *p <= '9'; ++p)
        if (read <= INT32_MAX) read = read * 10 + (*p - '0');
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    const bool number = digits && *p == '\0';
    if (number && read >= lowest && read <= highest) {
        *value = static_cast<int32_t>(read);
        return true;
    }
    if (why && whySize > 0)
        std::snprintf(why, whySize, "[%s] %s=%.40s of %s must be %s%d to %d", section, key, eq + 1, fileName,
                      number ? "" : "a number ", static_cast<int>(lowest), static_cast<int>(highest));
    return false;
}

int32_t GetPrivateProfileSize(const char* section, const char* key, int32_t defaultValue, int32_t lowest,
                              int32_t highest, const char* fileName) {
    int32_t value = defaultValue;
    char why[160];
    if (!GetPrivateProfileIntInRange(section, key, defaultValue, lowest, highest, fileName, &value, why, sizeof why)) {
        char detail[96];
        std::snprintf(detail, sizeof detail, "%s [%s] %s", fileName, section, key);
        FatalError(101, detail, "%s", why);
    }
    return value;
}

int32_t WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
    const ProfileSetting setting{section, key, value};
    return WritePrivateProfileStrings(&setting, 1, fileName) == 1 ? 1 : 0;
}

namespace {

// A settings file's rewrite made ready: its new bytes, how many settings it
// places and whether one met its line in place (which lets a read-only file
// be replaced); placed is 0 when there is nothing to write or the file could
// not be read.
struct PreparedRewrite {
    std::string bytes;
    int32_t placed = 0;
    bool inPlace = false;
    // What the file held before, to put back when its partner of a pair
    // cannot be rewritten.
    std::string before;
    bool existed = false;
    bool readOnly = false;
};

// The file's bytes as they are, to be put back exactly.
bool ReadWhole(const char* fileName, std::string* bytes) {
    FILE* f = host::OpenFile(fileName, "rb");
    if (!f) return false;
    char chunk[4096];
    size_t n;
    bytes->clear();
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

PreparedRewrite PrepareRewrite(const ProfileSetting* settings, int32_t count, const char* fileName) {
    PreparedRewrite out;
    if (!settings || count <= 0 || !fileName || !*fileName) return out;
    if (host::DiskFreeBytes(fileName) < kWriteReserve) return out;

    FILE* in = host::OpenFile(fileName, "r");
    if (!in && (host::FileExists(fileName) || host::IsDirectory(fileName))) return out;  // there but unreadable
    SettingsText text;
    if (in) {
        const bool readOk = text.Read(in);
        std::fclose(in);
        // A read error part-way would make the copy a truncated file.
        if (!readOk) return out;
        out.existed = true;
        out.readOnly = host::IsReadOnly(fileName);
        if (!ReadWhole(fileName, &out.before)) return out;
    }
    // Each setting is placed as if written alone, in order: one that is not
    // met in place leaves a read-only file alone, and one that is makes the
    // file writable for those after it.
    bool writable = !in || !host::IsReadOnly(fileName);
    for (int32_t i = 0; i < count; ++i) {
        const ProfileSetting& s = settings[i];
        if (!s.section || !s.key || !s.value) continue;
        // A line break inside any part would write lines the caller never meant.
        if (HasLineBreak(s.section) || HasLineBreak(s.key) || HasLineBreak(s.value)) continue;
        SettingsText changed = text;
        const bool inPlace = changed.Set(s.section, s.key, s.value);
        if (!inPlace && !writable) continue;
        text = std::move(changed);
        writable = writable || inPlace;
        out.inPlace = out.inPlace || inPlace;
        ++out.placed;
    }
    if (out.placed > 0) out.bytes = text.Bytes();
    return out;
}

bool ReplaceSettingsFile(const char* fileName, const std::string& bytes, bool inPlace) {
    host::Replacement out;
    if (!host::BeginReplace(fileName, &out)) return false;
    const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out.file) == bytes.size();
    const int32_t done = Commit(&out, wrote, fileName, inPlace);
    host::ForgetCachedFiles();
    return done != 0;
}

// The journal of a pair's rewrite: "KNPAIR 1\n", then for each file a line
// "<name> <1 when replaced in place, else 0> <length>\n" and its bytes, then
// "END\n". Written whole (a temporary file renamed) before either file is
// replaced, removed once both are.
constexpr char kPairJournal[] = "settings.jnl";
constexpr char kPairMagic[] = "KNPAIR 1\n";
constexpr size_t kPairJournalLargest = 4u << 20;

struct JournalEntry {
    std::string name, bytes;
    bool inPlace = false;
};

bool ParseJournal(const std::string& text, std::vector<JournalEntry>* entries) {
    if (text.compare(0, sizeof kPairMagic - 1, kPairMagic) != 0) return false;
    size_t at = sizeof kPairMagic - 1;
    for (;;) {
        const size_t eol = text.find('\n', at);
        if (eol == std::string::npos) return false;
        const std::string line = text.substr(at, eol - at);
        at = eol + 1;
        if (line == "END") return at == text.size() && !entries->empty();
        char name[64];
        int inPlace = 0;
        unsigned long length = 0;
        char tail = 0;
        if (line.size() >= sizeof name || std::sscanf(line.c_str(), "%63s %d %lu%c", name, &inPlace, &length, &tail) != 3 ||
            (inPlace != 0 && inPlace != 1) || length > text.size() - at || entries->size() >= 2)
            return false;
        // Only a plain name in this folder: the journal never sends a write elsewhere.
        if (std::strpbrk(name, "\\/:") || name[0] == '.') return false;
        entries->push_back({name, text.substr(at, length), inPlace == 1});
        at += length;
    }
}

}  // namespace

int32_t WritePrivateProfileStrings(const ProfileSetting* settings, int32_t count, const char* fileName) {
    const PreparedRewrite r = PrepareRewrite(settings, count, fileName);
    if (r.placed == 0) return 0;
    return ReplaceSettingsFile(fileName, r.bytes, r.inPlace) ? r.placed : 0;
}

int32_t WritePrivateProfileStringsPair(const ProfileSetting* first, int32_t firstCount, const char* firstFile,
                                       const ProfileSetting* second, int32_t secondCount, const char* secondFile) {
    const PreparedRewrite a = PrepareRewrite(first, firstCount, firstFile);
    const PreparedRewrite b = PrepareRewrite(second, secondCount, secondFile);
    // With one file to write there is no pair to keep together.
    if (a.placed == 0 || b.placed == 0) {
        const bool ok = a.placed > 0 ? ReplaceSettingsFile(firstFile, a.bytes, a.inPlace)
                                     : b.placed > 0 && ReplaceSettingsFile(secondFile, b.bytes, b.inPlace);
        return ok ? 1 : 0;
    }
    std::string journal = kPairMagic;
    for (const auto& [name, r] : {std::pair{firstFile, &a}, std::pair{secondFile, &b}}) {
        journal += std::string(name) + " " + (r->inPlace ? "1 " : "0 ") + std::to_string(r->bytes.size()) + "\n";
        journal += r->bytes;
    }
    journal += "END\n";
    // Without its journal a cut between the two would leave them disagreeing.
    if (!host::ReplaceWholeFile(kPairJournal, journal.data(), journal.size())) return 0;
    if (!ReplaceSettingsFile(firstFile, a.bytes, a.inPlace)) {
        const int why = errno;
        host::RemoveFile(kPairJournal);
        errno = why;
        return 0;
    }
    if (ReplaceSettingsFile(secondFile, b.bytes, b.inPlace)) {
        host::RemoveFile(kPairJournal);
        return 1;
    }
    // The second cannot be rewritten (a full disk, a file made immutable):
    // the first gets its old contents back, so the pair is saved whole or not
    // at all, and the journal goes so that the next start does not redo half.
    // Only when the first cannot be put back does the journal stay, to finish
    // the pair once the second can be written.
    const int why = errno;
    bool undone;
    if (a.existed) {
        undone = ReplaceSettingsFile(firstFile, a.before, true);
        if (undone && a.readOnly) host::SetReadOnly(firstFile, true);
    } else {
        undone = host::RemoveFile(firstFile) == 0;
    }
    if (undone) host::RemoveFile(kPairJournal);
    errno = why;
    return 0;
}

int32_t ProfileFinishPairWrite() {
    if (!host::FileExists(kPairJournal)) return 0;
    std::string text;
    bool whole = false;
    if (FILE* f = host::OpenFile(kPairJournal, "rb")) {
        char chunk[4096];
        size_t n;
        while (text.size() <= kPairJournalLargest && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
        whole = !std::ferror(f) && text.size() <= kPairJournalLargest;
        std::fclose(f);
    }
    std::vector<JournalEntry> entries;
    // A journal that does not read whole is not one this program wrote: the
    // files stay as they are.
    const bool valid = whole && ParseJournal(text, &entries);
    bool done = valid;
    for (const JournalEntry& e : entries)
        if (valid) done = ReplaceSettingsFile(e.name.c_str(), e.bytes, e.inPlace) && done;
    if (done || !valid) host::RemoveFile(kPairJournal);
    return valid && done ? 1 : -1;
}

void ReportProfileError(FILE* out, const char* section, const char* key, const char* fileName) {
    if (!out) return;
    std::fprintf(out, "ERROR: Couldn't read entry %s in [%s] section of %s\n", key ? key : "", section ? section : "",
                 fileName ? fileName : "");
}
