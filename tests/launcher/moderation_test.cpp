// The moderation list on real files in a private folder: what a file reads
// as, the exact bytes a save writes, the changes and their refusals, the
// blocked list, and damaged or unwritable files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "launcher/moderation.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using ziztest::read_text;
using ziztest::write_text;

const std::string kHeader =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

struct Entry {
    std::string id, label;
    int level;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.id << " | " << e.label << " | " << e.level << "}";
}

std::vector<Entry> table() {
    std::vector<Entry> out;
    for (int i = 0; i < plinth_moderation_count(); ++i) {
        char id[kModerationIdSize], label[kModerationLabelSize];
        int level = -1;
        EXPECT_EQ(plinth_moderation_get(i, id, sizeof id, label, sizeof label, &level), 1);
        out.push_back({id, label, level});
    }
    return out;
}

class Moderation : public ::testing::Test {
protected:
    void SetUp() override { dir_ = ziztest::fresh_test_dir("ziz_moderation"); }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file() const { return (dir_ / "moderation.ini").string(); }
    void load_text(const std::string& text) {
        ASSERT_TRUE(write_text(file(), text));
        plinth_moderation_load(dir_.c_str());
    }
    fs::path dir_;
};

TEST_F(Moderation, ReadsSectionsLinesAndLimits) {
    const std::string id39(39, 'i'), id40(40, 'j');
    const std::string label70 = std::string(62, 'l') + " tail";
    // Exactly 511 characters (kept) and 512 (skipped).
    const std::string line511 = "keep511 = " + std::string(511 - 10, 'k');
    const std::string line512 = "drop512 = " + std::string(512 - 10, 'd');
    const std::string text = "before = section\n"
                             "[ignored]\n"
                             "  alice \t=\t Alice Smith  \n"
                             "# bob = comment\n"
                             "; carol = comment\n"
                             "\n"
                             "justid\n"
                             "= no key\n"
                             "eq = a=b\n" +
                             id39 + " = ok\n" + id40 + " = too long\n" + "lab = " + label70 + "\n" +
                             line511 + "\n" + line512 + "\n" +
                             "[Blocked]\n"
                             "upper = skipped\n"
                             "[blocked] extra\n"
                             "extra = skipped\n"
                             "[blocked]\r\n"
                             "dave = Dave\r\n"
                             "alice = duplicate\n"
                             "ctl = before\x01" "after\n"
                             "[other]\n"
                             "other = skipped\n"
                             "[blocked]\n"
                             "last";
    // Over 511 characters: skipped whole, so its tail never becomes an
    // entry of its own.
    load_text(text + "\n" + std::string(511, 'q') + "tailid = from the tail\n");
    const std::vector<Entry> want = {
        {"alice", "Alice Smith", 1},
        {"justid", "", 1},
        {"eq", "a=b", 1},
        {id39, "ok", 1},
        // Cut to 63 characters, and the blank the cut left at the end goes.
        {"lab", std::string(62, 'l'), 1},
        {"keep511", std::string(63, 'k'), 1},
        {"dave", "Dave", 2},
        {"alice", "duplicate", 2},
        {"ctl", "before\x01" "after", 2},
        {"last", "", 2},
    };
    EXPECT_EQ(table(), want);
    // Lookups take the first entry of an id, exactly.
    EXPECT_EQ(plinth_moderation_level("alice"), 1);
    EXPECT_EQ(plinth_moderation_is_blocked("alice"), 0);
    EXPECT_EQ(plinth_moderation_is_ignored("dave"), 1);
    EXPECT_EQ(plinth_moderation_is_blocked("dave"), 1);
    EXPECT_EQ(plinth_moderation_level("Dave"), 0);
    EXPECT_EQ(plinth_moderation_level(id40.c_str()), 0);
    EXPECT_EQ(plinth_moderation_level(""), 0);
    EXPECT_EQ(plinth_moderation_level(nullptr), 0);
    // alice is blocked only by a later duplicate: not in the blocked list.
    EXPECT_EQ(plinth_moderation_blocked_ids(), "dave;ctl;last");
}

