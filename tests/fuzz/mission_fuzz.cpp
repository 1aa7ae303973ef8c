// Mission files: the set-up's mission-wide chunks and the object load.
// seeds: data/iff/CAMP001.IFF data/iff/TUT01.IFF
// max_len: 16384
#include "tests/fuzz/missionload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::MissionLoadInput({"../data/iff/CAMP001.IFF"}, data, size);
    return 0;
}
