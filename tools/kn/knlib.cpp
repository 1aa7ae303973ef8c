/*
 * Turns a command line into the control block that starts a mission, and turns the block that
 * comes back into words for the player. ParseOptions settles the mission name, identifier, loadout
 * and variant, and BuildControlBlock copies them into a fresh block. ReadMissionFacts walks a
 * mission file's chunks and gathers the route for PlanRoute, the flow chunk for FlowOutcome and
 * the group names and sides for DescribeResult. PlanRoute has to come after BuildControlBlock,
 * which resets the whole block. Results travel through arguments and return values, and no
 * function here keeps changing state between calls.
 */
#include "tools/kn/knlib.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "god/flow.h"
#include "host/host.h"

namespace kn {

// Only a to z change, whatever the locale; digits, punctuation and bytes above 0x7F pass through,
// so the length stays the same.
std::string Upper(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

namespace {

bool EndsWithNoCase(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    // The length test has to come first: without it the subtraction would wrap for a string
    // shorter than the tail, and substr would throw.
    return s.size() >= n && Upper(s.substr(s.size() - n)) == Upper(tail);
}

// A whole string of decimal digits (no sign, no blanks) that fits below limit.
bool ParseDigits(const std::string& s, int32_t limit, int32_t* value) {
    // Nine digits reach at most 999999999, which fits an int32_t, so the loop below cannot
    // overflow. Leading zeros count towards the nine.
    if (s.empty() || s.size() > 9) return false;
    int32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // The limit itself is refused, and *value is written only on success, so a caller's earlier
    // value survives a failed parse.
    if (v >= limit) return false;
    *value = v;
    return true;
}

// Any count of digits names the file the program forms from the number
// (camp1 is CAMP001).
struct MissionFamily {
    // Written in capitals because ClassifyMission compares it with a name it has already put
    // through Upper.
    const char* prefix;
    int32_t type;
};
constexpr MissionFamily kFamilies[] = {
    {"CAMP", kTypeCampaign},
    {"HIST", kTypeHistoric},
    {"TUT", kTypeTutorial},
};

// Expects the type bits alone: the caller masks the mission number off first, or no numbered
// mission would match.
bool KnownType(int32_t type) {
    return type == kTypeTutorial || type == kTypeHistoric || type == kTypeCampaign || type == kTypeQuick ||
           type == kTypeRandom;
}

// The width is a minimum, filled with zeros: CAMP, 3 and 7 give CAMP007, while 1234 keeps all four
// digits and gives CAMP1234.
std::string FormatName(const char* prefix, int width, int32_t number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%0*d", prefix, width, static_cast<int>(number));
    return buf;
}

// Lowest byte first whatever the machine's own order: 0x3002 is stored as 02 30 00 00. Going
// through uint32_t keeps the shifts free of the sign bit.
void PutLE32(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// The program's exit codes that carry a result.
constexpr int kExitMissionEnded = 3;
constexpr int kExitPlayerQuit = 4;

// A bounded little-endian reader over one chunk's data: a read past the end
// fails and every later read fails too.
class Reader {
public:
    // The bytes are borrowed, not copied, so they must outlive the reader.
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    uint8_t U8() {
        // A failed read gives 0, which looks like a stored 0. Callers must ask ok() before they
        // trust a value, though they may do so once after a run of reads.
        if (!Take(1)) return 0;
        return p_[at_ - 1];
    }
    int32_t I32() {
        if (!Take(4)) return 0;
        // Take has already moved the position past the four bytes, so they lie just behind it.
        const uint8_t* b = p_ + at_ - 4;
        return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                    static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    void Skip(size_t k) { Take(k); }
    // Reads up to a zero byte and steps over it, so an empty string still uses one byte. If no
    // zero byte is left in the data, the reader fails and an empty string comes back.
    std::string Str() {
        if (!ok_) return {};
        for (size_t i = at_; i < n_; ++i) {
            if (p_[i] != 0) continue;
            std::string s(reinterpret_cast<const char*>(p_ + at_), i - at_);
            at_ = i + 1;
            return s;
        }
        ok_ = false;
        return {};
    }

private:
    bool Take(size_t k) {
        // The position never passes the end, so the subtraction cannot wrap, whereas adding k to
        // the position could. A failed take leaves the position where it was.
        if (!ok_ || n_ - at_ < k) return ok_ = false;
        at_ += k;
        return true;
    }
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

// Compares exactly four bytes, since a chunk's name has no terminator. Each listed name must
// therefore have four characters, and a shorter one is padded with a blank, as in "END ".
bool IdIs(const uint8_t* id, std::initializer_list<const char*> ids) {
    for (const char* s : ids)
        if (std::memcmp(id, s, 4) == 0) return true;
    return false;
}

// The mission's route as the program reads it from IMSN when the mission is
// named: a title, seven words, then up to 16 points until a type of 255. A
// point cut short ends the route before it.
void ReadRoute(const uint8_t* data, size_t size, MissionFacts* facts) {
    Reader r(data, size);
    r.Str();
    r.Skip(7 * 2);
    // Too short for the title and the words, the chunk leaves hasRoute false, and ReadMissionFacts
    // will try the next IMSN chunk if there is one.
    if (!r.ok()) return;
    int n = 0;
    while (n < kMissionWaypointCount) {
        const uint8_t type = r.U8();
        // U8 gives 0 at the end of the data, which would pass for a point of type 0, so ok() is
        // asked before the type is believed.
        if (!r.ok() || type == 255) break;
        MissionWaypoint p{};
        p.kind = type;
        p.x = r.I32();
        p.y = r.I32();
        p.z = r.I32();
        const std::string name = r.Str();
        p.value = r.I32();
        // One test after the whole point covers every read above it, so a half-read point is never
        // stored.
        if (!r.ok()) break;
        // A name longer than the field is cut and still gets its terminator.
        std::snprintf(p.name, sizeof p.name, "%s", name.c_str());
        facts->route[n++] = p;
    }
    // Set even when no point was read: a route of zero points is still a route, and PlanRoute then
    // marks every point of the block unused.
    facts->hasRoute = true;
    facts->routeCount = n;
}

// An object record's group and the side and name of its unit: the head the
// object kinds read (type, position, orientation, component keys, movement)
// is passed over as the data builder writes it, then the common tail.
void ReadObjectRecord(const uint8_t* id, const uint8_t* data, size_t size, MissionFacts* facts) {
    // The fields have no offsets of their own: each string's length decides where the next field
    // starts. One read too many or too few shifts everything after it, so the order and the
    // conditions below must match the record's layout exactly.
    Reader r(data, size);
    r.U8();
    for (int i = 0; i < 6; ++i) r.I32();
    r.Str();   // appearance
    // These kinds share one head, and MGOB joins them below; the other kinds have a shorter head
    // or none.
    const bool heliLike = IdIs(id, {"PLYA", "PLYL", "WNGA", "WNGL", "HELI"});
    if (heliLike || IdIs(id, {"MGOB"})) {
        r.Str();
        r.U8();
        r.I32();
        // The movement reads at most 16 waypoints; the tail follows them.
        const int32_t n = r.I32();
        // A negative count reads no waypoints. If the data ends inside the list, the remaining
        // reads fail and the test before the group is used drops the record.
        for (int32_t i = 0; i < n && i < 16; ++i) {
            r.I32();
            r.I32();
            r.I32();
        }
    } else if (IdIs(id, {"SGOB"})) {
        r.Str();
        r.U8();
        r.I32();
    } else if (IdIs(id, {"JPLN"})) {
        r.Str();
        r.U8();
    }
    const bool igob = IdIs(id, {"IGOB"});
    // An IGOB has no weapons, radio or detection string, and a JPLN has all but the radio. The
    // damage string is read for every kind.
    if (!igob) r.Str();                              // weapons
    r.Str();                                         // damage
    if (!igob && !IdIs(id, {"JPLN"})) r.Str();      // radio
    if (IdIs(id, {"PLYA", "PLYL"})) r.Str();        // cockpit
    if (!igob) r.Str();                              // detection
    r.U8();
    const int side = r.U8();
    const std::string name = r.Str();
    for (int i = 0; i < 5; ++i) r.I32();   // creation, deletion, activation, radius, score
    // A stored 0x0104 is group 4 with a map flag set.
    const int32_t group = r.I32() & 0xFF;   // flags for the map sit above the low byte
    // Nothing has been written to facts so far, so a record that is cut short or names a group
    // past the last leaves no trace.
    if (!r.ok() || group >= kGroupCount) return;
    MissionGroup& g = facts->groups[group];
    // The first unit gives the group its side and a unit of the same side leaves it so. A unit of
    // another side turns it to mixed, and from then on it stays mixed.
    g.side = g.side == kSideNone || g.side == side ? side : kSideMixed;
    // Each name is kept once, in the order of the file, and unnamed units add nothing to the list.
    bool known = false;
    for (const std::string& have : g.names) known = known || have == name;
    if (!known && !name.empty()) g.names.push_back(name);
}

// Builds the file name from the two halves of the identifier: 0x3002 gives CAMP002, and campaign
// number 0 gives CAMP001. A quick mission or an unknown type gives an empty string, meaning there
// is no file to name.
std::string NameFromIdentifier(int32_t id) {
    const int32_t number = id & kMissionNumberMask;
    switch (id & kMissionTypeMask) {
    case kTypeTutorial: return FormatName("TUT", 2, number);
    case kTypeHistoric: return FormatName("HIST", 3, number);
    case kTypeCampaign: return FormatName("CAMP", 3, number == 0 ? 1 : number);
    case kTypeRandom: return "RANDMISN";
    default: return {};
    }
}

// "2 of group 4 (Tank 1, Tank 2)": a count with the names the tree gives its
// units. Fewer counted than the group has names, the names are those it was
// counted among, not the fallen: "1 of group 20 (1 of Viper 1, Viper 2)".
std::string GroupCount(int group, int32_t count, const MissionFacts* facts) {
    std::string out = std::to_string(count) + " of group " + std::to_string(group);
    // Without facts, or for a group with no named units, the bare count is all there is to say.
    if (!facts || facts->groups[group].names.empty()) return out;
    const std::vector<std::string>& all = facts->groups[group].names;
    std::string names;
    for (const std::string& n : all) names += (names.empty() ? "" : ", ") + n;
    // The test for a count above 0 has to come before the cast, or a negative count would turn
    // into a huge size. A count of 0, or one that covers all the names, prints the list without
    // the "1 of".
    if (count > 0 && static_cast<size_t>(count) < all.size()) names = std::to_string(count) + " of " + names;
    return out + " (" + names + ")";
}

}  // namespace

// Sorts a name in steps: refuse what can name no file, then read a leading digit as an identifier,
// then try the known file names, and call the rest Other. *id is written only for Number and File,
// and *error only for Invalid.
MissionKind ClassifyMission(const std::string& name, int32_t* id, std::string* error) {
    if (name.empty()) {
        *error = "--mission needs a name";
        return MissionKind::Invalid;
    }
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) {
            *error = "mission name '" + name + "' holds a blank or a character that is not printable ASCII";
            return MissionKind::Invalid;
        }
    }
    // The program finds a mission or a recording by its DOS name from the
    // tree's folders, cut at the first dot that no folder follows: a path of
    // this machine, or a name that cut leaves empty, names no file at all.
    const size_t dot = name.find('.');
    // ".rcd" is cut at its first character and leaves nothing, while in "..\x" a folder follows
    // the dot, so the name is not cut there.
    const bool cutToNothing = dot == 0 && name.find('\\') == std::string::npos;
    if (name.find('/') != std::string::npos || cutToNothing) {
        *error = "'" + name +
                 "' is a path, not a mission's name: --mission takes the name of one of the tree's missions or "
                 "recordings (kn --help lists the missions)";
        return MissionKind::Invalid;
    }

    // A leading digit settles it: the name must be an identifier or it is refused, and it never
    // falls through to the file names.
    if (name[0] >= '0' && name[0] <= '9') {
        errno = 0;
        char* end = nullptr;
        // Base 0 lets the prefix choose the base, so 0x3002 and 12290 are the same mission, and a
        // leading 0 without the x means octal.
        const long v = std::strtol(name.c_str(), &end, 0);
        // errno catches a number too large for a long, and *end catches trailing characters such
        // as the z in 0x3002z. The range test must come before the cast to int32_t so that no bits
        // are lost.
        if (errno != 0 || *end != '\0' || v < 0 || v > 0xFFFF ||
            !KnownType(static_cast<int32_t>(v) & kMissionTypeMask)) {
            *error = "mission identifier '" + name +
                     "' is not one the program knows (0x1nnn tutorial, 0x2nnn historic, 0x3nnn campaign, "
                     "0x5000 quick, 0x6000 random)";
            return MissionKind::Invalid;
        }
        *id = static_cast<int32_t>(v);
        return MissionKind::Number;
    }

    std::string base = name;
    // The ending goes before the digits are read: camp2.iff becomes CAMP2, which splits into CAMP
    // and 2.
    if (EndsWithNoCase(base, ".iff")) base.resize(base.size() - 4);
    const std::string upper = Upper(base);
    if (upper == "RANDMISN") {
        *id = kTypeRandom;
        return MissionKind::File;
    }
    for (const MissionFamily& f : kFamilies) {
        const size_t n = std::strlen(f.prefix);
        // At least one character must follow the prefix, so a bare CAMP belongs to no family.
        if (upper.size() <= n || upper.compare(0, n, f.prefix) != 0) continue;
        int32_t number = 0;
        // The limit keeps the number within the identifier's number bits, so joining it to the
        // type below cannot change the type. A name like CAMPX fails here without an error and
        // ends as Other.
        if (!ParseDigits(upper.substr(n), kMissionNumberMask + 1, &number)) continue;
        // Only campaigns refuse 0; HIST000 and TUT00 pass with the number 0.
        if (f.type == kTypeCampaign && number == 0) {
            *error = "there is no campaign mission 0 (the program would fly CAMP001)";
            return MissionKind::Invalid;
        }
        *id = f.type | number;
        return MissionKind::File;
    }
    // *id stays as the caller set it, which is how ParseOptions keeps its default identifier for a
    // recording.
    return MissionKind::Other;
}

Variant LoadoutVariant(int32_t loadout) {
    // The tens decide: 15 and 34 fly the radar variant, 7 and 25 the basic model.
    return ((loadout >= 10 && loadout <= 19) || (loadout >= 30 && loadout <= 39)) ? Variant::Radar : Variant::Basic;
}

// Works on a local copy and hands it over only at the very end, so *options is unchanged whenever
// this returns false. The loop only collects. Loadout, variant and mission depend on each other
// and are settled after it, which lets the options come in any order.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
    Options o;
    bool variantGiven = false;
    bool loadoutGiven = false;
    int32_t loadout = 0;
    bool missionGiven = false;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        const size_t eq = arg.find('=');
        // Only the first equals sign splits, so --tree=a=b names the folder a=b. Arguments without
        // two leading dashes are never split.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            // Tells --tree= from --tree: the first has a value that happens to be empty, and must
            // not take the next argument instead.
            if (hasValue) return true;
            // An argument that starts with two dashes is taken for the next option, so a value of
            // that form has to be given with an equals sign. A single dash is let through:
            // --loadout -5 reaches ParseDigits, which refuses it.
            if (i + 1 >= argc || (argv[i + 1][0] == '-' && argv[i + 1][1] == '-')) {
                *error = "option " + arg + " needs a value";
                return false;
            }
            // Moves the loop's own index, so the value is not looked at again as an option.
            value = argv[++i];
            return true;
        };

        if (arg == "--help" || arg == "-h") {
            if (hasValue) {
                *error = "option --help takes no value";
                return false;
            }
            // Parsing goes on, so a bad option after --help is still an error.
            o.help = true;
        } else if (arg == "--tutor") {
            if (hasValue) {
                *error = "option --tutor takes no value";
                return false;
            }
            o.tutor = true;
        } else if (arg == "--tree") {
            if (!takeValue()) return false;
            if (value.empty()) {
                *error = "option --tree needs a folder";
                return false;
            }
            o.tree = value;
        } else if (arg == "--mission") {
            if (!takeValue()) return false;
            // An empty name is not refused here; missionGiven sends it on to ClassifyMission,
            // which does that.
            o.missionName = value;
            missionGiven = true;
        } else if (arg == "--variant") {
            if (!takeValue()) return false;
            if (value == "basic") {
                o.variant = Variant::Basic;
            } else if (value == "radar") {
                o.variant = Variant::Radar;
            } else {
                *error = "--variant must be basic or radar, not '" + value + "'";
                return false;
            }
            variantGiven = true;
        } else if (arg == "--loadout") {
            if (!takeValue()) return false;
            // Digits only, below kLoadoutCount, so a sign or a blank is refused and the additions
            // further down work on a small number.
            if (!ParseDigits(value, kLoadoutCount, &loadout)) {
                *error = "--loadout must be a number from 0 to 39, not '" + value + "'";
                return false;
            }
            loadoutGiven = true;
        } else if (arg.rfind("-", 0) == 0) {
            *error = "unknown option " + arg;
            return false;
        } else {
            *error = "unexpected argument '" + arg + "' (the mission is given with --mission)";
            return false;
        }
    }

