/*
 * Serialises the four kinds of detection entry. Each function appends its struct's fields to a
 * fresh writer and returns it by value. The sequence of calls fixes the layout, so a reader must
 * take the fields in the same order and widths. Angles go through Degrees, while ranges and times
 * go through Long.
 */
#include "legos/detect/dtctdata.h"

LegoEntryWriter PlayerDetectionEntry(const PlayerDetectionFile& d) {
    LegoEntryWriter w;
    w.Degrees(d.scanLimitRightDegrees).Degrees(d.scanLimitLeftDegrees).Vector(d.sensorOffset).Long(d.tadsRange)
        .Long(d.fcrRange).Long(d.fcrMinRange).Degrees(d.sweepRateDegrees).Degrees(d.tadsHalfFieldDegrees)
        .Degrees(d.fcrHalfFieldDegrees).Byte(d.sweepUp).Long(d.reserved1).Long(d.reserved2);
    return w;
}

LegoEntryWriter HeliDetectionEntry(const HeliDetectionFile& d) {
    LegoEntryWriter w;
    w.Long(d.mastHeight).Long(d.visualRange).Long(d.radarRange).Long(d.radarMinRange)
        .Degrees(d.visualHalfFieldDegrees).Degrees(d.radarHalfFieldDegrees).Long(d.scanInterval);
    return w;
}

LegoEntryWriter GroundDetectionEntry(const GroundDetectionFile& d) {
    LegoEntryWriter w;
    // The signed flags are cast to bytes, so a value of -1 is written as 255.
    w.Byte(d.role).Byte(d.targetClass).Long(d.strength).Long(d.maxRange).Long(d.minRange).Long(d.horizonSlope)
        .Long(d.scanInterval).Long(d.lockThreshold).Long(d.networkKey).Byte(static_cast<uint8_t>(d.autonomous))
        .Byte(static_cast<uint8_t>(d.nightCapable)).Long(d.visualRange).Byte(d.state);
    return w;
}

LegoEntryWriter JetDetectionEntry(const JetDetectionFile& d) {
    LegoEntryWriter w;
    w.Long(d.callDistance).Long(d.scanInterval);
    return w;
}
