// The mission's objectives as the player is told them in flight: whether a
// unit is one the mission still needs destroyed, and how many such kills
// remain. Both read the last frame's evaluation of the mission's FLOW.
#pragma once

#include <cstdint>

struct WorldObject;

// o is a unit of a group whose required objective is still unmet.
bool ObjectiveUnit(const WorldObject* o);

// The kills the mission's required objectives still need, counted over the
// groups the mission placed units of: 0 once all are met; -1 when the
// mission has no such objective (a lesson's is met by its script).
int32_t ObjectivesLeft();
