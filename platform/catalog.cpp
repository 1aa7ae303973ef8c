/*
 * Looks up file names in a fixed-record catalog and turns them into paths on CD drives, real or
 * played by directories. CatalogInit or CatalogOpen sets up one catalog, in memory or as an open
 * file, and installs CatalogResolve as the locator's hook. CatalogResolve finds the record,
 * CDFindDrive probes the drive slots for its disc, and CDDrivePath puts the slot's drive or
 * directory into the path. A disc counts as present where its ID file exists. The slots are shared
 * state: CDEmulateInit or CDSetDriveLetters must fill them before a lookup can find a disc.
 */
#include "platform/catalog.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "host/drives.h"
#include "host/host.h"
#include "platform/alloc.h"
#include "platform/dos.h"
#include "platform/pellick.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/bytes.h"

// While this is null, CatalogResolve gives up on a missing disc instead of prompting.
CDRequestorFn CDRequestor = nullptr;

namespace {
bool g_asking = false;   // the CD requestor is up
}  // namespace
// Spelled out 26 times because a left-out initializer would be 0, not the -1 that means no disc.
int32_t CDDriveTable[kMaxCDDrives] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

constexpr const char* kDefaultIDName = "CD%02d";
constexpr size_t kCatalogNameMax = 1023;
constexpr size_t kEmulationDirMax = 127;
constexpr size_t kIDNameMax = 127;

struct DriveSlot {
    uint8_t driveIndex = 0;      // 0 = A:
    bool hasDirectory = false;
    bool unusable = false;       // its directory did not fit; nothing is found in it
    char directory[kEmulationDirMax + 1] = {};
    char mappedLetter = 0;       // the letter mapped to the directory, if any
};

DriveSlot g_slots[kMaxCDDrives];
int g_driveCount = 0;
int g_emulatedCount = 0;

int32_t g_cdCount = 1;
// Sized for "A:", the longest accepted name and the terminator. The "A:" is the placeholder that
// CDDrivePath replaces.
char g_idPattern[2 + kIDNameMax + 1] = "A:CD%02d";

FILE* g_catalogFile = nullptr;      // non-resident
uint8_t* g_catalogImage = nullptr;  // resident: count * 192 bytes
uint32_t g_recordCount = 0;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Accepts exactly one integer conversion (flags, width and precision
// allowed) and any number of "%%"; the pattern is later handed to a format
// call with one int, so anything else could read what was never passed.
bool OneIntegerConversion(const char* s) {
    int conversions = 0;
    for (const char* p = s; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        // The end test comes first because strchr also finds the terminator. Length modifiers and
        // "*" are refused here, since neither is in the list.
        if (!*p || !std::strchr("diuxXo", *p)) return false;
        ++conversions;
    }
    // A pattern without a conversion fails too, as it would name the same ID file for each disc.
    return conversions == 1;
}

void ForgetCatalog() {
    if (g_catalogFile) std::fclose(g_catalogFile);
    g_catalogFile = nullptr;
    if (g_catalogImage) FreeNamed(g_catalogImage, "CATALOG");
    g_catalogImage = nullptr;
    g_recordCount = 0;
}

void ResetSlots() {
    for (DriveSlot& s : g_slots) {
        // The letter is recorded only in the slot, so it must be unmapped before the slot is
        // overwritten.
        if (s.mappedLetter) host::UnmapDrive(s.mappedLetter);
        s = DriveSlot{};
    }
    g_driveCount = 0;
    g_emulatedCount = 0;
}

bool PathExists(const char* path) { return FileExists(path) != 0; }

}  // namespace

// ---------------------------------------------------------------- records
uint32_t NameHash(const char* s) {
    if (!s || !*s) return 0;
    // Arithmetic wraps at 32 bits. For "ab" the start is 65 * 256 = 16640, then 'B' adds (16640 >>
    // 4) * 66 + 0 = 68640, giving 85280.
    uint32_t h = static_cast<uint32_t>(static_cast<unsigned char>(Upper(s[0]))) * 256u;
    uint32_t i = 0;
    for (const char* p = s + 1; *p; ++p, ++i) {
        h = h + (h >> 4) * static_cast<unsigned char>(Upper(*p)) + i;
    }
    return h;
}

// The layout is disc at 0, hash at 4, name at 8 and tree at 140, which makes 4 + 4 + 132 + 52 =
// 192 bytes. The last byte of each text is overwritten with 0, so a text that fills its field
// loses its final character.
void CatalogDecodeRecord(const uint8_t* b, CatalogRecord* r) {
    r->disc = static_cast<int32_t>(Le32(b));
    r->hash = Le32(b + 4);
    std::memcpy(r->name, b + 8, kCatalogNameField);
    r->name[kCatalogNameField - 1] = 0;
    std::memcpy(r->tree, b + 8 + kCatalogNameField, kCatalogTreeField);
    r->tree[kCatalogTreeField - 1] = 0;
}

