// Settings files: sections of "key=value" lines, read and rewritten line by line.
#include "platform/profile.h"

#include <cctype>
#include <cstring>
#include <string>

#include "host/host.h"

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
    // The next line into `line` (keep + 1 bytes), false at the end.
    bool Next(char* line, size_t keep) {
        if (p_ == end_) return false;
        const auto* lf = static_cast<const char*>(std::memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
        size_t n = static_cast<size_t>((lf ? lf : end_) - p_);
        if (lf && n > 0 && lf[-1] == '\r') --n;
        const char* from = p_;
        if (n > keep) {
            n = keep;
            p_ += keep + 1;
        } else {
            p_ = lf ? lf + 1 : end_;
        }
        std::memcpy(line, from, n);
        line[n] = '\0';
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

// The writer copies lines whole, whatever their length, so a rewrite never
// splits or shortens a line it does not own, and each with its own line end
// ("\r\n", "\n", or none for a last line without one), so a DOS file stays
// a DOS file.
bool ReadWholeLine(FILE* f, std::string& line, std::string& ending) {
    line.clear();
    ending.clear();
    bool any = false;
    for (;;) {
        int c = getc_unlocked(f);
        if (c == 0x1A) {
            std::ungetc(c, f);  // stays the end for every later read
            c = EOF;
        }
        if (c == EOF) return any;
        any = true;
        if (c == '\n') {
            const bool dos = !line.empty() && line.back() == '\r';
            if (dos) line.pop_back();
            ending = dos ? "\r\n" : "\n";
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
}

std::string HeaderLine(const char* section) { return std::string("[") + section + "]"; }

// Finds the key's line in the section, leaving that line in `line`. Settings
// are read from the run's copy of the file (a settings file is read dozens of
// times at start-up); the host keeps it current with the file and the writer
// below drops it when it changes the file.
bool FindEntry(const std::string& text, const char* section, const char* key, char* line) {
    TextLines lines(text);
    constexpr size_t kKeep = kLineSize - 2;
    std::string header = HeaderLine(section);
    for (;;) {
        if (!lines.Next(line, kKeep)) return false;
        if (header == line) break;
    }
    int32_t keyLength = static_cast<int32_t>(std::strlen(key));
    for (;;) {
        if (!lines.Next(line, kKeep)) return false;
        if (line[0] == '\0') return false;
        if (ProfileKeyCompare(line, key, keyLength) == 0) return true;
    }
}

bool HasLineBreak(const char* s) { return std::strpbrk(s, "\r\n") != nullptr; }

// Lines the writer adds (the entry, a section header, the empty line before
// it) take the file's own line end: the first one it has, LF for a file
// without any.
class LineWriter {
public:
    explicit LineWriter(FILE* f) : f_(f) {}
    void Line(const std::string& text) { Line(text, ending_); }
    void Line(const std::string& text, const std::string& ending) {
        const std::string& end = ending.empty() ? ending_ : ending;
        if (ok_ && (std::fputs(text.c_str(), f_) == EOF || std::fputs(end.c_str(), f_) == EOF)) ok_ = false;
    }
    // A line end read from the file; the first one sets the file's own.
    void Saw(const std::string& ending) {
        if (!seen_ && !ending.empty()) {
            ending_ = ending;
            seen_ = true;
        }
    }
    bool ok() const { return ok_; }

private:
    FILE* f_;
    bool ok_ = true;
    bool seen_ = false;
    std::string ending_ = "\n";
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

    std::string text;
    if (!host::ReadFileCached(fileName, &text)) return 0;
    if (!section || !key || std::strlen(section) >= kLineSize) return 0;
    char line[kLineSize];
    bool found = FindEntry(text, section, key, line);
    // A key without any '=' has no value; the default stands.
    const char* eq = found ? std::strrchr(line, '=') : nullptr;
    if (eq) {
        std::memset(buffer, 0, static_cast<size_t>(bufferSize));
        std::strncpy(buffer, eq + 1, static_cast<size_t>(bufferSize - 1));
    }
    return static_cast<int32_t>(std::strlen(buffer));
}

int32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue, const char* fileName) {
    std::string text;
    if (!host::ReadFileCached(fileName, &text)) return defaultValue;
    if (!section || !key || std::strlen(section) >= kLineSize) return defaultValue;
    char line[kLineSize];
    bool found = FindEntry(text, section, key, line);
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

int32_t WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
    if (!section || !key || !value || !fileName || !*fileName) return 0;
    // A line break inside any part would write lines the caller never meant.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return 0;
    if (host::DiskFreeBytes(fileName) < kWriteReserve) return 0;

    const std::string header = HeaderLine(section);
    const std::string entry = std::string(key) + "=" + value;

    FILE* in = host::OpenFile(fileName, "r");
    if (!in && (host::FileExists(fileName) || host::IsDirectory(fileName))) return 0;  // there but unreadable

    host::Replacement out;
    if (!host::BeginReplace(fileName, &out)) {
        if (in) std::fclose(in);
        return 0;
    }
    LineWriter w(out.file);

    if (!in) {
        w.Line(header);
        w.Line(entry);
        const int32_t done = Commit(&out, w.ok(), fileName, false);
        host::ForgetCachedFiles();
        return done;
    }

    std::string line, ending;
    bool inSection = false;
    while (ReadWholeLine(in, line, ending)) {
        w.Saw(ending);
        w.Line(line, ending);
        if (line == header) {
            inSection = true;
            break;
        }
    }

    bool replacedInPlace = false;
    if (!inSection) {
        w.Line("");
        w.Line(header);
        w.Line(entry);
    } else {
        const int32_t keyLength = static_cast<int32_t>(std::strlen(key));
        bool placed = false;
        while (ReadWholeLine(in, line, ending)) {
            w.Saw(ending);
            if (ProfileKeyCompare(line.c_str(), key, keyLength) == 0) {
                w.Line(entry, ending);
                placed = true;
                break;
            }
            if (line.empty()) {
                w.Line(entry);
                w.Line(line, ending);
                placed = true;
                break;
            }
            w.Line(line, ending);
        }
        if (placed) {
            replacedInPlace = true;
            while (ReadWholeLine(in, line, ending)) w.Line(line, ending);
        } else {
            w.Line(entry);
        }
    }

    // A read error part-way would make the copy a truncated file.
    bool readOk = std::ferror(in) == 0;
    std::fclose(in);
    const int32_t done = Commit(&out, w.ok() && readOk, fileName, replacedInPlace);
    host::ForgetCachedFiles();
    return done;
}

void ReportProfileError(FILE* out, const char* section, const char* key, const char* fileName) {
    if (!out) return;
    std::fprintf(out, "ERROR: Couldn't read entry %s in [%s] section of %s\n", key ? key : "", section ? section : "",
                 fileName ? fileName : "");
}
