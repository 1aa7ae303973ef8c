#include <cstdio>

#include "god/build.h"
#include "host/host.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    host::CurrentBackend();
    std::printf("%s: the mission start-up is not built yet.\n", kProgramName);
    return 0;
}
