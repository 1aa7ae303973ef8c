// Shared set-up for the catalog and archive-tree tests: a temporary working
// directory and the module state of both put back to a fresh run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/alloc.h"
#include "platform/catalog.h"
#include "platform/pellick.h"
#include "platform/stream.h"
#include "tests/support/tempdir.h"

inline void ResetFileSources() {
    PellickTreeCloseAll();
    CatalogClose();
    CDSetDriveLetters(nullptr, 0);
    CatalogSetCDCount(1);
    CatalogSetIDName("CD%02d");
    CDRequestor = nullptr;
    PellickDebug = 0;
    LocatorArchiveFind = nullptr;
    LocatorArchiveRead = nullptr;
    LocatorCatalogResolve = nullptr;
}

class FileSources : public ::testing::Test {
protected:
    void SetUp() override { ResetFileSources(); }
    void TearDown() override { ResetFileSources(); }

    // Loads a file through the locator; "" when it fails.
    static std::string Load(const char* name) {
        void* block = nullptr;
        if (!LoadWholeFileAlloc(&block, name)) return "";
        std::string bytes(static_cast<const char*>(block), LastLoadedSize);
        FreeNamed(block, name);
        return bytes;
    }

    TempDir dir_;
};
