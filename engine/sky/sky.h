// The sky: one render object that fills what the ground and the objects
// leave of a camera's window, either with a panoramic image (1280 x 320
// palette indices mapped by heading and angle from the zenith) or with flat
// colour cells and a textured haze band along the horizon. It is drawn as a
// grid of cells whose corners alone are projected; cells wholly under the
// far edge of the visible ground are skipped.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/camera.h"

// The image file: 1024 columns per turn of heading and 1280 in all (columns
// 1024-1279 repeat 0-255, so a cell across north needs no wrap); 245 rows per
// quarter turn down from the zenith, 320 in all.
constexpr int32_t kSkyImageWidth = 1280;
constexpr int32_t kSkyImageHeight = 320;
constexpr int32_t kSkyImageBytes = kSkyImageWidth * kSkyImageHeight;
constexpr int32_t kSkyColumnsPerTurn = 1024;
constexpr int32_t kSkyRowsPerQuarter = 245;
// The haze band's texture in the main MDF.
constexpr const char* kHazeBandTexture = "TS_0SKYT";
// Frames in flat mode an unused image is kept for.
constexpr int32_t kSkyImageKeepFrames = 5;

// [SkySystem] of the engine .ini, and the image-release countdown.
struct SkySettings {
    int32_t num_cols = 10, num_rows = 6;
    uint8_t sky_colour = 0, haze_colour = 0;
    int32_t haze_above = 60000, haze_below = 60000;
    int32_t release_countdown = kSkyImageKeepFrames;
};
extern SkySettings sky_settings;

class Sky : public RenderObject {
public:
    Sky() = default;
    ~Sky() override;
    Sky(const Sky&) = delete;
    Sky& operator=(const Sky&) = delete;

    // Reads [SkySystem]; a loaded image is dropped.
    void Configure(const char* iniFile);
    // Null takes [SkySystem] SkyFile of the configured .ini.
    void SetFile(const char* name);
    // Reads the image; when it cannot (no memory, no file) the sky goes flat.
    void LoadImage();
    void UnloadImage();
    void DrawFrontToBack(RenderCamera* camera) override;
    void DrawImage(RenderCamera* camera);
    void DrawFlat(RenderCamera* camera);
    void DrawHazeBand(RenderCamera* camera);

    // The camera callbacks.
    static void PreRender(RenderCamera* camera);
    static void PostRender(RenderCamera* camera);

    std::string file_name;
    int32_t width = kSkyImageWidth;
    // The image in the form the polygon filler reads a texture in: height + 2
    // row offsets from the block's start (the last two repeat the bottom
    // row), then the pixels.
    uint8_t* image = nullptr;
    uint8_t image_mode = 1;
    uint8_t loaded = 0;
    uint8_t haze = 1;
    double declination = -2.0;   // radians from the zenith
    int32_t coarse = 32;
    std::string ini_name;
};

extern Sky sky_object;

// The angle from the zenith beyond which the ground hides the sky, for an eye
// at `position` seeing as far as `farClip`.
double SkyDeclinationLimit(const FixVector& position, int32_t farClip);

// A direction as (heading, zenith angle): heading 0 north (+y), growing
// clockwise towards east, in [0, 2 pi); zenith angle 0 straight up.
struct SkyAngles {
    double heading, zenith;
};
SkyAngles SkyDirectionAngles(double x, double y, double z);
// The direction of (heading, zenith angle), 512 long in 16.16.
FixVector SkyAnglesDirection(double heading, double zenith);

// The image texel position of a direction, 16.16: u by heading, v by zenith
// angle (kept to the last row).
void SkyImageCoordinates(const SkyAngles& a, int32_t* u, int32_t* v);

// The image grid's corners are worked out eight at a time where the
// processor has 512-bit vectors (the same values as one at a time); tests
// switch that off to compare. Returns whether it was on.
bool SetSkyGridLanes(bool on);
