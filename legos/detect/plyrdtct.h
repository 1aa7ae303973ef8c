// Player sensors: TADS, fire-control radar, the crew's target lists, the
// radar warning receiver and the co-pilot/gunner's call-outs.
#pragma once

#include <cstdint>

#include "legos/lego.h"
#include "platform/gvector.h"

struct WorldObject;
struct PlayerCockpit;

constexpr int kRwrEntries = 400;     // at most kRwrEntries - 1 used
constexpr int kCPGEntries = 64;      // at most kCPGEntries - 1 used
constexpr int kKSNEntries = 256;     // at most kKSNEntries - 1 used; a null object follows the last
constexpr int kTargetListEntries = 16;
constexpr int kFireZones = 10;
constexpr int32_t kFireZoneAdHoc = 10;  // selection of the ad-hoc target list

// Markers of the list entries.
constexpr Fixed kMarkerSeen = 60 << 16;
constexpr Fixed kMarkerLost = -0x10000;

struct RwrEmitter {
    int32_t threatCode;  // -1 in a free entry
    int32_t lineOfSight;
    int32_t distance;
    Angle bearing;  // relative to the player's heading
    FixVector lastPosition;
    WorldObject* object;
    Fixed marker;  // 60.0 while it follows its object, else 0
};

struct CPGContact {
    uint8_t wpn;   // fire-solution code of the current weapon
    int32_t thr;   // 1: an enemy whose target is the player or the wingman
    uint8_t alg;   // side
    int32_t tper;  // distance over the threat's weapon range (thr entries only)
    int32_t sortKey;
    int32_t lineOfSight;
    int32_t dist;
    Angle bearing;
    WorldObject* object;
    Fixed marker;  // 60.0 seen this look, -1 lost
};

struct RadarTarget {
    int32_t source;  // 0 own radar, else the reporting helicopter's object slot
    uint8_t wpn;
    int32_t thr;
    uint8_t alg;
    int32_t tper;
    int32_t sortKey;
    int32_t lineOfSight;
    int32_t dist;
    Angle bearing;
    FixVector position;  // where it was last painted
    WorldObject* object;
    Fixed marker;  // 60.0 painted this look, 0 line of sight lost, -1 beyond the radar's range
};

struct PlayerDetection {
    WorldObject* currentTarget;
    WorldObject* tadsSelected;
    WorldObject* radarSelected;
    WorldObject* listTarget;
    int32_t listCursor;  // -1 or 0..15
    int32_t listCount;
    Angle sweepStep;
    Angle sweepAngle;  // relative to the nose; 0: the sweep is not running
    Angle scanLimitRight;
    Angle scanLimitLeft;
    FixVector sensorOffset;
    RwrEmitter rwr[kRwrEntries];
    CPGContact cpg[kCPGEntries];
    int32_t tadsRange, fcrRange, fcrMinRange;
    Angle sweepRate;  // per second
    Angle tadsHalfField;
    Angle fcrHalfField;
    int32_t sweepUp;
    int32_t rwrFitted, tadsFitted, fcrFitted;
    int32_t prevEnemyRequest, nextEnemyRequest, prevOtherRequest, nextOtherRequest;
    int32_t rangeOrderRequest, threatOrderRequest;
    uint8_t sensorMode;  // 0 TADS, 1 FCR
    uint8_t radarMode;   // 0 GROUND, 1 AIR
    int32_t listsChanged;
    FixAngles sight;  // heading = azimuth, pitch = elevation, relative to the airframe
    FixAngles sightGoal;
    int32_t sightSlaved;
    int32_t bestTarget;  // 0 range order, 1 threat order
    LegoLink link;
};

// The radar (KSN) target list and the list counts.
extern RadarTarget apTargetsKestrin[kKSNEntries];
extern int32_t KSNCount;
extern int32_t CPGCount;
extern int32_t RwrCount;
// The player's 16-entry target list.
extern WorldObject* TargetList[kTargetListEntries];
// The one slot; null before the player's detection is created.
extern PlayerDetection aPlayerDetection;

// Call-out timers (seconds): primary, secondary, friendly/track/threat,
// bogey/chopper, SAM/AAA/target.
extern Fixed CallOutTimers[5];

void plyrdtct_Init();
PlayerDetection* plyrdtct_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, WorldObject* owner);
void plyrdtct_Load(PlayerDetection* slot, LegoKey key, int32_t recordNumber, const char* kindTag);
void plyrdtct_Update(PlayerDetection* slot);
void plyrdtct_Free(PlayerDetection* slot);

