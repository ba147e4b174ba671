// The offline achievements: their rules on synthetic RAM, each event fired
// through the plug-in registered at its site; the unlock with its file and
// card; the file's reading and writing; the attempt's save-state section.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "achievements.h"
#include "game_fixture.h"
#include "game_layer.h"
#include "game_state.h"
#include "runtime/host_extras.h"
#include "runtime/mod_api.h"
#include "runtime/mod_registry.h"
#include "runtime/menu_services.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace borvik;
using gametest::GameTest;

// Event sites.
constexpr uint16_t kNewGame = 0x8252, kContinue = 0x8167, kLevelStart = 0x8351, kCleared = 0x852C,
                   kBossDefeated = 0x98DA, kIcePop = 0xA1BA, kCrush = 0xB651, kCharge = 0xAC26, kSpin = 0xBBCC,
                   kShot = 0xB6C2, kShotCheck = 0xB78F, kHit = 0xA8F0, kPuzzleDeath = 0x8679, kBossDeath = 0x8BB7,
                   kBossCombat = 0x9AD3;

// Titles and points of the cards shown so far, in order. SetUp empties it, so a size check counts
// the cards of one test.
std::vector<std::string> g_cards;
// The number stored after the title is the card's points, not the achievement's index: "Shell
// Company 10" is the title "Shell Company" with 10 points.
void card_sink(const char* title, const char*, int points) { g_cards.push_back(title + (" " + std::to_string(points))); }

// Calls the first plug-in registered at the site, as the hook layer would.
void fire(uint16_t site) {
    // The walk stops at the first match, so a second plug-in at the same address would not run. A
    // site with no plug-in fails the test but does not end it, and the plug-in has to return 0.
    for (int i = 0; i < nes_mod_function_hook_count(); ++i) {
        uint16_t address = 0;
        NesModFunctionFn fn = nullptr;
        if (nes_mod_function_hook_at(i, nullptr, &address, nullptr, &fn) && address == site) {
            EXPECT_EQ(fn(site), 0) << std::hex << site;
            return;
        }
    }
    ADD_FAILURE() << "no plug-in at $" << std::hex << site;
}

// World and level both count from zero, so Garden Land 12 is at(0, 11).
void at(uint8_t world, uint8_t level) {
    ziz_mod_poke(0x010A, world);
    ziz_mod_poke(0x010B, level);
}

// Clears level l of world w with the timer at 0500.
void clear_level(uint8_t w, uint8_t l) {
    // The timer is set on each call because its value decides other achievements: zero would earn
    // 7, and 0960 or 0940 could earn 5 or 6 in their levels. With 0500 a clear brings in none of
    // these.
    at(w, l);
    ziz_mod_poke(0x00BE, 0x05);
    ziz_mod_poke(0x00BD, 0x00);
    fire(kCleared);
}

// Achievement n is bit n of achievement_earned. The same helper serves for the level masks of the
// attempt, so each number has to be below 32.
uint32_t bits(std::initializer_list<int> ns) {
    uint32_t m = 0;
    for (int n : ns) m |= 1u << n;
    return m;
}

class Achievements : public GameTest {
protected:
    // The order matters. The new-game plug-in does nothing while $00D1 is $5A or $00D2 is 4, so
    // both are zeroed before kNewGame is fired; otherwise the attempt of an earlier test could
    // stay in force.
    void SetUp() override {
        GameTest::SetUp();
        g_cards.clear();
        ZizMenuServices services{};
        services.achievement = card_sink;
        ziz_menu_services_install(&services);
        for (uint16_t a : {0x00D1, 0x00D2, 0x00BD, 0x00BE, 0x00CA}) ziz_mod_poke(a, 0);
        fire(kNewGame);
    }
    void TearDown() override { ziz_menu_services_install(nullptr); }
};

