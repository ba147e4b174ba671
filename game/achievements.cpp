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

const Achievement achievements[ACHIEVEMENT_COUNT] = {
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

uint32_t achievement_earned = 0;
uint64_t achievement_dates[ACHIEVEMENT_COUNT] = {};
char achievement_path[ACHIEVEMENT_PATH_MAX + 1] = {};
AchievementAttempt achievement_attempt = {};

namespace {

// Achievements by their index.
enum : int {
    ANY_PUZZLE = 0,
    GARDEN_3_POPS = 1,
    FRUIT_4_POPS = 2,
    TOY_1_POPS = 3,
    GARDEN_15_CRUSHES = 4,
    GARDEN_12_FAST = 5,
    FRUIT_16_FAST = 6,
    TIMER_ZERO = 7,
    FIRST_CHARGE = 8,
    NO_MISSED_SHOT = 9,
    SPINS_DODGED = 10,
    FOUR_FROZEN = 11,
    ALL_WORLDS = 12,
    WORLD_FIRST = 13,    // + world 0-3
    SPECIAL_FIRST = 17,  // + group of five rounds 0-5
    BOSS_RUSH = 23,
};

// Event sites.
constexpr uint16_t NEW_GAME = 0x8252, CONTINUE = 0x8167, LEVEL_START = 0x8351, LEVEL_CLEARED = 0x852C,
                   BOSS_DEFEATED = 0x98DA, ICE_POP = 0xA1BA, CRUSH = 0xB651, CHARGE = 0xAC26, SPIN = 0xBBCC,
                   SHOT = 0xB6C2, SHOT_CHECK = 0xB78F, HIT = 0xA8F0;
// Sites of other plug-ins that are events as well.
constexpr uint16_t PUZZLE_DEATH = 0x8679, BOSS_DEATH = 0x8BB7, BOSS_COMBAT = 0x9AD3;

// Game RAM.
constexpr uint16_t RAM_POINTER_LO = 0x000E;  // the tile the crush routine looks at
constexpr uint16_t RAM_OBJECT_LO = 0x008C;   // the object the game is handling
constexpr uint16_t RAM_TIMER_LOW = 0x00BD;   // BCD: ones, tens
constexpr uint16_t RAM_TIMER_HIGH = 0x00BE;  // BCD: hundreds, thousands
constexpr uint16_t RAM_CHARGE = 0x00CA;
constexpr uint16_t RAM_BLOCK_A = 0x00D1;  // $5A: nothing is judged
constexpr uint16_t RAM_BLOCK_B = 0x00D2;  // 4 (password entry): nothing is judged
constexpr uint16_t RAM_FROZEN[] = {0x04A9, 0x04B9, 0x04C9, 0x04D9};

constexpr uint32_t NO_LEVEL = 255;
constexpr int LANDS = 4;
constexpr uint8_t WORLD_SPECIAL = 4;
constexpr uint8_t TOY_LAND = 3, TOY_BOSS_LEVEL = 17;
constexpr uint8_t FROZEN_BLOCK = 5;
constexpr uint8_t CRUSHED_POP = 7;

bool s_loaded = false;

bool blocked() {
    return achievements_enabled == 0 || peek(RAM_BLOCK_A) == 0x5A || peek(RAM_BLOCK_B) == 4;
}

// Once Boss Rush was on in an attempt, only its own achievement can unlock.
bool in_rush() { return achievement_attempt.rush_seen == 1 || boss_rush != 0; }

uint16_t word_at(uint16_t lo) { return static_cast<uint16_t>(peek(lo) | peek(static_cast<uint16_t>(lo + 1)) << 8); }

uint32_t all_levels(int world) { return (1u << level_limits[world]) - 1; }

int bcd_timer() {
    const uint8_t lo = peek(RAM_TIMER_LOW), hi = peek(RAM_TIMER_HIGH);
    return (lo & 15) + 10 * (lo >> 4) + 100 * (hi & 15) + 1000 * (hi >> 4);
}

void level_cleared(uint8_t w, uint8_t l) {
    AchievementAttempt& a = achievement_attempt;
    achievement_unlock(ANY_PUZZLE);
    const int t = bcd_timer();
    if (w == 0 && l == 11 && t > 959) {
        achievement_unlock(GARDEN_12_FAST);
    } else if (w == 1 && l == 15 && t > 939) {
        achievement_unlock(FRUIT_16_FAST);
    } else {
        if (t == 0) achievement_unlock(TIMER_ZERO);
        if (w >= WORLD_SPECIAL) {
            const uint8_t r = peek(RAM_LEVEL_NUMBER);
            if (r <= 29) {
                const int group = r / 5;
                const uint32_t mask = 31u << (5 * group);
                if (r % 5 == 0) a.special_rounds &= ~mask;
                a.special_rounds |= 1u << r;
                if ((a.special_rounds & mask) == mask) achievement_unlock(SPECIAL_FIRST + group);
            }
            return;
        }
    }
    if (l < level_limits[w]) a.world_levels[w] |= 1u << l;
}

void boss_defeated(uint8_t w) {
    AchievementAttempt& a = achievement_attempt;
    if (in_rush()) {
        a.rush_bosses |= 1u << w;
        if (a.rush_bosses == 15) achievement_unlock(BOSS_RUSH);
    } else {
        a.worlds_cleared |= 1u << w;
        if (a.world_levels[w] == all_levels(w)) achievement_unlock(WORLD_FIRST + w);
        if (w == 0 && a.first_charge_hit == 1) achievement_unlock(FIRST_CHARGE);
        if (w == 1 && a.shots != 0 && a.misses == 0 && a.frame_shot_checks == 0) achievement_unlock(NO_MISSED_SHOT);
        bool every_level = true;
        for (int k = 0; k < LANDS; ++k) every_level = every_level && a.world_levels[k] == all_levels(k);
        if (a.worlds_cleared == 15 && a.continued == 0 && every_level) achievement_unlock(ALL_WORLDS);
    }
    a.boss_fight = 0;
}

// The events of ordinary play and of the boss fights.
void play_event(uint16_t pc, uint8_t w, uint8_t l) {
    AchievementAttempt& a = achievement_attempt;
    if (pc == CRUSH) {
        if (w == 0 && l == 14 && peek(word_at(RAM_POINTER_LO)) == CRUSHED_POP && ++a.level_crushes == 3)
            achievement_unlock(GARDEN_15_CRUSHES);
    } else if (pc == ICE_POP) {
        const uint32_t n = ++a.level_pops;
        if (w == 0 && l == 2 && n == 12) achievement_unlock(GARDEN_3_POPS);
        else if (w == 1 && l == 3 && n == 7) achievement_unlock(FRUIT_4_POPS);
        else if (w == 3 && l == 0 && n == 9) achievement_unlock(TOY_1_POPS);
    }
    if (a.boss_fight != 1) return;
    const uint16_t object = word_at(RAM_OBJECT_LO);
    const uint8_t object_state = peek(static_cast<uint16_t>(object + 13));
    switch (pc) {
        case CHARGE:
            if (w == 0) ++a.charge_events;
            break;
        case SPIN:
            if (w == 2 && ++a.spins_dodged == 20) achievement_unlock(SPINS_DODGED);
            break;
        case SHOT:
            if (w == 1) ++a.shots;
            break;
        case SHOT_CHECK:
            if (w == 1 && object_state == 1) ++a.frame_shot_checks;
            break;
        case HIT:
            if (w == 1) ++a.frame_shot_hits;
            else if (w == 0 && a.charge_events == 1 && object_state == 1 && peek(RAM_CHARGE) == 1)
                a.first_charge_hit = 1;
            break;
        default:
            break;
    }
}

}  // namespace

void achievement_attempt_restart() {
    achievement_attempt = {};
    achievement_attempt.version = 1;
    achievement_attempt.level_world = NO_LEVEL;
    achievement_attempt.level_index = NO_LEVEL;
    achievement_attempt.rush_seen = boss_rush != 0 ? 1 : 0;
}

int achievement_hook(uint16_t pc) {
    if (blocked()) return 0;
    AchievementAttempt& a = achievement_attempt;
    const uint8_t w = peek(RAM_WORLD), l = peek(RAM_LEVEL);
    switch (pc) {
        case NEW_GAME:
            achievement_attempt_restart();
            return 0;
        case CONTINUE:
            a.continued = 1;
            a.spins_dodged = 0;
            return 0;
        case LEVEL_START:
            a.level_world = w;
            a.level_index = l;
            a.level_pops = a.level_crushes = 0;
            a.boss_fight = 0;
            if (boss_rush) a.rush_seen = 1;
            return 0;
        case PUZZLE_DEATH:
            a.level_pops = a.level_crushes = 0;
            return 0;
        case BOSS_DEATH:
            a.spins_dodged = 0;
            a.boss_fight = 0;
            return 0;
        case BOSS_COMBAT:
            a.boss_fight = 1;
            a.first_charge_hit = a.charge_events = a.spins_dodged = a.shots = a.misses = 0;
            a.frame_shot_checks = a.frame_shot_hits = 0;
            if (boss_rush) a.rush_seen = 1;
            return 0;
        case LEVEL_CLEARED:
            if (w > WORLD_SPECIAL) break;
            if (!in_rush()) level_cleared(w, l);
            return 0;
        case BOSS_DEFEATED:
            if (w >= LANDS) break;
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
    if (boss_rush) a.rush_seen = 1;
    if (blocked() || in_rush() || a.boss_fight == 0) return;
    if (a.frame_shot_checks > a.frame_shot_hits) a.misses += a.frame_shot_checks - a.frame_shot_hits;
    a.frame_shot_checks = a.frame_shot_hits = 0;
    if (peek(RAM_WORLD) != TOY_LAND || peek(RAM_LEVEL) != TOY_BOSS_LEVEL) return;
    for (uint16_t address : RAM_FROZEN)
        if (peek(address) != FROZEN_BLOCK) return;
    achievement_unlock(FOUR_FROZEN);
}

void achievement_unlock(int n) {
    if (n < 0 || n >= ACHIEVEMENT_COUNT || achievements_enabled == 0) return;
    if (achievement_earned & (1u << n)) return;
    if (n != BOSS_RUSH && in_rush()) return;
    if (blocked()) return;
    achievement_earned |= 1u << n;
    achievement_dates[n] = static_cast<uint64_t>(std::time(nullptr));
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
    folder.resize(slash == std::string::npos ? 0 : slash + 1);
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "Could not save offline achievements: %s\n", achievement_path);
        return false;
    }
    char text[ACHIEVEMENT_COUNT * 32];
    size_t length = 0;
    for (int n = 0; n < ACHIEVEMENT_COUNT; ++n) {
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

bool achievement_set_folder(const char* folder) {
    achievement_path[0] = '\0';
    if (!folder) return false;
    const size_t a = std::strlen(folder), b = std::strlen(ACHIEVEMENT_FILE);
    // Cut short, the path would name some other file.
    if (a + b > ACHIEVEMENT_PATH_MAX) return false;
    std::memcpy(achievement_path, folder, a);
    std::memcpy(achievement_path + a, ACHIEVEMENT_FILE, b + 1);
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
        if (index >= ACHIEVEMENT_COUNT || when == 0) continue;
        achievement_earned |= 1u << index;
        achievement_dates[index] = when;
    }
    std::fclose(f);
}

void achievement_load() {
    if (s_loaded) return;
    s_loaded = true;
    char* folder = SDL_GetPrefPath("BorvikPlinth", "BorvikQuarlen");
    if (!folder) return;
    const bool have_path = achievement_set_folder(folder);
    SDL_free(folder);
    if (have_path) achievement_read();
}

void achievement_forget() {
    achievement_earned = 0;
    std::memset(achievement_dates, 0, sizeof achievement_dates);
    achievement_path[0] = '\0';
    achievement_attempt_restart();
}

}  // namespace borvik

uint32_t achievement_state_get(void* buffer, uint32_t capacity) {
    using namespace borvik;
    if (!buffer || capacity < ACHIEVEMENT_ATTEMPT_SIZE) return UINT32_MAX;
    std::memcpy(buffer, &achievement_attempt, ACHIEVEMENT_ATTEMPT_SIZE);
    return ACHIEVEMENT_ATTEMPT_SIZE;
}

namespace {

bool attempt_record(const void* data, uint32_t length) {
    if (!data || length != borvik::ACHIEVEMENT_ATTEMPT_SIZE) return false;
    uint32_t version = 0;
    std::memcpy(&version, data, sizeof version);
    return version == 1;
}

}  // namespace

int achievement_state_validate(const void* data, uint32_t length) {
    return (!data && length == 0) || attempt_record(data, length) ? 1 : 0;
}

int achievement_state_set(const void* data, uint32_t length) {
    using namespace borvik;
    if (!data && length == 0) {
        achievement_attempt_restart();
        return 1;
    }
    if (!attempt_record(data, length)) return 0;
    std::memcpy(&achievement_attempt, data, ACHIEVEMENT_ATTEMPT_SIZE);
    return 1;
}
