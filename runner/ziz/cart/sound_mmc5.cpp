// The MMC5's sound: two pulse channels like the console's own (no sweep;
// their length counters and envelopes clocked 240 times a second by the
// chip's own divider) and an 8-bit PCM channel written by the CPU or fed by
// its reads of $8000-$BFFF.
#include "cart/cart_boards.h"
#include "cart/hw_cart.h"

namespace {

// Note lengths by the 5-bit index in a length register write.
constexpr uint8_t kLengths[32] = {10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                                  12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};
// The eight-step duty patterns, bit n for step n.
constexpr uint8_t kDuty[4] = {0x02, 0x06, 0x1E, 0xF9};
// CPU cycles per quarter frame.
constexpr uint16_t kQuarterFrame = 7457;

void quarter_frame(ZizMmc5Pulse& p) {
    const uint8_t r0 = p.regs[0];
    if (p.length && !(r0 & 0x20)) --p.length;
    if (p.start) {
        p.start = 0;
        p.env_volume = 15;
        p.env_divider = r0 & 0xF;
    } else if (p.env_divider) {
        --p.env_divider;
    } else {
        p.env_divider = r0 & 0xF;
        if (p.env_volume)
            --p.env_volume;
        else if (r0 & 0x20)
            p.env_volume = 15;
    }
}

unsigned pulse_value(const ZizMmc5Pulse& p) {
    if (!p.length || !((kDuty[p.regs[0] >> 6] >> p.duty_step) & 1)) return 0;
    return (p.regs[0] & 0x10) ? (p.regs[0] & 0xF) : p.env_volume;
}

}  // namespace

void mmc5_sound_write(uint16_t addr, uint8_t value) {
    ZizMmc5& m = hw_cart.mmc5;
    if (addr >= 0x5000 && addr <= 0x5007) {
        const unsigned ch = (addr >> 2) & 1, r = addr & 3;
        ZizMmc5Pulse& p = m.pulse[ch];
        p.regs[r] = value;
        if (r == 3 && (m.pulse_enables >> ch) & 1) {
            p.length = kLengths[value >> 3];
            p.duty_step = 0;
            p.start = 1;
        }
    } else if (addr == 0x5010) {
        m.pcm_ctrl = value;
    } else if (addr == 0x5011) {
        if (m.pcm_ctrl & 1) return;
        if (value) m.pcm_value = value;
        m.pcm_irq = value == 0;
    } else if (addr == 0x5015) {
        m.pulse_enables = value & 3;
        for (unsigned ch = 0; ch < 2; ++ch)
            if (!((value >> ch) & 1)) m.pulse[ch].length = 0;
    }
}

bool mmc5_sound_read(uint16_t addr, uint8_t& value) {
    ZizMmc5& m = hw_cart.mmc5;
    if (addr == 0x5010) {
        value = ((m.pcm_ctrl & 0x80) && m.pcm_irq) ? 0x81 : 0x01;
        m.pcm_irq = 0;
        return true;
    }
    if (addr == 0x5015) {
        value = static_cast<uint8_t>((m.pulse[0].length ? 1 : 0) | (m.pulse[1].length ? 2 : 0));
        return true;
    }
    return false;
}

void mmc5_pcm_read_snoop(uint16_t addr, uint8_t value) {
    ZizMmc5& m = hw_cart.mmc5;
    if (!(m.pcm_ctrl & 1) || addr < 0x8000 || addr >= 0xC000) return;
    if (value) m.pcm_value = value;
    m.pcm_irq = value == 0;
}

void mmc5_sound_step() {
    ZizMmc5& m = hw_cart.mmc5;
    if (++m.frame_counter == kQuarterFrame) {
        m.frame_counter = 0;
        quarter_frame(m.pulse[0]);
        quarter_frame(m.pulse[1]);
    }
    for (ZizMmc5Pulse& p : m.pulse) {
        if (p.timer == 0) {
            p.timer = static_cast<uint16_t>((p.regs[3] & 7) << 9 | p.regs[2] << 1 | 1);
            p.duty_step = (p.duty_step + 1) & 7;
        } else {
            --p.timer;
        }
    }
}

double mmc5_sound_level() {
    const ZizMmc5& m = hw_cart.mmc5;
    return -(0.00992 * (pulse_value(m.pulse[0]) + pulse_value(m.pulse[1])) + 0.004420049150665695 * m.pcm_value);
}
