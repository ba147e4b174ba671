/*
 * One static FakeMenu stands behind the whole service table: the functions read or change it, and
 * a test sees the effects through the reference install_fake_menu() returns. Each install
 * overwrites that same object, so settings, ranges and counts left by an earlier test are gone.
 */
#include "menu_test_services.h"

namespace gametest {
namespace {

FakeMenu s_menu;

bool get(const char* key, int32_t* value) {
    const auto it = s_menu.settings.find(key);
    if (it == s_menu.settings.end()) return false;
    *value = it->second;
    return true;
}

// Like the window's menu: a change it accepts is saved at once.
bool set(const char* key, int32_t value) {
    const auto it = s_menu.settings.find(key);
    if (it == s_menu.settings.end()) return false;
    const auto range = s_menu.ranges.find(key);
    // Both bounds are accepted values, and a key without a range takes any value.
    if (range != s_menu.ranges.end() && (value < range->second.first || value > range->second.second)) return false;
    it->second = value;
    ++s_menu.saves;
    return true;
}

const ZizMenuServices kServices = {
    get,
    set,
    [] { ++s_menu.saves; },
    [] { return s_menu.open; },
    [] {
        ++s_menu.toggles;
        s_menu.open = !s_menu.open;
    },
    [] { ++s_menu.controls; },
    [] { ++s_menu.browser; },
    [] { return ++s_menu.loads, true; },
    [] { ++s_menu.quits; },
    [](const char* title, const char*, int) {
        // Only a call with a null title is counted.
        if (!title) ++s_menu.card_drops;
    },
};

}  // namespace

FakeMenu& install_fake_menu() {
    s_menu = FakeMenu{};
    ziz_menu_services_install(&kServices);
    return s_menu;
}

void uninstall_fake_menu() { ziz_menu_services_install(nullptr); }

}  // namespace gametest
