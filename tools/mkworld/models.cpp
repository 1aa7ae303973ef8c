// The theatre's object models, drawn in code from boxes, prisms and
// pyramids: the helicopters, the jet, the ground vehicles, the bunker and the
// tower, the weapons and the wrecks. Lit surfaces are small camouflage and
// material textures, smooth-lit; small parts are flat colours. The
// helicopters, the tank and the bunker have a plainer far level.
#include "tools/mkworld/models.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/oa/iff/texwriters.h"
#include "engine/oa/oa/modelwrite.h"
#include "tools/mkworld/engineworld.h"
#include "tools/mkworld/palette.h"
#include "tools/mkworld/sprites.h"
#include "tools/mkworld/terrain.h"
#include "tools/mkworld/world.h"

namespace mkworld {

namespace {
// A puff over smoke already laid on a day's sky: the nearest of the world's
// colours and the sky smoke's own to the blend, no bluer than what lies
// behind or than the puff's grey (a cloud's shade, the nearest by colour,
// was bluer than the sky the first puff covered).
uint8_t SmokeOverSkySmoke(const uint8_t* pal, int bg, int grey, int r, int g, int b) {
    auto blue = [pal](int e) { return BlueExcess(pal[3 * e], pal[3 * e + 1], pal[3 * e + 2]); };
    const int limit = std::max(blue(bg), blue(grey));
    return NearestColourWhere(pal, r, g, b, 1, 255, [&](int c) {
        return (kWorldColours.Has(c) || IsSkySmokeEntry(c)) && blue(c) <= limit;
    });
}
}  // namespace

namespace {

struct Rgb {
    int r, g, b;
};

class Painter {
public:
    Painter() : pal_(WorldPalette8()) {}

    // A flat colour: filter rows 0..3 are tints, so flat faces use 4 and up.
    uint8_t Flat(Rgb c) const { return NearestColour(pal_.data(), c.r, c.g, c.b, kWorldFlatColours); }

