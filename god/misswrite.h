// Writers for the data builder: mission files from a description, and the
// settings the mission set-up reads. Each writes exactly what the readers in
// god/mission, god/missload and the object kinds parse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "god/mission.h"
#include "platform/gvector.h"

// A chunked image in the game's layout: 4-character ID, big-endian size with
// the 8-byte header, little-endian data, padded with zeros to 4 bytes.
class ChunkImage {
public:
    ChunkImage& begin(const char* id);
    ChunkImage& end();
    ChunkImage& u8(uint8_t v);
    ChunkImage& i16(int16_t v);
    ChunkImage& i32(int32_t v);
    ChunkImage& str(const std::string& s);
    ChunkImage& bytes(const std::vector<uint8_t>& b);
    // A whole chunk of given data.
    ChunkImage& chunk(const char* id, const std::vector<uint8_t>& data);
    const std::vector<uint8_t>& image() const { return image_; }

private:
    std::vector<uint8_t> image_;
    size_t open_ = 0;
    bool inChunk_ = false;
};

// Degrees as the files keep angles (16.16).
constexpr int32_t Degrees(int32_t d) { return static_cast<int32_t>(static_cast<uint32_t>(d) << 16); }

// The common tail of every object record.
struct ObjectTailDesc {
    uint8_t side = 0;                    // 0 friendly, 1 neutral, 2 enemy
    std::string name;
    Fixed creationTime = 0;
    Fixed deletionTime = static_cast<Fixed>(0xFFFF0000u);    // -1.0: never
    Fixed activationTime = static_cast<Fixed>(0xFFFF0000u);  // -1.0: at once
    int32_t activationRadius = -1;
    int32_t scoreValue = 0;
    int32_t group = 0;
    int32_t missionValueA = 0;
    int32_t atFinalWaypoint = 0;
    int32_t missionId = 0;
    int8_t inanimateExtra = 0;           // IGOB only
};

// One object record. The chunk ID picks the layout: PLYA, PLYL, WNGA, WNGL,
// HELI, JPLN, SGOB, MGOB or IGOB. Keys the kind does not have are not written.
struct ObjectDesc {
    std::string chunk;
    uint8_t type = 0;
    FixVector position{0, 0, -1};        // z: height above ground, -1 on it
    int32_t headingDeg = 0, pitchDeg = 0, rollDeg = 0;  // 16.16 degrees
    std::string appearance, movement, weapons, damage, radio, cockpit, detection;
    uint8_t moveByte = 0;                // movement data: HELI-like, MGOB, SGOB, JPLN
    int32_t moveA = 0;                   // the AI program
    std::vector<FixVector> route;        // HELI-like and MGOB
    ObjectTailDesc tail;
};

struct FarpDesc {
    uint8_t rearmOffered = 1;
    Fixed rearmTime = 0;
    int32_t rearmsLeft = 0;
    uint8_t refuelOffered = 1;
    Fixed refuelTime = 0;
    int32_t refuelsLeft = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct MissionWaypointDesc {
    uint8_t type = 0;
    int32_t x = 0, y = 0, z = 0;
    std::string name;
    int32_t value = 0;
};

struct MissionDesc {
    // GMST
    std::string renderConfig = "DEFAULT", theatre = "EUROPE", unused1, secondObjectFile = "NULL", unused2;
    int8_t engineRunning = 0, pause = 0;
    int16_t timeCompression = 1;
    int8_t displayFlag = 0, masterArm = 0;
    int16_t developerDisplay = 0, unused3 = 0;
    int8_t holdFlag = 0;
    int32_t worldSize = 0;
    // ENVI (written when hasEnvironment)
    bool hasEnvironment = true;
    int32_t envValue1 = 0;
    FixVector wind{0, 0, 0};
    Fixed gravity = kDefaultGravity;
    uint8_t skyPalette = 0, fadeLevel1 = 0, fadeLevel2 = 0;
    int32_t fadeRate1 = 0, fadeRate2 = 0;
    uint8_t fadeTarget1 = 0, fadeTarget2 = 0;
    // AIRS and ARTS (written when present)
    bool hasAirStrike = false, hasArtillery = false;
    int32_t airValues[4] = {0, 0, 0, 0};   // the two before and the two after the angle
    int32_t airAngleDeg = 0;               // 16.16 degrees
    int32_t artilleryValues[5] = {0, 0, 0, 0, 0};
    std::vector<FarpDesc> farps;           // FARP when not empty
    // LINE when it has points: reference point, depth offset, the points.
    int32_t lineReferenceX = 0, lineReferenceY = 0, lineDepthOffset = 0;
    std::vector<Point> linePoints;
    std::vector<uint8_t> flow;             // FLOW data when not empty
    std::vector<uint8_t> prog;             // PROG data when not empty
    std::vector<ObjectDesc> objects;
    // IMSN when it has waypoints (written after the objects).
    std::string imsnName;
    int16_t imsnWords[7] = {0, 0, 0, 0, 0, 0, 0};
    std::vector<MissionWaypointDesc> imsn;
    std::vector<std::string> briefings;    // BRF, BRFF, BRFG, in that order
    std::vector<uint8_t> tutr;             // TUTR data (a tutorial lesson) when not empty
};

void AppendObjectChunk(ChunkImage& out, const ObjectDesc& object);
// The mission file image, ended with an "END " chunk.
std::vector<uint8_t> BuildMissionImage(const MissionDesc& mission);
// 1 written; 0 when the file could not be written.
int WriteMissionFile(const char* path, const MissionDesc& mission);
// A second object file: the IGOB records given, and "END ".
int WriteObjectFile(const char* path, const std::vector<ObjectDesc>& objects);

// The build's settings file keys the set-up reads, from the values given
// (directories without their trailing '\'). 1 when every key was written.
int WriteMissionSettings(const char* fileName, const MissionSettings& settings, const MissionDirectories& dirs,
                         int32_t xResolution);
// The defaults of the set-up's tables, for a fresh settings file.
MissionSettings DefaultMissionSettings();
MissionDirectories DefaultMissionDirectories();
