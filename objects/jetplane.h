// Jet planes (kind 8).
#pragma once

#include "objects/objects.h"

int KillJet(JetSlot* slot);
