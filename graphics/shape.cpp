/*
 * Reads, checks and writes shape tables: a "1.1" tag, a count, a pair of offsets per shape, and
 * records whose rows are run-length coded. Lookups go through EntryOf and RecordAt, which test an
 * offset against the table's size before following it. ShapeTableOpen walks the rows of all
 * records once and sets checked; later lookups then skip the walk until ShapeRemapInPlace clears
 * the flag. PaneToShape goes the other way and encodes a pane's pixels into a single record with
 * the same row codes.
 */
#include "graphics/shape.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/alloc.h"
#include "platform/stream.h"
#include "platform/bytes.h"

// All zero until SetShapeRemap is called, so a remap before that turns every drawn pixel into 0.
uint8_t ShapeRemapTable[256];

void SetShapeRemap(const uint8_t table[256]) { std::memcpy(ShapeRemapTable, table, 256); }

namespace {

constexpr uint32_t kRecordHeader = 24;
constexpr int32_t kBoundLimit = 32767;

int32_t ReadS32(const uint8_t* p) { return static_cast<int32_t>(Le32(p)); }
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
void WriteU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

bool Usable(const ShapeTable* t) { return t && t->bytes && t->size >= 8; }
bool TagOk(const ShapeTable* t) { return Usable(t) && std::memcmp(t->bytes, "1.1", 3) == 0; }
// A '1' as the fourth byte means that two position words stand in the 8 bytes before each record.
bool HasPlacement(const ShapeTable* t) { return TagOk(t) && t->bytes[3] == '1'; }
uint32_t CountWord(const ShapeTable* t) { return Le32(t->bytes + 4); }

// The offset-table entry of shape n, when n is below the count and the entry
// lies within the bytes.
const uint8_t* EntryOf(const ShapeTable* t, int32_t n) {
    if (!Usable(t) || n < 0 || uint32_t(n) >= CountWord(t)) return nullptr;
    // Computed in 64 bits: in 32 bits, entry 0x20000000 would wrap to offset 8 and read as the
    // first one.
    const uint64_t at = 8 + 8 * uint64_t(uint32_t(n));
    return at + 8 <= t->size ? t->bytes + at : nullptr;
}

bool IndexOk(const ShapeTable* t, int32_t n) { return TagOk(t) && n >= 0 && uint32_t(n) < CountWord(t); }

// Walks rows y0..y1 from `p` without reading past `end`; false on a code
// that runs out of bytes or past column x1. On success *after is the byte
// after the last row.
bool WalkRows(const uint8_t* p, const uint8_t* end, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              const uint8_t** after) {
    for (int64_t y = y0; y <= y1; ++y) {
        int64_t col = x0;
        for (;;) {
            if (p >= end) return false;
            // Code 0 ends the row, 1 skips as many pixels as the next byte says, a larger even
            // code repeats one byte code / 2 times, and an odd one is followed by code / 2 literal
            // pixels. With x0 = 0, the bytes 1 5, 6 40, 5 10 11, 0 skip five, fill three with 40
            // and copy two, ending at column 10.
            const uint8_t code = *p++;
            if (code == 0) break;
            int64_t n;
            if (code == 1) {
                if (p >= end) return false;
                n = *p++;
            } else {
                n = code >> 1;
                const int64_t payload = (code & 1) ? n : 1;
                if (end - p < payload) return false;
                p += payload;
            }
            col += n;
            if (col > int64_t{x1} + 1) return false;
        }
    }
    *after = p;
    return true;
}

bool InBounds(int32_t v) { return v >= -kBoundLimit && v <= kBoundLimit; }

// Decodes and, unless the table was checked whole, verifies one record.
bool RecordAt(ShapeRecord* r, const ShapeTable* t, uint32_t offset, bool verify) {
    if (uint64_t{offset} + kRecordHeader > t->size) return false;
    // The placement words at record - 8 have to lie inside the table as well.
    if (HasPlacement(t) && offset < 8) return false;
    const uint8_t* rec = t->bytes + offset;
    r->record = rec;
    r->sourceSize = Le32(rec);
    r->hotSpot = Le32(rec + 4);
    r->x0 = ReadS32(rec + 8);
    r->y0 = ReadS32(rec + 12);
    r->x1 = ReadS32(rec + 16);
    r->y1 = ReadS32(rec + 20);
    r->rows = rec + kRecordHeader;
    // Inverted bounds mark a shape without pixels; PaneToShape writes 0, 0, -1, -1 for one. It has
    // no rows to walk, and its bounds are not range-checked, which is why sizes are computed
    // through Wrap32.
    r->empty = r->x1 < r->x0 || r->y1 < r->y0;
    if (r->empty) {
        r->end = r->rows;
        return true;
    }
    if (!verify) {
        // Checked at open: the rows end where the walk ends, which only the
        // drawing needs to know, and it never reads beyond row y1.
        r->end = t->bytes + t->size;
        return true;
    }
    if (!InBounds(r->x0) || !InBounds(r->y0) || !InBounds(r->x1) || !InBounds(r->y1)) return false;
    return WalkRows(r->rows, t->bytes + t->size, r->x0, r->y0, r->x1, r->y1, &r->end);
}

// A list is a count word followed by its entries. The product is taken in 64 bits so that a huge
// count cannot wrap into a small size.
bool ColourListAt(const ShapeTable* t, uint32_t offset, uint32_t* count) {
    if (uint64_t{offset} + 4 > t->size) return false;
    *count = Le32(t->bytes + offset);
    return uint64_t{offset} + 4 + uint64_t{*count} * kColourEntrySize <= t->size;
}

// Shape n's colour list: its count and first entry, or null when it has none
// or it does not fit.
uint8_t* ColoursOf(const ShapeTable* t, int32_t n, uint32_t* count) {
    *count = 0;
    const uint8_t* e = EntryOf(t, n);
    if (!e) return nullptr;
    const uint32_t offset = Le32(e + 4);
    // The count goes to a local first, so that the caller sees 0 and not an unusable value when
    // the list does not fit.
    uint32_t c = 0;
    if (offset == 0 || !ColourListAt(t, offset, &c)) return nullptr;
    *count = c;
    return t->bytes + offset + 4;
}

}  // namespace

