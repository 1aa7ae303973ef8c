/*
 * Casts an object's mesh straight down into a square texture of 0 and 255 texels, then lays that
 * texture over the ground below the object. AddToCamera calls Update, which recalculates the
 * texture on demand or when a countdown ends, and queues the shadow by depth; DrawFrontToBack
 * later uses the ground square stored there. Recalculate keeps its last inputs, polygons and
 * texels, so that an unchanged outline is copied back instead of filled again. SetSize drops those
 * copies together with the texture.
 */
#include "engine/shadow/shadow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/oa/oa/appearance.h"
#include "engine/oa/oa/model.h"
#include "engine/oa/oa/vfxoa.h"
#include "engine/render/colour.h"
#include "engine/render/errors.h"
#include "engine/render/itempoly.h"
#include "engine/terrain/tmap.h"
#include "graphics/window.h"
#include "platform/fixmath.h"
#include "platform/profile.h"
#include "platform/random.h"

namespace {

// An edge from the .ini or the game beyond this would overflow the texture's
// byte count; no outline needs more texels than a screen has rows.
constexpr int32_t kMaxEdge = 4096;

// At this cap one texture takes 65536 bytes. SetSize does not use it and allows edges up to
// kMaxEdge.
constexpr int32_t kMaxIniEdge = 256;

int32_t SaneEdge(int32_t edge) { return edge < 0 ? 0 : edge > kMaxEdge ? kMaxEdge : edge; }

// An edge of 0 ends here as a null texture, which Recalculate and DrawFrontToBack take to mean
// that there is nothing to do.
uint8_t* NewTexture(int32_t bytes) {
    if (bytes <= 0) return nullptr;
    auto* t = static_cast<uint8_t*>(EngineCharge(EngineAllocOrDie(static_cast<size_t>(bytes), "Shadow::texture", bytes)));
    std::memset(t, 0, static_cast<size_t>(bytes));
    return t;
}

}  // namespace

int32_t Shadow::default_edge = 1;
int32_t Shadow::default_rate = 1;
uint8_t Shadow::enabled = 1;

// Changes the defaults only: shadows already built keep their edge and rate.
void Shadow::Configure(const char* iniFile) {
    // A shadow texture is the edge squared for every object that casts one.
    default_edge = EngineIniSize("RENDERER ", "VFXOASystem", "DefaultShadowWidth", 32, 0, kMaxIniEdge, iniFile);
    default_rate = GetPrivateProfileInt("VFXOASystem", "DefaultShadowRecalcRate", 3, iniFile);
}

Shadow::Shadow() : edge(default_edge), size(default_edge * default_edge), rate(default_rate) {
    texture = NewTexture(size);
    RestartCountdown();
}

Shadow::~Shadow() { EngineFree(texture); }

void Shadow::SetSize(int32_t newEdge) {
    EngineFree(texture);
    texture = nullptr;
    edge = SaneEdge(newEdge);
    size = edge * edge;
    texture = NewTexture(size);
    outline.clear();
    outline_texels.clear();
    // The new texture is blank, so the next Update has to fill it whatever the countdown says.
    recalc = 1;
    RestartCountdown();
}

void Shadow::SetRecalcRate(int32_t newRate) {
    rate = newRate;
    RestartCountdown();
}

// A random start from 1 to rate spreads the recalculations of objects created together over
// several frames. A rate below 1 gives 0, which Update does not count down, leaving only forced
// recalculations.
void Shadow::RestartCountdown() { countdown = rate < 1 ? 0 : GameRand() % rate + 1; }

// ---------------------------------------------------------------- recalculation

namespace {

// The mesh the outline is taken from: a mesh appearance's own, or the most
// detailed level of one with levels of detail.
const Model* OutlineModel(const Appearance* a) {
    // An appearance of another class yields null, and Recalculate then clears the texture.
    if (const auto* mesh = dynamic_cast<const MeshAppearance*>(a)) return &mesh->model;
    if (const auto* multi = dynamic_cast<const MultiAppearance*>(a))
        if (multi->level_count > 0 && multi->levels[0]) return &multi->levels[0]->model;
    return nullptr;
}

struct Point2 {
    int32_t x, y;
};

}  // namespace

