// Ground objects: inanimate (kind 4), stationary (kind 5) and mobile (kind 6).
#pragma once

#include "objects/objects.h"

// These always end with the object destroyed.
int KillInanimateObject(InanimateSlot* slot);
int KillStationaryObject(StationarySlot* slot);
int KillMobileObject(MobileSlot* slot);