TEST_F(Moderation, NulBytesInTheMiddleOfALine) {
    const std::string text("[blocked]\nab\0cd = x\nnext = y\n", 28);
    load_text(text);
    EXPECT_EQ(table(), (std::vector<Entry>{{"ab", "", 2}, {"next", "y", 2}}));
}

TEST_F(Moderation, SavesExactBytesAndReadsThemBack) {
    plinth_moderation_load(dir_.c_str());
    EXPECT_EQ(plinth_moderation_count(), 0);
    ASSERT_EQ(plinth_moderation_save(), 0);
    EXPECT_EQ(kHeader.size(), 561u);
    EXPECT_EQ(read_text(file()), kHeader);

    plinth_moderation_set("b1", "Bee", 2);
    plinth_moderation_set("i1", "Eye", 1);
    plinth_moderation_set("i2", "  Eye\ttwo\n ", 1);
    plinth_moderation_set("b2", nullptr, 2);
    const std::string golden = kHeader +
                               "\n[ignored]\n"
                               "i1 = Eye\n"
                               "i2 = Eye two\n"
                               "\n[blocked]\n"
                               "b1 = Bee\n"
                               "b2 = \n";
    EXPECT_EQ(read_text(file()), golden);
    // The file groups the entries by level; a load, save and load keeps
    // that table and those bytes.
    plinth_moderation_load(dir_.c_str());
    const std::vector<Entry> grouped = {{"i1", "Eye", 1}, {"i2", "Eye two", 1}, {"b1", "Bee", 2}, {"b2", "", 2}};
    EXPECT_EQ(table(), grouped);
    ASSERT_EQ(plinth_moderation_save(), 0);
    EXPECT_EQ(read_text(file()), golden);
    plinth_moderation_load(dir_.c_str());
    EXPECT_EQ(table(), grouped);

    // Only blocked entries: no [ignored] section at all.
    plinth_moderation_set("i2", nullptr, 0);
    plinth_moderation_set("i1", nullptr, 0);
    EXPECT_EQ(read_text(file()), kHeader + "\n[blocked]\nb1 = Bee\nb2 = \n");
}

TEST_F(Moderation, ChangesAndRemovals) {
    plinth_moderation_load(dir_.c_str());
    plinth_moderation_set("a", "A", 2);
    plinth_moderation_set("b", "B", 1);
    plinth_moderation_set("c", "C", 2);
    // Blocked to ignored keeps the label when none is given; a new label
    // replaces it.
    plinth_moderation_set("a", nullptr, 1);
    EXPECT_EQ(plinth_moderation_level("a"), 1);
    plinth_moderation_set("a", "", 1);
    plinth_moderation_set("b", "B2", 1);
    EXPECT_EQ(table(), (std::vector<Entry>{{"a", "A", 1}, {"b", "B2", 1}, {"c", "C", 2}}));
    // Removing the first of three moves the third into its place.
    plinth_moderation_set("a", nullptr, 0);
    EXPECT_EQ(table(), (std::vector<Entry>{{"c", "C", 2}, {"b", "B2", 1}}));
    // Removing an unlisted id leaves the file untouched.
    fs::remove(file());
    plinth_moderation_set("zz", nullptr, 0);
    EXPECT_FALSE(fs::exists(file()));
    // Other levels are refused.
    plinth_moderation_set("d", "D", 3);
    plinth_moderation_set("d", "D", -1);
    EXPECT_EQ(plinth_moderation_count(), 2);
    EXPECT_FALSE(fs::exists(file()));
    // A 40-character id is stored as its first 39 characters.
    const std::string id40 = std::string(39, 'k') + "X";
    plinth_moderation_set(id40.c_str(), "long", 2);
    EXPECT_EQ(plinth_moderation_level(id40.c_str()), 0);
    EXPECT_EQ(plinth_moderation_level(std::string(39, 'k').c_str()), 2);
    plinth_moderation_set(id40.c_str(), nullptr, 0);
    EXPECT_EQ(plinth_moderation_count(), 2);
}