// The timer bytes hold two decimal digits each and the game shows one more zero: $09 and $60 read
// as 09600. The rows sit on both sides of each limit: 09600 earns 5 in Garden Land 12 and 09590
// does not, while 09400 earns 6 in Fruit Land 16 and 09390 does not.
TEST_F(Achievements, LevelClears) {
    struct Case {
        const char* what;
        uint8_t world, level, timer_hi, timer_lo;
        uint32_t earned;
    } cases[] = {
        {"Garden Land 12 at 09600", 0, 11, 0x09, 0x60, bits({0, 5})},
        {"Garden Land 12 at 09590", 0, 11, 0x09, 0x59, bits({0})},
        {"Fruit Land 16 at 09400", 1, 15, 0x09, 0x40, bits({0, 6})},
        {"Fruit Land 16 at 09390", 1, 15, 0x09, 0x39, bits({0})},
        {"Garden Land 11 at 09999", 0, 10, 0x99, 0x99, bits({0})},
        {"timer at zero", 2, 3, 0x00, 0x00, bits({0, 7})},
        {"Garden Land 12 at zero", 0, 11, 0x00, 0x00, bits({0, 7})},
    };
    for (const Case& c : cases) {
        // Just the earned bits are cleared between rows. The attempt runs on, so the level masks
        // checked after the loop hold the clears of all seven rows.
        achievement_earned = 0;
        at(c.world, c.level);
        ziz_mod_poke(0x00BE, c.timer_hi);
        ziz_mod_poke(0x00BD, c.timer_lo);
        fire(kCleared);
        EXPECT_EQ(achievement_earned, c.earned) << c.what;
    }
    // The levels counted, up to each world's last.
    EXPECT_EQ(achievement_attempt.world_levels[0], bits({10, 11}));
    EXPECT_EQ(achievement_attempt.world_levels[1], bits({15}));
    EXPECT_EQ(achievement_attempt.world_levels[2], bits({3}));
    // Level 16 counted from zero would be a seventeenth level, so its clear leaves the mask as it
    // was.
    clear_level(2, 16);
    EXPECT_EQ(achievement_attempt.world_levels[2], bits({3})) << "Cake Land has 16 levels";
}

// A group of five rounds has to begin with its lowest round, after which the others may come in
// any order. In the fifth row the second 5 drops 6 and 7, then 8, 9, 6 and 7 complete the group;
// in the last row the 5 comes at the end and starts a run of one.
TEST_F(Achievements, SpecialZoneRoundsInFives) {
    struct Case {
        std::vector<uint8_t> rounds;
        bool earned;
    } cases[] = {
        {{5, 6, 7, 8, 9}, true},
        {{5, 6, 7, 8}, false},
        {{6, 7, 8, 9}, false},            // the run of five starts at 5
        {{5, 6, 7, 5, 8, 9}, false},      // round 5 again starts over
        {{5, 6, 7, 5, 8, 9, 6, 7}, true}, // and the new run completes
        {{9, 8, 7, 6, 5}, false},
    };
    for (const Case& c : cases) {
        fire(kNewGame);
        achievement_earned = 0;
        g_cards.clear();
        for (uint8_t r : c.rounds) {
            // Looked at before each clear, so an achievement given one round too early is caught
            // even in the rows that do end up earning it.
            EXPECT_EQ(achievement_earned & bits({18}), 0u);
            ziz_mod_poke(0x010C, r);
            clear_level(4, r);
        }
        EXPECT_EQ(achievement_earned, c.earned ? bits({0, 18}) : bits({0})) << testing::PrintToString(c.rounds);
    }
    // Round 29 is the last of the sixth group; 30 counts for nothing.
    fire(kNewGame);
    achievement_earned = 0;
    for (uint8_t r : {25, 26, 27, 28, 29, 30}) {
        ziz_mod_poke(0x010C, r);
        clear_level(4, r);
    }
    EXPECT_EQ(achievement_earned, bits({0, 22}));
    // Bit r stands for round r: 31 shifted by 25 sets bits 25 to 29, and round 30 has left no bit.
    EXPECT_EQ(achievement_attempt.special_rounds, 31u << 25);
}

