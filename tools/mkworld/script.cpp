// demo.kin in bin: the input script kn hands a headless run when the user
// gives none. Nobody is at the controls, so the helicopter stays on its pad;
// the script lets one minute of game time pass and then asks to quit, as the
// window's close button would, so that an unattended run ends by itself.
#include <string>

#include "god/frameloop.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

constexpr int32_t kSeconds = 60;
// A pass of the unhurried headless clock lasts the shortest frame: 12 ticks
// of 240 Hz, 3276 units of game time.
constexpr int64_t kUnitsPerPass = static_cast<int64_t>(kMinFrameTicks) * 65536 / kFrameTickHz;
constexpr int64_t kPasses = (kSeconds * 65536LL + kUnitsPerPass - 1) / kUnitsPerPass;

bool WriteScript(const Tree& tree, std::string* error) {
    const std::string script = "# Fly the demo mission for one minute of game time, then quit.\n"
                               "frame " + std::to_string(kPasses) + " quit\n";
    return tree.Write("demo.kin", script, error);
}

const RegisterFamily kScript("script", WriteScript);

}  // namespace
}  // namespace mkworld
