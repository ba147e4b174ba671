// Always-on ring of notable machine and runtime events.
#pragma once

#include <cstdint>
#include <cstdio>

struct ZizRingEvent {
    uint64_t cycle;  // hw.cycles at the push
    uint32_t frame;  // ziz_ring_frame at the push
    uint16_t kind;   // 0-32
    uint16_t a;
    uint32_t b;
    uint32_t value;  // length, count, or folded repeats
};
static_assert(sizeof(ZizRingEvent) == 24);

constexpr uint32_t kZizRingCapacity = 1u << 20;
constexpr uint16_t kZizRingKindCount = 33;

extern uint32_t ziz_ring_frame;
extern uint8_t ziz_ring_muted;

void ziz_ring_reset();
void ziz_ring_push(uint16_t kind, uint16_t a, uint32_t b);
void ziz_ring_push_len(uint16_t kind, uint16_t a, uint32_t b, uint32_t value);
uint64_t ziz_ring_total();
uint64_t ziz_ring_oldest();
uint64_t ziz_ring_kind_total(uint16_t kind);
bool ziz_ring_get(uint64_t number, ZizRingEvent& out);
const char* ziz_ring_kind_name(uint16_t kind);
void ziz_ring_dump(FILE* out, uint32_t first_frame, uint32_t last_frame);
void ziz_ring_dump_at_exit_from_env();
