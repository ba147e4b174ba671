// The "borvik.presentation" save-state section: its record, its validator
// and its load; and whole save states of the stand-in that carry it and the
// achievement attempt's section.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "achievements.h"
#include "cart/cart_record.h"
#include "game_fixture.h"
#include "game_layer.h"
#include "game_state.h"
#include "machine/machine.h"
#include "runtime/host_display.h"
#include "runtime/mod_api.h"
#include "runtime/run.h"
#include "runtime/state.h"

namespace {

using namespace borvik;
using gametest::GameTest;

// A section of `length` bytes: the version, then the fields in order
// (boss_presentation, boss_rush, boss_entry_pending, selected_world,
// selected_level, pending_level, reset_queued, boot_frame, zephyr_mode).
std::vector<uint8_t> section(uint32_t length, uint32_t version, std::vector<int32_t> fields) {
    // Fields left out stay zero, and a field that would not fit whole is dropped. With {0, 0, 0,
    // 2, 5} the world 2 lands at byte 16 and the level 5 at byte 20, since the version takes bytes
    // 0 to 3.
    std::vector<uint8_t> out(length, 0);
    fields.insert(fields.begin(), static_cast<int32_t>(version));
    // Each word is written low byte first whatever the host's own order: 0x12345 becomes 45 23 01
    // 00.
    for (size_t k = 0; k < fields.size() && 4 * k + 4 <= length; ++k)
        for (int b = 0; b < 4; ++b) out[4 * k + b] = static_cast<uint8_t>(static_cast<uint32_t>(fields[k]) >> (8 * b));
    return out;
}

// Length and version must agree: 36 bytes is version 1 (the version and eight fields), 40 bytes is
// version 2, which adds zephyr_mode at the end. A record of the right shape is still refused for
// its world.
TEST(PresentationSection, Validator) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int valid;
    } cases[] = {
        {"36 bytes, version 1", section(36, 1, {0, 0, 0, 2, 5}), 1},
        {"40 bytes, version 2", section(40, 2, {0, 0, 0, 4, 30, 0, 0, 0, 1}), 1},
        {"36 bytes, version 2", section(36, 2, {}), 0},
        {"40 bytes, version 1", section(40, 1, {}), 0},
        {"world 7", section(40, 2, {0, 0, 0, 7, 1}), 0},
        {"world -1", section(36, 1, {0, 0, 0, -1, 1}), 0},
        {"39 bytes", section(39, 2, {}), 0},
        {"44 bytes, version 2", section(44, 2, {}), 0},
        {"no bytes", {}, 0},
    };
    for (const Case& c : cases) {
        const uint8_t none = 0;
        const void* p = c.data.empty() ? &none : c.data.data();
        EXPECT_EQ(borvik_state_validate(p, static_cast<uint32_t>(c.data.size())), c.valid) << c.what;
    }
    EXPECT_EQ(borvik_state_validate(nullptr, 0), 1) << "absent";
    EXPECT_EQ(borvik_state_validate(nullptr, 40), 0) << "a length without data";
}

TEST(PresentationSection, Save) {
    reset_variables();
    boss_presentation = 3;
    boss_rush = 1;
    boss_entry_pending = 1;
    selected_world = 2;
    selected_level = 16;
    pending_level = 1;
    reset_queued = 0;
    boot_frame = 0x12345;
    zephyr_mode = 1;
    uint8_t buf[64];
    // The fill pattern shows which bytes were written: none when the buffer is one byte short, and
    // none past the fortieth on success.
    std::memset(buf, 0xAA, sizeof buf);
    EXPECT_EQ(borvik_state_get(buf, 39), UINT32_MAX);
    EXPECT_EQ(buf[0], 0xAA);
    ASSERT_EQ(borvik_state_get(buf, 40), 40u);
    const std::vector<uint8_t> want = section(40, 2, {3, 1, 1, 2, 16, 1, 0, 0x12345, 1});
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 40), want);
    EXPECT_EQ(buf[40], 0xAA);
}

