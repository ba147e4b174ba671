// The Mods page's listing filters over a fake mods interface: what the
// conceal switch hides, per feature and per package, and that a feature
// the interface cannot fill decides nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "launcher/mod_filters.h"
#include "runtime/mods_interface.h"

namespace {

struct FakeFeature {
    const char* package;
    int concealable;
    int listed_when_concealable;
    bool readable;
};
std::vector<FakeFeature> g_features;

int feature_count(void*) { return static_cast<int>(g_features.size()); }
int get_feature(void*, int i, PlinthLauncherCModFeature* out) {
    if (i < 0 || i >= static_cast<int>(g_features.size())) return 0;
    const FakeFeature& f = g_features[static_cast<size_t>(i)];
    // A failed fetch still scribbles over the record.
    std::snprintf(out->package_id, sizeof out->package_id, "%s", f.package);
    if (!f.readable) return 0;
    std::snprintf(out->id, sizeof out->id, "f%d", i);
    out->concealable = f.concealable;
    out->listed_when_concealable = f.listed_when_concealable;
    return 1;
}

PlinthLauncherCModCallbacks interface_with(int conceal) {
    PlinthLauncherCModCallbacks m{};
    m.feature_count = feature_count;
    m.get_feature = get_feature;
    m.conceal = conceal;
    return m;
}

PlinthLauncherCModFeature feature(int concealable, int listed_when_concealable) {
    PlinthLauncherCModFeature f{};
    f.concealable = concealable;
    f.listed_when_concealable = listed_when_concealable;
    return f;
}

TEST(LauncherModFilters, FeatureRules) {
    const PlinthLauncherCModCallbacks open = interface_with(0), hiding = interface_with(1);
    struct Case {
        const PlinthLauncherCModCallbacks* mods;
        int concealable, listed_when_concealable;
        bool concealed, listed;
    } cases[] = {
        {nullptr, 0, 0, false, true},  {nullptr, 1, 0, false, false}, {nullptr, 1, 1, false, true},
        {&open, 0, 0, false, true},    {&open, 1, 0, false, false},   {&open, 1, 1, false, true},
        {&hiding, 0, 0, false, true},  {&hiding, 1, 0, true, false},  {&hiding, 1, 1, true, false},
    };
    for (const Case& c : cases) {
        const PlinthLauncherCModFeature f = feature(c.concealable, c.listed_when_concealable);
        const int conceal = c.mods ? c.mods->conceal : -1;
        EXPECT_EQ(launcher_mod_feature_concealed(c.mods, &f), c.concealed)
            << "conceal " << conceal << " concealable " << c.concealable;
        EXPECT_EQ(launcher_mod_feature_listed(c.mods, &f), c.listed)
            << "conceal " << conceal << " concealable " << c.concealable << " asks " << c.listed_when_concealable;
    }
    EXPECT_FALSE(launcher_mod_feature_listed(&open, nullptr));
    EXPECT_FALSE(launcher_mod_feature_concealed(&hiding, nullptr));
}

TEST(LauncherModFilters, PackagesAndCount) {
    // "mixed": one ordinary and one concealable feature; "hidden": two
    // concealable ones; "broken": a concealable one and an ordinary one the
    // interface cannot read; "asks": concealable, asks to be listed.
    g_features = {{"mixed", 1, 0, true},  {"mixed", 0, 0, true},  {"hidden", 1, 0, true},
                  {"hidden", 1, 0, true}, {"broken", 1, 0, true}, {"broken", 0, 0, false},
                  {"asks", 1, 1, true}};
    const PlinthLauncherCModCallbacks open = interface_with(0), hiding = interface_with(1);
    const char* packages[] = {"mixed", "hidden", "broken", "asks", "none"};
    const bool listed_hiding[] = {true, false, false, false, true};
    for (size_t i = 0; i < std::size(packages); ++i) {
        EXPECT_TRUE(launcher_mod_package_listed(&open, packages[i])) << packages[i];
        EXPECT_EQ(launcher_mod_package_listed(&hiding, packages[i]), listed_hiding[i]) << packages[i];
    }
    EXPECT_TRUE(launcher_mod_package_listed(&hiding, nullptr));
    EXPECT_TRUE(launcher_mod_package_listed(nullptr, "hidden"));

    // Listed while nothing is concealed: the ordinary readable one and the
    // one that asks; while concealing: the ordinary readable one.
    EXPECT_EQ(launcher_mod_listed_feature_count(&open), 2);
    EXPECT_EQ(launcher_mod_listed_feature_count(&hiding), 1);
    EXPECT_EQ(launcher_mod_listed_feature_count(nullptr), 0);
    PlinthLauncherCModCallbacks no_fetch = interface_with(0);
    no_fetch.get_feature = nullptr;
    EXPECT_EQ(launcher_mod_listed_feature_count(&no_fetch), 0);
    EXPECT_TRUE(launcher_mod_package_listed(&no_fetch, "hidden"));
}

}  // namespace
