// The input family: input.iff in the Campaign directory (command names,
// default keys, joystick buttons and settings, from the input layer's own
// builder) and onetime.dat in bin, the mark that the first-run options screen
// has been shown, so that a fresh tree starts straight into the mission.
#include <string>
#include <vector>

#include "input/keytable.h"
#include "platform/iffwrite.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

bool WriteInput(const Tree& tree, std::string* error) {
    const std::vector<uint8_t> data = BuildInputChunkData(DefaultInputContents());
    const std::string image =
        IffWriter().chunk("INPT", std::string(data.begin(), data.end())).chunk("END ", std::string()).image();
    return tree.Write(DataFile(DataDir::Campaign, "input.iff"), image, error) &&
           tree.Write("onetime.dat", std::string(), error);
}

const RegisterFamily kInput("input", WriteInput);

}  // namespace
}  // namespace mkworld
