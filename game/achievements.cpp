// Offline achievements: judged from the game's RAM at its event sites and at
// every frame end, kept in a small text file in the user's preferences
// folder, announced with an unlock card.
#include "achievements.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

#include "files/save_atomic.h"
#include "game_ram.h"
#include "game_state.h"
#include "runtime/menu_services.h"

namespace borvik {

// Row order is fixed by the index enum below, and the save file stores these indexes too. Moving a
// row would give players' earned entries to another achievement.
const Achievement achievements[kAchievementCount] = {
    {"Kicking the Ice", "Clear any puzzle level.", 2},
    {"Sweet Tooth", "Collect all 12 ice pops in Garden Land 3.", 3},
    {"Cool as Ice", "Collect all 7 ice pops in Fruit Land 4.", 10},
    {"Dodging Diagonals", "Collect all 9 ice pops in Toy Land 1.", 25},
    {"Triple-Double", "Crush all 3 ice pops with ice blocks in Garden Land 15.", 5},
    {"Brisk Quarlen", "Clear Garden Land 12 with 09600 or more on the timer.", 5},
    {"Speedy Borvik", "Clear Fruit Land 16 with 09400 or more on the timer.", 10},
    {"Shooting Star", "Clear a puzzle level as the timer reaches 00000.", 10},
    {"Chicken Shift", "Defeat Vusk during his first charge attack.", 25},
    {"Clowning Around", "Defeat Telm without missing an ice-block shot.", 10},
    {"Shell Company", "Avoid 20 consecutive Drosk spin attacks.", 10},
    {"Cold Storage", "Have four frozen ice blocks at once against the Hollow Monarch.", 25},
    {"Can't Touch This", "Clear all four worlds in one run without a continue.", 25},
    {"Gracious Gardens", "Clear Garden Land from level 1 through its boss in one session.", 10},
    {"Funky Fruits", "Clear Fruit Land from level 1 through its boss in one session.", 10},
    {"Taking the Cake", "Clear Cake Land from level 1 through its boss in one session.", 25},
    {"Playtime's Over!", "Clear Toy Land from level 1 through its boss in one session.", 25},
    {"Quarlen Work I", "Clear Special Game rounds 1-5 consecutively.", 10},
    {"Quarlen Work II", "Clear Special Game rounds 6-10 consecutively.", 10},
    {"Quarlen Work III", "Clear Special Game rounds 11-15 consecutively.", 10},
    {"Quarlen Work IV", "Clear Special Game rounds 16-20 consecutively.", 25},
    {"Quarlen Work V", "Clear Special Game rounds 21-25 consecutively.", 25},
    {"Quarlen Champion!", "Clear Special Game rounds 26-30 consecutively.", 25},
    {"Boss Rush Champion", "Defeat all four bosses in a single Boss Rush run.", 25},
};

// Bit n stands for row n, so the table can't grow past 32 rows without a wider type.
uint32_t achievement_earned = 0;
uint64_t achievement_dates[kAchievementCount] = {};
char achievement_path[kAchievementPathMax + 1] = {};
// The zeroed start value has version 0, which attempt_record refuses; achievement_attempt_restart
// is what writes the 1.
AchievementAttempt achievement_attempt = {};

namespace {

// Achievements by their index.
enum : int {
    kAnyPuzzle = 0,
    kGarden3Pops = 1,
    kFruit4Pops = 2,
    kToy1Pops = 3,
    kGarden15Crushes = 4,
    kGarden12Fast = 5,
    kFruit16Fast = 6,
    kTimerZero = 7,
    kFirstCharge = 8,
    kNoMissedShot = 9,
    kSpinsDodged = 10,
    kFourFrozen = 11,
    kAllWorlds = 12,
    // Used as a base: the boss of world 2 unlocks 13 + 2 = 15.
    kWorldFirst = 13,    // + world 0-3
    kSpecialFirst = 17,  // + group of five rounds 0-5
    kBossRush = 23,
};

// Event sites.
constexpr uint16_t kNewGame = 0x8252, kContinue = 0x8167, kLevelStart = 0x8351, kLevelCleared = 0x852C,
                   kBossDefeated = 0x98DA, kIcePop = 0xA1BA, kCrush = 0xB651, kCharge = 0xAC26, kSpin = 0xBBCC,
                   kShot = 0xB6C2, kShotCheck = 0xB78F, kHit = 0xA8F0;
// Sites of other plug-ins that are events as well.
constexpr uint16_t kPuzzleDeath = 0x8679, kBossDeath = 0x8BB7, kBossCombat = 0x9AD3;

// Game RAM.
constexpr uint16_t kRamPointerLo = 0x000E;  // the tile the crush routine looks at
constexpr uint16_t kRamObjectLo = 0x008C;   // the object the game is handling
constexpr uint16_t kRamTimerLow = 0x00BD;   // BCD: ones, tens
constexpr uint16_t kRamTimerHigh = 0x00BE;  // BCD: hundreds, thousands
constexpr uint16_t kRamCharge = 0x00CA;
constexpr uint16_t kRamBlockA = 0x00D1;  // $5A: nothing is judged
constexpr uint16_t kRamBlockB = 0x00D2;  // 4 (password entry): nothing is judged
constexpr uint16_t kRamFrozen[] = {0x04A9, 0x04B9, 0x04C9, 0x04D9};

// Stands for "no level started yet" in level_world and level_index until the first level start
// sets them.
constexpr uint32_t kNoLevel = 255;
constexpr int kLands = 4;
constexpr uint8_t kWorldSpecial = 4;
constexpr uint8_t kToyLand = 3, kToyBossLevel = 17;
constexpr uint8_t kFrozenBlock = 5;
constexpr uint8_t kCrushedPop = 7;

// Set on the first achievement_load and not cleared by achievement_forget, so the file is read at
// most once per process.
bool s_loaded = false;

// While this holds, the hook drops every event, even a new game or a continue, and nothing
// unlocks.
bool blocked() {
    return achievements_enabled == 0 || peek(kRamBlockA) == 0x5A || peek(kRamBlockB) == 4;
}

// Once Boss Rush was on in an attempt, only its own achievement can unlock.
bool in_rush() { return achievement_attempt.rush_seen == 1 || boss_rush != 0; }

// Reads a little-endian pointer from RAM: bytes 0x10, 0x04 at lo and lo + 1 give 0x0410.
uint16_t word_at(uint16_t lo) { return static_cast<uint16_t>(peek(lo) | peek(static_cast<uint16_t>(lo + 1)) << 8); }

// One bit per level below the world's limit: a limit of 5 gives 31, bits 0 to 4. Compared for
// equality with world_levels, so that field must not hold bits at or above the limit.
uint32_t all_levels(int world) { return (1u << level_limits[world]) - 1; }

// Each nibble is one decimal digit. With 0x60 in the low byte and 0x09 in the high byte the result
// is 60 + 900 = 960.
int bcd_timer() {
    const uint8_t lo = peek(kRamTimerLow), hi = peek(kRamTimerHigh);
    return (lo & 15) + 10 * (lo >> 4) + 100 * (hi & 15) + 1000 * (hi >> 4);
}

// Called only outside Boss Rush and with w at most kWorldSpecial. The world arrays are indexed
// only after the special game has returned.
void level_cleared(uint8_t w, uint8_t l) {
    AchievementAttempt& a = achievement_attempt;
    achievement_unlock(kAnyPuzzle);
    const int t = bcd_timer();
    // The four digits leave out the last zero of the timer in the achievement's text, so 09600 is
    // 960 here and "or more" becomes t > 959. Levels count from 0, so level 12 is l == 11.
    if (w == 0 && l == 11 && t > 959) {
        achievement_unlock(kGarden12Fast);
    } else if (w == 1 && l == 15 && t > 939) {
        achievement_unlock(kFruit16Fast);
    } else {
        if (t == 0) achievement_unlock(kTimerZero);
        if (w >= kWorldSpecial) {
            // The special game is tracked by its own round number, counted from 0. Round 8 is r =
            // 7: group 1, mask 31 << 5, bit 7.
            const uint8_t r = peek(kRamLevelNumber);
            if (r <= 29) {
                const int group = r / 5;
                const uint32_t mask = 31u << (5 * group);
                // The first round of a group wipes that group's bits, so a new pass through it
                // starts from nothing. Rounds 6-10 unlock when r = 9 fills the last of bits 5 to
                // 9.
                if (r % 5 == 0) a.special_rounds &= ~mask;
                a.special_rounds |= 1u << r;
                if ((a.special_rounds & mask) == mask) achievement_unlock(kSpecialFirst + group);
            }
            return;
        }
    }
    // Bits build up over the whole attempt, through continues and boss fights, until the attempt
    // is restarted. The test keeps out levels at or past the limit, which would break the
    // comparison with all_levels.
    if (l < level_limits[w]) a.world_levels[w] |= 1u << l;
}

// The caller guarantees w below kLands, since w is a shift count and an array index here.
void boss_defeated(uint8_t w) {
    AchievementAttempt& a = achievement_attempt;
    if (in_rush()) {
        a.rush_bosses |= 1u << w;
        // 15 is bits 0 to 3, one for each world's boss, so the order of the bosses doesn't matter.
        if (a.rush_bosses == 15) achievement_unlock(kBossRush);
    } else {
        a.worlds_cleared |= 1u << w;
        // The world's own achievement needs every level bit to be set before its boss falls; a
        // level cleared afterwards doesn't trigger it.
        if (a.world_levels[w] == all_levels(w)) achievement_unlock(kWorldFirst + w);
        if (w == 0 && a.first_charge_hit == 1) achievement_unlock(kFirstCharge);
        // Misses are added up only at the frame's end, so shot checks of the running frame are not
        // in them yet. Any such check holds the unlock back.
        if (w == 1 && a.shots != 0 && a.misses == 0 && a.frame_shot_checks == 0) achievement_unlock(kNoMissedShot);
        bool every_level = true;
        for (int k = 0; k < kLands; ++k) every_level = every_level && a.world_levels[k] == all_levels(k);
        // Tested at each boss defeat, so the worlds may be finished in any order. One continue
        // rules it out until the attempt restarts.
        if (a.worlds_cleared == 15 && a.continued == 0 && every_level) achievement_unlock(kAllWorlds);
    }
    a.boss_fight = 0;
}

// The events of ordinary play and of the boss fights.
void play_event(uint16_t pc, uint8_t w, uint8_t l) {
    AchievementAttempt& a = achievement_attempt;
    if (pc == kCrush) {
        // The increment stands last in the chain, so only crushes that hit a popped tile in this
        // one level are counted.
        if (w == 0 && l == 14 && peek(word_at(kRamPointerLo)) == kCrushedPop && ++a.level_crushes == 3)
            achievement_unlock(kGarden15Crushes);
    } else if (pc == kIcePop) {
        // Pops are counted in every level, but each total is compared for equality, so an unlock
        // is tried once, on the exact pop that completes it.
        const uint32_t n = ++a.level_pops;
        if (w == 0 && l == 2 && n == 12) achievement_unlock(kGarden3Pops);
        else if (w == 1 && l == 3 && n == 7) achievement_unlock(kFruit4Pops);
        else if (w == 3 && l == 0 && n == 9) achievement_unlock(kToy1Pops);
    }
    // Everything below belongs to a boss fight. Outside one, a shot or spin at the same site
    // leaves the counters alone.
    if (a.boss_fight != 1) return;
    const uint16_t object = word_at(kRamObjectLo);
    const uint8_t object_state = peek(static_cast<uint16_t>(object + 13));
    switch (pc) {
        case kCharge:
            if (w == 0) ++a.charge_events;
            break;
        case kSpin:
            // Tests for exactly 20. The streak goes back to 0 on a boss death, a continue or the
            // start of a new fight.
            if (w == 2 && ++a.spins_dodged == 20) achievement_unlock(kSpinsDodged);
            break;
        case kShot:
            if (w == 1) ++a.shots;
            break;
        case kShotCheck:
            // Counts a check only for an object in state 1. achievement_frame later weighs these
            // against the hits of the same frame.
            if (w == 1 && object_state == 1) ++a.frame_shot_checks;
            break;
        case kHit:
            // In world 1 a hit cancels one shot check of the frame. In world 0 it counts only
            // while charge_events is exactly 1, so a hit after the second charge has begun comes
            // too late.
            if (w == 1) ++a.frame_shot_hits;
            else if (w == 0 && a.charge_events == 1 && object_state == 1 && peek(kRamCharge) == 1)
                a.first_charge_hit = 1;
            break;
        default:
            break;
    }
}

}  // namespace

// Clears the progress of the attempt only; earned achievements and their dates stay.
void achievement_attempt_restart() {
    achievement_attempt = {};
    achievement_attempt.version = 1;
    achievement_attempt.level_world = kNoLevel;
    achievement_attempt.level_index = kNoLevel;
    achievement_attempt.rush_seen = boss_rush != 0 ? 1 : 0;
}

// Events that begin, end or reset something are handled in the switch. The rest, and level or boss
// events with a world out of range, go on to play_event. The result is 0 on every path.
int achievement_hook(uint16_t pc) {
    if (blocked()) return 0;
    AchievementAttempt& a = achievement_attempt;
    const uint8_t w = peek(kRamWorld), l = peek(kRamLevel);
    switch (pc) {
        case kNewGame:
            achievement_attempt_restart();
            return 0;
        case kContinue:
            // Cleared levels and worlds are kept; only the no-continue achievement is lost, and
            // the spin streak starts over.
            a.continued = 1;
            a.spins_dodged = 0;
            return 0;
        case kLevelStart:
            a.level_world = w;
            a.level_index = l;
            // Pops and crushes must all come from one try at a level, so a start and a puzzle
            // death both zero them.
            a.level_pops = a.level_crushes = 0;
            a.boss_fight = 0;
            if (boss_rush) a.rush_seen = 1;
            return 0;
        case kPuzzleDeath:
            a.level_pops = a.level_crushes = 0;
            return 0;
        case kBossDeath:
            a.spins_dodged = 0;
            a.boss_fight = 0;
            return 0;
        case kBossCombat:
            // Opens the gate that play_event and achievement_frame test. The fight's counters are
            // zeroed with it, so an earlier try at the boss leaves no shots or misses behind.
            a.boss_fight = 1;
            a.first_charge_hit = a.charge_events = a.spins_dodged = a.shots = a.misses = 0;
            a.frame_shot_checks = a.frame_shot_hits = 0;
            if (boss_rush) a.rush_seen = 1;
            return 0;
        case kLevelCleared:
            // World 4, the special game, has no entry to index but is still handled by
            // level_cleared; anything above it is not judged as a clear.
            if (w > kWorldSpecial) break;
            if (!in_rush()) level_cleared(w, l);
            return 0;
        case kBossDefeated:
            if (w >= kLands) break;
            boss_defeated(w);
            return 0;
        default:
            break;
    }
    if (!in_rush()) play_event(pc, w, l);
    return 0;
}

void achievement_frame() {
    AchievementAttempt& a = achievement_attempt;
    // Comes before the early return, so Boss Rush marks the attempt even in a frame where judging
    // is blocked.
    if (boss_rush) a.rush_seen = 1;
    if (blocked() || in_rush() || a.boss_fight == 0) return;
    // Checks without a matching hit become misses: 3 checks and 2 hits add 1. Surplus hits are not
    // carried over, because both counts restart each frame.
    if (a.frame_shot_checks > a.frame_shot_hits) a.misses += a.frame_shot_checks - a.frame_shot_hits;
    a.frame_shot_checks = a.frame_shot_hits = 0;
    if (peek(kRamWorld) != kToyLand || peek(kRamLevel) != kToyBossLevel) return;
    for (uint16_t address : kRamFrozen)
        if (peek(address) != kFrozenBlock) return;
    achievement_unlock(kFourFrozen);
}

// Can be called repeatedly for the same n: an earned bit ends it early, which keeps the first date
// and shows the card once.
void achievement_unlock(int n) {
    if (n < 0 || n >= kAchievementCount || achievements_enabled == 0) return;
    if (achievement_earned & (1u << n)) return;
    if (n != kBossRush && in_rush()) return;
    if (blocked()) return;
    achievement_earned |= 1u << n;
    achievement_dates[n] = static_cast<uint64_t>(std::time(nullptr));
    // The result is not used. After a failed save the bit stays set in memory, and the next unlock
    // writes the full list again.
    achievement_save();
    const Achievement& row = achievements[n];
    ziz_menu_achievement(row.title, row.description, row.points);
}

bool achievement_save() {
    if (!achievement_path[0]) return false;
    // The folder's state only picks the message; the save itself goes
    // through a unique temporary file, synced and renamed over the old one.
    std::string folder(achievement_path);
    const size_t slash = folder.rfind('/');
    // Keeps the slash, so a file directly under the root gives "/" and not an empty name. A path
    // without a slash is tested as ".".
    folder.resize(slash == std::string::npos ? 0 : slash + 1);
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "Could not save offline achievements: %s\n", achievement_path);
        return false;
    }
    // The longest line is 24 characters: a two-digit index, "=", 20 digits of a 64-bit time and
    // the newline. 32 per row therefore leaves room for the terminator.
    char text[kAchievementCount * 32];
    size_t length = 0;
    for (int n = 0; n < kAchievementCount; ++n) {
        if (!(achievement_earned & (1u << n))) continue;
        length += static_cast<size_t>(std::snprintf(text + length, sizeof text - length, "%u=%llu\n",
                                                    static_cast<unsigned>(n),
                                                    static_cast<unsigned long long>(achievement_dates[n])));
    }
    if (save_atomic(achievement_path, text, length) != 1) {
        std::fprintf(stderr, "Could not finish saving offline achievements: %s\n", achievement_path);
        return false;
    }
    return true;
}

