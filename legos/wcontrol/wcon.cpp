#include "legos/wcontrol/wcon.h"

#include <cstring>

char LoadoutCodes[kLoadoutCount][5];

void wcon_Init() {
    static const char* const kCodes[kLoadoutCount] = {"PHXY", "PFXY", "PFHY", "PFFY", "PHHY",
                                                      "PHXS", "PFXS", "PFHS", "PFFS", "PHHS"};
    for (int i = 0; i < kLoadoutCount; ++i) std::memcpy(LoadoutCodes[i], kCodes[i], 5);
}
