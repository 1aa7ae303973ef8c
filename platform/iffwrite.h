// Writes chunked data files in the layout the game's reader parses: a flat run
// of chunks, each a 4-character ID, a big-endian 32-bit size counting the
// 8-byte header and the data, then the data, padded with zeros to a multiple
// of 4. Values inside the data are little-endian. Used by the data builder and
// the tests; the game itself only reads such files (platform/iffpc.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

// Little-endian chunk data.
class IffData {
public:
    IffData& u8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); return *this; }
    IffData& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    IffData& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    IffData& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    IffData& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    // 16.16 degrees, as angles are stored.
    IffData& degrees(double d) { return i32(static_cast<int32_t>(d * 65536.0)); }
    IffData& str(const std::string& s) { bytes_.append(s); bytes_.push_back('\0'); return *this; }
    IffData& raw(const std::string& s) { bytes_.append(s); return *this; }
    const std::string& bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    std::string bytes_;
};

class IffWriter {
public:
    IffWriter& chunk(const char* id, const std::string& data) {
        header(id, static_cast<uint32_t>(data.size() + 8));
        image_.append(data);
        image_.append((4 - data.size() % 4) % 4, '\0');
        return *this;
    }
    IffWriter& chunk(const char* id, const IffData& data) { return chunk(id, data.bytes()); }

    // For damaged images: a header with any size, followed by the given bytes
    // as they are (no padding).
    IffWriter& rawChunk(const char* id, uint32_t declaredSize, const std::string& data) {
        header(id, declaredSize);
        image_.append(data);
        return *this;
    }
    IffWriter& raw(const std::string& bytes) { image_.append(bytes); return *this; }

    const std::string& image() const { return image_; }

    bool save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(image_.data(), static_cast<std::streamsize>(image_.size()));
        return static_cast<bool>(out);
    }

private:
    void header(const char* id, uint32_t size) {
        char four[4] = {' ', ' ', ' ', ' '};
        std::memcpy(four, id, std::min<size_t>(std::strlen(id), 4));
        image_.append(four, 4);
        for (int shift = 24; shift >= 0; shift -= 8) image_.push_back(static_cast<char>(size >> shift));
    }
    std::string image_;
};
