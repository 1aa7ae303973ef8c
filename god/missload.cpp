/*
 * Populates the world from the mission file and re-arms the player's and wingman's helicopters
 * from the loadouts in gControlBlock. LoadMissionObjects drives the load: it fixes which
 * helicopter models fly, walks the form's chunks through DispatchObjectChunk, then sets weapons,
 * route, sensors, camera and clock on what was created. It relies on earlier set-up, since the
 * control block, Gmst, Settings and RecordingSeed must already hold their values. The two reload
 * functions work later on helicopters that exist, replacing stations and appearance while the
 * object itself stays.
 */
#include "god/missload.h"
#include "god/recorder.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "engine/rendpub.h"
#include "god/camera.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/frontline.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/typetabs.h"
#include "host/host.h"
#include "legos/appear/appear.h"
#include "legos/lego.h"
#include "god/objacc.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/helimcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/mcontrol/wmanmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "legos/wcontrol/wcon.h"
#include "objects/chopper.h"
#include "objects/gobject.h"
#include "objects/jetplane.h"
#include "objects/player.h"
#include "objects/wingman.h"
#include "platform/ferror.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/random.h"
#include "render/frame.h"

// The profile read is bounded by this size, so a longer name from terrain.ini is cut.
char MissionCacheFile[62];
// Both flags are set from the loadouts before the chunk walk and choose which chunk variant is
// created. A later reload tests the loadout number itself and leaves them unchanged.
int32_t PlayerFliesKestrin;
int32_t WingmanFliesKestrin;

namespace {

// Compares exactly four bytes, so the chunk id needs no terminating zero.
bool Is(const IffChunk* c, const char* id) { return std::memcmp(c->id, id, 4) == 0; }

// Once the pending list is full, further object chunks are skipped without a message.
bool RoomForObject() { return PendingCount < kMissionPendingLimit; }

// Radar Hellfires (7) for loadouts up to 19, laser Hellfires (6) above.
void SetHellfireStations(HeliWeaponControl* w, int32_t loadout) {
    // Callers pass null for an empty slot or a helicopter without weapon control.
    if (!w) return;
    for (WeaponStation& s : w->stations)
        if (s.weaponType == 6 || s.weaponType == 7) s.weaponType = loadout <= 19 ? 7 : 6;
}

// The object's own place as an appearance is built at it.
ObjectPlacement PlacementOf(const WorldObject* o) {
    // Value-initialised, so any field not copied below is zero.
    ObjectPlacement p{};
    p.position = o->position;
    p.previousPosition = o->previousPosition;
    p.orientation = o->orientation;
    for (int i = 0; i < 3; ++i) p.secondary[i] = o->secondary[i];
    p.typeIndex = static_cast<uint16_t>(o->typeNumber);
    return p;
}

// The stations of the loadout's wdat entry and the model that carries them,
// in place of what the helicopter had.
void ReloadHelicopter(WorldObject* o, AppearanceSlot** appearance, HeliWeaponControl* weapons, int32_t loadout,
                      const char* kindTag) {
    if (weapons) {
        // The tens are dropped for the table entry but still matter elsewhere: 13 and 33 both load
        // entry 3 and the KSTN model, yet 13 carries radar Hellfires and 33 laser ones.
        heliwcon_Load(weapons, LegoKeyOf(LoadoutCodes[LoadoutIndex(loadout)]), nullptr, -1, kindTag);
        // Has to follow the load, because loadouts that share a table entry can need different
        // Hellfire types.
        SetHellfireStations(weapons, loadout);
    }
    appear_Free(*appearance);
    // The placement comes from the object, not from the appearance just freed, so the new model
    // appears where the helicopter is now.
    const ObjectPlacement at = PlacementOf(o);
    *appearance = appear_CreateNamed(LoadoutIsKestrin(loadout) ? "KSTN" : "VOVE", -1, kindTag, nullptr, &at, o);
}

}  // namespace

