/*
 * Gives a bounded view of a C stream: each object covers size_ bytes from base_ and keeps its own
 * position_. A view starts by name, on a caller's stream or inside another open file; each way
 * ends in Adopt, and Close ends the view. Windows on one file share its stream, so Read and Write
 * place the stream themselves instead of relying on where it stands. Misuse and failed transfers
 * are reported through Complain and give the caller 0.
 */
#include "engine/oa/iff/basefile.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/render/errors.h"
#include "host/host.h"
#include "platform/ferror.h"

BaseFile::BaseFile() { std::memset(name_, 0, sizeof name_); }

// The derived part is gone by now, so Close reaches the Reset of this class and not an override. A
// derived class whose Reset has work to do must call Close in its own destructor.
BaseFile::~BaseFile() { Close(); }

void BaseFile::Reset() {}

// The format must hold one %s, for the name. The finished text is passed on as an argument, so a
// percent sign in a file name is not taken for a conversion.
void BaseFile::Complain(const char* format) const {
    char text[512];
    std::snprintf(text, sizeof text, format, name_);
    error_reporter.ReportText("%s", text);
}

void BaseFile::SetName(const char* name) {
    std::memset(name_, 0, sizeof name_);
    if (!name) return;
    for (int i = 0; i < kNameLength - 1 && name[i]; ++i)
        name_[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
}

int BaseFile::Open(const char* name, uint8_t mode, int report) {
    if (open_) {
        Complain("File already open: %s");
        return 0;
    }
    SetName(name);
    mode_ = mode;
    if (mode != READ) EngineAssertFailed("", "mode == READ", __LINE__, __FILE__);
    // The stored name is upper-cased for messages; the file is found by the
    // caller's spelling, which the host matches case-insensitively.
    FILE* f = host::OpenFile(name ? name : "", "rb");
    if (!f) {
        // The caller may tell the reason by errno: it is kept.
        const int error = errno;
        if (report) {
            char text[512];
            std::snprintf(text, sizeof text, "Open failed on file: %s (%s)", name_, FileTrouble(name).c_str());
            error_reporter.ReportText("%s", text);
        }
        errno = error;
        return 0;
    }
    // The size is found by seeking to the end; the second seek puts the stream back at 0, the
    // place Adopt then records as known.
    long end = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        if (report) Complain("Seek failed on file: %s");
        return 0;
    }
    Adopt(f, 0, end, nullptr, 1);
    return 1;
}

int BaseFile::Attach(FILE* stream, int64_t size, uint8_t mode) {
    if (open_) {
        Complain("File already open: %s");
        return 0;
    }
    long here = stream ? std::ftell(stream) : -1;
    SetName("UNKNOWN");
    if (here < 0 || size < 0) {
        Complain("Seek failed on file: %s");
        return 0;
    }
    mode_ = mode;
    Adopt(stream, here, size, nullptr, 0);
    return 1;
}

int BaseFile::AttachChild(BaseFile* parent, int64_t offset, int64_t size) {
    if (open_) {
        Complain("Attempt to reinitialize file: %s");
        return 0;
    }
    if (!parent || !parent->open_ || offset < 0 || size < 0) {
        Complain("Attempted read from unopened file: %s");
        return 0;
    }
    // The window never reaches outside its parent.
    if (offset > parent->size_) offset = parent->size_;
    // Comparing with the remainder avoids the overflow that offset + size could give. In a parent
    // of 100 bytes, offset 90 and size 20 leave a window of 10.
    if (size > parent->size_ - offset) size = parent->size_ - offset;
    std::memcpy(name_, parent->name_, sizeof name_);
    mode_ = parent->mode_;
    flags_ = parent->flags_;
    Adopt(parent->stream_, parent->base_ + offset, size, parent, 0);
    return 1;
}

void BaseFile::Adopt(FILE* stream, int64_t base, int64_t size, BaseFile* parent, uint8_t ownsStream) {
    stream_ = stream;
    base_ = base;
    size_ = size;
    position_ = 0;
    parent_ = parent;
    // A window on a window points straight at the outermost file, whose stream_at_ and
    // transferred_ serve the whole family; that file itself has no root_.
    root_ = parent ? (parent->root_ ? parent->root_ : parent) : nullptr;
    transferred_ = 0;
    owns_stream_ = ownsStream;
    stream_at_ = ownsStream ? base : -1;
    open_ = 1;
}

bool BaseFile::StreamTo(int64_t at) {
    BaseFile* root = Root();
    if (root->stream_at_ == at) return true;
    // Marked unknown before the seek, so that a failed seek leaves no stale position for the next
    // read to rely on.
    root->stream_at_ = -1;
    return std::fseek(stream_, static_cast<long>(at), SEEK_SET) == 0;
}

void BaseFile::Close() {
    if (!open_) return;
    Reset();
    if (mode_ == READWRITE) {
        for (BaseFile* f = this; f; f = f->parent_) f->position_ = f->size_;
        Root()->stream_at_ = -1;
        std::fseek(stream_, static_cast<long>(base_ + size_), SEEK_SET);
    }
    if (!parent_ && owns_stream_) {
        FILE* f = stream_;
        stream_ = nullptr;
        owns_stream_ = 0;
        open_ = 0;
        if (std::fclose(f) != 0) Complain("Close failed on file: %s");
        return;
    }
    stream_ = nullptr;
    open_ = 0;
}

