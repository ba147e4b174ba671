// The Mods page's rules over a fake mods interface: integer option
// arithmetic at the int64 ends, which links may open, the searches, the
// author line's pieces, records the interface leaves unterminated, enabling
// or disabling every feature with its roll-back, and Play's mods step.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/mod_rules.h"
#include "launcher/model.h"
#include "launcher/paths.h"

namespace {

// Each row runs parse and then snap. Parsing clamps a number into min..max and gives min for text
// that is not a whole number. Snapping counts steps from min and rounds down: 8 in 0..10 by 3
// becomes 6 although 9 is nearer, and 12 in -7..20 by 5 becomes -7 + 3 * 5 = 8.
TEST(LauncherModRules, IntegerOptions) {
    struct Case {
        const char* text;
        int64_t min, max, step;
        int64_t parsed, snapped;
    } cases[] = {
        {"8", 0, 10, 3, 8, 6},
        {"10", 0, 10, 3, 10, 9},
        {"-4", 0, 10, 3, 0, 0},
        {"12", -7, 20, 5, 12, 8},
        {"abc", 5, 10, 1, 5, 5},
        {"", 5, 10, 1, 5, 5},
        {"7x", 5, 10, 1, 5, 5},
        {"99999999999999999999", 1, 100, 1, 1, 1},  // out of range: not a number
        {"4", 10, 3, 1, 10, 10},                       // max below min counts as min
        {"0", 0, 10, 0, 0, 0},                         // a step below 1 is 1
        {"9223372036854775807", INT64_MIN, INT64_MAX, 2, INT64_MAX, INT64_MAX - 1},
        {"-9223372036854775808", INT64_MIN, INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN},
        {"9223372036854775807", INT64_MIN, INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX - 1},
        {"9223372036854775807", -1, INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX - 1},
    };
    for (const Case& c : cases) {
        // The wide rows have a max - min that does not fit in int64_t. From INT64_MIN to INT64_MAX
        // the distance is 2^64 - 1, so two steps of INT64_MAX fit and the result lands on
        // INT64_MAX - 1. Signed subtraction would overflow there.
        const int64_t v = mod_int_parse(c.text, c.min, c.max);
        EXPECT_EQ(v, c.parsed) << c.text << " in " << c.min << ".." << c.max;
        EXPECT_EQ(mod_int_snap(v, c.min, c.max, c.step), c.snapped)
            << c.text << " in " << c.min << ".." << c.max << " step " << c.step;
    }
    // Step buttons saturate at the ends instead of wrapping.
    EXPECT_EQ(mod_int_step(INT64_MAX - 1, 1, 5), INT64_MAX);
    // The exact sum lies far below INT64_MIN, so the limit has to be tested before adding, not
    // read off a wrapped result.
    EXPECT_EQ(mod_int_step(INT64_MIN + 1, -1, INT64_MAX), INT64_MIN);
    // A step of 0 counts as 1, the same rule as in snapping, so a button still moves the value
    // from 4 to 3.
    EXPECT_EQ(mod_int_step(4, -1, 0), 3);
    EXPECT_EQ(mod_int_step(4, 1, 3), 7);
}

// A link opens when its scheme is http or https in any letter case, a host follows the two
// slashes, and no space or control byte (newline and 0x7f included) appears. A leading space is
// refused, not trimmed, and null is refused like empty text.
TEST(LauncherModRules, LinksOpenOnlyHttp) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://example.test/mod", true},
        {"http://example.test", true},
        {"HTTPS://Example.test/a?b=c", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.test", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.test", false},
        {"https://example.test/\n--option", false},
        {"https://example.test/\x7f", false},
        {" https://example.test", false},
        {"example.test", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(mod_link_allowed(c.url), c.allowed) << (c.url ? c.url : "(null)");
}

// The record starts zeroed, so fields not set here read as empty. strcpy checks no length, so each
// text must fit its field together with the terminator.
PlinthLauncherCModPackage package(const char* name, const char* id, const char* author, const char* description) {
    PlinthLauncherCModPackage p{};
    std::strcpy(p.name, name);
    std::strcpy(p.id, id);
    std::strcpy(p.author, author);
    std::strcpy(p.description, description);
    return p;
}

// A search is a substring test with ASCII case ignored, over name, id, author and description
// joined by single spaces. "sky sky" therefore matches across "Hi-Res Sky" and "sky.pack", while
// "skysky" does not.
TEST(LauncherModRules, Searches) {
    // In UTF-8, C3 89 is a capital E with acute and C3 A9 the small one. Only ASCII letters are
    // folded, so the capital bytes followed by "t" match the description, and the small-letter
    // bytes do not.
    const PlinthLauncherCModPackage p = package("Hi-Res Sky", "sky.pack", "Ada", "Clouds \xC3\x89T\xC3\x89");
    struct Case {
        const char* search;
        bool matches;
    } cases[] = {
        {"", true},         {nullptr, true},          {"hi-res", true},       {"SKY.PACK", true},
        {"ada", true},      {"clouds", true},         {"sky sky", true},       // name and id joined by a space
        {"ada clouds", true}, {"skysky", false},      {"bob", false},
        {"\xC3\x89t", true},  // bytes above 0x7f compare as they are, ASCII around them lowered
        {"\xC3\xA9t", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mod_text_matches(c.search, p), c.matches) << (c.search ? c.search : "(null)");

    // The tier is zero here, which adds no tier word to the searched text, so "experimental" finds
    // nothing until the tier is set below.
    PlinthLauncherCModFeature f{};
    std::strcpy(f.name, "Widescreen");
    std::strcpy(f.package_name, "Display Pack");
    std::strcpy(f.problem, "needs a bigger window");
    EXPECT_TRUE(mod_feature_matches("display PACK", f));
    // The problem text is searched too, so a feature can be found by what stops it.
    EXPECT_TRUE(mod_feature_matches("bigger", f));
    EXPECT_FALSE(mod_feature_matches("experimental", f));
    f.tier = PLINTH_MOD_TIER_EXPERIMENTAL;
    EXPECT_TRUE(mod_feature_matches("experimental", f));
    f.tier = PLINTH_MOD_TIER_DEVELOPER;
    EXPECT_TRUE(mod_feature_matches("develop", f));
    // The word follows the current tier: once it is developer, the experimental word no longer
    // matches.
    EXPECT_FALSE(mod_feature_matches("experimental", f));

    // The list order: group, name, package, id.
    auto item = [](const char* group, const char* name, const char* package_id, const char* id) {
        ModFeatureListItem i{};
        std::strcpy(i.feature.group, group);
        std::strcpy(i.feature.name, name);
        std::strcpy(i.feature.package_id, package_id);
        std::strcpy(i.feature.id, id);
        return i;
    };
    // In the first three pairs the key after the deciding one points the other way, so comparing
    // keys in a wrong order would turn a result round.
    EXPECT_TRUE(mod_feature_less(item("A", "z", "z", "z"), item("B", "a", "a", "a")));
    EXPECT_TRUE(mod_feature_less(item("A", "a", "z", "z"), item("A", "b", "a", "a")));
    EXPECT_TRUE(mod_feature_less(item("A", "a", "a", "z"), item("A", "a", "b", "a")));
    EXPECT_TRUE(mod_feature_less(item("A", "a", "a", "a"), item("A", "a", "a", "b")));
    // Equal items must not be less than each other; std::sort needs this strict ordering.
    EXPECT_FALSE(mod_feature_less(item("A", "a", "a", "a"), item("A", "a", "a", "a")));
}

// The pieces cover the author text from left to right, and plain stretches carry link -1. At
// offset 8 both "Bo" and "Bob" fit; the lower index wins, which leaves "b, " as plain text before
// the second "Bo" at offset 13.
TEST(LauncherModRules, AuthorPieces) {
    PlinthLauncherCModAuthorLink links[3] = {};
    std::strcpy(links[0].text, "Bo");
    std::strcpy(links[0].url, "https://b.test");
    std::strcpy(links[1].text, "Bob");  // same place as "Bo": the earlier link wins
    std::strcpy(links[1].url, "https://bob.test");
    std::strcpy(links[2].text, "Ann");  // no URL: ignored
    const char* author = "Ann and Bob, Bo";
    struct Piece {
        const char* text;
        int link;
    };
    const Piece expected[] = {{"Ann and ", -1}, {"Bo", 0}, {"b, ", -1}, {"Bo", 0}};
    const std::vector<ModAuthorPiece> pieces = mod_author_pieces(author, links, 3);
    // This must stop the test on a mismatch, because the loop indexes expected by the number of
    // pieces returned.
    ASSERT_EQ(pieces.size(), std::size(expected));
    for (size_t i = 0; i < pieces.size(); ++i) {
        // A piece holds an offset and a length, not a copy of its text, so it has meaning only
        // next to the author string it was cut from.
        EXPECT_EQ(std::string(author + pieces[i].begin, pieces[i].length), expected[i].text) << i;
        EXPECT_EQ(pieces[i].link, expected[i].link) << i;
    }
    EXPECT_TRUE(mod_author_pieces("", links, 3).empty());
    // A count beyond the eight slots reads only those.
    const std::vector<ModAuthorPiece> plain = mod_author_pieces("Ann", links, 0);
    // With a link count of 0 the text comes back whole as one plain piece.
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].link, -1);
}

