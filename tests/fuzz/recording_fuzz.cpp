// Flight recordings (.rcd) as playback walks them: the header, then every
// record to the end or to the first bad one. What is decoded must stay in
// range, and a frame that decodes must encode back to the same bytes.
// seeds: data/record/*.rcd
#include <cstdint>
#include <cstring>
#include <vector>

#include "god/recfile.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RecReader reader{data, size, 0};
    RecHeader header;
    const char* reason = nullptr;
    if (!RecDecodeHeader(&reader, &header, &reason)) {
        if (!reason) __builtin_trap();
        return 0;
    }
    if (header.first.record.count < 0 || header.first.record.count > kKeyCommandCount) __builtin_trap();
    if (header.version[kRecTextBytes - 1] != '\0' || header.cacheName[kRecCacheNameBytes - 1] != '\0') __builtin_trap();
    for (;;) {
        const size_t start = reader.pos;
        const RecRecordKind peeked = RecPeekKind(reader);
        const RecRecord rec = RecDecodeRecord(&reader);
        if (rec.kind != peeked) __builtin_trap();
        if (rec.kind == kRecEnd || rec.kind == kRecBad) {
            if (reader.pos != start) __builtin_trap();
            break;
        }
        if (reader.pos <= start || reader.pos > size) __builtin_trap();
        if (rec.kind == kRecFrame) {
            const InputRecord& r = rec.frame.record;
            if (r.count < 0 || r.count > kKeyCommandCount) __builtin_trap();
            for (int32_t i = 0; i < r.count; ++i)
                if (r.command[i] >= kKeyCommandCount) __builtin_trap();
            std::vector<uint8_t> again;
            RecEncodeFrame(rec.frame, &again);
            if (again.size() != reader.pos - start || std::memcmp(again.data(), data + start, again.size()) != 0)
                __builtin_trap();
        }
    }
    return 0;
}