int32_t ShapeRecordGet(ShapeRecord* out, const ShapeTable* table, int32_t n) {
    const uint8_t* e = EntryOf(table, n);
    if (!e || !RecordAt(out, table, Le32(e), !table->checked)) return kBadShape;
    return 0;
}

// The table refers to the caller's bytes without taking them over: owned stays 0, and on failure
// the fields are cleared but the bytes remain the caller's to free.
int32_t ShapeTableOpen(ShapeTable* table, uint8_t* bytes, uint32_t size) {
    *table = ShapeTable{bytes, size, 0, 0};
    bool ok = TagOk(table);
    const uint32_t count = ok ? CountWord(table) : 0;
    // The whole offset table must fit before the loop reads it directly; a count of 3 needs 32
    // bytes.
    if (ok && 8 + 8 * uint64_t{count} > size) ok = false;
    for (uint32_t i = 0; ok && i < count; ++i) {
        ShapeRecord r;
        uint32_t colours = 0;
        const uint8_t* e = table->bytes + 8 + 8 * uint64_t{i};
        const uint32_t listOffset = Le32(e + 4);
        ok = RecordAt(&r, table, Le32(e), true) && (listOffset == 0 || ColourListAt(table, listOffset, &colours));
    }
    if (!ok) {
        *table = ShapeTable{nullptr, 0, 0, 0};
        return kBadShape;
    }
    table->checked = 1;
    return 0;
}

ShapeTable* ShapeTableLoad(const char* name) {
    void* block = nullptr;
    if (!LoadWholeFileAlloc(&block, name)) return nullptr;
    const uint32_t size = LastLoadedSize;
    auto* table = static_cast<ShapeTable*>(MallocNamed(sizeof(ShapeTable), "Shape table"));
    if (!table || ShapeTableOpen(table, static_cast<uint8_t*>(block), size) != 0) {
        FreeNamed(table, "Shape table");
        FreeNamed(block, name);
        return nullptr;
    }
    table->owned = 1;
    return table;
}

void ShapeTableFree(ShapeTable* table) {
    if (!table) return;
    // owned decides only about the bytes. The struct is freed either way, so it must come from
    // MallocNamed and not from the stack.
    if (table->owned) FreeNamed(table->bytes, "Shape file");
    FreeNamed(table, "Shape table");
}

uint32_t ShapeCount(uint32_t* out, const ShapeTable* table) {
    const uint32_t n = TagOk(table) ? CountWord(table) : 0;
    if (out) *out = n;
    return n;
}

uint32_t ShapeTableCount(const ShapeTable* table) { return Usable(table) ? CountWord(table) : 0; }

void ShapeEntry(uint8_t** colours, uint8_t** record, const ShapeTable* table, int32_t n) {
    *colours = nullptr;
    *record = nullptr;
    ShapeRecord r;
    if (!IndexOk(table, n) || ShapeRecordGet(&r, table, n) != 0) return;
    *record = const_cast<uint8_t*>(r.record);
    uint32_t count;
    *colours = ColoursOf(table, n, &count);
    if (*colours) *colours -= 4;  // the list starts with its count
}

