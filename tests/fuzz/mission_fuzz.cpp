// Mission files: the set-up's mission-wide chunks and the object load. The
// seeds are every mission of the demo tree (the strike, the ambush, the
// strike at nightfall with its fading light, the lessons with their scripts),
// so their different objects and chunks are reached from the start, with
// those kept in tests/fuzz/seeds/mission/ (the fewest inputs of a long run
// over them that reach all it reached).
// seeds: data/iff/CAMP00*.IFF data/iff/TUT0*.IFF
// max_len: 16384
#include "tests/fuzz/missionload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::MissionFileInput("../data/iff/CAMP001.IFF", data, size);
    return 0;
}
