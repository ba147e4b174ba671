// Disk System drive: the RAM adapter's timer IRQ, its disk registers, the
// 32 KB of RAM and the head that reads or writes the side stream one byte
// every 149 CPU cycles. Every register access and head step goes into the
// event ring, and the fast-load layer hears of status reads, data access,
// rewinds, ready points and transfers.
#include <cstring>

#include "cart/board_helpers.h"
#include "cart/fds.h"
#include "cart/fds_internal.h"
#include "diag/ring.h"
#include "machine/hw_bus.h"

namespace {

ZizFdsDrive& drive() { return hw_cart.fds.drive; }

// Falls back to the mesen profile for a value outside 0 to 2, so the result can index kFdsProfiles
// directly.
int32_t profile() {
    const int32_t p = fds_media.options.profile;
    return p >= 0 && p <= 2 ? p : kFdsProfileMesen;
}

bool exact() { return fds_exact_profile(fds_media.options.profile); }

// Null stands for an empty drive: a side of -1 or an index at or past the count.
const ZizFdsSide* side_in_drive() {
    const ZizFdsMedia& m = fds_media;
    return m.side >= 0 && static_cast<uint32_t>(m.side) < m.count ? &m.sides[m.side] : nullptr;
}

void raise_disk_irq() {
    ZizFdsDrive& d = drive();
    // The event marks only the change from clear to pending; a second raise before the acknowledge
    // adds nothing to the ring. The 2 is the disk bit that acknowledge() uses, as the timer's
    // event carries 1.
    if (!d.disk_irq) ziz_ring_push(kFdsEvIrq, 0, 2);
    d.disk_irq = 1;
}

// Clears the pending IRQs named by `bits` (bit 0 timer, bit 1 disk) and
// reports the ones that were set.
void acknowledge(uint16_t addr, unsigned bits) {
    ZizFdsDrive& d = drive();
    unsigned cleared = 0;
    if ((bits & 1) && d.timer_irq) cleared |= 1;
    if ((bits & 2) && d.disk_irq) cleared |= 2;
    if (bits & 1) d.timer_irq = 0;
    if (bits & 2) d.disk_irq = 0;
    if (cleared) ziz_ring_push(kFdsEvAck, addr, cleared);
}

// Closes the current run of written bytes and reports it as one event. Clearing the record also
// clears `active`, so read steps and idle clocks can call this repeatedly at no cost.
void end_write_run() {
    ZizFdsWriteRun& r = fds_media.write_run;
    if (!r.active) return;
    // The event field holds 16 bits, so the count of changed bytes stops at 0xFFFF instead of
    // wrapping.
    const uint16_t changed = static_cast<uint16_t>(r.changed > 0xFFFF ? 0xFFFF : r.changed);
    // The side goes above bit 24 and the start position below it: side 1, start 0x1234 gives
    // 0x01001234.
    ziz_ring_push_len(kFdsEvWrun, changed, (r.start & 0xFFFFFFu) | r.side << 24, r.bytes);
    r = ZizFdsWriteRun{};
}

// The exact profiles' reflected CRC-16.
uint16_t crc_exact(uint16_t crc, uint8_t byte) { return fds_crc16_byte(crc, byte); }

// The mesen profile's register: message bits enter at the top, so it needs
// 16 zero bits after the data before it holds the CRC.
uint16_t crc_shifted(uint16_t crc, uint8_t byte) {
    for (int i = 0; i < 8; ++i) {
        const unsigned out = crc & 1u;
        // Bits enter lowest first at bit 15, and the bit that falls out at the bottom decides
        // whether the polynomial is applied. From crc 0, byte 0x01 sets 0x8000 on the first turn
        // and seven more shifts leave 0x0100.
        crc = static_cast<uint16_t>((crc >> 1) ^ (out ? kFdsCrcPoly : 0) ^ (((byte >> i) & 1u) << 15));
    }
    return crc;
}

void feed_crc(uint8_t byte) {
    ZizFdsDrive& d = drive();
    d.crc = exact() ? crc_exact(d.crc, byte) : crc_shifted(d.crc, byte);
}

// Stores one byte into the side under the head; true when it was written.
bool write_to_disk(uint32_t pos, uint8_t byte) {
    ZizFdsMedia& m = fds_media;
    ZizFdsDrive& d = drive();
    const ZizFdsSide* s = side_in_drive();
    // A refused byte touches neither the stream nor the write run, and the caller then leaves bit
    // 32 out of the step's status.
    if (!s || m.options.write_protect || pos >= s->stream_len) return false;
    // Rewriting a byte with its old value still counts as written and extends the run, but the
    // hash, disk_writes and generation move only on a real change.
    const bool changed = s->stream[pos] != byte;
    if (changed) {
        s->stream[pos] = byte;
        // Packs side, position and byte into one number: side 1, position 0x10, byte 0xAB gives
        // 0x1000010AB. The hash is updated from this alone, so it depends on the order of the
        // changes and the stream is not scanned again.
        const uint64_t where = static_cast<uint64_t>(static_cast<uint32_t>(m.side)) << 32 |
                               static_cast<uint64_t>(pos) << 8 | byte;
        m.content_hash = (where ^ m.content_hash) * kFdsFnvPrime;
        ++m.disk_writes;
        ++m.generation;
    }
    ZizFdsWriteRun& r = m.write_run;
    if (!r.active) {
        r = ZizFdsWriteRun{};
        r.active = 1;
        r.side = static_cast<uint32_t>(m.side);
        r.start = pos;
        r.bytes = 1;
        r.changed = changed ? 1 : 0;
    } else {
        ++r.bytes;
        if (changed) ++r.changed;
    }
    // With rw_start off the head is writing a gap, so a half-tracked block is dropped and the next
    // nonzero byte can open a new one.
    if (!d.rw_start) {
        r.block_state = 0;
        return true;
    }
    // Follows one block through the run: state 0 waits for the nonzero start mark, state 1 takes
    // the byte after it as the block code, state 2 waits for the two CRC bytes.
    switch (r.block_state) {
        case 0:
            if (byte && !d.crc_control) {
                r.block_state = 1;
                r.block_start = pos;
                r.block_crc_bytes = 0;
            }
            break;
        case 1:
            r.block_state = 2;
            r.block_code = byte;
            break;
        default:
            // Data bytes leave the counter alone because crc_control is tested first. With the
            // mark at 100 and CRC bytes at 105 and 106, the event reports start 100 and length 7.
            if (d.crc_control && ++r.block_crc_bytes == 2) {
                ziz_ring_push_len(kFdsEvWblock, static_cast<uint16_t>((r.block_code & 0xFF) | (m.side & 0xFF) << 8),
                                  r.block_start, pos - r.block_start + 1);
                r.block_state = 0;
            }
            break;
    }
    return true;
}

uint8_t read_step(uint8_t& byte) {
    ZizFdsDrive& d = drive();
    // A read step ends the write run, so a run covers only consecutive write steps.
    end_write_run();
    const ZizFdsSide* s = side_in_drive();
    byte = s && d.position < s->stream_len ? s->stream[d.position] : 0;
    // Tests the previous step's crc_control, so the byte read on the first step with the control
    // set still enters the CRC before the check below.
    if (!d.prev_crc_control) feed_crc(byte);
    uint8_t status = 0;
    // While rw_start is off the CRC is zeroed after each byte, which keeps gap bytes out of the
    // sum. It also makes the next block wait for a new start mark.
    if (!d.rw_start) {
        d.gap_ended = 0;
        d.crc = 0;
        if (exact()) d.bad_crc = 0;
    } else if (!d.gap_ended) {
        // The first nonzero byte ends the gap. It is offered in read_data and counted in the CRC,
        // but raises no disk IRQ; only the bytes after it do.
        if (byte) {
            d.gap_ended = 1;
            d.transfer = 1;
            d.read_data = byte;
            status = 6;
        }
    } else {
        d.transfer = 1;
        d.read_data = byte;
        status = 4;
        if (d.xfer_irq) {
            raise_disk_irq();
            status = 12;
        }
    }
    // Runs once, on the step where crc_control turns on. A sum over data and CRC that leaves zero
    // is good, anything else sets bad_crc.
    if (d.crc_control && !d.prev_crc_control) {
        d.bad_crc = d.crc != 0;
        ziz_ring_push(kFdsEvCrc, d.bad_crc, d.crc);
    }
    return status;
}

uint8_t write_step(uint8_t& byte) {
    ZizFdsDrive& d = drive();
    uint8_t status = 1;
    byte = 0;
    if (!d.crc_control) {
        // The transfer flag and IRQ ask the CPU for the next byte while this step takes the one
        // already in write_data. This happens in a gap too, though the byte is then replaced by 0
        // below.
        d.transfer = 1;
        byte = d.write_data;
        status = 5;
        if (d.xfer_irq) {
            raise_disk_irq();
            status = 13;
        }
    }
    if (!d.rw_start) {
        byte = 0;
        if (exact()) d.crc = 0;
    }
    if (!d.crc_control) {
        feed_crc(byte);
    } else {
        // The shifted register needs its 16 zero bits before it holds the CRC, and they are fed
        // only on the first CRC step.
        if (!exact() && !d.prev_crc_control)
            for (int i = 0; i < 2; ++i) d.crc = crc_shifted(d.crc, 0);
        // Sends the CRC low byte first: 0x1234 goes out as 0x34, then 0x12, and further steps with
        // crc_control still set write 0.
        byte = static_cast<uint8_t>(d.crc);
        d.crc = static_cast<uint16_t>(d.crc >> 8);
    }
    // With write_at 1 the byte lands two places behind the head: at position 10 it is stored at 8,
    // and at positions 0 and 1 nothing is stored.
    if (fds_media.options.write_at == 1) {
        if (d.position >= 2 && write_to_disk(d.position - 2, byte)) status |= 32;
    } else if (write_to_disk(d.position, byte)) {
        status |= 32;
    }
    // Going back to read mode must search for a start mark again, not continue inside the block
    // just written.
    d.gap_ended = 0;
    if (exact()) d.bad_crc = 0;
    return status;
}

// Moves the head by one byte. The status in the event is a sum of flags: 1 write step, 2 gap
// ended, 4 transfer, 8 disk IRQ requested, 16 CRC control on, 32 byte stored. A write step that
// requests the IRQ and stores its byte gives 1 + 4 + 8 + 32 = 45.
void head_step() {
    ZizFdsDrive& d = drive();
    uint8_t byte = 0;
    uint8_t status = d.read_mode ? read_step(byte) : write_step(byte);
    if (d.crc_control) status |= 16;
    ziz_ring_push(kFdsEvByte, status, static_cast<uint32_t>(byte) << 24 | (d.position & 0xFFFFFFu));
    // Must follow the step, since both step functions compare the old and new values to find the
    // moment the CRC phase begins.
    d.prev_crc_control = d.crc_control;
    ++d.position;
    const ZizFdsSide* s = side_in_drive();
    const uint32_t length = s ? s->stream_len : 0;
    if (d.position < length) {
        // The clock that finds the delay at zero does the step, so steps are kFdsByteCycles + 1
        // clocks apart.
        d.delay = kFdsByteCycles;
        return;
    }
    end_write_run();
    // Stopping the motor makes the next fds_cpu_clock() set end_of_head, so a later motor start
    // begins with a rewind.
    d.motor = 0;
    d.at_end = 1;
    ziz_ring_push(kFdsEvEnd, 0, length);
    ziz_ring_push(kFdsEvMotor, 1, 0);
    if (exact() && d.xfer_irq) raise_disk_irq();
}

void write_register(uint16_t addr, uint8_t value) {
    ZizFdsDrive& d = drive();
    switch (addr) {
        case 0x4020:
            d.irq_reload = static_cast<uint16_t>((d.irq_reload & 0xFF00) | value);
            break;
        case 0x4021:
            d.irq_reload = static_cast<uint16_t>((d.irq_reload & 0x00FF) | value << 8);
            break;
        case 0x4022:
            d.irq_repeat = value & 1;
            // The timer can be enabled only while the disk registers are on. Enabling reloads the
            // counter, and a write that leaves it disabled drops a pending timer IRQ.
            d.irq_enabled = (value >> 1) & d.disk_regs & 1;
            if (d.irq_enabled)
                d.irq_counter = d.irq_reload;
            else
                acknowledge(addr, 1);
            break;
        case 0x4023:
            d.disk_regs = value & 1;
            d.sound_regs = (value >> 1) & 1;
            // Switching the disk registers off also stops the timer and clears both IRQs, so none
            // stays pending behind registers that no longer answer.
            if (!d.disk_regs) {
                d.irq_enabled = 0;
                acknowledge(addr, 3);
            }
            break;
        case 0x4024:
            fds_hle_data();
            d.write_data = value;
            d.transfer = 0;
            acknowledge(addr, 2);
            break;
        // Each write here acknowledges the disk IRQ, whatever the value. The motor event is pushed
        // only when the motor bit changes.
        case 0x4025: {
            const uint8_t motor = value & 1;
            d.ctrl = value;
            d.xfer_reset = (value >> 1) & 1;
            d.read_mode = (value >> 2) & 1;
            hw_cart.mirroring = (value & 0x08) ? 0 : 1;
            d.crc_control = (value >> 4) & 1;
            d.rw_start = (value >> 6) & 1;
            d.xfer_irq = (value >> 7) & 1;
            acknowledge(addr, 2);
            if (motor != d.motor) {
                d.motor = motor;
                ziz_ring_push(kFdsEvMotor, 0, motor);
            }
            break;
        }
        case 0x4026:
            d.ext_out = value;
            break;
        default:
            break;
    }
}

uint8_t read_register(uint16_t addr, uint8_t open_bus) {
    ZizFdsDrive& d = drive();
    const ZizFdsMedia& m = fds_media;
    switch (addr) {
        case 0x4030: {
            const int32_t p = profile();
            // Built before the flags are cleared below: bit 0 is the timer IRQ, bit 1 the transfer
            // flag, and the profile's mask picks which open-bus bits show through.
            uint8_t v = static_cast<uint8_t>(d.timer_irq | d.transfer << 1 | (open_bus & kFdsProfiles[p].open_bus_4030));
            if (exact() && hw_cart.mirroring == 0) v |= 0x08;
            if (p == kFdsProfileHardware || m.options.crc_check || (p == kFdsProfileMESEN2 && m.crc_sides))
                v = static_cast<uint8_t>(v | d.bad_crc << 4);
            if (p == kFdsProfileHardware) v = static_cast<uint8_t>(v | d.at_end << 6);
            // Reading the status uses it up: the transfer flag and both pending IRQs are gone on
            // the next read.
            d.transfer = 0;
            acknowledge(addr, 3);
            return v;
        }
        case 0x4031:
            fds_hle_data();
            d.transfer = 0;
            acknowledge(addr, 2);
            return d.read_data;
        case 0x4032: {
            fds_hle_status_read();
            const bool empty = side_in_drive() == nullptr;
            // An empty drive sets all three low bits. With a disk in, bit 1 stays set until the
            // head is scanning and bit 2 shows write protection, so a writable disk being scanned
            // reads 0 there.
            return static_cast<uint8_t>((open_bus & 0xF8) | (empty ? 1 : 0) | ((empty || !d.scanning) ? 2 : 0) |
                                        ((empty || m.options.write_protect) ? 4 : 0));
        }
        default:  // $4033
            if (profile() == kFdsProfileHardware)
                return static_cast<uint8_t>((d.ext_out & 0x7F) | (d.xfer_reset ? 0 : 0x80));
            return d.ext_out;
    }
}

}  // namespace

