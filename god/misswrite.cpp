/*
 * Builds mission and object files in memory, chunk by chunk, and writes the finished image to disk
 * in one go. ChunkImage appends values to a byte vector; begin leaves room for a chunk's size and
 * end fills it in, so every begin needs its end before the next chunk starts. The field order in
 * the append and build functions is the file format itself, since the records carry no field
 * names. The rest supplies default settings and directories and writes them as keys of a settings
 * file.
 */
#include "god/misswrite.h"

#include <cstdio>

#include "platform/profile.h"
#include "platform/stream.h"

ChunkImage& ChunkImage::begin(const char* id) {
    // Only one chunk start is remembered, so chunks cannot be nested. The ID must have at least
    // four characters, because exactly four are read.
    open_ = image_.size();
    inChunk_ = true;
    for (int i = 0; i < 4; ++i) image_.push_back(static_cast<uint8_t>(id[i]));
    for (int i = 0; i < 4; ++i) image_.push_back(0);
    return *this;
}

ChunkImage& ChunkImage::end() {
    if (!inChunk_) return *this;
    // The size counts the 8-byte header but not the padding added below. A chunk holding the
    // string "AB" has 3 data bytes, so its size is 11 and it takes up 12 bytes in the image.
    const uint32_t size = static_cast<uint32_t>(image_.size() - open_);
    // Highest byte first, unlike the data: size 11 is stored as 00 00 00 0B.
    for (int i = 0; i < 4; ++i) image_[open_ + 4 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
    while (image_.size() % 4) image_.push_back(0);
    // With the flag cleared, a second end does nothing and cannot overwrite the size.
    inChunk_ = false;
    return *this;
}

ChunkImage& ChunkImage::u8(uint8_t v) {
    image_.push_back(v);
    return *this;
}

ChunkImage& ChunkImage::i16(int16_t v) {
    // Working on the unsigned form makes the shift independent of the sign: -2 is 0xFFFE and is
    // stored as FE FF.
    const uint16_t u = static_cast<uint16_t>(v);
    return u8(static_cast<uint8_t>(u)).u8(static_cast<uint8_t>(u >> 8));
}

ChunkImage& ChunkImage::i32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    // The low half goes first, so 0x00010002 becomes 02 00 01 00.
    return i16(static_cast<int16_t>(u & 0xFFFF)).i16(static_cast<int16_t>(u >> 16));
}

ChunkImage& ChunkImage::str(const std::string& s) {
    for (char ch : s) image_.push_back(static_cast<uint8_t>(ch));
    // The zero byte ends the string, so an empty string still takes one byte and keeps its place
    // in the record.
    image_.push_back(0);
    return *this;
}

ChunkImage& ChunkImage::bytes(const std::vector<uint8_t>& b) {
    // Raw data, with neither a length nor an end mark; the chunk's size alone tells where it
    // stops.
    image_.insert(image_.end(), b.begin(), b.end());
    return *this;
}

ChunkImage& ChunkImage::chunk(const char* id, const std::vector<uint8_t>& data) {
    return begin(id).bytes(data).end();
}

namespace {

bool IsOneOf(const std::string& id, std::initializer_list<const char*> ids) {
    for (const char* s : ids)
        if (id == s) return true;
    return false;
}

void WriteRoute(ChunkImage& out, const ObjectDesc& o) {
    // The point count precedes the points, so an empty route is written as a count of 0.
    out.u8(o.moveByte).i32(o.moveA).i32(static_cast<int32_t>(o.route.size()));
    for (const FixVector& p : o.route) out.i32(p.x).i32(p.y).i32(p.z);
}

int SaveImage(const char* path, const std::vector<uint8_t>& image) {
    // Binary mode keeps bytes of value 10 from being expanded to line ends on Windows.
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    const bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    // Buffered data may reach the disk only on closing, so a failed close counts as a failed
    // write. The file is closed even after a short write.
    const bool closed = std::fclose(f) == 0;
    return written && closed ? 1 : 0;
}

}  // namespace

