// Interim entry points that the start-up and the frame loop call in modules
// not built yet (sound, the frame renderer and engine start-up, cockpit,
// mouse, pop-ups, the map, the mission set-up and load, the
// input step). Each does the least its caller relies on; god/startup_standins.cpp
// says which module replaces it. When a module lands, its declaration here goes
// and its own header is included instead.
#pragma once

#include <cstdint>

#include "platform/gvector.h"
#include "render/rndrcpit.h"
#include "render/rndrihad.h"
#include "render/pnvs.h"

struct WorldObject;

