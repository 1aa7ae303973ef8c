// The strike jets' file (jetplane.iff): the demo mission set up once, its
// objects loaded, then air strikes called in by both sides on a ground unit,
// each jet read from its record in the file as the strike launches it, and a
// few frames of the world with the jets flying. Every input loads the demo
// world and flies it, a hundred or two a second; the seeds kept in
// tests/fuzz/seeds/jetplane/ (the fewest inputs of a long run over the demo
// file that reach all it reached) start a short run where that one ended.
// seeds: data/iff/jetplane.iff
#include <cstdint>

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/strikes.h"
#include "objects/objects.h"
#include "tests/fuzz/missionload.h"

namespace {

WorldObject* EnemyGroundUnit() {
    for (WorldObject& o : ObjectList)
        if ((o.kind == KIND_IGOB || o.kind == KIND_SGOB || o.kind == KIND_MGOB) && o.side == SIDE_ENEMY) return &o;
    return nullptr;
}

void Strikes() {
    WorldObject* target = EnemyGroundUnit();
    if (!target) return;
    FrameTime = 0x10000 / 20;
    // Each side's jets are picked at random: several calls reach all four.
    for (int round = 0; round < 3; ++round) {
        AirStrike.value[0] = AirStrike.value[1] = 4;
        AirStrike.counter[0] = AirStrike.counter[1] = 0;
        RequestAirStrike(target, 0);
        RequestAirStrike(target, 2);
        UpdateObjectManager();
    }
    for (int frame = 0; frame < 3; ++frame) {
        RunUpdateList();
        UpdateObjectManager();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ObjectLoadInput({"../data/iff/jetplane.iff"}, data, size, Strikes);
    return 0;
}
