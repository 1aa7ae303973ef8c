// The view system's shared rules: the placements of a view offset, the ground
// pitch limit, the zoom distance and the entries into the cockpit, outside and
// free views. The camera's frame step and the view commands both use them.
#pragma once

#include <cstdint>

#include "god/camera.h"
#include "platform/gvector.h"

// 1.1, the factor of one zoom step.
constexpr Fixed kZoomFactor = 0x11999;
// The eye in the cockpit: forwards of and above the helicopter's origin.
constexpr FixVector kCockpitOffset{0, 401, 78};

// The player: object-list entry 0.
WorldObject* ViewPlayer();
// Something a view can be built around: present, alive and not scenery.
bool ViewFollowable(const WorldObject* o);
int32_t ViewObjectSize(const WorldObject* o, ViewSize size);
void SetPlayerModelVisible(int flag);

// Near the ground an outside view may not look up: a nose-up pitch becomes
// level, one beyond straight down stays just above it.
Angle GroundPitchLimit(FixVector reference, Angle pitch);
// The offset tilted by the pitch, then turned by the heading, from `reference`.
FixVector PitchedPlacement(FixVector reference, FixVector offset, Angle pitch, Angle heading);
FixVector FlatPlacement(FixVector reference, FixVector offset, Angle heading);

// Entering cockpit view v (1..7), with the player's model hidden.
void CockpitEntry(uint8_t view);
// What a view command does when it finds nothing to show: the cockpit.
void ViewFallback();
// Mutes speech when leaving the cockpit views; it comes back with them.
void LeaveCockpitSpeech();
