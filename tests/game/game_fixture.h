// What the game layer's tests share: the stand-in image powered on as a
// session powers it on, and the game layer back at its start values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace gametest {

// Loads the stand-in image (written by the build) and powers it on; its
// index, linked into the test program, declares the game's hook sites.
bool load_standin();

// The game layer's variables, the render service and the width back at
// their start values; the first request of the record has run once, with
// XDG_DATA_HOME in the build tree. No achievement file is written until a
// test names one.
void reset_game();

// The plug-in registered under this name, or null.
using Handler = int (*)(uint16_t pc);
Handler plugin(const std::string& name);

class GameTest : public testing::Test {
protected:
    void SetUp() override {
        reset_game();
        ASSERT_TRUE(load_standin());
    }
};

}  // namespace gametest
