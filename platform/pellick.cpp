/*
 * Mounts archive tree files in a fixed array of slots, and finds and reads their entries by name.
 * Opening a tree loads its whole table into memory and hashes the names, while the file stays open
 * for reading entry data on demand. PellickTreeInit empties the slots and hooks the lookup and
 * read functions into the stream layer's locator, so it runs before anything is mounted.
 * PellickTreeMountList then mounts the trees named in a settings file. A lookup goes through the
 * slots from the first, so a tree in a lower slot hides equal names in later ones.
 */
#include "platform/pellick.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "platform/alloc.h"
#include "platform/catalog.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/utils.h"
#include "platform/bytes.h"

PellickFile* PellickSlots[kPellickSlots] = {};
int PellickDebug = 0;

namespace {

constexpr int32_t kDosFileNotFound = 2;
constexpr int32_t kDosReadFault = 30;

constexpr size_t kSettingMax = 1023;
// These values index both kLabelExtensions and a record's labels, so the orders must agree.
enum Label { kLabelRecord, kLabelTable, kLabelNames, kLabelHashes };
const char* const kLabelExtensions[] = {"STR", "HDR", "SZP", "HSH"};

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

uint32_t At(const uint8_t* table, uint32_t i) { return Le32(table + size_t{i} * 4); }

// Mount failures other than a missing file mean a damaged or foreign file;
// they are worth a line even in a normal run.
void Complain(const char* name, const char* why) {
    std::fprintf(stderr, "Archive tree %s not mounted: %s\n", name, why);
}

// The allocation label: the tree's name with its extension replaced (or one
// added when it has none). False when it would not fit.
bool FormLabel(char* out, const char* name, const char* extension) {
    const char* dot = std::strrchr(name, '.');
    const char* sep = name;
    for (const char* p = name; *p; ++p) {
        if (*p == '\\' || *p == '/' || *p == ':') sep = p + 1;
    }
    // A dot counts only after the last separator. "data\game.plk" gives "data\game.HDR" for the
    // table, while "a.b\game" keeps its directory whole and gives "a.b\game.HDR".
    const size_t stem = (dot && dot >= sep) ? static_cast<size_t>(dot - name) : std::strlen(name);
    // snprintf returns the length it wanted to write, which is how a label that was cut shows up.
    const int n = std::snprintf(out, kPellickNameMax + 1, "%.*s.%s", static_cast<int>(stem), name, extension);
    return n > 0 && static_cast<size_t>(n) <= kPellickNameMax;
}

// Leaves the file position at the end, so callers must seek before they read.
bool FileLengthOf(FILE* f, uint32_t* length) {
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    const long n = std::ftell(f);
    if (n < 0 || static_cast<unsigned long>(n) > 0xFFFFFFFFul) return false;
    *length = static_cast<uint32_t>(n);
    return true;
}

// True when the file starts with the tree header; gives its entry count and
// table size.
bool ReadHeader(FILE* f, uint32_t* count, uint32_t* tableSize) {
    uint8_t header[kPellickHeaderSize];
    uint32_t got = 0;
    if (std::fseek(f, 0, SEEK_SET) != 0) return false;
    if (CDPolledRead(f, sizeof header, header, &got) != 0) return false;
    // The 8-byte signature and the 4-byte version must both match exactly; the count follows at
    // byte 12 and the table size at byte 16.
    if (std::memcmp(header, "PLCKTREE", 8) != 0 || std::memcmp(header + 8, "010A", 4) != 0) return false;
    *count = Le32(header + 12);
    *tableSize = Le32(header + 16);
    return true;
}

// Opens the tree file: by its name as a path, then by its bare name in upper
// case on each CD drive. The path that opened is stored in `opened`.
int32_t OpenTreeFile(const char* name, FILE** f, char* opened) {
    if (OpenFileRead(name, 0, f) == 0) {
        std::snprintf(opened, kPellickNameMax + 1, "%s", name);
        return 0;
    }
    const char* bare = std::strrchr(name, '\\');
    if (!bare) bare = std::strrchr(name, ':');
    bare = bare ? bare + 1 : name;
    char upper[kPellickNameMax + 1];
    size_t n = 0;
    for (; bare[n] && n < kPellickNameMax; ++n) upper[n] = Upper(bare[n]);
    // Characters left over mean the name did not fit the buffer; n is 0 when the name ends in a
    // separator. Neither is tried on the drives.
    if (bare[n] || n == 0) return ZF_TREEFILE_NOT_FOUND;
    upper[n] = 0;
    for (int slot = 0; slot < CDDriveCount(); ++slot) {
        char path[kPellickNameMax + 1];
        // The text is the same length for every drive, so if it does not fit once there is no
        // point in going on. It is rebuilt each round because CDDrivePath gets this same buffer to
        // work on.
        if (std::snprintf(path, sizeof path, "A:%s", upper) >= static_cast<int>(sizeof path)) break;
        if (!CDDrivePath(path, sizeof path, slot)) continue;
        if (OpenFileRead(path, 0, f) == 0) {
            std::memcpy(opened, path, std::strlen(path) + 1);
            return 0;
        }
    }
    return ZF_TREEFILE_NOT_FOUND;
}

// Copes with a partly loaded tree, since tables not yet allocated are null. The offsets, sizes,
// flags and names pointers lead into the table block and are not freed on their own.
void FreeTables(PellickFile* t) {
    if (t->table) FreeNamed(t->table, t->labels[kLabelTable]);
    if (t->namePointers) FreeNamed(t->namePointers, t->labels[kLabelNames]);
    if (t->hashes) FreeNamed(t->hashes, t->labels[kLabelHashes]);
    t->table = nullptr;
    t->namePointers = nullptr;
    t->hashes = nullptr;
}

void FreeRecord(PellickFile* t) {
    char label[kPellickNameMax + 1];
    // The label lies inside the record being freed, so a copy is passed to FreeNamed.
    std::memcpy(label, t->labels[kLabelRecord], sizeof label);
    FreeNamed(t, label);
}

// Loads and checks the tables of the tree open in t->handle. The tables must
// lie inside the file, every entry's data too, and the name area must hold
// the names of all entries.
int32_t LoadTables(PellickFile* t, uint32_t count, uint32_t tableSize, const char* name) {
    // On failure, blocks already allocated stay in the record, and the caller releases them with
    // FreeTables.
    if (!FileLengthOf(t->handle, &t->fileLength)) {
        Complain(name, "its length cannot be read");
        return ZF_SEARCH_TABLE_FAIL;
    }
    if (uint64_t{kPellickHeaderSize} + tableSize > t->fileLength) {
        Complain(name, "the table runs past the end of the file");
        return ZF_SEARCH_TABLE_FAIL;
    }
    // Each entry takes 16 bytes ahead of the names, so 100 entries need a table of at least 1600
    // bytes. The 64-bit product keeps a huge count from wrapping.
    if (uint64_t{count} * 16 > tableSize) {
        Complain(name, "the entry count does not fit the table");
        return ZF_SEARCH_TABLE_FAIL;
    }
    if (std::fseek(t->handle, kPellickHeaderSize, SEEK_SET) != 0) return ZF_SEARCH_TABLE_FAIL;
    // One byte more, always NUL, so the last name ends inside the block.
    t->table = static_cast<uint8_t*>(MallocNamed(size_t{tableSize} + 1, t->labels[kLabelTable]));
    // An empty tree still gets one slot, so no allocation is for zero bytes.
    const size_t slots = count ? count : 1;
    t->namePointers = static_cast<const char**>(MallocNamed(slots * sizeof(const char*), t->labels[kLabelNames]));
    t->hashes = static_cast<uint32_t*>(MallocNamed(slots * sizeof(uint32_t), t->labels[kLabelHashes]));
    if (!t->table || !t->namePointers || !t->hashes) {
        Complain(name, "no memory for its tables");
        return ZF_SEARCH_TABLE_FAIL;
    }
    uint32_t got = 0;
    if (tableSize && CDPolledRead(t->handle, tableSize, t->table, &got) != 0) {
        Complain(name, "its table cannot be read");
        return ZF_SEARCH_TABLE_FAIL;
    }
    t->table[tableSize] = 0;
    t->count = count;
    t->tableSize = tableSize;
    t->offsets = t->table;
    // For 10 entries the sizes start at byte 40, the second sizes at 80, the flags at 120 and the
    // names at 160.
    t->sizes = t->table + size_t{count} * 4;
    t->secondSizes = t->table + size_t{count} * 8;
    t->flags = t->table + size_t{count} * 12;
    t->names = reinterpret_cast<const char*>(t->table + size_t{count} * 16);
    // An entry whose data lies outside the file does not refuse the tree:
    // only its own read fails (PellickTreeRead bounds every read).
    const char* p = t->names;
    const char* end = reinterpret_cast<const char*>(t->table) + tableSize;
    for (uint32_t i = 0; i < count; ++i) {
        // Tested before each name is read. The added NUL stops strlen inside the block even if the
        // last name has none of its own.
        if (p >= end) {
            Complain(name, "the name area holds fewer names than entries");
            return ZF_SEARCH_TABLE_FAIL;
        }
        t->namePointers[i] = p;
        t->hashes[i] = NameHash(p);
        p += std::strlen(p) + 1;
    }
    return ZF_OK;
}

// Reopens a tree whose file was closed, when the same tree file is back.
void Reopen(PellickFile* t) {
    FILE* f = nullptr;
    if (OpenFileRead(t->path, 0, &f) != 0) return;
    uint32_t count = 0, tableSize = 0, length = 0;
    // The names and hashes in memory are kept, so they must still fit the file. If count, table
    // size or length differ, the handle stays null and lookups pass the tree over.
    if (!ReadHeader(f, &count, &tableSize) || count != t->count || tableSize != t->tableSize ||
        !FileLengthOf(f, &length) || length != t->fileLength) {
        std::fclose(f);
        return;
    }
    t->handle = f;
}

int LocatorFind(ArchiveEntry* e, const char* name) {
    PellickEntry p{};
    if (!PellickTreeFind(&p, name)) return 0;
    e->handle = p.handle;
    e->offset = p.offset;
    e->size = p.size;
    e->fileLength = p.fileLength;
    // An entry whose two sizes differ is as unreadable as a flagged one; the
    // stream layer sees it as such.
    e->flags = p.flag ? p.flag : (p.secondSize != p.size ? 0xFF : 0);
    return 1;
}

// Undoes LocatorFind's folding of the two unreadable kinds into the flag.
int LocatorRead(void* dest, const ArchiveEntry* e) {
    PellickEntry p{};
    p.handle = e->handle;
    p.offset = e->offset;
    p.size = e->size;
    // The complement of a number never equals it, so PellickTreeRead sees two differing sizes and
    // refuses the entry. A flag that really was 0xFF comes this way too and is refused just the
    // same.
    p.secondSize = e->flags == 0xFF ? ~e->size : e->size;
    p.flag = e->flags == 0xFF ? 0 : e->flags;
    p.fileLength = e->fileLength;
    return PellickTreeRead(dest, &p);
}

bool g_exitRegistered = false;

}  // namespace

