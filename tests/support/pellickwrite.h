// Writes PLCKTREE archive trees: a 20-byte header (magic "PLCKTREE", version
// "010A", entry count, table size), the table block (offsets, sizes, second
// sizes, flag bytes, three unused bytes per entry, then the NUL-terminated
// names) and the entries' data after it. All numbers little-endian. Used by
// the tests and by the demo-data builder; the knobs for damaged trees are
// for the tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/catalogwrite.h"

namespace kn_format {

class PellickWriter {
public:
    struct Entry {
        std::string name;
        std::string data;
        uint8_t flag = 0;
        std::optional<uint32_t> secondSize;   // default: the data size
        std::optional<uint32_t> offset;       // default: where the data is put
        std::optional<uint32_t> size;         // default: the data size
    };

    PellickWriter& add(const std::string& name, const std::string& data) {
        entries_.push_back(Entry{name, data, 0, {}, {}, {}});
        return *this;
    }
    PellickWriter& add(const Entry& e) {
        entries_.push_back(e);
        return *this;
    }

    // Damage for tests.
    PellickWriter& magic(const std::string& m) { magic_ = m; return *this; }
    PellickWriter& version(const std::string& v) { version_ = v; return *this; }
    PellickWriter& declaredCount(uint32_t n) { count_ = n; return *this; }
    PellickWriter& declaredTableSize(uint32_t n) { tableSize_ = n; return *this; }
    // The last name loses its terminating NUL.
    PellickWriter& unterminatedLastName() { unterminated_ = true; return *this; }
    PellickWriter& truncateTo(size_t n) { truncate_ = n; return *this; }

    std::string image() const {
        const uint32_t n = static_cast<uint32_t>(entries_.size());
        std::string names;
        for (size_t i = 0; i < entries_.size(); ++i) {
            names += entries_[i].name;
            if (!(unterminated_ && i + 1 == entries_.size())) names.push_back('\0');
        }
        const uint32_t table = 16 * n + static_cast<uint32_t>(names.size());
        uint32_t at = 20 + table;
        std::string offsets, sizes, seconds, flags, data;
        for (const Entry& e : entries_) {
            const uint32_t size = e.size.value_or(static_cast<uint32_t>(e.data.size()));
            PutLe32(offsets, e.offset.value_or(at));
            PutLe32(sizes, size);
            PutLe32(seconds, e.secondSize.value_or(size));
            flags.push_back(static_cast<char>(e.flag));
            data += e.data;
            at += static_cast<uint32_t>(e.data.size());
        }
        std::string out = magic_.substr(0, 8);
        out.resize(8, ' ');
        out += version_.substr(0, 4);
        out.resize(12, ' ');
        PutLe32(out, count_.value_or(n));
        PutLe32(out, tableSize_.value_or(table));
        out += offsets + sizes + seconds + flags + std::string(3 * size_t{n}, '\0') + names + data;
        if (truncate_) out.resize(*truncate_);
        return out;
    }

    bool save(const std::string& path) const {
        const std::string bytes = image();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    }

private:
    std::vector<Entry> entries_;
    std::string magic_ = "PLCKTREE";
    std::string version_ = "010A";
    std::optional<uint32_t> count_, tableSize_;
    std::optional<size_t> truncate_;
    bool unterminated_ = false;
};

}  // namespace kn_format
