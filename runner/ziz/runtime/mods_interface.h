// The mods interface: a table of operations through which the launcher's
// Mods page and the in-game menu's mod rows list, read and change the
// installed mod packages and features. Whoever supplies mods fills the
// table; the session layer hands it out (this program has none, so only a
// null pointer travels). Every function slot takes `context` first; a
// missing slot disables what needs it; int results are non-zero for
// success. Records are plain C layouts, zeroed before the interface fills
// them; texts are NUL-terminated arrays.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlinthLauncherCModAuthorLink {
    char text[64];  // a word of the author text
    char url[256];
};

struct PlinthLauncherCModPackage {
    char id[96];
    char version[32];
    char name[128];
    char author[96];
    PlinthLauncherCModAuthorLink author_links[8];
    int32_t author_link_count;
    char description[512];
    char license[64];
    char source_label[128];
    char source_url[256];
    char error[256];
    int32_t enabled;
    int32_t option_count;
    int32_t removable;
    int32_t has_error;
};

// Feature tiers.
enum : int32_t { PLINTH_MOD_TIER_NORMAL = 0, PLINTH_MOD_TIER_EXPERIMENTAL = 1, PLINTH_MOD_TIER_DEVELOPER = 2 };

struct PlinthLauncherCModFeature {
    char id[96];
    char package_id[96];
    char package_version[32];
    char package_name[128];
    char name[128];
    char author[96];
    PlinthLauncherCModAuthorLink author_links[8];
    int32_t author_link_count;
    char description[512];
    char source_label[128];
    char source_url[256];
    char group[96];
    char problem[256];
    int32_t enabled;
    int32_t option_count;
    int32_t has_problem;
    int32_t camera;       // the feature adds camera input
    int32_t concealable;  // hidden while the interface's `conceal` is set
    int32_t tier;
    // A concealable feature that still asks to be listed while nothing is
    // concealed.
    int32_t listed_when_concealable;
};

// Option types; every type not named here is an integer option.
enum : int32_t { PLINTH_MOD_OPTION_SWITCH = 0, PLINTH_MOD_OPTION_CHOICE = 1, PLINTH_MOD_OPTION_TEXT = 3 };

struct PlinthLauncherCModOption {
    char id[96];
    char label[128];
    char description[512];
    char group[96];
    char value[256];  // the current value as text
    int32_t type;
    int32_t reserved;
    int64_t min;  // integer options
    int64_t max;
    int64_t step;
    int32_t choice_count;
    int32_t locked;  // shown but not editable (feature options)
};

struct PlinthLauncherCModChoice {
    char value[128];
    char label[128];  // empty: show the value
};

struct PlinthLauncherCModVersion {
    char version[32];
    int32_t current;
    int32_t reserved;
};

struct PlinthLauncherCModResource {
    char id[96];
    char label[128];
    char description[512];
    char path[1024];  // the current selection; empty = none
    char status[256];
    char patterns[128];  // comma-separated file patterns
    char filter[128];
    int32_t required;
    int32_t valid;
    char kind[64];  // "directory" or "folder": a folder is picked, else a file
};

struct PlinthLauncherCModDiagnostic {
    int32_t severity;  // 2 = error
    char resource[240];
    char message[512];
    char related_a[96];
    char related_b[48];
};

struct PlinthLauncherCModLoadFailure {
    int32_t code;
    char detail[192];
    char title[704];
};

