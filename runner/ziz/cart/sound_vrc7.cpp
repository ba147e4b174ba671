// The VRC7's FM sound: the core in static storage (it exists while a VRC7
// board is powered on), clocked from the CPU at the chip's sample rate, its
// mutes, and its reset and rebuild from the board's register copy.
#include <cstring>

#include "cart/cart_boards.h"
#include "cart/fm_core.h"
#include "cart/hw_cart.h"

namespace {

ZizFmCore fm;
bool fm_live = false;

// One sample every 1417500000 / 39374995 CPU cycles: 49,716 per second
// from 1,789,773.
constexpr uint64_t kPhaseStep = 39374995;
constexpr uint64_t kPhaseSample = 1417500000;
// Channel sum (-1536..+1536) to the block's 16-bit output.
constexpr int kOutputScale = 16;

void load_registers() {
    const ZizVrc7& v = hw_cart.vrc7;
    for (unsigned r = 0; r < sizeof v.regs; ++r)
        if (vrc7_register_accepted(static_cast<uint8_t>(r))) fm_write(fm, static_cast<uint8_t>(r), v.regs[r]);
}

}  // namespace

bool vrc7_register_accepted(uint8_t r) {
    return r <= 0x07 || r == 0x0F || (r >= 0x10 && r <= 0x15) || (r >= 0x20 && r <= 0x25) || (r >= 0x30 && r <= 0x35);
}

void vrc7_sound_drop() { fm_live = false; }

void vrc7_sound_power_on() {
    std::memset(&fm, 0, sizeof fm);
    fm_reset(fm);
    fm_live = true;
}

void vrc7_sound_reset() {
    ZizVrc7& v = hw_cart.vrc7;
    fm_reset(fm);
    v.output = 0;
    v.address = 0;
    std::memset(v.regs, 0, sizeof v.regs);
}

void vrc7_sound_write(uint8_t reg, uint8_t value) {
    hw_cart.vrc7.regs[reg] = value;
    if (fm_live) fm_write(fm, reg, value);
}

void vrc7_sound_step() {
    ZizVrc7& v = hw_cart.vrc7;
    if (!fm_live || hw_cart.header.submapper == 1) return;
    v.phase += kPhaseStep;
    if (v.phase < kPhaseSample) return;
    v.phase -= kPhaseSample;
    const bool silenced = hw_cart.ctrl & 0x40;
    if (silenced) fm_clear_tremolo(fm);
    const int sample = fm_sample(fm);
    v.output = static_cast<uint16_t>((silenced || (v.regs[0x0F] & 4)) ? 0 : sample * kOutputScale);
}

double vrc7_sound_level() { return static_cast<int16_t>(hw_cart.vrc7.output) * (-1.0 / 32768.0); }

size_t hw_cart_sound_snapshot_size() { return fm_live ? sizeof fm : 0; }
void hw_cart_sound_snapshot(uint8_t* out) {
    if (fm_live) std::memcpy(out, &fm, sizeof fm);
}
void hw_cart_sound_restore(const uint8_t* in) {
    if (fm_live) std::memcpy(&fm, in, sizeof fm);
}

void hw_cart_sound_reloaded() {
    if (!fm_live) return;
    ZizVrc7& v = hw_cart.vrc7;
    const ZizVrc7 saved = v;
    vrc7_sound_reset();
    v = saved;
    load_registers();
}
