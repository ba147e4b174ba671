// The plug-in and save-state section registries.
#include <gtest/gtest.h>

#include <string>

#include "runtime/mod_registry.h"

namespace {

// Checks two registries: plug-ins tied to a code address, which must be enabled before they are
// called, and named save-state sections with save, load and optional validate functions. The stubs
// do no work; tests tell them apart by address, or by whether they return 1 for handled or 0 for
// declined. Both registries are global, so the fixture empties them before each test.
int handled(uint16_t) { return 1; }
int declined(uint16_t) { return 0; }
// The a and b versions behave alike and exist so that a test can see which pointer the registry
// holds.
uint32_t save_a(void*, uint32_t) { return 0; }
uint32_t save_b(void*, uint32_t) { return 0; }
int load_a(const void*, uint32_t) { return 1; }
int load_b(const void*, uint32_t) { return 1; }
int validate_a(const void*, uint32_t) { return 1; }

// The listener takes no arguments, so its calls have to be counted in a global.
int g_listener_calls = 0;
void listener() { ++g_listener_calls; }

// Starts each test with no plug-ins, no sections and a listener count of 0, so counts and indexes
// can be given as absolute numbers.
class Registry : public testing::Test {
protected:
    void SetUp() override {
        nes_mod_function_hooks_reset();
        nes_mod_savestate_hooks_reset();
        g_listener_calls = 0;
    }
};

TEST_F(Registry, PluginArgumentsAreChecked) {
    // 127 characters is the longest name accepted. A longer one is refused and not cut short,
    // which could make two names collide.
    EXPECT_EQ(nes_mod_register_function_entry_plugin(std::string(127, 'n').c_str(), 0x8000, handled), 1);
    EXPECT_EQ(nes_mod_register_function_entry_plugin(std::string(128, 'm').c_str(), 0x8000, handled), 0);
    EXPECT_EQ(nes_mod_register_function_entry_plugin("", 0x8000, handled), 0);
    EXPECT_EQ(nes_mod_register_function_entry_plugin(nullptr, 0x8000, handled), 0);
    EXPECT_EQ(nes_mod_register_function_entry_plugin("nofn", 0x8000, nullptr), 0);
    // The refused registrations above left no entry behind.
    EXPECT_EQ(nes_mod_function_hook_count(), 1);
    const char* name = nullptr;
    int enabled = -1;
    // Outputs the caller does not want may be null.
    ASSERT_TRUE(nes_mod_function_hook_at(0, &name, nullptr, &enabled, nullptr));
    EXPECT_EQ(std::string(name), std::string(127, 'n'));
    EXPECT_EQ(enabled, 0) << "a new plug-in starts disabled";
}

TEST_F(Registry, TableHoldsOneHundredTwentyEight) {
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(nes_mod_register_function_entry_plugin(("p" + std::to_string(i)).c_str(), 0x8000 + i, handled), 1);
    EXPECT_EQ(nes_mod_register_function_entry_plugin("p128", 0x9000, handled), 0);
    // A full table still accepts a registration it already holds, and the count stays at 128.
    EXPECT_EQ(nes_mod_register_function_entry_plugin("p5", 0x8005, handled), 1) << "identical re-registration";
    EXPECT_EQ(nes_mod_function_hook_count(), 128);
    EXPECT_FALSE(nes_mod_function_hook_at(128, nullptr, nullptr, nullptr, nullptr));
    // Indexes outside the table give false on both sides, so a caller can loop until the first
    // false.
    EXPECT_FALSE(nes_mod_function_hook_at(-1, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(Registry, ReRegisteringWithOtherDataKeepsTheFirst) {
    ASSERT_EQ(nes_mod_register_function_entry_plugin("x", 0x8100, handled), 1);
    // The name is the key. Another address or another function under the same name is refused, and
    // the first entry stays as it was.
    EXPECT_EQ(nes_mod_register_function_entry_plugin("x", 0x8200, handled), 0);
    EXPECT_EQ(nes_mod_register_function_entry_plugin("x", 0x8100, declined), 0);
    uint16_t address = 0;
    NesModFunctionFn fn = nullptr;
    ASSERT_TRUE(nes_mod_function_hook_at(0, nullptr, &address, nullptr, &fn));
    EXPECT_EQ(address, 0x8100);
    EXPECT_EQ(fn, &handled);
    EXPECT_EQ(nes_mod_function_hook_count(), 1);
}

TEST_F(Registry, ListenerHearsOnlyRealChanges) {
    nes_mod_register_function_entry_plugin("a", 0x8000, handled);
    nes_mod_register_function_entry_plugin("b", 0x8001, handled);
    // Set after the two registrations, so only the changes below are counted.
    nes_mod_function_hooks_set_listener(listener);

    EXPECT_EQ(nes_mod_set_function_hook_enabled("a", true), 1);
    // Enabling an enabled plug-in succeeds, because the name exists, but nothing changed and the
    // listener stays silent.
    EXPECT_EQ(nes_mod_set_function_hook_enabled("a", true), 1);
    EXPECT_EQ(g_listener_calls, 1);
    EXPECT_EQ(nes_mod_function_hooks_active(), 1);
    EXPECT_EQ(nes_mod_set_function_hook_enabled("b", true), 1);
    EXPECT_EQ(nes_mod_function_hooks_active(), 2);
    EXPECT_EQ(nes_mod_set_function_hook_enabled("a", false), 1);
    EXPECT_EQ(nes_mod_function_hooks_active(), 1);
    EXPECT_EQ(nes_mod_function_hook_enabled("a"), 0);
    EXPECT_EQ(nes_mod_function_hook_enabled("b"), 1);
    // a on, b on and a off make three changes.
    EXPECT_EQ(g_listener_calls, 3);

    // An unknown or null name returns 0 and does not notify.
    EXPECT_EQ(nes_mod_set_function_hook_enabled("missing", true), 0);
    EXPECT_EQ(nes_mod_set_function_hook_enabled(nullptr, true), 0);
    EXPECT_EQ(g_listener_calls, 3);

    nes_mod_disable_all_function_hooks();
    EXPECT_EQ(nes_mod_function_hooks_active(), 0);
    EXPECT_EQ(nes_mod_function_hook_enabled("b"), 0);
    // Nothing is enabled any more, yet this second call notifies as well: 3 + 2 = 5.
    nes_mod_disable_all_function_hooks();
    EXPECT_EQ(g_listener_calls, 5) << "disabling all always notifies";
}

TEST_F(Registry, FunctionEntryCallsEnabledPluginsAtThePc) {
    // Two plug-ins share $8000. The one that declines is registered first, so the test also shows
    // that declining does not keep the next one from being called.
    nes_mod_register_function_entry_plugin("no", 0x8000, declined);
    nes_mod_register_function_entry_plugin("yes", 0x8000, handled);
    nes_mod_register_function_entry_plugin("elsewhere", 0x9000, handled);
    EXPECT_EQ(nes_mod_function_entry(0x8000), 0) << "nothing enabled";
    nes_mod_set_function_hook_enabled("no", true);
    EXPECT_EQ(nes_mod_function_entry(0x8000), 0);
    nes_mod_set_function_hook_enabled("yes", true);
    EXPECT_EQ(nes_mod_function_entry(0x8000), 1);
    EXPECT_EQ(nes_mod_function_entry(0x9000), 0) << "disabled at its address";
    // Only the handled call counts as a hit; the times "no" ran and declined do not.
    EXPECT_EQ(nes_mod_function_hook_hits(), 1u);
}

TEST_F(Registry, SectionIdsAndCapacity) {
    // For section ids the limit is 63 characters. This section takes index 0.
    EXPECT_EQ(nes_mod_register_savestate_hook(std::string(63, 's').c_str(), save_a, load_a), 1);
    EXPECT_EQ(nes_mod_register_savestate_hook(std::string(64, 't').c_str(), save_a, load_a), 0);
    EXPECT_EQ(nes_mod_register_savestate_hook("", save_a, load_a), 0);
    EXPECT_EQ(nes_mod_register_savestate_hook("x", nullptr, load_a), 0);
    EXPECT_EQ(nes_mod_register_savestate_hook("x", save_a, nullptr), 0);
    // Fifteen more fill the 16 slots, with "s1" at index 1 and so on.
    for (int i = 1; i < 16; ++i)
        ASSERT_EQ(nes_mod_register_savestate_hook(("s" + std::to_string(i)).c_str(), save_a, load_a), 1);
    EXPECT_EQ(nes_mod_register_savestate_hook("seventeenth", save_a, load_a), 0);
    EXPECT_EQ(nes_mod_register_savestate_hook("s3", save_b, load_b), 1) << "replacing works when full";
    EXPECT_EQ(nes_mod_savestate_hook_count(), 16);
    EXPECT_EQ(nes_mod_savestate_hook_id_at(-1), nullptr);
    EXPECT_EQ(nes_mod_savestate_hook_id_at(16), nullptr);
    EXPECT_EQ(nes_mod_savestate_hook_get_at(16), nullptr);
    // The replaced section kept its place, so replacing does not change the order of the sections.
    EXPECT_STREQ(nes_mod_savestate_hook_id_at(3), "s3");
}

TEST_F(Registry, ReRegisteringASectionKeepsItsValidator) {
    ASSERT_EQ(nes_mod_register_savestate_hook("game", save_a, load_a), 1);
    // A validator can only be attached to a section that is already registered, and it must not be
    // null.
    EXPECT_EQ(nes_mod_register_savestate_validator("other", validate_a), 0);
    EXPECT_EQ(nes_mod_register_savestate_validator("game", nullptr), 0);
    EXPECT_EQ(nes_mod_savestate_hook_validate_at(0), nullptr);
    ASSERT_EQ(nes_mod_register_savestate_validator("game", validate_a), 1);
    // Registering again swaps the save and load functions in place; the validator was set
    // separately and stays.
    ASSERT_EQ(nes_mod_register_savestate_hook("game", save_b, load_b), 1);
    EXPECT_EQ(nes_mod_savestate_hook_get_at(0), &save_b);
    // Finds the load function by id, and null means that no section has that id.
    EXPECT_EQ(nes_mod_savestate_hook_find_set("game"), &load_b);
    EXPECT_EQ(nes_mod_savestate_hook_validate_at(0), &validate_a);
    EXPECT_EQ(nes_mod_savestate_hook_find_set("none"), nullptr);
    EXPECT_EQ(nes_mod_savestate_hook_count(), 1);
}

}  // namespace