// ---------------------------------------------------------------- catalog
bool CatalogSetIDName(const char* idName) {
    const bool good = idName && std::strlen(idName) <= kIDNameMax && OneIntegerConversion(idName);
    std::snprintf(g_idPattern, sizeof g_idPattern, "A:%s", good ? idName : kDefaultIDName);
    return good;
}

void CatalogSetCDCount(int32_t count) { g_cdCount = count; }
int32_t CatalogCDCount() { return g_cdCount; }
const char* CatalogIDPattern() { return g_idPattern; }
uint32_t CatalogRecordCount() { return g_recordCount; }

int CatalogInit(const char* file) {
    // One byte more than the longest accepted name needs, so a value that is too long still shows
    // as 1024 characters after truncation and is refused below.
    char name[kCatalogNameMax + 2];
    GetPrivateProfileString("FileCatalog", "CatalogName", "", name, sizeof name, file);
    const int32_t resident = GetPrivateProfileInt("FileCatalog", "Resident", 0, file);
    // Stored before the catalog is opened, so the disc count takes effect even when this function
    // returns 0.
    g_cdCount = GetPrivateProfileInt("FileCatalog", "CDCount", 1, file);
    if (!name[0] || std::strlen(name) > kCatalogNameMax) return 0;
    if (!CatalogOpen(name, resident)) return 0;
    char idName[kIDNameMax + 2];
    GetPrivateProfileString("FileCatalog", "IDName", kDefaultIDName, idName, sizeof idName, file);
    // The result can be ignored: a bad name leaves the default pattern in place.
    CatalogSetIDName(idName);
    return 1;
}

