// Interim definitions of what the object manager, the accessors and the
// collisions call in modules that are not built yet. Each is the smallest
// honest behaviour and names the module that replaces it.

#include "engine/rendpub.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/mgobmcon.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "legos/detect/plyrdtct.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "sound/sound.h"

// Tracer table, its start and its end: replaced by god/tracer. A started
// record holds the burst with its muzzle velocity (the shooter's own added
// when it has no target) but no model; ending frees the record.
TracerRecord Tracers[kTracerRecords];
int32_t SpawnTracer(const WeaponType* type, FixVector position, Angle heading, Angle pitch, Angle roll,
                    WorldObject* shooter, int32_t shots) {
    for (TracerRecord& t : Tracers) {
        if (t.weaponType) continue;
        t = TracerRecord{};
        t.shooter = shooter;
        t.weaponType = type;
        t.position = t.previousPosition = position;
        t.velocity = VecRotateXY(VecRotateYZ(FixVector{0, type ? type->effect[9] : 0, 0}, pitch), heading);
        if (!Object_GetTarget(shooter, 1, -1)) t.velocity = VecAdd(t.velocity, VecFixToInt(Object_GetVelocity(shooter)));
        t.orientation = FixAngles{heading, pitch, roll};
        t.shots = shots;
        return 1;
    }
    return 0;
}
void EndTracer(TracerRecord* tracer) {
    if (tracer) tracer->weaponType = nullptr;
}

// AI fire decisions: replaced by legos/wcontrol heliwcon. No attack is under
// way, nothing withholds a release, no door guns, every target engageable.
void heliwcon_AbortAttack(WorldObject*) {}
int32_t heliwcon_ReleaseWithheld(const WorldObject*) { return 0; }
int32_t heliwcon_HasDoorGuns(const WorldObject*) { return 0; }
void heliwcon_DoorGunTrack(WorldObject*, WorldObject*) {}
int32_t heliwcon_WingmanCannotEngage(const WorldObject*, const WorldObject*) { return 0; }