// Every level of the four lands and their bosses: 13 to 16 for the lands,
// 12 only with exactly 17, 17, 16 and 17 levels and no continue.
TEST_F(Achievements, AllFourWorlds) {
    // A skip of -1 matches no world or level, so nothing is left out. The continue is fired after
    // the new game, since a new game begins a fresh attempt and would wipe it out.
    struct Case {
        const char* what;
        int skip_world, skip_level;
        bool continued;
        uint32_t lands;
        bool all;
    } cases[] = {
        {"everything", -1, -1, false, bits({13, 14, 15, 16}), true},
        {"Toy Land 17 missing", 3, 16, false, bits({13, 14, 15}), false},
        {"Garden Land 1 missing", 0, 0, false, bits({14, 15, 16}), false},
        {"a continue", -1, -1, true, bits({13, 14, 15, 16}), false},
    };
    for (const Case& c : cases) {
        fire(kNewGame);
        achievement_earned = 0;
        if (c.continued) fire(kContinue);
        for (uint8_t w = 0; w < 4; ++w) {
            // One past the last level as well: not counted.
            for (uint8_t l = 0; l <= level_limits[w]; ++l)
                if (w != c.skip_world || l != c.skip_level) clear_level(w, l);
            // The boss stands at the index just after the last counted level, for example 17 in a
            // land of 17 levels.
            at(w, static_cast<uint8_t>(level_limits[w]));
            fire(kBossDefeated);
        }
        // Each boss sets its world's bit even when a level is missing or a continue was used, so
        // the mask is 15 in all four rows. The missing level or the continue shows in the earned
        // bits alone.
        EXPECT_EQ(achievement_attempt.worlds_cleared, 15u) << c.what;
        EXPECT_EQ(achievement_earned & ~bits({0}), c.lands | (c.all ? bits({12}) : 0)) << c.what;
    }
    // The last row clears everything, so these masks show the limits: sixteen bits for world 2 and
    // seventeen for world 3, without the extra level the loop cleared.
    EXPECT_EQ(achievement_attempt.world_levels[2], 0xFFFFu);
    EXPECT_EQ(achievement_attempt.world_levels[3], 0x1FFFFu);
}

TEST_F(Achievements, BossRushEarnsOnlyItsOwn) {
    boss_rush = 1;
    at(0, 0);
    fire(kLevelStart);
    EXPECT_EQ(achievement_attempt.rush_seen, 1u);
    for (uint8_t w = 0; w < 4; ++w) {
        for (uint8_t l = 0; l < level_limits[w]; ++l) clear_level(w, l);
        at(w, static_cast<uint8_t>(level_limits[w]));
        fire(kBossDefeated);
        // Nothing may be earned before the fourth boss, not even achievement 0, which any level
        // clear outside the rush gives.
        EXPECT_EQ(achievement_earned, w == 3 ? bits({23}) : 0u) << int(w);
    }
    EXPECT_EQ(achievement_attempt.world_levels[0], 0u);
    EXPECT_EQ(achievement_attempt.worlds_cleared, 0u);
    EXPECT_EQ(achievement_attempt.rush_bosses, 15u);
    // The mark outlives the rush until a new game.
    boss_rush = 0;
    // boss_rush is off again, yet this clear earns nothing because rush_seen is still set in the
    // attempt. After kNewGame the same clear earns 0, while 23 stays earned: a new game resets the
    // attempt and not the achievements.
    clear_level(0, 0);
    EXPECT_EQ(achievement_earned, bits({23}));
    fire(kNewGame);
    clear_level(0, 0);
    EXPECT_EQ(achievement_earned, bits({0, 23}));
    // The frame step marks the attempt while Boss Rush is on.
    boss_rush = 1;
    capture_frame(nullptr);
    boss_rush = 0;
    EXPECT_EQ(achievement_attempt.rush_seen, 1u);
}

TEST_F(Achievements, BlockedStatesChangeNothing) {
    struct Case {
        const char* what;
        int32_t enabled;
        uint8_t d1, d2;
    } cases[] = {{"option off", 0, 0, 0}, {"$00D1 = $5A", 1, 0x5A, 0}, {"$00D2 = 4", 1, 0, 4}};
    for (const Case& c : cases) {
        fire(kNewGame);
        // The attempt is moved away from its fresh state before the block is put on. Otherwise a
        // kNewGame that wrongly got through would reset it to the same values and go unnoticed.
        at(0, 11);
        fire(kLevelStart);
        fire(kBossCombat);
        achievement_earned = 0;
        achievements_enabled = c.enabled;
        ziz_mod_poke(0x00D1, c.d1);
        ziz_mod_poke(0x00D2, c.d2);
        const AchievementAttempt before = achievement_attempt;
        for (uint16_t site : {kNewGame, kContinue, kLevelStart, kCleared, kBossDefeated, kIcePop, kCrush, kCharge, kSpin,
                              kShot, kShotCheck, kHit, kPuzzleDeath, kBossDeath, kBossCombat})
            fire(site);
        // A direct unlock has to be refused as well, not just the events that lead to one.
        achievement_unlock(3);
        boss_rush = 1;
        capture_frame(nullptr);
        boss_rush = 0;
        AchievementAttempt want = before;
        want.rush_seen = 1;  // the frame step's mark only
        EXPECT_EQ(std::memcmp(&achievement_attempt, &want, sizeof want), 0) << c.what;
        EXPECT_EQ(achievement_earned, 0u) << c.what;
        EXPECT_TRUE(g_cards.empty()) << c.what;
        // The block is lifted at the end of each row, because the next one begins with a kNewGame
        // that has to take effect.
        achievements_enabled = 1;
        ziz_mod_poke(0x00D1, 0);
        ziz_mod_poke(0x00D2, 0);
    }
}

