/*
 * Renders the sight's picture off screen and puts it on the MFD with its symbols. InitMFDs builds
 * one window, a pane on it and a camera that draws into it, and FreeMFDs releases them.
 * UpdateTADSSight turns the player's attitude, the sensor angles, the target and the zoom into
 * c->sight; DrawTADSPage then aims the camera from that record, recolours the result, copies it to
 * the MFD pane and draws over it. The update has to run first, or the page shows the previous
 * sight.
 */
#include "render/rndrtads.h"

#include <algorithm>
#include <cstdio>

#include "engine/render/camera.h"
#include "engine/rendpub.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/recorder.h"
#include "god/startup.h"
#include "graphics/blit.h"
#include "graphics/fill.h"
#include "graphics/screen.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/plyrdtct.h"
#include "objects/objects.h"
#include "platform/alloc.h"
#include "platform/fixmath.h"
#include "platform/gvector.h"
#include "platform/utils.h"
#include "render/frame.h"
#include "render/rndrcpit.h"
#include "render/rndrinst.h"
#include "render/rndrmfd.h"

namespace {

Window* g_window = nullptr;
Pane* g_cameraPane = nullptr;
RenderCamera* g_camera = nullptr;

constexpr int32_t kFlirFlatColour = 252;
constexpr int32_t kFlirSkyColour = 254;
constexpr int32_t kSensorFlir = 2;
constexpr int32_t kSightClearance = 300;
const char* const kSensorNames[3] = {"DTV", "DVO", "FLIR"};

PlayerDetection* Sensors(const WorldObject* player) {
    const PlayerSlot* s = player && player->kind == KIND_PLAYER ? PlayerSlotOf(player) : nullptr;
    return s ? s->detection : nullptr;
}

// Clamped to 0..4 because the result indexes zoomNames and sets shift counts.
int32_t Zoom() { return TadsZoomLevel < 0 ? 0 : TadsZoomLevel > 4 ? 4 : TadsZoomLevel; }

// Works in pane pixels, undoubled. With sx 72 and b 4 the uprights stand at columns 63 and 81,
// their arms reach in to 67 and 77, and the rows run from sy - 6 to sy + 6.
void Brackets(int32_t sx, int32_t sy, int32_t b) {
    const int32_t g = MFDGreen();
    for (int side : {-1, 1}) {
        const int32_t outer = sx + side * (5 + b), inner = sx + side * (1 + b);
        MFDLineRaw(outer, sy - 2 - b, inner, sy - 2 - b, g);
        MFDLineRaw(outer, sy - 2 - b, outer, sy + 2 + b, g);
        MFDLineRaw(outer, sy + 2 + b, inner, sy + 2 + b, g);
    }
}

// The first cockpit variant names the target on the TADS page.
void TargetName(const PlayerCockpit* c) {
    if (c->CockpitVariant != 0 || c->upfrontState != 1) return;
    const WorldObject* t = Object_GetTarget(&ObjectList[0], 1, -1);
    if (!t) {
        MFDText(kMfdCentre, 50, "NO TARGET", MFDPlainTable());
        return;
    }
    // The precision stops the read at the array's end even if the name fills it without a
    // terminating zero; the extra byte holds the terminator.
    char name[sizeof t->name + 1];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof t->name), t->name);
    MFDText(kMfdCentre, 50, name, MFDPlainTable());
    if (const char* what = TargetCategory(t)) MFDText(kMfdCentre, 55, what, MFDPlainTable());
}

}  // namespace

RenderCamera* TadsCamera() { return g_camera; }
Window* TadsWindow() { return g_window; }

