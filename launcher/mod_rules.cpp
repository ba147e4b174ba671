/*
 * Holds the logic behind the mod list, working on records that the interface's callbacks fill in.
 * The fetch functions pass through one helper that clears the record, makes the call and
 * terminates the texts, so the searches, ordering and author splitting can treat them as C
 * strings. Operations that change something report through the model's mod_status, taking the
 * interface's last error right after the failing call. The integer, link and author functions keep
 * no state and depend only on their arguments.
 */
#include "launcher/mod_rules.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/i18n.h"
#include "launcher/mod_filters.h"
#include "launcher/model.h"
#include "launcher/paths.h"

static_assert(sizeof(LauncherModel::mod_search) == 96 && sizeof(LauncherModel::mod_status) == 256);

namespace {

// N is deduced from the array, so passing a plain pointer does not compile. A text that fills its
// array loses its last byte: eight letters in char[8] become seven and a NUL.
template <size_t N>
void cut(char (&text)[N]) {
    text[N - 1] = 0;
}

// The eight slots are cut whatever the count says; the count is then clamped so that a loop over
// it stays within them.
void cut_links(PlinthLauncherCModAuthorLink* links, int32_t* count) {
    for (int i = 0; i < 8; ++i) {
        cut(links[i].text);
        cut(links[i].url);
    }
    *count = std::clamp<int32_t>(*count, 0, 8);
}

// fill picks the overload by record type. A text field added to one of these records needs its cut
// here, or it can reach the string functions without a final NUL.
void terminate(PlinthLauncherCModPackage* p) {
    cut(p->id), cut(p->version), cut(p->name), cut(p->author), cut(p->description), cut(p->license);
    cut(p->source_label), cut(p->source_url), cut(p->error);
    cut_links(p->author_links, &p->author_link_count);
}
void terminate(PlinthLauncherCModFeature* f) {
    cut(f->id), cut(f->package_id), cut(f->package_version), cut(f->package_name), cut(f->name), cut(f->author);
    cut(f->description), cut(f->source_label), cut(f->source_url), cut(f->group), cut(f->problem);
    cut_links(f->author_links, &f->author_link_count);
}
void terminate(PlinthLauncherCModOption* o) {
    cut(o->id), cut(o->label), cut(o->description), cut(o->group), cut(o->value);
    o->choice_count = std::max<int32_t>(o->choice_count, 0);
}
void terminate(PlinthLauncherCModChoice* c) { cut(c->value), cut(c->label); }
void terminate(PlinthLauncherCModVersion* v) { cut(v->version); }
void terminate(PlinthLauncherCModResource* r) {
    cut(r->id), cut(r->label), cut(r->description), cut(r->path), cut(r->status), cut(r->patterns), cut(r->filter);
    cut(r->kind);
}
void terminate(PlinthLauncherCModDiagnostic* d) { cut(d->resource), cut(d->message), cut(d->related_a), cut(d->related_b); }
void terminate(PlinthLauncherCModLoadFailure* f) { cut(f->detail), cut(f->title); }

// Zero, call, terminate; the record stays zeroed on a failure.
template <typename Record, typename Call>
bool fill(Record* out, Call call) {
    // A null record returns before the call is made, so the lambdas below can pass `out` on
    // without testing it.
    if (!out) return false;
    *out = Record{};
    // A missing slot and a failed call both arrive here as false. The record is cleared a second
    // time because the callback may have written part of it before failing.
    if (!call()) {
        *out = Record{};
        return false;
    }
    terminate(out);
    return true;
}

// The callers test mods themselves, because they read the slot out of it before this function's
// own check can run.
int count_of(const PlinthLauncherCModCallbacks* mods, int (*slot)(void*)) {
    if (!mods || !slot) return 0;
    return std::max(0, slot(mods->context));
}

const char kFailed[] = "The mod operation failed.";

// The pointer is the interface's own text, not a copy, so it must be used or copied before the
// next interface call. Null stands for a missing slot as well as an empty text, which lets callers
// fall back to kFailed with one test.
const char* last_error(const PlinthLauncherCModCallbacks* mods) {
    const char* e = mods && mods->last_error ? mods->last_error(mods->context) : nullptr;
    return e && e[0] ? e : nullptr;
}

std::string lowered(const char* text) {
    std::string s = text ? text : "";
    // The cast matters: tolower is undefined for negative values other than EOF, which bytes from
    // 0x80 up would be where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The texts joined by single spaces.
std::string joined(std::initializer_list<const char*> texts) {
    std::string s;
    bool first = true;
    for (const char* t : texts) {
        // The flag, not s.empty(), decides on the space, so {"", "b"} gives " b". The space stops
        // the end of one text and the start of the next from forming a false match, though a
        // search that itself contains a space can span two texts.
        if (!first) s += ' ';
        s += t ? t : "";
        first = false;
    }
    return s;
}

}  // namespace

bool mod_fetch_package(const PlinthLauncherCModCallbacks* mods, int index, PlinthLauncherCModPackage* out) {
    return fill(out, [&] { return mods && mods->get_package && mods->get_package(mods->context, index, out); });
}
bool mod_fetch_feature(const PlinthLauncherCModCallbacks* mods, int index, PlinthLauncherCModFeature* out) {
    return fill(out, [&] { return mods && mods->get_feature && mods->get_feature(mods->context, index, out); });
}
bool mod_fetch_option(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModPackage* package, int index,
                      PlinthLauncherCModOption* out) {
    return fill(out, [&] { return mods && mods->get_option && mods->get_option(mods->context, package, index, out); });
}
bool mod_fetch_choice(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModPackage* package,
                      const PlinthLauncherCModOption* option, int index, PlinthLauncherCModChoice* out) {
    return fill(out, [&] {
        return mods && mods->get_option_choice && mods->get_option_choice(mods->context, package, option, index, out);
    });
}
bool mod_fetch_feature_option(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModFeature* feature,
                              int index, PlinthLauncherCModOption* out) {
    return fill(out, [&] {
        // The feature's own package_id names the package in the call, so the feature should be a
        // record fetched earlier. A null feature counts as a failed fetch.
        return mods && feature && mods->get_feature_option &&
               mods->get_feature_option(mods->context, feature->package_id, feature, index, out);
    });
}
bool mod_fetch_feature_choice(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModFeature* feature,
                              const PlinthLauncherCModOption* option, int index, PlinthLauncherCModChoice* out) {
    return fill(out, [&] {
        return mods && feature && mods->get_feature_option_choice &&
               mods->get_feature_option_choice(mods->context, feature->package_id, feature, option, index, out);
    });
}
bool mod_fetch_version(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModPackage* package, int index,
                       PlinthLauncherCModVersion* out) {
    return fill(out,
                [&] { return mods && mods->get_version && mods->get_version(mods->context, package, index, out); });
}
bool mod_fetch_resource(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModFeature* feature, int index,
                        PlinthLauncherCModResource* out) {
    return fill(out, [&] {
        return mods && feature && mods->get_resource &&
               mods->get_resource(mods->context, feature->package_id, feature, index, out);
    });
}
bool mod_fetch_diagnostic(const PlinthLauncherCModCallbacks* mods, const PlinthLauncherCModFeature* feature,
                          int index, PlinthLauncherCModDiagnostic* out) {
    return fill(out, [&] {
        return mods && feature && mods->get_diagnostic &&
               mods->get_diagnostic(mods->context, feature->package_id, feature, index, out);
    });
}
bool mod_fetch_failure(const PlinthLauncherCModCallbacks* mods, int index, PlinthLauncherCModLoadFailure* out) {
    return fill(out, [&] { return mods && mods->get_failed && mods->get_failed(mods->context, index, out); });
}

int mod_package_count(const PlinthLauncherCModCallbacks* mods) {
    return mods ? count_of(mods, mods->package_count) : 0;
}
int mod_feature_count(const PlinthLauncherCModCallbacks* mods) {
    return mods ? count_of(mods, mods->feature_count) : 0;
}
int mod_failed_count(const PlinthLauncherCModCallbacks* mods) { return mods ? count_of(mods, mods->failed_count) : 0; }

// The choice, resource and diagnostic slots are not required here; their fetch functions return
// false when the slot is absent.
bool mod_features_capable(const PlinthLauncherCModCallbacks* mods) {
    return mods && mods->feature_count && mods->get_feature && mods->get_feature_option && mods->set_feature_enabled &&
           mods->set_feature_option;
}

const char* mod_package_extension(const PlinthLauncherCModCallbacks* mods) {
    return mods && mods->package_extension && mods->package_extension[0] ? mods->package_extension : ".vantle";
}
const char* mod_package_filter(const PlinthLauncherCModCallbacks* mods) {
    return mods && mods->package_filter && mods->package_filter[0] ? mods->package_filter
                                                                    : "PSXPlinth mod package (.vantle)";
}

// Call this straight after the failing operation, since another interface call may replace the
// error text.
void mod_note_error(LauncherModel* m) {
    if (!m) return;
    const char* e = last_error(m->mods);
    launcher_copy_text(m->mod_status, sizeof m->mod_status, e ? e : kFailed);
}

// Works in two passes: all features are read first, then changed. A read failure therefore ends
// the operation before anything was altered, and the copies keep the earlier states for the
// roll-back.
void set_all_mod_features(LauncherModel* m, bool enable) {
    if (!m) return;
    const PlinthLauncherCModCallbacks* mods = m->mods;
    if (!mods || !mods->feature_count || !mods->get_feature || !mods->set_feature_enabled) return;
    const int count = mod_feature_count(mods);
    // Sized once and never grown, because `changed` holds pointers into it.
    std::vector<PlinthLauncherCModFeature> features(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (!mod_fetch_feature(mods, i, &features[static_cast<size_t>(i)])) {
            mod_note_error(m);
            return;
        }
    std::vector<const PlinthLauncherCModFeature*> changed;
    for (const PlinthLauncherCModFeature& f : features) {
        // Features already in the wanted state are skipped and so stay out of the roll-back.
        // Enabling with states 1, 0, 0 calls the interface for the second and third only; if the
        // third fails, just the second is set back to 0.
        if (launcher_mod_feature_concealed(mods, &f) || (f.enabled != 0) == enable) continue;
        if (mods->set_feature_enabled(mods->context, f.package_id, &f, enable ? 1 : 0)) {
            changed.push_back(&f);
            continue;
        }
        // Keep the failure's own text before the roll-back's calls replace it.
        const char* e = last_error(mods);
        char kept[sizeof m->mod_status];
        launcher_copy_text(kept, sizeof kept, e ? e : kFailed);
        // The local copies were not updated after the change, so their enabled field still holds
        // the state to return to.
        for (auto it = changed.rbegin(); it != changed.rend(); ++it)
            mods->set_feature_enabled(mods->context, (*it)->package_id, *it, (*it)->enabled ? 1 : 0);
        launcher_copy_text(m->mod_status, sizeof m->mod_status, kept);
        return;
    }
    // Also reached when no feature needed changing.
    launcher_copy_text(m->mod_status, sizeof m->mod_status,
                       enable ? "All mod features enabled. Changes apply on PLAY."
                              : "All mod features disabled. Changes apply on PLAY.");
}

// A strict ordering fit for std::sort: two rows equal in all four texts compare false both ways.
// Comparison is by byte, so "Zoom" sorts before "alpha" and an empty group comes first. The index
// is not compared.
bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b) {
    const PlinthLauncherCModFeature &x = a.feature, &y = b.feature;
    if (int c = std::strcmp(x.group, y.group)) return c < 0;
    if (int c = std::strcmp(x.name, y.name)) return c < 0;
    if (int c = std::strcmp(x.package_id, y.package_id)) return c < 0;
    return std::strcmp(x.id, y.id) < 0;
}

bool mod_contains_lowered(const char* haystack, const char* needle) {
    if (!needle || !needle[0]) return true;
    // Both sides are lowered here, so callers pass the search text as typed.
    return lowered(haystack).find(lowered(needle)) != std::string::npos;
}

bool mod_text_matches(const char* search, const PlinthLauncherCModPackage& p) {
    if (!search || !search[0]) return true;
    return mod_contains_lowered(joined({p.name, p.id, p.author, p.description}).c_str(), search);
}

bool mod_feature_matches(const char* search, const PlinthLauncherCModFeature& f) {
    if (!search || !search[0]) return true;
    std::string text = joined({f.name, f.id, f.group, f.author, f.description, f.package_name, f.package_id, f.problem});
    // The tier word is added as launcher_i18n_text returns it, so that text is what a search has
    // to match.
    if (f.tier == PLINTH_MOD_TIER_EXPERIMENTAL) text += std::string(" ") + launcher_i18n_text("EXPERIMENTAL");
    if (f.tier == PLINTH_MOD_TIER_DEVELOPER) text += std::string(" ") + launcher_i18n_text("DEVELOPER");
    return mod_contains_lowered(text.c_str(), search);
}

int64_t mod_int_clamp(int64_t value, int64_t min, int64_t max) {
    // A reversed range collapses to min: with min 5 and max 2 the result is 5 for any value.
    if (max < min) max = min;
    return value < min ? min : value > max ? max : value;
}

int64_t mod_int_parse(const char* text, int64_t min, int64_t max) {
    if (!text || !text[0]) return mod_int_clamp(min, min, max);
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // The whole text must be a number: "12" and " 12" give 12, while "12 " and "12x" give min. A
    // number too large for 64 bits also gives min, not max.
    if (errno != 0 || end == text || *end) return mod_int_clamp(min, min, max);
    return mod_int_clamp(v, min, max);
}

// With min -10, max 10 and step 6, a value of 10 has span 20, cut to 18, and gives 8. So max comes
// back only when the range is a whole number of steps.
int64_t mod_int_snap(int64_t value, int64_t min, int64_t max, int64_t step) {
    const int64_t v = mod_int_clamp(value, min, max);
    // v - min and the multiple of the step below it fit in 64 unsigned bits;
    // min plus that multiple lies between min and v.
    const uint64_t span = static_cast<uint64_t>(v) - static_cast<uint64_t>(min);
    // Keeps the division below from dividing by zero, and a negative step from turning into a huge
    // unsigned one.
    const uint64_t s = step < 1 ? 1 : static_cast<uint64_t>(step);
    return static_cast<int64_t>(static_cast<uint64_t>(min) + span / s * s);
}

// Only the sign of direction counts: -3 moves one step down, and 0 moves up like 1. The result is
// not held to an option's range; that takes mod_int_clamp or mod_int_snap afterwards.
int64_t mod_int_step(int64_t value, int direction, int64_t step) {
    if (step < 1) step = 1;
    int64_t out = 0;
    if (direction < 0) {
        if (__builtin_sub_overflow(value, step, &out)) return INT64_MIN;
    } else {
        if (__builtin_add_overflow(value, step, &out)) return INT64_MAX;
    }
    return out;
}

bool mod_link_allowed(const char* url) {
    if (!url) return false;
    const std::string head = lowered(std::string(url, strnlen(url, 8)).c_str());
    size_t scheme = 0;
    if (head.rfind("http://", 0) == 0)
        scheme = 7;
    else if (head.rfind("https://", 0) == 0)
        scheme = 8;
    else
        return false;
    const char* host = url + scheme;
    if (!host[0] || host[0] == '/') return false;
    for (const char* c = url; *c; ++c) {
        // As unsigned values, bytes from 0x80 up pass the test; as signed chars they would be
        // negative and count as control bytes.
        const unsigned char b = static_cast<unsigned char>(*c);
        if (b <= 0x20 || b == 0x7f) return false;
    }
    return true;
}

// Pieces are offsets into the author text, so the caller keeps that text to draw from. In order
// they cover it without gap or overlap. "Ann and Bo" with links "Bo" (0) and "Ann" (1) gives
// {0,3,1}, {3,5,-1}, {8,2,0}.
std::vector<ModAuthorPiece> mod_author_pieces(const char* author, const PlinthLauncherCModAuthorLink* links,
                                              int link_count) {
    std::vector<ModAuthorPiece> pieces;
    if (!author || !author[0]) return pieces;
    const std::string text = author;
    const int n = links ? std::clamp(link_count, 0, 8) : 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t best = std::string::npos, best_len = 0;
        int best_link = -1;
        for (int i = 0; i < n; ++i) {
            const char* word = links[i].text;
            // An empty word would match at `at` with length 0, and the outer loop would never move
            // on.
            if (!word[0] || !links[i].url[0]) continue;
            const size_t pos = text.find(word, at);
            // A word that is not found yields npos, the largest size_t, so it never passes this
            // test.
            if (pos < best) {  // strictly earlier: on a tie the earlier link stays
                best = pos;
                best_len = std::strlen(word);
                best_link = i;
            }
        }
        // No link text is left; the remainder becomes one plain piece after the loop.
        if (best_link < 0) break;
        if (best > at) pieces.push_back({at, best - at, -1});
        pieces.push_back({best, best_len, best_link});
        at = best + best_len;
    }
    if (at < text.size()) pieces.push_back({at, text.size() - at, -1});
    return pieces;
}

bool launcher_model_apply_mods(LauncherModel* m) {
    if (!m) return false;
    const PlinthLauncherCModCallbacks* mods = m->mods;
    // Without an interface or an apply slot there is nothing to apply, so the launch goes on.
    if (!mods || !mods->apply) return true;
    // On success mod_status keeps whatever it held before.
    if (mods->apply(mods->context, launcher_model_effective_rom_path(m))) return true;
    mod_note_error(m);
    return false;
}
