/*
 * Turns the three movement records into data-file entries with one chained writer call per field;
 * the order of the calls is the file layout, so it must match the order in which a loader reads
 * the words back.
 */
#include "legos/mcontrol/mcondata.h"

LegoEntryWriter HeliMovementEntry(const HeliMovementFile& m) {
    LegoEntryWriter w;
    w.Long(m.power).Vector(m.velocity).Vector(m.acceleration).Long(m.fuel).Long(m.infraredSignature)
        .Long(m.radarSignature);
    return w;
}

LegoEntryWriter JetMovementEntry(const JetMovementFile& m) {
    LegoEntryWriter w;
    w.Vector(m.velocity).Long(m.infraredSignature).Long(m.radarSignature).Degrees(m.climbAngleDegrees)
        .Long(m.clearanceMetres);
    return w;
}

LegoEntryWriter GroundMovementEntry(const GroundMovementFile& m) {
    LegoEntryWriter w;
    w.Vector(m.velocity).Vector(m.kept).Long(m.infraredSignature).Long(m.radarSignature);
    return w;
}
