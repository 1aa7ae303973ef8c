#include <cctype>
#include <cstdio>

#include "god/build.h"
#include "host/host.h"
#include "platform/profile.h"
#include "platform/utils.h"

namespace {

// The launcher's mark in any letter case, as a developer may type it.
bool BeginsWithNull(const char* argument) {
    const char mark[] = "NULL";
    for (int i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(argument[i])) != mark[i]) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    host::CurrentBackend();

    // Only the launcher may start a mission; a developer build with the
    // debug switch may be started by hand.
    const int32_t debug = GetPrivateProfileInt("Backdoors", "FullOnFlightModel", 0, "zq.ini");
    SetDebugSwitch(debug);
    if (debug == 0) {
        CheckLauncherStart(argc > 1 ? argv[1] : nullptr);
        argv[1] = argv[0];
        ++argv;
        --argc;
    } else if (argc > 1 && BeginsWithNull(argv[1])) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    (void)argc;
    (void)argv;

    std::printf("%s: the mission start-up is not built yet.\n", kProgramName);
    return 0;
}
