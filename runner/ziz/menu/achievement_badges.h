// The pictures of the game's achievements: entry N of borvik_badge_ids
// names achievement N's badge, "badges/<id>.png" once it is unlocked and
// "badges/<id>_lock.png" before (an id may serve more than one
// achievement). The in-game menu and the launcher both load them from the
// game's art folder.
#pragma once

#include <cstddef>
#include <cstdio>

inline constexpr int kBorvikBadgeCount = 23;

inline constexpr const char* borvik_badge_ids[kBorvikBadgeCount] = {
    "30323", "64196", "64197", "64198", "23909", "30323", "30324", "30325", "05950", "05865", "23906", "30322",
    "23431", "05949", "05864", "05866", "05868", "05870", "05874", "05889", "05896", "05902", "05907"};

// Writes the badge file of achievement `index`, relative to the art folder,
// into `out`; false (and an empty text) for an index out of range or a
// buffer too small.
inline bool borvik_badge_file(char* out, size_t size, int index, bool unlocked) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (index < 0 || index >= kBorvikBadgeCount) return false;
    const int n = std::snprintf(out, size, "badges/%s%s.png", borvik_badge_ids[index], unlocked ? "" : "_lock");
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}