void fds_cpu_write(uint16_t addr, uint8_t value) {
    if (addr >= 0x6000 && addr < 0xE000) {
        const uint32_t i = addr - 0x6000u;
        // Watched bytes are reported before the store and only when the value differs. Adapter RAM
        // starts at index 0x800 of the watch table.
        if (hw_code_watch[0x800 + i] && hw_cart.wram[i] != value) hw_code_write(0x800 + i, value);
        hw_cart.wram[i] = value;
        return;
    }
    if (addr < 0x4020 || addr > 0x4092) return;
    // Logged before the enable checks, so the ring also shows writes that are then ignored.
    ziz_ring_push(kFdsEvWrite, addr, value);
    const ZizFdsDrive& d = drive();
    if (addr >= 0x4040) {
        if (d.sound_regs) fds_audio_write(addr, value);
        return;
    }
    // $4020 to $4023 stay writable with the disk registers off; otherwise $4023 could not turn
    // them on again.
    if (!d.disk_regs && addr >= 0x4024 && addr <= 0x4026) return;
    write_register(addr, value);
}

// On entry `value` holds the open-bus byte, which the status registers mix into their result.
// False means that no register answered; RAM reads return true without a ring event.
bool fds_cpu_read(uint16_t addr, uint8_t& value) {
    if (addr >= 0x6000 && addr < 0xE000) {
        value = hw_cart.wram[addr - 0x6000u];
        return true;
    }
    const ZizFdsDrive& d = drive();
    if (addr >= 0x4040 && addr <= 0x4092) {
        if (!d.sound_regs || !fds_audio_read(addr, value)) return false;
    } else if (addr >= 0x4030 && addr <= 0x4033 && d.disk_regs) {
        value = read_register(addr, value);
    } else {
        return false;
    }
    ziz_ring_push(kFdsEvRead, addr, value);
    return true;
}

