/*
 * Reads and builds PCM .wav images in memory. ParseWav walks the RIFF chunks, keeps the checked
 * fmt fields and stops at the first data chunk that follows them, handing back a pointer into the
 * caller's image. In the other direction WavHeader composes the fixed header through Put16 and
 * Put32, and MakeWav appends the samples and corrects the RIFF size when it has to pad.
 */
#include "host/wav.h"
#include "platform/bytes.h"

#include <cstring>

namespace host::audio {

namespace {

// Low byte first whatever the host's byte order: 44 becomes 2C 00 00 00.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

// Returning false lets a caller report and leave in one statement; why may be null.
bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

}  // namespace

// out is written only on success, and its data pointer is good only as long as image is.
bool ParseWav(const uint8_t* image, size_t length, WavImage* out, std::string* why) {
    if (!image || length < 12) return Fail(why, "too short for a RIFF header");
    if (std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0)
        return Fail(why, "not a RIFF WAVE file");
    // The RIFF size may overstate a truncated file; the chunk walk below never
    // reads past what is really there, so only the smaller of the two counts.
    size_t end = length;
    uint32_t riffSize = Le32(image + 4);
    // The sum is made in 64 bits, since a riffSize near 0xFFFFFFFF would wrap in 32.
    if (static_cast<uint64_t>(riffSize) + 8 < end) end = static_cast<size_t>(riffSize) + 8;

    bool haveFmt = false;
    Format fmt;
    size_t pos = 12;
    while (pos + 8 <= end) {   // a RIFF size below 4 puts the end before the first chunk
        const uint8_t* ck = image + pos;
        uint32_t size = Le32(ck + 4);
        size_t body = pos + 8;
        // Subtracting cannot underflow, as the loop condition keeps body <= end, whereas body +
        // size could overflow.
        if (size > end - body) return Fail(why, "a chunk runs past the end of the file");
        if (std::memcmp(ck, "fmt ", 4) == 0) {
            if (size < 16) return Fail(why, "fmt chunk too short");
            uint16_t tag = Le16(image + body);
            uint16_t channels = Le16(image + body + 2);
            uint32_t rate = Le32(image + body + 4);
            uint16_t align = Le16(image + body + 12);
            uint16_t bits = Le16(image + body + 14);
            if (tag != 1) return Fail(why, "not PCM");
            if (channels != 1 && channels != 2) return Fail(why, "unsupported channel count");
            if (bits != 8 && bits != 16) return Fail(why, "unsupported sample size");
            if (rate < 1000 || rate > 96000) return Fail(why, "unsupported sample rate");
            if (align != channels * (bits / 8)) return Fail(why, "bad block alignment");
            fmt.rate = rate;
            fmt.bits = static_cast<uint8_t>(bits);
            fmt.channels = static_cast<uint8_t>(channels);
            haveFmt = true;
        } else if (std::memcmp(ck, "data", 4) == 0) {
            if (!haveFmt) return Fail(why, "data chunk before the fmt chunk");
            size_t frame = static_cast<size_t>(fmt.channels) * (fmt.bits / 8);
            out->format = fmt;
            out->data = image + body;
            // 16-bit stereo has 4-byte frames, so a 10-byte chunk yields 8.
            out->length = size - size % frame;
            return true;
        }
        // Chunks are padded to an even size; a missing pad byte at the very end
        // is tolerated.
        size_t next = static_cast<size_t>(size) + (size & 1);
        if (next > end - body) break;
        pos = body + next;
    }
    return Fail(why, haveFmt ? "no data chunk" : "no fmt chunk");
}

std::string WavHeader(Format format, uint32_t bytes) {
    std::string s;
    uint16_t align = static_cast<uint16_t>(format.channels * (format.bits / 8));
    s += "RIFF";
    // 36 is the 44-byte header less the 8 bytes of "RIFF" and the size itself.
    Put32(s, 36 + bytes);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, format.channels);
    Put32(s, format.rate);
    Put32(s, format.rate * align);
    Put16(s, align);
    Put16(s, format.bits);
    s += "data";
    Put32(s, bytes);
    return s;
}

std::string MakeWav(Format format, const void* pcm, size_t bytes) {
    std::string s = WavHeader(format, static_cast<uint32_t>(bytes));
    s.append(static_cast<const char*>(pcm), bytes);
    // Five data bytes give 44 + 5 + 1 = 50, so the RIFF size becomes 42 while the data chunk still
    // says 5.
    if (bytes & 1) {
        s.push_back('\0');
        // The RIFF size counts the pad byte.
        uint32_t riff = static_cast<uint32_t>(s.size() - 8);
        for (int i = 0; i < 4; ++i) s[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xFF);
    }
    return s;
}

}  // namespace host::audio