void Shadow::Update() {
    if (!enabled) return;
    // A forced recalculation leaves the countdown as it stands. Otherwise a rate of 3 recalculates
    // on every third call; while shadows are disabled the count stands still.
    if (recalc) {
        Recalculate();
        recalc = 0;
    } else if (countdown > 0 && --countdown == 0) {
        Recalculate();
        countdown = rate;
    }
}

void Shadow::Recalculate() {
    if (!texture || size <= 0) return;
    // The polygons to fill, gathered first: when they are the ones last
    // filled, in the same order, filling them again into a cleared texture
    // of the same size gives the same texels, which are copied back instead
    // (the texture itself may have been written since).
    static std::vector<int32_t> polygons;
    // The list is static and keeps its storage between calls, so all shadows share it and two
    // recalculations must not overlap.
    polygons.clear();
    if (!owner || !owner->oa || !owner->oa->appearance) {
        outline.clear();
        outline_texels.clear();
        std::memset(texture, 0, static_cast<size_t>(size));
        return;
    }
    Appearance* a = owner->oa->appearance;
    // An appearance can be without its data at this point, so it is loaded before its mesh is
    // looked up.
    if (!a->IsLoaded()) owner->oa->Load();
    const Model* model = a->IsLoaded() ? OutlineModel(a) : nullptr;
    const auto r = static_cast<int64_t>(a->radius);
    // Without a mesh or a size there is no outline to cast.
    if (!model || r <= 0 || !model->vertices.vertices) {
        outline.clear();
        outline_texels.clear();
        std::memset(texture, 0, static_cast<size_t>(size));
        return;
    }
    const int64_t h = edge / 2;
    const FixMatrix& m = owner->matrix;
    // Everything the texel positions depend on: the mesh, the x and y columns of the matrix, the
    // half edge and the radius. The object's position is left out because the texture is centred
    // on the object, and the z column because the shadow falls straight down.
    const OutlineSource source{
        model, model->load, {m.row[0].x, m.row[1].x, m.row[2].x, m.row[0].y, m.row[1].y, m.row[2].y}, h, r};
    // The size test is needed besides the source: edges 32 and 33 share the half edge 16 but not
    // the texel count. A match skips the vertex work altogether.
    if (!outline.empty() && source == outline_source && outline_texels.size() == static_cast<size_t>(size)) {
        std::memcpy(texture, outline_texels.data(), outline_texels.size());
        return;
    }
    const uint32_t count = model->vertices.count;
    // At least one element is asked for, since malloc(0) may return null and would then pass for a
    // lack of memory.
    auto* points = static_cast<Point2*>(std::malloc(sizeof(Point2) * std::max<uint32_t>(count, 1)));
    if (!points) {
        error_reporter.Report(3, nullptr);
        EngineErrorExit("RENDERER ", "out of memory", __LINE__, __FILE__);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const ModelVertex& v = model->vertices.vertices[i];
        const int64_t gx =
            (int64_t{v.x} * m.row[0].x + int64_t{v.y} * m.row[1].x + int64_t{v.z} * m.row[2].x) >> 16;
        const int64_t gy =
            (int64_t{v.x} * m.row[0].y + int64_t{v.y} * m.row[1].y + int64_t{v.z} * m.row[2].y) >> 16;
        // Maps -r..r onto the texture around its centre. With edge 32 and radius 100, gx = 50
        // gives 16 + 8 = 24 and gy = 50 gives 16 - 8 = 8, as rows run from north to south. The
        // clamp keeps vertices far outside the radius within 32 bits.
        points[i].x = static_cast<int32_t>(std::clamp<int64_t>(h + TruncDivWide(gx * h, r), -65536, 65536));
        points[i].y = static_cast<int32_t>(std::clamp<int64_t>(h - TruncDivWide(gy * h, r), -65536, 65536));
    }
    const PrimtiveList& prims = model->primitives;
    for (uint32_t p = 0; p < prims.count; ++p) {
        // Only polygons cast an outline; the kind is fixed by the primitive's class.
        const Primitive* prim = prims.primitives[p];
        if (!prim || prim->kind != kPrimitivePolygon) continue;
        const auto* poly = static_cast<const PolygonPrimitive*>(prim);
        // Four is the size of the corner array in the fill loop below.
        const int n = std::min<int>(poly->corner_count, 4);
        // Each polygon is stored flat as its corner count followed by x, y pairs, so a triangle
        // takes 7 numbers and two outlines compare as plain vectors.
        polygons.push_back(n);
        for (int k = 0; k < n; ++k) {
            // Corners point into the vertex array, so the difference is the vertex number, which
            // also finds the transformed point.
            const ptrdiff_t index = poly->corners[k] - model->vertices.vertices;
            const auto num_verts = static_cast<ptrdiff_t>(count);
            if (!(index >= 0 && index < num_verts))
                EngineAssertFailed("", "index >= 0 && index < num_verts", __LINE__, __FILE__);
            polygons.push_back(points[index].x);
            polygons.push_back(points[index].y);
        }
    }
    std::free(points);
    // Stored before the comparison below, so that a new placement with the same polygons takes the
    // earlier shortcut next time.
    outline_source = source;
    // A small turn may leave every vertex on its old texel; the polygons then match although the
    // source did not.
    if (!outline.empty() && polygons == outline && outline_texels.size() == static_cast<size_t>(size)) {
        std::memcpy(texture, outline_texels.data(), outline_texels.size());
        return;
    }
    std::memset(texture, 0, static_cast<size_t>(size));
    // Window and pane take the last valid coordinate, not the size.
    Window window{texture, edge - 1, edge - 1, nullptr, 0};
    const Pane pane{&window, 0, 0, edge - 1, edge - 1};
    for (size_t i = 0; i < polygons.size();) {
        const int32_t n = polygons[i++];
        ItemVertex corners[4];
        for (int32_t k = 0; k < n; ++k, i += 2) corners[k] = ItemVertex{polygons[i], polygons[i + 1], 0, 0, 0, 0};
        RenderPolygon(&pane, corners, n, kPolyFlat, 255, nullptr, nullptr, nullptr);
    }
    // Saved after the fill, so that the polygons and the texels they produced stay a pair.
    outline.assign(polygons.begin(), polygons.end());
    outline_texels.assign(texture, texture + size);
}

