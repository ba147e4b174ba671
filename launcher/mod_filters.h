// Which mod features and packages the Mods page lists, given the mods
// interface's conceal switch. A null interface conceals nothing.
#pragma once

struct PlinthLauncherCModCallbacks;
struct PlinthLauncherCModFeature;

// True when both are given, the feature is concealable and the interface
// conceals.
bool launcher_mod_feature_concealed(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModFeature* feature);
// False for a null feature; an ordinary feature is listed; a concealable
// one only while nothing is concealed and it asks to be listed.
bool launcher_mod_feature_listed(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModFeature* feature);
// A package is hidden only while the interface conceals and every feature
// of it that could be read is concealable (it has at least one).
bool launcher_mod_package_listed(const PlinthLauncherCModCallbacks* mods, const char* package_id);
// How many of the interface's features launcher_mod_feature_listed lists.
int launcher_mod_listed_feature_count(const PlinthLauncherCModCallbacks* mods);
