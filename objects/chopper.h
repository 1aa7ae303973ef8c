// AI helicopters (kind 3).
#pragma once

#include "objects/objects.h"

int KillHelicopter(HeliSlot* slot);
