// Offline achievements: the 24 rows, what this machine has earned and when,
// the attempt that carries progress across a run (and travels in save
// states), the event plug-in, the frame step and the file in SDL's
// preferences folder. One instance per process, on the emulation thread.
#pragma once

#include <cstddef>
#include <cstdint>

// The "borvik.achievement-attempt" save-state section.
uint32_t achievement_state_get(void* buffer, uint32_t capacity);
int achievement_state_validate(const void* data, uint32_t length);
int achievement_state_set(const void* data, uint32_t length);

namespace borvik {

struct Achievement {
    const char* title;
    const char* description;
    int32_t points;
};
constexpr int kAchievementCount = 24;
extern const Achievement achievements[kAchievementCount];

// Bit n set when achievement n is earned; its unlock time in seconds since
// 1970 (0 while not earned).
extern uint32_t achievement_earned;
extern uint64_t achievement_dates[kAchievementCount];
// The file's full path; empty without a preferences folder (nothing is read
// or written then).
constexpr size_t kAchievementPathMax = 1023;
extern char achievement_path[kAchievementPathMax + 1];
constexpr const char* kAchievementFile = "offline-achievements.ini";

// Progress within one attempt, stored byte for byte in save states.
struct AchievementAttempt {
    uint32_t version;          // always 1
    uint32_t world_levels[4];  // bit l: level l of world w cleared
    uint32_t worlds_cleared;   // bit w: boss of world w defeated outside Boss Rush
    uint32_t rush_bosses;      // bit w: boss of world w defeated in Boss Rush
    uint32_t continued;
    uint32_t level_world;  // of the last level start; 255 for none
    uint32_t level_index;
    uint32_t level_pops;
    uint32_t level_crushes;
    uint32_t special_rounds;  // bit r: Special Zones round r cleared in the current run of five
    uint32_t charge_events;
    uint32_t spins_dodged;
    uint32_t shots;
    uint32_t misses;
    uint32_t frame_shot_checks;
    uint32_t frame_shot_hits;
    uint32_t boss_fight;
    uint32_t rush_seen;
    uint32_t first_charge_hit;
};
static_assert(sizeof(AchievementAttempt) == 88);
static_assert(offsetof(AchievementAttempt, world_levels) == 4);
static_assert(offsetof(AchievementAttempt, worlds_cleared) == 20);
static_assert(offsetof(AchievementAttempt, level_world) == 32);
static_assert(offsetof(AchievementAttempt, special_rounds) == 48);
static_assert(offsetof(AchievementAttempt, frame_shot_hits) == 72);
static_assert(offsetof(AchievementAttempt, first_charge_hit) == 84);
constexpr uint32_t kAchievementAttemptSize = sizeof(AchievementAttempt);
extern AchievementAttempt achievement_attempt;

// A fresh attempt: nothing cleared, no level, the rush mark from boss_rush.
void achievement_attempt_restart();

// The plug-in of the twelve event sites, also called first by the hardcore
// death and boss phase plug-ins; always 0.
int achievement_hook(uint16_t pc);
// The achievement part of the frame end.
void achievement_frame();
// Earns achievement n when the rules allow: stamps the time, rewrites the
// file and queues the unlock card.
void achievement_unlock(int n);
// Writes the file from the earned state; false (with a message on standard
// error) when it could not, the old file then stays.
bool achievement_save();

// Reads the file once per process from SDL's preferences folder.
void achievement_load();
// Sets achievement_path to folder + the file name; a folder too long for the
// path counts as none (empty path, false).
bool achievement_set_folder(const char* folder);
// Reads the file at achievement_path into the earned state.
void achievement_read();

// Forgets the earned state and the path and starts a fresh attempt; for
// test fixtures (the file is read only once per process).
void achievement_forget();

}  // namespace borvik