// ---------------------------------------------------------------- drawing

void Shadow::AddToCamera(RenderCamera* camera) {
    Update();
    if (!owner || !owner->oa || !owner->oa->appearance) return;
    // The cap lets the unsigned radius fit a signed 32-bit value with room to spare.
    const int32_t r = static_cast<int32_t>(std::min<uint32_t>(owner->oa->appearance->radius, INT32_MAX / 4));
    const FixVector& p = owner->position;
    north_west = FixVector{p.x - r, p.y + r, 0};
    south_east = FixVector{p.x + r, p.y - r, 0};
    // Summed in 64 bits, as two large coordinates could overflow 32.
    const int32_t cx = static_cast<int32_t>((int64_t{north_west.x} + south_east.x) >> 1);
    const int32_t cy = static_cast<int32_t>((int64_t{north_west.y} + south_east.y) >> 1);
    const ProjectedPoint c = camera->ToCameraSpace(FixVector{cx, cy, TMap::GetHeight(cx, cy)});
    // The ground's depth at the centre less the radius, so a shadow sorts by its near side and is
    // dropped only when that side reaches the limit.
    const int64_t key = int64_t{c.depth} - r;
    if (key >= kShadowDepthLimit) return;
    depthKey = static_cast<int32_t>(std::max<int64_t>(key, INT32_MIN));
    camera->list1.Add(this);
}

