// An output file a switch names (KN_AUDIO, KN_TRACE): written with whole
// writes, so that a write the disk refuses (full, past the file-size limit)
// leaves the file ending where the last whole write ended. The first refusal
// is told in one line on stderr, naming the switch, the file and the reason;
// nothing more is written after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

class OutputFile {
public:
    // False (and says why on stderr) when the file cannot be opened.
    bool Open(const char* switchName, const char* path, bool append);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends all of data or nothing; false once the file refused a write.
    bool Write(const void* data, size_t n);
    // Overwrites bytes already in the file (a header): needs no new space.
    bool Overwrite(uint64_t offset, const void* data, size_t n);
    // Bytes this run added.
    uint64_t Written() const { return written_; }
    void Close();

private:
    void Refused(int error);

    int fd_ = -1;
    bool refused_ = false;
    uint64_t end_ = 0;
    uint64_t written_ = 0;
    std::string switch_, path_;
};

}  // namespace host
