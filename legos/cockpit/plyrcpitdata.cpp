/*
 * Turns a cockpit description into the bytes of its entry: CockpitEntry runs the shared
 * CockpitFields layout over an adapter that forwards each value to a LegoEntryWriter.
 */
#include "legos/cockpit/plyrcpitdata.h"

namespace {

// Writes every field; the counts are the vectors' sizes.
class EntryOut {
public:
    explicit EntryOut(LegoEntryWriter* w) : w_(w) {}
    void String(const std::string& s) { w_->String(s); }
    void Byte(uint8_t v) { w_->Byte(v); }
    void SignedByte(int8_t v) { w_->Byte(static_cast<uint8_t>(v)); }
    void Long(int32_t v) { w_->Long(v); }
    void Marker(const char*) { w_->Long(kCockpitSectionMarker); }
    template <class T>
    void Count(const std::vector<T>& v, CockpitCount kind, int, const char*) {
        if (kind == CockpitCount::Byte)
            w_->Byte(static_cast<uint8_t>(v.size()));
        else
            w_->Long(static_cast<int32_t>(v.size()));
    }
    void Index(uint8_t v, int, const char*) { w_->Byte(v); }
    void Check(bool, const char*) {}

private:
    LegoEntryWriter* w_;
};

}  // namespace

LegoEntryWriter CockpitEntry(const CockpitFile& c) {
    LegoEntryWriter w;
    EntryOut out(&w);
    // CockpitFields takes a non-const reference, because a reader fills the fields through it, so
    // the const argument is copied first.
    CockpitFile fields = c;
    CockpitFields(out, fields);
    return w;
}