// Each part is made only when it is null, so a second call keeps what exists and retries what
// failed. The window comes first because the other two are built on it.
void InitMFDs() {
    if (!g_window) g_window = WindowConstruct(kTadsWindowSize, kTadsWindowSize);
    if (!g_window) return;
    if (!g_cameraPane) g_cameraPane = PaneConstruct(g_window, 0, 0, kTadsWindowSize - 1, kTadsWindowSize - 1);
    if (!g_camera) {
        CameraBlock b{};
        b.word0 = 2000;
        b.word1 = 50;
        b.buffer_x1 = b.buffer_y1 = kTadsWindowSize - 1;
        b.row_pitch = 80;
        b.pixels = g_window->pixels;
        b.near_clip = 32;
        b.far_clip = 200000;
        b.focal_shift = 10;
        // 0x4800 is 72 in 1/256 pixels, the middle of the 144-pixel window. DrawTADSPage sets
        // centre, position and buffer again before rendering.
        b.centre_x = b.centre_y = 0x4800;
        b.window_x1 = b.window_y1 = kTadsWindowSize - 1;
        b.position_x = b.position_y = 0x8000;
        b.position_z = 0xFA00;
        b.matrix[0] = b.matrix[4] = b.matrix[8] = 0x1000;
        g_camera = RendPub_CreateCamera(&b);
        if (g_camera) {
            RendPub_CameraAddTerrain(g_camera);
            RendPub_CameraAddObjects(g_camera);
            RendPub_CameraAddBitmaps(g_camera);
            RendPub_CameraAddSky(g_camera);
        }
    }
    LogInitStep("MFD CockpitRender");
}

// The camera and pane go before the window they use. Clearing the pointers lets InitMFDs build
// them again.
void FreeMFDs() {
    if (g_camera) RendPub_DestroyCamera(g_camera);
    if (g_cameraPane) PaneDestroy(g_cameraPane);
    if (g_window) WindowDestroy(g_window);
    g_camera = nullptr;
    g_cameraPane = nullptr;
    g_window = nullptr;
}

// Works in 16.16 so that adding a half before the shift rounds. 7 / 2 returns 4 and -7 / 2 returns
// -3, so halves go up.
int32_t RoundDiv(int32_t a, int32_t b) {
    const int64_t b16 = static_cast<int64_t>(b) * 65536;
    if ((b16 < 0 ? -b16 : b16) <= 0x500) return 0;
    const int64_t q = static_cast<int64_t>(a) * 65536 / b;
    return static_cast<int32_t>((q + 0x8000) >> 16);
}

void UpdateTADSSight(PlayerCockpit* c, const WorldObject* player) {
    const PlayerDetection* d = Sensors(player);
    if (!c || !player) return;
    TadsSight& s = c->sight;
    WorldObject* target = d ? d->currentTarget : nullptr;
    if (target && target->kind == KIND_FREE) target = nullptr;
    const FixAngles own = player->orientation;
    const FixAngles sensor = d ? d->sight : FixAngles{};
    s.angles.heading = own.heading + sensor.heading;
    s.angles.pitch = own.pitch + sensor.pitch;
    s.angles.roll = own.roll;
    if (target) {
        if (target != s.lastTarget) s.slew[0] = s.slew[1] = 0;
        const int32_t radius = Object_GetRadius(target) > 0 ? Object_GetRadius(target) : 0;
        // The way ahead is the horizontal distance less the target's radius and 3 units more,
        // which keeps the sight short of the target's centre.
        const int32_t length = VecDistance2D(target->position, player->position) - (radius + 3);
        FixVector v{0, length, 0};
        v = VecRotateXY(VecRotateYZ(v, s.angles.pitch), s.angles.heading);
        // The sight moves from the helicopter towards the target as the zoom grows.
        const int32_t zoomSteps = 1 << ((Zoom() + 1) / 2);
        // The share of that way to go: zoom 0 gives 1 step and 0, zooms 1 and 2 give 2 steps and
        // 0.5, zooms 3 and 4 give 4 steps and 0.75.
        const Fixed f = FixDiv((100 << 16) - FixDiv(100 << 16, zoomSteps << 16), 100 << 16);
        s.position = VecAdd(player->position, VecScale(v, f));
        const FixVector to = VecSub(target->position, s.position);
        const int32_t distance = VecLengthExact(to.x, to.y, to.z);
        if (DebugSwitch()) MonoPrintf(0x07, 0, 20, "camera range is %d       ", 5000 - distance / 128);
        // The target's radius in 640x480 picture pixels, by the same shift as the camera's focal
        // length there. Radius 400 at distance 6400 and zoom 2 gives (400 << 9) / 6400 = 32. The
        // 64-bit shift keeps a large radius from overflowing, and distance 0 gives no box.
        const int64_t box = distance > 0 ? (static_cast<int64_t>(radius) << (Zoom() / 2 + 8)) / distance : 0;
        s.laserBox = box > 0 && box < 0x7FFFFFFF ? static_cast<int32_t>(box) : 0;
        s.target = target->position;
    } else {
        s.position = player->position;
        s.target = player->position;
        s.laserBox = 0;
    }
    s.lastTarget = target;
    const int32_t ground = GetGroundHeight(s.position.x, s.position.y);
    if (s.position.z < ground) s.position.z = ground;
}