void ReloadPlayerWeapons() {
    PlayerSlot& p = PlayerSlots[0];
    if (p.slotIndex == -1 || !p.object) return;
    // Kept across the reload so that the pilot's selected station is still selected afterwards.
    const int16_t station = p.weapons ? p.weapons->currentStation : 0;
    ReloadHelicopter(p.object, &p.appearance, p.weapons, gControlBlock.playerLoadout, "PLYR");
    // The render object is new, so its visibility must be set again: hidden in views 0 to 7, shown
    // above.
    if (p.appearance && p.appearance->renderObject)
        RendPub_SetObjectVisible(p.appearance->renderObject, View.view > 7 ? 1 : 0);
    if (p.weapons) p.weapons->currentStation = station;
}

void ReloadWingmanWeapons() {
    WorldObject* o = &ObjectList[1];
    HeliSlot& w = WingmanSlots[0];
    // Slot 1 of the object list may hold something else, so the kind and the link from the wingman
    // slot must both agree before anything is touched.
    if (o->kind != KIND_WINGMAN || w.slotIndex == -1 || w.object != o) return;
    ReloadHelicopter(o, &w.appearance, w.weapons, gControlBlock.wingmanLoadout, "WMAN");
    // The turn direction and both target references, the movement control's and the object's, are
    // reset after the re-arming.
    helimcon_SetTurnDirection(o, 0);
    wmanmcon_SetTarget(o, nullptr);
    Object_SetTarget(o, nullptr);
}

// Of the paired player and wingman chunks, only the one matching the chosen model is created: with
// PlayerFliesKestrin at 1, PLYA returns at once and PLYL is used. Skipped and unknown chunks leave
// the cursor where it was, which the caller accepts.
void DispatchObjectChunk(IffChunk* c) {
    if (Is(c, "PLYA") || Is(c, "PLYL")) {
        if (Is(c, "PLYL") != (PlayerFliesKestrin != 0)) return;
        CreatePlayer(c);
        MissionInitStep(PlayerFliesKestrin ? "Player Helicopter - Kestrin" : "Player Helicopter - Apache");
    } else if (Is(c, "WNGA") || Is(c, "WNGL")) {
        if (Is(c, "WNGL") != (WingmanFliesKestrin != 0)) return;
        CreateWingman(c);
        MissionInitStep(WingmanFliesKestrin ? "Wingman Helicopter - Kestrin" : "Wingman Helicopter - Apache");
    } else if (Is(c, "HELI")) {
        if (RoomForObject()) CreateHelicopter(c);
    } else if (Is(c, "JPLN")) {
        if (RoomForObject()) CreateJet(c);
    } else if (Is(c, "MGOB")) {
        if (RoomForObject()) CreateMobileObject(c);
    } else if (Is(c, "SGOB")) {
        if (RoomForObject()) CreateStationaryObject(c);
    } else if (Is(c, "IGOB")) {
        if (RoomForObject()) CreateInanimateObject(c);
    }
}

void ReadMissionWaypoints(IffChunk* c) {
    // The leading string and seven shorts are read only to move the cursor to the first waypoint.
    iffReadString(c);
    for (int i = 0; i < 7; ++i) iffReadShort(c);
    MissionWaypoints& w = gControlBlock.waypoints;
    int n = 0;
    while (n < kMissionWaypointCount) {
        const uint8_t type = iffReadByte(c);
        // Leaves before n is raised, so the 255 terminator takes no table entry.
        if (type == 255) break;
        MissionWaypoint& p = w.point[n++];
        p.kind = type;
        p.x = iffReadLong(c);
        p.y = iffReadLong(c);
        p.z = iffReadLong(c);
        // Clears the whole field first, so no bytes of a longer earlier name remain behind the new
        // one.
        std::memset(p.name, 0, sizeof p.name);
        std::snprintf(p.name, sizeof p.name, "%s", iffReadString(c));
        p.value = iffReadLong(c);
    }
    // With a full table the loop ends without reading the next type byte. Peeking at it tells a
    // proper terminator from surplus waypoints.
    if (n == kMissionWaypointCount && c->data < c->end && *c->data != 255)
        MissionLog("IMSN: waypoints after the %dth ignored", kMissionWaypointCount);
    // Marks the remaining entries unused, which is where SetPlayerRouteFromMission ends the route.
    for (int i = n; i < kMissionWaypointCount; ++i) w.point[i].kind = -1;
}