    // A texture of two colours in blotches (camouflage) or fine grain: never
    // texel 0, which the lit fills leave transparent.
    std::vector<uint8_t> Texture(int w, int h, Rgb base, Rgb spots, int blotch, uint32_t seed) const {
        std::vector<uint8_t> t(static_cast<size_t>(w) * h);
        uint32_t s = seed * 2654435761u + 1;
        auto next = [&] {
            s = s * 1103515245u + 12345u;
            return (s >> 16) & 0x7FFF;
        };
        std::vector<int> cells(static_cast<size_t>((w / blotch + 1) * (h / blotch + 1)));
        for (int& c : cells) c = static_cast<int>(next() % 3 == 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool spot = cells[static_cast<size_t>((y / blotch) * (w / blotch + 1) + x / blotch)] != 0;
                const Rgb c = spot ? spots : base;
                const int grain = static_cast<int>(next() % 17) - 8;
                t[static_cast<size_t>(y) * w + x] =
                    NearestColour(pal_.data(), std::clamp(c.r + grain, 0, 255), std::clamp(c.g + grain, 0, 255),
                                  std::clamp(c.b + grain, 0, 255), kWorldColours);
            }
        return t;
    }

private:
    std::vector<uint8_t> pal_;
};

constexpr Rgb kOlive{92, 100, 52}, kOliveDark{60, 70, 36}, kSand{176, 150, 104}, kBrown{112, 84, 52};
constexpr Rgb kGrey{120, 124, 128}, kGreyDark{64, 66, 70}, kBlack{24, 24, 26}, kGlass{40, 64, 88};
// Light paint is a mid grey, never white: the dusk fade darkens the palette
// by a power curve, so a colour brighter than the ground's keeps its light
// while the ground darkens around it. Half as bright again as the grass by
// day, it stands no more than twice as bright at night.
constexpr Rgb kPaleGrey{138, 138, 134}, kRed{200, 30, 24}, kYellow{250, 230, 90}, kConcrete{150, 146, 136};
constexpr Rgb kCharred{40, 36, 32}, kRust{96, 56, 36};

struct Scheme {
    Rgb base, spots;
};

// Helicopters: a tapered fuselage with the canopy, tail boom and fin, stub
// wings, engine pods, skids and the main rotor's two blades. The far level
// keeps every one of these shapes, in flat paint the sun lights, without the
// camouflage texture: the stores hang under the stub wings whichever level is
// drawn, and the TADS view's zoom fills the screen with a far helicopter (a
// level is chosen by depth alone).
ModelBuilder Helicopter(const Painter& p, const Scheme& s, bool radar, bool gunship, int level, uint32_t seed) {
    ModelBuilder b;
    const int32_t width = gunship ? 140 : 110;
    // The camouflage's mean: a third of its texels are spots.
    const Rgb paint{(2 * s.base.r + s.spots.r) / 3, (2 * s.base.g + s.spots.g) / 3, (2 * s.base.b + s.spots.b) / 3};
    FaceLook body = Flat(p.Flat(paint));
    body.light = kModelFlatLit;
    if (level == 0) {
        const uint8_t skin = static_cast<uint8_t>(b.Texture(16, 16, p.Texture(16, 16, s.base, s.spots, 4, seed)));
        body = Textured(skin);
    }
    b.PrismY(0, 160, -260, 640, width, 6, body, 880, true);
    b.Frustum({0, 420, 290}, 70, 190, 50, 18, 50, Flat(p.Flat(kGlass)), Flat(p.Flat(kGlass)));
    b.PrismY(0, 200, -1150, -260, 45, 4, Flat(p.Flat(s.base)));
    b.Face({{0, -1150, 200}, {0, -1000, 200}, {0, -980, 430}, {0, -1150, 450}}, Flat(p.Flat(s.base), true));
    // The stub wings carry the stores (child models): inner and outer
    // pylons below them, the Stingers on the tips.
    b.Box({0, 120, 130}, 330, 55, 12, Flat(p.Flat(kGreyDark)), Flat(p.Flat(kGreyDark)), true);
    for (int side : {-1, 1})
        b.Box({side * (width + 30), 40, 270}, 45, 150, 45, body, body, true);
    b.Box({0, 80, 345}, 25, 25, 45, Flat(p.Flat(kGreyDark)), Flat(p.Flat(kGreyDark)));
    const uint8_t blade = p.Flat(kBlack);
    b.Face({{-1000, 30, 400}, {1000, 30, 400}, {1000, -30, 400}, {-1000, -30, 400}}, Flat(blade, true));
    b.Face({{-30, 1080, 401}, {30, 1080, 401}, {30, -920, 401}, {-30, -920, 401}}, Flat(blade, true));
    for (int side : {-1, 1}) b.Line(b.Vertex(side * 110, 420, 0), b.Vertex(side * 110, -220, 0), blade);
    if (radar) b.Box({0, 80, 430}, 70, 70, 28, Flat(p.Flat(kGrey)), Flat(p.Flat(kGrey)), true);
    if (gunship) b.PrismY(0, 60, 640, 1000, 14, 4, Flat(blade));
    // Drawn from the skids up; the origin is the middle of the damage box.
    b.Shift(0, 0, -kHelicopterOriginHeight);
    return b;
}

ModelBuilder Jet(const Painter& p) {
    ModelBuilder b;
    const uint8_t skin = static_cast<uint8_t>(b.Texture(16, 16, p.Texture(16, 16, kGrey, kOliveDark, 5, 7)));
    b.PrismY(0, 240, -900, 700, 95, 6, Textured(skin), 1050, true);
    b.Frustum({0, 420, 340}, 55, 170, 40, 15, 50, Flat(p.Flat(kGlass)), Flat(p.Flat(kGlass)));
    const uint8_t wing = p.Flat(kGreyDark);
    b.Face({{-960, -260, 220}, {0, 180, 220}, {960, -260, 220}, {0, -420, 220}}, Flat(wing, true));
    b.Face({{-380, -980, 250}, {0, -760, 250}, {380, -980, 250}, {0, -1060, 250}}, Flat(wing, true));
    b.Face({{0, -1000, 300}, {0, -760, 300}, {0, -900, 640}, {0, -1060, 640}}, Flat(wing, true));
    for (int side : {-1, 1}) b.PrismY(side * 430, 190, -280, 60, 22, 4, Flat(p.Flat(kPaleGrey)), 140, true);
    return b;
}

ModelBuilder Tank(const Painter& p, int level) {
    ModelBuilder b;
    const uint8_t dark = p.Flat(kBlack);
    if (level == 0) {
        const uint8_t skin = static_cast<uint8_t>(b.Texture(16, 16, p.Texture(16, 16, kOlive, kBrown, 4, 11)));
        const FaceLook hull = Textured(skin);
        b.Frustum({0, 0, 110}, 230, 420, 55, 10, 60, hull, hull);
        b.Frustum({0, -40, 215}, 160, 190, 50, 35, 45, hull, hull);
        b.PrismY(0, 225, 150, 820, 14, 4, Flat(dark));
        for (int side : {-1, 1})
            b.Frustum({side * 255, 0, 55}, 45, 440, 55, 0, 0, Flat(p.Flat(kGreyDark)), Flat(p.Flat(kGreyDark)));
        b.Box({90, -120, 275}, 25, 25, 12, Flat(dark), Flat(dark));
    } else {
        const uint8_t c = p.Flat(kOlive);
        b.Box({0, 0, 100}, 290, 440, 100, Flat(c), Flat(c));
        b.Box({0, -40, 235}, 150, 180, 35, Flat(c), Flat(c));
        b.Line(b.Vertex(0, 150, 235), b.Vertex(0, 820, 235), dark);
    }
    return b;
}

ModelBuilder Truck(const Painter& p) {
    ModelBuilder b;
    const uint8_t cab = static_cast<uint8_t>(b.Texture(8, 8, p.Texture(8, 8, kOlive, kOliveDark, 8, 3)));
    const uint8_t canvas = static_cast<uint8_t>(b.Texture(8, 8, p.Texture(8, 8, kSand, kBrown, 2, 4)));
    b.Frustum({0, 300, 150}, 150, 100, 90, 0, 30, Textured(cab), Textured(cab));
    b.Box({0, 360, 190}, 130, 45, 35, Flat(p.Flat(kGlass)), Flat(p.Flat(kGlass)));
    b.Frustum({0, -120, 170}, 160, 280, 110, 20, 0, Textured(canvas), Textured(canvas));
    const uint8_t tyre = p.Flat(kBlack);
    for (int side : {-1, 1})
        for (int32_t y : {320, -60, -250}) b.Box({side * 160, y, 45}, 25, 45, 45, Flat(tyre), Flat(tyre));
    return b;
}

ModelBuilder Flak(const Painter& p) {
    ModelBuilder b;
    const uint8_t skin = static_cast<uint8_t>(b.Texture(8, 8, p.Texture(8, 8, kOlive, kSand, 3, 5)));
    b.Frustum({0, 0, 45}, 170, 170, 45, 35, 35, Textured(skin), Textured(skin));
    b.Box({0, 0, 140}, 70, 80, 50, Textured(skin), Textured(skin));
    const uint8_t barrel = p.Flat(kBlack);
    for (int side : {-1, 1}) b.Box({side * 25, 230, 175}, 8, 170, 8, Flat(barrel), Flat(barrel));
    b.Face({{-90, 90, 120}, {90, 90, 120}, {90, 90, 200}, {-90, 90, 200}}, Flat(p.Flat(kGreyDark), true));
    return b;
}

ModelBuilder Sam(const Painter& p) {
    ModelBuilder b;
    const uint8_t skin = static_cast<uint8_t>(b.Texture(16, 16, p.Texture(16, 16, kSand, kOlive, 4, 9)));
    b.Frustum({0, 0, 95}, 200, 360, 65, 15, 40, Textured(skin), Textured(skin));
    for (int side : {-1, 1})
        b.Box({side * 225, 0, 40}, 35, 370, 40, Flat(p.Flat(kGreyDark)), Flat(p.Flat(kGreyDark)));
    b.Box({0, -80, 190}, 150, 60, 30, Flat(p.Flat(kGreyDark)), Flat(p.Flat(kGreyDark)));
    for (int32_t x : {-90, 0, 90}) b.PrismY(x, 250, -260, 240, 24, 6, Flat(p.Flat(kPaleGrey)), 330, true);
    return b;
}

ModelBuilder Bunker(const Painter& p, int level) {
    ModelBuilder b;
    if (level == 0) {
        const uint8_t wall = static_cast<uint8_t>(b.Texture(16, 16, p.Texture(16, 16, kConcrete, kGrey, 2, 13)));
        const uint8_t earth = static_cast<uint8_t>(b.Texture(16, 16, p.Texture(16, 16, kOlive, kBrown, 3, 14)));
        b.Frustum({0, 0, 200}, 640, 640, 200, 140, 140, Textured(wall), Textured(earth));
        b.FaceOut({{160, -560, 240}, {-160, -560, 240}, {-160, -650, 0}, {160, -650, 0}}, Flat(p.Flat(kBlack)),
                  {0, 0, 100});
        b.Box({280, 200, 430}, 30, 30, 30, Flat(p.Flat(kGreyDark)), Flat(p.Flat(kGreyDark)));
        b.Line(b.Vertex(280, 200, 460), b.Vertex(280, 200, 900), p.Flat(kGreyDark));
    } else {
        const uint8_t c = p.Flat(kConcrete);
        b.Frustum({0, 0, 200}, 640, 640, 200, 140, 140, Flat(c), Flat(p.Flat(kOlive)));
    }
    return b;
}

ModelBuilder Tower(const Painter& p) {
    ModelBuilder b;
    const uint8_t steel = static_cast<uint8_t>(b.Texture(8, 8, p.Texture(8, 8, kRed, kPaleGrey, 4, 21)));
    b.Frustum({0, 0, 1600}, 180, 180, 1600, 130, 130, Textured(steel), Flat(p.Flat(kGrey)));
    b.Box({0, 0, 3260}, 110, 110, 60, Flat(p.Flat(kGreyDark)), Flat(p.Flat(kGreyDark)), true);
    const int32_t top = b.Vertex(0, 0, 4200);
    b.Line(b.Vertex(0, 0, 3320), top, p.Flat(kGreyDark));
    b.Disc(top, 40, p.Flat(kRed));
    return b;
}

ModelBuilder Missile(const Painter& p, bool rocket) {
    ModelBuilder b;
    const uint8_t body = p.Flat(rocket ? kOliveDark : kPaleGrey);
    const int32_t r = rocket ? 9 : 12;
    b.PrismY(0, 0, rocket ? -120 : -160, rocket ? 90 : 140, r, 4, Flat(body), rocket ? 130 : 190, true);
    const uint8_t fin = p.Flat(rocket ? kGreyDark : kRed);
    b.Face({{0, -160, -40}, {0, -110, -14}, {0, -110, 14}, {0, -160, 40}}, Flat(fin, true));
    b.Face({{-40, -160, 0}, {-14, -110, 0}, {14, -110, 0}, {40, -160, 0}}, Flat(fin, true));
    return b;
}

// Child models of the helicopters, each about its attachment point.
ModelBuilder Cannon(const Painter& p) {
    ModelBuilder b;
    const uint8_t steel = p.Flat(kGreyDark);
    b.Box({0, 0, 0}, 22, 30, 18, Flat(steel), Flat(steel));
    b.PrismY(0, 0, 30, 260, 6, 4, Flat(p.Flat(kBlack)));
    return b;
}

ModelBuilder Sight(const Painter& p) {
    ModelBuilder b;
    b.Frustum({0, 0, 0}, 34, 34, 34, 10, 10, Flat(p.Flat(kGreyDark)), Flat(p.Flat(kGreyDark)));
    b.Face({{-20, 35, -18}, {20, 35, -18}, {20, 35, 18}, {-20, 35, 18}}, Flat(p.Flat(kGlass), true));
    return b;
}

ModelBuilder Hellfire(const Painter& p) {
    ModelBuilder b;
    b.PrismY(0, 0, -90, 70, 8, 4, Flat(p.Flat(kOliveDark)), 100, true);
    b.Face({{0, -90, -18}, {0, -60, -8}, {0, -60, 8}, {0, -90, 18}}, Flat(p.Flat(kGreyDark), true));
    return b;
}

ModelBuilder RocketPod(const Painter& p) {
    ModelBuilder b;
    b.PrismY(0, 0, -100, 100, 26, 6, Flat(p.Flat(kOlive)));
    b.Face({{-14, 101, -14}, {14, 101, -14}, {14, 101, 14}, {-14, 101, 14}}, Flat(p.Flat(kBlack), true));
    return b;
}

ModelBuilder Stingers(const Painter& p) {
    ModelBuilder b;
    for (int side : {-1, 1}) b.PrismY(side * 9, 0, -70, 70, 7, 4, Flat(p.Flat(kPaleGrey)), 85, true);
    return b;
}

ModelBuilder Flare(const Painter& p) {
    ModelBuilder b;
    b.Disc(b.Vertex(0, 0, 0), 48, p.Flat(kYellow));
    return b;
}

// A glowing streak along the line of flight: a thin bar near by, a line of a
// pixel far away.
ModelBuilder Tracer(const Painter& p) {
    ModelBuilder b;
    const uint8_t glow = p.Flat(kYellow);
    b.Box({0, -400, 0}, 10, 400, 10, Flat(glow), Flat(glow));
    b.Line(b.Vertex(0, -800, 0), b.Vertex(0, 0, 0), glow);
    return b;
}

// Wrecks: the shapes sunk, broken and burnt.
ModelBuilder Wreck(const Painter& p, int kind) {
    ModelBuilder b;
    const uint8_t burnt = static_cast<uint8_t>(b.Texture(8, 8, p.Texture(8, 8, kCharred, kRust, 2, 31 + kind)));
    const FaceLook look = Textured(burnt);
    switch (kind) {
    case 0:   // helicopter: the fuselage on its side, the boom broken off
        b.PrismY(0, 110, -200, 560, 110, 6, look, 760, true);
        b.Box({260, -700, 40}, 40, 380, 40, look, look);
        b.Face({{-900, 200, 30}, {300, 260, 30}, {300, 200, 30}, {-900, 140, 30}}, Flat(p.Flat(kBlack), true));
        break;
    case 1:   // jet
        b.PrismY(0, 100, -800, 500, 90, 6, look, 700, true);
        b.Face({{-700, -200, 20}, {0, 120, 20}, {500, -200, 20}, {0, -380, 20}}, Flat(p.Flat(kBlack), true));
        break;
    case 2:   // tank: hull down, the turret knocked askew
        b.Frustum({0, 0, 70}, 240, 420, 70, 10, 60, look, look);
        b.Frustum({120, 60, 180}, 160, 180, 45, 35, 45, look, look);
        b.Line(b.Vertex(160, 200, 190), b.Vertex(520, 620, 60), p.Flat(kBlack));
        break;
    case 3:   // vehicle
        b.Frustum({0, 0, 80}, 170, 360, 80, 30, 60, look, look);
        break;
    default:  // building: rubble
        b.Frustum({-200, -150, 110}, 360, 320, 110, 120, 100, look, look);
        b.Frustum({300, 250, 80}, 260, 300, 80, 90, 110, look, look);
        b.Box({-100, 350, 60}, 160, 120, 60, look, look);
        break;
    }
    return b;
}

std::vector<uint8_t> Multi(const ModelBuilder& near, const ModelBuilder& far, int32_t depth) {
    return MplyFile({&near, &far}, {depth});
}

bool WriteModels(const Tree& tree, std::string* error) {
    for (const DemoModel& m : DemoModels())
        if (!tree.Write(ModelFileDosPath(m.id), std::string(m.bytes.begin(), m.bytes.end()), error)) return false;
    return true;
}

const RegisterFamily kModels("models", WriteModels);

}  // namespace

std::string ModelFileDosPath(const char* id) { return DataFile(DataDir::Appearance, std::string(id) + ".iff"); }

std::vector<DemoModel> DemoModels() {
    const Painter p;
    const Scheme player{kOlive, kOliveDark}, enemy{kSand, kBrown};
    std::vector<DemoModel> out;
    auto heli = [&](const char* id, const char* what, const Scheme& s, bool radar, bool gunship, uint32_t seed) {
        out.push_back({id, what, true,
                       Multi(Helicopter(p, s, radar, gunship, 0, seed), Helicopter(p, s, radar, gunship, 1, seed),
                             kHeliDetailDepth)});
    };
    heli(kModelPlayerHeli, "attack helicopter", player, false, false, 1);
    heli(kModelRadarHeli, "attack helicopter with the mast radar", player, true, false, 1);
    heli(kModelEnemyHeli, "enemy gunship", enemy, false, true, 2);
    out.push_back({kModelJet, "ground-attack jet", false, Jet(p).SplyFile()});
    out.push_back({kModelTank, "tank", true, Multi(Tank(p, 0), Tank(p, 1), kTankDetailDepth)});
    out.push_back({kModelTruck, "truck", false, Truck(p).SplyFile()});
    out.push_back({kModelFlak, "anti-aircraft gun", false, Flak(p).SplyFile()});
    out.push_back({kModelSam, "SAM launcher", false, Sam(p).SplyFile()});
    out.push_back({kModelBunker, "ammunition bunker", true, Multi(Bunker(p, 0), Bunker(p, 1), kBunkerDetailDepth)});
    out.push_back({kModelTower, "radio tower", false, Tower(p).SplyFile()});
    out.push_back({kModelCannon, "chin gun", false, Cannon(p).SplyFile()});
    out.push_back({kModelSight, "nose sight", false, Sight(p).SplyFile()});
    out.push_back({kModelHellfire, "Hellfire on its rail", false, Hellfire(p).SplyFile()});
    out.push_back({kModelRocketPod, "rocket pod", false, RocketPod(p).SplyFile()});
    out.push_back({kModelStingers, "Stinger tubes", false, Stingers(p).SplyFile()});
    out.push_back({kModelMissile, "missile", false, Missile(p, false).SplyFile()});
    out.push_back({kModelRocket, "rocket", false, Missile(p, true).SplyFile()});
    out.push_back({kModelFlare, "flare", false, Flare(p).SplyFile()});
    out.push_back({kModelTracer, "gun tracer", false, Tracer(p).SplyFile()});
    out.push_back({kModelDesertTracer, "gun tracer (desert)", false, Tracer(p).SplyFile()});
    out.push_back({kModelWreckHeli, "helicopter wreck", false, Wreck(p, 0).SplyFile()});
    out.push_back({kModelWreckJet, "jet wreck", false, Wreck(p, 1).SplyFile()});
    out.push_back({kModelWreckTank, "tank wreck", false, Wreck(p, 2).SplyFile()});
    out.push_back({kModelWreckVehicle, "vehicle wreck", false, Wreck(p, 3).SplyFile()});
    out.push_back({kModelWreckBuilding, "building rubble", false, Wreck(p, 4).SplyFile()});
    return out;
}

void AddPixelMappings(MdfWriter& mdf, const uint8_t* pal) {
    // Fire: colour 0 shows the background (kind 1), every other colour is
    // copied (kind 0).
    ChunkData fire;
    for (int c = 0; c < 256; ++c) fire.U8(c == 0 ? 1 : 0);
    for (int c = 0; c < 256; ++c) fire.Raw("\0\0\0\0\0\0\0\0", 8);
    mdf.Add(kFireMapping, fire);
    // Smoke: the greys 1..15 are laid over the background by their shares
    // (SmokeShare), thinner as the puff ages. Each table chunk holds the table for the world palette's own sky and
    // then one per sky palette, whose entries over the sky are matched to
    // that sky's colours in its light (the engine reads the mission's).
    auto tableName = [](int variant, int g) {
        char name[9] = {};
        if (variant == 0) std::snprintf(name, sizeof name, "SMOKT%03d", g);
        else std::snprintf(name, sizeof name, "SMK%dT%03d", variant, g);
        return std::string(name);
    };
    // How far each grey moved each sky entry under each sky in the variant
    // before: an older puff moves it no further.
    std::vector<double> moved(static_cast<size_t>(16 * (kSkyPalettes + 1) * kSkyCount), -1.0);
    // Under a fading sky the greys of each variant over each sky entry, and
    // the world's colours they lay there (which a later puff may cover).
    const std::array<double, 16> above = SmokeGreyAbove();
    std::vector<std::vector<std::array<uint8_t, 16>>> grains(
        kSmokeVariants, std::vector<std::array<uint8_t, 16>>(static_cast<size_t>((kSkyPalettes + 1) * kSkyCount)));
    std::vector<std::array<bool, 256>> onSky(static_cast<size_t>(kSkyPalettes + 1), std::array<bool, 256>{});
    for (int variant = 0; variant < kSmokeVariants; ++variant)
        for (int sky = 0; sky <= kSkyPalettes; ++sky)
            if (SkyFades(sky))
                for (int bg = kSkyFirst; bg < kSkyFirst + kSkyCount; ++bg) {
                    std::array<uint8_t, 16>& greys = grains[static_cast<size_t>(variant)][static_cast<size_t>(sky * kSkyCount + bg - kSkyFirst)];
                    greys = SmokeGrainOverSky(sky, bg, pal, variant, above);
                    for (int g = 1; g < 16; ++g)
                        if (kWorldColours.Has(greys[static_cast<size_t>(g)])) onSky[static_cast<size_t>(sky)][greys[static_cast<size_t>(g)]] = true;
                }
    for (int variant = 0; variant < kSmokeVariants; ++variant) {
        ChunkData smoke;
        for (int c = 0; c < 256; ++c) smoke.U8(c == 0 ? 1 : (c < 16 ? 2 : 0));
        for (int c = 0; c < 256; ++c) {
            char name[8] = {};
            if (c > 0 && c < 16) std::memcpy(name, tableName(variant, c).c_str(), 8);
            smoke.Raw(name, 8);
        }
        std::string mapName = kSmokeMapping;
        mapName[7] = static_cast<char>('0' + variant);
        mdf.Add(mapName, smoke);
        const std::vector<std::array<uint8_t, 16>>& grain = grains[static_cast<size_t>(variant)];
        for (int g = 1; g < 16; ++g) {
            const int w = SmokeShare(variant, g);
            ChunkData table;
            for (int sky = 0; sky <= kSkyPalettes; ++sky)
                for (int bg = 0; bg < 256; ++bg) {
                    if (IsSkyEntry(bg) && SkyFades(sky)) {
                        table.U8(grain[static_cast<size_t>(sky * kSkyCount + bg - kSkyFirst)][static_cast<size_t>(g)]);
                        continue;
                    }
                    if (IsSkyEntry(bg)) {
                        double& m = moved[static_cast<size_t>((g * (kSkyPalettes + 1) + sky) * kSkyCount + bg - kSkyFirst)];
                        table.U8(SmokeOverSky(sky, bg, pal + 3 * g, w, &m));
                        continue;
                    }
                    const uint8_t* a = pal + 3 * bg;
                    const uint8_t* s = pal + 3 * g;
                    auto mix = [w](int back, int front) { return (back * (256 - w) + front * w) / 256; };
                    if (IsSkySmokeEntry(bg)) {
                        table.U8(SmokeOverSkySmoke(pal, bg, g, mix(a[0], s[0]), mix(a[1], s[1]), mix(a[2], s[2])));
                        continue;
                    }
                    const bool world = kWorldColours.Has(bg);
                    if (world && onSky[static_cast<size_t>(sky)][static_cast<size_t>(bg)]) {
                        // Under the dusk's sky a puff laid over a puff already
                        // on the sky takes no hue neither has: the nearest of
                        // the world's colours to a grey over a brown was a
                        // yellow there.
                        auto greener = [pal](int e) { return 2 * pal[3 * e + 1] - pal[3 * e] - pal[3 * e + 2]; };
                        const int most = std::max({greener(bg), greener(g), 0}) + 4;
                        table.U8(NearestColourWhere(pal, mix(a[0], s[0]), mix(a[1], s[1]), mix(a[2], s[2]), 1, 255,
                                                    [&](int e) { return kWorldColours.Has(e) && greener(e) <= most; }));
                        continue;
                    }
                    table.U8(NearestColour(pal, mix(a[0], s[0]), mix(a[1], s[1]), mix(a[2], s[2]),
                                           world ? kWorldColours : ColourRange{}));
                }
            mdf.Add(tableName(variant, g), table);
        }
    }
}

}  // namespace mkworld