    // A weapon set 0..9 takes its Hellfires from the variant; a full loadout
    // number 10..39 already says which model it flies.
    if (!loadoutGiven) loadout = 0;
    // With --variant radar, --loadout 3 becomes kRadarLoadoutBase + 3. The variant is whatever the
    // loop left, given or default.
    if (loadout < kWeaponSets) {
        o.loadout = (o.variant == Variant::Radar ? kRadarLoadoutBase : kBasicLoadoutBase) + loadout;
    } else {
        o.loadout = loadout;
        const Variant flies = LoadoutVariant(loadout);
        // Only a variant the user typed can contradict the loadout. --loadout 35 alone quietly
        // selects the radar variant, but together with --variant basic it is an error.
        if (variantGiven && flies != o.variant) {
            *error = "loadout " + std::to_string(loadout) + " flies the " +
                     (flies == Variant::Radar ? "radar variant" : "basic model") + ", not the " +
                     (o.variant == Variant::Radar ? "radar variant" : "basic model");
            return false;
        }
        o.variant = flies;
    }

    // Chosen after the loop because --tutor may stand behind --mission. It holds when no mission
    // is given and also for names of kind Other.
    o.missionId = o.tutor ? kDefaultTutorMission : kDefaultFlightMission;
    if (missionGiven) {
        int32_t id = o.missionId;
        switch (ClassifyMission(o.missionName, &id, error)) {
        case MissionKind::Invalid:
            return false;
        case MissionKind::File: {
            o.missionId = id;
            // Hand the program the name it forms itself from the identifier.
            const int32_t type = id & kMissionTypeMask;
            // Splitting the identifier again gives one spelling for all inputs: camp1.iff, CAMP01
            // and camp001 all end as CAMP001.
            const int32_t number = id & kMissionNumberMask;
            if (type == kTypeRandom)
                o.missionName = "RANDMISN";
            else if (type == kTypeCampaign)
                o.missionName = FormatName("CAMP", 3, number);
            else if (type == kTypeHistoric)
                o.missionName = FormatName("HIST", 3, number);
            else
                o.missionName = FormatName("TUT", 2, number);
            o.passMissionName = true;
            break;
        }
        case MissionKind::Number:
            o.missionId = id;
            // missionName still holds the number as typed, so readers of Options must check
            // passMissionName before using it.
            o.passMissionName = false;
            break;
        case MissionKind::Other:
            // The name goes on exactly as typed, next to the default identifier set above.
            o.passMissionName = true;
            break;
        }
    }
    *options = o;
    return true;
}