// ---- A fake interface ----

struct Fake {
    std::vector<PlinthLauncherCModFeature> features;
    // Calls are numbered from 0, so -1 matches none and nothing fails. A value of 2 fails the
    // third call.
    int fail_set_at = -1;  // the n-th set call (from 0) fails
    // This is a feature index, not a call number: each read of that index fails, however often it
    // is tried.
    int fail_get_at = -1;
    int set_calls = 0;
    // One entry for each set call in order: the id, then + for enable or - for disable, with "
    // failed" added when the call was refused.
    std::vector<std::string> log;
    std::string error;
    std::string failure_text;
    int apply_result = 1;
    std::string applied;
    bool scribble = false;  // fills every byte of a package, no terminator
};
// The callbacks ignore their user pointer and share this one object. ModelWithMods resets it, so a
// test must build that first and set up the fake afterwards.
Fake g;

int feature_count(void*) { return static_cast<int>(g.features.size()); }
int get_feature(void*, int i, PlinthLauncherCModFeature* out) {
    // A refused read leaves the output record untouched, so clearing it is up to the caller.
    if (i == g.fail_get_at || i < 0 || i >= static_cast<int>(g.features.size())) return 0;
    *out = g.features[static_cast<size_t>(i)];
    return 1;
}
int set_feature_enabled(void*, const char*, const PlinthLauncherCModFeature* f, int enabled) {
    // The counter moves on failing calls as well, so the roll-back calls after a failure get
    // higher numbers and succeed.
    const int call = g.set_calls++;
    g.log.push_back(std::string(f->id) + (enabled ? "+" : "-"));
    if (call == g.fail_set_at) {
        g.log.back() += " failed";
        g.error = g.failure_text;
        return 0;
    }
    // The argument need not be the fake's own record, so the match goes by id. A failed call has
    // returned before this point and changes no state.
    for (PlinthLauncherCModFeature& mine : g.features)
        if (std::strcmp(mine.id, f->id) == 0) mine.enabled = enabled;
    // The roll-back cases still expect "disk full" at the end, so the failure text has to be
    // copied before the first roll-back call.
    g.error = "roll-back call replaced the error";  // any later call overwrites it
    return 1;
}
// The pointer leads into g.error and holds only until that string next changes.
const char* last_error(void*) { return g.error.c_str(); }
int get_package(void*, int, PlinthLauncherCModPackage* out) {
    // The count is written after the fill, which would otherwise overwrite it; 1000 is far beyond
    // the eight link slots.
    std::memset(static_cast<void*>(out), g.scribble ? 'x' : 0, sizeof *out);
    out->author_link_count = 1000;
    return 1;
}
int apply(void*, const char* rom) {
    g.applied = rom ? rom : "(null)";
    return g.apply_result;
}

