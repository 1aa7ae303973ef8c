// The file catalog, resident and read at each lookup, with lookups of the
// names its own records hold and of one it does not.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/catalog.h"
#include "platform/pellick.h"
#include "platform/stream.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("fuzz.cat", data, size);
    std::vector<std::string> names{"none.dat", "..\\data\\x.iff"};
    for (size_t at = 0; at + kCatalogRecordSize <= size && names.size() < 6; at += kCatalogRecordSize) {
        CatalogRecord r;
        CatalogDecodeRecord(data + at, &r);
        names.emplace_back(r.name);
    }
    for (int resident : {1, 0}) {
        fuzz::Run([&] {
            if (!CatalogOpen("fuzz.cat", resident)) return;
            for (const std::string& n : names) {
                CatalogRecord r;
                CatalogLookup(&r, n.c_str());
                char path[80];
                CatalogResolve(path, sizeof path, n.c_str());
            }
        }, [] {
            PellickTreeCloseAll();
            CatalogClose();
        });
    }
    return 0;
}
