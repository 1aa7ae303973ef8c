// Reader of the engine's chunked files: 4-character IDs, big-endian sizes that
// do not count the 8-byte header, data padded to an even length, FORM groups
// with a 4-character type. Values inside chunks are little-endian.
#pragma once

#include <cstdint>

#include "engine/oa/iff/basefile.h"

struct FormNode {
    FormNode* next;
    int64_t start;   // position of the FORM's header
    uint32_t size;
    char type[4];
    int64_t end;     // start + 8 + size rounded up to even
};

class IFFFile : public BaseFile {
public:
    IFFFile() = default;
    ~IFFFile() override;

    void Reset() override;

    int OpenForm(const char* fileName, const char* formType);
    int FindForm(const char* formType, int continueFlag);
    int FindChunk(const char* chunkID, int continueFlag);
    void EnterForm();
    void LeaveForm();
    void ReadHeader();
    void FirstChunk();

    bool AtFileEnd() const { return Position() >= Size(); }
    bool AtLevelEnd() const { return Position() >= LevelEnd(); }
    bool IsForm() const;

    const char* ChunkID() const { return chunk_id_; }      // 4 bytes, no terminator
    uint32_t ChunkSize() const { return chunk_size_; }
    int64_t ChunkStart() const { return chunk_start_; }
    const char* FormType() const { return form_type_; }    // 4 bytes, valid for a FORM
    const FormNode* InnermostForm() const { return forms_; }

private:
    int64_t LevelEnd() const;
    int64_t LevelFirst() const;
    // Reads the header at p; false (after the corrupt-file report) when it does
    // not fit inside the current level.
    bool ReadHeaderAt(int64_t p);
    int Search(bool form, const char* target, int continueFlag);
    void FreeForms();

    FormNode* forms_ = nullptr;
    char chunk_id_[4] = {0, 0, 0, 0};
    uint32_t chunk_size_ = 0;
    int64_t chunk_start_ = -1;   // -1 until a header has been read
    char form_type_[4] = {0, 0, 0, 0};
};
