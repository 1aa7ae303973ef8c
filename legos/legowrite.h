// Writers of the component data files (appr.iff, damg.iff, ...) in the
// layout the frame's Load reads: a chunk per entry, named by its key, the
// entry's fields in the module's order, little-endian. The file ends with an
// "END " chunk, since Load finds entries by name and a search by name never
// returns a file's last chunk. For the data builder and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fixmath.h"
#include "platform/gvector.h"

// The fields of one entry, in the order the module reads them.
class LegoEntryWriter {
public:
    LegoEntryWriter& Byte(uint8_t v);
    LegoEntryWriter& Short(int16_t v);
    LegoEntryWriter& Long(int32_t v);
    // Stored as 16.16 degrees, as iffReadAngle reads them.
    LegoEntryWriter& Degrees(Fixed degrees) { return Long(degrees); }
    LegoEntryWriter& Vector(FixVector v) { return Long(v.x).Long(v.y).Long(v.z); }
    // A string the reader can take: no NUL inside, fewer than 4096 characters.
    LegoEntryWriter& String(const std::string& s);
    const std::string& Bytes() const { return bytes_; }
    // False with the reason when a string could not be read back.
    bool Ok(std::string* error) const;

private:
    std::string bytes_;
    std::string error_;
};

struct LegoFileEntry {
    std::string key;  // 1..4 characters; a shorter key is padded with NULs
    LegoEntryWriter fields;
};

// Appends one chunk: the ID's four bytes (a shorter ID padded with NULs), the
// big-endian size counting the 8-byte header, the data, zeros to a multiple
// of 4.
void AppendGameChunk(std::string* image, const std::string& id, const std::string& data);

// The data file image, or false with the reason for what Load could not find
// or read: a key that is empty, longer than 4 characters, has a NUL, repeats
// an earlier one or is the trailer's "END "; a bad string in an entry.
bool LegoDataFileImage(const std::vector<LegoFileEntry>& entries, std::string* image, std::string* error);