TEST_F(Moderation, DuplicatesGoTogether) {
    load_text("[ignored]\ndup = one\nx = x\n[blocked]\ndup = two\ny = y\ndup = three\n");
    ASSERT_EQ(plinth_moderation_count(), 5);
    // Level 0 removes every entry of the id.
    plinth_moderation_set("dup", nullptr, 0);
    EXPECT_EQ(plinth_moderation_level("dup"), 0);
    EXPECT_EQ(plinth_moderation_blocked_ids(), "y");
    EXPECT_EQ(read_text(file()), kHeader + "\n[ignored]\nx = x\n\n[blocked]\ny = y\n");

    // Setting a level keeps the first entry and drops the later ones.
    load_text("[ignored]\ndup = one\n[blocked]\ndup = two\n");
    plinth_moderation_set("dup", nullptr, 1);
    EXPECT_EQ(table(), (std::vector<Entry>{{"dup", "one", 1}}));
    EXPECT_EQ(plinth_moderation_blocked_ids(), "");
}

TEST_F(Moderation, RefusesIdsThatWouldNotReadBack) {
    plinth_moderation_load(dir_.c_str());
    const char* refused[] = {
        "a\nb",  "a\rb", "a\tb", "a\x7f",   "[blocked]", "a=b", "a;b", " a", "a ", "\ta", "#a", ";a", "[a",
        "\x01",
    };
    for (const char* id : refused) {
        plinth_moderation_set(id, "x", 2);
        EXPECT_EQ(plinth_moderation_count(), 0) << id;
    }
    EXPECT_FALSE(fs::exists(file()));
    // A cut that leaves a blank at the end is refused as well.
    plinth_moderation_set((std::string(38, 'a') + " b").c_str(), "x", 2);
    EXPECT_EQ(plinth_moderation_count(), 0);
    // Allowed: inner blanks, '#' and '[' past the start, UTF-8.
    const char* allowed[] = {"a b", "a#", "a[b]", "\xc3\xa9t\xc3\xa9"};
    for (const char* id : allowed) plinth_moderation_set(id, "x", 2);
    EXPECT_EQ(plinth_moderation_count(), 4);
    const std::vector<Entry> before = table();
    plinth_moderation_load(dir_.c_str());
    EXPECT_EQ(table(), before);
}

