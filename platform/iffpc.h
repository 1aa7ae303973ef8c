// Chunked data files of the game code: a file is loaded whole as an IffForm,
// walked chunk by chunk with an IffChunk cursor, and read little-endian from
// the chunk under the cursor.
//
// Layout: a flat run of chunks from the first byte; each chunk is a 4-byte ID,
// a big-endian 32-bit size that counts the 8-byte header, then size - 8 data
// bytes; the next chunk starts at the size rounded up to a multiple of 4.
//
// A search by name tests for the end of the image before it tests the ID, so it
// never returns the last chunk of an image; only stepping with "NULL" reaches
// it. Data files end with an "END " chunk for that reason.
//
// Anything in the image that does not add up (a chunk size below 8, a chunk
// running past the image, a read past the end of the chunk, a string without
// its NUL) stops the program with fatal error 101 naming the file.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct IffForm {
    uint8_t* buffer;    // freed by iffCloseForm
    uint32_t length;
    uint8_t* start;     // header of the first chunk
    const char* name;   // for error messages; may be null
    uint8_t ownsName;   // name was copied by iffLoadForm
};

struct IffChunk {
    char id[4];
    uint32_t size;       // header included
    uint8_t* data;       // read position; null after a failed search
    uint8_t* next;       // start of the following chunk (never beyond the image)
    uint8_t* end;        // end of this chunk's bytes: reads stop here
    const char* file;    // the form's name, for error messages
};

constexpr int kIffStringMax = 4096;

// Forms
IffForm iffLoadForm(const char* fileName);   // fatal 50 when the file cannot be loaded
// A form over the caller's block; the caller keeps the block (and the name).
IffForm iffFormFromMemory(void* buffer, uint32_t length, const char* name = nullptr);
void iffCloseForm(IffForm* form);
IffChunk iffOpenForm(IffForm form);

// Chunks. A failed search returns a cursor with size, data and next 0 (the id
// kept); searching again from it is an assertion failure.
IffChunk iffFindChunk(const char* name, IffChunk cursor, IffForm form);
int iffChunkEnd(const IffChunk* cursor, uint32_t counted);
void* iffReadWholeChunk(IffChunk* cursor);   // the caller frees it (FreeNamed)

// Readers: read at the read position and move it past what was read.
uint8_t iffReadByte(IffChunk* c);
int16_t iffReadShort(IffChunk* c);
uint16_t iffReadWord(IffChunk* c);
int32_t iffReadLong(IffChunk* c);
int32_t iffReadInt(IffChunk* c);
Point iffReadPair(IffChunk* c);
Rect iffReadRect(IffChunk* c);
FixVector iffReadVector(IffChunk* c);
FixVector iffReadPosition(IffChunk* c);
Angle iffReadAngle(IffChunk* c);            // stored as 16.16 degrees
FixAngles iffReadAngles(IffChunk* c);       // heading, pitch, roll
// The returned text lives in one static buffer until the next string read.
char* iffReadString(IffChunk* c);
uint8_t* iffSkip(IffChunk* c, int32_t n);

// Counted reads for walking a chunk with iffChunkEnd; the counter starts at 8
// because the chunk size includes the header.
uint8_t iffCountByte(IffChunk* c, uint32_t* counted);
int16_t iffCountShort(IffChunk* c, uint32_t* counted);
int32_t iffCountLong(IffChunk* c, uint32_t* counted);
char* iffCountString(IffChunk* c, uint32_t* counted);
