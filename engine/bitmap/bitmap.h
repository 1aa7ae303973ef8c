// Bitmap objects: flat, camera-facing, animated pictures placed at a point of
// the world (explosions, fire, smoke). An object shows the frames of a bitmap
// type read from the engine's main resource file on first use and shared by
// every object that shows it. Plain objects copy their pixels; super bitmaps
// pass them through a pixel mapping that can leave the background or blend it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/bitmap/pixmap.h"
#include "engine/math/vecmath.h"
#include "engine/render/camera.h"

class MDF;
class JWBitmap;

using BitmapEndCallback = void (*)(JWBitmap* object);

// Camera-clock units (1/256 s) per frame at a rate in 16.16 frames per
// second; 0 when the rate is 0.
constexpr int32_t BitmapFrameDuration(int32_t rate) { return rate ? 16777216 / rate : 0; }

struct BitmapFrame {
    BitmapFrame() = default;
    ~BitmapFrame();
    BitmapFrame(const BitmapFrame&) = delete;
    BitmapFrame& operator=(const BitmapFrame&) = delete;

    // One frame record: width, height (a byte each), anchor x, anchor y
    // (signed 8.8), then width x height palette indices. `budget` holds the
    // bytes left in the chunk; reading past it or a short read is a read
    // error (ChkFileError 3). Non-zero when the frame has pixels.
    int Read(FILE* stream, int64_t* budget);

    int32_t width = 0, height = 0, size = 0;
    int32_t anchor_x = 0, anchor_y = 0;   // 8.8 pixels from the left and top edges
    uint8_t* pixels = nullptr;
};

class JWBitmapType {
public:
    virtual ~JWBitmapType();
    // Drops one reference; the last one unloads the type unless it is kept.
    virtual void Unload();

    // The loaded type of the ID (one more reference), or the type read from
    // the bitmap resource file. A missing chunk ends the program.
    static JWBitmapType* Load(const char* id);

    char id[12] = {};
    int32_t frame_count = 0;
    int32_t duration = 0;
    BitmapFrame* frames = nullptr;
    int32_t references = 0;
    uint8_t keep = 0;

    JWBitmapType() = default;

protected:
    // Frames and rate of the chunk of `name`; returns the stream positioned
    // after the frames.
    FILE* ReadFrames(const char* name, int64_t* budget);
    static JWBitmapType* Find(const char* id);
    // The loaded type of the ID, or a new T read from its chunk (logged and
    // allocated under the given names).
    template <typename T>
    static JWBitmapType* LoadAs(const char* id, const char* logLine, const char* allocName);
    // What a kind of type reads after the frames.
    virtual void ReadTail(FILE*, int64_t*) {}
    void Link();
};

class JWSuperBitmapType : public JWBitmapType {
public:
    ~JWSuperBitmapType() override;
    static JWBitmapType* Load(const char* id);

    PixelMapping* mappings = nullptr;
    int32_t mapping_count = 0;

protected:
    // The pixel mapping name and its mappings.
    void ReadTail(FILE* stream, int64_t* budget) override;
};

class JWBitmap : public RenderObject {
public:
    JWBitmap();
    ~JWBitmap() override;
    JWBitmap(const JWBitmap&) = delete;
    JWBitmap& operator=(const JWBitmap&) = delete;

    void DrawFrontToBack(RenderCamera* camera) override;
    void DrawBackToFront(RenderCamera* camera) override;
    // Takes the type of the ID; scale is 16.16.
    virtual void Load(const char* id, int32_t scale16, int32_t loopCount, BitmapEndCallback endCallback);

    // Camera callbacks of the whole object list.
    static void PreRenderAll(RenderCamera* camera);
    static void PostRenderAll(RenderCamera* camera);

    JWBitmapType* type = nullptr;
    FixVector position{};
    int32_t projected_x = 0, projected_y = 0, projected_depth = 0;
    int32_t frame = 0;
    int32_t scale = 256;   // 8.8
    int32_t countdown = 0;
    int32_t loops = 0;
    BitmapEndCallback callback = nullptr;
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int64_t u = 0, v = 0, du = 0, dv = 0;   // 16.16 texels

protected:
    void Start(JWBitmapType* shown, int32_t scale16, int32_t loopCount, BitmapEndCallback endCallback);
    // Calls put(source colour, destination pixel) for every pixel of the
    // rectangle with its frame texel.
    template <typename Put>
    void Walk(RenderCamera* camera, Put put) const;
    // Calls row(sources, columns, destination) for every row of the
    // rectangle: the pixel at x0 + i takes the texel at columns[i] of
    // sources[(x0 + i) & 3], and the rectangle's width is x1 - x0 + 1.
    template <typename Row>
    void WalkRows(RenderCamera* camera, Row row) const;
    // Moves the animation on by `ticks` camera-clock units.
    void Animate(int32_t ticks);
};

class JWSuperBitmap : public JWBitmap {
public:
    JWSuperBitmap() = default;
    void DrawBackToFront(RenderCamera* camera) override;
    void Load(const char* id, int32_t scale16, int32_t loopCount, BitmapEndCallback endCallback) override;
    // Variant n of the type's mappings (clamped to those there are); a type
    // without mappings is a fatal assertion. Returns the index chosen.
    int32_t SelectMapping(int32_t n);

    const PixelMapping* mapping = nullptr;
    int32_t mapping_index = 0;
};

// Whether super bitmaps of frames up to 64 texels wide are drawn with the
// 512-bit byte permutes (where the processor has them, the default) or pixel
// by pixel, as wider frames are; returns the choice in effect.
bool SetWideSuperBitmaps(bool wide);

// The module state: the resource file types are read from, and the lists.
struct JWBMANode {
    JWBitmap* object;
    JWBMANode* next;
};
struct BitmapTypeNode {
    JWBitmapType* type;
    BitmapTypeNode* next;
};
extern JWBMANode* bitmap_objects;
extern BitmapTypeNode* bitmap_types;
