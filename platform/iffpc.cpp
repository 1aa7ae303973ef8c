#include "platform/iffpc.h"

#include <cstdint>
#include <cstring>

#include "platform/alloc.h"
#include "platform/dos.h"
#include "platform/ferror.h"
#include "platform/fixmath.h"
#include "platform/stream.h"
#include "platform/bytes.h"

namespace {

char g_string[kIffStringMax];

const char* FileOf(const char* name) { return (name && *name) ? name : "(memory image)"; }

// A chunk ID fit for a message: the four bytes, anything unprintable as '?'.
struct IdText {
    char text[5];
    explicit IdText(const char id[4]) {
        for (int i = 0; i < 4; ++i) {
            unsigned char ch = static_cast<unsigned char>(id[i]);
            text[i] = (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '?';
        }
        text[4] = 0;
    }
};

// Chunk names are four characters; a shorter name is taken as padded with
// NULs rather than read beyond its end.
bool NameIs(const char id[4], const char* name) {
    for (int i = 0; i < 4; ++i) {
        const char ch = name[i];
        if (id[i] != ch) return false;
        if (ch == 0) {
            for (int j = i + 1; j < 4; ++j) {
                if (id[j] != 0) return false;
            }
            return true;
        }
    }
    return true;
}

// The cursor on the chunk whose header lies at `at`; the caller has made sure
// the 8 header bytes are inside the image. A size that cannot be a chunk, or a
// chunk that runs past the image, ends the program here instead of sending a
// search round in circles or a read beyond the buffer.
IffChunk ChunkAt(const IffForm& form, uint8_t* at) {
    const uint32_t offset = static_cast<uint32_t>(at - form.start);
    const uint32_t remain = form.length - offset;
    IffChunk c;
    std::memcpy(c.id, at, 4);
    c.size = Be32(at + 4);
    c.file = form.name;
    if (c.size < 8) {
        FatalError(101, FileOf(form.name), "Chunk %s at offset %u has size %u, below its 8-byte header",
                   IdText(c.id).text, offset, c.size);
    }
    if (c.size > remain) {
        FatalError(101, FileOf(form.name), "Chunk %s at offset %u (size %u) runs past the end of the file (%u bytes)",
                   IdText(c.id).text, offset, c.size, form.length);
    }
    c.data = at + 8;
    c.end = at + c.size;
    // The padded end may lie beyond an image whose last chunk is unpadded; the
    // end test treats both the same, so keep the pointer inside the image.
    const uint64_t padded = (uint64_t{c.size} + 3) & ~uint64_t{3};
    c.next = padded >= remain ? form.start + form.length : at + padded;
    return c;
}

IffChunk FailedCursor(const IffChunk& from) {
    IffChunk c = from;
    c.size = 0;
    c.data = nullptr;
    c.next = nullptr;
    c.end = nullptr;
    return c;
}

// Moves the read position past n bytes and returns where they start.
uint8_t* Take(IffChunk* c, uint32_t n) {
    if (!c->data) {
        // Reading from a cursor whose search failed: the chunk is missing.
        FatalError(101, FileOf(c->file), "%s: no chunk %s", FileOf(c->file), IdText(c->id).text);
    }
    if (static_cast<uint64_t>(c->end - c->data) < n) {
        FatalError(101, FileOf(c->file), "Read of %u bytes past the end of chunk %s", n, IdText(c->id).text);
    }
    uint8_t* p = c->data;
    c->data += n;
    return p;
}

}  // namespace

IffForm iffLoadForm(const char* fileName) {
    void* block = nullptr;
    if (!LoadWholeFileAlloc(&block, fileName)) {
        // Found, but no memory left to read it into: not a missing file.
        // (One larger than all the memory there is is not loaded at all and
        // is named as damaged.)
        if (LastLoadShortOfMemory) FatalError(1, fileName, "%s: no memory left for its %u bytes", fileName, LastLoadedSize);
        FatalError(50, fileName, nullptr);
    }
    IffForm form = iffFormFromMemory(block, LastLoadedSize, nullptr);
    const size_t n = std::strlen(fileName) + 1;
    char* copy = static_cast<char*>(MallocNamed(n, "Form"));
    if (!copy) FatalError(1, nullptr, "Form");
    std::memcpy(copy, fileName, n);
    form.name = copy;
    form.ownsName = 1;
    return form;
}

IffForm iffFormFromMemory(void* buffer, uint32_t length, const char* name) {
    IffForm form;
    form.buffer = static_cast<uint8_t*>(buffer);
    form.length = buffer ? length : 0;
    form.start = form.buffer;
    form.name = name;
    form.ownsName = 0;
    return form;
}

void iffCloseForm(IffForm* form) {
    if (form->buffer) FreeNamed(form->buffer, "Form");
    if (form->ownsName) FreeNamed(const_cast<char*>(form->name), "Form");
    form->buffer = nullptr;
    form->length = 0;
    form->start = nullptr;
    form->name = nullptr;
    form->ownsName = 0;
}

IffChunk iffOpenForm(IffForm form) {
    if (!form.start || form.length < 8) {
        FatalError(101, FileOf(form.name), "No chunk in a file of %u bytes", form.length);
    }
    return ChunkAt(form, form.start);
}

IffChunk iffFindChunk(const char* name, IffChunk cursor, IffForm form) {
    if (cursor.data == nullptr) AssertFailed(1, __FILE__, __LINE__, "cur_chunk.data != NULL");
    const uintptr_t lo = reinterpret_cast<uintptr_t>(form.start);
    const uintptr_t hi = lo + form.length;
    const uintptr_t nx = reinterpret_cast<uintptr_t>(cursor.next);
    if (!form.start || nx < lo || nx > hi) {
        AssertFailed(1, __FILE__, __LINE__, "cur_chunk inside form %s", FileOf(form.name));
    }
    const bool stepping = NameIs("NULL", name);
    for (;;) {
        const uint32_t left = static_cast<uint32_t>(hi - reinterpret_cast<uintptr_t>(cursor.next));
        if (left <= 1) return FailedCursor(cursor);
        if (NameIs(cursor.id, name)) return cursor;
        // Fewer bytes than a header are trailing padding, not a chunk.
        if (left < 8) return FailedCursor(cursor);
        cursor = ChunkAt(form, cursor.next);
        if (stepping) return cursor;
    }
}

int iffChunkEnd(const IffChunk* cursor, uint32_t counted) { return counted >= cursor->size ? 1 : 0; }

void* iffReadWholeChunk(IffChunk* c) {
    const uint32_t n = c->size >= 8 ? c->size - 8 : 0;
    // Reserve at least one byte so an empty chunk still gives the caller a block.
    void* copy = MallocNamed(n ? n : 1, "iffReadWholeChunk");
    if (!copy) FatalError(1, nullptr, "iffReadWholeChunk");
    if (n) {
        uint8_t* from = Take(c, n);
        std::memcpy(copy, from, n);
    } else if (!c->data) {
        Take(c, 0);
    }
    return copy;
}

uint8_t iffReadByte(IffChunk* c) { return *Take(c, 1); }

int16_t iffReadShort(IffChunk* c) { return static_cast<int16_t>(iffReadWord(c)); }

uint16_t iffReadWord(IffChunk* c) {
    const uint8_t* p = Take(c, 2);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int32_t iffReadLong(IffChunk* c) { return static_cast<int32_t>(Le32(Take(c, 4))); }

int32_t iffReadInt(IffChunk* c) { return iffReadLong(c); }

Point iffReadPair(IffChunk* c) {
    Point p;
    p.x = iffReadLong(c);
    p.y = iffReadLong(c);
    return p;
}

Rect iffReadRect(IffChunk* c) {
    Rect r;
    r.x0 = iffReadLong(c);
    r.y0 = iffReadLong(c);
    r.x1 = iffReadLong(c);
    r.y1 = iffReadLong(c);
    return r;
}

FixVector iffReadVector(IffChunk* c) {
    FixVector v;
    v.x = iffReadLong(c);
    v.y = iffReadLong(c);
    v.z = iffReadLong(c);
    return v;
}

FixVector iffReadPosition(IffChunk* c) { return iffReadVector(c); }

Angle iffReadAngle(IffChunk* c) { return static_cast<Angle>(FixMul(iffReadLong(c), static_cast<Fixed>(kAnglePerDegree))); }

FixAngles iffReadAngles(IffChunk* c) {
    FixAngles a;
    a.heading = iffReadAngle(c);
    a.pitch = iffReadAngle(c);
    a.roll = iffReadAngle(c);
    return a;
}

char* iffReadString(IffChunk* c) {
    Take(c, 0);
    int copied = 0;
    for (;;) {
        if (c->data == c->end) {
            g_string[copied < kIffStringMax ? copied : kIffStringMax - 1] = 0;
            FatalError(101, FileOf(c->file), "String without its end in chunk %s", IdText(c->id).text);
        }
        const char ch = static_cast<char>(*c->data++);
        g_string[copied++] = ch;
        if (ch == 0) return g_string;
        if (copied == kIffStringMax) FatalError(107, nullptr, "iffReadString - String too long.");
    }
}

uint8_t* iffSkip(IffChunk* c, int32_t n) {
    if (n >= 0) {
        Take(c, static_cast<uint32_t>(n));
        return c->data;
    }
    Take(c, 0);
    const uint8_t* first = c->end - (c->size - 8);
    const uint64_t back = static_cast<uint64_t>(-static_cast<int64_t>(n));
    if (static_cast<uint64_t>(c->data - first) < back) {
        FatalError(101, FileOf(c->file), "Skip of %d bytes before the start of chunk %s", n, IdText(c->id).text);
    }
    c->data -= back;
    return c->data;
}

uint8_t iffCountByte(IffChunk* c, uint32_t* counted) {
    *counted += 1;
    return iffReadByte(c);
}

int16_t iffCountShort(IffChunk* c, uint32_t* counted) {
    *counted += 2;
    return iffReadShort(c);
}

int32_t iffCountLong(IffChunk* c, uint32_t* counted) {
    *counted += 4;
    return iffReadLong(c);
}

char* iffCountString(IffChunk* c, uint32_t* counted) {
    char* s = iffReadString(c);
    *counted += static_cast<uint32_t>(std::strlen(s)) + 1;
    return s;
}
