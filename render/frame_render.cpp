// One screen frame: the main camera's view of the world into the draw
// buffer, the overlays of the 2D layer over it, and the presentation.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/render/camera.h"
#include "engine/rendpub.h"
#include "god/build.h"
#include "god/camera.h"
#include "god/cntrl.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objacc.h"
#include "god/objmgr.h"
#include "god/sprite.h"
#include "god/tracer.h"
#include "god/tutorial.h"
#include "graphics/draw.h"
#include "graphics/fill.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "graphics/window.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/cmsrmcon.h"
#include "legos/mcontrol/plyrmcon.h"
#include "navmap/popup.h"
#include "objects/missile.h"
#include "objects/objects.h"
#include "platform/alloc.h"
#include "platform/gvector.h"
#include "platform/random.h"
#include "platform/utils.h"
#include "render/frame.h"
#include "god/recorder.h"
#include "render/rndrcpit.h"
#include "render/rndrihad.h"

float FrameRateMin = 99.0f, FrameRateMax = 0.0f;

namespace {

// Rows of the world window above the cockpit panel.
constexpr int32_t kPanelTop320 = 164, kPanelTop640 = 328;

bool PanelShown() { return Gmst.displayFlag != 0 && View.view == 1; }

bool PlayerViewed() {
    const WorldObject* viewed = View.followed;
    return viewed == &ObjectList[0] && viewed->kind == KIND_PLAYER;
}

// Buffer, window, centre and focal length of this frame's screen.
void SetUpMainCamera(int32_t width, int32_t height) {
    if (!MainCamera) return;
    const CockpitXY centre = CockpitViewCentre();
    const bool small = width == 320;
    RendPub_SetCameraBuffer(MainCamera, width, height, Graphics.drawBuffer);
    const int32_t bottom = PanelShown() ? (small ? kPanelTop320 : kPanelTop640) : height - 1;
    RendPub_SetCameraWindow(MainCamera, 0, 0, width - 1, bottom);
    const int32_t scale = small ? 256 : 512;
    RendPub_SetCameraCentre(MainCamera, centre.x * scale, centre.y * scale);
    RendPub_SetCameraFocalShift(MainCamera, small ? 8 : 9);
}

// tutor's full-screen pictures cover the whole view; its first lesson shows
// no world, but the cockpit and the helmet display still show what the
// lesson asks about (the rotor, the height).
bool ViewShown() { return !(kTutorBuild && TutorialPictureShown()); }
bool WorldShown() { return ViewShown() && !(kTutorBuild && (gControlBlock.missionId & 0xFF) == 1); }

// "PFZ" while a priority fire zone is chosen with the radar as the sensor,
// "FCR" for the radar alone, else "TADS".
const char* SensorWord() {
    const PlayerSlot* player = PlayerSlotOf(&ObjectList[0]);
    const bool radar = player && player->detection && player->detection->sensorMode == 1;
    const PlayerCockpit* cockpit = player ? player->cockpit : nullptr;
    if (radar && cockpit && cockpit->pfzSelection != -1) return "PFZ";
    return radar ? "FCR" : "TADS";
}

// The pop-up message `id` cut to `limit` characters.
void MessageCut(char* out, int32_t size, int32_t id, int32_t limit) {
    const char* text = PopupMessageText(id);
    std::snprintf(out, static_cast<size_t>(size), "%.*s", static_cast<int>(limit), text ? text : "");
}

// The pop-up message `id` with the sensor word in it, then the viewed object's name.
void MessageWithSensor(char* out, int32_t size, int32_t id, const char* name) {
    const char* format = PopupMessageText(id);
    char formatted[128] = "";
    // The message is data: only its first %s takes the sensor word.
    const char* mark = format ? std::strstr(format, "%s") : nullptr;
    if (format && mark)
        std::snprintf(formatted, sizeof formatted, "%.*s%s%s", static_cast<int>(mark - format), format, SensorWord(),
                      mark + 2);
    else if (format)
        std::snprintf(formatted, sizeof formatted, "%s", format);
    std::snprintf(out, static_cast<size_t>(size), "%s%s", formatted, name);
}

// Words for the player that must not stop the flight (a recording that
// cannot go on): drawn over the view for a while.
char g_notice[256] = "";
int32_t g_noticeFrames = 0;

void ShowNotice(int32_t height) {
    if (g_noticeFrames <= 0 || !g_notice[0]) return;
    --g_noticeFrames;
    // Rows split at '^', over the middle of the view below the horizon.
    const int32_t y = height == 480 ? -300 : -150;
    PopupEdge(g_notice, 1, y, 0x000000, Graphics.font);
    ShowPopup(-1, g_notice, -1, 1, y, 0xAFAFAF, 0xFFFFFF, Graphics.font);
}

void ShowStatusLine(int32_t height) {
    char text[160];
    StatusLineText(text, sizeof text);
    if (!text[0] || PauseFlag) return;
    for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // White with no box over the world: a dark edge keeps it readable over cloud.
    const int32_t y = height == 480 ? -410 : -205;
    PopupEdge(text, 1, y, 0x000000, Graphics.font);
    ShowPopup(-1, text, -1, 1, y, 0xAFAFAF, 0xFFFFFF, Graphics.font);
}

void DrawDebugOverlay() {
    char line[96];
    std::snprintf(line, sizeof line, "%d, DEK: %d", static_cast<int>(MemFigures.totalFree),
                  static_cast<int>(RendPub_GetTextureHeapFree()));
    ScreenText(0, 0, line);
    const WorldObject& player = ObjectList[0];
    if (plyrmcon_InLandingZone(player.position.x, player.position.y, player.position.z)) ScreenText(115, 0, "FARP");
    if (TerritorySide == SIDE_ENEMY) ScreenText(150, 0, "ENEMY");
    if (const WorldObject* viewed = View.followed) {
        std::snprintf(line, sizeof line, "%.32s - %d", viewed->name, static_cast<int>(viewed - ObjectList));
        ScreenText(175, 0, line);
    }
    const double rate = FrameRate / 65536.0;
    std::snprintf(line, sizeof line, "FPS:  %2.3f -- %u", rate, RendPub_GetFrameNumber());
    ScreenText(0, 10, line);
}

// Projects a world point through the main camera; false when it lands off the screen.
bool Project(const FixVector& p, Point* out) {
    WorldToScreenFar(out, p.x, p.y, p.z, MainCamera);
    const int32_t w = Graphics.mode.width, h = Graphics.mode.height;
    return out->x >= 0 && out->x <= w && out->y >= 0 && out->y <= h;
}

void Edge(const Point* points, const bool* present, int a, int b, int32_t colour) {
    if (present[a] && present[b])
        PaneLine(Graphics.pane, points[a].x, points[a].y, points[b].x, points[b].y, 0, colour);
}

}  // namespace

