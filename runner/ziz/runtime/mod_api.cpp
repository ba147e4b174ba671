/*
 * Gives game code access to machine memory and registers, and runs 6502 routines on the live
 * machine inside a scope that a snapshot undoes. Opening a scope takes the snapshot, clears
 * latched interrupts and mutes hooks, ring and trace; closing it restores them. Calls within one
 * scope build on each other's changes. A committed call opens its own scope, copies RAM before and
 * after, rolls back, then writes just the changed bytes to the restored machine.
 */
#include "runtime/mod_api.h"

#include <cstdio>
#include <cstring>

#include "cart/cart_record.h"
#include "diag/ring.h"
#include "diag/trace.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/hooks.h"
#include "runtime/machine_parts.h"
#include "runtime/run.h"
#include "runtime/snapshot.h"

namespace {

enum : uint16_t { kEvModCall = 29, kEvModFail = 30 };
// The address a called routine's RTS must land on for the call to count as returned.
constexpr uint16_t kReturnPc = 0x5FFF;
constexpr int kMaxRecords = 64;

bool s_open = false;
ZizSnapshot* s_snap = nullptr;
// The CHR RAM length s_snap was allocated for; another length means it must be allocated anew.
uint32_t s_snap_chr = 0;
uint8_t s_trace_was = 0;
uint8_t s_ring_was = 0;
ZizModStats s_stats{};
uint64_t s_budget = 2000000;

struct FrameRecord {
    uint16_t address;
    uint32_t calls;
    uint32_t cycles;
};
// The current frame's calls, merged by address. Once the table is full, new addresses go
// unrecorded here but still count in s_stats.
FrameRecord s_frame[kMaxRecords];
int s_frame_n = 0;
// Addresses whose failure was already printed. The list is not cleared, so an address stored here
// is not printed again.
uint16_t s_failed[kMaxRecords];
int s_failed_n = 0;

// Commit buffers: RAM as the routine left it and as it was before.
uint8_t s_ram_after[2048];
uint8_t s_ram_before[2048];
uint8_t s_wram_after[131072];
uint8_t s_wram_before[131072];

// Stores a RAM byte, telling the code watch first when it changes a
// watched byte.
void store_watched(uint8_t* slot, uint32_t index, uint8_t value) {
    if (index < kHwCodeWatchSize && hw_code_watch[index] && *slot != value) hw_code_write(index, value);
    *slot = value;
}


uint8_t packed_flags() {
    // Each flag must be held as 0 or 1. With only N and C set the result is $80 | $01 | $20 = $A1.
    return static_cast<uint8_t>(cpu.n << 7 | cpu.v << 6 | cpu.d << 3 | cpu.i << 2 | cpu.z << 1 | cpu.c | 0x20);
}

const char* reason(int result) {
    switch (result) {
        case 1:
            return "budget";
        case 2:
            return "stack";
        case 3:
            return "jam";
        default:
            return "?";
    }
}

void record_call(uint16_t address, uint64_t cycles) {
    const uint32_t c32 = static_cast<uint32_t>(cycles);
    for (int i = 0; i < s_frame_n; ++i) {
        if (s_frame[i].address != address) continue;
        s_frame[i].calls += 1;
        s_frame[i].cycles += c32;
        return;
    }
    if (s_frame_n < kMaxRecords) s_frame[s_frame_n++] = FrameRecord{address, 1, c32};
}

void report_failure(uint16_t address, int result, uint64_t cycles) {
    ++s_stats.failed;
    // Every failure reaches the ring, with cycles capped at 32 bits; the printed message below is
    // held back for addresses already listed.
    ziz_ring_push_len(kEvModFail, address, static_cast<uint32_t>(result),
                      cycles > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(cycles));
    for (int i = 0; i < s_failed_n; ++i)
        if (s_failed[i] == address) return;
    if (s_failed_n < kMaxRecords) s_failed[s_failed_n++] = address;
    std::fprintf(stderr,
                 "[ziz mod] isolated call to $%04X did not return (%s after %llu "
                 "cycles, pc $%04X)\n",
                 address, reason(result), static_cast<unsigned long long>(cycles), cpu.pc);
}

}  // namespace

bool ziz_mod_peek_ok(uint16_t address, uint8_t* out) {
    uint8_t value = 0;
    const bool ok = ziz_debug_peek(address, &value);
    // An unreadable address yields 0 in *out; a null out turns the call into a plain readability
    // test.
    if (out) *out = ok ? value : 0;
    return ok;
}

