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
constexpr uint16_t RAM_TILE_A = 0x000E;  // tile position under test in the ice routines,
constexpr uint16_t RAM_TILE_B = 0x000F;  // compared with the player's rounded position
constexpr uint16_t RAM_BOSS_FLAGS = 0x00E8;  // bit 5 cleared when a Boss Rush combat begins
constexpr uint16_t RAM_WORLD_PARAM = 0x0101;  // $35 in Toy Land, $3B elsewhere
constexpr uint16_t RAM_PLAYER_POS_A = 0x0402;
constexpr uint16_t RAM_PLAYER_POS_B = 0x0404;

// Sites.
constexpr uint16_t CURRENT_ICE = 0xA29B;
constexpr uint16_t PLAYER_DEATH_CONTINUE = 0xA361;
constexpr uint16_t BOSS_ROOM_VISIBLE = 0x9A43, BOSS_CLEAN_ROOM = 0x9AB5, PRINCESS_CLEAN_ROOM = 0x9F22,
                   BOSS_END = 0x89FF, BOSS_CINEMATIC = 0x889A, BOSS_ARENA = 0x9889, BOSS_COMBAT = 0x9AD3,
                   BOSS_WORLD_TRANSITION = 0x9EC2;
constexpr uint16_t SPECIAL_ZONES_START = 0x8314;

constexpr uint8_t WORLD_SPECIAL = 4;
constexpr uint8_t PLAYER_IN_ROOM = 2;

bool cheats_allowed() { return hardcore_status == 0; }

}  // namespace

int invincibility_overlap_hook(uint16_t pc) {
    if (!invincibility || !cheats_allowed() || (cpu.a & 0xFE) != 0x0C) return 0;
    if (pc == CURRENT_ICE) {
        cpu.a = 1;
        return 0;
    }
    const auto rounded = [](uint8_t v) { return static_cast<uint8_t>((v + 8) & 0xF0); };
    if (peek(RAM_TILE_B) == rounded(peek(RAM_PLAYER_POS_A)) && peek(RAM_TILE_A) == rounded(peek(RAM_PLAYER_POS_B)))
        cpu.a = 1;
    return 0;
}

int invincibility_hazard_hook(uint16_t) {
    if (invincibility && cheats_allowed()) cpu.a &= 0x79;
    return 0;
}

int invincibility_player_death_hook(uint16_t) {
    if (invincibility && cheats_allowed()) {
        poke(RAM_FLAGS, peek(RAM_FLAGS) & ~0x02);
        cpu.pc = PLAYER_DEATH_CONTINUE;
    }
    return 0;
}

int freeze_timer_hook(uint16_t) { return freeze_timer && cheats_allowed() ? 1 : 0; }

int invincibility_hook(uint16_t) {
    if (invincibility && cheats_allowed()) cpu.a &= ~0x02;
    return 0;
}

// Also an achievement event: the achievements see the address first.
int hardcore_death_hook(uint16_t pc) {
    achievement_hook(pc);
    if (hardcore_status != 0) {
        poke(RAM_LIVES, 0);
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
    switch (pc) {
        case BOSS_ROOM_VISIBLE:
        case BOSS_CLEAN_ROOM:
            boss_presentation = 2;
            return 0;
        case PRINCESS_CLEAN_ROOM:
        case BOSS_END:
            boss_presentation = 3;
            return 0;
        default:
            break;
    }
    boss_presentation = pc == BOSS_CINEMATIC ? 1 : pc == BOSS_WORLD_TRANSITION ? 3 : 2;
    if (pc == BOSS_COMBAT) {
        combat_check_frames = 0;
        if (boss_rush) poke(RAM_BOSS_FLAGS, peek(RAM_BOSS_FLAGS) & ~0x20);
    }
    clear_water_tracking();
    if (boss_input_check == 1)
        std::fprintf(stderr, "boss phase %04x player=%02x C1=%02x DC=%02x B1=%02x\n", pc, peek(RAM_PLAYER),
                     peek(0x00C1), peek(0x00DC), peek(RAM_FLAGS));
    return 0;
}

int special_start_hook(uint16_t) {
    if (peek(RAM_WORLD) == WORLD_SPECIAL) cpu.pc = SPECIAL_ZONES_START;
    return 0;
}

int level_hook(uint16_t pc) {
    boss_presentation = 0;
    if (pending_level != 0) {
        std::fprintf(stderr, "level-select: hook $%04X world=%d level=%d\n", pc, selected_world, selected_level);
        poke(RAM_WORLD, static_cast<uint8_t>(selected_world));
        const int32_t level = boss_rush ? level_limits[selected_world] : selected_level;
        poke(RAM_LEVEL, static_cast<uint8_t>(level - 1));
        poke(RAM_LEVEL_NUMBER, static_cast<uint8_t>(level - 1));
        boss_entry_pending = boss_rush;
        poke(RAM_WORLD_PARAM, selected_world == 3 ? 0x35 : 0x3B);
        if (hardcore_status != 0) poke(RAM_LIVES, 0);
        pending_level = 0;
    } else if (boss_rush) {
        const uint8_t w = peek(RAM_WORLD);
        if (w > 3) {
            boss_rush = 0;
        } else {
            poke(RAM_LEVEL, static_cast<uint8_t>(level_limits[w] - 1));
            poke(RAM_LEVEL_NUMBER, static_cast<uint8_t>(level_limits[w] - 1));
            boss_entry_pending = 1;
        }
    }
    return 0;
}

int boss_room_hook(uint16_t) {
    if (boss_rush && boss_entry_pending != 0 && peek(RAM_PLAYER) == PLAYER_IN_ROOM) {
        boss_entry_pending = 0;
        poke(RAM_FLAGS, peek(RAM_FLAGS) | 0x01);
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
    {"borvik.boss.room-visible", BOSS_ROOM_VISIBLE, boss_phase_hook},
    {"borvik.boss.clean-room", BOSS_CLEAN_ROOM, boss_phase_hook},
    {"borvik.princess.clean-room", PRINCESS_CLEAN_ROOM, boss_phase_hook},
    {"borvik.boss.world-transition", BOSS_WORLD_TRANSITION, boss_phase_hook},
    {"borvik.boss.end", BOSS_END, boss_phase_hook},
    {"borvik.boss.cinematic", BOSS_CINEMATIC, boss_phase_hook},
    {"borvik.boss.arena", BOSS_ARENA, boss_phase_hook},
    {"borvik.boss.combat", BOSS_COMBAT, boss_phase_hook},
    {"borvik.select.special-start", 0x8306, special_start_hook},
    {"borvik.select.world-init", 0x82BB, level_hook},
    {"borvik.rush.room-ready", 0x83D2, boss_room_hook},
};
const size_t rule_plugins_second_count = sizeof rule_plugins_second / sizeof rule_plugins_second[0];

}  // namespace borvik
