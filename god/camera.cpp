// The main camera: where it stands and where it looks, rebuilt every frame
// from the view mode and the object it follows.
#include "god/camera.h"

#include "engine/rendpub.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/viewrules.h"
#include "graphics/screen.h"
#include "legos/appear/appear.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/plyrdtct.h"
#include "objects/missile.h"
#include "objects/player.h"
#include "platform/profile.h"
#include "render/frame.h"
#include "render/pnvs.h"
#include "render/rndrcpit.h"
#include "sound/sound.h"
#include "sound/speech.h"

ViewState View = [] {
    ViewState v{};
    v.view = kCockpitView;
    v.deathPosition = FixVector{-1, -1, -1};
    v.trackedMissile = -1;
    return v;
}();

namespace {

constexpr int32_t kObserverReach = 128000;      // the ground observer loses the player beyond this
constexpr int32_t kGroundClearance = 500;       // the camera never sits lower above the ground
constexpr Fixed kImpactFreeze = 0x3333;         // 0.2 s to impact freezes the missile view
constexpr Fixed kFreezeTime = 7 << 16;
constexpr int32_t kShakeScale = 100;
constexpr int32_t kDeathViewHeld = -666;          // a death view timer that never counts down
constexpr int32_t kFreeCameraScale = 10;

// Goal limits of the TADS sight: 60 degrees down to 30 up, 110 each side.
constexpr Angle kSightDown = 0x2AAAAA80, kSightUp = 0xEAAAA9C0;
constexpr Angle kSightRight = 0x4E38E340, kSightLeft = 0xB1C71BC0;

bool InOpen(Angle a, Angle lo, Angle hi) { return a > lo && a < hi; }
bool InHalfOpen(Angle a, Angle lo, Angle hi) { return a >= lo && a < hi; }

FixAngles AddAngles(FixAngles a, FixAngles b) {
    return FixAngles{a.heading + b.heading, a.pitch + b.pitch, a.roll + b.roll};
}

// The cockpit shake: the renderer's two offsets turned with the camera.
FixVector ShakeOffset(Angle heading) {
    const FixVector v{(kShakeScale * CockpitRender.shakeX) << 16, 0, (kShakeScale * CockpitRender.shakeY) << 16};
    const FixVector r = VecRotateXY(v, heading);
    return FixVector{r.x >> 16, r.y >> 16, r.z >> 16};
}

// Views 14..16 hold only while the target stays in the active sensor's list.
bool TargetStillListed(const WorldObject* followed) {
    const PlayerSlot* s = PlayerSlotOf(ViewPlayer());
    const PlayerDetection* d = s ? s->detection : nullptr;
    if (!d) return false;
    const PlayerCockpit* c = s->cockpit;
    if (c && c->pfzSelection != -1 && d->sensorMode == 1) {
        const int32_t k = d->listCursor;
        return k >= 0 && k < 16 && TargetList[k] && TargetList[k] == followed;
    }
    if (d->sensorMode == 1) return followed->radarListIndex != -1;
    return followed->contactListIndex != -1;
}

// The TADS view: the slew commands steer the sight goal (TADS acquisition
// only), and the camera looks along the sight.
void PlaceSightView(const WorldObject* f, FixVector* position, FixAngles* angles) {
    *position = f->position;
    *angles = f->orientation;
    PlayerSlot* s = PlayerSlotOf(f);
    PlayerDetection* d = s ? s->detection : nullptr;
    if (!d) {
        View.angleOffset = FixAngles{0, 0, 0};
        *position = FlatPlacement(*position, View.offset, angles->heading);
        return;
    }
    if (d->sensorMode == 0) {
        d->sightGoal.heading -= View.angleOffset.heading;
        d->sightGoal.pitch -= View.angleOffset.pitch;
    }
    const bool moved = View.angleOffset.heading != 0 || View.angleOffset.pitch != 0;
    View.angleOffset = FixAngles{0, 0, 0};
    Angle& pitch = d->sightGoal.pitch;
    if (InOpen(pitch, kSightDown, kAngle180)) pitch = kSightDown;
    else if (InHalfOpen(pitch, kAngle180, kSightUp)) pitch = kSightUp;
    Angle& heading = d->sightGoal.heading;
    if (InOpen(heading, kSightRight, kAngle180)) heading = kSightRight;
    else if (InHalfOpen(heading, kAngle180, kSightLeft)) heading = kSightLeft;
    *angles = AnglesTurnHeading(f->orientation, d->sight.heading);
    angles->pitch += d->sight.pitch;
    *position = FlatPlacement(*position, View.offset, angles->heading);
    if (moved) {
        d->sight.heading = d->sightGoal.heading;
        d->sight.pitch = d->sightGoal.pitch;
    }
}

// Camera at `from`, facing `to`: views 12, 15 and 16.
void PlaceFacing(FixVector from, FixAngles base, FixVector to, FixVector* position, FixAngles* angles) {
    FixAngles a = base;
    a.pitch = 0;
    a.heading += AngleBearingTo(a, from, to);
    a.pitch = View.angleOffset.pitch;
    a.roll += View.angleOffset.roll;
    a.heading += View.angleOffset.heading;
    a.pitch = GroundPitchLimit(from, a.pitch);
    *angles = a;
    *position = PitchedPlacement(from, View.offset, a.pitch, a.heading);
}

void PlaceOrbit(const WorldObject* f, FixVector* position, FixAngles* angles) {
    FixAngles a = AddAngles(View.angles, View.angleOffset);
    a.pitch = GroundPitchLimit(f->position, a.pitch);
    *angles = a;
    *position = PitchedPlacement(f->position, View.offset, a.pitch, a.heading);
    View.angleOffset = FixAngles{0, 0, 0};
}

// The missile view: follows the missile until it is 0.2 s from its target,
// then freezes where it is for 7 s, looking at the target.
bool PlaceMissileView(FixVector* position, FixAngles* angles) {
    bool reset = false;
    WorldObject* f = View.followed;
    FixAngles a;
    FixVector p;
    if (f->kind == KIND_MISSILE) {
        const Fixed t = MissileTimeToTarget(MissileSlotOf(f));
        if (t < kImpactFreeze && t != -kFixOne) {
            View.timer = kFreezeTime;
            p = View.position;
            a = View.angles;
            View.offset = FixVector{0, 0, 0};
            View.angleOffset = FixAngles{0, 0, 0};
            if (const WorldObject* target = Object_GetTarget(f, 1, -1)) a.pitch += AngleElevationTo(a, p, target->position);
            View.followed = ViewPlayer();
            View.trackedMissile = -1;
        } else {
            p = f->position;
            a = f->orientation;
            a.pitch = View.angleOffset.pitch;
            a.roll = 0;
            a.heading += View.angleOffset.heading;
            View.timer = 0;
        }
    } else {
        View.timer -= FrameTime;
        if (View.timer <= 0) reset = true;
        p = View.position;
        a = View.angles;
        a.heading += View.angleOffset.heading;
    }
    a.pitch = GroundPitchLimit(p, a.pitch);
    *angles = a;
    *position = PitchedPlacement(p, View.offset, a.pitch, a.heading);
    if (View.timer > 0) {
        View.offset = FixVector{0, 0, 0};
        View.angleOffset = FixAngles{0, 0, 0};
    }
    return reset;
}

// Builds this frame's position and angles for the current view; true when the
// view cannot be held.
bool PlaceView(FixVector* position, FixAngles* angles) {
    WorldObject* f = View.followed;
    const WorldObject* player = ViewPlayer();
    switch (View.view) {
    case 1:
        *position = f->position;
        *angles = f->orientation;
        if (f->kind == KIND_PLAYER) *position = PitchedPlacement(*position, View.offset, angles->pitch, angles->heading);
        return false;
    case 2:
    case 3:
    case 4:
        *angles = AnglesTurnHeading(f->orientation, 0 - View.angleOffset.heading);
        angles->pitch += View.angleOffset.pitch;
        *position = FlatPlacement(f->position, View.offset, angles->heading);
        return false;
    case 5: PlaceSightView(f, position, angles); return false;
    case 6:
    case 7:
        View.angleOffset = FixAngles{View.view == 6 ? 0 - kAngle90 : kAngle90, 0, 0};
        *angles = AnglesTurnHeading(f->orientation, View.angleOffset.heading);
        *position = FlatPlacement(f->position, View.offset, f->orientation.heading);
        return false;
    case 8: {
        FixAngles a = AddAngles(f->orientation, View.angleOffset);
        a.pitch = GroundPitchLimit(f->position, a.pitch);
        *angles = a;
        *position = PitchedPlacement(f->position, View.offset, a.pitch, a.heading);
        return false;
    }
    case 9: {
        const bool reset = VecDistance2D(View.position, player->position) > kObserverReach;
        FixVector p = View.position;
        p.z = GetGroundHeight(p.x, p.y);
        FixAngles a = View.angles;
        a.roll = 0;
        a.heading += AngleBearingTo(a, p, player->position);
        a.pitch += AngleElevationTo(a, p, player->position);
        *position = p;
        *angles = a;
        return reset;
    }
    case 10: {
        bool reset = false;
        if ((View.timer >> 16) != -666) {
            View.timer -= FrameTime;
            if (View.timer <= 0) reset = true;
        }
        FixAngles a = AddAngles(View.deathAngles, View.angleOffset);
        a.pitch = GroundPitchLimit(View.deathPosition, a.pitch);
        *angles = a;
        *position = PitchedPlacement(View.deathPosition, View.offset, a.pitch, a.heading);
        return reset;
    }
    case 11: return PlaceMissileView(position, angles);
    case 12: PlaceFacing(player->position, player->orientation, f->position, position, angles); return false;
    case 13: PlaceOrbit(f, position, angles); return false;
    case 14:
    case 15:
    case 16: {
        const PlayerSlot* s = PlayerSlotOf(player);
        f = View.followed = s && s->detection ? s->detection->currentTarget : nullptr;
        if (!ViewFollowable(f)) return true;
        if (View.view == 14) PlaceOrbit(f, position, angles);
        else if (View.view == 15) PlaceFacing(player->position, player->orientation, f->position, position, angles);
        else PlaceFacing(f->position, f->orientation, player->position, position, angles);
        return !TargetStillListed(f);
    }
    case 17: {
        FixAngles a = AddAngles(View.angles, View.angleOffset);
        FixVector p = FlatPlacement(View.position, VecScaleInt(View.offset, kFreeCameraScale), a.heading);
        p.x = p.x < 0 ? 0 : (p.x > WorldSize ? WorldSize : p.x);
        p.y = p.y < 0 ? 0 : (p.y > WorldSize ? WorldSize : p.y);
        View.position = *position = p;
        View.angles = *angles = a;
        View.offset = FixVector{0, 0, 0};
        View.angleOffset = FixAngles{0, 0, 0};
        return false;
    }
    default:
        *position = f->position;
        *angles = f->orientation;
        if (f->kind == KIND_PLAYER) *position = FlatPlacement(*position, View.offset, angles->heading);
        return false;
    }
}

// Back to the cockpit when the view lost what it shows.
void CockpitReset(FixVector* position, FixAngles* angles) {
    WorldObject* player = ViewPlayer();
    PNVS_FollowView(kCockpitView);
    SetPlayerModelVisible(0);
    View.followed = player;
    View.objectSize = ViewObjectSize(player, ViewSize::Horizontal);
    View.position = player->position;
    View.angles = player->orientation;
    View.offset = kCockpitOffset;
    View.angleOffset = FixAngles{0, 0, 0};
    View.view = kCockpitView;
    Gmst.displayFlag = 1;
    SpeechOn = View.savedSpeech;
    View.timer = 0;
    View.trackedMissile = -1;
    *angles = player->orientation;
    *position = PitchedPlacement(player->position, kCockpitOffset, angles->pitch, angles->heading);
}

// The projection of the helmet cues and the debug overlays reads the engine
// camera through the accessors the renderer draws with.
bool ReadCameraView(const void* camera, CameraView* out) {
    if (!camera) return false;
    auto* c = static_cast<RenderCamera*>(const_cast<void*>(camera));
    const FixVector position = RendPub_GetCameraPosition(c);
    const FixMatrix matrix = RendPub_GetCameraMatrix(c);
    const FixVector centre = RendPub_GetCameraCentre(c);
    out->position[0] = position.x;
    out->position[1] = position.y;
    out->position[2] = position.z;
    for (int r = 0; r < 3; ++r) {
        out->matrix[r][0] = matrix.row[r].x;
        out->matrix[r][1] = matrix.row[r].y;
        out->matrix[r][2] = matrix.row[r].z;
    }
    out->nearClip = RendPub_GetCameraNearClip(c);
    out->centreX = centre.x;
    out->centreY = centre.y;
    out->focalShift = RendPub_GetCameraFocalShift(c);
    return true;
}

}  // namespace

