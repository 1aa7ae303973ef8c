/*
 * Provides what the game's components share: the ordered table of their initialisers, the data
 * forms loaded up front, and the lookup of a component's entry by its four-character key.
 * LoadComponentData fills the form table from the data directory, so the directory has to be set
 * before it runs. A component reads its key from the mission record and passes it to
 * LegoOpenEntry, with a preloaded form if there is one; otherwise the file is loaded for that
 * entry alone. LegoCloseEntry then releases only what the entry loaded itself. Missing entries and
 * bad indexes end in fatal error 101, which names the file to blame.
 */
#include "legos/lego.h"

#include <cstdio>
#include <cstring>

#include "god/mission.h"
#include "god/objmgr.h"
#include "legos/appear/appear.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/gobjdtct.h"
#include "legos/detect/jplndtct.h"
#include "legos/detect/nplydtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/cmsrmcon.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/jplnmcon.h"
#include "legos/mcontrol/mgobmcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/mcontrol/sgobmcon.h"
#include "legos/mcontrol/wmanmcon.h"
#include "legos/radio/rdio.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "legos/wcontrol/wcon.h"
#include "platform/ferror.h"

namespace {

// File names are appended directly, so the directory must end with a separator.
char g_directory[kLegoDirMax] = "..\\data\\iff\\";

// LegoPreloadedForm indexes the loaded forms by LegoForm, so this order must match that
// enumeration.
constexpr const char* kFormFiles[kLegoFormCount] = {"appr",     "damg",     "gobjdtct", "nplydtct",
                                                    "helimdat", "mgobmdat", "rdio",     "wdat"};
IffForm g_forms[kLegoFormCount];

// A form without a buffer counts as not given, which makes LegoOpenEntry load the file itself.
bool Given(const IffForm* form) { return form && form->buffer; }

}  // namespace

// InitComponentModules' order.
const LegoModule kLegoModules[] = {
    {"appear", appear_Init},
    {"Cockpit", Cockpit_Init},
    {"update list", InitUpdateList},
    {"rdio", rdio_Init},
    {"plyrrdio", plyrrdio_Init},
    {"damg", damg_Init},
    {"weapdamg", weapdamg_Init},
    {"plyrdamg", plyrdamg_Init},
    {"mislmcon", mislmcon_Init},
    {"jplnmcon", jplnmcon_Init},
    {"cmsrmcon", cmsrmcon_Init},
    {"helimcon", helimcon_Init},
    {"plyrmcon", plyrmcon_Init},
    {"wmanmcon", wmanmcon_Init},
    {"mgobmcon", mgobmcon_Init},
    {"sgobmcon", sgobmcon_Init},
    {"jplndtct", jplndtct_Init},
    {"gobjdtct", gobjdtct_Init},
    {"plyrdtct", plyrdtct_Init},
    {"nplydtct", nplydtct_Init},
    {"wcon", wcon_Init},
    {"heliwcon", heliwcon_Init},
    {"gobjwcon", gobjwcon_Init},
};
const int kLegoModuleCount = static_cast<int>(sizeof kLegoModules / sizeof kLegoModules[0]);

// Keeps at most four characters, so "appear" becomes "appe". A shorter name stays padded with
// NULs, and a null one gives an empty key.
LegoKey LegoKeyOf(const char* name) {
    LegoKey key{};
    for (int i = 0; i < 4 && name && name[i]; ++i) key.text[i] = name[i];
    return key;
}

// The source remembers which file named the key, so that LegoOpenEntry can blame that file when
// the entry is missing.
LegoKey LegoReadKey(IffChunk* record) {
    LegoKey key = LegoKeyOf(iffReadString(record));
    if (record && record->file) std::snprintf(key.source, sizeof key.source, "%s", record->file);
    return key;
}

LegoRoute LegoReadRoute(IffChunk* record, const char* kindTag) {
    LegoRoute r{};
    r.skill = iffReadByte(record);
    r.program = iffReadLong(record);
    int32_t n = iffReadLong(record);
    if (n < 0) {
        MissionLog("%s: waypoint count %d taken as 0", kindTag, n);
        n = 0;
    } else if (n > 16) {
        MissionLog("%s: %d waypoints, the first %d kept", kindTag, n, 16);
    }
    // Slots beyond the count keep -1 in all three coordinates.
    for (FixVector& w : r.waypoints) w = FixVector{-1, -1, -1};
    // All n vectors are read though only 16 are kept, so that the record's cursor ends after the
    // route. With 20, the last four are read and dropped; stopping early would make the next field
    // read start inside the waypoints.
    for (int32_t i = 0; i < n; ++i) {
        const FixVector w = iffReadVector(record);
        if (i < 16) r.waypoints[i] = w;
    }
    return r;
}

