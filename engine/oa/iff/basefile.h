// The engine's checked file: a file opened by name, or a window onto a stream
// somebody else opened (an MDF chunk) or onto another open file. Every misuse
// is reported by name through the engine error reporter.
#pragma once

#include <cstdint>
#include <cstdio>

class BaseFile {
public:
    enum : uint8_t { READWRITE = 0, READ = 1, WRITEONLY = 2 };
    static constexpr int kNameLength = 80;

    BaseFile();
    virtual ~BaseFile();
    BaseFile(const BaseFile&) = delete;
    BaseFile& operator=(const BaseFile&) = delete;

    virtual void Reset();

    int Open(const char* name, uint8_t mode, int report);
    int Attach(FILE* stream, int64_t size, uint8_t mode);
    int AttachChild(BaseFile* parent, int64_t offset, int64_t size);
    void Close();

    int64_t Read(void* buffer, int64_t n);
    int64_t Write(const void* data, int64_t n);
    void Seek(int64_t position);

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    // Reads up to and including a NUL; at most bufferSize - 1 characters are
    // kept (the rest of an overlong string is consumed). Returns the bytes read.
    int32_t ReadString(char* buffer, int32_t bufferSize);

    void SetName(const char* name);

    const char* Name() const { return name_; }
    int64_t Position() const { return position_; }
    int64_t Size() const { return size_; }
    int64_t Base() const { return base_; }
    bool IsOpen() const { return open_ != 0; }
    uint8_t Mode() const { return mode_; }
    FILE* Stream() const { return stream_; }
    uint32_t Transferred() const { return root_ ? root_->transferred_ : transferred_; }

protected:
    // Formats one of the misuse messages with the file's name and hands it to
    // the engine reporter (which ends the program unless set up otherwise).
    void Complain(const char* format) const;

private:
    // Marks the file open on stream over [base, base + size) at position 0.
    void Adopt(FILE* stream, int64_t base, int64_t size, BaseFile* parent, uint8_t ownsStream);
    // Moves the shared stream to `at` unless it is known to be there.
    bool StreamTo(int64_t at);
    BaseFile* Root() { return root_ ? root_ : this; }

    char name_[kNameLength];
    BaseFile* parent_ = nullptr;
    BaseFile* root_ = nullptr;
    int64_t base_ = 0;
    uint32_t transferred_ = 0;
    int64_t position_ = 0;
    int64_t size_ = 0;
    uint8_t mode_ = READ;
    uint8_t open_ = 0;
    FILE* stream_ = nullptr;
    uint8_t owns_stream_ = 0;
    uint8_t flags_ = 0;
    // Where a stream this file opened itself stands after its last read (its
    // windows share it and nothing else moves it), or -1 when not known: a
    // read that carries on from there needs no seek, which would also throw
    // away what the stream has buffered.
    int64_t stream_at_ = -1;
};