void DeathViewEntry(bool followed, int32_t seconds) {
    // A second kill during the death view keeps the view the first one left.
    if (View.view != kDeathView) {
        View.returnView = IsReturnView(View.view) ? View.view : kCockpitView;
        View.returnOffset = View.angleOffset;
        View.returnPlacement = View.offset;
        View.returnZoom = View.zoomExponent;
    }
    PNVS_FollowView(kDeathView);
    // An outside view: the player's helicopter shows, and when the player is
    // the one killed it is the wreck the view is there for (the cockpit
    // views had hidden it).
    SetPlayerModelVisible(1);
    const FixVector& e = View.deathExtents;
    const int32_t distance = e.x > e.y ? e.x : e.y;
    if (!followed) {
        View.offset = FixVector{0, -8 * distance, e.z * 5 / 6};
        View.angleOffset = FixAngles{90u * kAnglePerDegree, 10u * kAnglePerDegree, 0};
    }
    View.followed = &ObjectList[0];
    if (View.view <= 7) {
        SpeechMute();
        View.savedSpeech = SpeechOn;
        SpeechOn = 0;
    }
    View.view = kDeathView;
    View.timer = (seconds > 0 ? seconds : kDeathViewHeld) << 16;
}

void InitCamera() {
    ScreenLayerHooks.cameraView = ReadCameraView;
    WorldObject* player = ViewPlayer();
    // At load the player may still wait in the creation queue; the commit
    // moves the view onto its object-list record.
    if (player->kind != KIND_PLAYER && PlayerSlots[0].slotIndex != -1 && PlayerSlots[0].object)
        player = PlayerSlots[0].object;
    View.view = View.returnView = kCockpitView;
    View.returnOffset = FixAngles{0, 0, 0};
    View.returnPlacement = FixVector{0, 0, 0};
    View.returnZoom = 0;
    View.followed = player;
    View.position = player->position;
    View.angles = player->orientation;
    View.offset = FixVector{0, 0, 0};
    View.deathPosition = FixVector{-1, -1, -1};
    View.angleOffset = View.deathAngles = FixAngles{0, 0, 0};
    View.deathExtents = FixVector{0, 0, 0};

    const char* settings = BuildSettingsFileName();
    View.MissileCam = GetPrivateProfileInt("CAMERAS", "MissileCam", 0, settings);
    View.IncomingMissileCam = GetPrivateProfileInt("CAMERAS", "IncomingMissileCam", 0, settings);
    View.IncomingMissileRange = GetPrivateProfileInt("CAMERAS", "IncomingMissileRange", 60000, settings);
    View.DeathCam = GetPrivateProfileInt("CAMERAS", "DeathCam", 0, settings);
    View.trackedMissile = -1;

    View.objectSize = View.timer = View.zoomExponent = View.baseDistance = 0;
    View.zoomMinimum = FixLogCount(kZoomFactor, 12 << 16);
    View.zoomMaximum = FixLogCount(kZoomFactor, 60 << 16);
    const Fixed top = FixPow(kZoomFactor, View.zoomMaximum);
    View.baseLimit = top > 0 ? static_cast<int32_t>(static_cast<int64_t>(65535) * 65536 / top) : 0;
}