void StatusLineText(char* out, int32_t size) {
    out[0] = '\0';
    const WorldObject* viewed = View.followed;
    if (!viewed || viewed->kind == KIND_FREE || View.view < 8 || View.view > 17) return;
    char name[33];
    std::snprintf(name, sizeof name, "%.32s", viewed->name);
    char head[96];
    switch (View.view) {
        case 8: MessageCut(out, size, 400, 79); break;
        case 9: MessageCut(out, size, 409, 79); break;
        case 11:
            if (viewed->kind != KIND_MISSILE) break;
            if (View.MissileCam && Object_GetTarget(viewed, 1, -1) != &ObjectList[0])
                MessageCut(out, size, 404, 47);
            else if (View.IncomingMissileCam)
                MessageCut(out, size, 405, 47);
            break;
        case 13:
            MessageCut(head, sizeof head, 407, 47);
            std::snprintf(out, static_cast<size_t>(size), "%s%s", head, name);
            break;
        case 14: MessageWithSensor(out, size, 408, name); break;
        case 15: MessageWithSensor(out, size, 402, name); break;
        case 16: MessageWithSensor(out, size, 403, name); break;
        case 17: MessageCut(out, size, 410, 79); break;
        default: break;
    }
}

void RenderFrame() {
    // The engine draws from the same generator as the simulation; putting it
    // back afterwards keeps the simulation's sequence whatever the view drew.
    const int32_t seed = LastRawRandom;
    if (!Graphics.window || !Graphics.pane) {
        GameSeed(static_cast<uint32_t>(seed));
        return;
    }
    AdvancePageRing();
    const int32_t width = Graphics.mode.width, height = Graphics.mode.height;
    SetUpMainCamera(width, height);

    if (ViewShown()) {
        const bool player = PlayerViewed();
        // The cockpit views leave the own model out (views 1 to 7).
        HideLaunchesInAirframe(&ObjectList[0], player && View.view >= 1 && View.view <= 7);
        if (!WorldShown()) PaneWipe(Graphics.pane, PaletteNearest(0));
        else if (MainCamera) RendPub_RenderCamera(MainCamera);
        if (player && View.view >= 1 && View.view <= 7)
            RenderCockpit();
        else
            InvalidateCockpit();
        // The recorder pane goes under the helmet display here and over
        // everything again at the end.
        DrawRecorderPane();
        if (player && View.view >= 1 && View.view <= 5) RenderIHADSS();
        // The countermeasure sprites and the tracers take their new places in the next frame.
        PlaceCountermeasureSprites();
        PlaceTracerObjects();
        if (DeveloperFlags[0]) DrawObjectBoxes();
        if (DeveloperFlags[1]) DrawLandingZones();
    }
    if (kTutorBuild) DrawTutorialOverlay();
    ShowStatusLine(height);
    ShowNotice(height);
    UpdateDebugStats();
    DrawRecorderPane();
    PresentFrame();
    GameSeed(static_cast<uint32_t>(seed));
}

