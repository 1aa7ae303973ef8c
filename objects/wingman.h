// The wingman (kind 2).
#pragma once

#include "objects/objects.h"

int KillWingman(HeliSlot* slot);
