// MDF resource files: named chunks of raw bytes back to back, with a directory
// at the end that is read once, sorted in memory and searched by name.
//
//   0   "MDF_FILE"
//   8   u32 directory offset D
//   12  chunk data
//   D   u16 chunk count N, then N + 1 entries {8-byte name, u32 offset}, the
//       last named "ENDOFDIR" with the end of the chunk data as its offset
//
// All numbers little-endian, all offsets from the MDF's start.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct MDFEntry {
    char name[9];
    uint32_t offset;
};

class MDF;

// Where a chunk's bytes lie: the MDF whose file holds them and their position
// from that file's start.
struct MDFChunkPlace {
    MDF* mdf = nullptr;
    int64_t position = 0;
    uint32_t size = 0;
};

class MDFDirectory {
public:
    MDFDirectory() = default;
    virtual ~MDFDirectory();
    MDFDirectory(const MDFDirectory&) = delete;
    MDFDirectory& operator=(const MDFDirectory&) = delete;

    // Reads the count and the entries at the position and sorts them; a
    // directory that does not fit the file or whose offsets do not ascend
    // inside the chunk data ends the program as a file that is no MDF.
    void Read();
    // Entry index (file order) of a blank-filled 8-character name, or -1.
    // Names sort by their bytes (unsigned), equal names as read in file
    // order; of equal names the one a binary search over that order meets
    // first is found.
    int Find(const char* name) const;
    uint32_t OffsetOf(const char* name) const;
    uint32_t SizeOf(const char* name) const;
    uint32_t SizeAt(int index) const;
    void SetOffset(int index, uint32_t offset);
    void SeekEntry(int index);
    void AddEntry(const char* name, uint32_t offset, int duplicateCheck);
    void ShiftFollowing(int index, int32_t delta);
    void RemoveEntry(int index);
    void CreateEmpty(uint32_t dataEnd);
    void WriteEndEntry(uint32_t offset);
    void AddToPosition(int64_t delta) { position += delta; }
    void Dump(int brief, uint32_t directoryOffset) const;

    FILE* dir_file = nullptr;
    int64_t position = 0;
    uint32_t num_chunks = 0;
    MDFEntry* dir_entries = nullptr;
    uint16_t* order = nullptr;
    MDF* owner = nullptr;

private:
    void Drop();
    void WriteAll();

    // The names in sorted order (order[k]'s name) as big-endian integers, so
    // that a search compares whole names and reads one small array. Derived
    // from the entries, so not charged to the engine's memory budget.
    std::vector<uint64_t> sorted_keys_;
};

class MDF {
public:
    MDF();                                // nothing open yet (for Create)
    explicit MDF(const char* fileName);   // opens by name and checks the magic
    explicit MDF(FILE* stream);           // the MDF starts at the stream's position
    virtual ~MDF();
    MDF(const MDF&) = delete;
    MDF& operator=(const MDF&) = delete;

    int Attach(FILE* stream);
    FILE* Reopen(const char* fileName);
    int CheckMagic();
    void ReadDirectory();
    // Creates (or truncates) the named file as an empty MDF; with a null name
    // the empty MDF is inserted at the attached stream's start.
    FILE* Create(const char* fileName);

    FILE* SeekChunk(const char* chunkName, int required);
    FILE* SeekChunkByIndex(int index, int required);
    FILE* FindChunkFile(const char* chunkName, int required);
    uint32_t ChunkOffset(const char* chunkName);
    uint32_t ChunkSize(const char* chunkName);
    // Finds a chunk as SeekChunk does (this MDF, then the ones chained to it)
    // without moving any stream. False when none has it; when required, a
    // missing chunk is the fatal report.
    bool Locate(const char* chunkName, MDFChunkPlace* place, int required);
    // Reads n bytes at a position of this MDF's file with one system call and
    // without moving the stream; a short read is the file-error report.
    void ReadAt(int64_t position, void* buffer, size_t n);

    FILE* AddChunk(const char* chunkName, uint32_t size, const void* data, int duplicateCheck);
    int AppendToChunk(const char* chunkName, uint32_t length, const void* data);
    void RemoveChunk(const char* chunkName);
    void ClearChunk(const char* chunkName);
    void MoveDirectory(int32_t delta);
    void Dump(int brief);

    void SetNext(MDF* next) {
        this->next = next;
        has_next = next != nullptr;
    }
    const char* Name() const { return name; }
    uint32_t DirectoryOffset() const { return dir_offset; }
    int64_t Start() const { return start; }

    FILE* file = nullptr;
    char* name = nullptr;
    bool has_next = false;
    MDF* next = nullptr;
    MDFDirectory directory;
    int64_t start = 0;
    int opened_by_name = 0;
    uint32_t dir_offset = 0;

private:
    friend class MDFDirectory;
    void SetOwnName(const char* text);
    void OpenByName(const char* fileName, const char* mode);
    void CloseOwnStream();
    void WriteDirectoryOffset();
    int RemoveBytes(const char* chunkName);
    int64_t FileEnd();
};

// The MDF's own fatal report: "\nFILE ERROR -- ", the message, the last opened
// file, exit status 1. Codes: 6 not an MDF, 7 chunk not found, 9 end entry.
[[noreturn]] void MDFFileError(int code, const char* a, const char* b);