void DrawHeadingTape(int32_t centreX, const PlayerCockpit* c, int32_t useSight, const char* title) {
    int32_t heading = useSight ? AngleToDegrees(c->sight.angles.heading) : c->ladders[1].value;
    // Brings the heading to -179..180 so the tape shifts the short way: 270 becomes -90.
    heading %= 360;
    if (heading < 0) heading += 360;
    if (heading > 180) heading -= 360;
    // The full circle is 144 units, 0.4 to a degree. Heading 90 about centre 36 puts the tape's
    // origin at 0.
    const int32_t x = centreX - heading * 144 / 360;
    Pane* tape = CockpitRender.tapePane;
    const Pane* mfd = MFDPane();
    const int32_t g = MFDGreen();
    const bool hi = CockpitRender.hiRes != 0;
    const int32_t s = MFDScale();
    // The tape starts a blank unit right of the page's title beside it.
    const void* font = CockpitRender.fonts[hi ? 3 : 0];
    const int32_t titleEnd = title ? s * c->mfds[0].titleX + MFDTextWidth(title, font) : 0;
    const int32_t left = std::max(20 * s, titleEnd + s);
    if (tape) {
        *tape = Pane{mfd->window, mfd->x0 + left, mfd->y0, mfd->x0 + 60 * s, mfd->y0 + 20 * s};
        // The tape's pane starts at left, so left comes off the shape's x; otherwise a longer
        // title would shift the tape.
        DrawCockpitShape(tape, kMfdTapeShape, s * x - left, 2 * s);
    }
    if (hi)
        MFDLineRaw(72, 22, 72, 26, g);
    else
        MFDLine(36, 11, 36, 13, g);
}

void DrawSightBox(const PlayerCockpit* c) {
    const PlayerDetection* d = Sensors(&ObjectList[0]);
    const FixAngles sensor = d ? d->sight : FixAngles{};
    // One unit stands for 10 degrees of heading or 13 of pitch, and the upper half of the circle
    // becomes negative. Heading 350 gives 35, then -1; pitch 347 gives 26, then -2.
    int32_t az = AngleToDegrees(sensor.heading) / 10;
    if (az > 18) az -= 36;
    if (az < -11) az = -11;
    int32_t el = AngleToDegrees(sensor.pitch) / 13;
    if (el > 14) el -= 28;
    if (el < -2) el = -2;
    const int32_t cx = c->tads[4] + az, cy = c->tads[5] + el, g = MFDGreen();
    MFDLine(cx - 1, cy - 2, cx + 1, cy - 2, g);
    MFDLine(cx + 1, cy - 2, cx + 1, cy, g);
    MFDLine(cx + 1, cy, cx - 1, cy, g);
    MFDLine(cx - 1, cy, cx - 1, cy - 2, g);
}

