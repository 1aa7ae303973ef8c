// Countermeasures (kind 9): chaff and flares.
#pragma once

#include "objects/objects.h"

int KillCountermeasure(CountermeasureSlot* slot);
