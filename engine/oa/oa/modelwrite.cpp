/*
 * Builds a polygon model in memory and writes it out as an IFF form. The solid helpers turn their
 * faces outward and hand them to Face, which merges equal corners into the vertex list and queues
 * a shaded or mapped polygon. Polygons wait in a list until WriteSply groups them by sidedness and
 * kind, while lines and discs are serialised as soon as they are added. Primitives refer to
 * vertices by index, so coordinates may still be moved until the model is written.
 */
#include "engine/oa/oa/modelwrite.h"

#include <algorithm>
#include <cmath>

FaceLook Flat(uint8_t colour, bool twoSided) {
    FaceLook f;
    f.colour = colour;
    f.two_sided = twoSided;
    return f;
}

// The texture number is looked up only when Face uses the look, so the look may be made before its
// texture is added. Being 8 bits wide, it reaches textures 0 to 255.
FaceLook Textured(uint8_t texture, uint8_t light, bool twoSided) {
    FaceLook f;
    f.textured = true;
    f.texture = texture;
    f.light = light;
    f.two_sided = twoSided;
    return f;
}

// Equal coordinates share one index: adding the same point twice stores it once and returns the
// same number. The search is linear over the current coordinates, so after Shift a point matches
// only at its moved place.
int32_t ModelBuilder::Vertex(int32_t x, int32_t y, int32_t z) {
    for (size_t i = 0; i < vertices_.size(); ++i)
        if (vertices_[i].x == x && vertices_[i].y == y && vertices_[i].z == z) return static_cast<int32_t>(i);
    vertices_.push_back({x, y, z});
    return static_cast<int32_t>(vertices_.size() - 1);
}

int32_t ModelBuilder::Texture(uint32_t width, uint32_t height, const std::vector<uint8_t>& texels) {
    textures_.push_back({width, height, texels});
    // Pads a short texel list with zeros or cuts a long one, so that the texels written always
    // agree with the stated width and height.
    textures_.back().texels.resize(static_cast<size_t>(width) * height);
    return static_cast<int32_t>(textures_.size() - 1);
}

void ModelBuilder::Shaded(const std::vector<int32_t>& corners, uint8_t colour, uint8_t light, bool twoSided) {
    // The 1 fills the draw flag, which WriteSply writes as 0 for polygons that are not mapped.
    polys_.push_back({corners, false, colour, light, 1, 0, {}, twoSided});
}

void ModelBuilder::Mapped(const std::vector<int32_t>& corners, uint8_t texture,
                          const std::vector<std::array<uint16_t, 2>>& uv, uint8_t light, uint8_t drawFlag,
                          bool twoSided, uint8_t colour) {
    polys_.push_back({corners, true, colour, light, drawFlag, texture, uv, twoSided});
}

void ModelBuilder::Line(int32_t a, int32_t b, uint8_t colour, uint8_t light) {
    // Lines go into the file with 32-bit vertex indices, unlike polygon corners, which are
    // narrowed to 16 bits on writing.
    lines_.U32(static_cast<uint32_t>(a)).U32(static_cast<uint32_t>(b)).U8(colour).U8(light).U8(0);
    has_lines_ = true;
}

void ModelBuilder::Disc(int32_t centre, uint32_t radius, uint8_t colour) {
    discs_.U32(static_cast<uint32_t>(centre)).U32(radius).U8(colour).U8(0).U8(0);
    has_discs_ = true;
}

void ModelBuilder::Face(const std::vector<ModelPoint>& corners, const FaceLook& look) {
    std::vector<int32_t> idx;
    for (const ModelPoint& p : corners) idx.push_back(Vertex(p));
    if (!look.textured) {
        Shaded(idx, look.colour, look.light, look.two_sided);
        return;
    }
    // Throws std::out_of_range when the look names a texture not yet added.
    const Tex& t = textures_.at(look.texture);
    const uint16_t u1 = static_cast<uint16_t>(t.width - 1), v1 = static_cast<uint16_t>(t.height - 1);
    // Corners take the texture's corners in order: a 64 x 32 texture gives (0,0), (63,0), (63,31),
    // (0,31). A triangle drops the last pair.
    std::vector<std::array<uint16_t, 2>> uv = {{0, 0}, {u1, 0}, {u1, v1}, {0, v1}};
    uv.resize(idx.size());
    Mapped(idx, look.texture, uv, look.light, look.draw_flag, look.two_sided, look.colour);
}