// The path is emptied first, so after a failure saving and reading do nothing instead of using the
// previous folder. The folder must end in a slash, as none is added.
bool achievement_set_folder(const char* folder) {
    achievement_path[0] = '\0';
    if (!folder) return false;
    const size_t a = std::strlen(folder), b = std::strlen(kAchievementFile);
    // Cut short, the path would name some other file.
    if (a + b > kAchievementPathMax) return false;
    std::memcpy(achievement_path, folder, a);
    std::memcpy(achievement_path + a, kAchievementFile, b + 1);
    return true;
}

void achievement_read() {
    if (!achievement_path[0]) return;
    FILE* f = std::fopen(achievement_path, "r");
    if (!f) return;
    unsigned index = 0;
    unsigned long long when = 0;
    // Pairs "index=time" until the first line that is not one.
    while (std::fscanf(f, "%u=%llu ", &index, &when) == 2) {
        // An unusable pair is skipped and reading goes on. The range test also guards the shift
        // and the array write below.
        if (index >= kAchievementCount || when == 0) continue;
        // Entries are merged into what is already earned, so reading never takes an achievement
        // away.
        achievement_earned |= 1u << index;
        achievement_dates[index] = when;
    }
    std::fclose(f);
}

void achievement_load() {
    if (s_loaded) return;
    // Set before the work, so a failed attempt is not repeated on later calls.
    s_loaded = true;
    char* folder = SDL_GetPrefPath("BorvikPlinth", "BorvikQuarlen");
    if (!folder) return;
    const bool have_path = achievement_set_folder(folder);
    // SDL allocated the string, and achievement_set_folder has copied it by now.
    SDL_free(folder);
    if (have_path) achievement_read();
}