TEST_F(Achievements, PopsAndCrushesPerLevel) {
    struct Case {
        const char* what;
        uint8_t world, level;
        int pops;
        bool death_midway;
        uint32_t earned;
    } cases[] = {
        {"Garden Land 3, 12 pops", 0, 2, 12, false, bits({1})},
        {"Garden Land 3, 11 pops", 0, 2, 11, false, 0},
        {"Garden Land 3, 12 pops over a death", 0, 2, 12, true, 0},
        {"Fruit Land 4, 7 pops", 1, 3, 7, false, bits({2})},
        {"Toy Land 1, 9 pops", 3, 0, 9, false, bits({3})},
        {"Toy Land 2, 9 pops", 3, 1, 9, false, 0},
    };
    for (const Case& c : cases) {
        achievement_earned = 0;
        at(c.world, c.level);
        fire(kLevelStart);
        for (int k = 0; k < c.pops; ++k) {
            // With 12 pops the death falls after the sixth. The count starts over there, and the
            // six pops that follow do not reach 12.
            if (c.death_midway && k == c.pops / 2) fire(kPuzzleDeath);
            fire(kIcePop);
        }
        EXPECT_EQ(achievement_earned, c.earned) << c.what;
    }
    // Crushes count where the tile under test ($000E/$000F) holds a 7.
    achievement_earned = 0;
    at(0, 14);
    fire(kLevelStart);
    // $000E and $000F form a pointer with the low byte first, so $40 and $03 lead to $0340, where
    // the loop puts its tiles. The 6 is not counted, so the loop gives two crushes; the extra one
    // after it finds the last 7 still there and makes three.
    ziz_mod_poke(0x000E, 0x40);
    ziz_mod_poke(0x000F, 0x03);
    for (uint8_t tile : {7, 6, 7}) {
        ziz_mod_poke(0x0340, tile);
        fire(kCrush);
    }
    EXPECT_EQ(achievement_earned, 0u);
    fire(kCrush);
    EXPECT_EQ(achievement_earned, bits({4}));
}