// Writes one record in a fixed order: type, position, angles, the component names the kind has,
// then the common tail. An ID outside the known set is not rejected; it gets the fields that the
// tests below do not exclude.
void AppendObjectChunk(ChunkImage& out, const ObjectDesc& o) {
    out.begin(o.chunk.c_str());
    out.u8(o.type).i32(o.position.x).i32(o.position.y).i32(o.position.z);
    out.i32(o.headingDeg).i32(o.pitchDeg).i32(o.rollDeg);
    const bool heliLike = IsOneOf(o.chunk, {"PLYA", "PLYL", "WNGA", "WNGL", "HELI"});
    out.str(o.appearance);
    if (heliLike || o.chunk == "MGOB") {
        out.str(o.movement);
        WriteRoute(out, o);
    } else if (o.chunk == "SGOB") {
        // SGOB carries the movement byte and program but no route, and JPLN below only the byte.
        out.str(o.movement).u8(o.moveByte).i32(o.moveA);
    } else if (o.chunk == "JPLN") {
        out.str(o.movement).u8(o.moveByte);
    }
    if (o.chunk != "IGOB") out.str(o.weapons);
    out.str(o.damage);
    if (o.chunk != "IGOB" && o.chunk != "JPLN") out.str(o.radio);
    if (o.chunk == "PLYA" || o.chunk == "PLYL") out.str(o.cockpit);
    if (o.chunk != "IGOB") out.str(o.detection);
    const ObjectTailDesc& t = o.tail;
    // A zero byte comes before the side in each record; it has no field in the description.
    out.u8(0).u8(t.side).str(t.name);
    out.i32(t.creationTime).i32(t.deletionTime).i32(t.activationTime);
    out.i32(t.activationRadius).i32(t.scoreValue).i32(t.group).i32(t.missionValueA);
    out.i32(t.atFinalWaypoint).i32(t.missionId);
    if (o.chunk == "IGOB") out.u8(static_cast<uint8_t>(t.inanimateExtra));
    out.end();
}

// Puts the chunks together in a fixed order. GMST and the closing END are written for every
// mission, while the others depend on a flag or on their list having entries.
std::vector<uint8_t> BuildMissionImage(const MissionDesc& m) {
    ChunkImage out;
    out.begin("GMST").str(m.renderConfig).str(m.theatre).str(m.unused1).str(m.secondObjectFile).str(m.unused2);
    out.u8(static_cast<uint8_t>(m.engineRunning)).u8(static_cast<uint8_t>(m.pause)).i16(m.timeCompression);
    out.u8(static_cast<uint8_t>(m.displayFlag)).u8(static_cast<uint8_t>(m.masterArm));
    out.i16(m.developerDisplay).i16(m.unused3).u8(static_cast<uint8_t>(m.holdFlag)).i32(m.worldSize).end();

    if (m.hasEnvironment) {
        out.begin("ENVI").i32(m.envValue1).i32(m.wind.x).i32(m.wind.y).i32(m.wind.z).i32(m.gravity);
        out.u8(m.skyPalette).u8(m.fadeLevel1).u8(m.fadeLevel2).i32(m.fadeRate1).i32(m.fadeRate2);
        out.u8(m.fadeTarget1).u8(m.fadeTarget2).end();
    }
    if (m.hasAirStrike) {
        out.begin("AIRS").i32(m.airValues[0]).i32(m.airValues[1]).i32(m.airAngleDeg);
        out.i32(m.airValues[2]).i32(m.airValues[3]).end();
    }
    if (m.hasArtillery) {
        out.begin("ARTS");
        for (int32_t v : m.artilleryValues) out.i32(v);
        out.end();
    }
    if (!m.farps.empty()) {
        // FARP data starts with the number of zones, unlike LINE, which ends its list with a mark.
        out.begin("FARP").i32(static_cast<int32_t>(m.farps.size()));
        for (const FarpDesc& z : m.farps) {
            out.u8(z.rearmOffered).i32(z.rearmTime).i32(z.rearmsLeft);
            out.u8(z.refuelOffered).i32(z.refuelTime).i32(z.refuelsLeft);
            out.i32(z.x0).i32(z.y0).i32(z.x1).i32(z.y1);
        }
        out.end();
    }
    if (!m.linePoints.empty()) {
        out.begin("LINE").i32(m.lineReferenceX).i32(m.lineReferenceY).i32(m.lineDepthOffset);
        for (const Point& p : m.linePoints) out.i32(p.x).i32(p.y);
        // LINE has no point count; the pair -1, -1 closes the list.
        out.i32(-1).i32(-1).end();
    }
    if (!m.flow.empty()) out.chunk("FLOW", m.flow);
    if (!m.prog.empty()) out.chunk("PROG", m.prog);
    for (const ObjectDesc& o : m.objects) AppendObjectChunk(out, o);
    if (!m.imsn.empty()) {
        out.begin("IMSN").str(m.imsnName);
        for (int16_t w : m.imsnWords) out.i16(w);
        for (const MissionWaypointDesc& w : m.imsn) out.u8(w.type).i32(w.x).i32(w.y).i32(w.z).str(w.name).i32(w.value);
        // A list of 16 is full and needs no end mark; a shorter one is closed with type 255.
        if (m.imsn.size() < 16) out.u8(255);
        out.end();
    }
    if (!m.tutr.empty()) out.chunk("TUTR", m.tutr);
    static const char* const kBriefIds[] = {"BRF ", "BRFF", "BRFG"};
    // Briefings beyond the third are not written, as there are only three IDs.
    for (size_t i = 0; i < m.briefings.size() && i < 3; ++i) out.begin(kBriefIds[i]).str(m.briefings[i]).end();
    out.begin("END ").end();
    return out.image();
}