void LegoSetDataDirectory(const char* directory) {
    std::snprintf(g_directory, sizeof g_directory, "%s", directory ? directory : "");
}

const char* LegoDataDirectory() { return g_directory; }

void LegoDataPath(char (&path)[kLegoPathMax], const char* name) {
    std::snprintf(path, sizeof path, "%s%.12s.iff", g_directory, name);
}

namespace {

// The offset of the first entry of a data file whose ID is not a name (bytes
// a damaged file zeroed or garbled), -1 when every entry has one. A name is
// printable characters, a shorter one padded with NULs.
int64_t UnnamedEntryAt(const IffForm& form, char (&id)[5]) {
    for (IffChunk c = iffOpenForm(form); c.data; c = iffFindChunk("NULL", c, form)) {
        bool named = true, ended = false;
        for (int i = 0; i < 4; ++i) {
            const auto ch = static_cast<unsigned char>(c.id[i]);
            const bool printable = ch >= 0x20 && ch < 0x7F;
            // Once a NUL follows the first character, the rest must be NUL too: "AB" with two NULs
            // is a name, but a NUL between letters or at the start is not.
            ended = ended || (ch == 0 && i > 0);
            named = named && (ended ? ch == 0 : printable);
            id[i] = printable ? static_cast<char>(ch) : '?';
        }
        id[4] = '\0';
        // An IFF chunk's data follows a four-byte ID and a four-byte size, so stepping back 8
        // gives the offset of the entry's header.
        if (!named) return c.data - 8 - form.start;
    }
    return -1;
}

}  // namespace

// Returns a cursor that lives inside the entry, so the entry must outlast its use and be handed to
// LegoCloseEntry afterwards.
IffChunk* LegoOpenEntry(LegoEntry* entry, const IffForm* preloaded, const char* dataFile, LegoKey key,
                        const char* kindTag, int32_t record) {
    LegoDataPath(entry->path, dataFile);
    entry->key = key;
    if (Given(preloaded)) {
        // Only the form's description is copied; the buffer still belongs to the preloaded table,
        // hence ownsForm 0.
        entry->form = *preloaded;
        entry->ownsForm = 0;
    } else {
        entry->form = iffLoadForm(entry->path);
        entry->ownsForm = 1;
    }
    entry->cursor = iffFindChunk(key.text, iffOpenForm(entry->form), entry->form);
    if (!entry->cursor.data) {
        // A key a mission names but the data file lacks: the mission is what
        // is damaged (the data file serves every other mission), unless an
        // entry of the data file has lost its name.
        char id[5];
        const int64_t unnamed = UnnamedEntryAt(entry->form, id);
        if (unnamed >= 0)
            FatalError(101, entry->path,
                       "%s: the entry at offset %lld has no name (its ID reads %s): the file is damaged; %s, named "
                       "by %s (%s, %d), is not found",
                       entry->path, static_cast<long long>(unnamed), id, key.text,
                       key.source[0] ? key.source : "the mission", kindTag ? kindTag : "", record);
        // The mission is blamed only when the key came from another file than the data file
        // itself.
        if (key.source[0] && std::strcmp(key.source, entry->path) != 0)
            FatalError(101, key.source, "%s, %s, %d: no entry %s in %s", key.text, kindTag ? kindTag : "", record,
                       key.text, entry->path);
        FatalError(101, entry->path, "%s, %s, %d", key.text, kindTag ? kindTag : "", record);
    }
    return &entry->cursor;
}

void LegoCloseEntry(LegoEntry* entry) {
    if (entry->ownsForm) iffCloseForm(&entry->form);
    // Clearing the flag makes a second close harmless.
    entry->ownsForm = 0;
}

// The limit itself is excluded: 16 accepts 0..15.
int32_t LegoCheckIndex(const LegoEntry* entry, const char* what, int32_t value, int32_t limit) {
    if (value < 0 || value >= limit) {
        FatalError(101, entry->path, "%s, %s %d out of range 0..%d", entry->key.text, what, value, limit - 1);
    }
    return value;
}

void LoadComponentData() {
    for (int i = 0; i < kLegoFormCount; ++i) {
        // A form left from an earlier load is closed first, so the function can be called again.
        if (g_forms[i].buffer) iffCloseForm(&g_forms[i]);
        char path[kLegoPathMax];
        LegoDataPath(path, kFormFiles[i]);
        g_forms[i] = iffLoadForm(path);
    }
}

void FreeComponentData() {
    for (IffForm& form : g_forms) iffCloseForm(&form);
}

// An unknown form yields an empty one, never null. Entries opened from a loaded form share its
// buffer, so they must be finished with before LoadComponentData or FreeComponentData closes it.
const IffForm* LegoPreloadedForm(LegoForm which) {
    static const IffForm kNone{};
    if (which < 0 || which >= kLegoFormCount) return &kNone;
    return &g_forms[which];
}