// Advances the timer, the sound and the head by one CPU cycle. Timer and sound come first because
// the head part returns early in several states.
void fds_cpu_clock() {
    ZizFdsDrive& d = drive();
    if (d.irq_enabled) {
        // The IRQ fires on the clock that finds zero, so a reload of 3 counts 2, 1, 0 and fires on
        // the fourth clock.
        if (d.irq_counter == 0) {
            if (!d.timer_irq) ziz_ring_push(kFdsEvIrq, 0, 1);
            d.timer_irq = 1;
            d.irq_counter = d.irq_reload;
            if (!d.irq_repeat) d.irq_enabled = 0;
        } else {
            --d.irq_counter;
        }
    }
    fds_audio_clock();
    if (!side_in_drive() || !d.motor) {
        end_write_run();
        d.end_of_head = 1;
        d.scanning = 0;
        return;
    }
    // Transfer reset holds the head only before scanning starts; a head already scanning runs on
    // to the end of the side.
    if (d.xfer_reset && !d.scanning) return;
    // First clock with disk and motor after a stop: the head goes back to position 0 and waits out
    // the rewind delay before its first byte.
    if (d.end_of_head) {
        end_write_run();
        d.delay = kFdsRewindCycles;
        d.position = 0;
        d.end_of_head = 0;
        d.gap_ended = 0;
        d.at_end = 0;
        ziz_ring_push(kFdsEvRewind, 0, kFdsRewindCycles);
        fds_hle_rewind();
        return;
    }
    if (d.delay) {
        --d.delay;
        return;
    }
    if (!d.scanning) {
        ziz_ring_push(kFdsEvReady, 0, d.position);
        fds_hle_ready();
        d.scanning = 1;
    }
    if (!d.xfer_reset) fds_hle_transfer();
    head_step();
}