void PellickTreeInit() {
    for (PellickFile*& s : PellickSlots) s = nullptr;
    // The handler is registered once, however often this function runs.
    if (!g_exitRegistered) {
        std::atexit(PellickTreeCloseAll);
        g_exitRegistered = true;
    }
    if (CDEmulatedCount() == 0) {
        uint8_t letters[kMaxCDDrives] = {};
        int n = CDGetDriveLetters(letters, kMaxCDDrives);
        // The number returned may exceed the array, so it is capped at the letters there is room
        // for.
        CDSetDriveLetters(letters, n < kMaxCDDrives ? n : kMaxCDDrives);
    }
    LocatorArchiveFind = LocatorFind;
    LocatorArchiveRead = LocatorRead;
}

void PellickTreeMountList(const char* file, const char* section) {
    char items[kSettingMax + 1];
    // "items" lists keys of the same section, and each key's value names a tree. Their order
    // decides the slots, and with them which tree is searched first.
    GetPrivateProfileString(section, "items", "", items, sizeof items, file);
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    for (char* p = items; *p;) {
        while (*p && separator(*p)) ++p;
        if (!*p) break;
        char* token = p;
        while (*p && !separator(*p)) ++p;
        if (*p) *p++ = 0;
        char value[kSettingMax + 1];
        GetPrivateProfileString(section, token, "", value, sizeof value, file);
        size_t n = std::strlen(value);
        while (n && (value[n - 1] == ' ' || value[n - 1] == '\t' || value[n - 1] == '\r' || value[n - 1] == '\n')) {
            value[--n] = 0;
        }
        if (PellickTreeFindSlot(value)) continue;
        int32_t error = 0;
        // The result is not looked at: a tree that fails to open does not keep the rest of the
        // list from being mounted.
        PellickTreeOpen(&error, value);
    }
}