int WriteMissionFile(const char* path, const MissionDesc& mission) {
    return SaveImage(path, BuildMissionImage(mission));
}

int WriteObjectFile(const char* path, const std::vector<ObjectDesc>& objects) {
    ChunkImage out;
    for (const ObjectDesc& o : objects) AppendObjectChunk(out, o);
    out.begin("END ").end();
    return SaveImage(path, out.image());
}

// ---------------------------------------------------------------- settings
MissionSettings DefaultMissionSettings() {
    // Everything is zeroed first, so settings not named below start at 0.
    MissionSettings s{};
    s.NumberChannels = 16;
    s.EngineVolume = s.SFXVolume = s.SpeechVolume = 127;
    s.WeaponSFXOn = s.EngineSFXOn = s.SFXOn = s.SpeechOn = 1;
    s.CPGSpeechOn = s.BettySpeechOn = s.RadioSpeechOn = s.TextSpeechOn = 1;
    s.MaxBitmaps = 150;
    s.FarClip = 400000;
    s.RealisticRWR = 1;
    // The recorder times are held in 16.16: 10 << 16 is 655360, and WriteMissionSettings shifts it
    // back to 10.
    s.WriteTime = 10 << 16;
    s.PieceTime = 1 << 16;
    s.ForwardTime = 5 << 16;
    return s;
}

MissionDirectories DefaultMissionDirectories() {
    // The paths have no trailing backslash; MakeFilePath adds one when it joins a directory and a
    // name.
    MissionDirectories d{};
    std::snprintf(d.campaign, sizeof d.campaign, "..\\data\\iff");
    std::snprintf(d.font, sizeof d.font, "..\\data\\fonts");
    std::snprintf(d.flyart, sizeof d.flyart, "..\\data\\art");
    std::snprintf(d.data, sizeof d.data, "..\\data");
    std::snprintf(d.appearance, sizeof d.appearance, "..\\data\\appearnc");
    std::snprintf(d.palette, sizeof d.palette, "..\\data\\palette");
    std::snprintf(d.terrain, sizeof d.terrain, "..\\data\\terrain");
    std::snprintf(d.sfx, sizeof d.sfx, "..\\data\\sfx");
    std::snprintf(d.speech, sizeof d.speech, "..\\data\\speech");
    std::snprintf(d.tutorial, sizeof d.tutorial, "..\\data\\tutorial");
    std::snprintf(d.system, sizeof d.system, "..\\data\\system");
    std::snprintf(d.recorder, sizeof d.recorder, "..\\data\\record");
    return d;
}

