#include "legos/lego.h"

#include <cstdio>
#include <cstring>

#include "god/objmgr.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/radio/rdio.h"
#include "platform/ferror.h"

namespace {

char g_directory[kLegoDirMax] = "..\\data\\iff\\";

constexpr const char* kFormFiles[kLegoFormCount] = {"appr",     "damg",     "gobjdtct", "nplydtct",
                                                    "helimdat", "mgobmdat", "rdio",     "wdat"};
IffForm g_forms[kLegoFormCount];

bool Given(const IffForm* form) { return form && form->buffer; }

}  // namespace

// InitComponentModules' order. Rows without an Init are modules still to be
// built: appear, mislmcon,
// jplnmcon, cmsrmcon, helimcon, plyrmcon, wmanmcon, mgobmcon, sgobmcon,
// jplndtct, gobjdtct, plyrdtct, nplydtct, wcon, heliwcon, gobjwcon.
const LegoModule kLegoModules[] = {
    {"appear", nullptr},
    {"Cockpit", Cockpit_Init},
    {"update list", InitUpdateList},
    {"rdio", rdio_Init},
    {"plyrrdio", plyrrdio_Init},
    {"damg", damg_Init},
    {"weapdamg", weapdamg_Init},
    {"plyrdamg", plyrdamg_Init},
    {"mislmcon", nullptr},
    {"jplnmcon", nullptr},
    {"cmsrmcon", nullptr},
    {"helimcon", nullptr},
    {"plyrmcon", nullptr},
    {"wmanmcon", nullptr},
    {"mgobmcon", nullptr},
    {"sgobmcon", nullptr},
    {"jplndtct", nullptr},
    {"gobjdtct", nullptr},
    {"plyrdtct", nullptr},
    {"nplydtct", nullptr},
    {"wcon", nullptr},
    {"heliwcon", nullptr},
    {"gobjwcon", nullptr},
};
const int kLegoModuleCount = static_cast<int>(sizeof kLegoModules / sizeof kLegoModules[0]);

LegoKey LegoKeyOf(const char* name) {
    LegoKey key{};
    for (int i = 0; i < 4 && name && name[i]; ++i) key.text[i] = name[i];
    return key;
}

LegoKey LegoReadKey(IffChunk* record) { return LegoKeyOf(iffReadString(record)); }

void LegoSetDataDirectory(const char* directory) {
    std::snprintf(g_directory, sizeof g_directory, "%s", directory ? directory : "");
}

const char* LegoDataDirectory() { return g_directory; }

void LegoDataPath(char (&path)[kLegoPathMax], const char* name) {
    std::snprintf(path, sizeof path, "%s%.12s.iff", g_directory, name);
}

IffChunk* LegoOpenEntry(LegoEntry* entry, const IffForm* preloaded, const char* dataFile, LegoKey key,
                        const char* kindTag, int32_t record) {
    LegoDataPath(entry->path, dataFile);
    entry->key = key;
    if (Given(preloaded)) {
        entry->form = *preloaded;
        entry->ownsForm = 0;
    } else {
        entry->form = iffLoadForm(entry->path);
        entry->ownsForm = 1;
    }
    entry->cursor = iffFindChunk(key.text, iffOpenForm(entry->form), entry->form);
    if (!entry->cursor.data) {
        FatalError(101, entry->path, "%s, %s, %d", key.text, kindTag ? kindTag : "", record);
    }
    return &entry->cursor;
}

void LegoCloseEntry(LegoEntry* entry) {
    if (entry->ownsForm) iffCloseForm(&entry->form);
    entry->ownsForm = 0;
}

int32_t LegoCheckIndex(const LegoEntry* entry, const char* what, int32_t value, int32_t limit) {
    if (value < 0 || value >= limit) {
        FatalError(101, entry->path, "%s, %s %d out of range 0..%d", entry->key.text, what, value, limit - 1);
    }
    return value;
}

void LoadComponentData() {
    for (int i = 0; i < kLegoFormCount; ++i) {
        if (g_forms[i].buffer) iffCloseForm(&g_forms[i]);
        char path[kLegoPathMax];
        LegoDataPath(path, kFormFiles[i]);
        g_forms[i] = iffLoadForm(path);
    }
}

void FreeComponentData() {
    for (IffForm& form : g_forms) iffCloseForm(&form);
}

const IffForm* LegoPreloadedForm(LegoForm which) {
    static const IffForm kNone{};
    if (which < 0 || which >= kLegoFormCount) return &kNone;
    return &g_forms[which];
}
