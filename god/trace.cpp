// The state trace: with KN_TRACE=file every pass of the mission frame loop
// appends one line of the player's state, fields separated by one blank:
//
//   frame time x y z heading pitch roll speed climb collective rotor ground random
//   view cx cy cz rwr locks missiles tracers sprites target own wingman shells
//   ch cp cr tx ty tz shown apart agl step weight said picture hold autopilot
//   arm engines objective left status weapon waypoint wptenths airspeed
//   lat lon
//
//   frame       the frame number (passes of the mission step so far)
//   time        game time in seconds, three decimals
//   x y z       the player's position, world units (128 per metre, z up)
//   heading     degrees 0..360, 0 along +y, growing towards +x
//   pitch roll  degrees -180..180; a negative pitch is nose up, a positive
//               roll right wing down
//   speed       ground speed, world units per second (horizontal velocity)
//   climb       vertical speed, world units per second, positive upwards
//   collective  the flight model's collective, 0..1, three decimals
//   rotor       rotor speed, percent, one decimal
//   ground      0 airborne, 1 on the ground, 3 crashed
//   random      the last raw value of the simulation's random sequence
//   view        the camera's view mode 1..17 (1-7 the cockpit views)
//   cx cy cz    the camera's position, world units
//   rwr         emitters in the radar warning receiver's list
//   locks       ground sites and vehicles whose sensor has the player locked
//   missiles    missiles and rockets in flight, whoever fired them
//   tracers     tracer records in flight, whoever fired them
//   sprites     sprite effects shown (explosions, fire, smoke, dust, ...)
//   target      the mission ID of the player's current target, 0 none
//   own         missiles in flight that the player launched
//   wingman     missiles and tracer records in flight that the wingman fired
//   shells      tracer records in flight from the enemy's tank guns (guns for
//               ground targets on the enemy's ground vehicles)
//   ch cp cr    the camera's heading, pitch and roll, degrees as above
//   tx ty tz    the current target's position, world units; 0 without one
//   shown       frames presented so far: this pass's picture is the frame
//               of that number that KN_FRAMES saves
//   apart       metres from the player to the wingman, one decimal; 0 when
//               either is gone
//   agl         the player's height above the ground under it, world units
//               (what the autopilot holds: 39 per foot of its height)
//   step        tutor: the lesson's current step, counted from 0 (the step
//               count once its last step is done); -1 in flight
//   weight      the player's gross weight (its type's reference weight with
//               the fuel and the stores aboard; tonnes in the demo data),
//               four decimals
//   said        tutor: the text the lesson shows: 0 none, 1 the step's
//               instruction, 2 its completion, 3 its first reminder, 4 a
//               further reminder, 5 the closing words, 6 what is wrong as
//               a state the lesson keeps stopped, 7 + n the n-th of a
//               place's reminders (where the place is, counted from 0 over
//               its first reminder's parts, then its further one's); -1 in
//               flight
//   picture     tutor: 1 while a full-screen picture is shown, else 0; -1
//               in flight
//   hold autopilot  1 while the hover hold, the autopilot is on, else 0
//   arm engines     1 while the master arm is on, the engines run, else 0
//   objective   1 while the helmet marks the current target OBJECTIVE, else 0
//   left        the kills the mission's objectives still need, as the helmet's
//               OBJ LEFT shows them (0: OBJECTIVES MET); -1 when not shown
//   status      the weapon status the helmet reads (0 READY, 1 NO TARGET,
//               2 OUT OF RANGE, 3 OFF AXIS, 4 NO LOS, 10 WRONG TARGET,
//               11 TOO CLOSE, 12 NO RADAR, 13 SAFE, 14 EMPTY)
//   weapon      the weapon type on the selected station (the helmet's
//               weapon name: 6 HELLFIRE, 7 RF HELLFIRE, 8 STINGER, ...), 0 none
//   waypoint wptenths  the helmet's route readouts: the waypoint number
//               (W03) and its distance in tenths of a kilometre (00.8 KM)
//   airspeed    the helmet's airspeed, knots
//   lat lon     the cyclic the controls ask for (keys, stick, trim), as
//               fractions of the type's full roll (right positive) and pitch
//               (nose down positive, as the pitch field), three decimals
//
// Without a player in slot 0 the position fields and the rest read 0. The
// trace only reads: it draws no random value and changes nothing.
#include "god/trace.h"

#include <cmath>
#include <cstdio>

#include "god/build.h"
#include "god/camera.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objectives.h"
#include "god/objmgr.h"
#include "god/sprite.h"
#include "god/tracer.h"
#include "god/tutorial.h"
#include "god/typetabs.h"
#include "host/trace.h"
#include "host/video.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/gobjdtct.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/mislmcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/missile.h"
#include "objects/objects.h"
#include "platform/gvector.h"

namespace {

double Degrees(Angle a, bool wrapSigned) {
    double d = static_cast<double>(a) * (360.0 / 4294967296.0);
    if (wrapSigned && d > 180.0) d -= 360.0;
    return d;
}

// What the player faces: locks held on it, and what is flying or shown.
struct Combat {
    int locks = 0, missiles = 0, tracers = 0, sprites = 0;
    int own = 0, wingman = 0, shells = 0;
};

// The object that launched a missile, or null.
const WorldObject* Launcher(const WorldObject& missile) {
    const MissileSlot* s = MissileSlotOf(&missile);
    return s && s->movement ? s->movement->launcher : nullptr;
}

bool Active(const WorldObject& o) { return o.state >= STATE_ACTIVE_NEW && o.state <= STATE_ACTIVE_KIND; }

// How far the wingman is from the player, metres; 0 without both.
double WingmanApart(const WorldObject* player) {
    if (!player) return 0.0;
    for (const WorldObject& o : ObjectList) {
        if (o.kind != KIND_WINGMAN || !Active(o)) continue;
        const double dx = o.position.x - player->position.x, dy = o.position.y - player->position.y;
        const double dz = o.position.z - player->position.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz) / 128.0;
    }
    return 0.0;
}

