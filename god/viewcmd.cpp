// The view commands: view changes, the sight and outside-camera slews, zoom,
// and cycling through missiles, objects by class and targets.
#include "god/camera.h"

#include "god/command.h"
#include "god/frameloop.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/typetabs.h"
#include "god/viewrules.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/mislmcon.h"
#include "navmap/unitclass.h"
#include "objects/missile.h"
#include "render/pnvs.h"

namespace {

constexpr Angle kStepRate = 0x1FFFFFE0;          // 45 degrees a second
constexpr Angle kFreeCameraPitch = 0x38E38E0;    // 5 degrees
constexpr int32_t kFreeCameraMove = 128;
// Angles are unsigned with 2^32 to the turn, so limits on either side of zero sit at both ends of
// the range. The sight reaches about 60 degrees down and 30 up (held as 330), and about 110 to
// either side (250 standing for -110).
constexpr Angle kSightDown = 0x2AAAAA80, kSightUp = 0xEAAAA9C0;
constexpr Angle kSightRight = 0x4E38E340, kSightLeft = 0xB1C71BC0;
constexpr FixVector kObserverOffset{11536, 11536, 0};
constexpr Angle kOrbitTurn = 135 * kAnglePerDegree;
constexpr int32_t kClasses = 10;   // class cycling wraps after 9 ...
constexpr int32_t kLastPrevClass = 8;  // ... and below 0 to 8

// Both tests compare plain unsigned values and do not wrap, so lo must be below hi. Callers give
// them the forbidden arc, to catch an angle that has just stepped past its limit.
bool InOpen(Angle a, Angle lo, Angle hi) { return a > lo && a < hi; }
bool InHalfOpen(Angle a, Angle lo, Angle hi) { return a >= lo && a < hi; }

PlayerSlot* PlayerKind() { return PlayerSlotOf(ViewPlayer()); }
PlayerDetection* Detection() {
    PlayerSlot* s = PlayerKind();
    return s ? s->detection : nullptr;
}
bool TadsPageShown() {
    const PlayerSlot* s = PlayerKind();
    const PlayerCockpit* c = s ? s->cockpit : nullptr;
    return c && (c->mfds[0].page == 1 || c->mfds[1].page == 1);
}
// The cockpit view's slews move the TADS sight while its page is up.
bool SightCondition() {
    const PlayerDetection* d = Detection();
    return View.view == kCockpitView && d && TadsPageShown() && d->sensorMode == 0;
}

// Puts the camera behind the object, on negative y, at the zoomed distance held between 3 and 15
// object sizes. For a size of 100, a distance of 200 becomes -300 and one of 2000 becomes -1500.
void ZoomOffset() {
    int32_t y = -ViewZoomDistance();
    const int32_t nearest = -3 * View.objectSize, farthest = -15 * View.objectSize;
    if (y > nearest) y = nearest;
    if (y < farthest) y = farthest;
    View.offset.y = y;
}

// Commands 22 and 23: up (22) and down (23).
void Tilt(bool up, Angle step, Angle sightStep) {
    // The branches differ in sign as well as in limits: up adds to the pitch in view 5 and in
    // views 6 to 16, but subtracts from it in views 2 to 4 and from the sight's goal in the
    // cockpit view.
    const uint8_t v = View.view;
    Angle& pitch = View.angleOffset.pitch;
    if (v == kFreeCameraView) {
        View.offset.y += up ? kFreeCameraMove : -kFreeCameraMove;
    } else if (v == 5) {
        pitch += up ? step : 0 - step;
        if (PlayerDetection* d = Detection()) d->sightSlaved = 0;
    } else if (v >= 2 && v <= 4) {
        pitch += up ? 0 - step : step;
        // Subtracting from a small pitch wraps to just under a full turn, so moving up has gone
        // too far once the value falls below 270 degrees. From 271, a 3 degree step gives 268 and
        // is put back to 270. A step must not exceed the 90 degree width of the arc, or it could
        // pass unnoticed.
        if (up && InHalfOpen(pitch, kAngle180, kAngle270)) pitch = kAngle270;
        if (!up && InOpen(pitch, kAngle90, kAngle180)) pitch = kAngle90;
    } else if (v == kCockpitView) {
        if (!SightCondition()) return;
        PlayerDetection* d = Detection();
        d->sightSlaved = 0;
        Angle& goal = d->sightGoal.pitch;
        goal += up ? 0 - sightStep : sightStep;
        if (up && InHalfOpen(goal, kAngle180, kSightUp)) goal = kSightUp;
        if (!up && InOpen(goal, kSightDown, kAngle180)) goal = kSightDown;
    } else if (v >= 6 && v <= 16) {
        pitch += up ? step : 0 - step;
        // One arc serves both directions here, so the direction of travel decides which end the
        // pitch returns to: 89 plus 3 going up gives 90, 271 minus 3 going down gives 270.
        if (InOpen(pitch, kAngle90, kAngle270)) pitch = up ? kAngle90 : kAngle270;
    }
}

// Commands 26 (left) and 27 (right).
void Turn(bool left, Angle step, Angle sightStep) {
    const uint8_t v = View.view;
    if (v == kFreeCameraView) {
        View.offset.x += left ? kFreeCameraMove : -kFreeCameraMove;
        return;
    }
    Angle& heading = View.angleOffset.heading;
    heading += left ? 0 - step : step;
    if (v == 5) {
        if (left && InHalfOpen(heading, kAngle180, kSightLeft)) heading = kSightLeft;
        if (!left && InOpen(heading, kSightRight, kAngle180)) heading = kSightRight;
        if (PlayerDetection* d = Detection()) d->sightSlaved = 0;
    } else if (v == kCockpitView && SightCondition()) {
        PlayerDetection* d = Detection();
        d->sightSlaved = 0;
        Angle& goal = d->sightGoal.heading;
        goal += left ? sightStep : 0 - sightStep;
        // The sight's goal counts its heading the other way from the view, with left positive. A
        // left slew therefore runs into the limit at 110 degrees, kSightRight, and a right slew
        // into the one at 250, kSightLeft.
        if (InOpen(goal, kSightRight, kSightLeft)) goal = left ? kSightRight : kSightLeft;
    }
}

// Commands 24 (in) and 25 (out).
void Zoom(bool in) {
    const uint8_t v = View.view;
    if (IsCockpitView(v)) return;
    if (v == kFreeCameraView) {
        View.angleOffset.pitch += in ? kFreeCameraPitch : 0 - kFreeCameraPitch;
        return;
    }
    // The exponent counts factors of 1.1 in ViewZoomDistance, so zooming in lowers it.
    if (in && View.zoomExponent - 1 >= View.zoomMinimum) --View.zoomExponent;
    if (!in && View.zoomExponent + 1 <= View.zoomMaximum) ++View.zoomExponent;
    ZoomOffset();
}

// Level angles of an object: heading only.
FixAngles Level(FixAngles a) { return FixAngles{a.heading, 0, 0}; }

// The ground observer stands off the player's right rear and looks at it.
void PlaceObserver() {
    const WorldObject* player = ViewPlayer();
    View.position = player->position;
    View.angles = Level(player->orientation);
    View.angleOffset = FixAngles{0, 0, 0};
    // The offset has to be turned and added before the angles are corrected, since bearing and
    // elevation are measured from the observer's final position.
    View.offset = VecRotateXY(kObserverOffset, View.angles.heading);
    View.position = VecAdd(View.position, View.offset);
    View.angles.heading += AngleBearingTo(View.angles, View.position, player->position);
    View.angles.pitch += AngleElevationTo(View.angles, View.position, player->position);
}

// Restores the current view's starting placement without entering it anew: the followed object and
// its size, the timer and the tracked missile stay as they are. Nothing happens when the followed
// object is gone.
void Recentre() {
    const WorldObject* f = View.followed;
    if (!f || f->kind == KIND_FREE) return;
    const uint8_t v = View.view;
    switch (v) {
    case 2:
    case 3:
    case 4:
        View.position = f->position;
        View.angles = f->orientation;
        View.offset = kCockpitOffset;
        View.angleOffset = FixAngles{v == 2 ? 0 : (v == 3 ? kAngle90 : 0 - kAngle90), 0, 0};
        return;
    case 8:
        View.position = f->position;
        View.angles = Level(f->orientation);
        View.offset = FixVector{0, -8 * View.objectSize, 0};
        View.angleOffset = FixAngles{0, 0, 0};
        return;
    case 9: PlaceObserver(); return;
    case 10:
        View.position = View.deathPosition;
        View.angles = Level(View.deathAngles);
        View.offset = FixVector{0, -8 * View.objectSize, 0};
        View.angleOffset = FixAngles{kOrbitTurn, 0, 0};
        return;
    case 11: case 12: case 13: case 14: case 15: case 16: {
        const WorldObject* from = v == 12 ? ViewPlayer() : f;
        View.position = from->position;
        View.angles = Level(from->orientation);
        View.zoomExponent = (View.zoomMinimum + View.zoomMaximum) / 2;
        const int32_t base = View.objectSize / 4;
        View.baseDistance = base > View.baseLimit ? View.baseLimit : base;
        View.offset = FixVector{0, -ViewZoomDistance(), 0};
        View.angleOffset = FixAngles{v == 13 || v == 14 ? kOrbitTurn : 0, 0, 0};
        return;
    }
    case 5:
    case 1:
        if (v == 1 && !TadsPageShown()) return;
        if (PlayerDetection* d = Detection()) d->listsChanged = 1;
        return;
    default: return;
    }
}

void GroundObserverEntry() {
    PNVS_FollowView(kGroundObserverView);
    SetPlayerModelVisible(1);
    View.followed = ViewPlayer();
    View.objectSize = ViewObjectSize(View.followed, ViewSize::Largest);
    View.zoomExponent = View.baseDistance = 0;
    PlaceObserver();
    View.timer = 0;
    View.trackedMissile = -1;
    // Has to run before View.view changes, as it looks at the view being left to decide whether to
    // mute.
    LeaveCockpitSpeech();
    View.view = kGroundObserverView;
}

void FollowMissile(uint8_t view, int32_t slot) {
    if (slot < 0) ViewFallback();
    else ViewOutsideEntry(view, MissileSlots[slot].object, ViewSize::Largest);
}

// The target steps on only when this view is already showing, because CycleTarget ignores the call
// otherwise. The first command thus shows the current target and repeats move through the others.
// The target is read after the step so that the new one is followed.
void FollowTarget(uint8_t view, bool next) {
    if (next) NextTarget(view);
    else PrevTarget(view);
    const PlayerDetection* d = Detection();
    WorldObject* t = d ? d->currentTarget : nullptr;
    if (t && t->kind != KIND_FREE) ViewOutsideEntry(view, t, ViewSize::Largest);
    else ViewFallback();
}

void DeathViewAgain() {
    // An x of -1 marks that no death position is recorded.
    if (View.deathPosition.x == -1) {
        ViewFallback();
        return;
    }
    ViewOutsideEntry(kDeathView, ViewPlayer(), ViewSize::Largest);
    // The wreck, not the player, sets the distance.
    const FixVector e = View.deathExtents;
    // Comes after the entry, which has sized the view by the player; the zoom exponent set there
    // is kept for the new distance.
    View.objectSize = Max3(e.x, e.y, e.z);
    const int32_t base = View.objectSize / 4;
    View.baseDistance = base > View.baseLimit ? View.baseLimit : base;
    View.offset = FixVector{0, -ViewZoomDistance(), 0};
    View.timer = -666 * kFixOne;  // never counts down
}

// Missile cycling: `wanted` tells a qualifying slot.
template <typename Wanted>
int32_t NextMissile(int32_t view, Wanted wanted) {
    // From another view the search starts afresh with the first qualifying slot; within the view
    // it goes on from the missile being followed.
    if (View.view != view) {
        for (int32_t k = 0; k < kMissileSlots; ++k)
            if (wanted(k)) return k;
        return -1;
    }
    const WorldObject* f = View.followed;
    // A live followed object that holds no slot leaves this past the end, so the scan below is
    // skipped and just slot 0 is tested. A followed object that is gone gives -1, which scans from
    // slot 0.
    int32_t current = kMissileSlots;
    if (!f || f->kind == KIND_FREE) {
        current = -1;
    } else {
        for (int32_t k = 0; k < kMissileSlots; ++k)
            if (MissileSlots[k].slotIndex != -1 && MissileSlots[k].object == f) current = k;
    }
    for (int32_t k = current + 1; k < kMissileSlots; ++k)
        if (wanted(k)) return k;
    return wanted(0) ? 0 : -1;
}

const MissileGuidance* LiveGuidance(int32_t k) {
    const MissileSlot& s = MissileSlots[k];
    if (s.slotIndex == -1 || !s.object || s.object->kind == KIND_FREE) return nullptr;
    return s.movement;
}

bool ClassMember(int32_t entry, int32_t cls) {
    const WorldObject& o = ObjectList[entry];
    if (o.kind == KIND_FREE || o.kind == KIND_MISSILE || o.kind == KIND_COUNTERMEASURE || o.inanimateExtra != 0)
        return false;
    return Icon_UnitClass(o.kind, Object_GetTypeIndex(&o)) == cls;
}

// The followed object's entry and class, where class cycling starts.
void CycleStart(int32_t* entry, int32_t* cls) {
    const WorldObject* f = View.followed;
    *entry = 0;
    *cls = 0;
    // An object that cannot be cycled from counts as entry 0 of class 0: the forward scan then
    // begins at entry 1, while the backward one has nothing left in that class and goes on to
    // class 8.
    if (!f || f->kind == KIND_FREE || f->kind == KIND_MISSILE || f->kind == KIND_COUNTERMEASURE || f->inanimateExtra)
        return;
    // An object outside the list has no index. The entry past the end sends the forward scan
    // straight to class 1 and lets the backward scan try the whole list for class 0.
    if (f < ObjectList || f >= ObjectList + kObjectSlots) {
        *entry = kObjectSlots;
        return;
    }
    *entry = static_cast<int32_t>(f - ObjectList);
    *cls = Icon_UnitClass(f->kind, Object_GetTypeIndex(f));
}

}  // namespace

