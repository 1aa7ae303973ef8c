/*
 * Fills the shared View state when the view changes and works out where a camera stands relative
 * to what it follows. The cockpit, outside and free entries set the followed object, its size, the
 * zoom, the offsets and the view number, and clear the timer and the tracked missile. The outside
 * and free entries mute speech before they store the new view number, because the muting depends
 * on the view being left; the cockpit entry brings speech back.
 */
#include "god/viewrules.h"

#include "engine/rendpub.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "legos/appear/appear.h"
#include "objects/objects.h"
#include "render/pnvs.h"
#include "render/rndrcpit.h"
#include "sound/sound.h"
#include "sound/speech.h"

namespace {
constexpr int32_t kLowReference = 3000;  // below this height above the ground the pitch is limited
}  // namespace

WorldObject* ViewPlayer() { return &ObjectList[0]; }

bool ViewFollowable(const WorldObject* o) {
    return o && o->kind != KIND_FREE && o->state != STATE_DEAD && o->inanimateExtra == 0;
}

int32_t ViewObjectSize(const WorldObject* o, ViewSize size) {
    const FixVector e = Object_GetExtents(o);
    if (size == ViewSize::Largest) return Max3(e.x, e.y, e.z);
    return e.x > e.y ? e.x : e.y;
}

void SetPlayerModelVisible(int flag) {
    // A wreck that went under water stays out of sight in every view.
    const PlayerSlot* s = PlayerSlotOf(ViewPlayer());
    if (s && s->wreckSunk) flag = 0;
    const AppearanceSlot* a = Object_GetAppearance(ViewPlayer());
    if (a && a->renderObject) RendPub_SetObjectVisible(a->renderObject, flag);
}

Angle GroundPitchLimit(FixVector reference, Angle pitch) {
    // With the ground at 1000, a reference above 4000 keeps its pitch. Lower down, 350 degrees
    // becomes 0, 120 becomes 90, and anything below 90 passes unchanged.
    if (GetGroundHeight(reference.x, reference.y) + kLowReference < reference.z) return pitch;
    if (pitch >= kAngle90 && pitch <= kAngle180) return kAngle90;
    if (pitch > kAngle180) return 0;
    return pitch;
}

FixVector PitchedPlacement(FixVector reference, FixVector offset, Angle pitch, Angle heading) {
    // The sine and cosine take the upper 16 bits of the angle. With an offset of (0, -800, 0) and
    // a pitch of 30 degrees, the tilt gives y of about -693 and z of about 400: behind the
    // reference and above it. The heading turn comes afterwards.
    const uint32_t p = (0 - pitch) >> 16;
    const Fixed c = FixCos(p), s = FixSin(p);
    const FixVector tilted{offset.x, FixMul(offset.y, c) + FixMul(offset.z, s), FixMul(offset.z, c) + FixMul(offset.y, s)};
    return VecAdd(reference, VecRotateXY(tilted, heading));
}

FixVector FlatPlacement(FixVector reference, FixVector offset, Angle heading) {
    return VecAdd(reference, VecRotateXY(offset, heading));
}

// A base of 500 with exponent 2 gives about 605; exponent 0 gives the base itself.
int32_t ViewZoomDistance() { return FixMul(View.baseDistance, FixPow(kZoomFactor, View.zoomExponent)); }

void LeaveCockpitSpeech() {
    // Once outside, SpeechOn is already 0, and saving it again would lose the setting that
    // CockpitEntry restores.
    if (View.view > 7) return;
    SpeechMute();
    View.savedSpeech = SpeechOn;
    SpeechOn = 0;
}

void CockpitEntry(uint8_t view) {
    PNVS_FollowView(view);
    if (view >= 2 && view <= 5) InvalidateCockpit();
    WorldObject* player = ViewPlayer();
    SetPlayerModelVisible(0);
    View.followed = player;
    View.objectSize = ViewObjectSize(player, ViewSize::Largest);
    View.position = player->position;
    View.angles = player->orientation;
    Gmst.displayFlag = view == 1 || view == 6 || view == 7 ? 1 : 0;
    View.view = view;
    View.zoomExponent = 0;
    View.baseDistance = 0;
    View.offset = kCockpitOffset;
    Angle heading = 0;
    if (view == 3 || view == 7) heading = kAngle90;
    else if (view == 4 || view == 6) heading = 0 - kAngle90;
    View.angleOffset = FixAngles{heading, 0, 0};
    SpeechOn = View.savedSpeech;
    View.timer = 0;
    View.trackedMissile = -1;
}

void ViewOutsideEntry(uint8_t view, WorldObject* followed, ViewSize size) {
    PNVS_FollowView(view);
    SetPlayerModelVisible(1);
    WorldObject* player = ViewPlayer();
    View.followed = followed;
    // Views 12 and 15 are sized by the player, but only view 12 is also placed at the player.
    View.objectSize = ViewObjectSize(view == 12 || view == 15 ? player : followed, size);
    if (view == 10) {
        View.position = View.deathPosition;
        View.angles = View.deathAngles;
    } else {
        const WorldObject* from = view == 12 ? player : followed;
        View.position = from->position;
        View.angles = from->orientation;
    }
    View.angles.pitch = View.angles.roll = 0;
    View.zoomExponent = (View.zoomMinimum + View.zoomMaximum) / 2;
    const int32_t base = View.objectSize / 4;
    View.baseDistance = base > View.baseLimit ? View.baseLimit : base;
    // The exponent and the base distance must be set first, as ViewZoomDistance reads both.
    View.offset = FixVector{0, -ViewZoomDistance(), 0};
    const bool turned = view == 10 || view == 13 || view == 14;
    View.angleOffset = FixAngles{turned ? 135 * kAnglePerDegree : 0, 0, 0};
    LeaveCockpitSpeech();
    View.view = view;
    View.timer = 0;
    View.trackedMissile = -1;
}

void ViewFallback() {
    // Already in the cockpit, a full entry would needlessly reset the view's angles and offset, so
    // just the timer and the tracked missile are cleared.
    if (View.view == kCockpitView) {
        View.timer = 0;
        View.trackedMissile = -1;
        return;
    }
    CockpitEntry(kCockpitView);
}

// View.position and View.angles are left alone, so the free camera starts from where the previous
// view had them.
void FreeCameraEntry() {
    WorldObject* player = ViewPlayer();
    SetPlayerModelVisible(1);
    View.followed = player;
    View.objectSize = ViewObjectSize(player, ViewSize::Horizontal);
    View.zoomExponent = View.baseDistance = 0;
    View.offset = FixVector{0, 0, 0};
    View.angleOffset = FixAngles{0, 0, 0};
    View.timer = 0;
    View.trackedMissile = -1;
    LeaveCockpitSpeech();
    View.view = kFreeCameraView;
}
