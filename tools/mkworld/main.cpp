// mkworld DIR: writes the demo tree, DIR/bin (the programs' working directory)
// and DIR/data, from the families of data files registered by the other
// sources of this folder.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/mkworld/world.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: mkworld DIR\n"
                 "Writes the demo data tree: DIR/bin holds the settings files and error.iff and is the\n"
                 "working directory of flight and tutor; DIR/data holds the data files.\n"
                 "Families of files written:");
    for (const mkworld::Family& f : mkworld::Families()) std::fprintf(out, " %s", f.name);
    std::fprintf(out, "\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return kExitOk;
    }
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        Usage(stderr);
        return kExitUsage;
    }
    // Past the file-size limit a write fails with its reason, which is told,
    // instead of the limit's signal killing mkworld without a word.
    signal(SIGXFSZ, SIG_IGN);
    std::string error;
    if (!mkworld::WriteWorldWhole(argv[1], &error)) {
        std::fprintf(stderr, "mkworld: %s; no tree was written at %s\n", error.c_str(), argv[1]);
        return kExitFailed;
    }
    return kExitOk;
}