namespace {

// Corners turned clockwise as seen from outside, `inside` being a point
// within the solid.
std::vector<ModelPoint> Outward(std::vector<ModelPoint> c, const ModelPoint& inside) {
    // Needs at least three corners, since the first three give the plane; doubles keep the
    // products from overflowing 32 bits.
    const double e1x = c[1].x - c[0].x, e1y = c[1].y - c[0].y, e1z = c[1].z - c[0].z;
    const double e2x = c[2].x - c[0].x, e2y = c[2].y - c[0].y, e2z = c[2].z - c[0].z;
    // The engine's plane normal: e2 x e1, outward for a clockwise face.
    const double nx = e2y * e1z - e2z * e1y, ny = e2z * e1x - e2x * e1z, nz = e2x * e1y - e2y * e1x;
    double cx = 0, cy = 0, cz = 0;
    for (const ModelPoint& p : c) {
        cx += p.x;
        cy += p.y;
        cz += p.z;
    }
    const double n = static_cast<double>(c.size());
    // The sign tells whether the normal points away from `inside`. For the square (-1,-1,1),
    // (1,-1,1), (1,1,1), (-1,1,1) around the origin nz is -4, so the result is -4 and the corners
    // are reversed. Zero, as for a collapsed face, leaves the order alone.
    const double out = nx * (cx / n - inside.x) + ny * (cy / n - inside.y) + nz * (cz / n - inside.z);
    // Reversing also makes the last corner the first, so a textured face starts its texture there.
    if (out < 0) std::reverse(c.begin(), c.end());
    return c;
}

}  // namespace

void ModelBuilder::FaceOut(const std::vector<ModelPoint>& corners, const FaceLook& look, const ModelPoint& inside) {
    Face(Outward(corners, inside), look);
}

void ModelBuilder::Box(const ModelPoint& c, int32_t hx, int32_t hy, int32_t hz, const FaceLook& sides,
                       const FaceLook& top, bool bottom) {
    // With no inset the frustum is a plain box of four sides and a top; only the bottom is left to
    // add.
    Frustum(c, hx, hy, hz, 0, 0, sides, top);
    if (bottom) {
        const int32_t z = c.z - hz;
        Face(Outward({{c.x - hx, c.y - hy, z}, {c.x + hx, c.y - hy, z}, {c.x + hx, c.y + hy, z}, {c.x - hx, c.y + hy, z}},
                     c),
             sides);
    }
}

void ModelBuilder::Frustum(const ModelPoint& c, int32_t hx, int32_t hy, int32_t hz, int32_t ix, int32_t iy,
                           const FaceLook& sides, const FaceLook& top) {
    const int32_t z0 = c.z - hz, z1 = c.z + hz;
    const ModelPoint b[4] = {{c.x - hx, c.y - hy, z0}, {c.x + hx, c.y - hy, z0}, {c.x + hx, c.y + hy, z0},
                             {c.x - hx, c.y + hy, z0}};
    // The inset comes off each side: hx 10 with ix 3 gives a top reaching 7 either way. An inset
    // equal to the half size makes opposite top corners coincide.
    const ModelPoint t[4] = {{c.x - hx + ix, c.y - hy + iy, z1}, {c.x + hx - ix, c.y - hy + iy, z1},
                             {c.x + hx - ix, c.y + hy - iy, z1}, {c.x - hx + ix, c.y + hy - iy, z1}};
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        Face(Outward({b[k], b[n], t[n], t[k]}, c), sides);
    }
    Face(Outward({t[0], t[1], t[2], t[3]}, c), top);
}

void ModelBuilder::PrismY(int32_t x, int32_t z, int32_t y0, int32_t y1, int32_t r, int sides, const FaceLook& look,
                          int32_t tipY, bool pointed) {
    std::vector<ModelPoint> a, b;
    for (int k = 0; k < sides; ++k) {
        // The half step puts flat faces, not edges, at top and bottom when the number of sides is
        // a multiple of four: 4 sides with r 100 give corners at dx and dz of plus or minus 71.
        const double ang = 2 * M_PI * (k + 0.5) / sides;
        const int32_t dx = static_cast<int32_t>(std::lround(r * std::cos(ang)));
        const int32_t dz = static_cast<int32_t>(std::lround(r * std::sin(ang)));
        a.push_back({x + dx, y0, z + dz});
        b.push_back({x + dx, y1, z + dz});
    }
    const ModelPoint mid{x, y0 + (y1 - y0) / 2, z};
    for (int k = 0; k < sides; ++k) {
        const int n = (k + 1) % sides;
        Face(Outward({a[k], a[n], b[n], b[k]}, mid), look);
    }
    // The back end: a fan about the axis.
    const ModelPoint backCentre{x, y0, z};
    // The ends are built from triangles because a polygon record holds at most four corners.
    for (int k = 0; k < sides; ++k) Face(Outward({a[k], a[(k + 1) % sides], backCentre}, mid), look);
    // The same fan closes either end shape: its centre lies in the y1 plane for a flat end, or at
    // tipY for a point. Without `pointed`, tipY is ignored.
    const ModelPoint front{x, pointed ? tipY : y1, z};
    for (int k = 0; k < sides; ++k) Face(Outward({b[k], b[(k + 1) % sides], front}, mid), look);
}