// Also tries to reopen closed trees in the slots it passes, whether or not their name matches. The
// tree returned may still have a null handle.
PellickFile* PellickTreeFindSlot(const char* name) {
    if (!name) return nullptr;
    for (PellickFile* t : PellickSlots) {
        if (!t) continue;
        if (!t->handle) Reopen(t);
        if (strcasecmp(t->mountName, name) == 0) return t;
    }
    return nullptr;
}

PellickFile* PellickTreeOpen(int32_t* error, const char* name) {
    int32_t dummy = 0;
    if (!error) error = &dummy;
    *error = ZF_OK;
    if (!name) {
        *error = ZF_TREEFILE_NOT_FOUND;
        return nullptr;
    }
    if (PellickFile* t = PellickTreeFindSlot(name)) return t;
    int slot = 0;
    while (slot < kPellickSlots && PellickSlots[slot]) ++slot;
    if (slot == kPellickSlots) {
        *error = ZF_FOREST_FULL;
        return nullptr;
    }
    // A name the record cannot keep whole is not mounted under a shortened one.
    char labels[4][kPellickNameMax + 1];
    // Together with the labels, this is checked before the file is opened, so these early returns
    // have nothing to release.
    if (std::strlen(name) > kPellickNameMax) {
        *error = ZF_TREEFILE_NOT_FOUND;
        return nullptr;
    }
    for (int i = 0; i < 4; ++i) {
        if (!FormLabel(labels[i], name, kLabelExtensions[i])) {
            *error = ZF_TREEFILE_NOT_FOUND;
            return nullptr;
        }
    }
    FILE* f = nullptr;
    char opened[kPellickNameMax + 1];
    if (OpenTreeFile(name, &f, opened) != 0) {
        *error = ZF_TREEFILE_NOT_FOUND;
        return nullptr;
    }
    uint32_t count = 0, tableSize = 0;
    if (!ReadHeader(f, &count, &tableSize)) {
        std::fclose(f);
        Complain(name, "not a PLCKTREE 010A file");
        *error = ZF_TREEFILE_NOT_PELLICK;
        return nullptr;
    }
    auto* t = static_cast<PellickFile*>(MallocNamed(sizeof(PellickFile), labels[kLabelRecord]));
    if (!t) {
        std::fclose(f);
        *error = ZF_SEARCH_TABLE_FAIL;
        return nullptr;
    }
    std::memset(t, 0, sizeof *t);
    std::memcpy(t->labels, labels, sizeof labels);
    t->handle = f;
    const int32_t rc = LoadTables(t, count, tableSize, name);
    if (rc != ZF_OK) {
        // The order matters: FreeTables needs the labels in the record, and FreeRecord then frees
        // the record itself.
        FreeTables(t);
        std::fclose(f);
        FreeRecord(t);
        *error = rc;
        return nullptr;
    }
    std::memcpy(t->path, opened, sizeof opened);
    std::memcpy(t->mountName, name, std::strlen(name) + 1);
    // The slot is filled last, so lookups never meet a half-loaded tree.
    PellickSlots[slot] = t;
    return t;
}

