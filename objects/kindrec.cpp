#include "objects/kindrec.h"

#include "god/frameloop.h"
#include "god/mission.h"

ObjectPlacement ReadRecordHead(IffChunk* cursor) {
    ObjectPlacement p{};
    p.typeIndex = iffReadByte(cursor);
    p.position = iffReadPosition(cursor);
    p.orientation = iffReadAngles(cursor);
    return p;
}

void SkipEntryKey(IffChunk* cursor) { iffReadString(cursor); }

void SkipRouteData(IffChunk* cursor, const char* tag) {
    iffReadByte(cursor);
    iffReadLong(cursor);
    iffReadLong(cursor);
    int32_t n = iffReadLong(cursor);
    if (n < 0) {
        MissionLog("%s: waypoint count %d taken as 0", tag, n);
        n = 0;
    } else if (n > kMissionRoutePoints) {
        MissionLog("%s: %d waypoints, the first %d kept", tag, n, kMissionRoutePoints);
    }
    for (int32_t i = 0; i < n; ++i) iffReadVector(cursor);
}

void PlaceOnMap(ObjectPlacement* p) {
    const int32_t margin = Settings.FarClip;
    const int32_t far = WorldSize - margin;
    auto clamp = [&](int32_t v) { return v < margin ? margin : (v > far ? far : v); };
    p->position.x = clamp(p->position.x);
    p->position.y = clamp(p->position.y);
    if (p->position.z == -1) p->position.z = 0;
    p->position.z += GetGroundHeight(p->position.x, p->position.y);
    p->previousPosition = p->position;
}
