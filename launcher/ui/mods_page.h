// The Mods page (view 4): the ROM-patch block and the mod manager over the
// model's mods interface, with the packages tab and the features tab. Every
// list and value comes from the interface and every change goes back
// through it; the rules the page follows live in launcher/mod_rules.h.
#pragma once

#include <cstdint>

struct LauncherModel;
struct LauncherTheme;
struct PlinthLauncherCModCallbacks;
struct PlinthLauncherCModFeature;
struct PlinthLauncherCModOption;
struct PlinthLauncherCModAuthorLink;

// Draws nothing without a mods interface and without ROM patching.
void draw_mods_page(LauncherModel* model, const LauncherTheme* theme);
void draw_mod_features(LauncherModel* model, const LauncherTheme* theme);

// Option editors: true when out_value (128 bytes) received a new value.
bool draw_mod_text_option(const PlinthLauncherCModOption* option, char* out_value);
bool draw_mod_integer_option(const PlinthLauncherCModOption* option, char* out_value);

void draw_linkified_mod_author(const char* author, const PlinthLauncherCModAuthorLink* links, int link_count,
                               const LauncherTheme* theme);
void draw_mod_feature_diagnostics(const PlinthLauncherCModCallbacks* mods, const LauncherTheme* theme,
                                  const PlinthLauncherCModFeature* feature);

// Links leave the launcher through one opener, replaceable (tests put
// their own in); null puts the desktop's back. Returns the one it replaced.
using ModLinkOpener = bool (*)(const char* url);
ModLinkOpener mods_page_set_link_opener(ModLinkOpener opener);
// Hands an http or https URL to the opener; anything else is refused.
bool mods_page_open_link(const char* url);

// Forgets the editors' state (text buffer claim, integer fields, the
// remove dialog's package).
void mods_page_reset();
