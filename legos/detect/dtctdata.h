// Entries of the detection data files: plyrdtct.iff (the player's sensors),
// nplydtct.iff (AI helicopters and the wingman), gobjdtct.iff (ground
// objects) and jplndtct.iff (jets). Ranges are world units (1/128 m), angles
// 16.16 degrees as the files hold them, times 16.16 seconds.
#pragma once

#include <cstdint>

#include "legos/legowrite.h"
#include "platform/fixmath.h"
#include "platform/gvector.h"

struct PlayerDetectionFile {
    Fixed scanLimitRightDegrees;
    Fixed scanLimitLeftDegrees;
    FixVector sensorOffset;  // body frame
    int32_t tadsRange;
    int32_t fcrRange;        // 0: no fire-control radar
    int32_t fcrMinRange;
    Fixed sweepRateDegrees;  // per second
    Fixed tadsHalfFieldDegrees;
    Fixed fcrHalfFieldDegrees;
    uint8_t sweepUp;         // non-zero: the sweep starts at the left limit
    int32_t reserved1, reserved2;
};

struct HeliDetectionFile {
    int32_t mastHeight;  // added to the owner's height while its radar looks
    int32_t visualRange;
    int32_t radarRange;  // 0: no radar
    int32_t radarMinRange;
    Fixed visualHalfFieldDegrees;
    Fixed radarHalfFieldDegrees;
    Fixed scanInterval;  // 0: never scans
};

struct GroundDetectionFile {
    uint8_t role;         // 0 no radar, 1 search, 2 tracking, 3 tracking for a launcher
    uint8_t targetClass;  // 0 air, 2 ground point, 3 vehicles, 4 anything
    int32_t strength;     // scales the target's signature
    int32_t maxRange, minRange;
    int32_t horizonSlope;  // extra minimum height per 1280000 units of distance
    Fixed scanInterval;    // 0: never scans
    Fixed lockThreshold;
    int32_t networkKey;    // 0: no air-defence network
    int8_t autonomous;     // looks by eye when it has no target
    int8_t nightCapable;
    int32_t visualRange;
    uint8_t state;         // initial: 0 idle, 1 search, 2 track, 3 launch
};

struct JetDetectionFile {
    int32_t callDistance;  // the friendly jet's radio calls
    Fixed scanInterval;
};

LegoEntryWriter PlayerDetectionEntry(const PlayerDetectionFile& d);
LegoEntryWriter HeliDetectionEntry(const HeliDetectionFile& d);
LegoEntryWriter GroundDetectionEntry(const GroundDetectionFile& d);
LegoEntryWriter JetDetectionEntry(const JetDetectionFile& d);
