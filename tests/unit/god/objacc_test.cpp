/*
 * Checks the accessor functions that read or change a WorldObject through the slot behind it,
 * whatever its kind. A typical test takes a slot from one of the fixture's New helpers, hands it
 * to Place to get an object of the wanted kind, and then sets the slot's component fields directly
 * or calls a setter. The accessor's result is compared with those fields, so a wrong path from
 * kind to component shows up. Null objects, and kinds that lack the component asked for, must give
 * a fixed default instead.
 */
#include <gtest/gtest.h>

#include "god/objacc.h"
#include "tests/support/testterrain.h"
#include "tests/unit/god/world_fixture.h"

namespace {

using Accessors = World;

// The defaults differ by accessor and callers can depend on them: -1 for sizes and for a missing
// waypoint or contact, 1 for weapon ranges, 2 for launch and sensor mode, and 10 for a target
// class that does not match.
TEST_F(Accessors, NullObjectGivesEachDefault) {
    const WorldObject* n = nullptr;
    EXPECT_EQ(Object_GetHoldFire(n), 0);
    EXPECT_EQ(Object_GetDamageSubtype(n), 0);
    EXPECT_EQ(Object_GetKiller(n), nullptr);
    EXPECT_EQ(Object_GetAppearance(n), nullptr);
    EXPECT_EQ(Object_MatchesTargetClass(0, n), 10);
    FixVector d = Object_GetDestination(n);
    EXPECT_EQ(d.x, -1);
    EXPECT_EQ(d.y, -1);
    EXPECT_EQ(d.z, -1);
    EXPECT_EQ(Object_GetWaypoint(n), -1);
    uint8_t cls = 9;
    EXPECT_EQ(Object_GroundContact(0, 0, 0, n, &cls), -1);
    EXPECT_EQ(Object_GetLaunchMode(n), 2);
    EXPECT_EQ(Object_GetSensorMode(n), 2);
    EXPECT_EQ(Object_GetOriginHeight(n), -1);
    EXPECT_EQ(Object_GetBoxCentreZ(n), 0);
    EXPECT_EQ(Object_GetHalfHeight(n), -1);
    EXPECT_EQ(Object_GetExtents(n).y, -1);
    EXPECT_EQ(Object_GetRadius(n), -1);
    EXPECT_EQ(Object_GetPendingHit(n), nullptr);
    EXPECT_EQ(Object_GetHitBy(n), nullptr);
    EXPECT_EQ(Object_GetWeaponMinRange(n), 1);
    EXPECT_EQ(Object_GetWeaponMaxRange(n), 1);
    EXPECT_EQ(Object_GetTarget(n, 6, 0), nullptr);
    EXPECT_EQ(Object_GetTrackRange(n), -1);
    EXPECT_EQ(Object_GetDetectState(n), 0);
    EXPECT_EQ(Object_IsDetecting(n), 0);
    EXPECT_EQ(Object_GetJammer(n, 4), 0);
    EXPECT_EQ(Object_SignatureStrength(n, 1000, 2), 0);
    EXPECT_EQ(Object_GetVelocity(n).x, 0);
    EXPECT_EQ(Object_GetTypeIndex(n), 0);
    // The outputs start at 5 so that the checks prove they are written even without objects. The
    // bearing is unsigned, so its -1 reads as 0xFFFFFFFF.
    int32_t range = 5, los = 5, flag = 5;
    Angle bearing = 5;
    EXPECT_EQ(Object_CheckFireSolution(nullptr, nullptr, &range, &bearing, &los, &flag), 1);
    EXPECT_EQ(range, -1);
    EXPECT_EQ(bearing, 0xFFFFFFFFu);
    EXPECT_EQ(los, 0);
    EXPECT_EQ(flag, 0);
    // The setters ignore a null object.
    Object_SetHoldFire(nullptr);
    Object_SetSpeed(nullptr, 50);
    Object_SetPendingHit(nullptr, PendingHitMark());
    Object_SetHitBy(nullptr, nullptr);
    Object_SetTarget(nullptr, nullptr);
    Object_GotoWaypoint(nullptr, 1);
}

TEST_F(Accessors, GeometryComesFromEachKindsDamageRecord) {
    WorldObject* player = Place(KIND_PLAYER, NewPlayer(300, {200, 400, 100}, 60), At(0, 0, 0));
    WorldObject* igob = Place(KIND_IGOB, NewIgob(700, {500, 600, 250}, 0), At(0, 0, 0));
    MissileSlot* ms = NewMissileSlot(45);
    WorldObject* missile = Place(KIND_MISSILE, ms, At(0, 0, 0));
    WorldObject* cm = Place(KIND_COUNTERMEASURE, NewCountermeasure(), At(0, 0, 0));
    // The box centre is the half height less the origin height: 100 - 60 = 40 for the player, 250
    // - 0 = 250 for the IGOB and 20 - 20 = 0 for the missile. The countermeasure has no sizes to
    // give, so it answers -1 throughout, but 0 for the centre.
    struct Case {
        WorldObject* o;
        int32_t radius, ex, ez, origin, centre;
    } cases[] = {
        {player, 300, 200, 100, 60, 40},
        {igob, 700, 500, 250, 0, 250},
        {missile, 45, 20, 20, 20, 0},
        {cm, -1, -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Object_GetRadius(c.o), c.radius) << int(c.o->kind);
        EXPECT_EQ(Object_GetExtents(c.o).x, c.ex);
        EXPECT_EQ(Object_GetHalfHeight(c.o), c.ez);
        EXPECT_EQ(Object_GetOriginHeight(c.o), c.origin);
        EXPECT_EQ(Object_GetBoxCentreZ(c.o), c.centre);
    }
}

TEST_F(Accessors, TargetClassTable) {
    // In the table 0 means the object belongs to the class and 10 that it does not. Kinds 1, 2, 3
    // and 8 match classes 0 and 1, kinds 4 to 6 match classes 2 and 3, and both sets match class
    // 4. Kinds 7 and 9 match none of the six.
    struct Case {
        uint8_t kind;
        int32_t accepted[6];  // classes 0..5
    } cases[] = {
        {1, {0, 0, 10, 10, 0, 10}}, {2, {0, 0, 10, 10, 0, 10}}, {3, {0, 0, 10, 10, 0, 10}},
        {4, {10, 10, 0, 0, 0, 10}}, {5, {10, 10, 0, 0, 0, 10}}, {6, {10, 10, 0, 0, 0, 10}},
        {7, {10, 10, 10, 10, 10, 10}}, {8, {0, 0, 10, 10, 0, 10}}, {9, {10, 10, 10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        WorldObject o{};
        o.kind = c.kind;
        o.state = STATE_ACTIVE;
        // The kind is one byte wide and would print as a character, hence the cast to int.
        for (int cls = 0; cls < 6; ++cls) EXPECT_EQ(Object_MatchesTargetClass(cls, &o), c.accepted[cls]) << int(c.kind) << " " << cls;
        // Being dead overrides the table: even a kind and class that matched before now give 10.
        o.state = STATE_DEAD;
        for (int cls = 0; cls < 6; ++cls) EXPECT_EQ(Object_MatchesTargetClass(cls, &o), 10);
    }
}

TEST_F(Accessors, TargetsByKindAndMode) {
    PlayerSlot* ps = NewPlayer();
    WorldObject* player = Place(KIND_PLAYER, ps, At(0, 0, 0));
    HeliSlot* ws = NewHeli();
    WorldObject* wingman = Place(KIND_WINGMAN, ws, At(0, 0, 0));
    WorldObject* a = Place(KIND_IGOB, NewIgob(), At(0, 0, 0));
    WorldObject* b = Place(KIND_IGOB, NewIgob(), At(0, 0, 0));
    MissileSlot* ms = NewMissileSlot();
    WorldObject* missile = Place(KIND_MISSILE, ms, At(0, 0, 0));

    Object_SetTarget(player, a);
    EXPECT_EQ(ps->detection->currentTarget, a);
    // The player's list entry counts when three things hold: the second argument is 6, the index
    // lies inside the list, and a fire zone is selected in the cockpit. If one of them fails, as
    // the checks below show in turn, the current target is returned.
    TargetList[2] = b;
    EXPECT_EQ(Object_GetTarget(player, 6, 2), a) << "no fire zone selected";
    ps->cockpit->pfzSelection = 10;
    EXPECT_EQ(Object_GetTarget(player, 6, 2), b);
    EXPECT_EQ(Object_GetTarget(player, 6, -1), a);
    EXPECT_EQ(Object_GetTarget(player, 1, 2), a);
    EXPECT_EQ(Object_GetTarget(player, 6, 16), a) << "beyond the list";

    Object_SetTarget(wingman, b);
    // The wingman has a contact list of his own for argument 6, and it needs no fire zone
    // selection. With 5 the answer is his current target.
    WingmanContacts[0] = a;
    EXPECT_EQ(Object_GetTarget(wingman, 6, 0), a);
    EXPECT_EQ(Object_GetTarget(wingman, 5, 0), b);

    Object_SetTarget(missile, b);
    EXPECT_EQ(ms->movement->target, b);
    EXPECT_EQ(Object_GetTarget(missile, 0, -1), b);
    // The missile still points at b, but a freed entry must not be handed out as a target.
    b->kind = KIND_FREE;
    EXPECT_EQ(Object_GetTarget(missile, 0, -1), nullptr) << "a target with kind 0";
}

TEST_F(Accessors, SignatureStrengthTable) {
    HeliSlot* hs = NewHeli();
    WorldObject* heli = Place(KIND_HELI, hs, At(0, 0, 0));
    hs->movement->infraredSignature = 100;
    hs->movement->radarSignature = 64;
    MobileSlot* vs = NewMgob();
    WorldObject* vehicle = Place(KIND_MGOB, vs, At(0, 0, 0));
    vs->movement->infraredSignature = 50;
    // The last argument of At tells the two countermeasures apart: 1 makes a flare, 0 makes chaff.
    WorldObject* flare = Place(KIND_COUNTERMEASURE, NewCountermeasure(), At(0, 0, 0, 1));
    WorldObject* chaff = Place(KIND_COUNTERMEASURE, NewCountermeasure(), At(0, 0, 0, 0));
    WorldObject* igob = Place(KIND_IGOB, NewIgob(), At(0, 0, 0));
    // Strength is signature times a factor divided by distance, in whole numbers. Classes 2 and 3
    // use the infrared signature with factors 25000 and 100000, classes 4 and 5 the radar
    // signature with 1000000 and distances below 128000 counted as 128000. The helicopter at 20000
    // gives 100 * 25000 / 20000 = 125 for class 2. Countermeasures count as 127, the flare for
    // class 2 and the chaff for class 4.
    struct Case {
        WorldObject* o;
        int32_t distance, cls, strength;
    } cases[] = {
        {heli, 5000, 2, 100 * 25000 / 12800},  // short distances count as 12800
        {heli, 20000, 2, 100 * 25000 / 20000},
        {heli, 20000, 3, 100 * 100000 / 20000},
        {heli, 1000, 4, 64 * 1000000 / 128000},
        {heli, 256000, 5, 64 * 1000000 / 256000},
        {heli, 20000, 1, 0},
        {heli, 20000, 6, 0},
        {vehicle, 12800, 3, 50 * 100000 / 12800},
        {flare, 12800, 2, 127 * 25000 / 12800},
        {flare, 128000, 4, 0},
        {chaff, 128000, 4, 127 * 1000000 / 128000},
        {chaff, 12800, 2, 0},
        {igob, 12800, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Object_SignatureStrength(c.o, c.distance, c.cls), c.strength)
            << int(c.o->kind) << " " << c.distance << " " << c.cls;
}

TEST_F(Accessors, MovementAccessorsReachHelicoptersAndVehicles) {
    HeliSlot* hs = NewHeli();
    WorldObject* heli = Place(KIND_HELI, hs, At(0, 0, 0));
    MobileSlot* vs = NewMgob();
    WorldObject* vehicle = Place(KIND_MGOB, vs, At(0, 0, 0));
    WorldObject* igob = Place(KIND_IGOB, NewIgob(), At(0, 0, 0));
    // The two routes use different multiples, so a point taken from the wrong object would show.
    for (int i = 0; i < 16; ++i) {
        hs->movement->waypoints[i] = FixVector{i * 10, i * 20, i * 30};
        vs->movement->waypoints[i] = FixVector{i * 11, i * 21, i * 31};
    }
    // Speed is given in percent and stored with 16 fraction bits: 50 becomes 50 * 65536 / 100 =
    // 32768. Values above 100 are not cut, so 150 becomes 98304.
    Object_SetSpeed(heli, 50);
    Object_SetSpeed(vehicle, 150);
    EXPECT_EQ(hs->movement->speedFactor, 32768);
    EXPECT_EQ(vs->movement->speedFactor, 98304);
    Object_SetMoveMode(heli, 2);
    EXPECT_EQ(hs->movement->moveMode, 2);
    Object_SetDestination(vehicle, 1, 2, 3);
    EXPECT_EQ(Object_GetDestination(vehicle).z, 3);
    // Going to a waypoint also copies its position into the destination: point 4 has y = 4 * 20 =
    // 80.
    Object_GotoWaypoint(heli, 4);
    EXPECT_EQ(Object_GetWaypoint(heli), 4);
    EXPECT_EQ(Object_GetDestination(heli).y, 80);
    // Waypoint numbers from AI programs outside the route change nothing.
    Object_GotoWaypoint(vehicle, 16);
    Object_GotoWaypoint(vehicle, -1);
    EXPECT_EQ(Object_GetDestination(vehicle).z, 3);
    Object_GotoWaypoint(igob, 1);
    EXPECT_EQ(Object_GetWaypoint(igob), -1);
    hs->movement->velocity = FixVector{1, 2, 3};
    EXPECT_EQ(Object_GetVelocity(heli).y, 2);
}

TEST_F(Accessors, GroundContactAddsHalfHeightExceptForGroundObjects) {
    // Rough ground (class 2) 640 units up.
    TestTerrain ground(1, 1, [](int64_t, int64_t) { return 640; }, [](int64_t, int64_t) -> uint8_t { return 2; });
    WorldObject* heli = Place(KIND_HELI, NewHeli(300, {200, 400, 100}, 50), At(1000, 1000, 0));
    WorldObject* igob = Place(KIND_IGOB, NewIgob(), At(1000, 1000, 0));
    uint8_t cls = 7;
    // Contact includes the exact height: 640 of ground plus the half height of 100 is 740, so 740
    // touches and 741 does not. The origin height of 50 plays no part. The IGOB is compared with
    // the bare 640.
    EXPECT_EQ(Object_GroundContact(1000, 1000, 740, heli, &cls), 740);
    EXPECT_EQ(cls, 2);
    EXPECT_EQ(Object_GroundContact(1000, 1000, 741, heli, &cls), -1);
    EXPECT_EQ(Object_GroundContact(1000, 1000, 640, igob, &cls), 640);
    EXPECT_EQ(Object_GroundContact(1000, 1000, 641, igob, &cls), -1);
}

TEST_F(Accessors, WeaponRangesFollowTheCurrentStation) {
    aTypeWeapon[5].minRange = 640;
    aTypeWeapon[5].maxRange = 96000;
    aTypeWeapon[9].maxRange = 12800;
    PlayerSlot* ps = NewPlayer();
    WorldObject* player = Place(KIND_PLAYER, ps, At(0, 0, 0));
    // The range is found in two steps: the current station gives a weapon type, here 5, and that
    // number indexes aTypeWeapon.
    ps->weapons->stations[3].weaponType = 5;
    ps->weapons->currentStation = 3;
    EXPECT_EQ(Object_GetWeaponMinRange(player), 640);
    EXPECT_EQ(Object_GetWeaponMaxRange(player), 96000);
    // Stations run from 0 to 7. An index past them must not be used for a lookup and gives 1, the
    // same as a null object.
    ps->weapons->currentStation = 8;
    EXPECT_EQ(Object_GetWeaponMaxRange(player), 1) << "station beyond the eight";
    StationarySlot* ss = NewSgob();
    WorldObject* site = Place(KIND_SGOB, ss, At(0, 0, 0));
    ss->weapons->stations[1].weaponType = 9;
    ss->weapons->currentStation = 1;
    EXPECT_EQ(Object_GetWeaponMaxRange(site), 12800);
}

TEST_F(Accessors, DetectionStateOfGroundObjects) {
    StationarySlot* ss = NewSgob();
    WorldObject* site = Place(KIND_SGOB, ss, At(0, 0, 0));
    ss->detection->maxRange = 50000;
    EXPECT_EQ(Object_IsDetecting(site), 0);
    // The record already has a maxRange of 50000, but a track range is reported only while the
    // site detects. After state 2 is set the same call gives 50000.
    EXPECT_EQ(Object_GetTrackRange(site), -1);
    Object_SetDetectState(site, 2);
    EXPECT_EQ(Object_GetDetectState(site), 2);
    EXPECT_EQ(Object_IsDetecting(site), 1);
    EXPECT_EQ(Object_GetTrackRange(site), 50000);
    Object_SetHoldFire(site);
    EXPECT_EQ(Object_GetHoldFire(site), 1);
    // The subtype sits in the low bits of the word: 0x37 gives 7, and the 3 above it is left out.
    ss->damage->classWord = 0x37;
    EXPECT_EQ(Object_GetDamageSubtype(site), 7);
}

TEST_F(Accessors, JammersByThreatClass) {
    PlayerSlot* ps = NewPlayer();
    WorldObject* player = Place(KIND_PLAYER, ps, At(0, 0, 0));
    JetSlot* js = NewJet();
    WorldObject* jet = Place(KIND_JET, js, At(0, 0, 0));
    // Classes 2 and 3 ask for the infrared jammer, 4 and 5 for the radar jammer, and 6 for
    // neither. The jet's infrared switch is turned on as well, to show that it is ignored.
    ps->weapons->irJammerOn = 1;
    js->weapons->irJammerOn = 1;
    js->weapons->radarJammerOn = 1;
    EXPECT_EQ(Object_GetJammer(player, 2), 1);
    EXPECT_EQ(Object_GetJammer(player, 3), 1);
    EXPECT_EQ(Object_GetJammer(player, 4), 0);
    EXPECT_EQ(Object_GetJammer(jet, 2), 0) << "jets carry no infrared jammer";
    EXPECT_EQ(Object_GetJammer(jet, 5), 1);
    EXPECT_EQ(Object_GetJammer(jet, 6), 0);
}

TEST_F(Accessors, HitRecordsPerKind) {
    PlayerSlot* ps = NewPlayer();
    WorldObject* player = Place(KIND_PLAYER, ps, At(0, 0, 0));
    MissileSlot* ms = NewMissileSlot();
    WorldObject* missile = Place(KIND_MISSILE, ms, At(0, 0, 0));
    InanimateSlot* is = NewIgob();
    WorldObject* igob = Place(KIND_IGOB, is, At(0, 0, 0));
    Object_SetHitBy(player, missile);
    // Player and missile name each other, so a setter that wrote into the hitting object's record
    // instead of the struck one's would fail both checks.
    Object_SetHitBy(missile, player);
    Object_SetPendingHit(igob, PendingHitMark());
    EXPECT_EQ(ps->damage->hitBy, missile);
    EXPECT_EQ(ms->damage->hitBy, player);
    EXPECT_EQ(Object_GetPendingHit(igob), PendingHitMark());
    is->damage->killer = player;
    EXPECT_EQ(Object_GetKiller(igob), player);
    EXPECT_EQ(Object_GetKiller(player), nullptr);
}

TEST_F(Accessors, TypeIndexPerKind) {
    // The helicopter and vehicle numbers come through a type record and the missile's through its
    // weapon, while the site and the jet keep theirs in the movement component. The five numbers
    // differ, so reading the wrong field shows. The slots point at these local records, which must
    // outlive the calls.
    HelicopterType heliType{};
    heliType.typeNumber = 7;
    GroundObjectType vehicleType{};
    vehicleType.typeNumber = 12;
    aTypeWeapon[6].typeNumber = 6;
    HeliSlot* hs = NewHeli();
    hs->movement->typeRecord = &heliType;
    MobileSlot* vs = NewMgob();
    vs->movement->typeRecord = &vehicleType;
    StationarySlot* ss = NewSgob();
    ss->movement->type = 3;
    JetSlot* js = NewJet();
    js->movement->jetType = 2;
    MissileSlot* ms = NewMissileSlot();
    ms->movement->weapon = &aTypeWeapon[6];
    EXPECT_EQ(Object_GetTypeIndex(Place(KIND_HELI, hs, At(0, 0, 0))), 7);
    EXPECT_EQ(Object_GetTypeIndex(Place(KIND_MGOB, vs, At(0, 0, 0))), 12);
    EXPECT_EQ(Object_GetTypeIndex(Place(KIND_SGOB, ss, At(0, 0, 0))), 3);
    EXPECT_EQ(Object_GetTypeIndex(Place(KIND_JET, js, At(0, 0, 0))), 2);
    EXPECT_EQ(Object_GetTypeIndex(Place(KIND_MISSILE, ms, At(0, 0, 0))), 6);
}

}  // namespace
