// Writer of object appearance files, for the data builder and the tests:
// a model put together from vertices, textures and primitives (with helpers
// for boxes, wedges, prisms and pyramids), written as FORM SPLY, and several
// such models written as the levels of a FORM MPLY.
//
// Axes: +x right, +y forward, +z up, world units. Faces are given with their
// corners clockwise as seen from outside, the engine's front-face rule.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/oa/iff/writers.h"

// Light modes of polygons and lines.
enum : uint8_t { kModelUnlit = 0, kModelFlatLit = 1, kModelSmoothLit = 3 };

struct ModelPoint {
    int32_t x, y, z;
};

// How a face is filled: a flat colour (through the colour's filter row), or a
// texture with its corners' texel coordinates stretched over the face.
struct FaceLook {
    bool textured = false;
    uint8_t colour = 0;
    uint8_t light = kModelUnlit;
    uint8_t texture = 0;
    uint8_t draw_flag = 0;
    bool two_sided = false;
};

FaceLook Flat(uint8_t colour, bool twoSided = false);
FaceLook Textured(uint8_t texture, uint8_t light = kModelSmoothLit, bool twoSided = false);

class ModelBuilder {
public:
    int32_t Vertex(int32_t x, int32_t y, int32_t z);
    int32_t Vertex(const ModelPoint& p) { return Vertex(p.x, p.y, p.z); }
    // width x height texels, row after row; returns the texture's index.
    int32_t Texture(uint32_t width, uint32_t height, const std::vector<uint8_t>& texels);

    // Raw primitives: 3 or 4 corner indices.
    void Shaded(const std::vector<int32_t>& corners, uint8_t colour, uint8_t light, bool twoSided);
    void Mapped(const std::vector<int32_t>& corners, uint8_t texture, const std::vector<std::array<uint16_t, 2>>& uv,
                uint8_t light, uint8_t drawFlag, bool twoSided, uint8_t colour = 0);
    void Line(int32_t a, int32_t b, uint8_t colour, uint8_t light = kModelUnlit);
    void Disc(int32_t centre, uint32_t radius, uint8_t colour);

    // A face over the given corners (clockwise from outside) in the look; a
    // textured face spans its whole texture.
    void Face(const std::vector<ModelPoint>& corners, const FaceLook& look);
    // The same with the corners put clockwise as seen from outside, `inside`
    // being a point behind the face.
    void FaceOut(const std::vector<ModelPoint>& corners, const FaceLook& look, const ModelPoint& inside);
    // An axis-aligned box from its centre and half sizes: six faces, or five
    // without the bottom.
    void Box(const ModelPoint& centre, int32_t hx, int32_t hy, int32_t hz, const FaceLook& sides,
             const FaceLook& top, bool bottom = false);
    // A box whose top is narrowed towards the centre line by `inset` on x and
    // y (turrets, cabins, roofs).
    void Frustum(const ModelPoint& centre, int32_t hx, int32_t hy, int32_t hz, int32_t insetX, int32_t insetY,
                 const FaceLook& sides, const FaceLook& top);
    // A prism along y (tubes: fuselages, barrels, missiles) with `sides`
    // faces, from y0 to y1, radius r, centre line at (x, z); the ends closed.
    void PrismY(int32_t x, int32_t z, int32_t y0, int32_t y1, int32_t r, int sides, const FaceLook& look,
                int32_t tipY = 0, bool pointed = false);
    // A four-sided pyramid on a square base (cones of rockets and spires).
    void Pyramid(const ModelPoint& baseCentre, int32_t half, int32_t height, const FaceLook& look);

    // Moves every vertex by (dx, dy, dz): puts the model's origin elsewhere.
    void Shift(int32_t dx, int32_t dy, int32_t dz);

    // The radius of the sphere about the origin that holds every vertex.
    uint32_t Radius() const;
    size_t VertexCount() const { return vertices_.size(); }

    // FORM SPLY {EXTE, VERT, TXMS, ONES, TWOS, LINE, DISC}.
    void WriteSply(EngineIffWriter& w) const;
    std::vector<uint8_t> SplyFile() const;

private:
    struct Poly {
        std::vector<int32_t> corners;
        bool mapped;
        uint8_t colour, light, draw_flag, texture;
        std::vector<std::array<uint16_t, 2>> uv;
        bool two_sided;
    };
    struct Tex {
        uint32_t width, height;
        std::vector<uint8_t> texels;
    };
    std::vector<ModelPoint> vertices_;
    std::vector<Tex> textures_;
    std::vector<Poly> polys_;
    ChunkData lines_, discs_;
    bool has_lines_ = false, has_discs_ = false;
};

// FORM MPLY {EXTE, DLVL, FORM SPLY x levels}: the levels nearest first, and
// the depths up to which each but the last is drawn.
std::vector<uint8_t> MplyFile(const std::vector<const ModelBuilder*>& levels, const std::vector<int32_t>& distances);
