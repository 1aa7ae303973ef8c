// The type tables (helicopters, ground objects, weapons, weapon templates),
// read as the mission's set-up reads them, and the object load that uses them.
// Besides the demo's tables, the seeds kept in tests/fuzz/seeds/typetabs/ (the
// fewest inputs of a long run over them that reach all it reached).
// seeds: data/iff/helitype.iff data/iff/mgobtype.iff data/iff/weaptype.iff data/iff/weapon.iff
// max_len: 16384
#include "tests/fuzz/missionload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TypeTablesInput({"../data/iff/helitype.iff", "../data/iff/mgobtype.iff",
                            "../data/iff/weaptype.iff", "../data/iff/weapon.iff"},
                          data, size);
    return 0;
}