TEST_F(Achievements, BossFights) {
    // The object under handling at $0300; its byte 13 at $030D.
    ziz_mod_poke(0x008C, 0x00);
    // $008C and $008D are a pointer with the low byte first, here $0300, which is why the charge
    // rows set up byte 13 at $030D.
    ziz_mod_poke(0x008D, 0x03);

    // World 0: a hit during the first charge.
    at(0, 17);
    fire(kBossCombat);
    ziz_mod_poke(0x030D, 1);
    ziz_mod_poke(0x00CA, 1);
    fire(kCharge);
    fire(kHit);
    fire(kBossDefeated);
    EXPECT_EQ(achievement_earned, bits({8}));
    fire(kBossCombat);
    fire(kCharge);
    fire(kCharge);
    fire(kHit);
    EXPECT_EQ(achievement_attempt.first_charge_hit, 0u) << "second charge";

    // World 1: every checked shot a hit, counted at the frame end.
    struct Shot {
        // Checks and hits are compared when capture_frame runs. Two checks with one hit leave a
        // miss and lose the achievement; a shot with no check yet, or more hits than checks,
        // leaves none. kBossCombat starts each row anew, so the miss of the second row does not
        // spoil the third.
        int checks, hits;
        bool earned;
    } shots[] = {{2, 2, true}, {2, 1, false}, {0, 0, true}, {1, 3, true}};
    for (const Shot& s : shots) {
        achievement_earned = 0;
        at(1, 17);
        fire(kBossCombat);
        fire(kShot);
        for (int k = 0; k < s.checks; ++k) fire(kShotCheck);
        for (int k = 0; k < s.hits; ++k) fire(kHit);
        capture_frame(nullptr);
        fire(kBossDefeated);
        EXPECT_EQ(achievement_earned, s.earned ? bits({9}) : 0u) << s.checks << " checks " << s.hits << " hits";
    }
    // No shot at all earns nothing; a check left over at the defeat neither.
    achievement_earned = 0;
    // Two fights that must not earn 9: one without a shot, and one whose check has had no frame
    // end to settle it before the boss falls.
    fire(kBossCombat);
    fire(kBossDefeated);
    fire(kBossCombat);
    fire(kShot);
    fire(kShotCheck);
    fire(kBossDefeated);
    EXPECT_EQ(achievement_earned, 0u);

    // World 2: 20 spins in a row; a boss death starts the count over.
    at(2, 16);
    fire(kBossCombat);
    // Nineteen spins on each side of the death make 38 in all, so a count that ran on would have
    // earned 10 already. The single spin after them is the twentieth in a row.
    for (int k = 0; k < 19; ++k) fire(kSpin);
    fire(kBossDeath);
    fire(kBossCombat);
    for (int k = 0; k < 19; ++k) fire(kSpin);
    EXPECT_EQ(achievement_earned, 0u);
    fire(kSpin);
    EXPECT_EQ(achievement_earned, bits({10}));

    // Toy Land's boss: four frozen blocks at one frame end.
    achievement_earned = 0;
    at(3, 17);
    fire(kBossCombat);
    for (uint16_t a : {0x04A9, 0x04B9, 0x04C9}) ziz_mod_poke(a, 5);
    // Three of the four blocks hold 5 and this one 4, so the first frame end earns nothing. The
    // check is made in capture_frame, so changing the byte has no effect until that runs again.
    ziz_mod_poke(0x04D9, 4);
    capture_frame(nullptr);
    EXPECT_EQ(achievement_earned, 0u);
    ziz_mod_poke(0x04D9, 5);
    capture_frame(nullptr);
    EXPECT_EQ(achievement_earned, bits({11}));
}

