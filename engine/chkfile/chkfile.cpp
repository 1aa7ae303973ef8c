/*
 * Ends the program with a report when a file operation fails, and opens or closes gaps inside a
 * file by moving the bytes behind them. Both moves work in place, block by block through one
 * buffer: inserting copies from the end backwards and removing from the gap forwards, so no byte
 * is overwritten before it has been read. ChkFileError does not return, so the code after a check
 * can count on the operation having worked. The report names the file last given to
 * SetLastOpenedFile.
 */
#include "engine/chkfile/chkfile.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/render/errors.h"
#include "host/stream.h"
#include "platform/ferror.h"

// A heap copy owned by SetLastOpenedFile; null before the first name, after a null name and when
// the copy cannot be allocated.
char* last_opened_file = nullptr;

namespace {

constexpr size_t kGapBufferMax = 131072;
constexpr size_t kGapBufferMin = 512;

void* DefaultGapAlloc(size_t size) { return std::malloc(size); }
GapBufferAllocFn gap_alloc = DefaultGapAlloc;

struct GapBuffer {
    char* data = nullptr;
    size_t size = 0;
    // Halves the request from 131072 down to 512 bytes, nine sizes in all; `size` ends as the one
    // obtained, and the moves take it as their block length.
    GapBuffer() {
        // A short heap gets a smaller buffer and more seeks rather than a failure.
        for (size = kGapBufferMax; size >= kGapBufferMin; size /= 2) {
            data = static_cast<char*>(gap_alloc(size));
            if (data) return;
        }
        ChkFileError(1);
    }
    // Released with free, so a replacement allocator must hand out memory that free accepts.
    ~GapBuffer() { std::free(data); }
};

// The moves seek between each read and the next write, which the C library requires of a stream
// open for both.
void SeekTo(FILE* f, long pos) {
    if (pos < 0 || std::fseek(f, pos, SEEK_SET) != 0) ChkFileError(5);
}
void ReadExact(void* buf, size_t n, FILE* f) {
    if (n && std::fread(buf, 1, n, f) != n) ChkFileError(3);
}
void WriteExact(const void* buf, size_t n, FILE* f) {
    if (n && std::fwrite(buf, 1, n, f) != n) ChkFileError(4);
}
// Leaves the stream at the end, so callers note their position first.
long EndPosition(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) ChkFileError(5);
    long e = std::ftell(f);
    if (e < 0) ChkFileError(5);
    return e;
}

}  // namespace

// The old copy is freed before the new name is read, so the name must not be last_opened_file
// itself.
void SetLastOpenedFile(const char* name) {
    std::free(last_opened_file);
    last_opened_file = nullptr;
    if (name) {
        size_t len = std::strlen(name) + 1;
        last_opened_file = static_cast<char*>(std::malloc(len));
        if (last_opened_file) std::memcpy(last_opened_file, name, len);
    }
}

void ChkFileError(uint8_t code) {
    const char* what;
    switch (code) {
    case 0: what = ""; break;
    case 1: what = "Out of memory\n"; break;
    case 2: what = "Couldn't open file\n"; break;
    case 3: what = "Error reading file\n"; break;
    case 4: what = "Error writing file\n"; break;
    case 5: what = "Error seeking in file\n"; break;
    default: what = "Undefined error type\n"; break;
    }
    // A file that could not be opened or read is told with what is wrong
    // with it, and the report goes to the error log as well, which the
    // player finds after the screen is gone.
    std::string file = last_opened_file ? last_opened_file : "";
    if ((code == 2 || code == 3) && !file.empty()) {
        const FileTroubleWords trouble = FileTroubleOf(last_opened_file);
        file += " (" + (trouble.present ? trouble.shown : trouble.log) + ")";
    }
    const std::string report = std::string("\nCHKFILE ERROR -- ") + what + "Last opened file: " + file + "\n";
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    // When the log is standard error itself, the report is not printed twice.
    if (FILE* log = EngineErrorStream(); log != stderr) {
        std::fputs(report.c_str(), log);
        std::fflush(log);
    }
    std::exit(1);
}

void SetGapBufferAllocator(GapBufferAllocFn fn) { gap_alloc = fn ? fn : DefaultGapAlloc; }

// With position 100, end 1100, n = 10 and a 512-byte buffer, bytes 588 to 1099 move to 598 first,
// then the remaining 488 bytes from 100 to 110.
void FileInsertGap(const void* data, uint32_t n, FILE* stream) {
    long p = std::ftell(stream);
    if (p < 0) ChkFileError(5);
    if (n == 0) return;
    long e = EndPosition(stream);
    long tail = e - p;
    if (tail > 0) {
        GapBuffer buf;
        long s = static_cast<long>(buf.size);
        // Negative when the file is shorter than the buffer, but then the loop does not run and r
        // is not used.
        long r = e - s, remaining = tail;
        while (remaining >= s) {
            SeekTo(stream, r);
            ReadExact(buf.data, buf.size, stream);
            SeekTo(stream, r + n);
            WriteExact(buf.data, buf.size, stream);
            r -= s;
            remaining -= s;
        }
        SeekTo(stream, p);
        ReadExact(buf.data, static_cast<size_t>(remaining), stream);
        SeekTo(stream, p + n);
        WriteExact(buf.data, static_cast<size_t>(remaining), stream);
    } else if (!data && n) {
        // Nothing to move: the gap lies past the old end, so make it exist.
        if (!host::TruncateStream(stream, static_cast<uint64_t>(p) + n)) ChkFileError(4);
        SeekTo(stream, p + n);
    }
    // The tail has been moved by now, so the data overwrites nothing still needed; at the end of
    // the file this write alone makes it longer.
    if (data && n) {
        SeekTo(stream, p);
        WriteExact(data, n, stream);
    }
}

// With position 100, end 1100, n = 200 and a 512-byte buffer, 512 bytes move from 300 to 100, then
// 288 from 812 to 612, and the file is cut to 900.
void FileRemoveGap(uint32_t n, FILE* stream) {
    long p = std::ftell(stream);
    if (p < 0) ChkFileError(5);
    long e = EndPosition(stream);
    // Only the bytes behind the position can be removed; a longer count would
    // otherwise cut bytes in front of it.
    long count = n;
    // A position at or past the end gives 0, and nothing is moved or cut.
    if (count > e - p) count = e > p ? e - p : 0;
    long tail = e - p - count;
    if (count > 0 && tail > 0) {
        GapBuffer buf;
        long s = static_cast<long>(buf.size);
        long r = p + count, w = p, remaining = tail;
        while (remaining >= s) {
            SeekTo(stream, r);
            ReadExact(buf.data, buf.size, stream);
            SeekTo(stream, w);
            WriteExact(buf.data, buf.size, stream);
            r += s;
            w += s;
            remaining -= s;
        }
        SeekTo(stream, r);
        ReadExact(buf.data, static_cast<size_t>(remaining), stream);
        SeekTo(stream, w);
        WriteExact(buf.data, static_cast<size_t>(remaining), stream);
    }
    // Cut only after the moves, which still read from the bytes behind the new end.
    if (count > 0 && !host::TruncateStream(stream, static_cast<uint64_t>(e - count))) ChkFileError(4);
    SeekTo(stream, p);
}