void UpdateDebugStats() {
    if (!DebugSwitch()) return;
    const float rate = static_cast<float>(FrameRate * (1.0 / 65536.0));
    if (rate < FrameRateMin) FrameRateMin = rate;
    if (rate > FrameRateMax) FrameRateMax = rate;
    if (FrameRateMax > 1000.0f) FrameRateMax = 0.0f;

    MonoPrintf(0x70, 74, 0, "%0.2f", static_cast<double>(rate));
    MonoPrintf(0x70, 0, 0, "%d, DEK: %d", static_cast<int>(MemoryAvailable()),
               static_cast<int>(RendPub_GetTextureHeapFree()));
    const int32_t seconds = GameTime >> 16;
    const int32_t millis = static_cast<int32_t>((static_cast<int64_t>(GameTime & 0xFFFF) * 1000) >> 16);
    MonoPrintf(0x70, 50, 0, "TIME %d:%d:%d.%d", seconds / 3600, seconds / 60 % 60, seconds % 60, millis);
    const int16_t mode = Gmst.developerDisplay;
    if (mode >= 1 && mode <= 3) DrawDebugOverlay();
}

void DrawObjectBoxes() {
    if (!MainCamera || !Graphics.pane) return;
    const int32_t colour = PaletteNearest(0xFFFF7F);
    int32_t slot = 0;
    for (int32_t n = 0; n < ObjectCount && slot >= 0 && slot < kObjectSlots; ++n) {
        const WorldObject& o = ObjectList[slot];
        slot = o.next;
        if (o.kind < KIND_PLAYER || o.kind > KIND_JET) continue;
        const FixVector e = Object_GetExtents(&o);
        const FixVector corners[8] = {{e.x, e.y, e.z},   {e.x, -e.y, e.z},   {-e.x, -e.y, e.z},   {-e.x, e.y, e.z},
                                      {e.x, e.y, -e.z},  {e.x, -e.y, -e.z},  {-e.x, -e.y, -e.z},  {-e.x, e.y, -e.z}};
        Point points[8];
        bool present[8];
        for (int i = 0; i < 8; ++i) {
            FixVector p = VecAdd(VecBodyToWorld(corners[i], o.orientation), o.position);
            p.z += Object_GetBoxCentreZ(&o);
            present[i] = Project(p, &points[i]);
        }
        for (int i = 0; i < 3; ++i) {
            Edge(points, present, i, i + 1, colour);
            Edge(points, present, i + 4, i + 5, colour);
        }
        Edge(points, present, 3, 0, colour);
        Edge(points, present, 7, 4, colour);
        for (int i = 0; i < 4; ++i) Edge(points, present, i, i + 4, colour);
    }
}

void DrawLandingZones() {
    if (!MainCamera || !Graphics.pane) return;
    const int32_t colour = PaletteNearest(0xFFFF7F);
    for (const FarpZone& zone : aFarpList) {
        if (zone.x0 == -1) break;
        const int32_t z = GetGroundHeight(zone.x0, zone.y0) + 500;
        const FixVector corners[4] = {{zone.x0, zone.y0, z}, {zone.x1, zone.y0, z}, {zone.x1, zone.y1, z}, {zone.x0, zone.y1, z}};
        Point points[4];
        bool present[4];
        for (int i = 0; i < 4; ++i) present[i] = Project(corners[i], &points[i]);
        for (int i = 0; i < 4; ++i) Edge(points, present, i, (i + 1) % 4, colour);
    }
}

void PlaceTracerObjects() {
    for (TracerRecord& t : Tracers) {
        if (!t.weaponType || !t.renderObject) continue;
        RendPub_SetObjectOrientation(t.renderObject, static_cast<Angle16>(-(t.orientation.heading >> 16)),
                                     static_cast<Angle16>(-(t.orientation.pitch >> 16)),
                                     static_cast<Angle16>(t.orientation.roll >> 16));
        RendPub_SetObjectPosition(t.renderObject, t.position.x, t.position.y, t.position.z);
        RendPub_OrthonormalizeObject(t.renderObject);
    }
}

void PlaceCountermeasureSprites() {
    for (int32_t i = 0; i < kCountermeasureSlots; ++i) {
        const CountermeasureMovement* c = cmsrmcon_Slot(i);
        if (c->slotIndex == -1 || !c->sprite || !c->owner) continue;
        MoveBitmap(c->sprite, c->owner->position.x, c->owner->position.y, c->owner->position.z);
    }
}

void ShowFrameNotice(const char* text, int32_t frames) {
    std::snprintf(g_notice, sizeof g_notice, "%s", text ? text : "");
    for (char* p = g_notice; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    g_noticeFrames = frames;
}

void ResetFrameRenderer() {
    FrameRateMin = 99.0f;
    FrameRateMax = 0.0f;
    g_notice[0] = '\0';
    g_noticeFrames = 0;
}