// Starts from a fresh block, so nothing of an earlier mission remains, and a route put in before
// this call is lost.
void BuildControlBlock(const Options& options, ControlBlock* block) {
    *block = ControlBlock{};
    std::memcpy(block->launcherData, kPlayerLabel, sizeof kPlayerLabel);
    static_assert(sizeof kPlayerLabel <= kPlayerLabelBytes, "the label runs into the division number");
    PutLE32(block->launcherData + kCntrlMapTextWord, 0);   // division 0: the briefing's default unit

    // A kind of -1 marks a point as unused. PlanRoute writes the same mark behind the last point
    // of a route.
    for (MissionWaypoint& w : block->waypoints.point) w.kind = -1;

    block->missionId = options.missionId;
    block->playerLoadout = options.loadout;
    // The wingman has no option of its own and flies the player's loadout.
    block->wingmanLoadout = options.loadout;

    ControlRecord& r = block->control;
    // Exactly eight characters without a terminator, the same ones at the front and the back of
    // the record.
    std::memcpy(r.signature, "FLOWDATA", 8);
    std::memcpy(r.trailer, "FLOWDATA", 8);
    r.groupScoreValue = options.missionId & 0xFFFF;   // the mission type word
    r.baseIndex = 0;                                  // score base 0, which is 0

    block->cheatsPresent = 0;   // nothing for the program to write back to [CHEATS]
}

