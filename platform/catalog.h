// The file catalog and the CD drives. Data that is not on the local disk lies
// on a disc of the product's set; the catalog says which disc holds a file and
// whether it sits in an archive tree there. Drives are found through the
// CD-ROM extension or, here normally, through CDEMU.INI, whose entries let
// directories stand for CD drives. The whole-file loader asks CatalogResolve
// when a file is neither local nor in a mounted archive tree.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- catalog records
constexpr uint32_t kCatalogRecordSize = 192;
constexpr size_t kCatalogNameField = 132;
constexpr size_t kCatalogTreeField = 52;

// One catalog record as the program keeps it. Both texts are always
// terminated inside their field, whatever the file held.
struct CatalogRecord {
    int32_t disc;                    // 1..CDCount; 0 = any disc of the set; -1 = not found
    uint32_t hash;                   // NameHash of name
    char name[kCatalogNameField];
    char tree[kCatalogTreeField];    // archive tree holding the file; empty for a plain file
};

// Decodes one 192-byte record.
void CatalogDecodeRecord(const uint8_t* bytes, CatalogRecord* record);

// Hash of a name, the same for any letter case; shared with the archive trees.
uint32_t NameHash(const char* name);

// Reads catalog.ini [FileCatalog] and opens the catalog it names. 1 when a
// catalog was opened, else 0.
int CatalogInit(const char* settingsFile);
// Opens a catalog file (its size must be a multiple of 192). Resident: the
// records are loaded into memory; otherwise the file stays open and is read
// at each lookup. Installs the catalog in the file locator. 1 / 0.
int CatalogOpen(const char* path, int resident);
// Closes the catalog and takes it out of the locator.
void CatalogClose();
uint32_t CatalogRecordCount();

// 0 failed; 1 `result` holds the name's path on a CD drive; 2 the archive tree
// the record names was mounted and the caller searches the trees again. A
// path that would not fit `capacity` fails.
int CatalogResolve(char* result, size_t capacity, const char* name);
// The drive slot holding the disc of the name's record, or -1; the record is
// copied into `record` (disc -1 when the name is not catalogued).
int CatalogLookup(CatalogRecord* record, const char* name);
int CatalogFind(CatalogRecord* record, const char* name);

// Asked for a disc that is in no drive: non-zero to look again, 0 to give up.
using CDRequestorFn = int (*)(const CatalogRecord* record);
extern CDRequestorFn CDRequestor;

// ---------------------------------------------------------------- CD drives
constexpr int kMaxCDDrives = 26;

// Number of CD drive slots (emulated or real).
int CDDriveCount();
// The disc last identified in each slot, -1 = none.
extern int32_t CDDriveTable[kMaxCDDrives];
// Drive index of a slot (0 = A:), and its emulation directory (null when the
// slot has none).
int CDDriveIndex(int slot);
const char* CDEmulationDirectory(int slot);
// Sets the slots from the CD-ROM extension's drive letters (the archive
// start-up does this when nothing is emulated).
void CDSetDriveLetters(const uint8_t* driveIndexes, int count);

// The drive slot holding the disc (0 = any disc of the set), or -1 after
// re-identifying every drive.
int CDFindDrive(int32_t disc);
void CDScanDrives();
// Reads CDEMU.INI [CDEmulate]: each entry CD001, CD002, ... is one drive
// slot standing for a directory ("@..." a slot without one). Directory slots
// also get a drive letter from D: on. Returns the number of entries (at most
// 26).
int CDEmulateInit(const char* settingsFile);
// Number of slots CDEmulateInit configured.
int CDEmulatedCount();
// Puts the slot's drive into a path whose first two characters are a
// placeholder drive ("A:name"). False when the slot is unusable or the result
// would not fit `capacity`; the path is then left as it was.
bool CDDrivePath(char* path, size_t capacity, int slot);
// The path of disc `disc`'s ID file in the slot; false when it does not fit.
bool CDIDPath(char* path, size_t capacity, int32_t disc, int slot);

// The CD-ROM extension's answers.
int CDGetDriveCount();
int CDGetDriveLetters(uint8_t* buffer, int maximum);

// The set's disc count and ID pattern as CatalogInit read them.
int32_t CatalogCDCount();
const char* CatalogIDPattern();
// Sets the disc count and the ID file pattern (a format with exactly one
// integer conversion; anything else gives the default "CD%02d"). Returns
// false when the default had to be used.
bool CatalogSetIDName(const char* idName);
void CatalogSetCDCount(int32_t count);