int32_t fShapeFindX(ShapeHandle* handle, const ShapeTable* table, int32_t n) {
    ShapeRecord r;
    if (!IndexOk(table, n) || ShapeRecordGet(&r, table, n) != 0) {
        handle->found = 0;
        return 0;
    }
    handle->found = 1;
    handle->index = n;
    handle->table = table;
    // The hot spot packs x in the high half and y in the low one, both signed: 0xFFFE0003 is (-2,
    // 3).
    handle->hotX = static_cast<int16_t>(r.hotSpot >> 16);
    handle->hotY = static_cast<int16_t>(r.hotSpot & 0xFFFF);
    if (HasPlacement(table)) {
        handle->placeX = ReadS32(r.record - 8);
        handle->placeY = ReadS32(r.record - 4);
    } else {
        handle->placeX = r.x0;
        handle->placeY = static_cast<int16_t>(r.y0 & 0xFFFF);
    }
    return 1;
}

int32_t ShapeInfoGet(ShapeInfo* info, const ShapeTable* table, int32_t n) {
    *info = ShapeInfo{};
    ShapeRecord r;
    if (!IndexOk(table, n) || ShapeRecordGet(&r, table, n) != 0) return 0;
    info->valid = 1;
    info->table = table;
    info->index = n;
    info->record = r.record;
    if (HasPlacement(table)) {
        info->placeX = ReadS32(r.record - 8);
        info->placeY = ReadS32(r.record - 4);
    } else {
        // Adds the hot spot to the bounds, while fShapeFindX reports the bounds alone. PaneToShape
        // subtracts the hot spot, so for its records this gives back the distance from the pane's
        // corner.
        info->placeX = Wrap32(int64_t{static_cast<int16_t>(r.hotSpot >> 16)} + r.x0);
        info->placeY = Wrap32(int64_t{static_cast<int16_t>(r.hotSpot & 0xFFFF)} + r.y0);
    }
    uint32_t count;
    info->colours = ColoursOf(table, n, &count);
    info->colourCount = static_cast<int32_t>(count);
    info->width = Wrap32(int64_t{r.x1} - r.x0 + 1);
    info->height = Wrap32(int64_t{r.y1} - r.y0 + 1);
    info->x0 = r.x0;
    info->y0 = r.y0;
    info->x1 = r.x1;
    info->y1 = r.y1;
    return 1;
}

int32_t ShapeColourList(ColourListRef* ref, const ShapeTable* table, int32_t n) {
    *ref = ColourListRef{0, 0, nullptr};
    ShapeRecord r;
    if (!IndexOk(table, n) || ShapeRecordGet(&r, table, n) != 0) return 0;
    uint32_t count;
    uint8_t* entries = ColoursOf(table, n, &count);
    if (!entries) return 0;
    *ref = ColourListRef{kColourListFound, static_cast<int32_t>(count), entries};
    return 1;
}

uint32_t ShapeSourceSize(const ShapeTable* table, int32_t n) {
    ShapeRecord r;
    return ShapeRecordGet(&r, table, n) == 0 ? r.sourceSize : 0;
}

uint32_t ShapeHotSpot(const ShapeTable* table, int32_t n) {
    ShapeRecord r;
    return ShapeRecordGet(&r, table, n) == 0 ? r.hotSpot : 0;
}

uint32_t ShapeSize(const ShapeTable* table, int32_t n) {
    ShapeRecord r;
    if (ShapeRecordGet(&r, table, n) != 0) return 0;
    // Width in the high half, height in the low one: 40 by 25 gives 0x00280019.
    return uint32_t(Wrap32(int64_t{r.x1} - r.x0 + 1)) << 16 | (uint32_t(Wrap32(int64_t{r.y1} - r.y0 + 1)) & 0xFFFF);
}

uint32_t ShapeOrigin(const ShapeTable* table, int32_t n) {
    ShapeRecord r;
    if (ShapeRecordGet(&r, table, n) != 0) return 0;
    return uint32_t(r.x0) << 16 | (uint32_t(r.y0) & 0xFFFF);
}

void ShapeColoursToPalette(const ShapeTable* table, int32_t n, uint8_t palette[768]) {
    uint32_t count;
    const uint8_t* e = ColoursOf(table, n, &count);
    for (uint32_t i = 0; e && i < count; ++i, e += kColourEntrySize) {
        uint8_t* p = palette + 3 * e[0];
        p[0] = e[1];
        p[1] = e[2];
        p[2] = e[3];
    }
}