uint8_t ziz_mod_peek(uint16_t address) {
    uint8_t value = 0;
    // The 0 for an unreadable address looks like a stored 0; ziz_mod_peek_ok tells them apart.
    ziz_mod_peek_ok(address, &value);
    return value;
}

bool ziz_mod_poke(uint16_t address, uint8_t value) {
    if (address < 0x2000) {
        // The 2 KB of RAM repeats up to $1FFF, so $0801 writes index 1.
        const uint32_t index = address & 0x7FFu;
        store_watched(&hw.ram[index], index, value);
        return true;
    }
    if (ziz_machine_is_fds()) {
        if (address < 0x6000 || address >= 0xE000) return false;
        const uint32_t offset = address - 0x6000u;
        // Watch indices continue after the 2 KB of CPU RAM: $6000 is index $800 and $DFFF is
        // $87FF.
        store_watched(&hw_cart.wram[offset], 0x800 + offset, value);
        return true;
    }
    if (address >= 0x6000 && address < 0x8000 && hw_cart.wram_present && hw_cart.wram_size) {
        // The size test above keeps the modulo from dividing by zero. With wram_off $2000 and size
        // $2000, address $6010 gives $2010 % $2000 = $10.
        hw_cart.wram[(((address & 0x1FFFu) + hw_cart.wram_off) % hw_cart.wram_size) & 0x1FFFFu] = value;
        return true;
    }
    return false;
}

void ziz_mod_regs(ZizModRegs* out) {
    if (!out) return;
    *out = ZizModRegs{cpu.a, cpu.x, cpu.y, cpu.s, packed_flags(), cpu.pc};
}

void ziz_mod_set_regs(const ZizModRegs* regs) {
    if (!regs) return;
    cpu.a = regs->a;
    cpu.x = regs->x;
    cpu.y = regs->y;
    cpu.s = regs->s;
    cpu_set_p(regs->p);
}

bool ziz_mod_isolated() { return s_open; }

void ziz_mod_set_call_budget(uint64_t cycles) { s_budget = cycles ? cycles : 1; }

bool ziz_mod_isolate_begin() {
    // There is one snapshot buffer, so a nested scope would overwrite the state the outer one must
    // return to.
    if (s_open) {
        std::fprintf(stderr, "[ziz mod] isolated scopes do not nest\n");
        return false;
    }
    // The buffer is kept between scopes. After a failed allocation s_snap is null, so the next
    // scope tries again.
    if (!s_snap || s_snap_chr != hw_cart.chr_ram_len) {
        ziz_snapshot_free(s_snap);
        s_snap = ziz_snapshot_new();
        s_snap_chr = hw_cart.chr_ram_len;
        if (!s_snap) {
            std::fprintf(stderr, "[ziz mod] out of memory for the machine snapshot\n");
            return false;
        }
    }
    // Must come before the clearing below, or the rollback would bring back the cleared values
    // instead of the original ones.
    ziz_snapshot_take(s_snap);
    s_open = true;
    ++s_stats.scopes;
    hw_isolated = 1;
    cpu.nmi_pending = 0;
    cpu.nmi_take = 0;
    cpu.irq_take = 0;
    cpu.reset_pending = 0;
    hw.irq_line = 0;
    hw_frame_end_hit = 0;
    hw_observe_hit = 0;
    hw_frame_done = 0;
    ziz_hooks_suspend(true);
    s_ring_was = ziz_ring_muted;
    ziz_ring_muted = 1;
    s_trace_was = ziz_trace_enabled;
    ziz_trace_enabled = 0;
    return true;
}

