// Menu services for tests: a stand-in for the window's menu that keeps a
// few settings, counts what the game layer asks of it and can be opened.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "runtime/menu_services.h"

namespace gametest {

struct FakeMenu {
    std::map<std::string, int32_t> settings;                    // keys the menu answers, with their values
    std::map<std::string, std::pair<int32_t, int32_t>> ranges;  // refused outside
    bool open = false;
    int toggles = 0, saves = 0, controls = 0, browser = 0, loads = 0, quits = 0, card_drops = 0;
};

// Installs the fake (emptied) as the menu services; uninstall_fake_menu()
// removes it.
FakeMenu& install_fake_menu();
void uninstall_fake_menu();

}  // namespace gametest
