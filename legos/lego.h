// The frame every component module (lego) follows: a fixed static pool of
// slots, each ending with the LegoLink words; Init/Create/Load/Update/Free
// named after the module; an entry of the module's data file chosen by a
// four-character key; fatal 101 for a key the file does not hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/iffpc.h"

struct WorldObject;

// Each module stores its own per-frame function here; the module casts the
// slot back to its own record.
using LegoUpdateFn = void (*)(void* slot);

// Always the last three words of a slot, in this order.
struct LegoLink {
    WorldObject* owner;
    int32_t slotIndex;  // -1 free
    LegoUpdateFn update;
};

// ---------------------------------------------------------------------------
// Pools

// Init: every slot free, its fields cleared.
template <class Slot, size_t N>
void LegoClearPool(Slot (&pool)[N]) {
    for (Slot& s : pool) {
        s = Slot{};
        s.link.owner = nullptr;
        s.link.slotIndex = -1;
        s.link.update = nullptr;
    }
}

// The first free slot, lowest index first, claimed for the owner; null when
// every slot is taken (no error: the builder decides).
template <class Slot, size_t N>
Slot* LegoTakeSlot(Slot (&pool)[N], WorldObject* owner, LegoUpdateFn update) {
    for (size_t i = 0; i < N; ++i) {
        if (pool[i].link.slotIndex == -1) {
            pool[i].link.slotIndex = static_cast<int32_t>(i);
            pool[i].link.owner = owner;
            pool[i].link.update = update;
            return &pool[i];
        }
    }
    return nullptr;
}

// A missile's component made from its template's: the first free slot takes
// the template's record and becomes the owner's. Null when every slot is
// taken.
template <class Slot, size_t N>
Slot* LegoCloneSlot(Slot (&pool)[N], const Slot* from, WorldObject* owner, LegoUpdateFn update) {
    Slot* s = LegoTakeSlot(pool, owner, update);
    if (!s || !from) return s;
    const LegoLink link = s->link;
    *s = *from;
    s->link = link;
    return s;
}

// Free's common part; the module then releases what it holds.
template <class Slot>
void LegoReleaseSlot(Slot* slot) {
    slot->link.slotIndex = -1;
    slot->link.update = nullptr;
}

// ---------------------------------------------------------------------------
// Entry keys

// Four characters naming a data-file entry; a shorter key is padded with
// NULs, the fifth byte is always NUL so the key prints as a string.
struct LegoKey {
    char text[5];
    // The file the key was read from (a mission's record), empty for a key
    // the program names itself: a key missing from the data file is that
    // file's fault.
    char source[64];
};

LegoKey LegoKeyOf(const char* name);
// The next string of a mission record; its first four characters count.
LegoKey LegoReadKey(IffChunk* record);

// The movement mission data of the helicopter kinds and the vehicles after
// their key: skill byte, program, waypoint count n and n waypoints, of which
// the first 16 are kept (the others (-1, -1, -1)). Every waypoint is passed
// over so that the next component reads its own key; a count below 0 is
// taken as none. Both are logged with the kind tag.
struct LegoRoute {
    uint8_t skill;
    int32_t program;
    FixVector waypoints[16];
};
LegoRoute LegoReadRoute(IffChunk* record, const char* kindTag);

// ---------------------------------------------------------------------------
// Data files

// The directory of the data files (with its trailing '\'): the build's
// Campaign directory, which the mission set-up sets from its settings.
// Default "..\data\iff\". A longer value than kLegoDirMax - 1 is cut.
constexpr int kLegoDirMax = 130;
constexpr int kLegoPathMax = kLegoDirMax + 16;
void LegoSetDataDirectory(const char* directory);
const char* LegoDataDirectory();
// Directory + name + ".iff" (name at most 12 characters).
void LegoDataPath(char (&path)[kLegoPathMax], const char* name);

// One Load's view of its entry.
struct LegoEntry {
    char path[kLegoPathMax];
    LegoKey key;
    IffForm form;
    int32_t ownsForm;  // loaded here: LegoCloseEntry closes it
    IffChunk cursor;   // on the entry's data
};

// Load steps 1-3: the module's data file ("appr", "damg", ...) from the
// preloaded image, or loaded here when none is given (null, or a form whose
// buffer is null; a missing file is fatal 50); the chunk named by the key, or
// fatal 101 "key, kind tag, record number" with the path as detail. Returns
// the cursor to read the entry's fields from.
IffChunk* LegoOpenEntry(LegoEntry* entry, const IffForm* preloaded, const char* dataFile, LegoKey key,
                        const char* kindTag, int32_t record);
// Load step 5.
void LegoCloseEntry(LegoEntry* entry);

// A value read from an entry that indexes a table (a type byte, a station's
// weapon type, a skill): returned when 0 <= value < limit, otherwise fatal 101
// naming the file, the key and what the value is.
int32_t LegoCheckIndex(const LegoEntry* entry, const char* what, int32_t value, int32_t limit);

// ---------------------------------------------------------------------------
// Preloaded forms: the eight data files that mission loading reads once so
// the objects' Creates need not load them each time.

enum LegoForm : int {
    LEGO_FORM_APPR,
    LEGO_FORM_DAMG,
    LEGO_FORM_GOBJDTCT,
    LEGO_FORM_NPLYDTCT,
    LEGO_FORM_HELIMDAT,
    LEGO_FORM_MGOBMDAT,
    LEGO_FORM_RDIO,
    LEGO_FORM_WDAT,
    kLegoFormCount
};

// Loads the eight files whole, in the order above (fatal 50 for a missing
// one); forms still loaded from an earlier call are closed first.
void LoadComponentData();
// Closes the eight forms in the same order.
void FreeComponentData();
// The preloaded image of a file; its buffer is null outside
// LoadComponentData .. FreeComponentData (a form not given).
const IffForm* LegoPreloadedForm(LegoForm which);

// ---------------------------------------------------------------------------
// The modules, in the order InitComponentModules empties them. A module that
// is not built yet has no Init here; adding one is filling its row.

struct LegoModule {
    const char* name;
    void (*init)();
};

extern const LegoModule kLegoModules[];
extern const int kLegoModuleCount;
