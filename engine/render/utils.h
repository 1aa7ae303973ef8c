// Small pieces shared across the engine: line lists, object IDs, a power-of-two
// helper, a whole-chunk buffer and the object system's word array.
#pragma once

#include <cstdint>

class IFFFile;

// A text file in memory as numbered NUL-ended lines.
class LineList {
public:
    LineList() = default;
    ~LineList();
    LineList(const LineList&) = delete;
    LineList& operator=(const LineList&) = delete;

    // 1 when read, 0 when the file cannot be opened or read. Empty lines are
    // dropped, carriage returns kept, and text after the last line feed is not
    // a line.
    int Load(const char* fileName);
    // Line n from 0, or null past the end.
    const char* GetLine(int32_t n) const;
    // A new heap string (free() it): line n, then a, then b; without line n
    // just a and b. Null parts are left out.
    char* MakeString(int32_t n, const char* a, const char* b) const;

    int32_t count = 0;
    char* data = nullptr;

private:
    uint32_t bytes_ = 0;
};

// An 8-character blank-padded name with a NUL: objects, appearances, bitmap
// types and resource-file chunks are all named this way.
struct ObjectID {
    char id[9];

    ObjectID();                           // eight blanks
    explicit ObjectID(const char* name);  // at most 8 characters, blank-filled

    // The first byte below 32 and every byte after it up to the 8th become
    // blanks; the 9th byte becomes NUL.
    static void Normalise(char* buffer9);
    // Copies the name (up to 8 characters) and normalises.
    void Assign(const char* source);
    // Up to 8 characters into an 8-byte field, the rest NULs; null gives 8 NULs.
    static char* CopyName(char* destination8, const char* source);
    static int Equal(const char* a, const char* b);

    const char* c_str() const { return id; }
};

// The next power of two above v: floor(log2 v) goes to shift; when v is not a
// power of two, shift + 1 is stored and 2^(shift + 1) returned, else 0 is
// returned. v = 0 stores 0 and returns 0; a result that does not fit in 32
// bits is returned as 0 with shift 32.
uint32_t Log2Ceil(int32_t* shift, uint32_t v);

// A chunk read whole into the heap, with floor(log2 size) kept.
struct ChunkBuffer {
    uint32_t size = 0;
    uint8_t* buffer = nullptr;
    int32_t shift = 0;

    ChunkBuffer() = default;
    ~ChunkBuffer();
    ChunkBuffer(const ChunkBuffer&) = delete;
    ChunkBuffer& operator=(const ChunkBuffer&) = delete;

    // The file stands at the data of its current chunk.
    void Read(IFFFile& file);
};

// The object system's word array; nothing fills it, and the object system
// switches it off at start.
struct WordArray {
    int32_t element_size = 4;
    void* data = nullptr;
    int32_t reserved = 0;
    uint8_t enabled = 0;

    int SetEnabled(int flag);
};
