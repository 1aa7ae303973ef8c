// A fresh demo tree written by mkworld into a temporary folder, with the
// tree's bin folder as the working directory, as flight and tutor run in it;
// StartTerrain loads the tree's terrain as the engine's map, as the game's
// start-up does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/oa/iff/mdf.h"
#include "engine/render/systems.h"
#include "engine/terrain/tmap.h"
#include "platform/profile.h"
#include "tools/mkworld/palette.h"
#include "tests/support/tempdir.h"
#include "tools/mkworld/world.h"

class DemoTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mkworld::WriteWorld(dir_.path(), &error)) << error;
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_ = buf;
        ASSERT_EQ(chdir((dir_.path() + "/bin").c_str()), 0);
    }
    void TearDown() override {
        if (terrain_) {
            TMap::Shutdown();
            terrain_.reset();
        }
        if (chdir(old_.c_str()) != 0) std::abort();
    }
    void StartTerrain() {
        const std::string ini = std::string(mkworld::kEngineName) + ".ini";
        char name[128];
        GetPrivateProfileString("RendPub", "MDFFile", "", name, sizeof name, ini.c_str());
        terrain_ = std::make_unique<MDF>(name);
        terrain_->ReadDirectory();
        TerrainSystemInit(ini.c_str(), terrain_.get());
    }

    TempDir dir_{false};
    std::string old_;
    std::unique_ptr<MDF> terrain_;
};
