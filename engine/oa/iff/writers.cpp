/*
 * Builds chunk payloads, nested FORM files and MDF files in memory and writes them out whole.
 * ChunkData collects little-endian fields, while EngineIffWriter stores its chunk and form sizes
 * big-endian. Sizes and offsets not known in advance are first written as zeros and patched later.
 * Each BeginForm needs its EndForm before the bytes can be taken. Both writers save through
 * WriteWholeFile.
 */
#include "engine/oa/iff/writers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"

ChunkData& ChunkData::U8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}
ChunkData& ChunkData::U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}
ChunkData& ChunkData::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
}
ChunkData& ChunkData::Raw(const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
    return *this;
}
ChunkData& ChunkData::Text(const std::string& s, bool withNul) {
    Raw(s.data(), s.size());
    if (withNul) bytes_.push_back(0);
    return *this;
}

namespace {

void PutID(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}
void Append(std::vector<uint8_t>& out, const void* data, size_t n) {
    // An empty vector may hand over a null pointer, which memcpy must not get even for zero bytes.
    if (!n) return;
    size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, data, n);
}
void PutBE32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

void EngineIffWriter::BeginForm(const char* type) {
    // Remembers where the form starts, so that EndForm can patch the size field 4 bytes further
    // on. The stack lets forms nest, the innermost closing first.
    open_.push_back(bytes_.size());
    PutID(bytes_, "FORM");
    bytes_.insert(bytes_.end(), 4, 0);
    PutID(bytes_, type);
}

void EngineIffWriter::EndForm() {
    if (open_.empty()) std::abort();
    size_t at = open_.back();
    open_.pop_back();
    // The size leaves out the 8 bytes of "FORM" and the size field but counts the type.
    size_t size = bytes_.size() - at - 8;
    PutBE32(bytes_, at + 4, static_cast<uint32_t>(size));
    if (size & 1) bytes_.push_back(0);
}

void EngineIffWriter::Chunk(const char* id, const void* data, size_t n) {
    PutID(bytes_, id);
    size_t at = bytes_.size();
    bytes_.insert(bytes_.end(), 4, 0);
    PutBE32(bytes_, at, static_cast<uint32_t>(n));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (n) bytes_.insert(bytes_.end(), p, p + n);
    // The pad byte keeps the next chunk on an even offset and is not in the stored size: 5 data
    // bytes store 5 but take 14 bytes in all.
    if (n & 1) bytes_.push_back(0);
}

const std::vector<uint8_t>& EngineIffWriter::Bytes() const {
    // With a form still open its size field is still zero, so the program stops rather than give
    // out such bytes.
    if (!open_.empty()) std::abort();
    return bytes_;
}

bool EngineIffWriter::WriteFile(const char* dosPath) const { return WriteWholeFile(dosPath, Bytes()); }

void MdfWriter::Add(const std::string& name, const std::vector<uint8_t>& data) {
    Entry e;
    // Names longer than 8 characters are cut. Shorter ones end in zero bytes, so a caller wanting
    // blanks pads the name first.
    std::memset(e.name, 0, 8);
    std::memcpy(e.name, name.data(), name.size() < 8 ? name.size() : 8);
    e.data = data;
    entries_.push_back(std::move(e));
}

std::vector<uint8_t> MdfWriter::Bytes() const {
    std::vector<uint8_t> out;
    Append(out, "MDF_FILE", 8);
    PutLE32(out, 0);
    std::vector<uint32_t> offsets;
    for (const Entry& e : entries_) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        Append(out, e.data.data(), e.data.size());
    }
    // Chunks of 5 and 3 bytes start at 12 and 17 and put the directory at 20. The count written
    // next leaves out the end entry and has 16 bits.
    uint32_t d = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(d >> (8 * i));
    out.push_back(static_cast<uint8_t>(entries_.size()));
    out.push_back(static_cast<uint8_t>(entries_.size() >> 8));
    for (size_t i = 0; i < entries_.size(); ++i) {
        Append(out, entries_[i].name, 8);
        PutLE32(out, offsets[i]);
    }
    Append(out, "ENDOFDIR", 8);
    // The end entry repeats the directory offset, which closes off the last chunk.
    PutLE32(out, d);
    return out;
}

bool MdfWriter::WriteFile(const char* dosPath) const { return WriteWholeFile(dosPath, Bytes()); }

bool WriteWholeFile(const char* dosPath, const std::vector<uint8_t>& bytes) {
    FILE* f = host::OpenFile(dosPath, "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even after a short write, and its result counts because buffered bytes may fail
    // only then.
    return std::fclose(f) == 0 && ok;
}

ChunkData BitmapTypeChunk(int32_t rate, const std::vector<BitmapFrameImage>& frames, const char* mappingName) {
    ChunkData c;
    c.U8(static_cast<uint8_t>(frames.size())).S32(rate);
    for (const BitmapFrameImage& f : frames) {
        c.U8(f.width).U8(f.height);
        // Negative anchors are stored as two's complement, so -1 becomes FF FF.
        c.U16(static_cast<uint16_t>(f.anchor_x)).U16(static_cast<uint16_t>(f.anchor_y));
        c.Raw(f.pixels.data(), f.pixels.size());
    }
    if (mappingName) {
        // The name field is always 8 bytes, zero-filled and without a terminator when full. With a
        // null name the field is left out altogether.
        char name[8] = {};
        for (int i = 0; i < 8 && mappingName[i]; ++i) name[i] = mappingName[i];
        c.Raw(name, 8);
    }
    return c;
}