int WriteMissionSettings(const char* f, const MissionSettings& s, const MissionDirectories& d, int32_t xres) {
    // A failed key clears this flag but does not stop the run, so the remaining keys are still
    // tried.
    int ok = 1;
    auto put = [&](const char* section, const char* key, int32_t v) {
        // Sixteen bytes are enough for any 32-bit value: -2147483648 takes 11 characters and the
        // terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%d", v);
        if (!WritePrivateProfileString(section, key, text, f)) ok = 0;
    };
    auto dir = [&](const char* key, const char* value) {
        if (!WritePrivateProfileString("Path", key, value, f)) ok = 0;
    };
    dir("Campaign", d.campaign);
    dir("Font", d.font);
    dir("Flyart", d.flyart);
    dir("Data", d.data);
    dir("Appearance", d.appearance);
    dir("Palette", d.palette);
    dir("Terrain", d.terrain);
    dir("Sfx", d.sfx);
    dir("Speech", d.speech);
    dir("Tutorial", d.tutorial);
    dir("System", d.system);
    dir("Recorder", d.recorder);
    put("SOUND", "NumberChannels", s.NumberChannels);
    put("SOUND", "EngineVolume", s.EngineVolume);
    put("SOUND", "SFXVolume", s.SFXVolume);
    put("SOUND", "SpeechVolume", s.SpeechVolume);
    put("SOUND", "WeaponSFXOn", s.WeaponSFXOn);
    put("SOUND", "EngineSFXOn", s.EngineSFXOn);
    put("SOUND", "SFXOn", s.SFXOn);
    put("SOUND", "SpeechOn", s.SpeechOn);
    put("SOUND", "CPGSpeechOn", s.CPGSpeechOn);
    put("SOUND", "BettySpeechOn", s.BettySpeechOn);
    put("SOUND", "RadioSpeechOn", s.RadioSpeechOn);
    put("SOUND", "TextSpeechOn", s.TextSpeechOn);
    put("DYNAMICS", "AltitudeEffects", s.AltitudeEffects);
    put("DYNAMICS", "FullDynamics", s.FullDynamics);
    put("DYNAMICS", "TranslationalLift", s.TranslationalLift);
    put("DYNAMICS", "GroundEffect", s.GroundEffect);
    put("DYNAMICS", "RealisticCollective", s.RealisticCollective);
    put("DYNAMICS", "FullyAerobatic", s.FullyAerobatic);
    put("DYNAMICS", "WeightEffects", s.WeightEffects);
    put("GRAPHICS", "XResVideoMode", xres);
    // The height follows from the width: 640 gives 480, and any other width, such as 320, gives
    // 240.
    put("GRAPHICS", "YResVideoMode", xres == 640 ? 480 : 240);
    put("GRAPHICS", "DrawSky", s.DrawSky);
    put("GRAPHICS", "MaxBitmaps", s.MaxBitmaps);
    put("GRAPHICS", "Dither", s.Dither);
    put("GRAPHICS", "Shadows", s.Shadows);
    put("GRAPHICS", "FarClip", s.FarClip);
    put("GRAPHICS", "MeshDetail", s.MeshDetail);
    put("GRAPHICS", "Perspective", s.Perspective);
    put("GRAPHICS", "DetailedHelicopters", s.DetailedHelicopters);
    put("GRAPHICS", "GammaCorrection", s.GammaCorrection);
    put("GAMEPLAY", "EnemyQuality", s.EnemyQuality);
    put("GAMEPLAY", "CPGInvolvement", s.CPGInvolvement);
    put("GAMEPLAY", "Wind", s.Wind);
    put("GAMEPLAY", "Turbulence", s.Turbulence);
    put("GAMEPLAY", "TutorialDelay", s.TutorialDelay);
    put("CHEATS", "InfiniteAmmo", s.InfiniteAmmo);
    put("CHEATS", "Invulnerability", s.Invulnerability);
    put("CHEATS", "Landings", s.Landings);
    put("CHEATS", "RealisticRWR", s.RealisticRWR);
    put("CHEATS", "TADS_FOVRealistic", s.TADS_FOVRealistic);
    put("CHEATS", "ObjectDamageRealistic", s.ObjectDamageRealistic);
    // The file keeps whole units, so a fraction in the 16.16 value is lost here.
    put("RECORDER", "WriteTime", s.WriteTime >> 16);
    put("RECORDER", "PieceTime", s.PieceTime >> 16);
    put("RECORDER", "ForwardTime", s.ForwardTime >> 16);
    return ok;
}
