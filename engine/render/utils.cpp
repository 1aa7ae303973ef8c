/*
 * Reads small text files into packed NUL-ended lines, builds fixed-width names, finds powers of
 * two and loads whole chunks. LineList::Load fills one heap block that GetLine walks and
 * MakeString copies from, so line pointers last until the next Load. ObjectID::Assign ends in
 * Normalise, which gives equal names the equal bytes that Equal compares. ChunkBuffer::Read takes
 * its shift from Log2Ceil and rounds it down.
 */
#include "engine/render/utils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/oa/iff/iff.h"
#include "engine/render/errors.h"
#include "host/host.h"
#include "platform/ferror.h"

namespace {
constexpr long kLargestLineList = 1L << 20;
}  // namespace

LineList::~LineList() {
    std::free(data);
    data = nullptr;
    count = 0;
}

int LineList::Load(const char* fileName) {
    // The old list goes before the file is opened, so a failed load leaves an empty list, not the
    // previous one.
    count = 0;
    std::free(data);
    data = nullptr;
    bytes_ = 0;
    FILE* f = host::OpenFile(fileName ? fileName : "", "rb");
    if (!f) return 0;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    // A list of a few lines: a larger file (a huge or sparse one) is not
    // read into memory twice over, and the log says why it was left out.
    if (size > kLargestLineList) {
        std::fclose(f);
        ErrorLogNote("Line list %s: %ld bytes, more than the %ld bytes a list may hold: it is not read", fileName, size,
                     kLargestLineList);
        return 0;
    }
    char* raw = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    // One byte more than the file is enough: a line feed writes at most one NUL, and the spare
    // byte takes the closing one.
    data = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!raw || !data) {
        std::free(raw);
        std::free(data);
        data = nullptr;
        std::fclose(f);
        ReportAllocFailure("LineList", static_cast<int32_t>(size));
        return 0;
    }
    size_t got = std::fread(raw, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    uint32_t out = 0;
    bool inLine = false;
    for (size_t i = 0; i < got; ++i) {
        if (raw[i] != '\n') {
            data[out++] = raw[i];
            inLine = true;
        } else if (inLine) {
            // A line feed with no text before it writes nothing: "ab\n\ncd\n" becomes "ab", NUL,
            // "cd", NUL, with a count of 2.
            data[out++] = 0;
            ++count;
            inLine = false;
        }
    }
    // Unterminated text is kept in the block but is no line; the extra NUL
    // keeps it a string for anyone who walks the block.
    data[out] = 0;
    bytes_ = out;
    std::free(raw);
    return 1;
}

const char* LineList::GetLine(int32_t n) const {
    if (n < 0 || n >= count || !data) return nullptr;
    const char* p = data;
    for (int32_t i = 0; i < n; ++i) p += std::strlen(p) + 1;
    return p;
}

char* LineList::MakeString(int32_t n, const char* a, const char* b) const {
    const char* line = GetLine(n);
    size_t len = (line ? std::strlen(line) : 0) + (a ? std::strlen(a) : 0) + (b ? std::strlen(b) : 0) + 1;
    char* s = static_cast<char*>(std::malloc(len));
    if (!s) {
        ReportAllocFailure("LineList string", static_cast<int32_t>(len));
        return nullptr;
    }
    s[0] = 0;
    if (line) std::strcat(s, line);
    if (a) std::strcat(s, a);
    if (b) std::strcat(s, b);
    return s;
}

ObjectID::ObjectID() {
    std::memset(id, ' ', 8);
    id[8] = 0;
}

ObjectID::ObjectID(const char* name) { Assign(name); }

void ObjectID::Normalise(char* buffer9) {
    bool blank = false;
    for (int i = 0; i < 8; ++i) {
        // The cast keeps characters from 128 up: as signed char they would be negative, pass for
        // control codes and blank the rest of the name.
        if (static_cast<unsigned char>(buffer9[i]) < 32) blank = true;
        if (blank) buffer9[i] = ' ';
    }
    buffer9[8] = 0;
}

void ObjectID::Assign(const char* source) {
    // Stops at the source's NUL, which the normalising turns into blanks anyway.
    int i = 0;
    if (source)
        for (; i < 8 && source[i]; ++i) id[i] = source[i];
    for (; i < 8; ++i) id[i] = 0;
    Normalise(id);
}

// Pads with NULs, not blanks, and writes no ninth byte: an 8-character name has no terminator, and
// a shorter one does not match its blank-padded form in Equal.
char* ObjectID::CopyName(char* destination8, const char* source) {
    int i = 0;
    if (source)
        for (; i < 8 && source[i]; ++i) destination8[i] = source[i];
    for (; i < 8; ++i) destination8[i] = 0;
    return destination8;
}

int ObjectID::Equal(const char* a, const char* b) { return std::memcmp(a, b, 8) == 0 ? 1 : 0; }

uint32_t Log2Ceil(int32_t* shift, uint32_t v) {
    int32_t s = 0;
    if (v == 0) {
        if (shift) *shift = 0;
        return 0;
    }
    while ((v >> s) > 1) ++s;
    // Here s is floor(log2 v). For 8 it is 3 and 0 is returned; for 5 it is 2, so 3 is stored and
    // 8 returned.
    if ((v & (v - 1)) == 0) {
        if (shift) *shift = s;
        return 0;
    }
    if (shift) *shift = s + 1;
    // Shifting a 32-bit value by 32 is undefined, hence the test.
    return s + 1 < 32 ? (uint32_t{1} << (s + 1)) : 0;
}

ChunkBuffer::~ChunkBuffer() { std::free(buffer); }

void ChunkBuffer::Read(IFFFile& file) {
    std::free(buffer);
    buffer = nullptr;
    size = file.ChunkSize();
    shift = 0;
    if (size == 0) return;
    buffer = static_cast<uint8_t*>(std::malloc(size));
    if (!buffer) {
        ReportAllocFailure("ChunkBuffer", static_cast<int32_t>(size));
        size = 0;
        return;
    }
    int64_t got = file.Read(buffer, size);
    if (got < static_cast<int64_t>(size)) std::memset(buffer + got, 0, size - static_cast<size_t>(got));
    Log2Ceil(&shift, size);
    // For a size of 5 Log2Ceil stored 3 and this leaves 2; a size of 8 keeps its 3.
    if ((size & (size - 1)) != 0) --shift;  // keep the floor, not the ceiling
}

// Gives 1 when the state ends up as asked: switching on without data leaves it off and gives 0.
int WordArray::SetEnabled(int flag) {
    enabled = (flag != 0 && data != nullptr) ? 1 : 0;
    return enabled == (flag != 0 ? 1 : 0) ? 1 : 0;
}