PlinthLauncherCModFeature feature(const char* id, int enabled, int concealable = 0) {
    PlinthLauncherCModFeature f{};
    std::strcpy(f.id, id);
    std::strcpy(f.package_id, "pack");
    f.enabled = enabled;
    f.concealable = concealable;
    return f;
}

// model->mods points at the mods member of this same object, so the object must stay where it was
// built and outlive any use of the model.
struct ModelWithMods {
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    PlinthLauncherCModCallbacks mods{};
    ModelWithMods() {
        g = Fake{};
        PlinthLauncherCGameInfo gi{};
        gi.rom_sidecar = "/nonexistent/rom.cfg";
        launcher_model_init(model.get(), nullptr, &gi, nullptr);
        mods.feature_count = feature_count;
        mods.get_feature = get_feature;
        mods.set_feature_enabled = set_feature_enabled;
        mods.last_error = last_error;
        mods.get_package = get_package;
        mods.apply = apply;
        model->mods = &mods;  // the page's model: init itself never takes one
    }
};

// Features already in the wanted state are skipped, so b is not touched when disabling. When d
// fails, the changes made so far are undone newest first: a-, c-, d- failed, then c+, a+. With
// conceal set, the concealable d keeps its state. The unreadable feature at index 3 leaves the log
// empty, so reading comes before the first change.
TEST(LauncherModRules, SetAllRollsBackOnFailure) {
    struct Case {
        const char* name;
        bool enable;
        int conceal;
        int fail_set_at, fail_get_at;
        const char* error;
        std::vector<std::string> calls;
        std::vector<int> enabled_after;
        const char* status;
    } cases[] = {
        {"the third change fails", false, 0, 2, -1, "disk full",
         {"a-", "c-", "d- failed", "c+", "a+"}, {1, 0, 1, 1, 1}, "disk full"},
        {"failure without a text", false, 0, 2, -1, "",
         {"a-", "c-", "d- failed", "c+", "a+"}, {1, 0, 1, 1, 1}, "The mod operation failed."},
        {"all disabled", false, 0, -1, -1, "", {"a-", "c-", "d-", "e-"}, {0, 0, 0, 0, 0},
         "All mod features disabled. Changes apply on PLAY."},
        {"concealed ones stay", false, 1, -1, -1, "", {"a-", "c-", "e-"}, {0, 0, 0, 1, 0},
         "All mod features disabled. Changes apply on PLAY."},
        {"all enabled", true, 0, -1, -1, "", {"b+"}, {1, 1, 1, 1, 1},
         "All mod features enabled. Changes apply on PLAY."},
        {"a feature that cannot be read", false, 0, -1, 3, "read error", {}, {1, 0, 1, 1, 1}, "read error"},
    };
    for (const Case& c : cases) {
        ModelWithMods mm;
        // a, c, d and e are on; b is off; d is concealable.
        g.features = {feature("a", 1), feature("b", 0), feature("c", 1), feature("d", 1, 1), feature("e", 1)};
        g.fail_set_at = c.fail_set_at;
        g.fail_get_at = c.fail_get_at;
        // A failing read sets no error in the fake, so the text for that row has to be in place
        // beforehand. Failing set calls take theirs from failure_text.
        g.error = c.error;
        g.failure_text = c.error;
        mm.mods.conceal = c.conceal;
        set_all_mod_features(mm.model.get(), c.enable);
        EXPECT_EQ(g.log, c.calls) << c.name;
        std::vector<int> after;
        for (const PlinthLauncherCModFeature& f : g.features) after.push_back(f.enabled);
        EXPECT_EQ(after, c.enabled_after) << c.name;
        EXPECT_STREQ(mm.model->mod_status, c.status) << c.name;
    }
}