int CatalogOpen(const char* path, int resident) {
    // The old catalog goes first, so a failed open leaves none installed.
    CatalogClose();
    if (!path || !*path || host::IsDirectory(path)) return 0;
    FILE* f = host::OpenFile(path, "rb");
    if (!f) return 0;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    // A failed seek leaves length at -1 and ends here as well. 384 bytes make two records, while
    // 400 bytes leave a remainder of 16 and are refused.
    if (length < 0 || length % kCatalogRecordSize != 0 || length / kCatalogRecordSize > 0xFFFFFFFFl ||
        std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    const uint32_t count = static_cast<uint32_t>(length / kCatalogRecordSize);
    // The open file now belongs to g_catalogFile and is closed by ForgetCatalog. An empty file is
    // accepted in this mode, with zero records.
    if (!resident) {
        g_catalogFile = f;
        g_recordCount = count;
        LocatorCatalogResolve = CatalogResolve;
        return 1;
    }
    // An empty resident catalog is a failed (zero-byte) allocation: refused.
    uint8_t* image = count ? static_cast<uint8_t*>(MallocNamed(static_cast<size_t>(length), "CATALOG")) : nullptr;
    if (!image || std::fread(image, 1, static_cast<size_t>(length), f) != static_cast<size_t>(length)) {
        if (image) FreeNamed(image, "CATALOG");
        std::fclose(f);
        return 0;
    }
    std::fclose(f);
    g_catalogImage = image;
    g_recordCount = count;
    LocatorCatalogResolve = CatalogResolve;
    return 1;
}

void CatalogClose() {
    ForgetCatalog();
    // A resolver that someone else has installed since is left in place.
    if (LocatorCatalogResolve == CatalogResolve) LocatorCatalogResolve = nullptr;
}

// Scans the records in order, comparing hashes first so that the text comparison runs just for
// likely matches. CDFindDrive then decides the returned slot.
int CatalogFind(CatalogRecord* record, const char* name) {
    const uint32_t h = NameHash(name);
    bool matched = false;
    uint8_t bytes[kCatalogRecordSize];
    if (g_catalogFile) {
        if (std::fseek(g_catalogFile, 0, SEEK_SET) == 0) {
            for (uint32_t i = 0; i < g_recordCount; ++i) {
                if (std::fread(bytes, 1, sizeof bytes, g_catalogFile) != sizeof bytes) break;
                CatalogRecord r;
                CatalogDecodeRecord(bytes, &r);
                if (r.hash != h || strcasecmp(r.name, name) != 0) continue;
                // The same name may be listed for several discs: take the
                // first whose disc is in a drive. When none is, the name
                // counts as not catalogued (disc -1 below): the file on disk
                // never asks for a disc.
                const long next = std::ftell(g_catalogFile);
                *record = r;
                const int slot = CDFindDrive(r.disc);
                if (slot >= 0) return slot;
                matched = true;
                // Goes back to the record after the match, so the scan continues there whatever
                // the drive search did.
                if (next < 0 || std::fseek(g_catalogFile, next, SEEK_SET) != 0) break;
            }
        }
    } else if (g_catalogImage) {
        for (uint32_t i = 0; i < g_recordCount; ++i) {
            CatalogRecord r;
            CatalogDecodeRecord(g_catalogImage + size_t{i} * kCatalogRecordSize, &r);
            if (r.hash != h || strcasecmp(r.name, name) != 0) continue;
            *record = r;
            // Here the record keeps its disc number even when the slot is -1, and that lets
            // CatalogResolve go on to the requestor.
            return CDFindDrive(r.disc);
        }
    }
    // After a match whose disc is in no drive, the record's texts stay and just the disc becomes
    // -1.
    if (!matched) std::memset(record, 0, sizeof *record);
    record->disc = -1;
    return -1;
}

int CatalogLookup(CatalogRecord* record, const char* name) { return CatalogFind(record, name); }

// Repeats the lookup until the name is resolved, fails, or the requestor gives up. `result` is
// written only when 1 is returned.
int CatalogResolve(char* result, size_t capacity, const char* name) {
    if (!result || !name) return 0;
    for (;;) {
        CatalogRecord record;
        std::memset(&record, 0, sizeof record);
        record.disc = -1;
        const int slot = CatalogLookup(&record, name);
        if (slot >= 0 && record.tree[0]) {
            int32_t error = 0;
            // The file lies inside an archive tree, so mounting the tree is the whole answer and
            // no path is produced.
            return PellickTreeOpen(&error, record.tree) && error == 0 ? 2 : 0;
        }
        if (slot >= 0) {
            char path[kLocatorPathMax];
            if (std::snprintf(path, sizeof path, "A:%s", name) >= static_cast<int>(sizeof path)) return 0;
            if (!CDDrivePath(path, sizeof path, slot)) return 0;
            if (std::strlen(path) >= capacity) return 0;
            std::memcpy(result, path, std::strlen(path) + 1);
            return 1;
        }
        // -1 means there is no disc to ask for.
        if (record.disc == -1 || !CDRequestor || g_asking) return 0;
        // What the prompt itself needs (its box art) is not asked for
        // again: a prompt for the prompt would recurse without end.
        g_asking = true;
        const int inserted = CDRequestor(&record);
        // Cleared before the next pass, so the user can be asked again if the disc is still
        // missing.
        g_asking = false;
        if (!inserted) return 0;
    }
}

// ---------------------------------------------------------------- CD drives
int CDDriveCount() { return g_driveCount; }
int CDEmulatedCount() { return g_emulatedCount; }

int CDDriveIndex(int slot) { return slot >= 0 && slot < kMaxCDDrives ? g_slots[slot].driveIndex : -1; }

const char* CDEmulationDirectory(int slot) {
    if (slot < 0 || slot >= kMaxCDDrives || !g_slots[slot].hasDirectory) return nullptr;
    return g_slots[slot].directory;
}

// Replaces the whole slot table, so emulated directories and their mapped letters go too. Counts
// above 26 are cut and negative ones give no drives.
void CDSetDriveLetters(const uint8_t* driveIndexes, int count) {
    ResetSlots();
    if (count > kMaxCDDrives) count = kMaxCDDrives;
    for (int i = 0; i < count; ++i) g_slots[i].driveIndex = driveIndexes[i];
    g_driveCount = count < 0 ? 0 : count;
}

bool CDDrivePath(char* path, size_t capacity, int slot) {
    if (!path || slot < 0 || slot >= kMaxCDDrives) return false;
    const size_t length = std::strlen(path);
    if (length < 2 || length >= capacity) return false;
    const DriveSlot& s = g_slots[slot];
    if (s.unusable) return false;
    if (!s.hasDirectory) {
        // A real drive changes just the letter: with drive index 3, "A:CD01" becomes "D:CD01".
        path[0] = static_cast<char>('A' + s.driveIndex);
        return true;
    }
    const size_t dir = std::strlen(s.directory);
    const size_t rest = length - 2;
    // Directory, backslash, rest and terminator must fit. "A:CD01" with directory "C:\D1" needs 5
    // + 1 + 4 + 1 = 11 bytes.
    if (dir + 1 + rest + 1 > capacity) return false;
    // The rest moves first, since copying the directory would overwrite it. The ranges can
    // overlap, hence memmove.
    std::memmove(path + dir + 1, path + 2, rest + 1);
    std::memcpy(path, s.directory, dir);
    path[dir] = '\\';
    return true;
}

bool CDIDPath(char* path, size_t capacity, int32_t disc, int slot) {
    // The stored pattern is itself the format, which relies on CatalogSetIDName having checked it
    // for exactly one integer conversion.
    const int n = std::snprintf(path, capacity, g_idPattern, disc);
    if (n < 0 || static_cast<size_t>(n) >= capacity) return false;
    return CDDrivePath(path, capacity, slot);
}

namespace {

bool DiscInSlot(int32_t disc, int slot) {
    char path[kLocatorPathMax];
    return CDIDPath(path, sizeof path, disc, slot) && PathExists(path);
}

}  // namespace

// Records each disc in the first slot that holds its ID file. If a slot has ID files of several
// discs, the highest number remains.
void CDScanDrives() {
    for (int32_t& t : CDDriveTable) t = -1;
    for (int32_t i = 1; i <= g_cdCount; ++i) {
        for (int d = 0; d < g_driveCount; ++d) {
            if (DiscInSlot(i, d)) {
                CDDriveTable[d] = i;
                break;
            }
        }
    }
}

// A positive disc is sought in slot order, and 0 takes the lowest disc number found in a slot. A
// hit updates that slot's table entry alone; a miss or a negative disc rescans the drives.
int CDFindDrive(int32_t disc) {
    if (disc > 0) {
        for (int d = 0; d < g_driveCount; ++d) {
            if (DiscInSlot(disc, d)) {
                CDDriveTable[d] = disc;
                return d;
            }
        }
    } else if (disc == 0) {
        for (int32_t i = 1; i <= g_cdCount; ++i) {
            for (int d = 0; d < g_driveCount; ++d) {
                if (DiscInSlot(i, d)) {
                    CDDriveTable[d] = i;
                    return d;
                }
            }
        }
    }
    CDScanDrives();
    return -1;
}

int CDEmulateInit(const char* file) {
    ResetSlots();
    for (int i = 1; i <= kMaxCDDrives; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "CD%03d", i);
        char value[kLocatorPathMax];
        GetPrivateProfileString("CDEmulate", key, "", value, sizeof value, file);
        // The first missing or empty entry ends the list, so entries after a gap are not read.
        if (!value[0]) break;
        DriveSlot& s = g_slots[g_driveCount];
        // The slot is counted before the value is judged, which keeps CD003 at slot 2 whatever the
        // earlier entries hold.
        ++g_driveCount;
        ++g_emulatedCount;
        if (value[0] == '@') continue;
        const size_t length = std::strlen(value);
        if (length > kEmulationDirMax) {
            // Without this flag the slot would look like a plain drive with index 0, and
            // CDDrivePath would send lookups to A:.
            s.unusable = true;
            continue;
        }
        std::memcpy(s.directory, value, length + 1);
        s.hasDirectory = true;
        // DOS names on the slot's letter reach the same directory.
        const char letter = static_cast<char>('D' + (g_driveCount - 1));
        // Entry 1 gets D: and entry 23 gets Z:; later ones get no letter. A slot without a letter
        // still works through its directory.
        if (letter <= 'Z' && !host::DriveMapped(letter) && host::MapDriveToDosDirectory(letter, value)) {
            s.mappedLetter = letter;
        }
    }
    return g_emulatedCount;
}

