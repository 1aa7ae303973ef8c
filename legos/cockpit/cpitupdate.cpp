// The cockpit's per-frame values: needle steps, readouts, bar heights,
// caution lights, the weapon cue and the RWR scope's contact list, all taken
// from the player helicopter's other components for the renderer to draw.
#include <cstdint>

#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/typetabs.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "platform/fixmath.h"
#include "render/rndrcpit.h"

namespace {

constexpr int32_t kDamageSystems = 9;
constexpr int32_t kRwrReach = 1280000;  // world units
constexpr int32_t kHeightCap = 1500;    // feet

const PlayerSlot* SlotOf(const WorldObject* player) {
    return player && player->kind == KIND_PLAYER && player->kindSlot ? PlayerSlotOf(player) : nullptr;
}

// round(FixDiv(v, c)) for a 16.16 value v, without overflowing on the way.
int32_t RoundedQuotient(int64_t v16, Fixed c) {
    // The 64-bit value leaves room for the extra shift, which makes the quotient 16.16 again;
    // adding 0x8000 then rounds it. A value of 100.0 over 15.625 is 6.4 and returns 6. The divisor
    // must not be 0, which UpdateDialGauge ensures through its usable test.
    const int64_t q = (v16 << 16) / c;
    return static_cast<int32_t>((q + 0x8000) >> 16);
}

// The ramped power against the type's full power, in whole percent.
int32_t PowerPercent(const PlayerMovement* m) {
    // A missing movement or type record makes the rate 0, so the next test returns before
    // m->torque is read. That test also keeps a rate close to 0 out of the division.
    const Fixed rate = m && m->typeRecord ? m->typeRecord->maxPower : 0;
    if (rate <= 1280 && rate >= -1280) return 0;
    const Fixed q = FixDiv(m->torque, rate);
    return FixRound(FixMul(q, 100 << 16));
}

}  // namespace

void UpdateDialGauge(PlayerCockpit* c, int i, const WorldObject* player, const PlayerMovement* m) {
    if (!c || i < 0 || i >= kCockpitDials) return;
    DialGauge& g = c->dials[i];
    const int32_t steps = CockpitRender.needleSteps;
    // Units per needle step in 16.16: a fullScale of 1000 over 64 steps gives 15.625, so an
    // altitude of 250 lands on step 16. Zero steps give 0, which the usable test then rejects.
    const Fixed per = steps != 0 ? FixDiv(g.fullScale << 16, steps << 16) : 0;
    const bool usable = per > 1280 || per < -1280;
    auto step = [&](int64_t whole) { return usable ? RoundedQuotient(whole << 16, per) : 0; };
    int32_t e = 0;
    switch (i) {
    case 0: e = m ? step(m->baroAltitude) : 0; break;
    case 1: {
        // velocity.z is already 16.16, so it skips the shift that the step lambda applies to whole
        // numbers.
        e = m && usable ? RoundedQuotient(m->velocity.z, per) : 0;
        const int32_t quarter = steps >> 2;
        // The needle moves at most a quarter turn either way. Negative steps are then counted back
        // from a full turn: with 64 steps, -16 becomes 48.
        e = e < -quarter ? -quarter : (e > quarter ? quarter : e);
        if (e < 0) e += steps;
        break;
    }
    case 2: e = m && m->indicatedAirspeed >= 0 ? step(m->indicatedAirspeed) : 0; break;
    case 4: e = player ? step(AngleToDegrees(player->orientation.heading)) : 0; break;
    case 5: e = step((GameTime >> 16) % 60); break;
    // The scale changes with height. Below 200 it follows fullScale; from 200 each step is 50 and
    // from 500 each is 100, so 300 gives 32 + 2 = 34 and 1000 gives 38 + 5 = 43. The two upper
    // pieces meet at 500, where both give 38.
    case 6: {
        int32_t h = m ? m->radarAltitude : 0;
        if (h > kHeightCap) h = kHeightCap;
        if (h <= 0)
            e = 0;
        else if (h < 200)
            e = step(h);
        else if (h < 500)
            e = 32 + FixRound(FixDiv((h - 200) << 16, 50 << 16));
        else
            e = 38 + FixRound(FixDiv((h - 500) << 16, 100 << 16));
        break;
    }
    default: e = 0; break;
    }
    // Readings past one turn wrap, so step 80 becomes 16; a negative one rests at 0.
    g.step = e >= 0 ? e % 64 : 0;
}

void UpdateTextReadout(PlayerCockpit* c, int i, const PlayerMovement* m) {
    if (!c || i < 0 || i >= kCockpitTexts) return;
    const HeliWeaponControl* w = nullptr;
    if (const PlayerSlot* s = SlotOf(c->link.owner)) w = s->weapons;
    int32_t v = 0;
    switch (i) {
    case 0: v = m ? m->baroAltitude / 1000 : 0; break;
    case 1: v = m ? m->indicatedAirspeed : 0; break;
    case 2: v = w ? w->chaffCount : 0; break;
    case 3: v = w ? w->flareCount : 0; break;
    case 4: v = m ? m->engineTorque[0] : 0; break;
    case 5: v = m ? m->engineTorque[1] : 0; break;
    case 6: v = m ? m->engineTemp[0] : 0; break;
    case 7: v = m ? m->engineTemp[1] : 0; break;
    case 8: v = m ? m->engineSpeed[0] : 0; break;
    case 9: v = m ? m->engineSpeed[1] : 0; break;
    default: v = 100; break;
    }
    // Two digits: the engine values show the part above 100.
    if (i >= 4 && i <= 9 && v >= 100) v -= 100;
    c->texts[i].value = v;
}