void UpdateCamera() {
    FixVector position{};
    FixAngles angles{};
    bool reset = !ViewFollowable(View.followed);
    if (!reset) reset = PlaceView(&position, &angles);
    // A kill's death view ends in the view the player left (the TADS view
    // he aimed in, the look he had, the chase view at its distance), not
    // always in the front view.
    if (reset && View.view == kDeathView && View.returnView != kCockpitView && IsReturnView(View.returnView) &&
        ViewFollowable(ViewPlayer())) {
        const FixAngles look = View.returnOffset;
        if (View.returnView == kChaseView) {
            ViewOutsideEntry(kChaseView, ViewPlayer(), ViewSize::Largest);
            View.angleOffset = look;
            View.offset = View.returnPlacement;
            View.zoomExponent = View.returnZoom;
        } else {
            CockpitEntry(View.returnView);
            if (View.view >= 2 && View.view <= 4) View.angleOffset = look;
        }
        reset = PlaceView(&position, &angles);
    }
    if (!reset && IsCockpitView(View.view)) position = VecAdd(position, ShakeOffset(angles.heading));
    if (reset || !ViewFollowable(View.followed)) CockpitReset(&position, &angles);

    View.position = position;
    View.angles = angles;
    const int32_t floor = GetGroundHeight(position.x, position.y) + kGroundClearance;
    if (View.position.z < floor) View.position.z = floor;
    // The listener is the camera.
    SoundWorld.listener = View.position;
    SoundWorld.listenerAngles = View.angles;
    SoundWorld.viewMode = View.view;

    if (MissionEndFlag || !MainCamera) return;
    RendPub_SetCameraOrientation(MainCamera, static_cast<Angle16>(0 - (angles.heading >> 16)),
                                 static_cast<Angle16>(0 - (angles.pitch >> 16)), static_cast<Angle16>(angles.roll >> 16));
    RendPub_SetCameraPosition(MainCamera, View.position.x, View.position.y, View.position.z);
    RendPub_OrthonormalizeCamera(MainCamera);
    if (!PauseFlag) RendPub_AdvanceCameraClock(MainCamera, FrameTime >> 8);
}