void fds_reset() {
    ZizCart& c = hw_cart;
    // Slots 0 to 5 are the 4 KB pages at $8000 to $DFFF. The RAM starts at $6000, so $8000 lies at
    // offset 0x2000.
    for (uint32_t i = 0; i < 6; ++i) c.prg_off[i] = kHwPrgWram | (0x2000u + i * 0x1000u);
    c.prg_off[6] = 0;
    // With an odd count of 4 KB banks $F000 repeats the first bank; with two banks it maps the
    // second, at 0x1000.
    c.prg_off[7] = (c.prg_banks4k & 1) ? 0 : 0x1000;
    map_chr8(0);
    fds_power_on();
}

void fds_power_on() {
    // Clears drive and sound state only. The inserted side, the options and the disk contents live
    // in fds_media and survive.
    std::memset(&hw_cart.fds, 0, sizeof hw_cart.fds);
    fds_media.write_run = ZizFdsWriteRun{};
    ZizFdsDrive& d = drive();
    d.disk_regs = 1;
    d.sound_regs = 1;
    fds_audio_set_profile(fds_media.options.profile);
    fds_audio_power_on();
    hw_cart.mirroring = 1;
    ziz_ring_push(kFdsEvSide, 1, fds_media.side < 0 ? 255u : static_cast<uint32_t>(fds_media.side));
    fds_hle_power_on();
}