// With the path emptied, later unlocks stay in memory until a folder is set again.
void achievement_forget() {
    achievement_earned = 0;
    std::memset(achievement_dates, 0, sizeof achievement_dates);
    achievement_path[0] = '\0';
    achievement_attempt_restart();
}

}  // namespace borvik

// Returns the bytes written, or UINT32_MAX with the buffer untouched when it is null or too small.
uint32_t achievement_state_get(void* buffer, uint32_t capacity) {
    using namespace borvik;
    if (!buffer || capacity < kAchievementAttemptSize) return UINT32_MAX;
    std::memcpy(buffer, &achievement_attempt, kAchievementAttemptSize);
    return kAchievementAttemptSize;
}

namespace {

bool attempt_record(const void* data, uint32_t length) {
    if (!data || length != borvik::kAchievementAttemptSize) return false;
    uint32_t version = 0;
    // The version is read from the first four bytes, so it has to stay the first field of the
    // record. Copying it out avoids any demand on the alignment of data.
    std::memcpy(&version, data, sizeof version);
    return version == 1;
}

}  // namespace

// Null with length 0 is valid and means a state without a record; achievement_state_set answers it
// with a fresh attempt.
int achievement_state_validate(const void* data, uint32_t length) {
    return (!data && length == 0) || attempt_record(data, length) ? 1 : 0;
}

int achievement_state_set(const void* data, uint32_t length) {
    using namespace borvik;
    if (!data && length == 0) {
        achievement_attempt_restart();
        return 1;
    }
    // Checked before the copy, so a refused record leaves the running attempt as it was.
    if (!attempt_record(data, length)) return 0;
    std::memcpy(&achievement_attempt, data, kAchievementAttemptSize);
    return 1;
}