int32_t NextIncomingMissile(int32_t view) {
    return NextMissile(view, [](int32_t k) {
        const MissileGuidance* m = LiveGuidance(k);
        return m && m->target && m->target->kind == KIND_PLAYER;
    });
}

int32_t NextOwnMissile(int32_t view) {
    return NextMissile(view, [](int32_t k) {
        const MissileGuidance* m = LiveGuidance(k);
        if (!m || !m->launcher || m->launcher->kind != KIND_PLAYER || !m->weapon) return false;
        // The guided missiles the missile view follows: weapons 6, 7 and 8.
        return m->weapon >= aTypeWeapon + 6 && m->weapon <= aTypeWeapon + 8;
    });
}

int32_t NextObjectByClass(int32_t view) {
    if (View.view != view) return 0;
    int32_t k, cls;
    CycleStart(&k, &cls);
    for (int32_t i = k + 1; i < kObjectSlots; ++i)
        if (ClassMember(i, cls)) return i;
    // Entry 0, the player, is of class 0, so one round of the classes finds
    // something; without a player the cycle ends on entry 0 as well.
    for (int32_t round = 0; round < kClasses; ++round) {
        // Ten steps from class 3 visit 4 to 9 and then 0 to 3, so the starting class is searched
        // again at the end, this time from entry 0.
        cls = (cls + 1) % kClasses;
        for (int32_t i = 0; i < kObjectSlots; ++i)
            if (ClassMember(i, cls)) return i;
    }
    return 0;
}

