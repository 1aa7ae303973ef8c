// A fresh demo tree written by mkworld into a temporary folder, with the
// tree's bin folder as the working directory, as flight and tutor run in it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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
        if (chdir(old_.c_str()) != 0) std::abort();
    }

    TempDir dir_{false};
    std::string old_;
};
