#include "god/typetabs.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "god/objmgr.h"
#include "legos/lego.h"
#include "objects/chopper.h"
#include "objects/cmeasure.h"
#include "objects/gobject.h"
#include "objects/jetplane.h"
#include "objects/missile.h"
#include "objects/player.h"
#include "objects/wingman.h"
#include "platform/ferror.h"
#include "platform/iffpc.h"

GroundObjectType aTypeGroundObjectMobile[kGroundObjectTypeCount];
HelicopterType aTypeHelicopter[kHelicopterTypeCount];
WeaponType aTypeWeapon[kWeaponTypeCount];

namespace {

// Bytes of a record's fields in the file. A weapon type's name is a string:
// the fixed part before it is one byte and after it 115.
constexpr uint32_t kGroundRecordBytes = 13;
constexpr uint32_t kHeliRecordBytes = 61;
constexpr uint32_t kWeaponBytesAfterName = 115;

constexpr Fixed kTwenty = 20 << 16;
constexpr Fixed k300 = 300 << 16;
// A divisor this small or smaller is taken as no divisor at all.
constexpr int64_t kSmallDivisor = 0x500;

int64_t Magnitude64(Fixed v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

Fixed Magnitude(Fixed v) {
    const int64_t m = Magnitude64(v);
    return m > INT32_MAX ? INT32_MAX : static_cast<Fixed>(m);
}

Fixed GuardedDiv(Fixed a, Fixed b) { return Magnitude64(b) <= kSmallDivisor ? 0 : FixDiv(a, b); }

// A type file walked record by record: the first record is the chunk the file
// opens on, each further one the next chunk. Chunk IDs are not looked at.
struct TypeFile {
    char path[kLegoPathMax];
    IffForm form;
    IffChunk cursor;
    int32_t records;  // the table's size
};

void OpenTypeFile(TypeFile* f, const char* name, int32_t records) {
    LegoDataPath(f->path, name);
    f->form = iffLoadForm(f->path);
    f->cursor = iffOpenForm(f->form);
    f->records = records;
}

uint32_t BytesLeft(const IffChunk* c) { return static_cast<uint32_t>(c->end - c->data); }

void NeedBytes(const TypeFile* f, int32_t n, uint32_t bytes) {
    if (BytesLeft(&f->cursor) < bytes) {
        FatalError(101, f->path, "Record %d is too short: %u bytes where %u are needed", n, BytesLeft(&f->cursor),
                   bytes);
    }
}

IffChunk* Record(TypeFile* f, int32_t n, uint32_t minimumBytes) {
    if (n > 0) {
        f->cursor = iffFindChunk("NULL", f->cursor, f->form);
        if (!f->cursor.data) {
            FatalError(101, f->path, "Record %d missing: the file holds %d of the %d records", n, n, f->records);
        }
    }
    NeedBytes(f, n, minimumBytes);
    return &f->cursor;
}

// A name that fills the five characters is no string: show exactly those.
struct FiveChars {
    char text[6];
    explicit FiveChars(const char name[5]) {
        std::memcpy(text, name, 5);
        text[5] = 0;
    }
};

void FillTemplate(WorldObject* o, const ObjectPlacement& p, IffChunk* c, const char* path, const char* key,
                  int32_t n) {
    std::memset(o, 0, sizeof *o);
    ApplyPlacement(o, p);
    o->kind = KIND_MISSILE;
    iffReadByte(c);
    o->side = iffReadByte(c);
    const char* name = iffReadString(c);
    std::strncpy(o->name, name, sizeof o->name - 1);
    o->creationTime = iffReadLong(c);
    o->deletionTime = iffReadLong(c);
    o->activationTime = iffReadLong(c);
    o->activationRadius = iffReadLong(c);
    o->scoreValue = iffReadLong(c);
    o->group = iffReadLong(c);
    // Every launch copies the group into a live missile, whose kill counts
    // by the group's low byte.
    if ((o->group & 0xFF) >= 32) FatalError(101, path, "%s, group %d out of range", key, o->group);
    o->missionValueA = static_cast<int8_t>(iffReadByte(c));
    o->atFinalWaypoint = static_cast<int8_t>(iffReadByte(c));
    o->value300 = k300;
    o->radarListIndex = o->contactListIndex = o->trackListIndex = -1;
    o->kindSlot = &aMissileList[n].head;
    o->state = STATE_ACTIVE_NEW;
}

using ClearFn = void (*)();
struct KindClear {
    const char* name;
    ClearFn clear;
};

// ClearObjectKinds' order. Rows without a function are kinds still to be
// built (objects/missile, cmeasure).
constexpr KindClear kKindClears[] = {
    {"ClearPlayer", ClearPlayer},
    {"ClearWingman", ClearWingman},
    {"ClearHelicopters", ClearHelicopters},
    {"ClearMobileObjects", ClearMobileObjects},
    {"ClearStationaryObjects", ClearStationaryObjects},
    {"ClearInanimateObjects", ClearInanimateObjects},
    {"ClearMissiles", ClearMissiles},
    {"ClearJets", ClearJets},
    {"ClearCountermeasures", ClearCountermeasures},
};

}  // namespace

void DeriveHelicopterValues(HelicopterType* t, Fixed g) {
    t->hoverPower = FixMul(g, t->referenceWeight);
    t->maxPower = GuardedDiv(t->hoverPower, t->hoverFraction);
    t->powerStep = GuardedDiv(t->maxPower, kTwenty);
    // The keys move the collective per frame while held: the data chooses how
    // finely (a press of a tenth of a second is two frames). Out of 2..1000
    // steps, the power step.
    t->collectiveStep = t->spare1 >= 2 && t->spare1 <= 1000 ? t->maxPower / t->spare1 : t->powerStep;
    // A divisor too small to divide by gives 0: a type without power or
    // weight has no lateral or forward drag, but gravity alone still gives it
    // a vertical one.
    const Fixed a = GuardedDiv(t->maxPower, t->referenceWeight);
    t->lateralDrag = Magnitude(FixMul(FixSin(t->maxRoll >> 16), GuardedDiv(a, t->speedLimits.x)));
    t->forwardDrag = Magnitude(FixMul(FixSin(t->maxPitch >> 16), GuardedDiv(a, t->speedLimits.y)));
    t->verticalDrag = Magnitude(GuardedDiv(a - g, t->speedLimits.z));
    t->minPitch = 0u - t->maxPitch;
    t->minRoll = 0u - t->maxRoll;
    t->minYaw = 0u - t->maxYaw;
}

void LoadGroundObjectTypes() {
    TypeFile f;
    OpenTypeFile(&f, "mgobtype", kGroundObjectTypeCount);
    for (int32_t n = 0; n < kGroundObjectTypeCount; ++n) {
        IffChunk* c = Record(&f, n, kGroundRecordBytes);
        GroundObjectType& t = aTypeGroundObjectMobile[n];
        t.typeNumber = iffReadByte(c);
        t.maxSpeed = iffReadLong(c);
        t.acceleration = iffReadLong(c);
        t.turretRate = iffReadAngle(c);
    }
    iffCloseForm(&f.form);
}

void LoadHelicopterTypes(Fixed gravity) {
    TypeFile f;
    OpenTypeFile(&f, "helitype", kHelicopterTypeCount);
    for (int32_t n = 0; n < kHelicopterTypeCount; ++n) {
        IffChunk* c = Record(&f, n, kHeliRecordBytes);
        HelicopterType& t = aTypeHelicopter[n];
        t.typeNumber = iffReadByte(c);
        t.referenceWeight = iffReadLong(c);
        t.fuelCapacity = iffReadLong(c);
        t.speedLimits = iffReadVector(c);
        t.maxPitch = iffReadAngle(c);
        t.maxRoll = iffReadAngle(c);
        t.maxYaw = iffReadAngle(c);
        t.pitchStep = iffReadAngle(c);
        t.rollStep = iffReadAngle(c);
        t.yawStep = iffReadAngle(c);
        t.spare1 = iffReadLong(c);
        t.hoverFraction = iffReadLong(c);
        t.restPitch = iffReadAngle(c);
        t.spare2 = iffReadLong(c);
        DeriveHelicopterValues(&t, gravity);
    }
    iffCloseForm(&f.form);
}

void LoadWeaponTypes() {
    TypeFile f;
    OpenTypeFile(&f, "weaptype", kWeaponTypeCount);
    for (int32_t n = 0; n < kWeaponTypeCount; ++n) {
        IffChunk* c = Record(&f, n, 2 + kWeaponBytesAfterName);
        WeaponType& w = aTypeWeapon[n];
        w.typeNumber = iffReadByte(c);
        std::strncpy(w.name, iffReadString(c), sizeof w.name);
        if (w.name[4] != 0)
            FatalError(101, f.path, "The name of weapon %d, %s in %s, is longer than 4 characters", n,
                       FiveChars(w.name).text, f.path);
        NeedBytes(&f, n, kWeaponBytesAfterName);
        w.targetClass = iffReadByte(c);
        w.weaponKind = iffReadByte(c);
        w.lockRequired = static_cast<int8_t>(iffReadByte(c));
        w.unitWeight = iffReadLong(c);
        w.maxRange = iffReadLong(c);
        w.minRange = iffReadLong(c);
        for (int16_t& hit : w.aspectHit) hit = static_cast<int16_t>(iffReadLong(c));
        w.maxOffBoresight = iffReadAngle(c);
        for (int32_t& e : w.effect) e = iffReadLong(c);
        w.turnRate = iffReadAngle(c);
        w.salvoInterval = iffReadLong(c);
        w.maxLaunchSpeed = iffReadLong(c);
        w.mountElevation = iffReadAngle(c);
        w.mountDepression = iffReadAngle(c);
        w.mountYaw = iffReadAngle(c);
        w.rateOfFire = iffReadLong(c);
    }
    iffCloseForm(&f.form);
}

void LoadTypeTables(Fixed gravity) {
    LoadWeaponTypes();
    LoadHelicopterTypes(gravity);
    LoadGroundObjectTypes();
}

void LoadWeaponTemplates() {
    char path[kLegoPathMax];
    LegoDataPath(path, "weapon");
    IffForm form = iffLoadForm(path);
    // The appearance and weapon-damage files are read once for all the
    // templates (the component data is not loaded yet), from the first
    // template on, after its own entry is checked.
    IffForm appearances{}, damage{};
    for (int32_t n = 0; n < kWeaponTypeCount; ++n) {
        // The loader leaves at most four characters and a NUL in a name.
        char name[5];
        std::memcpy(name, aTypeWeapon[n].name, 4);
        name[4] = 0;
        IffChunk c = iffFindChunk(name, iffOpenForm(form), form);
        if (!c.data) {
            // The name comes from the type table: either file may be the
            // damaged one, so both are named.
            char types[kLegoPathMax];
            LegoDataPath(types, "weaptype");
            char shown[2 * kLegoPathMax + 32];
            std::snprintf(shown, sizeof shown, "%s (weapon %s) or %s", types, name, path);
            FatalError(101, shown,
                       "%s has no template of weapon %d, named %s in %s: one of the two files is damaged", path, n,
                       name, types);
        }
        // The template's weapon type indexes the type table.
        IffChunk peek = c;
        const int32_t type = iffReadByte(&peek);
        if (type >= kWeaponTypeCount) {
            FatalError(101, path, "%s, weapon type %d out of range 0..%d", name, type, kWeaponTypeCount - 1);
        }
        if (!appearances.buffer) {
            char file[kLegoPathMax];
            LegoDataPath(file, "appr");
            appearances = iffLoadForm(file);
            LegoDataPath(file, "weapdamg");
            damage = iffLoadForm(file);
        }
        const ObjectPlacement placement =
            BuildWeaponTemplate(&aMissileList[n], &c, FixVector{0, 0, 0}, n, &appearances, &damage);
        FillTemplate(&aMissileObjectList[n], placement, &c, path, name, n);
    }
    iffCloseForm(&damage);
    iffCloseForm(&appearances);
    iffCloseForm(&form);
}

void InitComponentModules() {
    for (int i = 0; i < kLegoModuleCount; ++i) {
        if (kLegoModules[i].init) kLegoModules[i].init();
    }
}

void ClearObjectKinds() {
    for (const KindClear& k : kKindClears) {
        if (k.clear) k.clear();
    }
}
