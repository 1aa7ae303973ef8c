// The camera and view system's state.
#pragma once

#include <cstdint>

#include "platform/gvector.h"

struct WorldObject;

struct ViewState {
    uint8_t view;  // 1..17; 1-7 are the cockpit views
    WorldObject* followed;
    FixVector position;
    FixVector offset;
    FixVector deathPosition;  // x = -1: none
    FixAngles angles;
    FixAngles angleOffset;
    FixAngles deathAngles;
    FixVector deathExtents;
    int32_t MissileCam;
    int32_t IncomingMissileCam;
    int32_t IncomingMissileRange;
    int32_t trackedMissile;  // -1 none, -5 once that missile was killed
    int32_t DeathCam;
    int32_t objectSize;
    int32_t savedSpeech;
    Fixed timer;
    int32_t zoomExponent;
    int32_t zoomMinimum, zoomMaximum;
    int32_t baseDistance;
    int32_t baseLimit;
};

extern ViewState View;

constexpr uint8_t kDeathView = 10;