std::vector<uint8_t> EncodeControlBlock(const ControlBlock& block) {
    // The buffer gets its full size first, because the encoder receives only a pointer and cannot
    // make it grow.
    std::vector<uint8_t> bytes(kCntrlSize);
    ControlBlockEncode(&block, bytes.data());
    return bytes;
}

namespace {
// A recording to play back, or a developer word: the program flies the
// mission of the identifier.
bool FliesByIdentifier(const std::string& missionName) {
    const std::string upper = Upper(missionName);
    // .RCD counts anywhere in the name, the two words only at its start, and capitals make no
    // difference in either case.
    return upper.find(".RCD") != std::string::npos || upper.rfind("MEMORY", 0) == 0 ||
           upper.rfind("MEMTEST", 0) == 0;
}
}  // namespace

// Without a route the block keeps its points as they are. With one, every point is written, so a
// shorter route leaves nothing of a longer one behind it.
void PlanRoute(const MissionFacts& facts, ControlBlock* block) {
    if (!facts.hasRoute) return;
    for (int i = 0; i < kMissionWaypointCount; ++i) {
        MissionWaypoint& w = block->waypoints.point[i];
        if (i < facts.routeCount) {
            w = facts.route[i];
        } else {
            w = MissionWaypoint{};
            w.kind = -1;
        }
    }
}

std::string MissionFileBase(const Options& options) {
    // Empty means that the command line does not settle which of the tree's files is read: only an
    // identifier was given, or the name is flown by the identifier.
    if (!options.passMissionName || FliesByIdentifier(options.missionName)) return {};
    // A name with a folder in it is the user's own file, left to the program.
    if (options.missionName.find_first_of("\\/:") != std::string::npos) return {};
    // As the program cuts the name: at the first dot that no folder follows.
    std::string base = options.missionName;
    // The first dot counts, not the last: my.v2.iff is cut to my.
    for (size_t i = 0; i < base.size(); ++i)
        if (base[i] == '.' && base.find('\\', i) == std::string::npos) {
            base.resize(i);
            break;
        }
    return base;
}

