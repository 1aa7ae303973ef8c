// The component data files mkworld writes, found by key through the lego
// frame from the tree's bin folder and read field by field in each module's
// order; ZU64AERO.DAT read back whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "god/objmgr.h"
#include "legos/lego.h"
#include "legos/mcontrol/helimcon.h"
#include "objects/objects.h"
#include "legos/mcontrol/aerotable.h"
#include "platform/iffpc.h"
#include "tests/support/demotree.h"
#include "tools/mkworld/components.h"
#include "tools/mkworld/demokeys.h"
#include "tools/mkworld/types.h"
#include "tools/mkworld/world.h"

namespace {

namespace fs = std::filesystem;

using Components = DemoTreeTest;

// One entry opened through the frame, closed when the check is done.
class Entry {
public:
    // Opening hands back the cursor that the readers below share. The slot it fills is a member,
    // so it lasts as long as the cursor is used.
    Entry(const char* file, const char* key) : cursor_(LegoOpenEntry(&entry_, nullptr, file, LegoKeyOf(key), "TEST", 0)) {}
    // Runs as well when a failed ASSERT returns from the test early, so an entry is not left open
    // behind a failure.
    ~Entry() { LegoCloseEntry(&entry_); }
    // Each reader moves the one cursor forward, so the order of calls is itself what is tested. A
    // value needed by two checks must be read once into a variable; a second call would take the
    // next field.
    int32_t Long() { return iffReadLong(cursor_); }
    uint8_t Byte() { return iffReadByte(cursor_); }
    FixVector Vector() { return iffReadVector(cursor_); }
    // The entry holds degrees and the reader turns them into game angles, so results are compared
    // with AngleOf of the data, not with the data itself.
    Angle Degrees() { return iffReadAngle(cursor_); }
    std::string String() { return iffReadString(cursor_); }
    // Bytes of the entry not read: 0 when the read order matches the writer.
    int32_t Left() const { return static_cast<int32_t>(cursor_->end - cursor_->data); }

private:
    // Must stay declared before cursor_. Members are set up in declaration order, and clearing
    // this one after the open would wipe what LegoOpenEntry wrote into it.
    LegoEntry entry_{};
    IffChunk* cursor_;
};

// One degree, 0x10000, gives kAnglePerDegree itself, and half a degree, 0x8000, gives half of it.
// Going through the same fixed-point product keeps the rounding equal, so the checks can ask for
// exact equality.
Angle AngleOf(Fixed degrees) {
    // What iffReadAngle makes of 16.16 degrees.
    return static_cast<Angle>(FixMul(static_cast<Fixed>(kAnglePerDegree), degrees));
}

// Takes the vector already read, so a call moves the cursor by exactly one vector whatever the
// outcome. Expectations that do not stop the test let the fields after a wrong component be
// checked too.
void ExpectVector(const FixVector& got, const FixVector& want, const char* key) {
    EXPECT_EQ(got.x, want.x) << key;
    EXPECT_EQ(got.y, want.y) << key;
    EXPECT_EQ(got.z, want.z) << key;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which the caller's size check then catches.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fields carry no names in the entry, so a missing, extra or swapped one shows up as wrong values
// further on. The closing Left check catches a difference in length that the values alone could
// miss, such as a field added at the end.
TEST_F(Components, MovementEntriesReadInTheModulesOrder) {
    for (const auto& k : mkworld::HeliMovements()) {
        Entry e("helimdat", k.key);
        EXPECT_EQ(e.Long(), k.data.power) << k.key;
        ExpectVector(e.Vector(), k.data.velocity, k.key);
        ExpectVector(e.Vector(), k.data.acceleration, k.key);
        EXPECT_EQ(e.Long(), k.data.fuel) << k.key;
        EXPECT_EQ(e.Long(), k.data.infraredSignature) << k.key;
        EXPECT_EQ(e.Long(), k.data.radarSignature) << k.key;
        EXPECT_EQ(e.Left(), 0) << k.key;
    }
    for (const auto& k : mkworld::JetMovements()) {
        Entry e("jplnmdat", k.key);
        ExpectVector(e.Vector(), k.data.velocity, k.key);
        EXPECT_EQ(e.Long(), k.data.infraredSignature) << k.key;
        EXPECT_EQ(e.Long(), k.data.radarSignature) << k.key;
        // Written as degrees but read as an angle, unlike the plain numbers around it.
        EXPECT_EQ(e.Degrees(), AngleOf(k.data.climbAngleDegrees)) << k.key;
        EXPECT_EQ(e.Long(), k.data.clearanceMetres) << k.key;
        EXPECT_EQ(e.Left(), 0) << k.key;
    }
    for (const auto& k : mkworld::GroundMovements()) {
        Entry e("mgobmdat", k.key);
        ExpectVector(e.Vector(), k.data.velocity, k.key);
        ExpectVector(e.Vector(), k.data.kept, k.key);
        EXPECT_EQ(e.Long(), k.data.infraredSignature) << k.key;
        EXPECT_EQ(e.Long(), k.data.radarSignature) << k.key;
        EXPECT_EQ(e.Left(), 0) << k.key;
    }
}

// An AI helicopter's power is what holds its type in a hover: the wingman
// and the gunship of the demo mission, as the game loads them, hang level in
// still air on the power the data gave them, without climbing or sinking. A
// power in the wrong unit, or worked out with another gravity, would drop
// them or lift them.
TEST_F(Components, AiHelicoptersStartAtTheirTypesHoverPower) {
    LoadDemoMission();
    int helicopters = 0;
    for (int32_t i = 0; i < kObjectSlots; ++i) {
        WorldObject* o = &ObjectList[i];
        // Only these two kinds are taken as helicopter slots below; the other slots, empty ones
        // included, are passed over.
        if (o->kind != KIND_WINGMAN && o->kind != KIND_HELI) continue;
        HeliMovement* m = HeliSlotOf(o)->movement;
        // Stops the test here, since the next lines write through the pointer.
        ASSERT_NE(m, nullptr);
        ++helicopters;
        // Taken before the first step, while it is still the value the load left there.
        const Fixed power = m->power;
        // 300 m over the ground, level and still, in the air.
        o->position.z = GetGroundHeight(o->position.x, o->position.y) + 300 * 128;
        // Any tilt would turn part of the lift sideways and make the helicopter sink on a correct
        // power, so attitude, commands and speed are all cleared before the first step.
        o->orientation = FixAngles{};
        m->pitch = m->roll = 0;
        m->yawCommand = m->pitchRateCommand = m->rollRateCommand = 0;
        m->velocity = FixVector{};
        m->speed = 0;
        m->flightState = 0;
        m->moveMode = 0;
        const int32_t start = o->position.z;
        // The step is a 16.16 fraction of a second: 65536 / 20 gives 3276, just under 0.05 s, so
        // the hundred steps below make up about five seconds. It is a global that the movement
        // code reads, so it has to be set before the first call.
        MovementStep = 0x10000 / 20;
        for (int step = 0; step < 100; ++step) {
            // Put back before each step, so that a change the movement code makes to the power
            // cannot build up. What is measured is the type's own figure held constant.
            m->power = power;
            helimcon_MoveHover(m, o);
        }
        // Five seconds: less than half a metre either way.
        EXPECT_LT(std::abs(o->position.z - start), 64) << "type power " << power << ", rose "
                                                        << (o->position.z - start) / 128.0 << " m";
    }
    // Without a count, a mission that loaded no helicopters would pass the loop above with nothing
    // checked.
    EXPECT_GE(helicopters, 2) << "the wingman and the gunship";
    for (const auto& k : mkworld::HeliMovements()) {
        // strcmp compares the text of the keys; comparing the pointers would only tell whether
        // they are the same array.
        if (std::strcmp(k.key, mkworld::kPlayerMovement) == 0) continue;
        // The wingman flies the player's type (record 0), the enemy gunship record 8.
        const HelicopterTypeFile type =
            mkworld::HelicopterTypes()[std::strcmp(k.key, mkworld::kGunshipMovement) == 0 ? 8 : 0];
        EXPECT_EQ(k.data.fuel, type.fuelCapacity) << k.key;
    }
    for (const auto& k : mkworld::JetMovements()) {
        // Compares the y components: the jets must outrun the limit of helicopter type 0.
        EXPECT_GT(k.data.velocity.y, mkworld::HelicopterTypes()[0].speedLimits.y) << k.key;
        EXPECT_GT(k.data.clearanceMetres, 0) << k.key;
    }
}

// First the entry is compared with the data it was written from, then the data with the rules the
// game needs. A value wrong in both places would pass the first kind of check and be caught only
// by the second.
TEST_F(Components, DetectionEntriesReadInTheModulesOrder) {
    for (const auto& k : mkworld::PlayerDetections()) {
        Entry e("plyrdtct", k.key);
        const PlayerDetectionFile& d = k.data;
        EXPECT_EQ(e.Degrees(), AngleOf(d.scanLimitRightDegrees));
        EXPECT_EQ(e.Degrees(), AngleOf(d.scanLimitLeftDegrees));
        ExpectVector(e.Vector(), d.sensorOffset, k.key);
        EXPECT_EQ(e.Long(), d.tadsRange);
        EXPECT_EQ(e.Long(), d.fcrRange);
        EXPECT_EQ(e.Long(), d.fcrMinRange);
        EXPECT_EQ(e.Degrees(), AngleOf(d.sweepRateDegrees));
        EXPECT_EQ(e.Degrees(), AngleOf(d.tadsHalfFieldDegrees));
        EXPECT_EQ(e.Degrees(), AngleOf(d.fcrHalfFieldDegrees));
        EXPECT_EQ(e.Byte(), d.sweepUp);
        EXPECT_EQ(e.Long(), d.reserved1);
        EXPECT_EQ(e.Long(), d.reserved2);
        EXPECT_EQ(e.Left(), 0);
        // The scan sector is symmetric about the nose, the radar's range
        // within the sight's and beyond its least range; the basic model
        // has no radar.
        EXPECT_EQ(d.scanLimitRightDegrees, -d.scanLimitLeftDegrees);
        // Made a std::string so that == compares characters and not addresses. The model without a
        // radar needs its own branch: its range of 0 could not lie beyond a least range of 0 or
        // more.
        if (std::string(k.key) == mkworld::kBasicDetection) {
            EXPECT_EQ(d.fcrRange, 0);
        } else {
            EXPECT_GT(d.fcrRange, d.fcrMinRange);
            EXPECT_LE(d.fcrRange, d.tadsRange);
        }
    }
    for (const auto& k : mkworld::HeliDetections()) {
        Entry e("nplydtct", k.key);
        const HeliDetectionFile& d = k.data;
        EXPECT_EQ(e.Long(), d.mastHeight);
        EXPECT_EQ(e.Long(), d.visualRange);
        EXPECT_EQ(e.Long(), d.radarRange);
        EXPECT_EQ(e.Long(), d.radarMinRange);
        EXPECT_EQ(e.Degrees(), AngleOf(d.visualHalfFieldDegrees));
        EXPECT_EQ(e.Degrees(), AngleOf(d.radarHalfFieldDegrees));
        EXPECT_EQ(e.Long(), d.scanInterval);
        EXPECT_EQ(e.Left(), 0);
        EXPECT_GT(d.scanInterval, 0) << "a helicopter that never scans never fights";
    }
    for (const auto& k : mkworld::GroundDetections()) {
        Entry e("gobjdtct", k.key);
        const GroundDetectionFile& d = k.data;
        EXPECT_EQ(e.Byte(), d.role) << k.key;
        EXPECT_EQ(e.Byte(), d.targetClass) << k.key;
        EXPECT_EQ(e.Long(), d.strength) << k.key;
        EXPECT_EQ(e.Long(), d.maxRange) << k.key;
        EXPECT_EQ(e.Long(), d.minRange) << k.key;
        EXPECT_EQ(e.Long(), d.horizonSlope) << k.key;
        EXPECT_EQ(e.Long(), d.scanInterval) << k.key;
        EXPECT_EQ(e.Long(), d.lockThreshold) << k.key;
        EXPECT_EQ(e.Long(), d.networkKey) << k.key;
        // Byte gives an unsigned value, so a stored -1 comes back as 255. The cast makes it -1
        // again before the comparison; without it a negative flag would never match.
        EXPECT_EQ(static_cast<int8_t>(e.Byte()), d.autonomous) << k.key;
        EXPECT_EQ(static_cast<int8_t>(e.Byte()), d.nightCapable) << k.key;
        EXPECT_EQ(e.Long(), d.visualRange) << k.key;
        EXPECT_EQ(e.Byte(), d.state) << k.key;
        EXPECT_EQ(e.Left(), 0) << k.key;
        // Role and state are both small codes from 0 to 3, and both are unsigned in the file, so
        // one upper limit is enough.
        EXPECT_LE(d.role, 3) << k.key;
        EXPECT_LE(d.state, 3) << k.key;
    }
    for (const auto& k : mkworld::JetDetections()) {
        Entry e("jplndtct", k.key);
        EXPECT_EQ(e.Long(), k.data.callDistance) << k.key;
        EXPECT_EQ(e.Long(), k.data.scanInterval) << k.key;
        EXPECT_EQ(e.Left(), 0) << k.key;
    }
}

// A site sees at least as far as its weapons reach, or they never fire at
// their range.
TEST_F(Components, GroundSensorsCoverTheirWeapons) {
    // Indexed by a station's weaponType below, so the order of this list is the numbering of the
    // weapon types.
    const std::vector<WeaponTypeFile> types = mkworld::WeaponTypes();
    // Pairs a sensor entry with the weapons it has to serve. The two SAM detections share one
    // weapons entry, so each must cover the same reach by itself.
    const struct {
        const char* detection;
        const char* weapons;
    } sites[] = {{mkworld::kTankDetection, mkworld::kTankWeapons},
                 {mkworld::kSamSiteDetection, mkworld::kSamSiteWeapons},
                 {mkworld::kScreenedSamDetection, mkworld::kSamSiteWeapons}};
    for (const auto& s : sites) {
        // Stays 0 when no detection entry has the key, so a misspelt key fails the range check for
        // a weapon with a reach above 0. The larger of the two sensor ranges counts, as either one
        // is enough to see a target.
        int32_t seen = 0;
        for (const auto& d : mkworld::GroundDetections())
            if (std::strcmp(d.key, s.detection) == 0) seen = std::max(d.data.maxRange, d.data.visualRange);
        for (const auto& w : mkworld::GroundWeapons()) {
            if (std::strcmp(w.key, s.weapons) != 0) continue;
            for (const WeaponStationFile& st : w.data.stations) {
                // A station without ammunition fires nothing, so the range of the type written
                // there sets no demand on the sensors.
                if (st.ammunition > 0) {
                    EXPECT_GE(seen, types[st.weaponType].maxRange) << s.detection;
                }
            }
        }
    }
}

// Helicopter and ground entries share the file wdat but not a layout. Both begin with chaff,
// flares and a station count, and only the helicopter's goes on after its stations.
TEST_F(Components, WeaponEntriesReadInTheModulesOrder) {
    for (const auto& k : mkworld::HeliWeapons()) {
        Entry e("wdat", k.key);
        const HeliWeaponsFile& w = k.data;
        EXPECT_EQ(e.Long(), w.chaff) << k.key;
        EXPECT_EQ(e.Long(), w.flares) << k.key;
        const int32_t count = e.Long();
        // Stops at a mismatch, because the loop below walks the data's stations while reading the
        // file's. With unequal counts the later fields would all be read from the wrong place.
        ASSERT_EQ(count, static_cast<int32_t>(w.stations.size())) << k.key;
        ASSERT_LE(count, kHeliWeaponStations) << k.key;
        // Kept in a variable for the two checks. The range check also refuses an entry with no
        // stations, as no index is below a count of 0.
        const int32_t selected = e.Long();
        EXPECT_EQ(selected, w.selectedStation) << k.key;
        EXPECT_TRUE(selected >= 0 && selected < count) << k.key;
        for (const WeaponStationFile& s : w.stations) {
            EXPECT_EQ(e.Byte(), s.weaponType) << k.key;
            EXPECT_EQ(e.Long(), s.ammunition) << k.key;
            ExpectVector(e.Vector(), s.mountOffset, k.key);
            // An index into the weapon types, so the number of types is itself already out of
            // range.
            EXPECT_LT(s.weaponType, mkworld::kWeaponTypes) << k.key;
            EXPECT_GE(s.ammunition, 0) << k.key;
        }
        EXPECT_EQ(e.Byte(), w.fireControlKind) << k.key;
        EXPECT_EQ(e.Long(), w.irJammerStrength) << k.key;
        EXPECT_EQ(e.Long(), w.radarJammerStrength) << k.key;
        ExpectVector(e.Vector(), w.dispenserOffset, k.key);
        const int32_t pattern = e.Long();
        EXPECT_EQ(pattern, w.dispenserValue) << k.key;
        EXPECT_TRUE(pattern >= 0 && pattern <= 5) << k.key << ": six ejection patterns";
        EXPECT_EQ(e.Left(), 0) << k.key;
    }
    for (const auto& k : mkworld::GroundWeapons()) {
        Entry e("wdat", k.key);
        const GroundWeaponsFile& w = k.data;
        EXPECT_EQ(e.Long(), w.chaff) << k.key;
        EXPECT_EQ(e.Long(), w.flares) << k.key;
        const int32_t count = e.Long();
        ASSERT_EQ(count, static_cast<int32_t>(w.stations.size())) << k.key;
        ASSERT_LE(count, kGroundWeaponStations) << k.key;
        // Last field before the stations, which end the ground entry: the Left check after them
        // would report any helicopter field written here by mistake.
        EXPECT_EQ(e.Long(), w.initialStation) << k.key;
        for (const WeaponStationFile& s : w.stations) {
            EXPECT_EQ(e.Byte(), s.weaponType) << k.key;
            EXPECT_EQ(e.Long(), s.ammunition) << k.key;
            ExpectVector(e.Vector(), s.mountOffset, k.key);
        }
        EXPECT_EQ(e.Left(), 0) << k.key;
    }
}

// The weapon reload and the mission's loadout substitution look every
// loadout code up; its letters decide the stores: inner pylons, outer
// pylons, 'S' Stingers on the wingtips; 'H' Hellfires, 'F' rockets.
TEST_F(Components, EveryLoadoutCodeHasItsStores) {
    // The last three letters match stations 1 to 3 by position, and station 0 is the gun. PHXY,
    // for example, wants type 6 at station 1, no ammunition at station 2 and no Stingers at
    // station 3.
    const char* codes[] = {"PHXY", "PFXY", "PFHY", "PFFY", "PHHY", "PHXS", "PFXS", "PFHS", "PFFS", "PHHS"};
    // Gives the weapon type for a pylon letter, or -1 for a letter such as X that means an empty
    // pylon.
    auto typeOf = [](char c) { return c == 'H' ? 6 : c == 'F' ? 5 : -1; };
    for (const char* code : codes) {
        // Held in a named vector because found points into it; the vector has to live until the
        // last check of this code. The loop below takes its elements by reference for the same
        // reason, as the address of a copy would be gone after each turn.
        const std::vector<mkworld::Keyed<HeliWeaponsFile>> all = mkworld::HeliWeapons();
        const HeliWeaponsFile* found = nullptr;
        for (const auto& k : all)
            if (std::strcmp(k.key, code) == 0) found = &k.data;
        ASSERT_NE(found, nullptr) << code;
        // Opened without reading a field, since the lookup of the key is what matters here; the
        // fields are compared in the test before this one.
        Entry e("wdat", code);  // in the file, too
        // Guards the fixed indexes 0 to 3 used from here on.
        ASSERT_EQ(found->stations.size(), 4u) << code;
        EXPECT_EQ(found->stations[0].weaponType, 21) << code << ": the chin gun (type 0 marks an empty station)";
        EXPECT_GT(found->stations[0].ammunition, 0) << code;
        for (int st = 1; st <= 2; ++st) {
            const int want = typeOf(code[st]);
            if (want < 0) {
                // For an empty pylon only the ammunition counts; the type written there is left
                // unchecked.
                EXPECT_EQ(found->stations[st].ammunition, 0) << code;
            } else {
                EXPECT_EQ(found->stations[st].weaponType, want) << code;
                EXPECT_GT(found->stations[st].ammunition, 0) << code;
            }
        }
        // Compares two truths, so it fails both ways: PHXS without loaded Stingers is wrong, and
        // so is PHXY with them.
        EXPECT_EQ(found->stations[3].weaponType == 8 && found->stations[3].ammunition > 0, code[3] == 'S') << code;
    }
}

TEST_F(Components, PlayerDamageEntryReadsInTheModulesOrder) {
    for (const auto& k : mkworld::PlayerDamages()) {
        Entry e("plyrdamg", k.key);
        const PlayerDamageFile& d = k.data;
        EXPECT_EQ(e.Long(), d.radius);
        for (int32_t x : d.halfExtents) EXPECT_EQ(e.Long(), x);
        EXPECT_EQ(e.Long(), d.originHeight);
        for (const PlayerSystemFile& s : d.systems) {
            EXPECT_EQ(e.Byte(), s.type);
            // The maximum is the system's full capacity for damage. It must be above 0, and the
            // starting damage must stay below it, or the system would begin the mission destroyed.
            const int32_t maximum = e.Long();
            EXPECT_EQ(maximum, s.maximum);
            EXPECT_GT(maximum, 0) << "a maximum of 0 counts as destroyed";
            EXPECT_EQ(e.Long(), s.damage);
            EXPECT_LT(s.damage, maximum);
            EXPECT_EQ(e.Long(), s.hitChance);
            // The chance runs from 1 to 128; 0 would make a system that is never hit.
            EXPECT_TRUE(s.hitChance > 0 && s.hitChance <= 128);
            const uint8_t category = e.Byte();
            EXPECT_EQ(category, s.category);
            EXPECT_LE(category, 5);
        }
        // The extras come after the whole run of systems, not one beside each system, so the two
        // loops cannot be merged.
        for (const PlayerDamageExtraFile& x : d.extras) {
            EXPECT_EQ(e.Byte(), x.byte);
            for (int32_t v : x.values) EXPECT_EQ(e.Long(), v);
        }
        EXPECT_EQ(e.Left(), 0);
    }
}

// The cockpit entry read the way the cockpit load reads it: header strings,
// then sections each opened by the marker 666, their counts within the
// record's tables.
TEST_F(Components, CockpitEntryReadsSectionBySection) {
    for (const auto& k : mkworld::Cockpits()) {
        const CockpitFile& c = k.data;
        // Decides the layout as well as the look. A variant other than 0 leaves out the position
        // in the RWR section, adds an upfront section and describes two mfds instead of one.
        const bool second = c.variant != 0;
        Entry e("plyrcpit", k.key);
        // These four strings are read only to get past them; their contents are not compared.
        for (int i = 0; i < 4; ++i) e.String();
        for (const std::string& s : c.sideViews) EXPECT_EQ(e.String(), s);
        EXPECT_EQ(e.Long(), c.sideViewBufferBytes);
        e.String();
        for (const std::string& f : c.fonts) {
            const std::string font = e.String();
            EXPECT_EQ(font, f);
            // Fonts load with the entry: they must be in the Font directory.
            EXPECT_TRUE(fs::is_regular_file("../data/fonts/" + font + ".fnt")) << font;
        }
        EXPECT_EQ(static_cast<int8_t>(e.Byte()), c.variant);
        EXPECT_EQ(e.Long(), c.flightPathLimit);
        for (int i = 0; i < 4; ++i) e.Long();
        EXPECT_EQ(e.Long(), c.fullViewCentre.x);
        EXPECT_EQ(e.Long(), c.fullViewCentre.y);
        EXPECT_EQ(e.Long(), c.panelViewCentre.x);
        EXPECT_EQ(e.Long(), c.panelViewCentre.y);
        // Reads one number from the shared cursor and expects the marker. When a section is longer
        // or shorter than its reader thinks, the first failure names the section after it, which
        // tells where to look.
        auto marker = [&](const char* section) { EXPECT_EQ(e.Long(), kCockpitSectionMarker) << section; };

        marker("Regions");
        const int32_t regions = e.Long();
        // Checked before it is used as a loop bound, since a count read from the wrong place could
        // be huge and run the reads far past the entry.
        ASSERT_TRUE(regions >= 0 && regions <= kCockpitRegionsMax);
        // Three numbers for each region, passed over without being compared.
        for (int i = 0; i < 3 * regions; ++i) e.Long();
        marker("IHADSS COLORS");
        for (const auto& rgb : c.colours)
            for (uint8_t v : rgb) {
                EXPECT_EQ(e.Byte(), v);
                EXPECT_LT(v, 64) << "6-bit colour";
            }
        marker("Dials");
        const int32_t dials = e.Long();
        ASSERT_EQ(dials, static_cast<int32_t>(c.dials.size()));
        const int32_t steps = e.Long();
        // The step count applies to all the dials and comes once, between their number and the
        // first dial.
        EXPECT_TRUE(steps > 0 && steps <= 64);
        for (const CockpitDial& d : c.dials) {
            // The leading byte of a dial is only held to its limit of 6, while the fields after it
            // are compared with the data.
            EXPECT_LE(e.Byte(), 6);
            EXPECT_EQ(e.Long(), d.x);
            EXPECT_EQ(e.Long(), d.y);
            EXPECT_EQ(e.Long(), d.radius);
            EXPECT_EQ(e.Long(), d.colour);
            EXPECT_EQ(e.Long(), d.fullScale);
            EXPECT_EQ(e.Long(), d.startStep);
        }
        marker("text");
        // From here on, each count must equal the data's before its loop runs, for the loop
        // follows the data while the cursor follows the file.
        ASSERT_EQ(e.Long(), static_cast<int32_t>(c.texts.size()));
        for (const CockpitText& t : c.texts) {
            EXPECT_EQ(e.Byte(), t.index);
            EXPECT_LE(t.index, 10);
            // The fields are listed in file order, and the loop reads one number for each.
            // Reordering the list would break the test even with the data unchanged.
            for (int32_t v : {t.x, t.y, t.colour, t.kept}) EXPECT_EQ(e.Long(), v);
        }
        marker("bars");
        ASSERT_EQ(e.Long(), static_cast<int32_t>(c.bars.size()));
        for (const CockpitBar& b : c.bars) {
            EXPECT_EQ(e.Byte(), b.index);
            for (int32_t v : {b.x, b.y, b.colour, b.kept[0], b.kept[1]}) EXPECT_EQ(e.Long(), v);
        }
        marker("lights");
        ASSERT_EQ(e.Long(), static_cast<int32_t>(c.lights.size()));
        for (const CockpitLight& l : c.lights) {
            EXPECT_EQ(e.Byte(), l.index);
            EXPECT_LE(l.index, 11);
            for (int32_t v : {l.x, l.y, l.x640, l.y640}) EXPECT_EQ(e.Long(), v);
        }
        marker("RWR");
        // Variant 0 alone stores a scope position here; for the others the next marker follows the
        // RWR marker at once.
        if (!second) {
            EXPECT_EQ(e.Long(), c.rwrScope.x);
            EXPECT_EQ(e.Long(), c.rwrScope.y);
        }
        marker("ladders");
        // This count is a single byte, as it is for the symbol texts and the misc symbols, while
        // the sections before it use a full number. Reading it as a Long would swallow the start
        // of the first ladder.
        ASSERT_EQ(static_cast<int8_t>(e.Byte()), static_cast<int8_t>(c.ladders.size()));
        for (const CockpitLadder& l : c.ladders) {
            EXPECT_EQ(e.Byte(), l.index);
            for (int32_t v : {l.x, l.y, l.aux}) EXPECT_EQ(e.Long(), v);
            ASSERT_EQ(e.Long(), static_cast<int32_t>(l.lines.size()));
            // Each line takes four numbers, so a ladder of 3 lines moves the cursor by 12. They
            // are skipped, but their total must be right for the two fields after them.
            for (size_t i = 0; i < 4 * l.lines.size(); ++i) e.Long();
            EXPECT_EQ(e.Long(), l.aux2);
            EXPECT_EQ(e.Long(), l.modeMask);
        }
        marker("IHADS texts");
        ASSERT_EQ(static_cast<int8_t>(e.Byte()), static_cast<int8_t>(c.symbolTexts.size()));
        for (const CockpitSymbolText& t : c.symbolTexts) {
            EXPECT_EQ(e.Byte(), t.index);
            EXPECT_LE(t.index, 11);
            for (int32_t v : {t.x, t.y, t.modeMask}) EXPECT_EQ(e.Long(), v);
        }
        marker("misc");
        ASSERT_EQ(static_cast<int8_t>(e.Byte()), static_cast<int8_t>(c.symbols.size()));
        for (const CockpitSymbol& s : c.symbols) {
            EXPECT_EQ(e.Byte(), s.index);
            for (int32_t v : {s.x, s.y, s.cue}) EXPECT_EQ(e.Long(), v);
            ASSERT_EQ(e.Long(), static_cast<int32_t>(s.lines.size()));
            for (size_t i = 0; i < 4 * s.lines.size(); ++i) e.Long();
            EXPECT_EQ(e.Long(), s.shape);
            EXPECT_EQ(e.Long(), s.modeMask);
        }
        if (second) {
            marker("upfront");
            // Counts pairs: n entries take 2 * n numbers.
            const int32_t n = e.Long();
            ASSERT_TRUE(n >= 0 && n <= kCockpitUpfrontMax);
            for (int i = 0; i < 2 * n; ++i) e.Long();
        }
        marker("Art Horizon");
        for (int32_t v : c.artHorizon) EXPECT_EQ(e.Long(), v);
        marker("mfds");
        // One screen's numbers for variant 0, two for the others, with no count in the file to say
        // which.
        for (int m = 0; m < (second ? 2 : 1); ++m)
            for (int32_t v : c.mfd[m]) EXPECT_EQ(e.Long(), v);
        // FCR 9, not used 6, TADS 11 + 2, weapons 12 + 16 + 8 + 6 pairs + 1,
        // SYS 11 + 36, engine 3 + 7 + 7 pairs + 1.
        const int rest = 9 + 6 + 13 + 12 + 2 * (16 + 8 + 6) + 1 + 11 + 36 + 3 + 2 * 14 + 1;
        // The sum above comes to 180 numbers. The first 179 are passed over so that the last one,
        // the divisor, can be compared; the Left check after it confirms the tally. A change to
        // any of these screens has to be carried into the sum.
        for (int i = 0; i < rest - 1; ++i) e.Long();
        EXPECT_EQ(e.Long(), c.engineBarDivisor);
        EXPECT_EQ(e.Left(), 0);
    }
}

// Radio entries only have to be there: their data is never read.
TEST_F(Components, RadioEntriesAreThere) {
    for (const char* key : mkworld::RadioKeys()) {
        Entry e("rdio", key);
        // The open finds the key, and nothing left to read shows that the entry is empty.
        EXPECT_EQ(e.Left(), 0) << key;
    }
    for (const char* key : mkworld::PlayerRadioKeys()) {
        Entry e("plyrrdio", key);
        EXPECT_EQ(e.Left(), 0) << key;
    }
}

// Every key the demo mission names is in the file its kind's create reads;
// a missing one would stop the mission load with fatal error 101.
TEST_F(Components, EveryDemoKeyIsInItsFile) {
    // Pairs each key with the file it is looked up in. A key added to the demo mission needs a row
    // here to be covered.
    const struct {
        const char* key;
        const char* file;  // null: the component reads no file
    } keys[] = {
        {mkworld::kHelicopterLook, "appr"},        {mkworld::kGunshipLook, "appr"},
        {mkworld::kTankLook, "appr"},              {mkworld::kSamSiteLook, "appr"},
        {mkworld::kBunkerLook, "appr"},            {mkworld::kPlayerMovement, "helimdat"},
        {mkworld::kPlayerWeapons, "wdat"},         {mkworld::kPlayerDamage, "plyrdamg"},
        {mkworld::kPlayerRadio, "plyrrdio"},       {mkworld::kPlayerCockpit, "plyrcpit"},
        {mkworld::kPlayerDetection, "plyrdtct"},   {mkworld::kWingmanMovement, "helimdat"},
        {mkworld::kGunshipMovement, "helimdat"},   {mkworld::kWingmanWeapons, "wdat"},
        {mkworld::kGunshipWeapons, "wdat"},        {mkworld::kHelicopterDamage, "damg"},
        {mkworld::kHelicopterRadio, "rdio"},       {mkworld::kHelicopterDetection, "nplydtct"},
        {mkworld::kTankMovement, "mgobmdat"},      {mkworld::kSamSiteMovement, nullptr},
        {mkworld::kTankWeapons, "wdat"},           {mkworld::kSamSiteWeapons, "wdat"},
        {mkworld::kTankDamage, "damg"},            {mkworld::kSamSiteDamage, "damg"},
        {mkworld::kBunkerDamage, "damg"},          {mkworld::kGroundRadio, "rdio"},
        {mkworld::kFlakDamage, "damg"},            {mkworld::kTruckLook, "appr"},
        {mkworld::kTankDetection, "gobjdtct"},     {mkworld::kSamSiteDetection, "gobjdtct"},
        {mkworld::kScreenedSamDetection, "gobjdtct"},
    };
    for (const auto& k : keys) {
        // A component that reads no file has nothing to look up, and building a path from the null
        // would not be valid.
        if (!k.file) continue;
        const std::string path = std::string("../data/iff/") + k.file + ".iff";
        // Stops before the form is loaded, so this early return leaves nothing open.
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        // Goes to the file directly instead of through Entry, so that a missing key shows as a
        // null chunk and a failure with its name, and the keys after it are still tried.
        IffForm form = iffLoadForm(path.c_str());
        const IffChunk found = iffFindChunk(LegoKeyOf(k.key).text, iffOpenForm(form), form);
        EXPECT_NE(found.data, nullptr) << k.key << " not in " << k.file;
        iffCloseForm(&form);
    }
}

TEST_F(Components, AeroTableIsInBinAndReadsBack) {
    const std::string bytes = ReadFile(mkworld::kAeroTableFile);
    // Also stops an absent file, which reads as an empty string, before bytes are picked out by
    // index below.
    ASSERT_EQ(bytes.size(), kAeroBytes);
    AeroTable t{};
    std::string error;
    ASSERT_TRUE(AeroTableRead(bytes, &t, &error)) << error;
    const AeroTable want = mkworld::DemoAeroTable();
    for (int n = 0; n < kAeroWords; ++n) EXPECT_EQ(t.words[n], want.words[n]) << "word " << n;
    // Word 0 little-endian at byte 0: the thrust of 2.0 (0x40000000).
    EXPECT_EQ(static_cast<uint8_t>(bytes[3]), 0x40);
    // Built with a length because the bytes are zeros: a plain literal of zeros would convert to
    // an empty string and never match.
    EXPECT_EQ(bytes.substr(0, 3), std::string(3, '\0'));
    // Hover at half collective; the speed scale is the type's top speed.
    EXPECT_FLOAT_EQ(1.0f / t.Float(AERO_THRUST), 0.5f);
    // Both sides are 16.16 numbers taken from the same type record, so they must agree exactly.
    // Changing the type's top speed means writing the table again.
    EXPECT_EQ(t.Fix(AERO_SPEED_SCALE), mkworld::HelicopterTypes()[0].speedLimits.y);
    // Stabilising terms oppose the motion; the forward cyclic force (negative
    // on the model's forward axis) pitches the nose down through a positive arm.
    for (int w : {AERO_ROLL_DAMPING, AERO_PITCH_DAMPING, AERO_YAW_DAMPING, AERO_PENDULUM, AERO_SIDE_FORCE})
        EXPECT_LT(t.Float(w), 0.0f) << "word " << w;
    EXPECT_GT(t.Float(AERO_PITCH_ARM), 0.0f);
    // The upper and lower load limits must lie on either side of 1.0, the load of steady level
    // flight.
    EXPECT_GT(t.Fix(AERO_LOAD_UPPER), kFixOne);
    EXPECT_LT(t.Fix(AERO_LOAD_LOWER), kFixOne);
    // Translational lift peaks between standing still and full speed.
    EXPECT_EQ(t.Lookup(AERO_LIFT_TABLE, 0.0f), 0.0f);
    // A value at 0.3 above the one at full speed, together with the zero at standstill, puts the
    // peak somewhere between the two ends.
    EXPECT_GT(t.Lookup(AERO_LIFT_TABLE, 0.3f), t.Lookup(AERO_LIFT_TABLE, 1.0f));
    EXPECT_FLOAT_EQ(t.Lookup(AERO_LIFT_TABLE, 0.25f), 0.135f);
}

// A position far beyond the table (a tiny step) gives the table's end
// values, never a wild index.
TEST(AeroTableLookup, FarOutsideTheTableGivesItsEnds) {
    AeroTable t{};
    const float values[] = {1.0f, 2.0f, 2.0f, 4.0f, 4.0f};   // flat at both ends
    // Looking up 1.0 with this step means going 1e30 steps along, far more than an int holds. The
    // position has to be limited before it becomes an index, as such a conversion is undefined in
    // C++.
    ASSERT_TRUE(t.SetTable(AERO_LIFT_TABLE, 0.0f, 1e-30f, values, 5));
    EXPECT_FLOAT_EQ(t.Lookup(AERO_LIFT_TABLE, 1.0f), 4.0f);
    ASSERT_TRUE(t.SetTable(AERO_LIFT_TABLE, 0.0f, 0.5f, values, 5));
    EXPECT_FLOAT_EQ(t.Lookup(AERO_LIFT_TABLE, 1e30f), 4.0f);
    // With steps of 0.5 from 0, the value 2.0 stands at 1.0 and 4.0 at 1.5, so 1.25 is halfway and
    // gives 3.0. This shows that the limiting leaves ordinary lookups alone.
    EXPECT_FLOAT_EQ(t.Lookup(AERO_LIFT_TABLE, 1.25f), 3.0f);
}

TEST(AeroTableRead, RefusesWhatTheModelCannotUse) {
    const std::string good = AeroTableImage(mkworld::DemoAeroTable());
    // Returns a copy of the good image with one word replaced, so each case differs from a valid
    // table in that word alone.
    auto with = [&](int word, uint32_t value) {
        std::string b = good;
        // Lowest byte first, as the file stores its words: for 0x40000000 the bytes are 00 00 00
        // 40.
        for (int i = 0; i < 4; ++i) b[static_cast<size_t>(4 * word + i)] = static_cast<char>(value >> (8 * i));
        return b;
    };
    // Copies the bits of the float unchanged. A cast would convert the value instead: 2.0 would
    // become the integer 2, not 0x40000000.
    auto floatBits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    // Float words go through floatBits, while counts and fixed-point words are given as integers.
    // A negative fixed-point value is cast to its two's complement: -0x10000, or -1.0, is stored
    // as 0xFFFF0000.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"short file", good.substr(0, kAeroBytes - 1)},
        {"long file", good + '\0'},
        {"one-value table", with(AERO_LIFT_TABLE, 1)},
        {"table past its 25 words", with(AERO_INFLOW_TABLE, kAeroTableMaxValues + 1)},
        {"zero step", with(AERO_LIFT_TABLE + 2, 0)},
        {"negative step", with(AERO_INFLOW_TABLE + 2, floatBits(-0.1f))},
        {"steps past the largest float", with(AERO_LIFT_TABLE + 2, floatBits(1e38f))},
        {"no thrust", with(AERO_THRUST, 0)},
        {"zero ground balance", with(AERO_GROUND_BALANCE, 0)},
        // Any word the model reads, not only the divisors: a NaN damping word
        // crashed the parked helicopter at its first frame.
        {"NaN pitch damping", with(AERO_PITCH_DAMPING, floatBits(std::nanf("")))},
        {"infinite weight", with(AERO_WEIGHT, floatBits(INFINITY))},
        {"NaN hover-hold gain", with(AERO_HOLD_SPEED_GAIN, floatBits(std::nanf("")))},
        {"NaN in the inflow table", with(AERO_INFLOW_TABLE + 5, floatBits(std::nanf("")))},
        {"side force beyond a million", with(AERO_SIDE_FORCE, floatBits(-2e6f))},
        {"zero speed scale", with(AERO_SPEED_SCALE, 0)},
        {"reversed load limits", with(AERO_LOAD_UPPER, static_cast<uint32_t>(-0x10000))},
        {"negative touchdown weight", with(AERO_TOUCHDOWN_FORWARD, static_cast<uint32_t>(-1))},
        {"negative ground-effect height", with(AERO_GROUND_HEIGHT, static_cast<uint32_t>(-1))},
    };
    for (const auto& c : cases) {
        // A fresh table and message for each case, so nothing from an earlier refusal can satisfy
        // the checks.
        AeroTable t{};
        std::string error;
        EXPECT_FALSE(AeroTableRead(c.bytes, &t, &error)) << c.what;
        // rfind with start 0 can only match at the beginning, so this asks that the message open
        // with the file's name. A refusal that leaves the message empty fails here.
        EXPECT_EQ(error.rfind("ZU64AERO.DAT", 0), 0u) << c.what << ": " << error;
    }
    // A NaN past a table's count, in the words the model never reads, is no fault.
    {
        AeroTable t{};
        // Aims at the last word of the table's block, beyond the values its count covers. The null
        // shows that a caller may leave out the message when the table is accepted.
        EXPECT_TRUE(AeroTableRead(with(AERO_INFLOW_TABLE + kAeroTableWords - 1, floatBits(std::nanf(""))), &t, nullptr));
    }
    AeroTable t{};
    // The image without changes must be accepted; otherwise the refusals above could come from the
    // base image and not from the word each case alters.
    EXPECT_TRUE(AeroTableRead(good, &t, nullptr));
}

}  // namespace
