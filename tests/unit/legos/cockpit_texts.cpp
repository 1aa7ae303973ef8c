// The text tables the cockpit test entry loads, written apart from the
// cockpit headers (the text-table writer's record shares a name with the
// screen layer's table index).
#include <string>
#include <vector>

#include "platform/langtext_write.h"

bool CockpitMiscTextImage(std::string* image) {
    std::vector<TextTable> tables;
    for (const char* chunk : {"WPNM", "WINH", "DAMN", "RRNG", "ZOOM"}) tables.push_back({chunk, {{"ONE"}, {"TWO"}}});
    std::string error;
    return MiscTextImage({"English"}, tables, image, &error);
}