// Tests a file name by its form and never opens the file. It is stricter than ClassifyMission,
// which takes any number of digits after the prefix: here a lesson needs exactly two and a
// campaign or historic mission exactly three. *shown is written only on true.
bool MissionFileOf(const std::string& fileName, bool tutor, std::string* shown) {
    if (!EndsWithNoCase(fileName, ".iff")) return false;
    const std::string base = Upper(fileName.substr(0, fileName.size() - 4));
    bool mission = false;
    if (tutor) {
        mission = base.size() == 5 && base.compare(0, 3, "TUT") == 0;
    } else {
        mission = base == "RANDMISN" ||
                  (base.size() == 7 && (base.compare(0, 4, "CAMP") == 0 || base.compare(0, 4, "HIST") == 0));
    }
    if (!mission) return false;
    // Starts at the first digit, known from the length: CAMP001 has 7 characters less 3, so index
    // 4. RANDMISN has no digits, so the loop starts at its end and does nothing.
    for (size_t i = base == "RANDMISN" ? base.size() : base.size() - (tutor ? 2 : 3); i < base.size(); ++i)
        if (base[i] < '0' || base[i] > '9') return false;
    *shown = base;
    return true;
}

// Names the file as the options alone tell it. The result is empty for a recording, and
// MissionFileFlown settles that case once the run is over.
std::string MissionFileRead(const Options& options) {
    if (options.passMissionName) return MissionFileBase(options);
    return NameFromIdentifier(options.missionId);
}

// A recording flies the mission of its identifier, so its file can be named only from the
// identifier in the written-back block. An ordinary mission name still decides for itself.
std::string MissionFileFlown(const Options& options, int32_t writtenBackId) {
    if (options.passMissionName && !FliesByIdentifier(options.missionName)) return MissionFileBase(options);
    return NameFromIdentifier(writtenBackId);
}

// Walks the chunks one after another. The facts are reset first, and a false return leaves in them
// whatever stood before the damage, so they count as whole only when this returns true.
bool ReadMissionFacts(const std::vector<uint8_t>& file, MissionFacts* facts, std::string* error) {
    *facts = MissionFacts{};
    // Without a chunk the file says nothing of the mission, not that it is
    // no lesson.
    if (file.empty()) {
        *error = "the file is empty";
        return false;
    }
    size_t at = 0;
    while (at < file.size()) {
        if (file.size() - at < 8) {
            *error = "a chunk header is cut off at byte " + std::to_string(at);
            return false;
        }
        const uint8_t* id = file.data() + at;
        // Highest byte first, and the size includes the eight bytes of the header: 00 00 00 08 is
        // a chunk with no data.
        const uint32_t size = static_cast<uint32_t>(id[4]) << 24 | static_cast<uint32_t>(id[5]) << 16 |
                              static_cast<uint32_t>(id[6]) << 8 | id[7];
        // A size below 8 cannot hold its own header, and a size of 0 would keep the loop at the
        // same byte for good. Comparing with what is left avoids a sum that could wrap.
        if (size < 8 || size > file.size() - at) {
            *error = "the chunk at byte " + std::to_string(at) + " claims " + std::to_string(size) + " bytes";
            return false;
        }
        // A chunk's name is four printable characters: a damaged one says
        // nothing of what the file is (a lesson whose TUTR is zeroed is no
        // mission either), and the program names the damage.
        for (int i = 0; i < 4; ++i)
            if (id[i] < 0x20 || id[i] > 0x7E) {
                *error = "the chunk at byte " + std::to_string(at) + " has no name of four characters";
                return false;
            }
        if (IdIs(id, {"TUTR"})) facts->lesson = true;
        // The first IMSN chunk with a readable head wins, and later ones are passed over. Both
        // readers get the data without the header, hence the 8 taken from the size.
        if (IdIs(id, {"IMSN"}) && !facts->hasRoute) ReadRoute(id + 8, size - 8, facts);
        if (IdIs(id, {"FLOW"})) {
            facts->hasFlow = true;
            // Kept with its header, because FlowOutcome skips eight bytes itself. If there are
            // several FLOW chunks, the last one stays.
            facts->flow.assign(id, id + size);
        }
        if (IdIs(id, {"PLYA", "PLYL", "WNGA", "WNGL", "HELI", "JPLN", "MGOB", "SGOB", "IGOB"}))
            ReadObjectRecord(id, id + 8, size - 8, facts);
        // Whatever follows the end chunk is not looked at. A file without one simply ends at its
        // last byte.
        if (IdIs(id, {"END "})) break;
        // Chunks start on multiples of four, so a size of 13 moves the position by 16. If the
        // padding of the last chunk is missing, the position lands past the end and the loop stops
        // without an error.
        at += (static_cast<size_t>(size) + 3) & ~static_cast<size_t>(3);
    }
    return true;
}