void ModelBuilder::Pyramid(const ModelPoint& base, int32_t half, int32_t height, const FaceLook& look) {
    const ModelPoint c[4] = {{base.x - half, base.y - half, base.z}, {base.x + half, base.y - half, base.z},
                             {base.x + half, base.y + half, base.z}, {base.x - half, base.y + half, base.z}};
    const ModelPoint apex{base.x, base.y, base.z + height};
    // A quarter of the height is the centroid of a pyramid. For heights 1 to 3 it rounds down into
    // the base plane, where Outward leaves the base as listed, which already faces down.
    const ModelPoint inside{base.x, base.y, base.z + height / 4};
    for (int k = 0; k < 4; ++k) Face(Outward({c[k], c[(k + 1) % 4], apex}, inside), look);
    Face(Outward({c[0], c[1], c[2], c[3]}, inside), look);
}

void ModelBuilder::Shift(int32_t dx, int32_t dy, int32_t dz) {
    // Only coordinates change, so queued polygons, lines and discs follow through their indices.
    for (ModelPoint& p : vertices_) p = ModelPoint{p.x + dx, p.y + dy, p.z + dz};
}

uint32_t ModelBuilder::Radius() const {
    double r = 0;
    // Squares are summed in double because they can exceed 32 bits. Rounding up keeps the sphere
    // from cutting a vertex off: (10,10,10) lies at 17.32 and gives 18. No vertices give 0.
    for (const ModelPoint& p : vertices_) r = std::max(r, std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z));
    return static_cast<uint32_t>(std::ceil(r));
}

void ModelBuilder::WriteSply(EngineIffWriter& w) const {
    w.BeginForm("SPLY");
    w.Chunk("EXTE", ChunkData().U32(Radius()).U8(0));
    ChunkData vert;
    // Vertices are written in index order, since the primitives name them by position in this
    // list.
    for (const ModelPoint& p : vertices_) vert.S32(p.x).S32(p.y).S32(p.z);
    w.Chunk("VERT", vert);
    if (!textures_.empty()) {
        w.BeginForm("TXMS");
        w.Chunk("INFO", ChunkData().U16(static_cast<uint16_t>(textures_.size())));
        for (const Tex& t : textures_) {
            ChunkData d;
            for (int i = 0; i < 16; ++i) d.U8(0);
            d.U32(t.width).U32(t.height).U8(0).Raw(t.texels.data(), t.texels.size());
            w.Chunk("TXMP", d);
        }
        w.EndForm();
    }
    // Sidedness is not stored in the polygon record but given by the enclosing form, hence one
    // pass for each kind.
    for (bool twoSided : {false, true}) {
        ChunkData shad, mapd;
        bool anyShad = false, anyMapd = false;
        for (const Poly& p : polys_) {
            if (p.two_sided != twoSided) continue;
            ChunkData& d = p.mapped ? mapd : shad;
            (p.mapped ? anyMapd : anyShad) = true;
            d.U8(static_cast<uint8_t>(p.corners.size())).U8(p.colour).U8(p.mapped ? p.draw_flag : 0).U8(p.light).U8(0);
            // There are always four corner slots, so records of one chunk have equal length; a
            // triangle pads the last with 0 and is told apart by the count written first.
            for (size_t k = 0; k < 4; ++k) d.U16(static_cast<uint16_t>(k < p.corners.size() ? p.corners[k] : 0));
            if (p.mapped) {
                d.U8(p.texture);
                for (size_t k = 0; k < 4; ++k) {
                    const std::array<uint16_t, 2> uv = k < p.uv.size() ? p.uv[k] : std::array<uint16_t, 2>{0, 0};
                    d.U16(uv[0]).U16(uv[1]);
                }
            }
        }
        // A form is opened only when it will hold a chunk, so a model without two-sided faces has
        // no TWOS.
        if (!anyShad && !anyMapd) continue;
        w.BeginForm(twoSided ? "TWOS" : "ONES");
        if (anyShad) w.Chunk("SHAD", shad);
        if (anyMapd) w.Chunk("MAPD", mapd);
        w.EndForm();
    }
    if (has_lines_) w.Chunk("LINE", lines_);
    if (has_discs_) w.Chunk("DISC", discs_);
    w.EndForm();
}

std::vector<uint8_t> ModelBuilder::SplyFile() const {
    EngineIffWriter w;
    WriteSply(w);
    return w.Bytes();
}

std::vector<uint8_t> MplyFile(const std::vector<const ModelBuilder*>& levels, const std::vector<int32_t>& distances) {
    EngineIffWriter w;
    w.BeginForm("MPLY");
    uint32_t radius = 0;
    // The largest radius over the levels is used, so one bound holds whichever level is drawn.
    for (const ModelBuilder* m : levels) radius = std::max(radius, m->Radius());
    w.Chunk("EXTE", ChunkData().U32(radius).U8(0));
    ChunkData dlvl;
    for (int32_t d : distances) dlvl.S32(d);
    w.Chunk("DLVL", dlvl);
    for (const ModelBuilder* m : levels) m->WriteSply(w);
    w.EndForm();
    return w.Bytes();
}
