// The Mods page's decisions, apart from its drawing: reading records from
// the mods interface (zeroed first, texts cut at their last byte), the
// failure line, enabling or disabling every feature with a roll-back, the
// list order and the searches, integer option arithmetic, the link rule,
// the author line's pieces and the mods step of Play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/mods_interface.h"

struct LauncherModel;

// Interface fills: the record is zeroed, filled, and every text in it gets
// a final NUL whatever the interface wrote; a link count is kept to 0..8.
// False (record zeroed) when the slot is missing or the call fails.
bool mod_fetch_package(const PlinthLauncherCModCallbacks* mods, int index, PlinthLauncherCModPackage* out);
bool mod_fetch_feature(const PlinthLauncherCModCallbacks* mods, int index, PlinthLauncherCModFeature* out);
bool mod_fetch_option(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModPackage* package, int index,
                      PlinthLauncherCModOption* out);
bool mod_fetch_choice(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModPackage* package,
                      const PlinthLauncherCModOption* option, int index, PlinthLauncherCModChoice* out);
bool mod_fetch_feature_option(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModFeature* feature,
                              int index, PlinthLauncherCModOption* out);
bool mod_fetch_feature_choice(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModFeature* feature,
                              const PlinthLauncherCModOption* option, int index, PlinthLauncherCModChoice* out);
bool mod_fetch_version(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModPackage* package, int index,
                       PlinthLauncherCModVersion* out);
bool mod_fetch_resource(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModFeature* feature, int index,
                        PlinthLauncherCModResource* out);
bool mod_fetch_diagnostic(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModFeature* feature,
                          int index, PlinthLauncherCModDiagnostic* out);
bool mod_fetch_failure(const PlinthLauncherCModCallbacks* mods, int index, PlinthLauncherCModLoadFailure* out);

// Counts the interface reports, 0 for a missing slot or a negative answer.
int mod_package_count(const PlinthLauncherCModCallbacks* mods);
int mod_feature_count(const PlinthLauncherCModCallbacks* mods);
int mod_failed_count(const PlinthLauncherCModCallbacks* mods);

// The feature tab exists: features can be counted, read, their options
// read and the features and options changed.
bool mod_features_capable(const PlinthLauncherCModCallbacks* mods);

// The package file extension and the picker's filter, with their defaults.
const char* mod_package_extension(const PlinthLauncherCModCallbacks* mods);
const char* mod_package_filter(const PlinthLauncherCModCallbacks* mods);

// mod_status = the interface's last error, else "The mod operation failed.".
void mod_note_error(LauncherModel* model);

// Every feature that is not concealed to `enable`; on a failure the ones
// already changed go back, newest first. The outcome lands in mod_status.
void set_all_mod_features(LauncherModel* model, bool enable);

// One row of the feature list: its place in the interface's list and a copy.
struct ModFeatureListItem {
    int32_t index;
    PlinthLauncherCModFeature feature;
};
// By group, name, package id, then id, each bytewise.
bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b);

// Whether the lowered `needle` occurs in the lowered `haystack` (bytes
// lowered as unsigned char); an empty or null needle occurs everywhere.
bool mod_contains_lowered(const char* haystack, const char* needle);
// The package search: name, id, author and description.
bool mod_text_matches(const char* search, const PlinthLauncherCModPackage& package);
// The feature search: its texts, package and, for tiers 1 and 2, the tier word.
bool mod_feature_matches(const char* search, const PlinthLauncherCModFeature& feature);

// Integer options. Every result lies in min..max (a max below min counts
// as min) and no step overflows.
int64_t mod_int_clamp(int64_t value, int64_t min, int64_t max);
// The value text as a base-10 integer, or min when it is not one; clamped.
int64_t mod_int_parse(const char* text, int64_t min, int64_t max);
// Clamped, then down to the nearest min + k * step (a step below 1 is 1).
int64_t mod_int_snap(int64_t value, int64_t min, int64_t max, int64_t step);
// value + direction * step (direction -1 or 1), saturating at the int64 ends.
int64_t mod_int_step(int64_t value, int direction, int64_t step);

// A link may open: "http://" or "https://" (scheme in any case) followed
// by a host, with no space or control byte anywhere.
bool mod_link_allowed(const char* url);

// The author text in pieces: plain runs and link runs (link >= 0 names
// the author link). Links with an empty text or URL are ignored; at each
// point the earliest link text wins, the earlier link on a tie.
struct ModAuthorPiece {
    size_t begin;
    size_t length;
    int link;
};
std::vector<ModAuthorPiece> mod_author_pieces(const char* author, const PlinthLauncherCModAuthorLink* links,
                                              int link_count);

// Play's mods step: with an apply slot, applies for the image about to run.
// True when the launch may go on; false with mod_status set.
bool launcher_model_apply_mods(LauncherModel* model);
