// .wav images: the reader the voices use and a writer for tests, the data
// builder and the headless mix output.
//
// Accepted: a RIFF "WAVE" file whose "fmt " chunk says PCM (format tag 1),
// 1 or 2 channels, 8-bit unsigned or 16-bit signed little-endian samples,
// 1000..96000 Hz, with a block alignment of channels x bytes per sample, and a
// "data" chunk. Other chunks are skipped. Every chunk size is checked against
// the bytes really there; a trailing partial frame is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/audio.h"

namespace host::audio {

struct WavImage {
    Format format;
    const uint8_t* data = nullptr;   // inside the image
    size_t length = 0;               // bytes, whole frames
};

bool ParseWav(const uint8_t* image, size_t length, WavImage* out, std::string* why);

// A complete .wav image of the given PCM bytes.
std::string MakeWav(Format format, const void* pcm, size_t bytes);

// The 44-byte header of a PCM .wav with `bytes` bytes of data.
std::string WavHeader(Format format, uint32_t bytes);

}  // namespace host::audio