void LoadSecondObjectFile(const char* name) {
    char path[160];
    // The campaign directory already ends in a '\', so none is added.
    std::snprintf(path, sizeof path, "%s%s.iff", MissionDirs.campaign, name);
    // The name comes from the mission: a file that is not there is told
    // with the mission that named it.
    if (!FileExists(path) || host::IsDirectory(path)) {
        const char* mission = MissionFilePath();
        FatalError(50, path, "%s, named by the GMST chunk of %s: %s", path, mission,
                   host::IsDirectory(path) ? "a folder, not a file" : "missing");
    }
    IffForm form = iffLoadForm(path);
    for (IffChunk walk = iffOpenForm(form); walk.data; walk = iffFindChunk("NULL", walk, form)) {
        IffChunk c = walk;
        // Only inanimate objects are taken from this file; its other chunks are passed over.
        if (Is(&c, "IGOB") && RoomForObject()) CreateInanimateObject(&c);
    }
    iffCloseForm(&form);
}

void SetPlayerRouteFromMission() {
    PlayerMovement* m = PlayerSlots[0].slotIndex == -1 ? nullptr : PlayerSlots[0].movement;
    if (!m) return;
    bool ended = false;
    for (int i = 0; i < kMissionWaypointCount; ++i) {
        const MissionWaypoint& p = gControlBlock.waypoints.point[i];
        // The first unused entry ends the route for good: kinds 1, 2, -1, 3 give two real points,
        // and the fourth becomes -1 like the third.
        if (p.kind == -1) ended = true;
        m->waypoints[i] = ended ? FixVector{-1, -1, -1} : FixVector{p.x, p.y, 0};
    }
    // With no waypoints at all the destination is the -1 vector too.
    m->destination = m->waypoints[0];
}