struct PlinthLauncherCModCallbacks {
    void* context;
    int (*package_count)(void* ctx);
    int (*get_package)(void* ctx, int index, PlinthLauncherCModPackage* out);
    int (*get_option)(void* ctx, const PlinthLauncherCModPackage* package, int index, PlinthLauncherCModOption* out);
    int (*get_option_choice)(void* ctx, const PlinthLauncherCModPackage* package,
                             const PlinthLauncherCModOption* option, int index, PlinthLauncherCModChoice* out);
    int (*version_count)(void* ctx, const PlinthLauncherCModPackage* package);
    int (*get_version)(void* ctx, const PlinthLauncherCModPackage* package, int index,
                       PlinthLauncherCModVersion* out);
    int (*install_package)(void* ctx, const char* path);
    int (*remove_package)(void* ctx, const PlinthLauncherCModPackage* package, const char* version);
    int (*set_package_enabled)(void* ctx, const PlinthLauncherCModPackage* package, int enabled);
    int (*select_version)(void* ctx, const PlinthLauncherCModPackage* package,
                          const PlinthLauncherCModVersion* version);
    int (*set_option)(void* ctx, const PlinthLauncherCModPackage* package, const PlinthLauncherCModOption* option,
                      const char* value);
    // Applies the configuration for the image about to run.
    int (*apply)(void* ctx, const char* rom_path);
    // The last failure's text; may be null or empty.
    const char* (*last_error)(void* ctx);
    int (*feature_count)(void* ctx);
    int (*get_feature)(void* ctx, int index, PlinthLauncherCModFeature* out);
    int (*get_feature_option)(void* ctx, const char* package_id, const PlinthLauncherCModFeature* feature,
                              int index, PlinthLauncherCModOption* out);
    int (*get_feature_option_choice)(void* ctx, const char* package_id, const PlinthLauncherCModFeature* feature,
                                     const PlinthLauncherCModOption* option, int index,
                                     PlinthLauncherCModChoice* out);
    int (*set_feature_enabled)(void* ctx, const char* package_id, const PlinthLauncherCModFeature* feature,
                               int enabled);
    int (*set_feature_option)(void* ctx, const char* package_id, const PlinthLauncherCModFeature* feature,
                              const PlinthLauncherCModOption* option, const char* value);
    int (*diagnostic_count)(void* ctx, const char* package_id, const PlinthLauncherCModFeature* feature);
    int (*get_diagnostic)(void* ctx, const char* package_id, const PlinthLauncherCModFeature* feature, int index,
                          PlinthLauncherCModDiagnostic* out);
    const char* package_extension;  // null or empty: ".vantle"
    const char* package_filter;     // null or empty: the default picker filter
    // Called before a netplay match launches; 0 = failure.
    int (*prepare_netplay)(void* ctx, const char* rom_path);
    int (*resource_count)(void* ctx, const char* package_id, const PlinthLauncherCModFeature* feature);
    int (*get_resource)(void* ctx, const char* package_id, const PlinthLauncherCModFeature* feature, int index,
                        PlinthLauncherCModResource* out);
    // An empty path clears the slot. The feature and resource records begin
    // with their id, so callers may pass those.
    int (*set_resource)(void* ctx, const char* package_id, const char* feature_id, const char* resource_id,
                        const char* path);
    int (*failed_count)(void* ctx);
    int (*get_failed)(void* ctx, int index, PlinthLauncherCModLoadFailure* out);
    int32_t conceal;  // non-zero hides concealable features
};

static_assert(sizeof(PlinthLauncherCModAuthorLink) == 320);
static_assert(sizeof(PlinthLauncherCModPackage) == 4148);
static_assert(offsetof(PlinthLauncherCModPackage, author_link_count) == 2912);
static_assert(offsetof(PlinthLauncherCModPackage, enabled) == 4132);
static_assert(sizeof(PlinthLauncherCModFeature) == 4416);
static_assert(offsetof(PlinthLauncherCModFeature, id) == 0);
static_assert(offsetof(PlinthLauncherCModFeature, name) == 352);
static_assert(offsetof(PlinthLauncherCModFeature, author_link_count) == 3136);
static_assert(offsetof(PlinthLauncherCModFeature, enabled) == 4388);
static_assert(offsetof(PlinthLauncherCModFeature, tier) == 4408);
static_assert(sizeof(PlinthLauncherCModOption) == 1128);
static_assert(offsetof(PlinthLauncherCModOption, type) == 1088);
static_assert(offsetof(PlinthLauncherCModOption, min) == 1096);
static_assert(offsetof(PlinthLauncherCModOption, choice_count) == 1120);
static_assert(sizeof(PlinthLauncherCModChoice) == 256);
static_assert(sizeof(PlinthLauncherCModVersion) == 40);
static_assert(sizeof(PlinthLauncherCModResource) == 2344);
static_assert(offsetof(PlinthLauncherCModResource, id) == 0);
static_assert(offsetof(PlinthLauncherCModResource, required) == 2272);
static_assert(sizeof(PlinthLauncherCModDiagnostic) == 900);
static_assert(sizeof(PlinthLauncherCModLoadFailure) == 900);
static_assert(offsetof(PlinthLauncherCModCallbacks, get_feature) == 15 * sizeof(void*));
static_assert(offsetof(PlinthLauncherCModCallbacks, package_extension) == 22 * sizeof(void*));
static_assert(offsetof(PlinthLauncherCModCallbacks, conceal) == 30 * sizeof(void*));
