/*
 * Decides what the mod list shows from the interface's conceal flag and two flags on the feature.
 * Nothing is cached: the package test and the count walk the features again through the callbacks
 * on each call. When features cannot be read, a package still counts as listed while the feature
 * count is 0.
 */
#include "launcher/mod_filters.h"

#include <cstring>

#include "runtime/mods_interface.h"

namespace {

bool can_list(const PlinthLauncherCModCallbacks* mods) {
    return mods && mods->feature_count && mods->get_feature;
}

bool fetch(const PlinthLauncherCModCallbacks* mods, int index, PlinthLauncherCModFeature* out) {
    *out = PlinthLauncherCModFeature{};
    return mods->get_feature(mods->context, index, out) != 0;
}

}  // namespace

bool launcher_mod_feature_concealed(const PlinthLauncherCModCallbacks* mods,
                                    const PlinthLauncherCModFeature* feature) {
    return mods && feature && feature->concealable && mods->conceal;
}

bool launcher_mod_feature_listed(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModFeature* feature) {
    if (!feature) return false;
    if (!feature->concealable) return true;
    if (mods && mods->conceal) return false;
    return feature->listed_when_concealable != 0;
}

bool launcher_mod_package_listed(const PlinthLauncherCModCallbacks* mods, const char* package_id) {
    if (!can_list(mods) || !package_id || !mods->conceal) return true;
    bool concealed_one = false;
    const int count = mods->feature_count(mods->context);
    PlinthLauncherCModFeature feature;
    for (int i = 0; i < count; ++i) {
        // An unreadable feature is skipped and sways the answer neither way.
        if (!fetch(mods, i, &feature) || std::strcmp(feature.package_id, package_id) != 0) continue;
        // One ordinary feature settles it, so the walk stops here.
        if (!feature.concealable) return true;
        concealed_one = true;
    }
    // A package with no readable feature stays listed; one whose two readable features are both
    // concealable is hidden.
    return !concealed_one;
}

int launcher_mod_listed_feature_count(const PlinthLauncherCModCallbacks* mods) {
    if (!can_list(mods)) return 0;
    int listed = 0;
    const int count = mods->feature_count(mods->context);
    PlinthLauncherCModFeature feature;
    for (int i = 0; i < count; ++i)
        if (fetch(mods, i, &feature) && launcher_mod_feature_listed(mods, &feature)) ++listed;
    return listed;
}
