// The folders of the tree: bin and every data directory the settings name,
// so that each [Path] entry points at a folder that exists even before a
// family puts files into it.
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

bool WriteLayout(const Tree& tree, std::string* error) {
    if (!tree.MakeDir(".", error)) return false;
    for (const DataPath& p : DataPaths())
        if (!tree.MakeDir(p.path, error)) return false;
    return true;
}

const RegisterFamily kLayout("layout", WriteLayout);

}  // namespace
}  // namespace mkworld
