// Writes file catalogs: a run of 192-byte records, each a little-endian
// signed disc number, the name's hash, the file name in a 132-byte field and
// the archive tree's name in a 52-byte field (both NUL-padded). Used by the
// tests and by the demo-data builder.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace kn_format {

inline void PutLe32(std::string& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(v >> shift));
}

// The catalog's and the archive trees' name hash: the same for any letter
// case of a-z.
inline uint32_t CatalogNameHash(const std::string& name) {
    auto upper = [](char c) { return static_cast<uint32_t>(static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)); };
    if (name.empty()) return 0;
    uint32_t h = upper(name[0]) * 256u;
    for (size_t i = 1; i < name.size(); ++i) h = h + (h >> 4) * upper(name[i]) + static_cast<uint32_t>(i - 1);
    return h;
}

// A fixed-size text field; longer texts are cut to the field (leaving no NUL),
// which only a test of damaged catalogs wants.
inline void PutField(std::string& out, const std::string& text, size_t size) {
    std::string field = text.substr(0, size);
    field.resize(size, '\0');
    out += field;
}

class CatalogWriter {
public:
    static constexpr size_t kRecordSize = 192;

    // A file `name` on disc `disc` (0 = any), inside archive tree `tree` when
    // that is not empty.
    CatalogWriter& add(int32_t disc, const std::string& name, const std::string& tree = "") {
        return addWithHash(disc, name, tree, CatalogNameHash(name));
    }
    CatalogWriter& addWithHash(int32_t disc, const std::string& name, const std::string& tree, uint32_t hash) {
        PutLe32(image_, static_cast<uint32_t>(disc));
        PutLe32(image_, hash);
        PutField(image_, name, 132);
        PutField(image_, tree, 52);
        return *this;
    }
    CatalogWriter& raw(const std::string& bytes) { image_ += bytes; return *this; }

    const std::string& image() const { return image_; }
    bool save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(image_.data(), static_cast<std::streamsize>(image_.size()));
        return static_cast<bool>(out);
    }

private:
    std::string image_;
};

}  // namespace kn_format