// Judges the objectives by running the mission's flow over the written-back counters. Copies take
// all the writes, so the caller's block can still be printed afterwards. Unknown means the flow
// could not be evaluated, which is different from objectives that were not met.
Outcome FlowOutcome(const MissionFacts& facts, const ControlBlock& block) {
    // The program runs an empty program for a mission without one.
    static const uint8_t kEmpty[8] = {'F', 'L', 'O', 'W', 0, 0, 0, 8};
    // The cursor below points into this vector, so it must stay alive and keep its size until the
    // evaluation is done.
    std::vector<uint8_t> flow = facts.hasFlow ? facts.flow : std::vector<uint8_t>(kEmpty, kEmpty + 8);
    IffChunk cursor{};
    std::memcpy(cursor.id, flow.data(), 4);
    cursor.size = static_cast<uint32_t>(flow.size());
    // The data starts behind the header, while size counts the header too, as in the file. With a
    // single chunk, its end is also where the next would start.
    cursor.data = flow.data() + 8;
    cursor.end = cursor.next = flow.data() + flow.size();
    cursor.file = "FLOW";
    ControlBlock copy = block;   // the program's upkeep may write counters
    ControlRecord record = copy.control;
    if (!EvaluateMissionFlowReported(&record, &copy, cursor)) return Outcome::Unknown;
    // The verdict is in the separate record handed to the evaluator, not in the control part of
    // the copy.
    return record.Complete ? Outcome::Complete : Outcome::Incomplete;
}

const char* ProgramName(const Options& options) { return options.tutor ? "tutor" : "flight"; }

std::vector<std::string> ProgramArguments(const Options& options) {
    // NULL fills the first place in every case, so the mission name comes second.
    std::vector<std::string> args{"NULL"};
    if (options.passMissionName) args.push_back(options.missionName);
    return args;
}

// The demo folder lies beside the program's own: /opt/kn/bin gives /opt/kn/demo, and /bin gives
// /demo. A directory without a slash falls back to a relative path.
std::string DefaultTree(const std::string& programDirectory) {
    const size_t slash = programDirectory.find_last_of('/');
    if (slash == std::string::npos) return "../demo";
    return (slash == 0 ? std::string() : programDirectory.substr(0, slash)) + "/demo";
}

// A lesson has its own words only for 1 and 2 and shares the rest. The known kinds, 0 to 6, are
// the same range that ResultDamage accepts, so the two must change together.
const char* EndKindName(int32_t kind, bool tutor) {
    if (tutor && kind == 1) return "ended away from the pad";
    if (tutor && kind == 2) return "ended away from the pad, over enemy ground";
    switch (kind) {
    case 0: return "alive";
    case 1: return "rescued in friendly territory";
    case 2: return "rescued in enemy territory";
    case 3: return "captured";
    case 4: return "shot down";
    case 5: return "crashed";
    case 6: return "destroyed over terrain of class 0";
    default: return "not a known end";
    }
}

// An unlisted code gives an empty string, not a null pointer, so the result can be printed or
// tested as it is.
const char* ExitCodeMeaning(int code) {
    switch (code) {
    case 0: return "left before the mission's end step";
    case 1: return "refused to start or stopped on an error";
    case 3: return "the mission ended";
    case 4: return "the player quit";
    case host::kExitHostAbort: return "the host could not go on; its message is above";
    case host::kExitScriptUnusable: return "the input script cannot be used; the message above says why";
    case host::kExitScriptStuck:
        return "the scripted run could not go on: it waited for input the script never gave, or the script ran out "
               "while it flew on; the message above says where";
    case 255: return "the render engine stopped on a damaged or missing file; its error log names it";
    default: return "";
    }
}

// Tries the answers in order: a lost helicopter, then a quit, then a run that stopped early, and
// last the outcome of the objectives. Moving one of these steps changes what the player is told
// when several are true at once.
std::string PlainResult(bool tutor, int exitCode, int32_t endKind, Outcome outcome, bool enemyDamage) {
    const std::string what = tutor ? "Lesson" : "Mission";
    // A quit away from a zone is graded like an end there, with a random
    // capture draw over enemy ground; the player quit all the same. Only a
    // helicopter lost before the quit is the result.
    if (exitCode == kExitMissionEnded || exitCode == kExitPlayerQuit) {
        switch (endKind) {
        case 3:
            // Objectives met before the capture stay met: the line below
            // says both.
            if (exitCode == kExitPlayerQuit || (outcome == Outcome::Complete && !tutor)) break;
            // Reached only when the mission ended, not on a quit, and either the objectives were
            // not complete or it was a lesson.
            return what + " failed: captured";
        case 4: return what + " failed: shot down";
        // Reached after a quit as well as after an end, so quitting once the helicopter is lost
        // still reads as a failure.
        case 5:
        case 6: return what + " failed: crashed" + (enemyDamage ? ", badly damaged by enemy fire" : "");
        default: break;
        }
    }
    if (exitCode == kExitPlayerQuit) return tutor ? "You quit the lesson" : "You quit the mission";
    // From here on only an ended mission is left, so the outcome below is not reported for a run
    // that stopped halfway.
    if (exitCode != kExitMissionEnded)
        return std::string("The flight stopped before the ") + (tutor ? "lesson" : "mission") + " ended";
    std::string line;
    if (outcome == Outcome::Complete)
        line = tutor ? "Lesson completed" : "Mission accomplished";
    else if (outcome == Outcome::Incomplete)
        line = tutor ? "Lesson not completed: it ended before its last step"
                     : "Mission failed: its objectives were not met";
    else
        line = tutor ? "The lesson ended" : "The mission ended";
    // Ended away from a landing zone the crew was picked up where the
    // helicopter was, down or still in the air (the end kind does not say
    // which); a lesson may end anywhere.
    if (tutor) return line;
    if (endKind == 1) line += "; at the end you were outside a landing zone and were picked up";
    if (endKind == 2) line += "; at the end you were over enemy ground outside a landing zone and were rescued";
    // A capture gets this far only with the objectives complete, since the switch above returns in
    // the other cases: "Mission accomplished; at the end you were ... captured".
    if (endKind == 3) line += "; at the end you were over enemy ground outside a landing zone and were captured";
    return line;
}