void LoadMissionObjects() {
    GetPrivateProfileString("CacheFile", "CurrentCacheFile", "game\\c01_06.zip", MissionCacheFile,
                            sizeof MissionCacheFile, "terrain.ini");
    RecorderOpenFile(MissionCacheFile);
    // Seeded before any object is created, so random draws during creation start from
    // RecordingSeed.
    GameSeed(static_cast<uint32_t>(RecordingSeed));

    // Needed before the walk, as DispatchObjectChunk picks by these flags: loadout 12 gives 1 and
    // PLYL, loadout 25 gives 0 and PLYA.
    PlayerFliesKestrin = LoadoutIsKestrin(gControlBlock.playerLoadout);
    WingmanFliesKestrin = LoadoutIsKestrin(gControlBlock.wingmanLoadout);

    LoadWeaponTemplates();
    MissionInitStep("Weapon List");
    // Stays loaded through both object files and is freed after the second.
    LoadComponentData();

    IffForm form = iffLoadForm(MissionFilePath());
    IffChunk first = iffOpenForm(form);
    MissionInitStep("MISSION FORM");
    for (IffChunk walk = first; walk.data; walk = iffFindChunk("NULL", walk, form)) {
        // The creators advance this copy; walk keeps the chunk's start for the search, the check
        // and the error offset.
        IffChunk c = walk;
        DispatchObjectChunk(&c);
        // An object's names are strings of any length: damage in one shifts
        // the fields after it, which would place the object by nonsense.
        if (c.data != walk.data && c.data != c.end)
            FatalError(101, form.name,
                       "%s: its %.4s chunk at offset %ld holds %ld bytes more than its fields (the file is damaged)",
                       form.name, walk.id, static_cast<long>(walk.data - 8 - form.start),
                       static_cast<long>(c.end - c.data));
    }

    // A file holding only the other model's chunk ends here as well, because the dispatch skips
    // it.
    if (PlayerSlots[0].slotIndex == -1)
        FatalError(101, form.name, "%s: no %s chunk places the player's helicopter (the file is damaged)", form.name,
                   PlayerFliesKestrin ? "PLYL" : "PLYA");
    // The player's helicopter stands in the world from its start: one the
    // file removes before or as it is created would end the mission at once.
    if (const WorldObject* o = PlayerSlots[0].object;
        o && o->deletionTime != kNoTime && o->deletionTime <= o->creationTime)
        FatalError(101, form.name,
                   "%s: its %s chunk removes the player's helicopter at %d s, before it stands in the world at %d s "
                   "(the file is damaged)",
                   form.name, PlayerFliesKestrin ? "PLYL" : "PLYA", static_cast<int>(o->deletionTime >> 16),
                   static_cast<int>(o->creationTime >> 16));
    // Waypoints come from the file only for a mission named on the command line; otherwise the
    // control block's own stand. Either way they must be settled before the route is set below.
    if (MissionNamedOnCommandLine) {
        IffChunk c = iffFindChunk("IMSN", first, form);
        const bool found = c.data != nullptr;
        if (found) ReadMissionWaypoints(&c);
        if (!found) MissionLog("Mission %s has no IMSN waypoints; the control block's are kept", MissionFileBase);
    }
    iffCloseForm(&form);
    MissionInitStep("Mission Objects");

    // Applied once the walk has created the helicopters and their stations.
    SetHellfireStations(PlayerSlots[0].slotIndex == -1 ? nullptr : PlayerSlots[0].weapons,
                        gControlBlock.playerLoadout);
    SetHellfireStations(WingmanSlots[0].slotIndex == -1 ? nullptr : WingmanSlots[0].weapons,
                        gControlBlock.wingmanLoadout);
    SetPlayerRouteFromMission();

    // Only the first four letters count, in any case, so a name such as "nullobj" also means no
    // second file.
    if (strncasecmp(Gmst.secondObjectFile, "NULL", 4) != 0) LoadSecondObjectFile(Gmst.secondObjectFile);
    MissionInitStep("Inanimate Ground Objects");
    FreeComponentData();

    plyrdtct_ResetRadarList();
    MissionInitStep("Init Target Lists");

    const char* settings = BuildSettingsFileName();
    // A missing key gives mode 0; the values are cut to a byte when stored.
    const int32_t radarMode = GetPrivateProfileInt("MASTERMODE", "RadarMode", 0, settings);
    const int32_t acquisition = GetPrivateProfileInt("MASTERMODE", "AcquisitionMode", 0, settings);
    const int32_t missileMode = GetPrivateProfileInt("MASTERMODE", "MissileMode", 0, settings);
    if (PlayerSlots[0].slotIndex != -1) {
        if (PlayerDetection* d = PlayerSlots[0].detection) {
            d->radarMode = static_cast<uint8_t>(radarMode);
            d->sensorMode = static_cast<uint8_t>(acquisition);
        }
        if (HeliWeaponControl* w = PlayerSlots[0].weapons) {
            w->launchMode = static_cast<uint8_t>(missileMode);
            w->jammerAutoOff = Settings.CPGInvolvement == 0 ? 1 : 0;
        }
    }

    const WorldObject* player = PlayerSlots[0].slotIndex != -1 ? PlayerSlots[0].object : nullptr;
    if (MainCamera && player)
        RendPub_SetCameraPosition(MainCamera, player->position.x, player->position.y, player->position.z);
    RendPub_SetFrameNumber(1);
    InitCamera();
    // The pilot does not see his own helicopter from the cockpit.
    if (player && PlayerSlots[0].appearance && PlayerSlots[0].appearance->renderObject)
        RendPub_SetObjectVisible(PlayerSlots[0].appearance->renderObject, 0);
    plyrmcon_WeighPlayer();

    // A player who starts over enemy ground hears no crossing call: that side
    // is already the announced one, and the first look waits 10 seconds.
    // (The player's slot is filled; its kind comes when the object manager commits it.)
    TerritorySide = FrontLineSide(ObjectList[0].position);
    TerritoryTimer = kTerritoryRepeat;
    // Reset after all loading, so the mission clock starts from zero.
    GameTime = PreviousGameTime = FrameTime = 0;
    ControlBlockClearScores(&gControlBlock);
    MissionInitStep("Mission File");
}
