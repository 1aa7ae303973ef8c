// The TADS page: the sight's own picture, rendered by the engine through a
// second camera into a 144 x 144 window, recoloured and copied into the MFD,
// with the sight symbology over it; and the heading tape it shares with the
// FCR page.
#pragma once

#include <cstdint>

struct PlayerCockpit;
struct WorldObject;
class RenderCamera;
struct Window;

constexpr int32_t kTadsWindowSize = 144;

// The sight's position and angles from the player, its target and the zoom.
void UpdateTADSSight(PlayerCockpit* c, const WorldObject* player);
void DrawTADSPage(PlayerCockpit* c);
// The tape under the top of the MFD, centred on centreX (MFD units): the
// sight's heading when useSight, else the helmet display's heading. It keeps
// a blank unit off the page's title (drawn at the page's title place).
void DrawHeadingTape(int32_t centreX, const PlayerCockpit* c, int32_t useSight, const char* title);
// The sight box of the TADS and FCR pages about the second symbol position.
void DrawSightBox(const PlayerCockpit* c);
// a / b to the nearest whole number; 0 when b is (nearly) 0.
int32_t RoundDiv(int32_t a, int32_t b);
// The sight camera and its window (null before the cockpit renderer starts).
RenderCamera* TadsCamera();
Window* TadsWindow();
