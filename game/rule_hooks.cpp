// The game's rules at the entries of its own routines: the cheats, the
// hardcore and Boss Rush rules, the level select and the boss phases the
// widescreen view follows.
#include <cstdio>

#include "achievements.h"
#include "game_layer.h"
#include "game_ram.h"
#include "game_state.h"
#include "machine/cpu.h"
#include "toast.h"

namespace borvik {

namespace {

// Game RAM.
constexpr uint16_t kRamTileA = 0x000E;  // tile position under test in the ice routines,
constexpr uint16_t kRamTileB = 0x000F;  // compared with the player's rounded position
constexpr uint16_t kRamBossFlags = 0x00E8;  // bit 5 cleared when a Boss Rush combat begins
constexpr uint16_t kRamWorldParam = 0x0101;  // $35 in Toy Land, $3B elsewhere
constexpr uint16_t kRamPlayerPosA = 0x0402;
constexpr uint16_t kRamPlayerPosB = 0x0404;

// Sites.
constexpr uint16_t kCurrentIce = 0xA29B;
// The death hook puts this address in cpu.pc in place of the site it was entered from.
constexpr uint16_t kPlayerDeathContinue = 0xA361;
// These names serve both as table addresses in rule_plugins_second and as the cases
// boss_phase_hook tells apart, so a site changed here changes in both.
constexpr uint16_t kBossRoomVisible = 0x9A43, kBossCleanRoom = 0x9AB5, kPrincessCleanRoom = 0x9F22,
                   kBossEnd = 0x89FF, kBossCinematic = 0x889A, kBossArena = 0x9889, kBossCombat = 0x9AD3,
                   kBossWorldTransition = 0x9EC2;
constexpr uint16_t kSpecialZonesStart = 0x8314;

constexpr uint8_t kWorldSpecial = 4;
constexpr uint8_t kPlayerInRoom = 2;

// Both nonzero states block the cheats: 1 while a hardcore attempt runs and 2 once it has ended.
bool cheats_allowed() { return hardcore_status == 0; }

}  // namespace

// Acts only when A holds $0C or $0D, since the mask 0xFE drops bit 0 before the comparison. The
// tile code in A is then replaced by 1; at the current-ice site this needs no position check, at
// the other sites the tile must be the one under the player.
int invincibility_overlap_hook(uint16_t pc) {
    if (!invincibility || !cheats_allowed() || (cpu.a & 0xFE) != 0x0C) return 0;
    if (pc == kCurrentIce) {
        cpu.a = 1;
        return 0;
    }
    // Rounds to the nearest multiple of 16: 0x37 gives 0x30, 0x38 gives 0x40, and 0xF8 and above
    // wrap to 0.
    const auto rounded = [](uint8_t v) { return static_cast<uint8_t>((v + 8) & 0xF0); };
    // The pairs are crossed: tile B goes with position A and tile A with position B. Both must
    // match, or A keeps the tile code.
    if (peek(kRamTileB) == rounded(peek(kRamPlayerPosA)) && peek(kRamTileA) == rounded(peek(kRamPlayerPosB)))
        cpu.a = 1;
    return 0;
}

// The mask 0x79 clears bits 7, 2 and 1 of A and keeps the rest, so $86 becomes 0 while $01 is
// untouched.
int invincibility_hazard_hook(uint16_t) {
    if (invincibility && cheats_allowed()) cpu.a &= 0x79;
    return 0;
}

// Clears bit 1 of the flags before moving the program counter, so the code continued at does not
// find that bit still set.
int invincibility_player_death_hook(uint16_t) {
    if (invincibility && cheats_allowed()) {
        poke(kRamFlags, peek(kRamFlags) & ~0x02);
        cpu.pc = kPlayerDeathContinue;
    }
    return 0;
}

// The one hook here that can return nonzero; the others return 0 and work through cpu and RAM
// alone.
int freeze_timer_hook(uint16_t) { return freeze_timer && cheats_allowed() ? 1 : 0; }

int invincibility_hook(uint16_t) {
    if (invincibility && cheats_allowed()) cpu.a &= ~0x02;
    return 0;
}

// Also an achievement event: the achievements see the address first.
int hardcore_death_hook(uint16_t pc) {
    // Runs before the lives are zeroed and the status moves on, so the achievements still find the
    // values from the moment of death.
    achievement_hook(pc);
    if (hardcore_status != 0) {
        poke(kRamLives, 0);
        // The step from 1 to 2 happens once per attempt, so the toast appears once. Later deaths
        // in state 2 still zero the lives.
        if (hardcore_status == 1) {
            hardcore_status = 2;
            show_toast("1 Life, 1 Credit", "Run ended. Start a new attempt from Additional Modes.");
        }
    }
    return 0;
}

// Also an achievement event (the combat site): the achievements see the
// address first.
int boss_phase_hook(uint16_t pc) {
    achievement_hook(pc);
    // The sites in this switch only set the phase and return, leaving the water tracking as it is.
    // The cinematic, arena, combat and world-transition sites fall through and clear it.
    switch (pc) {
        case kBossRoomVisible:
        case kBossCleanRoom:
            boss_presentation = 2;
            return 0;
        case kPrincessCleanRoom:
        case kBossEnd:
            boss_presentation = 3;
            return 0;
        default:
            break;
    }
    // Of the four sites left, the cinematic gives 1, the world transition 3, and arena and combat
    // both give 2.
    boss_presentation = pc == kBossCinematic ? 1 : pc == kBossWorldTransition ? 3 : 2;
    if (pc == kBossCombat) {
        combat_check_frames = 0;
        if (boss_rush) poke(kRamBossFlags, peek(kRamBossFlags) & ~0x20);
    }
    clear_water_tracking();
    if (boss_input_check == 1)
        std::fprintf(stderr, "boss phase %04x player=%02x C1=%02x DC=%02x B1=%02x\n", pc, peek(kRamPlayer),
                     peek(0x00C1), peek(0x00DC), peek(kRamFlags));
    return 0;
}

int special_start_hook(uint16_t) {
    if (peek(kRamWorld) == kWorldSpecial) cpu.pc = kSpecialZonesStart;
    return 0;
}

// A pending level choice is written to RAM once. Without one, Boss Rush moves whatever world the
// game has reached to its last level.
int level_hook(uint16_t pc) {
    boss_presentation = 0;
    if (pending_level != 0) {
        std::fprintf(stderr, "level-select: hook $%04X world=%d level=%d\n", pc, selected_world, selected_level);
        poke(kRamWorld, static_cast<uint8_t>(selected_world));
        // selected_level counts from 1 and RAM from 0, so level 30 is stored as 29. Boss Rush
        // ignores the chosen level and takes the world's last. selected_world must be a valid
        // index into level_limits here.
        const int32_t level = boss_rush ? level_limits[selected_world] : selected_level;
        poke(kRamLevel, static_cast<uint8_t>(level - 1));
        poke(kRamLevelNumber, static_cast<uint8_t>(level - 1));
        boss_entry_pending = boss_rush;
        poke(kRamWorldParam, selected_world == 3 ? 0x35 : 0x3B);
        if (hardcore_status != 0) poke(kRamLives, 0);
        // Cleared only after the writes; until then title_input ignores the pad, and a later pass
        // through this hook must not force the same level again.
        pending_level = 0;
    } else if (boss_rush) {
        const uint8_t w = peek(kRamWorld);
        // Boss Rush covers worlds 0 to 3. Reaching world 4 ends it and leaves the level bytes as
        // the game set them.
        if (w > 3) {
            boss_rush = 0;
        } else {
            poke(kRamLevel, static_cast<uint8_t>(level_limits[w] - 1));
            poke(kRamLevelNumber, static_cast<uint8_t>(level_limits[w] - 1));
            boss_entry_pending = 1;
        }
    }
    return 0;
}

// Fires once per level: level_hook arms boss_entry_pending, and the first pass with the player
// value at 2 disarms it and sets bit 0 of the flags.
int boss_room_hook(uint16_t) {
    if (boss_rush && boss_entry_pending != 0 && peek(kRamPlayer) == kPlayerInRoom) {
        boss_entry_pending = 0;
        poke(kRamFlags, peek(kRamFlags) | 0x01);
    }
    return 0;
}

// The achievement events register ahead of these.
const RulePlugin rule_plugins_first[] = {
    {"borvik.invincibility.current-ice", 0xA29B, invincibility_overlap_hook},
    {"borvik.invincibility.move-ice", 0xA17A, invincibility_overlap_hook},
    {"borvik.invincibility.start-ice", 0xA329, invincibility_overlap_hook},
    {"borvik.invincibility.current-hazard", 0xA08B, invincibility_hazard_hook},
    {"borvik.invincibility.destination-hazard", 0xA183, invincibility_hazard_hook},
    {"borvik.invincibility.player-death", 0xA099, invincibility_player_death_hook},
    {"borvik.freeze-timer.countdown", 0xCEEE, freeze_timer_hook},
    {"borvik.invincibility.hit-0", 0xA2C2, invincibility_hook},
    {"borvik.invincibility.hit-1", 0x86C1, invincibility_hook},
    {"borvik.invincibility.hit-2", 0x9C4D, invincibility_hook},
    {"borvik.invincibility.hit-3", 0x9DAD, invincibility_hook},
    {"borvik.invincibility.hit-4", 0xB74F, invincibility_hook},
    {"borvik.invincibility.hit-5", 0xB799, invincibility_hook},
    {"borvik.invincibility.hit-6", 0xB7E6, invincibility_hook},
    {"borvik.invincibility.hit-7", 0x8AB0, invincibility_hook},
    {"borvik.invincibility.hit-8", 0x8439, invincibility_hook},
    {"borvik.hardcore.puzzle-death", 0x8679, hardcore_death_hook},
    {"borvik.hardcore.boss-death", 0x8BB7, hardcore_death_hook},
};
const size_t rule_plugins_first_count = sizeof rule_plugins_first / sizeof rule_plugins_first[0];

const RulePlugin rule_plugins_second[] = {
    {"borvik.boss.room-visible", kBossRoomVisible, boss_phase_hook},
    {"borvik.boss.clean-room", kBossCleanRoom, boss_phase_hook},
    {"borvik.princess.clean-room", kPrincessCleanRoom, boss_phase_hook},
    {"borvik.boss.world-transition", kBossWorldTransition, boss_phase_hook},
    {"borvik.boss.end", kBossEnd, boss_phase_hook},
    {"borvik.boss.cinematic", kBossCinematic, boss_phase_hook},
    {"borvik.boss.arena", kBossArena, boss_phase_hook},
    {"borvik.boss.combat", kBossCombat, boss_phase_hook},
    {"borvik.select.special-start", 0x8306, special_start_hook},
    {"borvik.select.world-init", 0x82BB, level_hook},
    {"borvik.rush.room-ready", 0x83D2, boss_room_hook},
};
const size_t rule_plugins_second_count = sizeof rule_plugins_second / sizeof rule_plugins_second[0];

}  // namespace borvik
