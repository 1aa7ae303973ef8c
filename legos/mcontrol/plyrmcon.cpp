#include "legos/mcontrol/plyrmcon.h"

#include <cstdio>
#include <string>

#include "god/typetabs.h"
#include "host/host.h"
#include "legos/mcontrol/aerotable.h"
#include "objects/objects.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"

AeroTable gAero;

namespace {

PlayerMovement g_slot[1];

constexpr Fixed kSeconds7 = 7 << 16;

void Load(IffChunk* record, PlayerMovement* s, LegoKey key, int32_t type, int32_t recordNumber,
          const char* kindTag) {
    LegoEntry entry{};
    IffChunk* c = LegoOpenEntry(&entry, nullptr, "helimdat", key, kindTag, recordNumber);
    s->torque = iffReadLong(c);
    s->velocity = iffReadVector(c);
    s->acceleration = iffReadVector(c);
    s->fuel = iffReadLong(c);
    if (type >= 0 && type < kHelicopterTypeCount) {
        s->typeRecord = &aTypeHelicopter[type];
        s->fuel = s->typeRecord->fuelCapacity;
    }
    s->infraredSignature = iffReadLong(c);
    s->radarSignature = iffReadLong(c);
    LegoCloseEntry(&entry);

    const LegoRoute route = LegoReadRoute(record, kindTag);
    s->AISkill = route.skill;
    s->aiProgram = route.program;
    for (int i = 0; i < 16; ++i) s->waypoints[i] = route.waypoints[i];

    s->waypointIndex = 0;
    s->moveMode = 0;
    s->destination = s->waypoints[0];
    s->targetBearing = -180;
    s->groundState = 1;
    s->heightAboveGround = 0;
    s->resetRequest = 1;
    s->torque = 0;
    s->collectiveInput = 0;
    s->prevCollective = 0.0f;
    s->rotorRpm = 0;
    s->groundTimer = kSeconds7;
    s->wasAirborne = 0;
    s->rotorEngaged = 0;
    s->densityRatio = s->weightFactor = s->gravityTerm = 0.0f;
    s->engineSpeed[0] = s->engineSpeed[1] = 100;
    s->engineTemp[0] = s->engineTemp[1] = 0;
    s->engineTorque[0] = s->engineTorque[1] = 0;
    s->waypointTimer = 0;
    s->complimentGiven = s->finalComplimentGiven = s->lowFuelCalled = 0;
    s->autopilotSpeed = 110;
    s->autopilotAltitude = 100;
    s->wheelBrake = 1;
}

void UpdateLink(void* slot) { plyrmcon_Update(static_cast<PlayerMovement*>(slot)); }

}  // namespace

void plyrmcon_Init() {
    LegoClearPool(g_slot);
    FILE* f = host::OpenFile("zu64aero.dat", "rb");
    if (!f) FatalError(50, "ZU64AERO.DAT", nullptr);
    std::string bytes;
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() <= kAeroBytes) bytes.append(buffer, got);
    std::fclose(f);
    std::string why;
    // A table the model cannot use stops here rather than flying on NaN.
    if (!AeroTableRead(bytes, &gAero, &why)) FatalError(50, "ZU64AERO.DAT", "%s", why.c_str());
}

PlayerMovement* plyrmcon_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, int32_t type,
                                WorldObject* owner) {
    PlayerMovement* s = LegoTakeSlot(g_slot, owner, UpdateLink);
    LegoKey key = LegoReadKey(record);
    if (!s) return nullptr;
    Load(record, s, key, type, recordNumber, kindTag);
    return s;
}

void plyrmcon_Update(PlayerMovement*) {}

void plyrmcon_Free(PlayerMovement* s) {
    if (s) LegoReleaseSlot(s);
}
