/*
 * Forwards the game layer's menu requests to one process-wide table of function pointers. The
 * installer replaces the table as a whole, so a slot left null also drops the function an earlier
 * install put there. Each forwarder tests its own slot before calling through it.
 */
#include "runtime/menu_services.h"

namespace {

ZizMenuServices s_services{};

}  // namespace

void ziz_menu_services_install(const ZizMenuServices* services) {
    s_services = services ? *services : ZizMenuServices{};
}

bool ziz_menu_setting_get(const char* key, int32_t* value) {
    // With no getter installed, *value is left unwritten, so callers must check the result before
    // using it.
    return s_services.setting_get && s_services.setting_get(key, value);
}

bool ziz_menu_setting_set(const char* key, int32_t value) {
    return s_services.setting_set && s_services.setting_set(key, value);
}

void ziz_menu_save_settings() {
    if (s_services.save_settings) s_services.save_settings();
}

bool ziz_menu_is_open() { return s_services.menu_open && s_services.menu_open(); }

void ziz_menu_toggle() {
    if (s_services.toggle_menu) s_services.toggle_menu();
}

void ziz_menu_open_controls() {
    if (s_services.open_controls) s_services.open_controls();
}

void ziz_menu_open_achievements() {
    if (s_services.open_achievements) s_services.open_achievements();
}

bool ziz_menu_load_save_state() { return s_services.load_save_state && s_services.load_save_state(); }

void ziz_menu_quit() {
    if (s_services.quit) s_services.quit();
}

void ziz_menu_achievement(const char* title, const char* description, int points) {
    if (s_services.achievement) s_services.achievement(title, description, points);
}
