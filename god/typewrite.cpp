/*
 * Turns descriptions of ground object, helicopter and weapon types, and of weapon entries, into
 * the byte images that the loaders in typetabs.cpp read back. Record functions encode one item
 * field by field; image functions check the whole list first, then join the encoded records. The
 * field order here and in the loaders must change together, since a record carries no field names.
 * Problems are reported by a false result and an optional message.
 */
#include "god/typewrite.h"

#include <utility>

#include "god/typetabs.h"
#include "legos/legowrite.h"

namespace {

// A null error pointer is accepted: the caller then gets only the false result.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool CountIs(size_t have, int need, const char* file, std::string* error) {
    if (have == static_cast<size_t>(need)) return true;
    return Fail(error, std::string(file) + ": " + std::to_string(have) + " records, the table holds " +
                           std::to_string(need));
}

// The weapon type loader stops on a fifth character, and a NUL inside the name would end it early
// when read as a C string.
bool ShortName(const std::string& s) { return !s.empty() && s.size() <= 4 && s.find('\0') == std::string::npos; }

// Record n of the list fills table slot n at load, whatever its type number, so the list's order
// matters and its size must match exactly. The image is assigned only after every record is
// encoded; a wrong count leaves it untouched.
template <class T, class F>
bool TypeFileImage(const std::vector<T>& records, int count, const char* file, const char* id, F encode,
                   std::string* image, std::string* error) {
    if (!CountIs(records.size(), count, file, error)) return false;
    std::string out;
    for (const T& r : records) AppendGameChunk(&out, id, encode(r));
    *image = std::move(out);
    return true;
}

// LoadWeaponTemplates peeks at the leading weapon type, and FillTemplate reads from the kind byte
// on, skipping that byte because it sets the kind itself.
void EncodeEntry(LegoEntryWriter& w, const WeaponEntryFile& e) {
    w.Byte(e.weaponType).String(e.appearanceKey).String(e.damageKey);
    w.Byte(e.kindByte).Byte(e.side).String(e.name);
    w.Long(e.creationTime).Long(e.deletionTime).Long(e.activationTime);
    w.Long(e.activationRadius).Long(e.scoreValue).Long(e.group);
    w.Byte(static_cast<uint8_t>(e.missionValueA)).Byte(static_cast<uint8_t>(e.atFinalWaypoint));
}

}  // namespace

std::string GroundObjectTypeRecord(const GroundObjectTypeFile& t) {
    LegoEntryWriter w;
    w.Byte(t.typeNumber).Long(t.maxSpeed).Long(t.acceleration).Degrees(t.turretRateDegrees);
    return w.Bytes();
}

// Drag, power and the negated limits are not written: DeriveHelicopterValues computes them at
// load.
std::string HelicopterTypeRecord(const HelicopterTypeFile& t) {
    LegoEntryWriter w;
    w.Byte(t.typeNumber).Long(t.referenceWeight).Long(t.fuelCapacity).Vector(t.speedLimits);
    w.Degrees(t.maxPitchDegrees).Degrees(t.maxRollDegrees).Degrees(t.maxYawDegrees);
    w.Degrees(t.pitchStepDegrees).Degrees(t.rollStepDegrees).Degrees(t.yawStepDegrees);
    w.Long(t.spare1).Long(t.hoverFraction).Degrees(t.restPitchDegrees).Long(t.spare2);
    return w.Bytes();
}

std::string WeaponTypeRecord(const WeaponTypeFile& t) {
    LegoEntryWriter w;
    w.Byte(t.typeNumber).String(t.name).Byte(t.targetClass).Byte(t.weaponKind);
    w.Byte(static_cast<uint8_t>(t.lockRequired));
    w.Long(t.unitWeight).Long(t.maxRange).Long(t.minRange);
    // Each value takes a full long in the file, though the loader keeps only 16 bits of it.
    for (int32_t v : t.aspectHit) w.Long(v);
    w.Degrees(t.maxOffBoresightDegrees);
    for (int32_t v : t.effect) w.Long(v);
    w.Degrees(t.turnRateDegrees).Long(t.salvoInterval).Long(t.maxLaunchSpeed);
    w.Degrees(t.mountElevationDegrees).Degrees(t.mountDepressionDegrees).Degrees(t.mountYawDegrees);
    w.Long(t.rateOfFire);
    return w.Bytes();
}

std::string WeaponEntryRecord(const WeaponEntryFile& e) {
    LegoEntryWriter w;
    EncodeEntry(w, e);
    return w.Bytes();
}

bool GroundObjectTypesImage(const std::vector<GroundObjectTypeFile>& types, std::string* image, std::string* error) {
    return TypeFileImage(types, kGroundObjectTypeCount, "mgobtype.iff", "MGOB", GroundObjectTypeRecord, image, error);
}

bool HelicopterTypesImage(const std::vector<HelicopterTypeFile>& types, std::string* image, std::string* error) {
    return TypeFileImage(types, kHelicopterTypeCount, "helitype.iff", "HELI", HelicopterTypeRecord, image, error);
}

bool WeaponTypesImage(const std::vector<WeaponTypeFile>& types, std::string* image, std::string* error) {
    for (const WeaponTypeFile& t : types) {
        if (!ShortName(t.name)) return Fail(error, "weaptype.iff: weapon name '" + t.name + "' is not 1 to 4 characters");
    }
    return TypeFileImage(types, kWeaponTypeCount, "weaptype.iff", "WEAP", WeaponTypeRecord, image, error);
}

bool WeaponEntriesImage(const std::vector<WeaponEntryFile>& entries, std::string* image, std::string* error) {
    std::vector<LegoFileEntry> file;
    for (const WeaponEntryFile& e : entries) {
        const std::string where = "weapon.iff entry '" + e.id + "'";
        if (!ShortName(e.id)) return Fail(error, where + ": an ID is 1 to 4 characters");
        if (e.weaponType >= kWeaponTypeCount) return Fail(error, where + ": weapon type beyond 36");
        // Only the low byte counts, as in the loader's fatal check: 0x11F passes with 31, 0x120
        // fails with 32.
        if ((e.group & 0xFF) >= 32) return Fail(error, where + ": group low byte beyond 31");
        LegoFileEntry f;
        f.key = e.id;
        EncodeEntry(f.fields, e);
        file.push_back(std::move(f));
    }
    // A local message lets the file name be put in front, even when the caller passed no error
    // string.
    std::string why;
    if (!LegoDataFileImage(file, image, &why)) return Fail(error, "weapon.iff: " + why);
    return true;
}
