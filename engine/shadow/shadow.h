// Object shadows: a small square byte texture holding an object's outline
// seen from straight above, laid on the ground under the object. Every
// object reference carries one; the objects' pass offers it to the camera.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vecmath.h"
#include "engine/render/camera.h"

struct Model;
struct VFX_OA_Ref;

// A shadow whose centre lies this deep (less its radius) or deeper is not drawn.
constexpr int32_t kShadowDepthLimit = 200000;

class Shadow : public RenderObject {
public:
    // [VFXOASystem] DefaultShadowWidth and DefaultShadowRecalcRate of the
    // engine .ini, for every shadow constructed afterwards.
    static void Configure(const char* iniFile);
    static int32_t default_edge;
    static int32_t default_rate;
    // The shadow module's copy of the shadows switch.
    static uint8_t enabled;

    Shadow();
    ~Shadow() override;
    Shadow(const Shadow&) = delete;
    Shadow& operator=(const Shadow&) = delete;

    void SetOwner(VFX_OA_Ref* reference) { owner = reference; }
    // A new edge x edge texture (cleared; the next offer recalculates it).
    void SetSize(int32_t newEdge);
    void SetRecalcRate(int32_t newRate);
    // Staggers the recalculation: 0 for a rate below 1, else 1..rate.
    void RestartCountdown();
    void MarkForRecalc() { recalc = 1; }

    void Update();
    void Recalculate();
    void AddToCamera(RenderCamera* camera);
    void DrawFrontToBack(RenderCamera* camera) override;

    uint8_t* texture = nullptr;
    int32_t edge = 0;
    int32_t size = 0;
    int32_t rate = 0;
    int32_t countdown = 0;
    uint8_t recalc = 1;
    VFX_OA_Ref* owner = nullptr;
    FixVector north_west{};
    FixVector south_east{};

    // The last outline filled: each polygon's corner count, then its
    // corners' texel positions, in the order they were filled; and the
    // texels the fill gave. Most shadows belong to objects that do not move,
    // so a recalculation mostly finds the same polygons and copies the texels
    // back instead of filling them again. Empty when no outline was filled.
    std::vector<int32_t> outline;
    std::vector<uint8_t> outline_texels;

    // What the outline was worked out from: the model and which load of it,
    // the owner's axes seen from above, the texture's half edge and the
    // radius. The same again gives the same polygons, so a recalculation
    // copies the texels back without working the polygons out.
    struct OutlineSource {
        const Model* model = nullptr;
        uint64_t load = 0;
        int32_t axes[6] = {};
        int64_t half_edge = 0, radius = 0;
        bool operator==(const OutlineSource&) const = default;
    };
    OutlineSource outline_source;
};