// The mission set-up's start state of the radar list (side byte 1, all else 0).
void plyrdtct_ResetRadarList();
// The mission step's packing of the three lists (dead or lost entries go).
void plyrdtct_CompactLists();

// 0 GROUND, 1 AIR. A change empties the radar list and the target lists.
void plyrdtct_SetSensorMode(int32_t mode);
void plyrdtct_TargetListAdd(WorldObject* object);
void plyrdtct_TargetListSet(WorldObject* const* references);
void plyrdtct_TargetListClear();
void plyrdtct_TargetListRefresh(PlayerDetection* slot);

// Target cycling over the CPG list, the KSN list and the target list.
void plyrdtct_TadsTargetPrev(PlayerDetection* slot);
void plyrdtct_TadsTargetNext(PlayerDetection* slot);
void plyrdtct_TadsOtherPrev(PlayerDetection* slot);
void plyrdtct_TadsOtherNext(PlayerDetection* slot);
void plyrdtct_RadarTargetPrev(PlayerDetection* slot);
void plyrdtct_RadarTargetNext(PlayerDetection* slot);
void plyrdtct_RadarOtherPrev(PlayerDetection* slot);
void plyrdtct_RadarOtherNext(PlayerDetection* slot);
void plyrdtct_ListTargetPrev(PlayerDetection* slot);
void plyrdtct_ListTargetNext(PlayerDetection* slot);

// A radar contact: source 0 for the player's own radar, else the object slot
// of the helicopter that reported it.
void plyrdtct_RadarReport(WorldObject* object, int32_t distance, Angle bearing, int32_t wpn, int32_t source,
                          int32_t lineOfSight);

// List insertion in priority order; a null object is fatal 906.
void plyrdtct_KSNListInsert(const RadarTarget& entry);
// Whether the object holds an entry among the radar list's entries in use
// (its radarListIndex names it).
bool ListedInKSN(const WorldObject* o);
void plyrdtct_CPGListInsert(const CPGContact& entry);
void plyrdtct_KSNListResort();
void plyrdtct_CPGListResort();

// A target given to the player from outside its own cycling (a contact
// picked on the TSD, the wingman's hand-off): it becomes the selection of
// the sensor in use as well, since the detection update makes that
// selection the current target every frame, and it leaves a fire zone.
void plyrdtct_TakeTarget(PlayerDetection* slot, WorldObject* object);

void plyrdtct_TadsSelectRefresh(PlayerDetection* slot);
void plyrdtct_RadarSelectRefresh(PlayerDetection* slot);
void plyrdtct_UpdateTargetAndStatus(PlayerDetection* slot);
// A unit was destroyed: when it was the crew's target the selections, the
// current target and the weapon status are made again at once, so that the
// frame of the kill already shows no shot at it.
void plyrdtct_TargetDestroyed(const WorldObject* object);
// The player's weapon status (a WeaponStatusCode), kept in the weapon
// control's status: the fire solution of the selected weapon against the
// current target, unless the weapon cannot fire at all (master arm off,
// station empty, radar Hellfire without the radar). The one place it is
// worked out: the detection's every pass, and the weapon control through
// plyrdtct_WeaponChanged when the station changes.
int32_t plyrdtct_WeaponStatus(PlayerDetection* slot);
// The selected weapon changed: the current target's fire solution is measured
// afresh for it and the status worked out again.
void plyrdtct_WeaponChanged(PlayerDetection* slot);

// The radar range the cockpit's TSD range setting selects.
int32_t plyrdtct_TsdRange(const PlayerDetection* slot);

// The radar warning receiver and the call-outs.
int32_t plyrdtct_ThreatCode(const WorldObject* object);
// The RWR step for one scanned object (distance, bearing and line of sight
// as the scan measured them).
void plyrdtct_RwrStep(PlayerDetection* slot, WorldObject* object, int32_t distance, Angle bearing,
                      int32_t lineOfSight);
void plyrdtct_RwrRefresh(PlayerDetection* slot, WorldObject* object, int32_t distance, Angle bearing,
                         int32_t lineOfSight);
void plyrdtct_CallOuts(PlayerDetection* slot);
void plyrdtct_CallOut(WorldObject* object, Angle bearing);
