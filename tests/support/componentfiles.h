// Component data files for tests that build objects from mission records:
// every file a kind builder's components read, each with an entry for every
// key the test's records use, and the aero table in the working directory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "legos/damage/plyrdamgdata.h"
#include "tests/support/cockpitfile.h"
#include "legos/legowrite.h"
#include "legos/mcontrol/aerotable.h"
#include "tools/mkworld/components.h"

namespace componentfiles {

// The collision box every "DAMG" entry gives (damg.iff and plyrdamg.iff).
constexpr int32_t kRadius = 700;
constexpr int32_t kHalfExtents[3] = {300, 600, 200};
constexpr int32_t kOriginHeight = 150;
// The jets' clearance in jplnmdat.iff, in metres.
constexpr int32_t kJetClearanceMetres = 100;

inline bool WriteBytes(const std::string& path, const std::string& bytes) { return WriteTestFile(path, bytes); }

// An entry whose fields all read as zero, long enough for any module.
inline LegoEntryWriter Zeros() {
    LegoEntryWriter w;
    for (int i = 0; i < 64; ++i) w.Long(0);
    return w;
}

inline LegoEntryWriter DamageBox() {
    LegoEntryWriter w;
    w.Long(kRadius).Long(kHalfExtents[0]).Long(kHalfExtents[1]).Long(kHalfExtents[2]).Long(kOriginHeight);
    w.Long(100).Long(0).Byte(1).Byte(0);
    for (int i = 0; i < 64; ++i) w.Long(0);
    return w;
}

// The player's box with nine undamaged systems of 100 points.
inline LegoEntryWriter PlayerDamageBox() {
    PlayerDamageFile d{};
    d.radius = kRadius;
    for (int i = 0; i < 3; ++i) d.halfExtents[i] = kHalfExtents[i];
    d.originHeight = kOriginHeight;
    for (int i = 0; i < kPlayerSystems; ++i) d.systems[i] = PlayerSystemFile{static_cast<uint8_t>(i), 100, 0, 16, 0};
    return PlayerDamageEntry(d);
}

inline LegoEntryWriter JetMovement() {
    LegoEntryWriter w;
    w.Vector(FixVector{0, 20000 << 16, 0}).Long(0).Long(0).Degrees(10 << 16).Long(kJetClearanceMetres);
    return w;
}

// Writes the files into `dir` (with its trailing '/'); `keys` are the keys
// the records use, besides the loadout codes that the player's and wingman's
// weapon keys become. False with the reason on a failure.
inline bool Write(const std::string& dir, const std::vector<std::string>& keys, std::string* error) {
    static const char* const kFiles[] = {"appr",     "damg",     "plyrdamg", "weapdamg", "helimdat", "mgobmdat",
                                         "jplnmdat", "wdat",     "rdio",     "plyrrdio", "plyrcpit", "plyrdtct",
                                         "nplydtct", "gobjdtct", "jplndtct"};
    static const char* const kLoadouts[] = {"PHXY", "PFXY", "PFHY", "PFFY", "PHHY",
                                            "PHXS", "PFXS", "PFHS", "PFFS", "PHHS"};
    for (const char* file : kFiles) {
        const std::string name = file;
        std::vector<LegoFileEntry> entries;
        std::vector<std::string> all = keys;
        if (name == "wdat")
            for (const char* k : kLoadouts) all.emplace_back(k);
        for (const std::string& k : all) {
            bool repeated = false;
            for (const LegoFileEntry& e : entries) repeated |= e.key == k;
            if (repeated) continue;
            LegoEntryWriter w = Zeros();
            if (k == "DAMG" && name == "damg") w = DamageBox();
            if (k == "DAMG" && name == "plyrdamg") w = PlayerDamageBox();
            if (name == "jplnmdat") w = JetMovement();
            if (name == "plyrcpit") w = CockpitEntry(TestCockpitEntry(1));
            entries.push_back(LegoFileEntry{k, w});
        }
        std::string image;
        if (!LegoDataFileImage(entries, &image, error)) return false;
        if (!WriteBytes(dir + name + ".iff", image)) {
            if (error) *error = "cannot write " + dir + name + ".iff";
            return false;
        }
    }
    if (!WriteCockpitSupportFiles()) {
        if (error) *error = "cannot write the cockpit's font and GCLUT.LUT";
        return false;
    }
    if (!WriteBytes("ZU64AERO.DAT", AeroTableImage(mkworld::DemoAeroTable()))) {
        if (error) *error = "cannot write ZU64AERO.DAT";
        return false;
    }
    return true;
}

}  // namespace componentfiles