TEST_F(Moderation, BlockedList) {
    plinth_moderation_load(dir_.c_str());
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(plinth_moderation_blocked_list(buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    plinth_moderation_set("a", nullptr, 2);
    plinth_moderation_set("ign", nullptr, 1);
    plinth_moderation_set("bb", nullptr, 2);
    struct Row {
        size_t size;
        const char* text;
    };
    for (const Row& r : {Row{16, "a;bb"}, Row{5, "a;bb"}, Row{4, "a"}, Row{3, "a"}, Row{2, "a"}, Row{1, ""}}) {
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(plinth_moderation_blocked_list(buf, r.size), 4u) << r.size;
        EXPECT_STREQ(buf, r.text) << r.size;
    }
    EXPECT_EQ(plinth_moderation_blocked_list(nullptr, 0), 4u);
    // Once an id does not fit, no later one goes in, even a shorter one.
    plinth_moderation_set("bb", nullptr, 0);
    plinth_moderation_set("ccc", nullptr, 2);
    plinth_moderation_set("d", nullptr, 2);
    EXPECT_EQ(plinth_moderation_blocked_list(buf, 4), 7u);
    EXPECT_STREQ(buf, "a");
}

TEST_F(Moderation, FullTableAndTheLongestBlockedList) {
    std::string text = "[blocked]\n";
    std::vector<std::string> ids;
    for (int i = 0; i < 600; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "%039d", i);
        ids.push_back(id);
        text += ids.back() + " = player " + std::to_string(i) + "\n";
    }
    load_text(text);
    ASSERT_EQ(plinth_moderation_count(), 512);
    EXPECT_EQ(plinth_moderation_level(ids[511].c_str()), 2);
    EXPECT_EQ(plinth_moderation_level(ids[512].c_str()), 0);
    // Full: no additions, and nothing is written.
    fs::remove(file());
    plinth_moderation_set("new", "x", 1);
    EXPECT_EQ(plinth_moderation_count(), 512);
    EXPECT_FALSE(fs::exists(file()));

    const std::string all = plinth_moderation_blocked_ids();
    ASSERT_EQ(all.size(), kModerationBlockedListMax);
    EXPECT_EQ(all.size(), 20479u);
    std::string want;
    for (int i = 0; i < 512; ++i) want += (i ? ";" : "") + ids[i];
    EXPECT_EQ(all, want);
}

TEST_F(Moderation, DamagedFilesLoadAndSaveStably) {
    std::mt19937 rng(1234);
    std::string noise;
    for (int i = 0; i < 20000; ++i) noise += char(rng() % 256);
    std::string mixed = "[blocked]\n";
    for (int i = 0; i < 3000; ++i) {
        const char pieces[] = {'a', '=', ' ', '\n', '\r', '\0', '[', ']', '#', ';', '\t', 'b'};
        mixed += pieces[rng() % sizeof pieces];
    }
    for (const std::string& text : {noise, mixed, std::string("[ignored]\r\n\r\na = b\r\r\n"), std::string("\0\0\0", 3)}) {
        load_text(text);
        ASSERT_LE(plinth_moderation_count(), 512);
        const std::vector<Entry> first = table();
        ASSERT_EQ(plinth_moderation_save(), 0);
        const std::string saved = read_text(file());
        plinth_moderation_load(dir_.c_str());
        EXPECT_EQ(table(), first);
        ASSERT_EQ(plinth_moderation_save(), 0);
        EXPECT_EQ(read_text(file()), saved);
    }
}

TEST_F(Moderation, SaveFailures) {
    // Into a folder that does not exist: -1, nothing made, the change kept.
    const fs::path missing = dir_ / "missing";
    plinth_moderation_load(missing.c_str());
    plinth_moderation_set("a", "A", 2);
    EXPECT_EQ(plinth_moderation_is_blocked("a"), 1);
    EXPECT_EQ(plinth_moderation_save(), -1);
    EXPECT_FALSE(fs::exists(missing));

    // A folder moved away between load and save: the old file stays whole.
    const fs::path live = dir_ / "live", moved = dir_ / "moved";
    fs::create_directories(live);
    const std::string old = kHeader + "\n[ignored]\nold = Old\n";
    ASSERT_TRUE(write_text(live / "moderation.ini", old));
    plinth_moderation_load(live.c_str());
    fs::rename(live, moved);
    plinth_moderation_set("new", "New", 2);
    EXPECT_EQ(plinth_moderation_save(), -1);
    EXPECT_EQ(read_text(moved / "moderation.ini"), old);
    EXPECT_FALSE(fs::exists(live));

    // Something there that does not read as a file: never replaced.
    fs::create_directories(dir_ / "odd" / "moderation.ini");
    plinth_moderation_load((dir_ / "odd").c_str());
    EXPECT_EQ(plinth_moderation_count(), 0);
    EXPECT_EQ(plinth_moderation_save(), -1);
    EXPECT_TRUE(fs::is_directory(dir_ / "odd" / "moderation.ini"));

    // A folder whose file path does not fit is neither read nor written.
    const std::string deep = (dir_ / std::string(1020, 'd')).string();
    plinth_moderation_load(deep.c_str());
    EXPECT_EQ(plinth_moderation_save(), -1);
}

}  // namespace
