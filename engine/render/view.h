// The global render view, the bridge between a camera and the primitives
// (viewer position and matrix, window, projection constants, depth range),
// and the scene light that gives the primitives their shade levels.
#pragma once

#include <cstdint>

#include "engine/math/vecmath.h"

class IFFFile;
class RenderCamera;
struct DrawRecord;

struct ViewDescription {
    int32_t unused[3];
    int32_t rotate_x, rotate_y, rotate_z;   // degrees
    int32_t x0, y0, x1, y1;
    int32_t depth_range;
    int32_t view_angle;                     // degrees
};

class RenderView {
public:
    RenderView() = default;
    virtual ~RenderView() = default;

    virtual void DrawList(const DrawRecord* target);
    virtual int Enable() { enabled = 1; return enabled; }
    virtual void Disable() { enabled = 0; }
    virtual int Query0() const { return 0; }
    virtual void Setup(const ViewDescription& d, Fixed aspect);
    virtual void SetWindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t angle, Fixed aspect);
    virtual int LoadProjection(IFFFile& file, Fixed aspect, int32_t width, int32_t height);
    virtual int Query1() const { return 1; }

    void SetDepthRange(int32_t range);
    int ClipWindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    int32_t depth_shift = 0;
    int32_t depth_range = 0;
    Fixed focal = 0;            // 16.16 pixels
    Fixed focal_by_aspect = 0;
    Fixed aspect = 0;
    FixVector viewer{};
    FixMatrix matrix{};         // 16.16
    uint32_t view_angle = 0;
    Fixed angle_by_diagonal = 0;
    uint8_t enabled = 0;
    int32_t centre_x = 0, centre_y = 0;      // 1/256 pixel
    int32_t clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;
    int32_t full_x0 = 0, full_y0 = 0, full_x1 = 0, full_y1 = 0;
    RenderCamera* camera = nullptr;
};

// The depth shift of a range: 32 minus its trailing zero bits, 1 for 0, and
// 32 for an odd range (no shift clears it).
int32_t DepthShiftOf(int32_t range);

class Light {
public:
    Light() = default;
    virtual ~Light() = default;

    // Reads a LITE chunk of the open file (direction x, y, z as signed 32-bit
    // little-endian, intensity byte); non-zero when one was read.
    virtual int Load(IFFFile& file);
    virtual int Query() const { return 1; }

    void Set(int32_t x, int32_t y, int32_t z, uint8_t level);
    void Localise(const FixMatrix* objectMatrix);
    // Shade level 0..255 of a surface record: three 16.16 values and the
    // product of the first two.
    int32_t ShadeLevel(const WinogradPair* surface, int backFace) const;
    int32_t ShadeLevelScaled(const WinogradPair* surface, int backFace) const;

    FixVector direction{0, 0, kFixOne};
    Fixed intensity = 0;
    FixVector local{0, 0, kFixOne};
    Fixed local_product = 0;
};

extern RenderView render_view;
extern Light scene_light;