// Takes the side out without touching the drive's own state. The next fds_cpu_clock() finds the
// drive empty and sets end_of_head, so at least one clock must pass before an insert for the swap
// to cause a rewind.
bool fds_drive_eject(int reason) {
    if (fds_media.side < 0) return false;
    end_write_run();
    fds_media.side = -1;
    ziz_ring_push(kFdsEvSide, static_cast<uint16_t>(reason), 255);
    return true;
}

bool fds_drive_insert(int side, int reason) {
    if (fds_media.side >= 0 || side < 0 || static_cast<uint32_t>(side) >= fds_media.count) return false;
    fds_media.side = side;
    ziz_ring_push(kFdsEvSide, static_cast<uint16_t>(reason), static_cast<uint32_t>(side));
    return true;
}

bool ziz_fds_eject() {
    // Checked before the notice to the fast-load layer, so a request that can't succeed doesn't
    // cancel a planned swap.
    if (!ziz_is_fds() || fds_media.side < 0) return false;
    fds_hle_host_disk_change();
    return fds_drive_eject(0);
}

bool ziz_fds_insert(int side) {
    if (!ziz_is_fds() || fds_media.side >= 0 || side < 0 || static_cast<uint32_t>(side) >= fds_media.count)
        return false;
    fds_hle_host_disk_change();
    return fds_drive_insert(side, 0);
}