int64_t BaseFile::Read(void* buffer, int64_t n) {
    if (!open_) {
        Complain("Attempted read from unopened file: %s");
        return 0;
    }
    if (mode_ == WRITEONLY) {
        Complain("Attempt to read from WRITEONLY file: %s");
        return 0;
    }
    if (n == 0) {
        Complain("Attempt to read 0 bytes: %s");
        return 0;
    }
    if (!buffer) {
        Complain("Read from NULL pointer: %s");
        return 0;
    }
    int64_t left = size_ - position_;
    // A request past the end is cut: with size 10 and position 8, asking for 4 bytes gives 2. At
    // or behind the end the result is 0 without a report.
    if (n > left) n = left < 0 ? 0 : left;
    if (n <= 0) return 0;
    const int64_t at = base_ + position_;
    if (!StreamTo(at)) {
        Complain("Seek failed on file: %s");
        return 0;
    }
    BaseFile* root = Root();
    root->stream_at_ = -1;
    if (static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(n), stream_)) != n) {
        Complain("Read failed on file: %s");
        return 0;
    }
    // Only a stream opened here has a known place after a read. An attached one may be moved by
    // its owner, so each read of it seeks.
    if (root->owns_stream_) root->stream_at_ = at + n;
    root->transferred_ += static_cast<uint32_t>(n);
    position_ += n;
    return n;
}

int64_t BaseFile::Write(const void* data, int64_t n) {
    if (!open_) {
        Complain("Attempted write to unopened file: %s");
        return 0;
    }
    if (mode_ == READ) {
        Complain("Attempt to write to READONLY file: %s");
        return 0;
    }
    if (n <= 0) {
        Complain("Attempt to write 0 bytes: %s");
        return 0;
    }
    if (!data) {
        Complain("Write from NULL pointer: %s");
        return 0;
    }
    // Example: a window of 20 bytes at base 100 lies in a parent of 200 bytes at base 0. Writing
    // 10 bytes at position 15 gives end 125, past the window's 120 while the parent goes on to
    // 200, so it is refused.
    int64_t end = base_ + position_ + n;  // stream position behind the write
    // A window that does not end where its parent ends cannot grow without
    // overwriting what follows it in the parent.
    if (parent_ && end > base_ + size_ && base_ + size_ < parent_->base_ + parent_->size_) {
        Complain("Unable to increase size of child file: %s");
        return 0;
    }
    Root()->stream_at_ = -1;
    // This seek is not skipped as in StreamTo: C wants a positioning call between reading and
    // writing the same stream.
    if (std::fseek(stream_, static_cast<long>(base_ + position_), SEEK_SET) != 0) {
        Complain("Seek failed on file: %s");
        return 0;
    }
    if (static_cast<int64_t>(std::fwrite(data, 1, static_cast<size_t>(n), stream_)) != n) {
        Complain("Write failed on file: %s");
        return 0;
    }
    (root_ ? root_ : this)->transferred_ += static_cast<uint32_t>(n);
    // Enclosing windows are stretched to the new end, or their own reads would stop short of the
    // added bytes.
    for (BaseFile* a = parent_; a; a = a->parent_)
        if (a->base_ + a->size_ < end) a->size_ = end - a->base_;
    position_ += n;
    if (position_ > size_) size_ = position_;
    return n;
}

// A position past the end is accepted; a later Read finds nothing left there and returns 0.
void BaseFile::Seek(int64_t position) {
    if (!open_) {
        Complain("Attempt to seek on closed file: %s");
        return;
    }
    // A stream this file opened is a seekable file (its size was found by
    // seeking): it is moved when next read, if it is not there already.
    if (position < 0 || (!Root()->owns_stream_ && !StreamTo(base_ + position))) {
        Complain("Seek failed on file: %s");
        return;
    }
    position_ = position;
}

uint8_t BaseFile::ReadU8() {
    uint8_t b[1] = {0};
    Read(b, 1);
    return b[0];
}

// Bytes missing at the end count as 0, because the buffer starts zeroed: with the single byte 0x34
// left, the result is 0x0034.
uint16_t BaseFile::ReadU16() {
    uint8_t b[2] = {0, 0};
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t BaseFile::ReadU32() {
    uint8_t b[4] = {0, 0, 0, 0};
    Read(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

void BaseFile::WriteU8(uint8_t value) { Write(&value, 1); }

void BaseFile::WriteU16(uint16_t value) {
    uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Write(b, 2);
}

void BaseFile::WriteU32(uint32_t value) {
    uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                    static_cast<uint8_t>(value >> 24)};
    Write(b, 4);
}

// A null buffer just skips the string. With bufferSize 4, the bytes of "ABCDE" and its NUL store
// "ABC" plus a terminator and return 6.
int32_t BaseFile::ReadString(char* buffer, int32_t bufferSize) {
    int32_t count = 0, kept = 0;
    for (;;) {
        char c;
        if (Read(&c, 1) != 1) break;
        ++count;
        if (c == 0) break;
        if (buffer && kept < bufferSize - 1) buffer[kept++] = c;
    }
    if (buffer && bufferSize > 0) buffer[kept] = 0;
    return count;
}
