/*
 * Checks that the loaders for ground object, helicopter and weapon types and for weapon templates
 * fill their global tables correctly, and that bad files end in the expected fatal error. Small
 * generators make records whose values mostly depend on the index, the writers turn them into file
 * images, the fixture stores these in a temporary directory, and the loaders read them back. Tests
 * that need bad data replace or remove single files before loading. Type tables are loaded before
 * templates, because a template's entry is looked up by its weapon type's name. The last two tests
 * use the writers alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "god/objmgr.h"
#include "god/typetabs.h"
#include "god/typewrite.h"
#include "legos/damage/damg.h"
#include "legos/lego.h"
#include "legos/legowrite.h"
#include "objects/missile.h"
#include "tests/support/componentfiles.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"

namespace {

// 1.0 in 16.16 fixed point, so n * kOne is the whole number n and kOne / 2 is 0.5.
constexpr Fixed kOne = 0x10000;

// Multiplying 16.16 degrees by the raw angle units per degree leaves raw angle units, as FixMul
// removes the 16 fraction bits. Angle is unsigned, so negative degrees wrap: -5 degrees becomes a
// value just below the top of the range.
Angle FromDegrees(Fixed d) { return static_cast<Angle>(FixMul(d, static_cast<Fixed>(kAnglePerDegree))); }

// The type numbers start at 100 so that they differ from the table index; a loader that stored the
// index instead of the file's byte would fail the round trip.
std::vector<GroundObjectTypeFile> GroundTypes() {
    std::vector<GroundObjectTypeFile> v;
    for (int n = 0; n < kGroundObjectTypeCount; ++n)
        v.push_back({static_cast<uint8_t>(100 + n), (n + 1) * 3 * kOne, -n * kOne, (n + 5) * kOne / 2});
    return v;
}

// Weight 10.0 and hover fraction 0.5 are the same for all types, so the derived powers are too and
// one expected hover power serves the whole table. The fuel, yaw limit and spare values vary with
// n, which exposes records read from the wrong place.
HelicopterTypeFile HeliType(int n) {
    HelicopterTypeFile t{};
    t.typeNumber = static_cast<uint8_t>(n);
    t.referenceWeight = 10 * kOne;
    t.fuelCapacity = (1000 + n) * kOne;
    // In order: the lateral, forward and climb limits, which the derivations divide by separately.
    // Three different values show up a swapped axis.
    t.speedLimits = {16 * kOne, 64 * kOne, 32 * kOne};
    t.maxPitchDegrees = 30 * kOne;
    t.maxRollDegrees = 90 * kOne;
    t.maxYawDegrees = (20 + n) * kOne;
    t.pitchStepDegrees = kOne;
    t.rollStepDegrees = 2 * kOne;
    t.yawStepDegrees = 3 * kOne;
    t.spare1 = -7 - n;
    t.hoverFraction = kOne / 2;
    t.restPitchDegrees = -5 * kOne;
    t.spare2 = 0x12345678 + n;
    return t;
}

std::vector<HelicopterTypeFile> HeliTypes() {
    std::vector<HelicopterTypeFile> v;
    for (int n = 0; n < kHelicopterTypeCount; ++n) v.push_back(HeliType(n));
    return v;
}

// The name links a weapon type to its entry in the weapon file, so both generators must take it
// from here. HELL fills all four characters of the field; the other names have two or three and
// need padding.
std::string WeaponName(int n) { return n == 6 ? "HELL" : "W" + std::to_string(n); }

WeaponTypeFile WeaponTypeAt(int n) {
    WeaponTypeFile t{};
    t.typeNumber = static_cast<uint8_t>(n);
    t.name = WeaponName(n);
    t.targetClass = static_cast<uint8_t>(n % 4);
    t.weaponKind = static_cast<uint8_t>(n % 3);
    // A single negative value among positive ones shows whether the loader keeps the sign when it
    // widens the stored value.
    t.lockRequired = n == 1 ? -1 : 1;
    t.unitWeight = 40 + n;
    t.maxRange = 100000 + n;
    t.minRange = 500 + n;
    // Stays at or below 536 (i = 5, n = 36), well inside 16 bits, so the round trip can compare
    // the values unchanged. AspectValuesKeepTheirLow16Bits covers larger ones.
    for (int i = 0; i < 6; ++i) t.aspectHit[i] = 100 * i + n;
    t.maxOffBoresightDegrees = 45 * kOne;
    // Each type and slot gets its own number, such as 36010 for type 36, slot 10, so a shifted
    // slot or record cannot go unnoticed.
    for (int i = 0; i < 11; ++i) t.effect[i] = n * 1000 + i;
    t.turnRateDegrees = 15 * kOne;
    t.salvoInterval = kOne / 4;
    t.maxLaunchSpeed = -n;
    t.mountElevationDegrees = 10 * kOne;
    t.mountDepressionDegrees = -20 * kOne;
    t.mountYawDegrees = 90 * kOne;
    t.rateOfFire = 10 * kOne;
    return t;
}

std::vector<WeaponTypeFile> WeaponTypes() {
    std::vector<WeaponTypeFile> v;
    for (int n = 0; n < kWeaponTypeCount; ++n) v.push_back(WeaponTypeAt(n));
    return v;
}

// Makes an entry that the writer and the loader both accept. Tests for bad entries start from it
// and spoil one field, so that only that field can cause the failure.
WeaponEntryFile EntryFor(int n) {
    WeaponEntryFile e{};
    e.id = WeaponName(n);
    e.weaponType = static_cast<uint8_t>(n);
    // There are 37 weapon types but only ten appearance and ten damage keys, so types share them:
    // type 13 uses MSL3 and WD3. SetUp writes exactly these twenty keys.
    e.appearanceKey = "MSL" + std::to_string(n % 10);
    e.damageKey = "WD" + std::to_string(n % 10);
    e.kindByte = 3;  // not 7: the reader ignores it
    e.side = static_cast<uint8_t>(n % 3);
    e.name = "missile " + std::to_string(n);
    e.creationTime = 0;
    e.deletionTime = kNoTime;
    e.activationTime = kNoTime;
    e.activationRadius = -1;
    e.scoreValue = 10 * n;
    // Groups run from 0 to 31, so the number wraps: type 36 gets group 4.
    e.group = n % 32;
    e.missionValueA = -2;
    e.atFinalWaypoint = 1;
    return e;
}

// Entries in reverse order: each is found by name, wherever it stands.
std::vector<WeaponEntryFile> WeaponEntries() {
    std::vector<WeaponEntryFile> v;
    for (int n = kWeaponTypeCount - 1; n >= 0; --n) v.push_back(EntryFor(n));
    return v;
}

// Runs one of the image writers and fails the test with the writer's own message if it refuses the
// records. The failure is not fatal to the test, so whatever bytes the writer left are still
// returned.
template <class Image, class Records>
std::string Built(Image image, const Records& records) {
    std::string bytes, error;
    EXPECT_TRUE(image(records, &bytes, &error)) << error;
    return bytes;
}

// Gives every test a full set of valid files, so that a test only has to replace the one it is
// about. Some tests call SetUp again in mid-test to restore that set; whatever is added to it must
// therefore stand being run more than once.
class TypeTables : public ::testing::Test {
protected:
    void SetUp() override {
        fatal_capture::WriteErrorIff();
        dir_.mkdir("iff");
        // This path is relative, like the one given to componentfiles below, and so resolves
        // against the working directory, while Write goes through dir_. All of them have to end in
        // the same folder.
        LegoSetDataDirectory("iff\\");
        Write("mgobtype", Built(GroundObjectTypesImage, GroundTypes()));
        Write("helitype", Built(HelicopterTypesImage, HeliTypes()));
        Write("weaptype", Built(WeaponTypesImage, WeaponTypes()));
        Write("weapon", Built(WeaponEntriesImage, WeaponEntries()));
        // The templates' appearance and weapon-damage entries.
        std::vector<std::string> keys;
        for (int i = 0; i < 10; ++i) {
            keys.push_back("MSL" + std::to_string(i));
            keys.push_back("WD" + std::to_string(i));
        }
        std::string error;
        EXPECT_TRUE(componentfiles::Write("iff/", keys, &error)) << error;
        InitComponentModules();
    }
    // The data directory outlives the fixture object, so it is set back here; otherwise later
    // tests would look in a temporary folder.
    void TearDown() override { LegoSetDataDirectory("..\\data\\iff\\"); }

    void Write(const std::string& name, const std::string& bytes) { dir_.write("iff/" + name + ".iff", bytes); }

    // A type file of the first `count` records only.
    template <class R, class F>
    void WriteShort(const std::string& name, const std::vector<R>& records, size_t count, F encode) {
        std::string image;
        for (size_t i = 0; i < count; ++i) AppendGameChunk(&image, "TYPE", encode(records[i]));
        Write(name, image);
    }

    TempDir dir_;
};

TEST_F(TypeTables, RoundTripThroughTheWriters) {
    LoadTypeTables();
    for (int n = 0; n < kGroundObjectTypeCount; ++n) {
        const GroundObjectTypeFile want = GroundTypes()[n];
        const GroundObjectType& t = aTypeGroundObjectMobile[n];
        EXPECT_EQ(t.typeNumber, want.typeNumber);
        EXPECT_EQ(t.maxSpeed, want.maxSpeed);
        EXPECT_EQ(t.acceleration, want.acceleration);
        // The expected angle goes through the same fixed-point product as the generator's degrees,
        // so rounding cannot cause a false mismatch.
        EXPECT_EQ(t.turretRate, FromDegrees(want.turretRateDegrees));
    }
    for (int n = 0; n < kHelicopterTypeCount; ++n) {
        const HelicopterType& t = aTypeHelicopter[n];
        EXPECT_EQ(t.typeNumber, n);
        EXPECT_EQ(t.fuelCapacity, (1000 + n) * kOne);
        EXPECT_EQ(t.speedLimits.y, 64 * kOne);
        EXPECT_EQ(t.maxRoll, kAngle90);
        EXPECT_EQ(t.maxYaw, FromDegrees((20 + n) * kOne));
        EXPECT_EQ(t.yawStep, FromDegrees(3 * kOne));
        EXPECT_EQ(t.spare1, -7 - n);
        EXPECT_EQ(t.hoverFraction, kOne / 2);
        EXPECT_EQ(t.restPitch, FromDegrees(-5 * kOne));
        EXPECT_EQ(t.spare2, 0x12345678 + n);
        // 10.0 x 0x4EAD2F1 = 0x312C3D6A, the same for every type because all weigh 10.0.
        EXPECT_EQ(t.hoverPower, 0x312C3D6A);  // derived with the set-up gravity
    }
    for (int n = 0; n < kWeaponTypeCount; ++n) {
        const WeaponType& w = aTypeWeapon[n];
        const WeaponTypeFile want = WeaponTypeAt(n);
        EXPECT_EQ(w.typeNumber, n);
        EXPECT_EQ(std::string(w.name), want.name);
        EXPECT_EQ(w.targetClass, want.targetClass);
        EXPECT_EQ(w.weaponKind, want.weaponKind);
        EXPECT_EQ(w.lockRequired, n == 1 ? -1 : 1);  // sign-extended
        EXPECT_EQ(w.unitWeight, want.unitWeight);
        EXPECT_EQ(w.maxRange, want.maxRange);
        EXPECT_EQ(w.minRange, want.minRange);
        // The table holds 16-bit values and the file 32-bit ones; they agree here only because the
        // generator's values are small.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(w.aspectHit[i], want.aspectHit[i]);
        EXPECT_EQ(w.maxOffBoresight, FromDegrees(45 * kOne));
        for (int i = 0; i < 11; ++i) EXPECT_EQ(w.effect[i], want.effect[i]);
        EXPECT_EQ(w.turnRate, FromDegrees(15 * kOne));
        EXPECT_EQ(w.salvoInterval, kOne / 4);
        EXPECT_EQ(w.maxLaunchSpeed, -n);
        EXPECT_EQ(w.mountElevation, FromDegrees(10 * kOne));
        EXPECT_EQ(w.mountDepression, FromDegrees(-20 * kOne));
        EXPECT_EQ(w.mountYaw, kAngle90);
        EXPECT_EQ(w.rateOfFire, 10 * kOne);
    }
}

// The file holds 32-bit aspect values and the table keeps 16 bits, with wrapping and no clamping:
// 70000 - 65536 = 4464, 65536 becomes 0, and 32768 sets the sign bit and reads as -32768.
TEST_F(TypeTables, AspectValuesKeepTheirLow16Bits) {
    struct Case {
        int32_t file;
        int16_t stored;
    } cases[] = {{70000, 4464}, {65536, 0}, {32768, -32768}, {-1, -1}, {-70000, -4464}, {1234, 1234}};
    std::vector<WeaponTypeFile> types = WeaponTypes();
    for (int i = 0; i < 6; ++i) types[3].aspectHit[i] = cases[i].file;
    Write("weaptype", Built(WeaponTypesImage, types));
    LoadWeaponTypes();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(aTypeWeapon[3].aspectHit[i], cases[i].stored) << cases[i].file;
}

TEST_F(TypeTables, WeaponNamesOfUpToFourCharacters) {
    for (const char* name : {"A", "ABC", "ABCD"}) {
        std::vector<WeaponTypeFile> types = WeaponTypes();
        types[36].name = name;
        Write("weaptype", Built(WeaponTypesImage, types));
        LoadWeaponTypes();
        // Comparing one byte past the length includes the terminating NUL, so a four-character
        // name must leave room for a fifth byte.
        EXPECT_EQ(std::memcmp(aTypeWeapon[36].name, name, std::strlen(name) + 1), 0) << name;
        // Record 36 had the name W36 in the file SetUp wrote, and the loop reuses the table from
        // pass to pass, so bytes left from a longer name would show here.
        for (size_t i = std::strlen(name); i < 5; ++i) EXPECT_EQ(aTypeWeapon[36].name[i], 0) << name;
    }
}

TEST_F(TypeTables, WeaponNameOfFiveOrMoreCharactersIsFatal) {
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {{"ABCDE", "ABCDE"}, {"LONGNAME", "LONGN"}};
    for (const Case& c : cases) {
        std::vector<WeaponTypeFile> types = WeaponTypes();
        std::string image;
        for (int n = 0; n < kWeaponTypeCount; ++n) {
            WeaponTypeFile t = types[n];
            if (n == 5) t.name = c.name;
            // The chunks are put together by hand because WeaponTypesImage rejects names of more
            // than four characters. The valid records around number 5 make its name the only
            // reason for the load to fail.
            AppendGameChunk(&image, "WEAP", WeaponTypeRecord(t));
        }
        Write("weaptype", image);
        // The pattern asks for the first five characters of the name, followed by the file name.
        EXPECT_FATAL(LoadWeaponTypes(), 101, std::string(c.shown) + ".*weaptype\\.iff");
    }
}

TEST_F(TypeTables, HelicopterDerivationsAgainstHandFigures) {
    // g = 0x4EAD2F1; weight 10.0; lateral limit 16.0, forward 64.0, climb
    // 32.0; sin 90 = 1.0, sin 30 = 0x800E. With fraction 0.5: hover power
    // g x 10 = 0x312C3D6A, maximum power twice that, the step a twentieth,
    // a = maximum power / 10 = 0x9D5A5E2, lateral a / 16, forward
    // 0x800E x a / 64, vertical (a - g) / 32.
    struct Case {
        const char* what;
        Fixed fraction;
        Fixed lateralLimit;
        Fixed climbLimit;
        Fixed maxPower, powerStep, lateral, forward, vertical;
    } cases[] = {
        {"fraction 0.5", kOne / 2, 16 * kOne, 32 * kOne, 0x62587AD4, 0x4EAD2F1, 0x9D5A5E, 0x13AD72, 0x275697},
        // Without power only gravity is left for the vertical drag: g / 32.
        {"hover fraction 0", 0, 16 * kOne, 32 * kOne, 0, 0, 0, 0, 0x275697},
        {"fraction at the divisor limit", 0x500, 16 * kOne, 32 * kOne, 0, 0, 0, 0, 0x275697},
        {"negative lateral limit", kOne / 2, -16 * kOne, 32 * kOne, 0x62587AD4, 0x4EAD2F1, 0x9D5A5E, 0x13AD72,
         0x275697},
        {"lateral limit too small to divide by", kOne / 2, -0x500, 32 * kOne, 0x62587AD4, 0x4EAD2F1, 0, 0x13AD72,
         0x275697},
        {"climb limit just large enough", kOne / 2, 16 * kOne, 0x501, 0x62587AD4, 0x4EAD2F1, 0x9D5A5E, 0x13AD72,
         0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        HelicopterType t{};
        t.referenceWeight = 10 * kOne;
        t.speedLimits = {c.lateralLimit, 64 * kOne, c.climbLimit};
        t.maxPitch = FromDegrees(30 * kOne);
        t.maxRoll = kAngle90;
        t.maxYaw = FromDegrees(20 * kOne);
        t.hoverFraction = c.fraction;
        DeriveHelicopterValues(&t, kSetupGravity);
        SCOPED_TRACE(c.what);
        // Hover power is weight times gravity and does not depend on the fraction, so it is the
        // same in all rows, even those where the maximum power is 0.
        EXPECT_EQ(t.hoverPower, 0x312C3D6A);
        EXPECT_EQ(t.maxPower, c.maxPower);
        EXPECT_EQ(t.powerStep, c.powerStep);
        EXPECT_EQ(t.lateralDrag, c.lateral);
        EXPECT_EQ(t.forwardDrag, c.forward);
        EXPECT_EQ(t.verticalDrag, c.vertical);
        // The lower limits are the upper ones negated, which for an unsigned angle means
        // subtracting from zero with wrap-around.
        EXPECT_EQ(t.minPitch, 0u - FromDegrees(30 * kOne));
        // 2^32 / 360 cut to a whole number is 11930464; times 90 that is 0x3FFFFFC0, a little less
        // than a quarter turn. Its wrapped negative is 0xC0000040.
        EXPECT_EQ(t.minRoll, 0xC0000040u);
        EXPECT_EQ(t.minYaw, 0u - FromDegrees(20 * kOne));
    }
}

// The collective keys' step: the first spare value's steps over the
// maximum power; without a usable count, the power step.
TEST_F(TypeTables, CollectiveKeyStepFromTheData) {
    const struct {
        int32_t steps;
        Fixed step;
    } cases[] = {{40, 0x62587AD4 / 40}, {2, 0x62587AD4 / 2}, {1000, 0x62587AD4 / 1000}, {0, 0x4EAD2F1},
                 {1, 0x4EAD2F1},        {-40, 0x4EAD2F1},      {1001, 0x4EAD2F1}};
    for (const auto& c : cases) {
        HelicopterType t{};
        t.referenceWeight = 10 * kOne;
        t.speedLimits = {16 * kOne, 64 * kOne, 32 * kOne};
        t.hoverFraction = kOne / 2;
        t.spare1 = c.steps;
        DeriveHelicopterValues(&t, kSetupGravity);
        // The count in the spare value changes the collective step only; the power step stays at a
        // twentieth of the maximum power.
        EXPECT_EQ(t.powerStep, 0x4EAD2F1) << c.steps;
        EXPECT_EQ(t.collectiveStep, c.step) << c.steps;
    }
}

TEST_F(TypeTables, AWeightTooSmallToDivideByKeepsTheVerticalDrag) {
    HelicopterType t{};
    // The weight is itself a divisor when power is turned into acceleration. At 0x500 that
    // quotient is 0, so both horizontal drags vanish and gravity alone sets the vertical one,
    // whose magnitude is kept.
    t.referenceWeight = 0x500;
    t.hoverFraction = kOne / 2;
    t.speedLimits = {16 * kOne, 64 * kOne, 32 * kOne};
    t.maxPitch = t.maxRoll = kAngle90;
    DeriveHelicopterValues(&t, kSetupGravity);
    EXPECT_EQ(t.lateralDrag, 0);
    EXPECT_EQ(t.forwardDrag, 0);
    EXPECT_EQ(t.verticalDrag, 0x275697);   // |(0 - g) / 32|
}

// Round numbers make the results exact: maximum power is 20.0 / 0.5 = 40.0 and the step 40.0 / 20
// = 2.0. Calling the helicopter loader directly lets the test choose the gravity, which
// LoadTypeTables takes no argument for.
TEST_F(TypeTables, HelicopterDerivationsUseTheGivenGravity) {
    // Gravity 2.0, weight 10.0: hover power 20.0.
    LoadHelicopterTypes(2 * kOne);
    EXPECT_EQ(aTypeHelicopter[0].hoverPower, 20 * kOne);
    EXPECT_EQ(aTypeHelicopter[0].maxPower, 40 * kOne);
    EXPECT_EQ(aTypeHelicopter[0].powerStep, 2 * kOne);
    // a = 4.0: vertical (4.0 - 2.0) / 32.0.
    EXPECT_EQ(aTypeHelicopter[0].verticalDrag, kOne / 16);
}

TEST_F(TypeTables, ShortTypeFilesAreFatalNamingFileAndRecord) {
    struct Case {
        const char* file;
        size_t records;
        const char* text;
    } cases[] = {
        {"mgobtype", 32, "Record 32 missing: the file holds 32 of the 33.*mgobtype\\.iff"},
        {"helitype", 1, "Record 1 missing: the file holds 1 of the 13.*helitype\\.iff"},
        {"weaptype", 36, "Record 36 missing: the file holds 36 of the 37.*weaptype\\.iff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = c.file;
        if (file == "mgobtype") WriteShort(file, GroundTypes(), c.records, GroundObjectTypeRecord);
        if (file == "helitype") WriteShort(file, HeliTypes(), c.records, HelicopterTypeRecord);
        if (file == "weaptype") WriteShort(file, WeaponTypes(), c.records, WeaponTypeRecord);
        EXPECT_FATAL(LoadTypeTables(), 101, c.text);
        // Puts the full files back. Otherwise the short file would still be there when the next
        // case loads all the tables, and could fail first.
        SetUp();
    }
}

TEST_F(TypeTables, TruncatedRecordsAndEmptyFilesAreFatalNamingTheFile) {
    struct Case {
        const char* file;
        std::string image;
        const char* text;
    } cases[] = {
        {"mgobtype", [] { std::string i; AppendGameChunk(&i, "TYPE", std::string(12, '\1')); return i; }(),
         "Record 0 is too short: 12 bytes where 13 are needed.*mgobtype\\.iff"},
        {"helitype",
         [] {
             std::string i;
             AppendGameChunk(&i, "TYPE", HelicopterTypeRecord(HeliType(0)));
             // Cutting 61 bytes to 57 removes the last 4-byte value. Record 0 is whole, so the
             // message must name record 1 and not simply the first.
             AppendGameChunk(&i, "TYPE", HelicopterTypeRecord(HeliType(1)).substr(0, 57));
             return i;
         }(),
         "Record 1 is too short: 57 bytes where 61 are needed.*helitype\\.iff"},
        {"weaptype",
         [] {
             std::string i;
             AppendGameChunk(&i, "TYPE", WeaponTypeRecord(WeaponTypeAt(0)).substr(0, 100));
             return i;
         }(),
         "Record 0 is too short: 100 bytes where 117 are needed.*weaptype\\.iff"},
        {"weaptype", std::string("WEAP\0", 5), "No chunk in a file of 5 bytes.*weaptype\\.iff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file, c.image);
        EXPECT_FATAL(LoadTypeTables(), 101, c.text);
        SetUp();
    }
}

// A file that is absent ends with code 50, whereas a file that is present but has bad contents
// ends with 101.
TEST_F(TypeTables, MissingTypeFileIsFatal50) {
    std::remove((dir_ / "iff/helitype.iff").c_str());
    EXPECT_FATAL(LoadTypeTables(), 50, "helitype\\.iff");
}

// The entries stand in the file from type 36 down to type 0, while the templates are expected in
// type order, so template n matches entry n only if it was looked up by name.
TEST_F(TypeTables, TemplatesFromEntriesInAnyOrder) {
    LoadTypeTables();
    ResetObjectLists();
    LoadWeaponTemplates();
    for (int n = 0; n < kWeaponTemplates; ++n) {
        const WorldObject& o = aMissileObjectList[n];
        const WeaponEntryFile e = EntryFor(n);
        SCOPED_TRACE(n);
        // The entry's kind byte is 3, so this value has to come from the loader and not from the
        // file.
        EXPECT_EQ(o.kind, KIND_MISSILE);
        EXPECT_EQ(o.state, STATE_ACTIVE_NEW);
        EXPECT_EQ(o.side, e.side);
        EXPECT_EQ(std::string(o.name), e.name);
        EXPECT_EQ(o.creationTime, 0);
        EXPECT_EQ(o.deletionTime, kNoTime);
        EXPECT_EQ(o.activationTime, kNoTime);
        EXPECT_EQ(o.activationRadius, -1);
        EXPECT_EQ(o.scoreValue, 10 * n);
        EXPECT_EQ(o.group, n % 32);
        EXPECT_EQ(o.missionValueA, -2);
        EXPECT_EQ(o.atFinalWaypoint, 1);
        EXPECT_EQ(o.value300, 300 * kOne);
        EXPECT_EQ(o.radarListIndex, -1);
        EXPECT_EQ(o.contactListIndex, -1);
        EXPECT_EQ(o.trackListIndex, -1);
        EXPECT_EQ(o.typeNumber, n);  // the entry's weapon type byte
        EXPECT_EQ(o.position.x, 0);
        EXPECT_EQ(o.missionId, 0);
        // The general object and its missile record refer to each other by index: object n must
        // point to the head of missile n.
        EXPECT_EQ(o.kindSlot, &aMissileList[n].head);
    }
}

// The appearance and weapon-damage files are read once for all templates:
// each template still gets its own entries, and a missing file or entry is
// still the fatal error naming it.
TEST_F(TypeTables, TemplatesTakeTheirOwnDamageEntriesFromOneRead) {
    // Builds a weapon-damage file with the keys WD0 to WD9, leaving out the given one; -1 matches
    // none and keeps all ten. Each number depends on k, so a template that got another key's entry
    // would show a wrong radius.
    auto damageFile = [](int without) {
        std::vector<LegoFileEntry> file;
        for (int k = 0; k < 10; ++k) {
            if (k == without) continue;
            LegoEntryWriter w;
            w.Long(1000 + k).Long(10 * k).Long(20 * k).Long(30 * k);
            file.push_back(LegoFileEntry{"WD" + std::to_string(k), w});
        }
        std::string image, error;
        EXPECT_TRUE(LegoDataFileImage(file, &image, &error)) << error;
        return image;
    };
    LoadTypeTables();
    Write("weapdamg", damageFile(-1));
    LoadWeaponTemplates();
    for (int n = 0; n < kWeaponTemplates; ++n) {
        SCOPED_TRACE(n);
        const WeaponDamage* d = aMissileList[n].damage;
        ASSERT_NE(d, nullptr);
        // Type 13 has the key WD3, so its radius is 1003 and its third half extent 90. The origin
        // height has the same value as that half extent.
        EXPECT_EQ(d->radius, 1000 + n % 10);
        EXPECT_EQ(d->halfExtents[2], 30 * (n % 10));
        EXPECT_EQ(d->originHeight, 30 * (n % 10));
        ASSERT_NE(aMissileList[n].appearance, nullptr);
    }

    struct Case {
        const char* what;
        const char* file;  // removed, or rewritten without WD3
        int code;
        const char* text;
    } cases[] = {
        {"no appr.iff", "appr", 50, "appr\\.iff"},
        {"no weapdamg.iff", "weapdamg", 50, "weapdamg\\.iff"},
        {"no WD3 entry", nullptr, 101, "WD3, MISL, 3.*weapdamg\\.iff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings back the files that the previous case removed, so that each case has only its own
        // fault.
        SetUp();
        LoadTypeTables();
        if (c.file) std::remove((dir_ / ("iff/" + std::string(c.file) + ".iff")).c_str());
        else Write("weapdamg", damageFile(3));
        EXPECT_FATAL(LoadWeaponTemplates(), c.code, c.text);
    }
}

TEST_F(TypeTables, TemplateNameIsCutToTheField) {
    std::vector<WeaponEntryFile> entries = WeaponEntries();
    // The entries are in reverse order, so element 0 is weapon type 36, which is why template 36
    // is checked below.
    entries[0].name = std::string(40, 'x');
    Write("weapon", Built(WeaponEntriesImage, entries));
    LoadTypeTables();
    LoadWeaponTemplates();
    // Of the 40 characters 31 remain, and the name must still be terminated to be read as a C
    // string.
    EXPECT_EQ(std::string(aMissileObjectList[36].name), std::string(31, 'x'));
}

TEST_F(TypeTables, BadWeaponEntriesAreFatal) {
    auto withLastAsFinalChunk = [] {
        std::string image;
        std::string error;
        EXPECT_TRUE(WeaponEntriesImage(WeaponEntries(), &image, &error)) << error;
        // Drop the END trailer: the entry of type 0 is now the last chunk,
        // which a search by name never returns.
        return image.substr(0, image.size() - 8);
    };
    // The writer accepts a list with an entry left out, so the gap is found only when a template
    // looks for its name.
    auto withoutEntry = [](int n) {
        std::vector<WeaponEntryFile> entries;
        for (int i = 0; i < kWeaponTypeCount; ++i)
            if (i != n) entries.push_back(EntryFor(i));
        return Built(WeaponEntriesImage, entries);
    };
    // Writes one entry with a weapon type or group that WeaponEntriesImage would refuse. The
    // encoded record is copied byte by byte into a general entry, and LegoDataFileImage writes
    // that without checking what the fields mean.
    auto patched = [](int n, int typeByte, int32_t group) {
        std::vector<LegoFileEntry> file;
        for (int i = 0; i < kWeaponTypeCount; ++i) {
            WeaponEntryFile e = EntryFor(i);
            if (i == n) {
                e.weaponType = static_cast<uint8_t>(typeByte);
                e.group = group;
            }
            LegoFileEntry f;
            f.key = e.id;
            f.fields = LegoEntryWriter();
            const std::string bytes = WeaponEntryRecord(e);
            for (char ch : bytes) f.fields.Byte(static_cast<uint8_t>(ch));
            file.push_back(f);
        }
        std::string image, error;
        EXPECT_TRUE(LegoDataFileImage(file, &image, &error)) << error;
        return image;
    };
    struct Case {
        const char* what;
        std::string image;
        const char* text;
    } cases[] = {
        {"last chunk", withLastAsFinalChunk(), "W0.*weapon\\.iff"},
        {"no entry", withoutEntry(12), "W12.*weapon\\.iff"},
        {"weapon type 37", patched(4, 37, 4), "W4, weapon type 37 out of range 0\\.\\.36.*weapon\\.iff"},
        {"group 32", patched(5, 5, 0x120), "W5, group 288 out of range.*weapon\\.iff"},
    };
    LoadTypeTables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("weapon", c.image);
        EXPECT_FATAL(LoadWeaponTemplates(), 101, c.text);
    }
}

// The writers should fail early on data the loaders would reject or misread, and say why in the
// error text. Nothing is written to disk here.
TEST(TypeWriters, RejectWhatTheReadersCannotTake) {
    std::string image, error;
    std::vector<GroundObjectTypeFile> ground = GroundTypes();
    ground.pop_back();
    EXPECT_FALSE(GroundObjectTypesImage(ground, &image, &error));
    EXPECT_NE(error.find("32 records"), std::string::npos) << error;

    std::vector<WeaponTypeFile> types = WeaponTypes();
    types[2].name = "ABCDE";
    EXPECT_FALSE(WeaponTypesImage(types, &image, &error));
    EXPECT_NE(error.find("ABCDE"), std::string::npos) << error;
    // An empty name is refused as well, so a name has one to four characters.
    types[2].name = "";
    EXPECT_FALSE(WeaponTypesImage(types, &image, &error));

    struct Case {
        const char* what;
        WeaponEntryFile entry;
    } cases[] = {
        {"long ID", [] { WeaponEntryFile e = EntryFor(1); e.id = "ABCDE"; return e; }()},
        {"trailer ID", [] { WeaponEntryFile e = EntryFor(1); e.id = "END "; return e; }()},
        {"repeated ID", [] { WeaponEntryFile e = EntryFor(1); e.id = "W0"; return e; }()},
        {"weapon type", [] { WeaponEntryFile e = EntryFor(1); e.weaponType = 37; return e; }()},
        {"group", [] { WeaponEntryFile e = EntryFor(1); e.group = 32; return e; }()},
        {"string", [] { WeaponEntryFile e = EntryFor(1); e.name = std::string("a\0b", 3); return e; }()},
    };
    for (const Case& c : cases) {
        std::vector<WeaponEntryFile> entries = {EntryFor(0), c.entry};
        // Without this, a message left by an earlier case could satisfy the check on the error
        // text.
        error.clear();
        EXPECT_FALSE(WeaponEntriesImage(entries, &image, &error)) << c.what;
        EXPECT_NE(error.find("weapon.iff"), std::string::npos) << c.what << ": " << error;
    }
}

TEST(TypeWriters, NameShorterThanFourCharactersIsPaddedWithNuls) {
    std::string image, error;
    ASSERT_TRUE(WeaponEntriesImage({EntryFor(3)}, &image, &error)) << error;
    // The ID serves as the chunk's 4-byte tag and is the very first thing in the file. The length
    // 4 is needed because the literal holds NULs.
    EXPECT_EQ(image.substr(0, 4), std::string("W3\0\0", 4));
    // The trailer's size is big-endian and counts its own 8-byte header, so a chunk without
    // content has size 8, not 0.
    EXPECT_EQ(image.substr(image.size() - 8), std::string("END \0\0\0\x08", 8));
}

}  // namespace