void Shadow::DrawFrontToBack(RenderCamera* camera) {
    // The count must exceed kShadowFilterRow because that row is handed to the polygon filler
    // below.
    if (!texture || edge <= 0 || !filter_tables.tables || filter_tables.count <= kShadowFilterRow) return;
    if (!camera->pixels || camera->row_pitch <= 0 || camera->buffer_height <= 0) return;
    const int32_t x0 = north_west.x, x1 = south_east.x, yn = north_west.y, ys = south_east.y;
    const FixVector corners[4] = {{x0, ys, TMap::GetHeight(x0, ys)},    // SW
                                  {x0, yn, TMap::GetHeight(x0, yn)},    // NW
                                  {x1, yn, TMap::GetHeight(x1, yn)},    // NE
                                  {x1, ys, TMap::GetHeight(x1, ys)}};   // SE
    // The last 16.16 position inside the texture: for edge 32 it is 2097151, whose whole part is
    // 31. A full 32.0 would name a texel past the end.
    const int32_t e = edge * 65536 - 1;
    const int32_t us[4] = {0, 0, e, e}, vs[4] = {e, 0, 0, e};
    ProjectedPoint p[4];
    bool near = false;
    for (int k = 0; k < 4; ++k) {
        p[k] = camera->Project(corners[k]);
        // One corner this close makes the whole quad use plain u and v. It also keeps zero and
        // negative depths out of the division below.
        if (p[k].depth <= 256) near = true;
    }
    ItemVertex v[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = ItemVertex{(p[k].x >> 8) - camera->window_x0, (p[k].y >> 8) - camera->window_y0, 0, us[k], vs[k], 0};
        if (!near) {
            // u / depth and 1 / depth run linearly across the screen, which perspective mapping
            // relies on. At depth 1024 w is 2^27 and u becomes an eighth of its value; depths
            // above 256 keep w below 2^29, so it fits 32 bits.
            const int64_t w = (int64_t{1} << 37) / p[k].depth;
            v[k].u = static_cast<int32_t>((int64_t{us[k]} * w) >> 30);
            v[k].v = static_cast<int32_t>((int64_t{vs[k]} * w) >> 30);
            v[k].q = static_cast<int32_t>(w);
        }
    }
    // The texture with its row table in front: edge + 2 offsets, the last two
    // repeating the last row. The table depends on the edge alone (all the
    // shadows share one, the default's), so it is written again only when
    // the edge is not the last draw's.
    static std::vector<uint8_t> block;
    static int32_t block_edge = 0;
    const size_t table = 4 * static_cast<size_t>(edge + 2);
    block.resize(table + static_cast<size_t>(size));
    if (edge != block_edge) {
        for (int32_t k = 0; k < edge + 2; ++k) {
            // Offsets count from the start of the block. For edge 32 the table takes 136 bytes,
            // row 1 starts at 168, and entries 31, 32 and 33 all hold 1128.
            const auto offset = static_cast<uint32_t>(table + static_cast<size_t>(std::min(k, edge - 1) * edge));
            std::memcpy(block.data() + 4 * k, &offset, 4);
        }
        block_edge = edge;
    }
    // The texels are copied at each draw, even when the table is kept, because the block is shared
    // by all shadows.
    std::memcpy(block.data() + table, texture, static_cast<size_t>(size));
    const TextureEntry entry{block.data(), static_cast<uint32_t>(edge), static_cast<uint32_t>(edge), nullptr};
    Window window{camera->pixels, camera->row_pitch - 1, camera->buffer_height - 1, nullptr, 0};
    const Pane pane{&window, camera->window_x0, camera->window_y0, camera->window_x1, camera->window_y1 + 1};
    RenderPolygon(&pane, v, 4, near ? kPolyShadow : kPolyShadow | kPolyPerspectiveFlag, 0, &entry,
                  filter_tables.Row(0), filter_tables.Row(kShadowFilterRow));
}
