// Pixel mapping tables of the super-bitmap types: for every colour index of a
// bitmap, how its pixels are put on the screen (the bitmap drawing gives the
// kinds their meaning; kind 2 maps a pixel through the colour's own 256-byte
// table, which the record owns).
#pragma once

#include <cstdint>

class MDF;

// Colours of kind 2 are drawn through their table.
constexpr uint8_t kPixelMapTable = 2;
// The chunk: 256 kinds, then 256 chunk names of 8 bytes (one per colour).
constexpr uint32_t kPixelMappingChunkSize = 256 + 256 * 8;
constexpr uint32_t kPixelTableSize = 256;
// A table chunk may go on with one more table per sky palette: a blend laid
// over the sky's entries must match the sky a mission paints in them (a clear
// day's blue, a dusk's red), which one table for every sky cannot. The table
// read is the one of the sky palette the screen loaded (SetPixelMappingSky),
// the first when the chunk holds no table for it.
void SetPixelMappingSky(int32_t sky);
int32_t PixelMappingSky();

class PixelMapping {
public:
    PixelMapping() = default;
    ~PixelMapping();
    PixelMapping(const PixelMapping&) = delete;
    PixelMapping& operator=(const PixelMapping&) = delete;

    // Fills the record from the named chunk of the resource file and loads
    // the table of every colour of kind 2 from the chunk its name gives. A
    // missing chunk is the resource file's fatal error; a chunk shorter than
    // what is read from it is a read error (ChkFileError 3), even when the
    // file goes on behind it.
    void Read(MDF* mdf, const char* chunkName);
    // Reads the tables again (for another sky) from the chunk Read found
    // them in, in the resource file now open; nothing where it has none.
    void Reread(MDF* mdf);

    uint8_t kinds[256] = {};
    uint8_t* tables[256] = {};
    // What the draw does with each colour, set by Read: kPutColour writes the
    // colour, kPutThrough puts the background through the colour's table,
    // kPutNothing leaves the background (kind 1, and any kind without a table).
    enum : uint8_t { kPutColour = 0, kPutNothing = 1, kPutThrough = 2 };
    alignas(64) uint8_t puts[256] = {};

private:
    char sourceName_[9] = {};
};