// facts may be null. The counts then carry no names or sides, and all of them land under "Other
// counts".
std::string DescribeResult(const ControlBlock& block, const MissionFacts* facts, bool tutor) {
    std::string enemy, own, other;
    // The program counts no group for the player's own helicopter: its loss
    // is the end kind written back.
    if (block.endKind == 4) own = "your helicopter (shot down)";
    if (block.endKind == 5) own = "your helicopter (crashed)";
    if (block.endKind == 6) own = "your helicopter (destroyed)";
    // Stops before the score's group, which is printed by itself below.
    for (int g = 0; g < kScoreGroup; ++g) {
        const int32_t k = block.counters.K[g];
        // Groups 29 and 30 are the program's own sums of the first groups.
        if (k == 0 || g == 29 || g == 30) continue;
        // A lesson's counters of groups with no unit in its file are its
        // script's own bookkeeping (how far it ran), which the first line
        // already says in words.
        if (tutor && facts && facts->groups[g].side == kSideNone && facts->groups[g].names.empty()) continue;
        // Side 2 is the enemy and side 0 the player's own. A group that is mixed, has no side or
        // has a different one goes to the third list instead of being guessed at.
        const int side = facts ? facts->groups[g].side : kSideNone;
        std::string& list = side == 2 ? enemy : side == 0 ? own : other;
        // The player's own helicopter may already stand in the list, so the comma depends on the
        // list and not on the group's number.
        list += (list.empty() ? "" : ", ") + GroupCount(g, k, facts);
    }
    char line[160];
    std::string out = "Score: " + std::to_string(block.counters.K[kScoreGroup]) + "\n";
    out += "Enemy losses: " + (enemy.empty() ? std::string("none") : enemy) + "\n";
    out += "Own losses: " + (own.empty() ? std::string("none") : own) + "\n";
    if (!other.empty()) out += "Other counts: " + other + "\n";
    std::snprintf(line, sizeof line, "End kind: %d (%s)\n", static_cast<int>(block.endKind),
                  EndKindName(block.endKind, tutor));
    out += line;
    std::snprintf(line, sizeof line, "Result flag: %d\n", static_cast<int>(block.resultFlag));
    out += line;
    return out;
}

// Gives the first value outside its range as a phrase, or an empty string when all are within it.
// Each later check runs only while nothing has been found, so the order below decides which one is
// named.
std::string ResultDamage(const ControlBlock& block) {
    // Both bounds belong to the range: an end kind of 9 gives "the end kind is 9, not 0 to 6".
    const auto outside = [](const std::string& what, int32_t value, int32_t low, int32_t high) {
        return value >= low && value <= high ? std::string()
                                             : what + " is " + std::to_string(value) + ", not " + std::to_string(low) +
                                                   " to " + std::to_string(high);
    };
    std::string wrong = outside("the end kind", block.endKind, 0, 6);
    if (wrong.empty()) wrong = outside("the result flag", block.resultFlag, 0, 1);
    if (wrong.empty()) wrong = outside("the damage flag", block.damageFlag, 0, 1);
    // Kills, sightings and routes are counted up from the 0 kn writes; the
    // score (group 31) is the mission flow's and may fall below 0.
    const struct {
        const char* what;
        const int32_t* counts;
    } counters[] = {{"the losses", block.counters.K}, {"the sightings", block.counters.S},
                    {"the routes completed", block.counters.M}};
    // The three tables have the same layout by group. The score's group is left out because it may
    // be negative.
    for (const auto& c : counters)
        for (int g = 0; g < kScoreGroup && wrong.empty(); ++g)
            if (c.counts[g] < 0) wrong = std::string(c.what) + " of group " + std::to_string(g) + " are " +
                                         std::to_string(c.counts[g]) + ", below 0";
    for (int i = 0; i < 16 && wrong.empty(); ++i)
        if (block.classKills[i] < 0)
            wrong = "the kills of unit class " + std::to_string(i) + " are " + std::to_string(block.classKills[i]) +
                    ", below 0";
    return wrong;
}

// The options, ranges, defaults and exit codes are written out by hand here, so a change to
// ParseOptions, ClassifyMission or ExitCodeMeaning has to be made in this text too.
std::string Usage() {
    return "usage: kn [--tree DIR] [--tutor] [--mission NAME] [--variant basic|radar] [--loadout N]\n"
           "\n"
           "Writes CNTRL.DAT into DIR/bin for the chosen mission (with the route of its\n"
           "file) and helicopter, starts 'flight NULL [mission]' (or 'tutor') from kn's\n"
           "own folder with DIR/bin as the working directory, waits, and prints the\n"
           "mission result the program wrote back: a line that says how it went, then\n"
           "the score, the enemy's losses and your side's, the end kind and the result\n"
           "flag. kn exits with the program's exit code; 2 for a bad option, a missing\n"
           "tree, mission or program. The program's codes: 3 the mission ended, 4 the\n"
           "player quit, 1 an error stopped it, 8 the host could not go on, 9 the input\n"
           "script cannot be used, 10 a scripted run could not go on, 255 the render\n"
           "engine stopped on a damaged or missing file (its error log names it).\n"
           "\n"
           "  --tree DIR       the data tree (default: the demo tree, <kn's folder>/../demo)\n"
           "  --tutor          start the tutorial program instead of flight\n"
           "  --mission NAME   CAMPnnn, HISTnnn, TUTnn or RANDMISN (.iff may follow): sets\n"
           "                   the mission identifier and names the mission on the program's\n"
           "                   command line; a number such as 0x3002 sets only the\n"
           "                   identifier (its mission flies the same, route and all);\n"
           "                   any other name (a recording, name.rcd) is only passed on\n"
           "                   the command line; a path (../x, /tmp/x.rcd) is refused.\n"
           "                   A mission file that is not in the tree, a lesson without\n"
           "                   --tutor, or for --tutor one that is not a lesson, is refused,\n"
           "                   with the list of the tree's missions of the program.\n"
           "                   Default: CAMP001, or TUT01 with --tutor, from the identifier.\n"
           "  --variant V      basic (the basic model, laser Hellfires) or radar (the radar\n"
           "                   variant, radar Hellfires); default basic\n"
           "  --loadout N      weapon set 0..9 (default 0), or a whole loadout number 10..39\n"
           "                   as the program reads it (10-19 and 30-39 fly the radar\n"
           "                   variant, 19 and below carry radar Hellfires)\n"
           "  --help           this text\n"
           "\n"
           "The demo tree's missions:\n"
           "  CAMP001   Operation Strike: with your wingman, cross the front line and\n"
           "            destroy the ammunition bunker the tanks guard; land back on the pad\n"
           "  CAMP002   Ambush: two gunships and a jet come for your landing zone; get\n"
           "            airborne, shoot both gunships down and land back on the pad\n"
           "  CAMP003   Operation Nightfall, for the radar variant (--variant radar): at\n"
           "            dusk under an overcast, destroy a SAM site and a fuel dump\n"
           "  TUT01     lesson 1 (with --tutor): start-up and hover: engines, rotor,\n"
           "            collective, hover hold\n"
           "  TUT02     lesson 2: forward flight and landing: north to the range and down\n"
           "  TUT03     lesson 3: targets and weapons: pick a truck on the range, arm, fire\n"
           "            the gun\n"
           "  TUT04     lesson 4: the navigation display and the autopilot: fly to a\n"
           "            waypoint\n"
           "\n"
           "A run without a window (KN_HOST=headless, or no display) takes its input from\n"
           "the script named by KN_INPUT; without one kn gives it DIR/bin/demo.kin, which\n"
           "flies one minute of game time and then quits.\n";
}

