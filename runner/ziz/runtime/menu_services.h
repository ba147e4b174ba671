// The in-game menu's services as the game layer reaches them. The window
// installs its menu's functions while it runs; before that, after it and in
// headless runs none are installed, and every call answers as if no menu
// existed: reads and sets fail, queries are false, the rest does nothing.
#pragma once

#include <cstdint>

struct ZizMenuServices {
    bool (*setting_get)(const char* key, int32_t* value);  // the menu's value of a row key
    bool (*setting_set)(const char* key, int32_t value);   // sets, applies and saves the settings when accepted
    void (*save_settings)();
    bool (*menu_open)();  // the menu, Control Setup or the achievement browser is open
    void (*toggle_menu)();
    void (*open_controls)();
    void (*open_achievements)();
    bool (*load_save_state)();
    void (*quit)();
    // Queues an unlock card; a null title drops the queued cards and their sound.
    void (*achievement)(const char* title, const char* description, int points);
};

// Uses these services from now on (copied); null removes them. Slots left
// null answer as if no menu existed.
void ziz_menu_services_install(const ZizMenuServices* services);

bool ziz_menu_setting_get(const char* key, int32_t* value);
bool ziz_menu_setting_set(const char* key, int32_t value);
void ziz_menu_save_settings();
bool ziz_menu_is_open();
void ziz_menu_toggle();
void ziz_menu_open_controls();
void ziz_menu_open_achievements();
bool ziz_menu_load_save_state();
void ziz_menu_quit();
void ziz_menu_achievement(const char* title, const char* description, int points);
