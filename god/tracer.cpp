/*
 * Keeps a fixed table of tracers in flight. Spawning takes the first free record and loads a model
 * for it; the per-frame update moves the live ones, splits fresh bursts, applies gravity and ends
 * those off the map or past their time. A non-null weaponType marks a record as in use. Velocities
 * are whole world units per second, times 16.16 seconds.
 */
#include "god/tracer.h"

#include <cctype>
#include <cstring>

#include "engine/rendpub.h"
#include "god/collide.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/sprite.h"
#include "god/typetabs.h"
#include "platform/fixmath.h"

TracerRecord Tracers[kTracerRecords];

namespace {

constexpr Fixed kImpactScale = 16 << 16;

char g_modelId[9] = "ftrac1_0";

bool OnMap(const FixVector& p) { return p.x >= 0 && p.x <= WorldSize && p.y >= 0 && p.y <= WorldSize; }

// Dividing first keeps the product small but drops the remainder: 100 at 2/3 gives 33 * 2 = 66.
FixVector Scaled(FixVector d, int32_t num, int32_t den) { return FixVector{d.x / den * num, d.y / den * num, d.z / den * num}; }

}  // namespace

// Upper-cases the mission's theatre name in place, so later readers see the changed text. The
// result points to a shared buffer whose first letter is rewritten on each call.
const char* TracerModelId() {
    char* theatre = Gmst.theatre;
    for (size_t i = 0; i < sizeof Gmst.theatre && theatre[i]; ++i)
        theatre[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(theatre[i])));
    g_modelId[0] = std::strncmp(theatre, "DESERT", 6) == 0 ? 'd' : 'f';
    return g_modelId;
}

void InitTracers() {
    for (TracerRecord& t : Tracers) t = TracerRecord{};
    VFX_OA_Ref* model = RendPub_LoadObject(TracerModelId(), 0, 0, 0, 0, 0, 0);
    if (!model) return;
    if (!RendPub_IsObjectLoaded(model)) RendPub_PreloadObject(model);
    // Pinned before the instance goes, so the model stays resident without one.
    if (!RendPub_IsObjectPinned(model)) RendPub_PinObject(model, 1);
    RendPub_DestroyObject(model);
}

int32_t SpawnTracer(const WeaponType* type, FixVector position, Angle heading, Angle pitch, Angle roll,
                    WorldObject* shooter, int32_t shots) {
    // A record with a null type would still count as free.
    if (!type) return 0;
    for (TracerRecord& t : Tracers) {
        if (t.weaponType) continue;
        t = TracerRecord{};
        t.shooter = shooter;
        t.weaponType = type;
        t.position = t.previousPosition = position;
        t.velocity = VecRotateXY(VecRotateYZ(FixVector{0, type->effect[9], 0}, pitch), heading);
        // Without a target the shot also inherits the shooter's velocity, cut from 16.16 to whole
        // units.
        if (!Object_GetTarget(shooter, 1, -1)) t.velocity = VecAdd(t.velocity, VecFixToInt(Object_GetVelocity(shooter)));
        t.orientation = FixAngles{heading, pitch, roll};
        t.shots = shots;
        t.age = 0;
        t.renderObject = RendPub_LoadObject(TracerModelId(), position.x, position.y, position.z,
                                            static_cast<Angle16>(-(heading >> 16)), static_cast<Angle16>(-(pitch >> 16)),
                                            static_cast<Angle16>(roll >> 16));
        if (t.renderObject) {
            RendPub_SetObjectShadow(t.renderObject, 0);
            RendPub_SetShadowRecalcRate(t.renderObject, 0);
            RendPub_SetShadowSize(t.renderObject, 1);
        }
        return 1;
    }
    return 0;
}

// Hands up to eight shots of a fresh burst to new tracers placed along its
// first step, so that a long burst shows as a stream.
static void SplitBurst(TracerRecord& t, FixVector d) {
    const FixAngles& a = t.orientation;
    // A new tracer carries four shots, too few to split again, and the parent gives up four only
    // if a record was free, so the total holds: 12 becomes 4 + 4 + 4, and 6 becomes 2 + 4.
    auto spawn = [&](FixVector at) {
        return SpawnTracer(t.weaponType, VecAdd(t.position, at), a.heading, a.pitch, a.roll, t.shooter, 4) != 0;
    };
    if (t.shots > 8) {
        if (!spawn(Scaled(d, 1, 3))) return;
        t.shots -= 4;
        if (spawn(Scaled(d, 2, 3))) t.shots -= 4;
    } else if (t.shots > 4) {
        if (spawn(Scaled(d, 1, 2))) t.shots -= 4;
    }
}

void UpdateTracers() {
    for (TracerRecord& t : Tracers) {
        if (!t.weaponType) continue;
        t.previousPosition = t.position;
        const FixVector d{FixMul(t.velocity.x, FrameTime), FixMul(t.velocity.y, FrameTime),
                          FixMul(t.velocity.z, FrameTime)};
        // Must precede the move, as new tracers are placed from the old position. Those put in
        // later records still move in this pass.
        if (t.age == 0 && t.shots > 4) SplitBurst(t, d);
        t.position = VecAdd(t.position, d);
        bool ended = !OnMap(t.position);
        if (!ended) {
            t.age += FrameTime;
            ended = t.age > t.weaponType->effect[0];
        }
        if (ended)
            EndTracer(&t);
        else
            t.velocity.z -= FixMul(FrameTime, Environment.gravity) >> 16;
    }
}

void EndTracer(TracerRecord* t) {
    if (t < Tracers || t >= Tracers + kTracerRecords) return;
    // Repeats the update's tests for ending, so a tracer that expired or left the map gets no
    // sprite.
    if (t->weaponType && t->age <= t->weaponType->effect[0] && OnMap(t->position)) {
        FixVector& p = t->position;
        if (GetGroundHeight(p.x, p.y) < p.z) {
            SpawnBitmap(kSpriteSpark, p.x, p.y, p.z, kImpactScale, 1, 0);
        } else {
            // At or below the ground, the sprite belongs where the last step met the surface.
            p = GroundImpactPoint(t->previousPosition, p);
            const int32_t sprite = (RendPub_GetTerrainClass(p.x, p.y) & 3) == 0 ? kSpriteSplash : kSpriteDust;
            SpawnBitmap(sprite, p.x, p.y, p.z, kImpactScale, 1, 0);
        }
    }
    t->shooter = nullptr;
    t->weaponType = nullptr;
    RendPub_DestroyObject(t->renderObject);
    t->renderObject = nullptr;
}
