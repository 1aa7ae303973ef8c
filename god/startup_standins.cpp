// Interim definitions of what the start-up and the frame loop call in modules
// that are not built yet. Each does the least its caller relies on and names
// the module that replaces it; the run is real up to these edges.
#include "god/startup_standins.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/rendpub.h"
#include "god/build.h"
#include "engine/render/errors.h"
#include "god/cntrl.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "graphics/fill.h"
#include "graphics/screen.h"
#include "god/startup.h"
#include "graphics/video.h"
#include "graphics/window.h"
#include "host/host.h"
#include "input/keyboard.h"
#include "input/keytable.h"
#include "platform/alloc.h"
#include "platform/dos.h"
#include "platform/ferror.h"
#include "platform/langtext.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "platform/utils.h"
#include "render/frame.h"

