/*
 * Drives the object manager through its frame cycle against global tables that a fixture resets.
 * New objects are first written to CreationList; UpdateObjectManager then moves the due ones into
 * ObjectList, links them into a ring through their next indices, and after that takes out the
 * objects marked for deletion. Queue stops at the pending stage, while Place returns an object
 * already committed, so a test picks the stage it starts from. Later tests cover the kill view set
 * up when an object is destroyed, the fatal stops for full tables, and the separate list of
 * per-frame update callbacks.
 */
#include <gtest/gtest.h>

#include <string>

#include "god/objacc.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/tempdir.h"
#include "tests/unit/god/world_fixture.h"

namespace {

using ObjectManager = World;

// The creation time is inclusive: one unit before 5 * kOne the record still waits, at exactly 5 *
// kOne it is committed.
TEST_F(ObjectManager, CommitWaitsForTheCreationTime) {
    Tail t;
    t.creation = 5 * kOne;
    InanimateSlot* s = NewIgob();
    Queue(KIND_IGOB, &s->head, At(100, 200, 0), t);
    for (Fixed now : {0, 4 * kOne, 5 * kOne - 1}) {
        GameTime = now;
        UpdateObjectManager();
        EXPECT_EQ(ObjectCount, 0) << now;
        EXPECT_EQ(PendingCount, 1);
    }
    GameTime = 5 * kOne;
    UpdateObjectManager();
    EXPECT_EQ(ObjectCount, 1);
    EXPECT_EQ(PendingCount, 0);
    // The first ordinary object lands in slot 2 even in an empty list, because slots 0 and 1 are
    // kept for the player and the wingman.
    EXPECT_EQ(LiveObjectTable[2], &ObjectList[2]);
    EXPECT_EQ(ObjectList[2].position.y, 200);
    EXPECT_EQ(ObjectList[2].slotIndex, 2);
    // The commit empties the creation record, kind slot pointer included, so that only the
    // object-list record still refers to the slot.
    EXPECT_EQ(CreationList[0].kind, KIND_FREE);
    EXPECT_EQ(CreationList[0].state, STATE_DEAD);
    EXPECT_EQ(CreationList[0].kindSlot, nullptr);
}

// The queue order is helicopter, inanimate, player, wingman, yet the player and wingman go to
// their fixed slots 0 and 1 and the other two fill slots 2 and 3 in the order they were queued.
TEST_F(ObjectManager, CommitPlacesPlayerAndWingmanAndLinksTheRingInSlotOrder) {
    HeliSlot* heli = NewHeli();
    InanimateSlot* igob = NewIgob();
    PlayerSlot* player = NewPlayer();
    HeliSlot* wingman = NewHeli();
    WorldObject* pending[4] = {Queue(KIND_HELI, &heli->head, At(1, 0, 0)),
                               Queue(KIND_IGOB, &igob->head, At(2, 0, 0)),
                               Queue(KIND_PLAYER, &player->head, At(3, 0, 0)),
                               Queue(KIND_WINGMAN, &wingman->head, At(4, 0, 0))};
    // While a record is pending its slotIndex is its place in the creation queue; the commit
    // overwrites it with the object-list slot. Code holding a pending record must not use it to
    // index ObjectList.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pending[i]->slotIndex, i) << "pending count at creation";
    UpdateObjectManager();
    EXPECT_EQ(ObjectCount, 4);
    EXPECT_EQ(player->object, &ObjectList[0]);
    EXPECT_EQ(wingman->object, &ObjectList[1]);
    EXPECT_EQ(heli->object, &ObjectList[2]);
    EXPECT_EQ(igob->object, &ObjectList[3]);
    // The walk ends by repeating the slot it began with, which proves that the last object links
    // back to the first.
    EXPECT_EQ(Ring(), (std::vector<int32_t>{0, 1, 2, 3, 0}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ObjectList[i].state, STATE_ACTIVE) << i;
    // The components now name the object-list record, not the creation record.
    EXPECT_EQ(heli->damage->link.owner, &ObjectList[2]);
    EXPECT_EQ(player->detection->link.owner, &ObjectList[0]);
}

// A ring of one points to itself. The wingman then goes between the player and the player's own
// link: 0 to 1, and 1 back to 0.
TEST_F(ObjectManager, PlayerAloneLinksToItselfAndTheWingmanJoinsTheRing) {
    Place(KIND_PLAYER, NewPlayer(), At(0, 0, 0));
    EXPECT_EQ(ObjectList[0].next, 0);
    Place(KIND_WINGMAN, NewHeli(), At(0, 0, 0));
    EXPECT_EQ(ObjectList[0].next, 1);
    EXPECT_EQ(ObjectList[1].next, 0);
}

// The lowest occupied slot heads the ring, so a late arrival in slot 0 or 1 becomes the new head,
// and the last object has to be redirected to it: slot 3 first links to 1, then to 0 once the
// player is there.
TEST_F(ObjectManager, LatePlayerOrWingmanKeepsTheRingWhole) {
    Place(KIND_IGOB, NewIgob(), At(0, 0, 0));
    Place(KIND_IGOB, NewIgob(), At(0, 0, 0));
    Place(KIND_WINGMAN, NewHeli(), At(0, 0, 0));
    EXPECT_EQ(Ring(), (std::vector<int32_t>{1, 2, 3, 1}));
    Place(KIND_PLAYER, NewPlayer(), At(0, 0, 0));
    EXPECT_EQ(Ring(), (std::vector<int32_t>{0, 1, 2, 3, 0}));
}

// An activation time or an activation radius makes a record dormant, and the commit must not wake
// it; only STATE_ACTIVE_NEW turns into STATE_ACTIVE. No radius is written as -1, so a radius of 0
// counts as one and leaves the record dormant.
TEST_F(ObjectManager, DormantRecordsStayDormantWhenCommitted) {
    struct Case {
        Fixed activation;
        int32_t radius;
        uint8_t pending, committed;
    } cases[] = {
        {kNoTime, -1, STATE_ACTIVE_NEW, STATE_ACTIVE},
        {3 * kOne, -1, STATE_DORMANT, STATE_DORMANT},
        {kNoTime, 0, STATE_DORMANT, STATE_DORMANT},
        {kNoTime, 64000, STATE_DORMANT, STATE_DORMANT},
    };
    for (const Case& c : cases) {
        SetUp();
        Tail t;
        t.activation = c.activation;
        t.radius = c.radius;
        InanimateSlot* s = NewIgob();
        EXPECT_EQ(Queue(KIND_IGOB, &s->head, At(0, 0, 0), t)->state, c.pending);
        UpdateObjectManager();
        EXPECT_EQ(s->object->state, c.committed);
    }
}

// Mission data from the tail and the position, angles and type from the placement end up in one
// record. Each field gets a distinct value, so two that were swapped would show.
TEST_F(ObjectManager, RecordFieldsComeFromTheTailAndThePlacement) {
    Tail t;
    t.side = SIDE_FRIENDLY;
    t.name = "BRIDGE";
    t.score = 250;
    t.group = 0x0507;
    t.valueA = 9;
    t.finalWaypoint = 1;
    t.id = 4711;
    t.extra = -3;
    InanimateSlot* s = NewIgob();
    ObjectPlacement p = At(10, 20, 30, 17);
    p.orientation.heading = 0x40000000;
    p.secondary[2] = 77;
    WorldObject* o = Queue(KIND_IGOB, &s->head, p, t);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->kind, KIND_IGOB);
    EXPECT_EQ(o->side, SIDE_FRIENDLY);
    EXPECT_STREQ(o->name, "BRIDGE");
    EXPECT_EQ(o->scoreValue, 250);
    EXPECT_EQ(o->group, 0x0507);
    EXPECT_EQ(o->missionValueA, 9);
    EXPECT_EQ(o->atFinalWaypoint, 1);
    EXPECT_EQ(o->missionId, 4711);
    EXPECT_EQ(o->inanimateExtra, -3);
    EXPECT_EQ(o->value300, 300 * kOne);
    // A new record is on none of these lists yet, which is marked by -1 because 0 could be taken
    // for a first entry.
    EXPECT_EQ(o->radarListIndex, -1);
    EXPECT_EQ(o->contactListIndex, -1);
    EXPECT_EQ(o->trackListIndex, -1);
    EXPECT_EQ(o->typeNumber, 17);
    EXPECT_EQ(o->orientation.heading, 0x40000000u);
    EXPECT_EQ(o->secondary[2], 77);
    EXPECT_EQ(o->kindSlot, &s->head);
}

// The name is cut rather than refused: of 40 characters 31 stay, and the terminator follows them.
TEST_F(ObjectManager, LongNamesKeepThirtyOneCharactersAndTheTerminator) {
    Tail t;
    t.name = std::string(40, 'N');
    WorldObject* o = Queue(KIND_IGOB, &NewIgob()->head, At(0, 0, 0), t);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(std::string(o->name), std::string(31, 'N'));
}

// Only the low byte is tested against 32, while the whole value is stored. 0x31F has the low byte
// 31 and passes; 0x120 has the low byte 32 and fails, although its upper bits are no worse.
TEST_F(ObjectManager, GroupLowByteOfThirtyTwoOrMoreIsRejected) {
    struct Case {
        int32_t group;
        bool accepted;
    } cases[] = {{0, true}, {31, true}, {0x31F, true}, {32, false}, {0xFF, false}, {0x120, false}};
    for (const Case& c : cases) {
        // Starts each case with empty lists; otherwise the records accepted earlier would add to
        // PendingCount and occupy the first creation entry.
        SetUp();
        Tail t;
        t.group = c.group;
        WorldObject* o = Queue(KIND_IGOB, &NewIgob()->head, At(0, 0, 0), t);
        EXPECT_EQ(o != nullptr, c.accepted) << c.group;
        EXPECT_EQ(PendingCount, c.accepted ? 1 : 0);
        // A refused group leaves the entry free, so no half-filled record is there for the next
        // commit to find.
        EXPECT_EQ(CreationList[0].kind, c.accepted ? KIND_IGOB : KIND_FREE);
        if (o) {
            EXPECT_EQ(o->group, c.group);
        }
    }
}

// DeleteObject only stamps the current game time on the object; the next UpdateObjectManager
// clears the slot, the live table entry and the ring link. With slot 2 gone, the player links
// straight to slot 3.
TEST_F(ObjectManager, DeletionRemovesTheObjectAndRelinksTheRing) {
    Place(KIND_PLAYER, NewPlayer(), At(0, 0, 0));
    WorldObject* a = Place(KIND_IGOB, NewIgob(), At(0, 0, 0));
    Place(KIND_IGOB, NewIgob(), At(0, 0, 0));
    GameTime = 2 * kOne;
    DeleteObject(a);
    EXPECT_EQ(a->deletionTime, 2 * kOne);
    UpdateObjectManager();
    EXPECT_EQ(ObjectCount, 2);
    EXPECT_EQ(LiveCount, 2);
    EXPECT_EQ(LiveObjectTable[2], nullptr);
    EXPECT_EQ(ObjectList[2].kind, KIND_FREE);
    EXPECT_EQ(ObjectList[2].kindSlot, nullptr);
    EXPECT_EQ(Ring(), (std::vector<int32_t>{0, 3, 0}));
    // The freed slot is the first free one again and is linked back in.
    Place(KIND_IGOB, NewIgob(), At(0, 0, 0));
    EXPECT_EQ(Ring(), (std::vector<int32_t>{0, 2, 3, 0}));
}

TEST_F(ObjectManager, DeletingTheCreationRecordMarksTheCommittedObject) {
    InanimateSlot* s = NewIgob();
    // Kept by value because the commit empties the creation record. The copy lies in neither list,
    // so the deletion can reach the committed object only through what the copy itself holds.
    WorldObject copy = *Queue(KIND_IGOB, &s->head, At(0, 0, 0));
    UpdateObjectManager();
    GameTime = kOne;
    DeleteObject(&copy);
    EXPECT_EQ(s->object->deletionTime, kOne);
}

// Deletion right after the commit, with the clock unmoved, leaves the record readable until the
// next update. Code later in the same frame can therefore still use the pointer.
TEST_F(ObjectManager, ObjectDeletedInItsCommitFrameGoesAtTheNextCommit) {
    InanimateSlot* s = NewIgob();
    Queue(KIND_IGOB, &s->head, At(0, 0, 0));
    UpdateObjectManager();
    WorldObject* o = s->object;
    DeleteObject(o);
    EXPECT_EQ(o->kind, KIND_IGOB);
    UpdateObjectManager();
    EXPECT_EQ(o->kind, KIND_FREE);
    EXPECT_EQ(ObjectCount, 0);
}

TEST_F(ObjectManager, RecordWithoutAFreeSlotWaitsForTheNextFrame) {
    // Fills every slot from 2 up. Slots 0 and 1 stay empty, but an ordinary object may not take
    // them, so the list counts as full at kObjectSlots - 2.
    for (int i = 2; i < kObjectSlots; ++i) Queue(KIND_IGOB, &NewIgob()->head, At(i, 0, 0));
    UpdateObjectManager();
    ASSERT_EQ(ObjectCount, kObjectSlots - 2);
    InanimateSlot* late = NewIgob();
    Queue(KIND_IGOB, &late->head, At(-5, 0, 0));
    UpdateObjectManager();
    EXPECT_EQ(PendingCount, 1);
    EXPECT_EQ(ObjectCount, kObjectSlots - 2);
    // The first update after this call finds no free slot for the late record and only then frees
    // slot 7; the second update puts the record there. A replacement thus arrives one frame after
    // the deletion.
    DeleteObject(&ObjectList[7]);
    UpdateObjectManager();  // the commit comes before the deletion
    EXPECT_EQ(PendingCount, 1);
    UpdateObjectManager();
    EXPECT_EQ(PendingCount, 0);
    EXPECT_EQ(late->object, &ObjectList[7]);
    EXPECT_EQ(ObjectList[6].next, 7);
    EXPECT_EQ(ObjectList[7].next, 8);
}

// A mission record that finds no free creation entry yields a null pointer and the program goes
// on, unlike the copies and countermeasures, which stop it. The failed lookup of ID 99 shows that
// nothing was stored under that ID.
TEST_F(ObjectManager, FullCreationListSkipsMissionRecordsSilently) {
    Tail later;
    // A creation time far ahead of the clock keeps these records pending, so they hold all the
    // creation entries.
    later.creation = 100 * kOne;
    for (int i = 0; i < kObjectSlots; ++i) ASSERT_NE(Queue(KIND_IGOB, &NewIgob()->head, At(0, 0, 0), later), nullptr);
    Tail t;
    t.id = 99;
    EXPECT_EQ(Queue(KIND_IGOB, &NewIgob()->head, At(0, 0, 0), t), nullptr);
    EXPECT_EQ(PendingCount, kObjectSlots);
    EXPECT_EQ(FindObjectById(99), nullptr);
}

// Fatal stops read their messages from error.iff; numbers from 99 on share
// entry 99, and these stops log nothing.
class ObjectManagerFatal : public World {
protected:
    void SetUp() override {
        World::SetUp();
        fatal_capture::WriteErrorIff();
    }
    // Built together with the fixture, so it exists before SetUp writes the message file, and
    // destroyed only after TearDown.
    TempDir dir_;
};

// The player has slot 0 and no other, so a second player record cannot wait for a free slot as an
// ordinary one does. EXPECT_EXIT runs the stop in a child process, which leaves this process and
// its tables as they were.
TEST_F(ObjectManagerFatal, SecondPlayerRecordStopsWithFatal901) {
    Place(KIND_PLAYER, NewPlayer(), At(0, 0, 0));
    Queue(KIND_PLAYER, &NewPlayer()->head, At(0, 0, 0));
    EXPECT_EXIT({ fatal_capture::Capture(); UpdateObjectManager(); }, ::testing::ExitedWithCode(1),
                "Internal error");
}

TEST_F(ObjectManagerFatal, FullLiveTableStopsWithFatal900) {
    Queue(KIND_IGOB, &NewIgob()->head, At(0, 0, 0));
    // Set by hand, with no objects behind it: the count alone makes the table look full while
    // ObjectList still has room, so the due record gets as far as the live table check.
    LiveCount = kObjectSlots;
    EXPECT_EXIT({ fatal_capture::Capture(); UpdateObjectManager(); }, ::testing::ExitedWithCode(1),
                "Internal error");
}

// Both ways of creating a record at run time treat a full creation list as fatal. Each stop
// happens in its own child process, so the second one meets the same full list as the first.
TEST_F(ObjectManagerFatal, FullCreationListStopsCopiesAndCountermeasuresWithFatal902) {
    Tail later;
    later.creation = 100 * kOne;
    for (int i = 0; i < kObjectSlots; ++i) Queue(KIND_IGOB, &NewIgob()->head, At(0, 0, 0), later);
    WorldObject templ = ObjectList[0];
    EXPECT_EXIT({ fatal_capture::Capture(); CreateObjectFromRecord(&templ, At(0, 0, 0)); },
                ::testing::ExitedWithCode(1), "Internal error");
    EXPECT_EXIT({ fatal_capture::Capture(); CreateCountermeasureRecord(&NewCountermeasure()->head, At(0, 0, 0), 1); },
                ::testing::ExitedWithCode(1), "Internal error");
}

// These records come without a mission tail, so the defaults checked here are set by the function
// itself: neutral side, no deletion time and no activation radius, which makes them active from
// the start.
TEST_F(ObjectManager, CountermeasureRecordsAreNamedByTheirFlag) {
    for (int flare : {0, 1}) {
        SetUp();
        CountermeasureSlot* s = NewCountermeasure();
        WorldObject* o = CreateCountermeasureRecord(&s->head, At(5, 6, 7, static_cast<uint16_t>(flare)), flare);
        EXPECT_STREQ(o->name, flare ? "flare" : "chaff");
        EXPECT_EQ(o->kind, KIND_COUNTERMEASURE);
        EXPECT_EQ(o->side, SIDE_NEUTRAL);
        EXPECT_EQ(o->state, STATE_ACTIVE_NEW);
        EXPECT_EQ(o->deletionTime, kNoTime);
        EXPECT_EQ(o->activationRadius, -1);
        EXPECT_EQ(o->value300, 300 * kOne);
        // The movement component names the creation record at first. The commit must repoint it,
        // or it would keep naming a record that has been emptied.
        EXPECT_EQ(s->movement->owner, o);
        UpdateObjectManager();
        EXPECT_EQ(s->movement->owner, &ObjectList[2]);
    }
}

// The template leaves its state at zero, and the copy works out its own: with no activation time
// or radius it is active. One record is already pending, so the copy has queue index 1; the commit
// then fills slots 2 and 3 in that order.
TEST_F(ObjectManager, TemplateCopyTakesThePlacementAndBecomesActive) {
    MissileSlot* m = NewMissileSlot();
    WorldObject templ{};
    templ.kind = KIND_MISSILE;
    templ.deletionTime = kNoTime;
    templ.activationTime = kNoTime;
    templ.activationRadius = -1;
    templ.missionId = 31;
    templ.kindSlot = &m->head;
    Queue(KIND_IGOB, &NewIgob()->head, At(0, 0, 0));
    WorldObject* o = CreateObjectFromRecord(&templ, At(9, 8, 7));
    EXPECT_EQ(o->position.x, 9);
    EXPECT_EQ(o->slotIndex, 1);
    EXPECT_EQ(o->state, STATE_ACTIVE_NEW);
    EXPECT_EQ(m->damage->link.owner, o);
    EXPECT_EQ(FindObjectById(31), o);
    UpdateObjectManager();
    EXPECT_EQ(FindObjectById(31), &ObjectList[3]);
}

// IDs 1 and 2 are committed and ID 3 is still waiting, so one lookup covers both stages of an
// object's life. An ID found in neither place gives a null pointer.
TEST_F(ObjectManager, FindObjectByIdLooksInTheRingThenTheCreationList) {
    Place(KIND_PLAYER, NewPlayer(), At(0, 0, 0), 1);
    Place(KIND_IGOB, NewIgob(), At(0, 0, 0), 2);
    Tail t;
    t.id = 3;
    t.creation = 50 * kOne;
    WorldObject* pending = Queue(KIND_IGOB, &NewIgob()->head, At(0, 0, 0), t);
    EXPECT_EQ(FindObjectById(1), &ObjectList[0]);
    EXPECT_EQ(FindObjectById(2), &ObjectList[2]);
    EXPECT_EQ(FindObjectById(3), pending);
    EXPECT_EQ(FindObjectById(4), nullptr);
}

// The camera may already point into CreationList. The commit has to move that pointer as well, or
// the view would follow an emptied record.
TEST_F(ObjectManager, CameraOnACreationRecordFollowsTheCommittedObject) {
    InanimateSlot* s = NewIgob();
    View.followed = Queue(KIND_IGOB, &s->head, At(0, 0, 0));
    UpdateObjectManager();
    EXPECT_EQ(View.followed, &ObjectList[2]);
}

// The camera was on the victim, so the kill view keeps the camera's own angles, heading 1, along
// with the wreck's position and extents. It then follows the player, since the wreck's slot is
// being freed, and saves the speech setting before switching speech off.
TEST_F(ObjectManager, KillByThePlayerOfTheFollowedObjectStartsTheKillView) {
    Place(KIND_PLAYER, NewPlayer(), At(0, 0, 0));
    HeliSlot* s = NewHeli(300, {200, 400, 120});
    // Low enough over the ground to be destroyed at once rather than fall.
    WorldObject* heli = Place(KIND_HELI, s, At(5000, 6000, 200));
    s->damage->killer = &ObjectList[0];
    View.followed = heli;
    View.view = 3;
    View.angles = FixAngles{1, 2, 3};
    SpeechOn = 1;
    DeleteObject(heli);
    UpdateObjectManager();
    EXPECT_EQ(View.deathPosition.x, 5000);
    EXPECT_EQ(View.deathAngles.heading, 1u);
    EXPECT_EQ(View.deathExtents.y, 400);
    EXPECT_EQ(View.view, kDeathView);
    EXPECT_EQ(View.followed, &ObjectList[0]);
    EXPECT_EQ(View.timer, 5 * kOne);
    EXPECT_EQ(View.savedSpeech, 1);
    EXPECT_EQ(SpeechOn, 0);
}

// The kill view of a wreck the camera did not follow looks along its
// heading, level: a jet killed rolled and diving tilted the ground under it.
TEST_F(ObjectManager, KillViewOfAFallingWreckStaysLevel) {
    Place(KIND_PLAYER, NewPlayer(), At(0, 0, 0));
    HeliSlot* s = NewHeli();
    WorldObject* heli = Place(KIND_HELI, s, At(5000, 6000, 200));
    // A full circle is 2^32 units, so a degree is 2^32 / 360 = 11930464.7, cut to a whole number.
    // A negative angle wraps around, which is why minus 40 degrees is written as a subtraction
    // from 0u.
    constexpr Angle kDegree = 11930464u;
    heli->orientation = FixAngles{70 * kDegree, 0u - 40 * kDegree, 37 * kDegree};
    s->damage->killer = &ObjectList[0];
    View.followed = &ObjectList[0];
    View.DeathCam = 1;
    View.view = 1;
    DestroyObject(heli);
    ASSERT_EQ(View.view, kDeathView);
    EXPECT_EQ(View.deathAngles.heading, 70 * kDegree);
    EXPECT_EQ(View.deathAngles.pitch, 0u);
    EXPECT_EQ(View.deathAngles.roll, 0u);
}

// The player as killer is enough to record the death position. Changing the view also takes either
// the camera on the victim or the death camera switched on, so the second case records the place
// but stays in view 1.
TEST_F(ObjectManager, KillViewNeedsThePlayerAsKillerAndTheCameraOrTheDeathCam) {
    struct Case {
        bool playerKiller;
        bool followed;
        int32_t deathCam;
        bool recorded, viewChanged;
    } cases[] = {
        {false, true, 1, false, false},
        {true, false, 0, true, false},
        {true, false, 1, true, true},
        {true, true, 0, true, true},
    };
    for (const Case& c : cases) {
        SetUp();
        Place(KIND_PLAYER, NewPlayer(), At(0, 0, 0));
        Place(KIND_HELI, NewHeli(), At(0, 0, 0));
        HeliSlot* s = NewHeli();
        WorldObject* heli = Place(KIND_HELI, s, At(1000, 0, 0));
        // Slot 2 holds the helicopter placed just before the victim, which gives a killer that is
        // a real object but not the player.
        s->damage->killer = c.playerKiller ? &ObjectList[0] : &ObjectList[2];
        View.followed = c.followed ? heli : &ObjectList[0];
        View.DeathCam = c.deathCam;
        View.view = 1;
        DestroyObject(heli);
        EXPECT_EQ(View.deathPosition.x == 1000, c.recorded);
        EXPECT_EQ(View.view == kDeathView, c.viewChanged);
        // The offsets are checked only where the death camera brought the view over, not where the
        // camera was already on the wreck.
        if (c.viewChanged && !c.followed) {
            // Looked at from behind the wreck, eight of its sizes away.
            EXPECT_EQ(View.offset.y, -3200);
            EXPECT_EQ(View.offset.z, 83);
            // Angles in units of 11930464 to the degree: 90 degrees of heading and 10 of pitch.
            EXPECT_EQ(View.angleOffset.heading, 90u * 11930464u);
            EXPECT_EQ(View.angleOffset.pitch, 10u * 11930464u);
        }
    }
}

// Record notes which records the list calls and in what order. It is static because the list takes
// a plain function and passes it nothing but the record.
class UpdateList : public World {
protected:
    static void Record(KindSlot* r) { order.push_back(r); }
    // Static, so it outlives a single test and must be cleared before a run whose order is
    // compared.
    static inline std::vector<KindSlot*> order;
    // One more than the list can hold, for the test that overfills it.
    KindSlot records[kUpdateEntries + 1]{};
};

// Removal keeps the entries packed by moving the last one into the gap, so it changes the calling
// order: after entry 3 goes, record 9 runs fourth, between 2 and 4.
TEST_F(UpdateList, RemovalMovesTheLastEntryIntoTheHole) {
    for (int i = 0; i < 10; ++i) AddUpdateRecord(&records[i], Record);
    RemoveUpdateRecord(3);
    EXPECT_EQ(UpdateCount, 9);
    EXPECT_EQ(records[3].updateIndex, -1);
    EXPECT_EQ(records[3].update, nullptr);
    EXPECT_EQ(apUpdate[3], &records[9]);
    // The moved record must learn its new index, since removal works by index and the old one, 9,
    // now names an empty entry.
    EXPECT_EQ(records[9].updateIndex, 3);
    EXPECT_EQ(apUpdate[9], nullptr);
    order.clear();
    RunUpdateList();
    std::vector<KindSlot*> expect;
    for (int i : {0, 1, 2, 9, 4, 5, 6, 7, 8}) expect.push_back(&records[i]);
    EXPECT_EQ(order, expect);
    // The last entry just goes.
    RemoveUpdateRecord(8);
    EXPECT_EQ(apUpdate[8], nullptr);
    EXPECT_EQ(records[8].updateIndex, -1);
    // A new record takes the first empty entry.
    AddUpdateRecord(&records[3], Record);
    // Two of the ten records have gone, so entries 0 to 7 are taken and 8 is the first empty one.
    EXPECT_EQ(records[3].updateIndex, 8);
}

TEST_F(UpdateList, FullListLeavesTheRecordUnlisted) {
    for (int i = 0; i < kUpdateEntries; ++i) AddUpdateRecord(&records[i], Record);
    // Set to the unlisted state by hand, because a zeroed record would have index 0, which is a
    // valid entry.
    records[kUpdateEntries] = KindSlot{-1, nullptr};
    AddUpdateRecord(&records[kUpdateEntries], Record);
    EXPECT_EQ(UpdateCount, kUpdateEntries);
    EXPECT_EQ(records[kUpdateEntries].updateIndex, -1);
    EXPECT_EQ(records[kUpdateEntries].update, nullptr);
    InitUpdateList();
    for (KindSlot* p : apUpdate) EXPECT_EQ(p, nullptr);
}

// Puts something in each table first: the player in ObjectList[0], a pending record in
// CreationList[0] and a marked missile template. The checks after the reset therefore see entries
// that were in use.
TEST_F(ObjectManager, ResetEmptiesEveryListAndTemplate) {
    Place(KIND_PLAYER, NewPlayer(), At(1, 2, 3));
    Queue(KIND_IGOB, &NewIgob()->head, At(0, 0, 0));
    aMissileObjectList[5].kind = KIND_MISSILE;
    ResetObjectLists();
    for (const WorldObject* list : {ObjectList, CreationList}) {
        EXPECT_EQ(list[0].kind, KIND_FREE);
        EXPECT_EQ(list[0].side, SIDE_NEUTRAL);
        EXPECT_EQ(list[0].slotIndex, -1);
        EXPECT_EQ(list[0].radarListIndex, -1);
        EXPECT_EQ(list[0].position.x, 0);
        EXPECT_EQ(list[0].kindSlot, nullptr);
    }
    EXPECT_EQ(aMissileObjectList[5].kind, KIND_FREE);
    EXPECT_EQ(aMissileObjectList[5].trackListIndex, -1);
    EXPECT_EQ(LiveObjectTable[0], nullptr);
}

}  // namespace