int PellickTreeFind(PellickEntry* entry, const char* name) {
    if (!entry || !name) return 0;
    const uint32_t h = NameHash(name);
    for (PellickFile* t : PellickSlots) {
        if (!t || !t->handle) continue;
        // Runs from the last entry to the first, so among equal names in one tree the later entry
        // wins.
        for (uint32_t i = t->count; i-- > 0;) {
            // The hash rules out most names cheaply; the comparison then settles names that share
            // a hash.
            if (t->hashes[i] != h || strcasecmp(t->namePointers[i], name) != 0) continue;
            entry->handle = t->handle;
            entry->offset = At(t->offsets, i);
            entry->size = At(t->sizes, i);
            entry->secondSize = At(t->secondSizes, i);
            entry->flag = t->flags[i];
            entry->name = t->namePointers[i];
            entry->fileLength = t->fileLength;
            return 1;
        }
    }
    return 0;
}

int PellickTreeRead(void* buffer, const PellickEntry* entry) {
    if (!buffer || !entry || !entry->handle) return 0;
    if (std::fseek(entry->handle, static_cast<long>(entry->offset), SEEK_SET) != 0) return 0;
    if (entry->flag != 0 || entry->secondSize != entry->size) return 0;
    // Summed in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and pass.
    if (uint64_t{entry->offset} + entry->size > entry->fileLength) return 0;
    uint32_t got = 0;
    // Turns CDPolledRead's 0 for success into 1. An empty entry succeeds without a read.
    return entry->size == 0 || CDPolledRead(entry->handle, entry->size, buffer, &got) == 0 ? 1 : 0;
}