void UpdateBarGauge(PlayerCockpit* c, int i, const PlayerMovement* m) {
    if (!c || i < 0 || i >= kCockpitBars) return;
    int32_t v = 0;
    if (m) {
        const int32_t side = i & 1;
        v = i < 2 ? m->engineTorque[side] : i < 4 ? m->engineTemp[side] : m->engineSpeed[side];
    }
    c->bars[i].value = v;
}

void UpdateCautionLight(PlayerCockpit* c, int i, const WorldObject* player, const PlayerMovement* m) {
    if (!c || i < 0 || i >= kCockpitLights) return;
    const PlayerSlot* s = SlotOf(player);
    bool on = false;
    switch (i) {
    case 0:
        if (const PlayerDamage* d = s ? s->damage : nullptr)
            for (int k = 0; k < kDamageSystems && !on; ++k) on = d->systems[k].damage != 0;
        break;
    case 1: on = m && m->autopilotOn; break;
    case 2: on = m && m->hoverHold; break;
    case 3: on = Gmst.engineRunning != 0; break;
    case 4: on = s && s->weapons && s->weapons->radarJammerOn; break;
    case 5: on = PowerPercent(m) > 100; break;
    // Cockpit_Update clears the warnings after the lights are done, so this reads what was set
    // since the previous update.
    case 6: on = c->missileWarning[0] != 0; break;
    case 7: on = c->missileWarning[1] != 0; break;
    case 9: on = c->sysStates[1] == 2; break;
    case 11: on = c->sysStates[2] == 2; break;
    default: break;
    }
    c->lights[i].state = on ? 1 : 0;
}

// A weapon type without a case, or no valid station, leaves the previous cue in place. The
// MasterArm test comes last so that disarming clears the cue whatever is selected.
void UpdateWeaponCue(PlayerCockpit* c, const WorldObject* player) {
    if (!c) return;
    const PlayerSlot* s = SlotOf(player);
    const HeliWeaponControl* w = s ? s->weapons : nullptr;
    if (w && w->currentStation >= 0 && w->currentStation < 8) {
        switch (w->stations[w->currentStation].weaponType) {
        case 6:
        case 7: c->WeaponCueMode = 2; break;
        case 8: c->WeaponCueMode = 1; break;
        case 5: c->WeaponCueMode = 3; break;
        default: break;
        }
    }
    if (!Gmst.MasterArm) c->WeaponCueMode = 0;
}

// Adding 90 degrees puts a bearing of 0 on the sine axis, and dividing by -625 flips the sign,
// scales and rounds. For range 1280000 at bearing 0, r is 10000, dx is 0 and dy is 10000, so the
// offset is x 0 and y 10312 / -625 = -16.
CockpitXY RWRScopeOffset(int32_t range, Angle bearing) {
    const Angle16 a = static_cast<Angle16>((bearing + 90u * kAnglePerDegree) >> 16);
    const Fixed r = static_cast<Fixed>(static_cast<uint32_t>((range + 64) / 128) << 16);
    const int32_t dx = FixRound(FixMul(r, FixCos(a))), dy = FixRound(FixMul(r, FixSin(a)));
    return CockpitXY{(dx + 312) / -625, (dy + 312) / -625};
}

void BuildRWRContacts(PlayerCockpit* c, const WorldObject* player) {
    if (!c) return;
    c->rwrCount = 0;
    const PlayerSlot* s = SlotOf(player);
    const PlayerDetection* d = s ? s->detection : nullptr;
    if (!d) return;
    for (int i = 0; i < kRwrEntries && c->rwrCount < kRwrContactsMax; ++i) {
        const RwrEmitter& e = d->rwr[i];
        if (!e.object) break;
        if (e.object->side != 2 || !Object_IsDetecting(e.object) || e.threatCode == -1 || e.distance > kRwrReach)
            continue;
        RwrContact& k = c->rwrContacts[c->rwrCount++];
        const CockpitXY at = RWRScopeOffset(e.distance, e.bearing);
        k.x = at.x;
        k.y = at.y;
        k.number = e.threatCode;
        k.object = e.object;
        k.drawn = 0;
        const int32_t w = Object_GetWeaponMaxRange(e.object);
        // An emitter at range 0 counts as at range 1.
        const int32_t range = e.distance > 0 ? e.distance : 1;
        // Weapon reach over distance, as a whole number in the upper 16 bits. A reach of 128000 at
        // distance 64000 gives 1000 * 100 / 64000 = 1, and at distance 1000 it gives 100, so the
        // priority rises as the emitter nears. The quotient loses its fraction before the shift.
        k.priority = w != 0 ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(w / 128) * 100 / range) << 16) : 0;
    }
}