TEST(LauncherModRules, TextsTheInterfaceLeftOpenAreCut) {
    ModelWithMods mm;
    g.scribble = true;
    PlinthLauncherCModPackage p;
    ASSERT_TRUE(mod_fetch_package(&mm.mods, 0, &p));
    // The fake filled the whole record with 'x', so a length of size - 1 shows that just the last
    // byte was replaced by a terminator.
    EXPECT_EQ(std::strlen(p.name), sizeof p.name - 1);
    EXPECT_EQ(std::strlen(p.error), sizeof p.error - 1);
    EXPECT_EQ(std::strlen(p.author_links[7].url), sizeof p.author_links[7].url - 1);
    EXPECT_EQ(p.author_link_count, 8);
    // A failed fetch leaves a zeroed record, whatever the slot wrote.
    PlinthLauncherCModFeature f;
    g.fail_get_at = 0;
    g.features = {feature("a", 1)};
    EXPECT_FALSE(mod_fetch_feature(&mm.mods, 0, &f));
    // f has no initialiser and the fake writes nothing on failure, so this zero comes from
    // mod_fetch_feature.
    EXPECT_EQ(f.id[0], 0);
    mm.mods.get_package = nullptr;
    // An empty slot counts as a failed fetch and is not called.
    EXPECT_FALSE(mod_fetch_package(&mm.mods, 0, &p));
}

TEST(LauncherModRules, PlayAppliesTheMods) {
    ModelWithMods mm;
    launcher_copy_text(mm.model->prepared_rom_path, sizeof mm.model->prepared_rom_path, "/tmp/patched.nes");
    EXPECT_TRUE(launcher_model_apply_mods(mm.model.get()));
    EXPECT_EQ(g.applied, "/tmp/patched.nes");  // the patched copy is what runs
    EXPECT_STREQ(mm.model->mod_status, "");

    g.apply_result = 0;
    g.error = "mod X needs version 2";
    EXPECT_FALSE(launcher_model_apply_mods(mm.model.get()));
    EXPECT_STREQ(mm.model->mod_status, "mod X needs version 2");
    // With no text from the interface, the status falls back to the same general message that
    // set_all_mod_features uses.
    g.error.clear();
    EXPECT_FALSE(launcher_model_apply_mods(mm.model.get()));
    EXPECT_STREQ(mm.model->mod_status, "The mod operation failed.");

    // Without an apply slot, or without mods, Play goes ahead.
    mm.mods.apply = nullptr;
    // apply_result is still 0, so a true result here shows that the fake was not asked.
    EXPECT_TRUE(launcher_model_apply_mods(mm.model.get()));
    mm.model->mods = nullptr;
    EXPECT_TRUE(launcher_model_apply_mods(mm.model.get()));
}

}  // namespace