Combat CountCombat(const WorldObject* player) {
    Combat c;
    for (const WorldObject& o : ObjectList) {
        if (o.kind == KIND_MISSILE && Active(o)) {
            ++c.missiles;
            const WorldObject* from = Launcher(o);
            c.own += from && from->kind == KIND_PLAYER;
            c.wingman += from && from->kind == KIND_WINGMAN;
        }
        if ((o.kind == KIND_SGOB || o.kind == KIND_MGOB) && Active(o) && player &&
            gobjdtct_IsLocked(&o) && Object_GetTarget(&o, 1, -1) == player)
            ++c.locks;
    }
    for (const TracerRecord& t : Tracers) {
        if (!t.weaponType) continue;
        ++c.tracers;
        const WorldObject* from = t.shooter;
        c.wingman += from && from->kind == KIND_WINGMAN;
        c.shells += from && from->kind == KIND_MGOB && from->side == SIDE_ENEMY && t.weaponType->targetClass == 3;
    }
    for (const SpriteEffect& s : Sprites) c.sprites += s.renderObject != nullptr;
    return c;
}

// The weapon type on the selected station, 0 for none.
int SelectedWeapon(const HeliWeaponControl* w) {
    if (!w || w->currentStation < 0 || w->currentStation >= 8) return 0;
    return w->stations[w->currentStation].weaponType;
}

}  // namespace

void TraceFrame() {
    if (!host::TraceOn()) return;
    const WorldObject& o = ObjectList[0];
    const PlayerSlot* slot = o.kind == KIND_PLAYER ? PlayerSlotOf(&o) : nullptr;
    const PlayerMovement* m = slot ? slot->movement : nullptr;
    double speed = 0.0, climb = 0.0, collective = 0.0, rotor = 0.0;
    int ground = 0;
    if (m) {
        const double vx = m->velocity.x / 65536.0;
        const double vy = m->velocity.y / 65536.0;
        speed = std::sqrt(vx * vx + vy * vy);
        climb = m->velocity.z / 65536.0;
        collective = m->collective;
        rotor = m->rotorRpm / 65536.0;
        ground = m->groundState;
    }
    const Combat c = CountCombat(slot ? &o : nullptr);
    const WorldObject* target = slot && slot->detection ? slot->detection->currentTarget : nullptr;
    const FixVector aim = target ? target->position : FixVector{0, 0, 0};
    const HeliWeaponControl* w = slot ? slot->weapons : nullptr;
    const PlayerCockpit* cockpit = slot ? PlayerCockpitOf(&o) : nullptr;
    // The cyclic asked for, as a fraction of the type's full travel.
    const HelicopterType* type = m ? m->typeRecord : nullptr;
    auto share = [](int32_t input, uint32_t full) { return full ? static_cast<int32_t>(input) / static_cast<double>(static_cast<int32_t>(full)) : 0.0; };
    const double lat = type ? share(m->latCyclicInput, type->maxRoll) : 0.0;
    const double lon = type ? share(m->lonCyclicInput, type->maxPitch) : 0.0;
    char line[600];
    std::snprintf(line, sizeof line,
                  "%d %.3f %d %d %d %.2f %.2f %.2f %.1f %.1f %.3f %.1f %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d "
                  "%.3f %.3f %.3f %d %d %d %llu %.1f %d %d %.4f %d %d %d %d %d %d %d %d %d %d %d %d %d %.3f %.3f",
                  LoopFrameNumber(),
                  GameTime / 65536.0, slot ? o.position.x : 0, slot ? o.position.y : 0, slot ? o.position.z : 0,
                  slot ? Degrees(o.orientation.heading, false) : 0.0, slot ? Degrees(o.orientation.pitch, true) : 0.0,
                  slot ? Degrees(o.orientation.roll, true) : 0.0, speed, climb, collective, rotor, ground, LastRawRandom,
                  View.view, View.position.x, View.position.y, View.position.z, static_cast<int>(RwrCount), c.locks,
                  c.missiles, c.tracers, c.sprites, target ? target->missionId : 0, c.own, c.wingman, c.shells,
                  Degrees(View.angles.heading, false), Degrees(View.angles.pitch, true), Degrees(View.angles.roll, true),
                  aim.x, aim.y, aim.z, static_cast<unsigned long long>(host::video::FramesShown()),
                  WingmanApart(slot ? &o : nullptr), m ? m->heightAboveGround : 0,
                  kTutorBuild ? TutorialStatus.stepIndex : -1, m ? m->grossWeight / 65536.0 : 0.0,
                  kTutorBuild ? TutorialSaid() : -1, kTutorBuild ? (TutorialPictureShown() ? 1 : 0) : -1,
                  m ? m->hoverHold : 0, m ? m->autopilotOn : 0, Gmst.MasterArm, Gmst.engineRunning,
                  ObjectiveUnit(target) ? 1 : 0, ObjectivesLeft(), w ? w->status : 14, SelectedWeapon(w),
                  cockpit ? cockpit->symbolTexts[9].value : 0, cockpit ? cockpit->symbolTexts[10].value : 0,
                  cockpit ? cockpit->symbolTexts[2].value : 0, lat, lon);
    host::TraceWrite(line);
}