int32_t ShapeColoursGet(const ShapeTable* table, int32_t n, ColourEntry* dest) {
    uint32_t count;
    const uint8_t* e = ColoursOf(table, n, &count);
    if (!e) return 0;
    // With a null dest only the count is returned, so a caller can size the array first; dest must
    // hold that many entries.
    for (uint32_t i = 0; dest && i < count; ++i, e += kColourEntrySize) dest[i] = ColourEntry{e[0], e[1], e[2], e[3]};
    return static_cast<int32_t>(count);
}

int32_t ShapeColoursPut(ShapeTable* table, int32_t n, const ColourEntry* src) {
    uint32_t count;
    uint8_t* e = ColoursOf(table, n, &count);
    if (!e) return 0;
    for (uint32_t i = 0; src && i < count; ++i, e += kColourEntrySize) {
        e[0] = src[i].index;
        e[1] = src[i].red;
        e[2] = src[i].green;
        e[3] = src[i].blue;
    }
    return static_cast<int32_t>(count);
}

int32_t ShapeDistinctList(const ShapeTable* table, int32_t* out) {
    if (!Usable(table)) return 0;
    // Entries beyond the bytes are not entries.
    const uint64_t fit = (table->size - 8) / 8;
    const uint64_t count = std::min<uint64_t>(CountWord(table), fit);
    std::unordered_set<uint32_t> seen;
    int32_t distinct = 0;
    for (uint64_t i = 0; i < count; ++i) {
        // Only the first index with a given record offset is kept: offsets 100, 200, 100 put 0 and
        // 1 into out and return 2.
        if (!seen.insert(Le32(table->bytes + 8 + 8 * i)).second) continue;
        if (out) out[distinct] = static_cast<int32_t>(i);
        ++distinct;
    }
    return distinct;
}

int32_t ShapeRemapInPlace(ShapeTable* table, int32_t n) {
    ShapeRecord r;
    if (ShapeRecordGet(&r, table, n) != 0) return kBadShape;
    if (r.empty) return 0;
    // The record lies within the table's bytes, which the table may change.
    uint8_t* p = table->bytes + (r.rows - table->bytes);
    // Codes, skip counts and run lengths stay as they are; only pixel bytes change, so the record
    // keeps its size. Indices with the same offset share these bytes, and remapping each of them
    // applies the table repeatedly; ShapeDistinctList names each offset once.
    for (int64_t y = r.y0; y <= r.y1; ++y) {
        for (uint8_t code; (code = *p++) != 0;) {
            if (code == 1) {
                ++p;
            } else if (code & 1) {
                for (int i = code >> 1; i > 0; --i, ++p) *p = ShapeRemapTable[*p];
            } else {
                *p = ShapeRemapTable[*p];
                ++p;
            }
        }
    }
    // Another record may share these bytes (a table's offsets may overlap):
    // from now on every record is verified again when it is used.
    table->checked = 0;
    return 0;
}