int32_t PrevObjectByClass(int32_t view) {
    if (View.view != view) return 0;
    int32_t k, cls;
    CycleStart(&k, &cls);
    for (int32_t i = k - 1; i >= 0; --i)
        if (ClassMember(i, cls)) return i;
    for (int32_t round = 0; round < kClasses; ++round) {
        cls = cls - 1 < 0 ? kLastPrevClass : cls - 1;
        for (int32_t i = kObjectSlots - 1; i >= 0; --i)
            if (ClassMember(i, cls)) return i;
    }
    return 0;
}

namespace {
void CycleTarget(int32_t view, bool next) {
    if (View.view != view) return;
    PlayerSlot* s = PlayerKind();
    PlayerDetection* d = s ? s->detection : nullptr;
    if (!d) return;
    const PlayerCockpit* c = s->cockpit;
    // The list selection has to be tested before the plain sensorMode 1 case, which would
    // otherwise take it too. Whichever selection is stepped is copied to currentTarget, the field
    // FollowTarget reads.
    if (c && c->pfzSelection != -1 && d->sensorMode == 1) {
        if (next) plyrdtct_ListTargetNext(d);
        else plyrdtct_ListTargetPrev(d);
        d->currentTarget = d->listTarget;
    } else if (d->sensorMode == 1) {
        if (next) plyrdtct_RadarTargetNext(d);
        else plyrdtct_RadarTargetPrev(d);
        d->currentTarget = d->radarSelected;
    } else {
        if (next) plyrdtct_TadsTargetNext(d);
        else plyrdtct_TadsTargetPrev(d);
        d->currentTarget = d->tadsSelected;
    }
    if (next) d->nextEnemyRequest = 0;
    else d->prevEnemyRequest = 0;
    d->listsChanged = 1;
}
}  // namespace