// An empty result means that no default script applies, either because the caller has one or
// because the run has a window. *why is written only when a script is returned.
std::string DefaultInputScript(const char* knHost, const char* display, const char* waylandDisplay,
                               const char* knInput, const std::string& binDirectory, std::string* why) {
    // Only the pointer is tested, so a KN_INPUT that is set but empty still counts as given.
    if (knInput) return {};
    // A display variable that is set but empty counts as no display.
    const auto set = [](const char* v) { return v && *v; };
    const bool named = set(display) || set(waylandDisplay);
    // "headless" holds even with a display named, and "sdl" rules it out even without one. Any
    // other value leaves the choice to the display.
    const bool headless = (knHost && std::string(knHost) == "headless") ||
                          (!(knHost && std::string(knHost) == "sdl") && !named);
    if (!headless) return {};
    // Either is true without a display; with one named, only the switch is.
    if (why) *why = named ? "KN_HOST=headless" : "no display";
    return binDirectory + "/" + kDefaultScriptName;
}

// Joins a relative path to the folder kn was started in: x with /home/u gives /home/u/x. The rest
// comes back unchanged, and parts such as ../ are kept as written.
std::string PathFromHere(const std::string& value, const std::string& startFolder) {
    if (value.empty() || value[0] == '/' || startFolder.empty()) return value;
    return startFolder + (startFolder.back() == '/' ? "" : "/") + value;
}

// Makes text fit to print on one line: printable ASCII and well-formed UTF-8 stay, and any other
// byte becomes an escape such as \x1B. Tabs and line ends are escaped too, so callers must split
// the lines first.
std::string Printable(const std::string& text) {
    std::string out;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        // Stays 0 unless a whole character is accepted, and 0 is what sends the byte to the escape
        // below.
        size_t length = 0;
        uint32_t cp = 0;
        if (c >= 0x20 && c < 0x7F) {
            length = 1;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xF4) {
            // A whole, shortest-form sequence of a code point past the C1
            // controls and outside the surrogates.
            const size_t want = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // Keeps the payload bits of the lead byte; each following byte adds six more. C3 A9
            // gives 3, then 3 * 64 + 41 = 233, which is 0xE9.
            cp = c & (want == 2 ? 0x1F : want == 3 ? 0x0F : 0x07);
            size_t k = 1;
            for (; k < want && i + k < text.size() && (byte(i + k) & 0xC0) == 0x80; ++k) cp = cp << 6 | (byte(i + k) & 0x3F);
            // The smallest code point that needs this many bytes. E0 80 AF decodes to 0x2F, far
            // below 0x800, so this longer spelling of a slash is refused.
            const uint32_t least = want == 2 ? 0x80 : want == 3 ? 0x800 : 0x10000;
            if (k == want && cp >= least && cp >= 0xA0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) length = want;
        }
        // Only one byte is escaped before the scan goes on at the next, so a broken sequence
        // cannot swallow a good character: E2 followed by A prints as \xE2A.
        if (length == 0) {
            // Room for the backslash, the x, two hex digits and the terminator.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
            ++i;
            continue;
        }
        // The original bytes are copied; the decoded code point served only for the check.
        out.append(text, i, length);
        i += length;
    }
    return out;
}

// A log that was not written during this run is reported as none, so an old error is not taken for
// a new one.
std::string ErrorLogNote(const std::string& logPath, bool writtenDuringRun, const std::string& text) {
    if (!writtenDuringRun || text.empty())
        return "kn: the program left no error log of this run (" + logPath + ")\n";
    std::string out = "kn: the program's error log, " + logPath + ", says:\n";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its line end and is still printed.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Cleaned line by line, since Printable would turn the line ends themselves into escapes.
        // Empty lines are dropped.
        if (!line.empty()) out += "  " + Printable(line) + "\n";
        start = end + 1;
    }
    return out;
}

// By default both signals end the process. Ignored, they let the write itself fail with EFBIG or
// EPIPE, which the code that writes can handle.
void KeepRunningOnOutputSignals() {
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}

// An ignored signal stays ignored across exec, so a child that should start with the usual
// behaviour has to call this before its exec. It sets the system default, not whatever was in
// place before KeepRunningOnOutputSignals.
void RestoreOutputSignals() {
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
}

}  // namespace kn
