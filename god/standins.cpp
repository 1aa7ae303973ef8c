// Interim definitions of what the object manager, the accessors and the
// collisions call in modules that are not built yet. Each is the smallest
// honest behaviour and names the module that replaces it.

#include "engine/rendpub.h"
#include "legos/mcontrol/helimcon.h"
#include "god/camera.h"
#include "god/mission.h"
#include "god/tracer.h"
#include "god/typetabs.h"
#include "legos/detect/nplydtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "render/pnvs.h"
#include "sound/sound.h"

// Tracer table and its end: replaced by god/tracer. Ending frees the record.
TracerRecord Tracers[kTracerRecords];
void EndTracer(TracerRecord* tracer) {
    if (tracer) tracer->weaponType = nullptr;
}

// Fire-solution tests: replaced by legos/wcontrol heliwcon and gobjwcon.
// Without the weapon logic there is no solution: "no target".
int32_t heliwcon_CheckFireSolution(HeliWeaponControl*, WorldObject*, int32_t*, Angle*, int32_t*, int32_t*) {
    return 1;
}
int32_t gobjwcon_CheckFireSolution(GroundWeaponControl*, WorldObject*, WorldObject*, int32_t*, Angle*, int32_t*,
                                   int32_t*) {
    return 1;
}

// Target lists: replaced by legos/detect plyrdtct and nplydtct.
WorldObject* TargetList[16];
WorldObject* WingmanContacts[16];

// View state: replaced by god/camera. Death position x = -1: none.
ViewState View = [] {
    ViewState v{};
    v.deathPosition.x = -1;
    v.trackedMissile = -1;
    return v;
}();

// Night vision: replaced by render/pnvs. Night vision is never on here.
void PNVS_FollowView(int) {}

// Render engine: replaced by engine/rendpub. No render objects exist, and
// the terrain is flat open ground (class 1) at height 0; class 0 is where
// nothing may land.
void RendPub_SetObjectVisible(VFX_OA_Ref*, int) {}
int32_t RendPub_GetTerrainClass(int32_t, int32_t) { return 1; }


// AI helicopter orders: replaced by legos/mcontrol/helimcon. Without the
// movement control a helicopter neither evades nor takes orders.
void helimcon_Evade(WorldObject*, WorldObject*) {}
void helimcon_OrderAttack(WorldObject*, WorldObject*) {}
