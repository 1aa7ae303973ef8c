// Writers of the engine's file formats, for the data builder and the tests:
// chunked files in the engine's layout and MDF resource files, built in memory
// and written in one go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Little-endian chunk contents.
class ChunkData {
public:
    ChunkData& U8(uint8_t v);
    ChunkData& U16(uint16_t v);
    ChunkData& U32(uint32_t v);
    ChunkData& S32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    ChunkData& Raw(const void* data, size_t n);
    ChunkData& Text(const std::string& s, bool withNul = true);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Chunks with big-endian sizes that leave out the 8-byte header, padded to an
// even length; FORMs nest.
class EngineIffWriter {
public:
    void BeginForm(const char* type);
    void EndForm();
    void Chunk(const char* id, const void* data, size_t n);
    void Chunk(const char* id, const std::vector<uint8_t>& data) { Chunk(id, data.data(), data.size()); }
    void Chunk(const char* id, const ChunkData& data) { Chunk(id, data.Bytes()); }
    // The finished image; every FORM must have been ended.
    const std::vector<uint8_t>& Bytes() const;
    bool WriteFile(const char* dosPath) const;

private:
    std::vector<uint8_t> bytes_;
    std::vector<size_t> open_;   // offsets of the unfinished FORM headers
};

// An MDF image: chunks in the order added, directory at the end. Names longer
// than 8 characters are cut; shorter ones are padded with NULs, as the readers
// blank-fill them.
class MdfWriter {
public:
    void Add(const std::string& name, const std::vector<uint8_t>& data);
    void Add(const std::string& name, const ChunkData& data) { Add(name, data.Bytes()); }
    std::vector<uint8_t> Bytes() const;
    bool WriteFile(const char* dosPath) const;

private:
    struct Entry {
        char name[8];
        std::vector<uint8_t> data;
    };
    std::vector<Entry> entries_;
};

bool WriteWholeFile(const char* dosPath, const std::vector<uint8_t>& bytes);

// A bitmap type chunk: frame count, rate (16.16 frames per second), the
// frames (width, height, anchor x and y in 8.8 pixels, the pixels row by
// row), and for a super-bitmap type the pixel mapping name.
struct BitmapFrameImage {
    uint8_t width, height;
    int16_t anchor_x, anchor_y;
    std::vector<uint8_t> pixels;   // width x height
};
ChunkData BitmapTypeChunk(int32_t rate, const std::vector<BitmapFrameImage>& frames, const char* mappingName);
