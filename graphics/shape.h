// Shape tables: small run-length encoded images with transparent pixels,
// kept in shape files (.shp) that are loaded whole and used in place.
//
// File layout (little-endian, offsets from the table's first byte): a 4-byte
// tag whose first three bytes are "1.1" ("1.11" adds two signed placement
// words, x then y, in the 8 bytes before every record), the unsigned count n,
// then per shape the offset of its record and of its colour list (0 = none).
// A record: source size word ((width - 1) << 16 | (height - 1)), hot spot word
// (x high, y low, signed halves), the signed bounds x0, y0, x1, y1 of the
// opaque pixels relative to the origin, then the codes of rows y0..y1, each
// row from column x0: 0 ends the row; (1, s) skips s pixels; (2n, c) gives n
// pixels of colour c; (2n + 1, n bytes) gives n pixels; n = 1..127. A colour
// list is a count and that many 4-byte entries: index, red, green, blue
// (6-bit components).
//
// Tables are checked once against their bytes when opened: the count, every
// offset, every row's codes (which must stay within the record's bounds),
// bounds within +/-32767 of the origin, and the colour lists. The operations
// also refuse any entry that does not lie within the table's bytes, so no
// table, however made, makes them read outside it.
#pragma once

#include <cstdint>

#include "graphics/window.h"

// A shape or table that fails the checks (the library's own result; the
// caller decides what a missing shape means to it).
constexpr int32_t kBadShape = -5;

struct ShapeTable {
    uint8_t* bytes;   // the file image
    uint32_t size;    // its length in bytes
    uint8_t checked;  // every record was verified by ShapeTableOpen
    uint8_t owned;    // the bytes were allocated by ShapeTableLoad
};

// Checks the bytes and lays a table over them (the bytes stay the caller's).
// 0, or kBadShape with the table left unusable (size 0). Bytes replaced by
// other means (a new file loaded over them) need opening again.
int32_t ShapeTableOpen(ShapeTable* table, uint8_t* bytes, uint32_t size);
// Loads a shape file whole through the file locator and checks it; null when
// it is missing, cannot be allocated or is not a sound shape table.
ShapeTable* ShapeTableLoad(const char* name);
// Frees a table from ShapeTableLoad with its bytes.
void ShapeTableFree(ShapeTable* table);

struct ColourEntry {
    uint8_t index, red, green, blue;
};
constexpr uint32_t kColourEntrySize = 4;

struct ShapeHandle {
    uint8_t found;
    int32_t index;
    int32_t placeX, placeY;  // bounds x0, y0, or the placement words in a "1.11" table
    int32_t hotX, hotY;
    const ShapeTable* table;
};

struct ShapeInfo {
    int32_t valid;
    const ShapeTable* table;
    int32_t index;
    const uint8_t* record;
    int32_t placeX, placeY;  // placement words, or hot spot + (x0, y0)
    const uint8_t* colours;  // first colour entry, null without a list
    int32_t colourCount;
    int32_t width, height;
    int32_t x0, y0, x1, y1;
    int32_t reserved[5];
};

constexpr uint8_t kColourListFound = 4;
struct ColourListRef {
    uint8_t kind;  // kColourListFound, or 0
    int32_t count;
    uint8_t* entries;
};

// A record as the drawing code reads it; rows..end are its row codes, already
// walked and found within the table and the bounds.
struct ShapeRecord {
    const uint8_t* record;
    const uint8_t* rows;
    const uint8_t* end;
    uint32_t sourceSize;
    uint32_t hotSpot;
    int32_t x0, y0, x1, y1;
    bool empty;  // x1 < x0 or y1 < y0: no rows
};

// Read by ShapeRemapInPlace and the remapped drawing; all zero at start.
extern uint8_t ShapeRemapTable[256];
void SetShapeRemap(const uint8_t table[256]);

// Shape n's record, whatever the tag: 0, or kBadShape (also for an index
// beyond the count).
int32_t ShapeRecordGet(ShapeRecord* out, const ShapeTable* table, int32_t n);

// Checked (tag "1.1" and index below the count):
uint32_t ShapeCount(uint32_t* out, const ShapeTable* table);  // 0 when the tag is wrong
void ShapeEntry(uint8_t** colours, uint8_t** record, const ShapeTable* table, int32_t n);
int32_t fShapeFindX(ShapeHandle* handle, const ShapeTable* table, int32_t n);
int32_t ShapeInfoGet(ShapeInfo* info, const ShapeTable* table, int32_t n);
int32_t ShapeColourList(ColourListRef* ref, const ShapeTable* table, int32_t n);

// Unchecked as to the tag; an index beyond the count, or a shape outside the
// table, gives 0 (or nothing) rather than a read beyond it.
uint32_t ShapeTableCount(const ShapeTable* table);
uint32_t ShapeSourceSize(const ShapeTable* table, int32_t n);
uint32_t ShapeHotSpot(const ShapeTable* table, int32_t n);
uint32_t ShapeSize(const ShapeTable* table, int32_t n);    // width << 16 | height
uint32_t ShapeOrigin(const ShapeTable* table, int32_t n);  // x0 << 16 | (y0 & 0xFFFF)
void ShapeColoursToPalette(const ShapeTable* table, int32_t n, uint8_t palette[768]);
int32_t ShapeColoursGet(const ShapeTable* table, int32_t n, ColourEntry* dest);
int32_t ShapeColoursPut(ShapeTable* table, int32_t n, const ColourEntry* src);
// Number of distinct records; out (when given) receives the first index of
// each.
int32_t ShapeDistinctList(const ShapeTable* table, int32_t* out);
// Shape n's pixels through ShapeRemapTable. 0, or kBadShape.
int32_t ShapeRemapInPlace(ShapeTable* table, int32_t n);

// Encodes the pane's pixels that differ from key as one shape record with its
// origin at the pane-relative hot spot. Returns the record's size (also when
// out is null, to measure first); -1, -2.
int32_t PaneToShape(const Pane* pane, uint8_t key, int32_t hotX, int32_t hotY, uint8_t* out);