void NextTarget(int32_t view) { CycleTarget(view, true); }
void PrevTarget(int32_t view) { CycleTarget(view, false); }

void ViewCommand(int32_t command) {
    // Scaling by the frame time keeps the slew speed independent of the frame rate: half a second
    // (0x8000) gives 0xFFFFFF0, about 22.5 degrees.
    const Angle step = static_cast<Angle>(FixMul(static_cast<Fixed>(kStepRate), FrameTime));
    // Higher zoom slows the sight: level 0 keeps the full step, level 2 takes a third of it. The
    // added 1 keeps the divisor from being zero at level 0.
    const Angle sightStep = static_cast<Angle>(FixDiv(static_cast<Fixed>(step), (TadsZoomLevel + 1) << 16));
    switch (command) {
    case 22: Tilt(true, step, sightStep); return;
    case 23: Tilt(false, step, sightStep); return;
    case 24: Zoom(true); return;
    case 25: Zoom(false); return;
    case 26: Turn(true, step, sightStep); return;
    case 27: Turn(false, step, sightStep); return;
    case 106: Recentre(); return;
    case 107: CockpitEntry(1); return;
    case 108: CockpitEntry(2); return;
    case 109: CockpitEntry(5); return;
    case 110: CockpitEntry(6); return;
    case 111: CockpitEntry(3); return;
    case 112: CockpitEntry(7); return;
    case 113: CockpitEntry(4); return;
    case 114: ViewOutsideEntry(kChaseView, ViewPlayer(), ViewSize::Largest); return;
    case 115: GroundObserverEntry(); return;
    // The search is an argument, so it runs while View.view still names the old view; that is how
    // it tells a first command from a repeat.
    case 116: FollowMissile(kMissileView, NextOwnMissile(kMissileView)); return;
    case 117: View.MissileCam = View.MissileCam == 0 ? 1 : 0; return;
    case 118: FollowMissile(kIncomingMissileView, NextIncomingMissile(kIncomingMissileView)); return;
    case 119: View.IncomingMissileCam = View.IncomingMissileCam == 0 ? 1 : 0; return;
    case 120: DeathViewAgain(); return;
    case 121:
        View.DeathCam = View.DeathCam == 0 ? 1 : 0;
        if (View.trackedMissile == -1) View.timer = 0;
        return;
    // The search returns 0 outside the orbit view, so the first command orbits the player and
    // repeats move through the classes.
    case 122: ViewOutsideEntry(kObjectOrbitView, &ObjectList[NextObjectByClass(kObjectOrbitView)], ViewSize::Largest); return;
    case 123: ViewOutsideEntry(kObjectOrbitView, &ObjectList[PrevObjectByClass(kObjectOrbitView)], ViewSize::Largest); return;
    case 124: FollowTarget(kTargetOrbitView, true); return;
    case 125: FollowTarget(kTargetOrbitView, false); return;
    case 126: FollowTarget(kTargetFromPlayerView, true); return;
    case 127: FollowTarget(kTargetFromPlayerView, false); return;
    case 128: FollowTarget(kPlayerFromTargetView, true); return;
    case 129: FollowTarget(kPlayerFromTargetView, false); return;
    default: return;  // 89..93 do nothing here
    }
}