// A file that is not there reads as an empty string, so a failed write shows up as a text
// mismatch.
std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary: it is flushed and closed before the function returns, so the code
// under test sees the whole text.
void write_text(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

TEST_F(Achievements, UnlockWritesTheFileOnceAndQueuesOneCard) {
    const fs::path dir = ziztest::fresh_test_dir("achievements-unlock");
    // The file name is appended to the folder as it stands, so the caller has to supply the
    // closing slash.
    ASSERT_TRUE(achievement_set_folder((dir.string() + "/").c_str()));
    const fs::path file = dir / "offline-achievements.ini";
    EXPECT_EQ(std::string(achievement_path), file.string());

    // Achievement 2 is set by hand and not unlocked. It shows that a save writes everything earned
    // so far with its own date, and not just the new entry.
    achievement_earned = bits({2});
    achievement_dates[2] = 77;
    const uint64_t before = static_cast<uint64_t>(std::time(nullptr));
    achievement_unlock(10);
    EXPECT_EQ(achievement_earned, bits({2, 10}));
    EXPECT_GE(achievement_dates[10], before);
    EXPECT_LE(achievement_dates[10], before + 5);
    EXPECT_EQ(read_text(file), "2=77\n10=" + std::to_string(achievement_dates[10]) + "\n");
    EXPECT_EQ(g_cards, std::vector<std::string>{"Shell Company 10"});

    // With the file gone, any write would bring it back. The calls below are one repeat and two
    // indices outside the list, 24 and -1, and none of them may write, change a date or show a
    // card.
    fs::remove(file);
    const uint64_t first = achievement_dates[10];
    achievement_unlock(10);
    achievement_unlock(24);
    achievement_unlock(-1);
    EXPECT_FALSE(fs::exists(file)) << "an earned achievement writes nothing";
    EXPECT_EQ(achievement_dates[10], first);
    EXPECT_EQ(g_cards.size(), 1u);

    // Written in index order whatever the unlock order.
    achievement_unlock(0);
    EXPECT_EQ(read_text(file), "0=" + std::to_string(achievement_dates[0]) + "\n2=77\n10=" + std::to_string(first) + "\n");
    fs::remove_all(dir);
}

TEST_F(Achievements, FileReading) {
    const fs::path dir = ziztest::fresh_test_dir("achievements-read");
    const fs::path file = dir / "offline-achievements.ini";
    // An index out of range and a date of zero are skipped and reading goes on, so 7=34 still
    // counts in the first row. A line that is not number=number ends the reading but keeps what
    // came before it: the section heading leaves nothing, and "three=4" leaves 3 alone. The last
    // line needs no newline, and a date may use all 64 bits.
    struct Case {
        const char* text;
        uint32_t earned;
        std::vector<std::pair<int, uint64_t>> dates;
    } cases[] = {
        {"3=12\n99=5\n4=0\n7=34\n", bits({3, 7}), {{3, 12}, {7, 34}}},
        {"[Achievements]\n3=12\n7=34\n", 0, {}},
        {"3=12\nthree=4\n7=34\n", bits({3}), {{3, 12}}},
        {"23=18446744073709551615", bits({23}), {{23, UINT64_MAX}}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        // Setting the folder and reading do not stand in for this: without it the dates of the row
        // before could still be there when the unearned ones are checked for zero.
        achievement_forget();
        write_text(file, c.text);
        ASSERT_TRUE(achievement_set_folder((dir.string() + "/").c_str()));
        achievement_read();
        EXPECT_EQ(achievement_earned, c.earned) << c.text;
        for (const auto& [n, when] : c.dates) EXPECT_EQ(achievement_dates[n], when) << c.text;
        for (int n = 0; n < kAchievementCount; ++n) {
            if (!(c.earned & (1u << n))) {
                EXPECT_EQ(achievement_dates[n], 0u) << c.text << " #" << n;
            }
        }
    }
    // No file: nothing earned.
    achievement_forget();
    fs::remove(file);
    ASSERT_TRUE(achievement_set_folder((dir.string() + "/").c_str()));
    achievement_read();
    EXPECT_EQ(achievement_earned, 0u);

    // A folder too long for the path counts as none: nothing is read or
    // written anywhere.
    const std::string long_folder = "/" + std::string(1023 - std::strlen(kAchievementFile), 'a');
    EXPECT_FALSE(achievement_set_folder(long_folder.c_str()));
    EXPECT_STREQ(achievement_path, "");
    EXPECT_FALSE(achievement_save());
    EXPECT_TRUE(achievement_set_folder(long_folder.substr(1).c_str()));
    EXPECT_EQ(std::strlen(achievement_path), 1023u);
    fs::remove_all(dir);
}

// Standard error of one call, read through a pipe (a file could be
// limited in size by the test itself).
template <typename F>
std::string stderr_of(F f) {
    // Nothing reads the pipe until f has returned, so its output has to fit in the pipe's buffer
    // or the write would block for good.
    int fds[2];
    if (::pipe(fds) != 0) return "<no pipe>";
    // Flushed before the switch so that earlier text goes to the real standard error, and again
    // after f so that its text reaches the pipe before descriptor 2 is put back.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(fds[1], 2);
    f();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(fds[1]);
    std::string out;
    char buf[512];
    // read returns 0 only when no write end is open. Both of them, descriptor 2 and fds[1], have
    // to be given up before this loop or it would never end.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    return out;
}

TEST_F(Achievements, FailedWritesKeepTheOldFileAndTheEarnedState) {
    const fs::path dir = ziztest::fresh_test_dir("achievements-fail");
    // A folder that is not there: nothing can be written.
    const std::string gone = (dir / "gone" / "offline-achievements.ini").string();
    ASSERT_TRUE(achievement_set_folder((dir / "gone/").string().c_str()));
    std::string err = stderr_of([] { achievement_unlock(5); });
    EXPECT_EQ(err, "Could not save offline achievements: " + gone + "\n");
    EXPECT_EQ(achievement_earned, bits({5}));
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_EQ(g_cards.size(), 1u) << "the card shows all the same";

    // A write that fails half-way (no room for the file's bytes): the old
    // file stays as it was.
    const fs::path file = dir / "offline-achievements.ini";
    write_text(file, "1=5\n");
    // Setting the folder does not read the file: achievement 1 from its text is not among the
    // earned bits checked below.
    ASSERT_TRUE(achievement_set_folder((dir.string() + "/").c_str()));
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and that is the path under test.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = old_limit;
    // Only the soft limit goes down. The hard limit stays, so the old value can be set again
    // without special rights.
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    err = stderr_of([] { achievement_unlock(6); });
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(err, "Could not finish saving offline achievements: " + file.string() + "\n");
    // Memory and disk part ways here: both unlocks count as earned although neither reached the
    // file.
    EXPECT_EQ(achievement_earned, bits({5, 6}));
    EXPECT_EQ(read_text(file), "1=5\n");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file left behind";
    fs::remove_all(dir);
}

// The first request of the process reads the file from SDL's preferences
// folder for the game; CTest runs every test in a process of its own.
TEST(AchievementFile, FirstRequestReadsThePreferencesFolder) {
    // Registered hooks are the sign that ziz_host_extras has run already. The file is read on the
    // first request alone, so this test can show nothing after that.
    if (nes_mod_function_hook_count() != 0) GTEST_SKIP() << "the first request has run in this process already";
    const fs::path home = fs::path(ZIZ_GAME_DATA_HOME) / "first-request";
    const fs::path folder = home / "BorvikPlinth" / "BorvikQuarlen";
    fs::remove_all(home);
    fs::create_directories(folder);
    write_text(folder / "offline-achievements.ini", "3=12\n20=40\n");
    // SDL looks up the preferences folder under XDG_DATA_HOME, so this has to be set before the
    // first request asks for it.
    ASSERT_EQ(::setenv("XDG_DATA_HOME", home.c_str(), 1), 0);
    ziz_host_extras();
    EXPECT_EQ(std::string(achievement_path), (folder / "offline-achievements.ini").string());
    EXPECT_EQ(achievement_earned, bits({3, 20}));
    EXPECT_EQ(achievement_dates[20], 40u);
    achievement_forget();
    fs::remove_all(home);
}

TEST(AchievementSection, SaveAndValidate) {
    achievement_attempt_restart();
    achievement_attempt.world_levels[2] = 0xBEEF;
    achievement_attempt.misses = 3;
    // Larger than the 88-byte section, so that the 92-byte row below still names bytes inside the
    // array.
    uint8_t buf[100] = {};
    EXPECT_EQ(achievement_state_get(buf, 87), UINT32_MAX);
    ASSERT_EQ(achievement_state_get(buf, 88), 88u);
    const uint8_t head[] = {1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(buf, head, 4), 0);
    // The section is a four-byte version followed by the attempt, so world_levels[2] sits at 4 + 2
    // * 4 = 12, with its low byte first.
    EXPECT_EQ(buf[12], 0xEF);
    EXPECT_EQ(buf[13], 0xBE);
    EXPECT_EQ(buf[64], 3);
    EXPECT_EQ(buf[32], 255) << "level_world of a fresh attempt";

    std::vector<uint8_t> v2(buf, buf + 88);
    v2[0] = 2;
    struct Case {
        const char* what;
        const void* data;
        uint32_t length;
        int valid;
    } cases[] = {
        {"88 bytes, version 1", buf, 88, 1}, {"88 bytes, version 2", v2.data(), 88, 0},
        {"87 bytes", buf, 87, 0},            {"92 bytes", buf, 92, 0},
        {"a length without data", nullptr, 88, 0}, {"no bytes", buf, 0, 0},
        {"absent", nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(achievement_state_validate(c.data, c.length), c.valid) << c.what;
        // Loading takes what validates and changes nothing otherwise.
        boss_rush = 1;
        // A marker value: it has to survive each refused load, and the last row, which is taken,
        // has to replace it with 0.
        achievement_attempt.shots = 99;
        EXPECT_EQ(achievement_state_set(c.data, c.length), c.valid) << c.what;
        if (!c.valid) {
            EXPECT_EQ(achievement_attempt.shots, 99u) << c.what;
        }
        boss_rush = 0;
    }
    // The last valid case, the absent section, made a fresh attempt marked
    // by the rush.
    EXPECT_EQ(achievement_attempt.shots, 0u);
    EXPECT_EQ(achievement_attempt.rush_seen, 1u);
    EXPECT_EQ(achievement_attempt.level_index, 255u);
    // A present section replaces the whole attempt, the rush mark included: it was saved as 0, and
    // boss_rush is off by now, so the mark from the absent section does not stay.
    ASSERT_EQ(achievement_state_set(buf, 88), 1);
    EXPECT_EQ(achievement_attempt.world_levels[2], 0xBEEFu);
    EXPECT_EQ(achievement_attempt.misses, 3u);
    EXPECT_EQ(achievement_attempt.rush_seen, 0u);
    achievement_attempt_restart();
}

}  // namespace
