// The game's host-extras record and the start-up that its first request runs.
#include <cstdio>

#include "achievements.h"
#include "game_layer.h"
#include "game_state.h"
#include "menu_items.h"
#include "title_menu.h"
#include "runtime/mod_registry.h"

namespace borvik {
namespace {

bool s_registered = false;

void register_plugins(const RulePlugin* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        nes_mod_register_function_entry_plugin(rows[i].name, rows[i].address, rows[i].handler);
        nes_mod_set_function_hook_enabled(rows[i].name, true);
    }
}

constexpr uint16_t achievement_sites[] = {0x8252, 0x8167, 0x8351, 0x852C, 0x98DA, 0xA1BA,
                                         0xB651, 0xAC26, 0xBBCC, 0xB6C2, 0xB78F, 0xA8F0};

// Registration failures (a full registry, a name taken with another site)
// are not checked: such a plug-in simply never fires. The offline
// achievements start ahead of the rule plug-ins: their file, their attempt,
// their save-state section and their twelve event plug-ins.
void start_up() {
    achievement_load();
    achievement_attempt_restart();
    nes_mod_register_savestate_hook("borvik.achievement-attempt", achievement_state_get, achievement_state_set);
    nes_mod_register_savestate_validator("borvik.achievement-attempt", achievement_state_validate);
    unsigned event = 0;
    for (uint16_t site : achievement_sites) {
        char name[64];
        std::snprintf(name, sizeof name, "borvik.achievement.event-%u", event++);
        nes_mod_register_function_entry_plugin(name, site, achievement_hook);
        nes_mod_set_function_hook_enabled(name, true);
    }
    register_plugins(rule_plugins_first, rule_plugins_first_count);
    nes_mod_register_savestate_hook("borvik.presentation", borvik_state_get, borvik_state_set);
    nes_mod_register_savestate_validator("borvik.presentation", borvik_state_validate);
    register_plugins(rule_plugins_second, rule_plugins_second_count);
}

constexpr ZizHostExtras s_record = {
    .user = nullptr,
    .present = title_menu_present,
    .view_modes = 7,
    .get_mode = get_mode,
    .set_mode = set_mode,
    .items = items,
    .item_count = kItemCount,
    .item_callbacks = &callbacks,
    .load_setting = load_setting,
    .save_setting = save_setting,
    .power_on = power_on,
    .frame_begin = level_frame,
    .frame_end = capture_frame,
    .options = level_options,
    .option_count = kOptionCount,
    .apply_option = level_option,
    .tcp_starting = nullptr,
    .assists_allowed = assists_allowed,
    .reserved = nullptr,
};

}  // namespace

}  // namespace borvik

const ZizHostExtras* ziz_host_extras() {
    if (!borvik::s_registered) {
        borvik::s_registered = true;
        borvik::start_up();
    }
    return &borvik::s_record;
}
