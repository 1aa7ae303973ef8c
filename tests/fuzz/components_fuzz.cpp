// The component data files the object load reads (damage, detection,
// movement, weapons and radio data of each kind). Every input loads the
// demo world, a hundred or two a second; the seeds kept in
// tests/fuzz/seeds/components/ (the fewest inputs of a long run over the demo
// files that reach all it reached) start a short run where that one ended.
// seeds: data/iff/damg.iff data/iff/gobjdtct.iff data/iff/helimdat.iff data/iff/jplndtct.iff data/iff/jplnmdat.iff data/iff/mgobmdat.iff data/iff/nplydtct.iff data/iff/plyrdamg.iff data/iff/plyrdtct.iff data/iff/plyrrdio.iff data/iff/rdio.iff data/iff/wdat.iff data/iff/weapdamg.iff data/iff/appr.iff
// max_len: 8192
#include "tests/fuzz/missionload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The engine started once, so the objects' appearance files open and each
    // input's records are read to the end instead of stopping at the first
    // appearance; the mission's set-up is done once too.
    fuzz::ObjectLoadInput({"../data/iff/damg.iff", "../data/iff/gobjdtct.iff", "../data/iff/helimdat.iff",
                            "../data/iff/jplndtct.iff", "../data/iff/jplnmdat.iff", "../data/iff/mgobmdat.iff",
                            "../data/iff/nplydtct.iff", "../data/iff/plyrdamg.iff", "../data/iff/plyrdtct.iff",
                            "../data/iff/plyrrdio.iff", "../data/iff/rdio.iff", "../data/iff/wdat.iff",
                            "../data/iff/weapdamg.iff", "../data/iff/appr.iff"},
                           data, size);
    return 0;
}