// ---------------------------------------------------------------- CD-ROM extension
int CDGetDriveCount() {
    void* pm = nullptr;
    uint32_t rm = 0, size = 0;
    // Called for its side effect: it allocates the transfer buffer, without which
    // RealModeInterrupt returns without running anything.
    RealBufferInfo(&pm, &rm, &size);
    RealModeRegs regs;
    regs.eax = 0x1500;
    RealModeInterrupt(0x2F, &regs);
    // The extension answers in BX, so the upper half of EBX is dropped.
    return static_cast<int>(regs.ebx & 0xFFFF);
}

int CDGetDriveLetters(uint8_t* buffer, int maximum) {
    const int count = CDGetDriveCount();
    if (count <= 0 || !buffer || maximum <= 0) return count;
    void* pm = nullptr;
    uint32_t rm = 0, size = 0;
    RealBufferInfo(&pm, &rm, &size);
    if (!pm) return 0;
    RealModeRegs regs;
    regs.eax = 0x150D;
    // ES:BX must point at the transfer buffer. The real-mode pointer keeps its segment in the
    // upper 16 bits and its offset is 0.
    regs.es = static_cast<uint16_t>(rm >> 16);
    regs.ebx = 0;
    RealModeInterrupt(0x2F, &regs);
    const int n = count < maximum ? count : maximum;
    std::memcpy(buffer, pm, static_cast<size_t>(n) <= size ? static_cast<size_t>(n) : size);
    // The full count is returned even when fewer letters were copied, so a caller must limit its
    // own loop to `maximum`.
    return count;
}