namespace {

// Counts the record's bytes and writes them when there is somewhere to.
struct ShapeSink {
    // Null means count only; pos advances the same, so a first pass gives the size the second one
    // needs.
    uint8_t* out;
    int64_t pos = 0;
    void Put(uint8_t b) {
        if (out) out[pos] = b;
        ++pos;
    }
};

// Writes one row's codes for pixels row[0..n).
void EncodeRow(ShapeSink& sink, const uint8_t* row, int64_t n, uint8_t key) {
    // Key pixels are held back as a skip count until a visible run follows. With key 0, the row 0
    // 0 7 7 7 9 becomes 1 2, 6 7, 3 9, 0: skip two, fill three with 7, one literal 9, end.
    enum class Run { Key, Literal, Fill } state = Run::Key;
    int64_t start = 0;    // first pixel of the run in progress
    int64_t skip = 0;     // transparent pixels before the next emitted run
    auto emit = [&](int64_t end) {  // the literal or fill run start..end
        // A skip count is one byte, so 300 pixels take two codes, 255 and 45.
        for (; skip > 0; skip -= 255) {
            sink.Put(1);
            sink.Put(static_cast<uint8_t>(skip > 255 ? 255 : skip));
        }
        skip = 0;
        for (int64_t at = start; at < end;) {
            // 127 is the longest run whose code, 2 * 127 + 1 = 255, fits in a byte; 300 equal
            // pixels become fills of 127, 127 and 46.
            const int64_t len = std::min<int64_t>(127, end - at);
            if (state == Run::Fill) {
                sink.Put(static_cast<uint8_t>(2 * len));
                sink.Put(row[at]);
            } else {
                sink.Put(static_cast<uint8_t>(2 * len + 1));
                for (int64_t i = 0; i < len; ++i) sink.Put(row[at + i]);
            }
            at += len;
        }
    };
    auto begin = [&](int64_t at) {
        start = at;
        state = row[at] == key ? Run::Key : Run::Literal;
    };
    if (n > 0) begin(0);
    for (int64_t i = 1; i < n; ++i) {
        const uint8_t p = row[i];
        switch (state) {
            case Run::Key:
                if (p != key) {
                    skip = i - start;
                    begin(i);
                }
                break;
            case Run::Literal:
                if (p == key) {
                    emit(i);
                    begin(i);
                } else if (i - start == 1 && p == row[start]) {
                    // Two equal pixels at the start of a run begin a fill, two bytes where a
                    // literal takes three.
                    state = Run::Fill;
                } else if (i - start >= 2 && p == row[i - 1] && p == row[i - 2]) {
                    // Inside a literal it takes three equal pixels to break off. For 5 6 6 6 the
                    // literal 5 is written first, while state still says Literal, and the fill
                    // then starts at the first 6.
                    emit(i - 2);
                    state = Run::Fill;
                    start = i - 2;
                }
                break;
            case Run::Fill:
                if (p != row[start]) {
                    emit(i);
                    begin(i);
                }
                break;
        }
    }
    // Key pixels at the end of a row need no code; the 0 ends the row early, and an all-key row is
    // just that byte.
    if (n > 0 && state != Run::Key) emit(n);
    sink.Put(0);
}

}  // namespace

// Call it with a null out to learn the size and again with a buffer of at least that many bytes. A
// negative result is PaneClip's error, with nothing written.
int32_t PaneToShape(const Pane* pane, uint8_t key, int32_t hotX, int32_t hotY, uint8_t* out) {
    ClipRect c;
    if (int32_t r = PaneClip(pane, &c); r < 0) return r;
    if (out) {
        WriteU32(out, (uint32_t(pane->x1) - uint32_t(pane->x0)) << 16 | ((uint32_t(pane->y1) - uint32_t(pane->y0)) & 0xFFFF));
        WriteU32(out + 4, uint32_t(hotX) << 16 | (uint32_t(hotY) & 0xFFFF));
        // Placeholder bounds that RecordAt reads as empty; they are overwritten below once a pixel
        // other than key has been found.
        WriteU32(out + 8, 0);
        WriteU32(out + 12, 0);
        WriteU32(out + 16, 0xFFFFFFFFu);
        WriteU32(out + 20, 0xFFFFFFFFu);
    }
    const Window* w = pane->window;
    const size_t stride = static_cast<size_t>(w->maxX) + 1;
    auto rowAt = [&](int64_t y) { return w->pixels + static_cast<size_t>(y) * stride; };
    // If top is still above bottom after the scan, no pixel was kept: no rows are encoded and the
    // result is the 24 header bytes.
    int64_t left = 2147483647, top = 2147483647, right = -2147483647, bottom = -2147483647;
    for (int64_t y = c.top; y <= c.bottom; ++y) {
        const uint8_t* row = rowAt(y);
        int64_t first = -1, last = -1;
        for (int64_t x = c.left; x <= c.right; ++x)
            if (row[x] != key) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top == 2147483647) top = y;
        bottom = y;
    }
    // The bounds are stored relative to the hot spot. With pane x0 = 10, hotX = 4 and the leftmost
    // pixel in window column 12, the record's x0 becomes 12 - 14 = -2.
    const int64_t hx = int64_t{pane->x0} + hotX, hy = int64_t{pane->y0} + hotY;
    // An all-key pane keeps the placeholder bounds: its start values, moved
    // by the hot spot, could wrap into a rectangle that reads as non-empty.
    if (out && top <= bottom) {
        WriteU32(out + 8, static_cast<uint32_t>(left - hx));
        WriteU32(out + 12, static_cast<uint32_t>(top - hy));
        WriteU32(out + 16, static_cast<uint32_t>(right - hx));
        WriteU32(out + 20, static_cast<uint32_t>(bottom - hy));
    }
    ShapeSink sink{out ? out + kRecordHeader : nullptr};
    // Each row is encoded from the same left column, since WalkRows starts every row at x0.
    for (int64_t y = top; y <= bottom; ++y) EncodeRow(sink, rowAt(y) + left, right - left + 1, key);
    return static_cast<int32_t>(kRecordHeader + sink.pos);
}
