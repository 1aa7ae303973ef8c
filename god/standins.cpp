// Interim definitions of what the object manager, the accessors and the
// collisions call in modules that are not built yet. Each is the smallest
// honest behaviour and names the module that replaces it.

#include "engine/rendpub.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/mgobmcon.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/typetabs.h"
#include "legos/detect/plyrdtct.h"
#include "legos/wcontrol/gobjwcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "sound/sound.h"

// AI fire decisions: replaced by legos/wcontrol heliwcon. No attack is under
// way, nothing withholds a release, no door guns, every target engageable.
void heliwcon_AbortAttack(WorldObject*) {}
int32_t heliwcon_ReleaseWithheld(const WorldObject*) { return 0; }
int32_t heliwcon_HasDoorGuns(const WorldObject*) { return 0; }
void heliwcon_DoorGunTrack(WorldObject*, WorldObject*) {}
int32_t heliwcon_WingmanCannotEngage(const WorldObject*, const WorldObject*) { return 0; }

