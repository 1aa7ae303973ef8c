// The 512-bit byte permutes both affine samplers and the terrain's magnified
// segments use where the processor has them (x86-64 only): the check, the
// target attribute of the functions using them, and the integer bytes of
// 32 lanes of 16.16 values picked with one permute.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#define KN_WIDE_BYTES_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

inline bool HasWideBytePermutes() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}

// Byte 2 of each 32-bit lane of `a`, then of `b`: the integer parts' low
// bytes of 32 16.16 values (the whole integer part, as a signed byte, where
// its magnitude is below 128).
KN_WIDE_BYTES_TARGET inline __m256i IntegerBytes(__m512i a, __m512i b) {
    alignas(64) static constexpr uint8_t kPick[64] = {
        2,  6,  10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58, 62,
        66, 70, 74, 78, 82, 86, 90, 94, 98, 102, 106, 110, 114, 118, 122, 126};
    // Through a union: the cast intrinsic leaves an undefined upper half
    // that one compiler warns of.
    union {
        __m512i whole;
        __m256i half[2];
    } bytes;
    bytes.whole = _mm512_permutex2var_epi8(a, _mm512_load_si512(kPick), b);
    return bytes.half[0];
}
#endif