// ---------------------------------------------------------------------------
// State hash and dump

namespace {

// Byte ranges of the block that hold fields (its padding left out).
struct Span {
    size_t from, to;
};
constexpr size_t kSound = offsetof(ZizFdsBlock, sound);
// The drive spans use offsets without a base, so they rely on the drive standing first in
// ZizFdsBlock. Each range excludes its end, and a field added between the paddings must fall
// inside a span to be hashed.
constexpr Span kFieldSpans[] = {
    {0, offsetof(ZizFdsDrive, pad0)},
    {offsetof(ZizFdsDrive, crc), offsetof(ZizFdsDrive, crc) + 2},
    {offsetof(ZizFdsDrive, delay), sizeof(ZizFdsDrive)},
    {kSound, kSound + offsetof(ZizFdsSound, pad0)},
    {kSound + offsetof(ZizFdsSound, mod_acc), kSound + offsetof(ZizFdsSound, pad1)},
};

}  // namespace

uint64_t fds_state_hash(uint64_t h) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&hw_cart.fds);
    for (const Span& s : kFieldSpans)
        for (size_t i = s.from; i < s.to; ++i) h = h * 131 + bytes[i];
    // Sign extension turns the empty drive's -1 into all ones, which no inserted side can equal.
    const uint64_t side = static_cast<uint64_t>(static_cast<int64_t>(fds_media.side));
    const uint64_t prof = static_cast<uint64_t>(static_cast<int64_t>(fds_media.options.profile));
    const uint64_t write_at = static_cast<uint64_t>(static_cast<int64_t>(fds_media.options.write_at));
    h = ((h * 131 + side) * 131 + prof) * 131 + write_at + 17161;
    return fds_hle_state_hash(h);
}

void fds_state_dump(FILE* out) {
    const ZizFdsDrive& d = drive();
    std::fprintf(out, "fds.side %d\nfds.profile %d\n", fds_media.side, fds_media.options.profile);
    std::fprintf(out,
                 "fds.irq_reload %04X\nfds.irq_counter %04X\nfds.irq_enabled %u\nfds.irq_repeat %u\n"
                 "fds.disk_regs %u\nfds.sound_regs %u\nfds.write_data %02X\nfds.ctrl %02X\nfds.ext_out %02X\n",
                 d.irq_reload, d.irq_counter, d.irq_enabled, d.irq_repeat, d.disk_regs, d.sound_regs, d.write_data,
                 d.ctrl, d.ext_out);
    std::fprintf(out,
                 "fds.timer_irq %u\nfds.disk_irq %u\nfds.transfer %u\nfds.read_data %02X\nfds.bad_crc %u\n"
                 "fds.end_of_head %u\nfds.gap_ended %u\nfds.scanning %u\nfds.prev_crc_control %u\nfds.at_end %u\n",
                 d.timer_irq, d.disk_irq, d.transfer, d.read_data, d.bad_crc, d.end_of_head, d.gap_ended,
                 d.scanning, d.prev_crc_control, d.at_end);
    std::fprintf(out, "fds.crc %04X\nfds.delay %u\nfds.position %u\nfds.disk_writes %u\n", d.crc, d.delay,
                 d.position, fds_media.disk_writes);
    fds_audio_state_dump(out);
}

// Accepts a block only if the sound positions, volume and table codes are in range: a wave_pos of
// 63 passes, 64 fails.
bool fds_block_in_range(const ZizFdsBlock& block) {
    const ZizFdsSound& s = block.sound;
    if (s.wave_pos >= 64 || s.mod_pos >= 64 || s.master_vol >= 4) return false;
    for (uint8_t code : s.mod_table)
        if (code >= 8) return false;
    return true;
}
