// Interim component modules. Each keeps its real pool and its real Create,
// Update and Free entry points, so the object kinds build every object with
// all of its components and run them in their fixed order. Create takes the
// slot, reads what the mission record holds for the component (its key and
// its mission data) and checks that the key names an entry of the module's
// data file. What the module then does each frame comes with the module
// itself, which replaces its section here.

#include <cstring>

#include "god/typetabs.h"
#include "legos/appear/appear.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/jplndtct.h"
#include "legos/lego.h"
#include "legos/mcontrol/cmsrmcon.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/jplnmcon.h"
#include "legos/mcontrol/mgobmcon.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/sgobmcon.h"
#include "legos/mcontrol/wmanmcon.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "platform/iffpc.h"

namespace {

// Load's steps 1-3 and 5 for a module whose fields are not read here yet:
// a key that names no entry is fatal 101 as it will be then.
void CheckEntry(const IffForm* form, const char* file, LegoKey key, const char* tag, int32_t record) {
    LegoEntry entry{};
    LegoOpenEntry(&entry, form, file, key, tag, record);
    LegoCloseEntry(&entry);
}

AppearanceSlot g_appear[kAppearanceSlots];
GroundWeaponControl g_gobjwcon[kGroundWeaponSlots];
JetDetection g_jplndtct[kJetDetectionSlots];

void NoUpdate(void*) {}

}  // namespace

// ---------------------------------------------------------------- appear
void appear_Init() { LegoClearPool(g_appear); }
AppearanceSlot* appear_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const IffForm* form,
                              const ObjectPlacement*, WorldObject* owner) {
    AppearanceSlot* s = LegoTakeSlot(g_appear, owner, NoUpdate);
    LegoKey key = LegoReadKey(record);
    if (!s) return nullptr;
    CheckEntry(form, "appr", key, kindTag, recordNumber);
    return s;
}
void appear_Update(AppearanceSlot*) {}
void appear_Destroy(AppearanceSlot* s) {
    if (s) LegoReleaseSlot(s);
}
int appear_FirstChildRest(const AppearanceSlot*, FixAngles*) { return 0; }
AppearanceSlot* appear_Clone(const AppearanceSlot* from, WorldObject* owner, const ObjectPlacement*, int) {
    return LegoCloneSlot(g_appear, from, owner, NoUpdate);
}
// No child nodes are built yet: nothing to aim or remove.
void appear_AimTurret(WorldObject*) {}
void appear_ChildRemove(AppearanceSlot*, ChildNode*, const char*) {}
void appear_ReleaseRenderObject(AppearanceSlot* s) {
    if (s) s->renderObject = nullptr;
}

// ---------------------------------------------------------------- weapon control
void gobjwcon_Init() { LegoClearPool(g_gobjwcon); }
GroundWeaponControl* gobjwcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag,
                                     const IffForm* form, WorldObject* owner) {
    GroundWeaponControl* s = LegoTakeSlot(g_gobjwcon, owner, NoUpdate);
    LegoKey key = LegoReadKey(record);
    if (!s) return nullptr;
    CheckEntry(form, "wdat", key, kindTag, recordNumber);
    return s;
}
void gobjwcon_Update(GroundWeaponControl*) {}
void gobjwcon_Free(GroundWeaponControl* s) {
    if (s) LegoReleaseSlot(s);
}
void gobjwcon_MissileEnded(WorldObject* o) {
    GroundWeaponControl* w = nullptr;
    if (StationarySlot* s = StationarySlotOf(o)) w = s->weapons;
    else if (MobileSlot* m = MobileSlotOf(o)) w = m->weapons;
    if (w && w->missilesInFlight > 0) --w->missilesInFlight;
}
namespace {
GroundWeaponControl* GroundWeaponsOf(const WorldObject* o) {
    if (StationarySlot* s = StationarySlotOf(o)) return s->weapons;
    if (MobileSlot* m = MobileSlotOf(o)) return m->weapons;
    return nullptr;
}
}  // namespace
int32_t gobjwcon_MissilesInFlight(const WorldObject* o) {
    const GroundWeaponControl* w = GroundWeaponsOf(o);
    return w ? w->missilesInFlight : 0;
}
int32_t gobjwcon_HasWeapons(const WorldObject* o) {
    const GroundWeaponControl* w = GroundWeaponsOf(o);
    return w && (w->mainGun || w->flakGun || w->missilesA || w->missilesB) ? 1 : 0;
}

// ---------------------------------------------------------------- detection
void jplndtct_Init() { LegoClearPool(g_jplndtct); }
JetDetection* jplndtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, const void*,
                              WorldObject* owner) {
    JetDetection* s = LegoTakeSlot(g_jplndtct, owner, NoUpdate);
    LegoKey key = LegoReadKey(record);
    if (!s) return nullptr;
    CheckEntry(nullptr, "jplndtct", key, kindTag, recordNumber);
    return s;
}
void jplndtct_Update(JetDetection*, HeliWeaponControl*) {}
void jplndtct_Free(JetDetection* s) {
    if (s) LegoReleaseSlot(s);
}