// Does not clear the slot that held the tree; the caller must do that, as PellickTreeCloseAll
// does, or the slot points at freed memory.
void PellickTreeClose(PellickFile* tree) {
    if (!tree) return;
    if (tree->handle) std::fclose(tree->handle);
    tree->handle = nullptr;
    FreeTables(tree);
    FreeRecord(tree);
}

void PellickTreeCloseAll() {
    for (int i = kPellickSlots - 1; i >= 0; --i) {
        PellickTreeClose(PellickSlots[i]);
        PellickSlots[i] = nullptr;
    }
}

int32_t CDPolledRead(FILE* handle, uint32_t count, void* buffer, uint32_t* bytesRead) {
    uint32_t got = 0;
    if (handle && buffer && count) got = static_cast<uint32_t>(std::fread(buffer, 1, count, handle));
    if (bytesRead) *bytesRead = got;
    // A short read counts as a fault, though bytesRead still tells how much arrived. A count of 0
    // succeeds only with a handle.
    if (got == count && handle) return 0;
    if (PellickDebug) {
        DebugPrintf(7, -1, -1, "CD POLL! with handle: 0x%04X, %d bytes loaded not %d",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle) & 0xFFFF), static_cast<int>(got),
                    static_cast<int>(count));
    }
    return kDosReadFault;
}

int32_t OpenFileRead(const char* path, uint32_t mode, FILE** handle) {
    *handle = nullptr;
    if (!path || !*path) return kDosFileNotFound;
    return DosOpen(path, (mode & 3) != 0, handle);
}

// Only computes a number and changes no limit. Five handles are set aside: with a limit of 20,
// asking for 30 gives 15 and asking for 10 gives 10. The 64-bit sum keeps a large n from
// overflowing.
int32_t GrowFileHandles(int32_t n) {
    const int64_t want = int64_t{n} + 5;
    const int64_t limit = host::FileHandleLimit();
    return static_cast<int32_t>((limit < want ? limit : want) - 5);
}
