/*
 * Turns typed field values into the byte image of a component data file. An entry writer appends
 * each value to its byte string and remembers the first bad string instead of stopping there, so
 * calls can be chained. The image builder checks each key and asks each entry for that remembered
 * error before it frames the entry's bytes as a chunk. The caller's image is assigned after the
 * trailer has been added, so a failure leaves it untouched.
 */
#include "legos/legowrite.h"

#include <set>
#include <utility>

#include "platform/iffpc.h"

namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

std::string PaddedId(const std::string& id) {
    std::string four = id.substr(0, 4);
    four.resize(4, '\0');
    return four;
}

}  // namespace

LegoEntryWriter& LegoEntryWriter::Byte(uint8_t v) {
    bytes_.push_back(static_cast<char>(v));
    return *this;
}

LegoEntryWriter& LegoEntryWriter::Short(int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    return Byte(static_cast<uint8_t>(u)).Byte(static_cast<uint8_t>(u >> 8));
}

LegoEntryWriter& LegoEntryWriter::Long(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<uint8_t>(u >> shift));
    return *this;
}

LegoEntryWriter& LegoEntryWriter::String(const std::string& s) {
    if (s.find('\0') != std::string::npos) {
        if (error_.empty()) error_ = "string with a NUL inside";
    } else if (s.size() >= static_cast<size_t>(kIffStringMax)) {
        if (error_.empty()) error_ = "string of " + std::to_string(s.size()) + " characters";
    }
    bytes_.append(s);
    bytes_.push_back('\0');
    return *this;
}

bool LegoEntryWriter::Ok(std::string* error) const {
    if (error_.empty()) return true;
    return Fail(error, error_);
}

void AppendGameChunk(std::string* image, const std::string& id, const std::string& data) {
    image->append(PaddedId(id));
    // The size leaves out the padding: 5 bytes of data give a size of 13, and 3 zeros follow them.
    const uint32_t size = static_cast<uint32_t>(data.size() + 8);
    for (int shift = 24; shift >= 0; shift -= 8) image->push_back(static_cast<char>(size >> shift));
    image->append(data);
    image->append((4 - data.size() % 4) % 4, '\0');
}

bool LegoDataFileImage(const std::vector<LegoFileEntry>& entries, std::string* image, std::string* error) {
    std::string out;
    std::set<std::string> seen;
    for (const LegoFileEntry& e : entries) {
        const std::string where = "entry '" + e.key + "'";
        if (e.key.empty() || e.key.size() > 4 || e.key.find('\0') != std::string::npos)
            return Fail(error, where + ": a key is 1 to 4 characters");
        // The comparison includes the trailing space, so a key of three letters, END, is padded
        // with a NUL instead and passes.
        if (PaddedId(e.key) == "END ") return Fail(error, where + ": the key of the trailer");
        if (!seen.insert(PaddedId(e.key)).second) return Fail(error, where + " repeated");
        std::string why;
        if (!e.fields.Ok(&why)) return Fail(error, where + ": " + why);
        AppendGameChunk(&out, e.key, e.fields.Bytes());
    }
    AppendGameChunk(&out, "END ", std::string());
    *image = std::move(out);
    return true;
}