TEST_F(GameTest, LoadTakesTheRecordAndForcesTheStandardMode) {
    // A version 2 record: every field taken but the game mode.
    hw_cart.prg_data[0x17ABE] = 129;  // the alternate byte
    invincibility = 1;
    borvik_bezel_enabled = 1;
    // These start nonzero so that the zeros expected after the load can only come from the load
    // itself.
    have_water = toy_water_ready = 1;
    uncertain_frames = 3;
    ziz_mod_poke(0x00B1, 0xFF);
    std::vector<uint8_t> r = section(40, 2, {2, 1, 1, 3, 9, 1, 1, 77, 1});
    ASSERT_EQ(borvik_state_set(r.data(), 40), 1);
    EXPECT_EQ(boss_presentation, 2);
    EXPECT_EQ(boss_rush, 1);
    EXPECT_EQ(boss_entry_pending, 1);
    EXPECT_EQ(selected_world, 3);
    EXPECT_EQ(selected_level, 9);
    EXPECT_EQ(pending_level, 1);
    EXPECT_EQ(reset_queued, 1);
    EXPECT_EQ(boot_frame, 77);
    EXPECT_EQ(zephyr_mode + selected_zephyr, 0);
    // The load also puts the cartridge byte back to its standard value, so the ROM data agrees
    // with the mode just forced.
    EXPECT_EQ(hw_cart.prg_data[0x17ABE], 195);
    // 0xFF became 0xFD: bit 1 alone was cleared and the other bits were kept.
    EXPECT_EQ(ziz_mod_peek(0x00B1), 0xFD);
    EXPECT_EQ(borvik_bezel_enabled, 0);
    EXPECT_EQ(have_water + toy_water_ready + uncertain_frames, 0);

    // A level beyond its world's limit comes back within it.
    struct Level {
        int world, level, taken;
    } levels[] = {{2, 17, 16}, {2, 1000, 16}, {4, 30, 30}, {0, 0, 1}, {1, -5, 1}};
    // The level is brought into range rather than refused: 1000 in world 2 becomes 16, and 0 or -5
    // becomes 1. These are version 1 records, so the shorter form is loaded here too.
    for (const Level& l : levels) {
        r = section(36, 1, {0, 0, 0, l.world, l.level});
        ASSERT_EQ(borvik_state_set(r.data(), 36), 1);
        EXPECT_EQ(selected_level, l.taken) << l.world << ":" << l.level;
    }

    // Absent: everything zero but the level, which is the first.
    ASSERT_EQ(borvik_state_set(nullptr, 0), 1);
    EXPECT_EQ(boss_presentation + boss_rush + boss_entry_pending + selected_world + pending_level + reset_queued +
                  boot_frame,
              0);
    EXPECT_EQ(selected_level, 1);

    // Refused: nothing taken, but the bezel still goes with widescreen on.
    selected_world = 1;
    borvik_bezel_enabled = 1;
    // Two separate grounds for refusal: here the length does not match the version, and below a
    // well-formed record names world 9.
    r = section(36, 2, {0, 0, 0, 3, 3});
    EXPECT_EQ(borvik_state_set(r.data(), 36), 0);
    EXPECT_EQ(selected_world, 1);
    EXPECT_EQ(borvik_bezel_enabled, 0);
    r = section(40, 2, {0, 0, 0, 9, 3});
    EXPECT_EQ(borvik_state_set(r.data(), 40), 0);
    EXPECT_EQ(selected_world, 1);
}

// Returns the saved state, or an empty vector when the save is refused; the message is overwritten
// either way.
std::vector<uint8_t> save_state(std::string* message) {
    uint8_t* buf = nullptr;
    size_t len = 0;
    char text[200] = "";
    const bool ok = ziz_state_save(&buf, &len, text, sizeof text);
    *message = text;
    std::vector<uint8_t> out;
    if (ok) out.assign(buf, buf + len);
    // The caller owns the buffer. After a refusal that left it null, free does nothing.
    std::free(buf);
    return out;
}

// Both game sections: the presentation and the achievement attempt.
TEST_F(GameTest, WholeStatesCarryTheSection) {
    for (int f = 0; f < 3; ++f) ziz_run_frame();
    selected_world = 3;
    selected_level = 7;
    pending_level = 1;
    boot_frame = 44;
    boss_presentation = 2;
    // Seventeen bits set, so storing this in 16 bits would lose the top one.
    achievement_attempt.world_levels[1] = 0x1FFFF;
    achievement_attempt.spins_dodged = 12;
    std::string message;
    const std::vector<uint8_t> state = save_state(&message);
    ASSERT_FALSE(state.empty()) << message;
    const uint64_t mem = ziz_mem_state_hash();

    // Moves the machine on and clears the variables, so the values checked below must come from
    // the loaded state.
    ziz_run_frame();
    reset_variables();
    char text[200] = "";
    ASSERT_TRUE(ziz_state_load(state.data(), state.size(), text, sizeof text)) << text;
    EXPECT_EQ(ziz_mem_state_hash(), mem);
    EXPECT_EQ(selected_world, 3);
    EXPECT_EQ(selected_level, 7);
    EXPECT_EQ(pending_level, 1);
    EXPECT_EQ(boot_frame, 44);
    EXPECT_EQ(boss_presentation, 2);
    EXPECT_EQ(achievement_attempt.world_levels[1], 0x1FFFFu);
    EXPECT_EQ(achievement_attempt.spins_dodged, 12u);
    // Not set by this test: 255 is the value a fresh attempt starts with, and it comes back as
    // well.
    EXPECT_EQ(achievement_attempt.level_world, 255u);

    // A section naming an unknown world refuses the whole state.
    selected_world = 7;
    // Saving does not check the world, which is how a state with world 7 can be made at all; the
    // check comes on load.
    const std::vector<uint8_t> foreign = save_state(&message);
    ASSERT_FALSE(foreign.empty()) << message;
    // A world different from the saved 7, and a further frame, so that a partial load would show
    // in the variable or in the memory hash.
    selected_world = 1;
    ziz_run_frame();
    const uint64_t before = ziz_mem_state_hash();
    EXPECT_FALSE(ziz_state_load(foreign.data(), foreign.size(), text, sizeof text));
    EXPECT_STREQ(text, "mod state 'borvik.presentation' is incompatible; nothing loaded");
    EXPECT_EQ(ziz_mem_state_hash(), before);
    EXPECT_EQ(selected_world, 1);

    // No save states in a hardcore run, not even one that ended.
    hardcore_status = 2;
    EXPECT_TRUE(save_state(&message).empty());
    EXPECT_EQ(message, "Save/load states are disabled in this hardcore run");
    // This same state loaded above, so the refusal comes from the hardcore status and not from its
    // contents.
    EXPECT_FALSE(ziz_state_load(state.data(), state.size(), text, sizeof text));
}

}  // namespace