bool ziz_mod_call(uint16_t address, ZizModRegs* regs) {
    if (!s_open) {
        std::fprintf(stderr, "[ziz mod] ziz_mod_call($%04X) outside ziz_mod_isolate_begin/end\n", address);
        return false;
    }
    if (!regs) return false;
    cpu_set_p(regs->p);
    const uint8_t s0 = regs->s;
    // Pushes the return address minus one, because RTS adds one to what it pulls. With S = $FD,
    // $5F goes to $01FD, $FE to $01FC, and S becomes $FB. The casts wrap S within the stack page.
    hw.ram[0x100 + s0] = static_cast<uint8_t>(kReturnPc >> 8);
    hw.ram[0x100 + static_cast<uint8_t>(s0 - 1)] = static_cast<uint8_t>((kReturnPc - 1) & 0xFF);
    cpu.a = regs->a;
    cpu.x = regs->x;
    cpu.y = regs->y;
    cpu.s = static_cast<uint8_t>(s0 - 2);
    cpu.pc = address;
    // A jam left by an earlier call in the same scope must not carry into this one.
    cpu.jammed = 0;
    // Counting restarts here, so the budget applies to each call and not to the whole scope.
    hw_isolated_cycles = 0;
    hw_isolated_budget = s_budget;
    hw_frame_done = 0;

    const int result = ziz_run_isolated(kReturnPc, s0);

    const uint64_t cycles = hw_isolated_cycles;
    hw_frame_done = 0;
    *regs = ZizModRegs{cpu.a, cpu.x, cpu.y, cpu.s, packed_flags(), cpu.pc};
    ++s_stats.calls;
    s_stats.cycles += cycles;

    // The ring gets its earlier mute state back just long enough to log a failure, then is muted
    // again for the rest of the scope.
    ziz_ring_muted = s_ring_was;
    record_call(address, cycles);
    if (result != 0) report_failure(address, result, cycles);
    ziz_ring_muted = 1;
    return result == 0;
}

void ziz_mod_isolate_end() {
    if (!s_open) return;
    hw_isolated = 0;
    // Call records and statistics live outside the snapshot, so they survive this rollback.
    ziz_snapshot_restore(s_snap);
    ziz_ring_muted = s_ring_was;
    ziz_trace_enabled = s_trace_was;
    ziz_hooks_suspend(false);
    s_open = false;
}

bool ziz_mod_call_commit(uint16_t address, ZizModRegs* regs) {
    if (s_open) {
        std::fprintf(stderr, "[ziz mod] ziz_mod_call_commit($%04X) inside an isolated scope\n", address);
        return false;
    }
    if (!regs || !ziz_mod_isolate_begin()) return false;
    hw_isolated_io_writes = 0;
    // Works on a copy, so a call that is not committed leaves the caller's registers untouched.
    ZizModRegs r = *regs;
    bool ok = ziz_mod_call(address, &r);
    // Only RAM changes are carried over, so a routine that also stored to device registers would
    // be committed in part.
    if (ok && hw_isolated_io_writes) {
        std::fprintf(stderr,
                     "[ziz mod] committed call to $%04X stored to %llu device "
                     "register(s); not committed\n",
                     address, static_cast<unsigned long long>(hw_isolated_io_writes));
        ok = false;
    }
    if (!ok) {
        ziz_mod_isolate_end();
        return false;
    }
    size_t wram_len = 0;
    const uint8_t* wram_before = ziz_snapshot_cart_ram(s_snap, &wram_len);
    // These copies must be made before the scope ends, since the rollback overwrites the RAM the
    // routine changed.
    std::memcpy(s_ram_after, hw.ram, sizeof s_ram_after);
    std::memcpy(s_ram_before, ziz_snapshot_cpu_ram(s_snap), sizeof s_ram_before);
    std::memcpy(s_wram_after, hw_cart.wram, wram_len);
    std::memcpy(s_wram_before, wram_before, wram_len);
    ziz_mod_isolate_end();

    // The machine is back in its old state here. A byte the routine changed from 5 to 7 reads 5
    // again, differs in the copies and is stored as 7, with the code watch told.
    for (uint32_t i = 0; i < sizeof s_ram_after; ++i)
        if (s_ram_after[i] != s_ram_before[i]) store_watched(&hw.ram[i], i, s_ram_after[i]);
    const bool fds = ziz_machine_is_fds();
    for (uint32_t i = 0; i < wram_len; ++i) {
        if (s_wram_after[i] == s_wram_before[i]) continue;
        if (fds)
            store_watched(&hw_cart.wram[i], 0x800 + i, s_wram_after[i]);
        else
            hw_cart.wram[i] = s_wram_after[i];
    }
    // S and PC keep their restored values, so the interrupted program continues where it was;
    // *regs still reports the routine's own.
    cpu.a = r.a;
    cpu.x = r.x;
    cpu.y = r.y;
    cpu_set_p(r.p);
    *regs = r;
    return true;
}

void ziz_mod_stats(ZizModStats* out) {
    if (out) *out = s_stats;
}

void ziz_mod_frame_end() {
    // Two calls to one address taking 100 and 50 cycles become one event with 2 calls and 150
    // cycles.
    for (int i = 0; i < s_frame_n; ++i)
        ziz_ring_push_len(kEvModCall, s_frame[i].address, s_frame[i].calls, s_frame[i].cycles);
    s_frame_n = 0;
}