void DrawTADSPage(PlayerCockpit* c) {
    const TadsSight& s = c->sight;
    const bool hasTarget = s.lastTarget != nullptr;
    const bool hi = CockpitRender.hiRes != 0;
    const int32_t zoom = Zoom();
    const bool flir = c->tadsSensor == kSensorFlir;
    if (g_camera && g_window && g_cameraPane) {
        const int32_t haze = RendPub_GetSkyHaze();
        const uint8_t skyColour = RendPub_GetSkyColor();
        FixVector at = s.position;
        const int32_t low = GetGroundHeight(at.x, at.y) + kSightClearance;
        if (at.z < low) at.z = low;
        RendPub_SetCameraOrientation(g_camera, static_cast<Angle16>(-(s.angles.heading >> 16)),
                                     static_cast<Angle16>(-(s.angles.pitch >> 16)),
                                     static_cast<Angle16>(s.angles.roll >> 16));
        RendPub_SetCameraPosition(g_camera, at.x, at.y, at.z);
        RendPub_OrthonormalizeCamera(g_camera);
        RendPub_AdvanceCameraClock(g_camera, FrameTime >> 8);
        // At 320x240 only the top-left 72 x 72 of the window is used; the buffer's rows stay 144
        // long.
        const int32_t edge = hi ? kTadsWindowSize - 1 : kTadsWindowSize / 2 - 1;
        g_cameraPane->x1 = g_cameraPane->y1 = edge;
        // A recorder redraw shows the picture already in the window.
        const bool redraw = RecorderRedrawFlag != 0;
        if (!redraw) PaneWipe(g_cameraPane, 0);
        RendPub_SetCameraBuffer(g_camera, kTadsWindowSize, kTadsWindowSize, g_window->pixels);
        RendPub_SetCameraWindow(g_camera, 0, 0, edge, edge);
        RendPub_SetCameraCentre(g_camera, hi ? 0x4800 : 0x2400, hi ? 0x4800 : 0x2400);
        // Each zoom step about doubles the picture either way. Without a target the shift alone
        // does it; with one, the shift takes zoom / 2 and moving the sight closer does the rest:
        // at zoom 3, a shift of 1 and a quarter of the distance make about 8 times.
        RendPub_SetCameraFocalShift(g_camera, (hasTarget ? zoom / 2 : zoom) + (hi ? 8 : 7));
        if (flir) {
            RendPub_SetCameraTextures(g_camera, 0);
            RendPub_SetCameraFlatColor(g_camera, kFlirFlatColour);
            RendPub_SetSkyImage(0);
            RendPub_SetSkyHaze(0);
            RendPub_SetSkyColor(kFlirSkyColour);
        } else {
            RendPub_SetCameraTextures(g_camera, 1);
        }
        RendPub_SetCameraFarClip(g_camera, Settings.FarClip);
        // The sight's picture is not a new frame for the engine's caches.
        const uint32_t frame = RendPub_GetFrameNumber();
        RendPub_SetFrameNumber(frame - 1);
        if (!redraw) RendPub_RenderCamera(g_camera);
        RendPub_SetFrameNumber(frame);
        const uint8_t* table = CockpitRender.gclut[flir ? 0 : 2];
        // A redraw must not remap: the pixels already hold the table's results, and a second pass
        // would change them again.
        if (table && !redraw)
            RendPub_RemapBuffer(g_window->pixels, kTadsWindowSize * kTadsWindowSize, g_window->pixels, table);
        PaneCopy(g_cameraPane, 0, 0, MFDPane(), 0, 0, kCopyPlain);
        // The sky settings belong to the whole engine, so they are put back after the picture.
        // With pnvsOn set, haze and image are left as they are.
        if (!CockpitRender.pnvsOn) {
            RendPub_SetSkyHaze(haze);
            SetSkyImageFromSettings();
        }
        RendPub_SetSkyColor(skyColour);
    }
    int32_t sx = 0, sy = 0;
    if (hasTarget && g_camera) {
        // Uses the camera as just set for the picture, so the mark falls on the target in it. The
        // result is in 1/256 pixels, undoubled.
        ProjectedPoint p{};
        RendPub_ProjectPoint(g_camera, s.target.x, s.target.y, s.target.z, &p);
        sx = p.x >> 8;
        sy = p.y >> 8;
        MFDShapeRaw(c->tads[8], sx, sy);
    }
    DrawHeadingTape(36, c, 1, "TADS");
    MFDShape(c->tads[0], c->tads[1], c->tads[2]);
    MFDShape(c->tads[3], c->tads[4], c->tads[5]);
    DrawSightBox(c);
    MFDText(c->tads[6], c->tads[7], CockpitRender.zoomNames[zoom], MFDPlainTable());
    const int32_t sensor = c->tadsSensor >= 0 && c->tadsSensor <= 2 ? c->tadsSensor : kSensorFlir;
    MFDText(c->tads[9], c->tads[10], kSensorNames[sensor], MFDPlainTable());
    // laserBox is in 640x480 pixels, so 320x240 takes half: 5 becomes 3. It is 0 without a target,
    // which leaves the brackets out.
    int32_t b = s.laserBox;
    if (!hi) b = RoundDiv(b, 2);
    if (b > 0) Brackets(sx, sy, b);
    MFDText(c->mfds[0].titleX, c->mfds[0].titleY, "TADS", MFDPlainTable());
    TargetName(c);
}
