// The mod API: pokes, registers, isolated and committed 6502 calls, and the
// machine snapshots under them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "runtime/mod_api.h"
#include "runtime/run.h"
#include "runtime/snapshot.h"
#include "support/test_support.h"

namespace {

// $8000 main loop; $8100 stores $42 to $0300, returns A=$42 X=7 C=1;
// $8110 stores to $2007; $8120 loops forever; $8130 pulls more than it pushed.
std::vector<uint8_t> program() {
    // An offset in this image is the address minus $8000, so the routine copied to offset 0x110 is
    // called at $8110. The gaps are filled with $EA, the 6502 NOP.
    std::vector<uint8_t> c(0x140, 0xEA);
    // LDX #$FF, TXS, INC $10, JMP $8003. The jump goes back to the INC and not to the stack setup,
    // so $10 keeps counting while S stays put.
    const uint8_t main[] = {0xA2, 0xFF, 0x9A, 0xE6, 0x10, 0x4C, 0x03, 0x80};
    const uint8_t store[] = {0xA9, 0x42, 0x8D, 0x00, 0x03, 0xA2, 0x07, 0x38, 0x60};
    const uint8_t device[] = {0xA9, 0x01, 0x8D, 0x07, 0x20, 0x60};
    const uint8_t forever[] = {0x4C, 0x20, 0x81};
    // Three PLA before the RTS use up the two bytes of a return address and one more, so the RTS
    // cannot go back to the caller.
    const uint8_t pulls[] = {0x68, 0x68, 0x68, 0x60};
    std::copy(std::begin(main), std::end(main), c.begin());
    std::copy(std::begin(store), std::end(store), c.begin() + 0x100);
    std::copy(std::begin(device), std::end(device), c.begin() + 0x110);
    std::copy(std::begin(forever), std::end(forever), c.begin() + 0x120);
    std::copy(std::begin(pulls), std::end(pulls), c.begin() + 0x130);
    return c;
}

// Multiplication binds tighter than XOR, so only the memory hash is scaled. Without the factor,
// two equal hashes would cancel to 0.
uint64_t machine_hash() { return ziz_hw_state_hash() ^ ziz_mem_state_hash() * 31; }

// Gives each test a machine that has loaded the program above, powered on and run two frames, so
// the calls under test interrupt a running main loop. The tests compare machine_hash() before and
// after a call to show what was rolled back.
class ModApi : public testing::Test {
protected:
    void SetUp() override { power(false); }
    // The budget is global and outlives a test; one test lowers it to 5000 and then to 0, which
    // would stop calls in later tests.
    void TearDown() override { ziz_mod_set_call_budget(2000000); }
    static void power(bool work_ram) {
        std::vector<uint8_t> img = ziztest::make_nrom_program(program());
        if (work_ram) {
            img[7] |= 0x08;  // NES 2.0 header with 8 KB of PRG RAM
            // The low nibble is a shift count: 64 << 7 = 8192 bytes of volatile PRG RAM.
            img[10] = 0x07;
        }
        ASSERT_TRUE(ziz_load_ines(img.data(), img.size()));
        ziz_power_on(0);
        ziz_run_power_on();
        ziz_run_frame();
        ziz_run_frame();
    }
    // P $24 has carry clear, so a carry seen after a call to $8100 must come from its SEC.
    static ZizModRegs regs(uint8_t s = 0xF0) { return ZizModRegs{0, 0, 0, s, 0x24, 0}; }
};

TEST_F(ModApi, PokeWritesOnlyRam) {
    struct Row {
        uint16_t address;
        bool written;
    };
    // The rows take a RAM mirror, the last mirrored byte, the first PPU register, the PRG RAM area
    // of a cartridge that has none, and both ends of ROM.
    for (const Row& r : {Row{0x0801, true}, Row{0x1FFF, true}, Row{0x2000, false}, Row{0x6000, false},
                         Row{0x8000, false}, Row{0xFFFF, false}}) {
        // XOR with a nonzero constant gives a value that differs from the old one, so the second
        // peek can match only if the poke landed.
        const uint8_t before = ziz_mod_peek(r.address);
        EXPECT_EQ(ziz_mod_poke(r.address, static_cast<uint8_t>(before ^ 0x5A)), r.written) << std::hex << r.address;
        EXPECT_EQ(ziz_mod_peek(r.address) == static_cast<uint8_t>(before ^ 0x5A), r.written) << std::hex << r.address;
    }
    // $0801 & $07FF = $0001.
    ziz_mod_poke(0x0801, 0x99);
    EXPECT_EQ(hw.ram[0x0001], 0x99) << "mirrors fold onto the 2 KB";
    uint8_t out = 1;
    EXPECT_FALSE(ziz_mod_peek_ok(0x2002, &out)) << "a register read has side effects";
    EXPECT_EQ(ziz_mod_peek(0x2002), 0);

    // The same address range that refused a poke above accepts one once the cartridge has RAM
    // there.
    power(true);
    ASSERT_NE(hw_cart.wram_size, 0u);
    EXPECT_TRUE(ziz_mod_poke(0x6123, 0x77));
    EXPECT_EQ(ziz_mod_peek(0x6123), 0x77);
    size_t len = 0;
    ZizSnapshot* snap = ziz_snapshot_new();
    ASSERT_NE(snap, nullptr);
    ziz_snapshot_take(snap);
    // The snapshot's cartridge RAM is indexed from $6000, so $6123 is at 0x123.
    EXPECT_EQ(ziz_snapshot_cart_ram(snap, &len)[0x123], 0x77);
    EXPECT_EQ(len, hw_cart.wram_size);
    ziz_snapshot_free(snap);
}

TEST_F(ModApi, RegistersPackTheFlags) {
    // P goes in as $FF and comes back as $EF: bit 4 is dropped and bit 5 is forced on.
    ZizModRegs r{1, 2, 3, 0xE0, 0xFF, 0x1234};
    ziz_mod_set_regs(&r);
    ZizModRegs out{};
    ziz_mod_regs(&out);
    EXPECT_EQ(out.p, 0xEF) << "bit 4 reads 0, bit 5 reads 1";
    EXPECT_EQ(out.a, 1);
    EXPECT_EQ(out.s, 0xE0);
    EXPECT_NE(out.pc, 0x1234) << "the PC is not set";
    // The opposite case: only bit 4 goes in, and only bit 5 comes out.
    r.p = 0x10;
    ziz_mod_set_regs(&r);
    ziz_mod_regs(&out);
    EXPECT_EQ(out.p, 0x20);
}

TEST_F(ModApi, IsolatedScopeRollsEverythingBack) {
    const uint64_t before = machine_hash();
    const uint16_t pc = cpu.pc;
    ZizModStats s0{};
    ziz_mod_stats(&s0);

    // A plain call needs an open scope. Without one it is refused with a message and leaves the
    // machine as it was.
    ZizModRegs r = regs();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ziz_mod_call(0x8100, &r));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("outside ziz_mod_isolate_begin/end"), std::string::npos);
    EXPECT_EQ(machine_hash(), before);

    ASSERT_TRUE(ziz_mod_isolate_begin());
    EXPECT_TRUE(ziz_mod_isolated());
    testing::internal::CaptureStderr();
    // The refused second begin must leave the first scope open, since the calls below still run in
    // it.
    EXPECT_FALSE(ziz_mod_isolate_begin());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ziz mod] isolated scopes do not nest\n");
    EXPECT_TRUE(ziz_mod_isolated());

    ASSERT_TRUE(ziz_mod_call(0x8100, &r));
    // The register block is both input and output. A call that returned reports $5FFF as its PC,
    // and S is back at the value passed in.
    EXPECT_EQ(r.pc, 0x5FFF);
    EXPECT_EQ(r.s, 0xF0);
    EXPECT_EQ(r.a, 0x42);
    EXPECT_EQ(r.x, 0x07);
    // Bit 5 reads 1 and bit 0 is the carry set by SEC; the call started with P $24, where carry
    // was clear.
    EXPECT_EQ(r.p & 0x21, 0x21);
    EXPECT_EQ(hw.ram[0x300], 0x42) << "calls in one scope see each other's effects";
    // Device and bank state changed inside the scope go back too.
    ppu.v = 0x1234;
    hw_cart.prg_off[0] = 0;
    ziz_mod_isolate_end();
    EXPECT_FALSE(ziz_mod_isolated());
    EXPECT_EQ(machine_hash(), before);
    EXPECT_EQ(cpu.pc, pc);

    ZizModStats s1{};
    ziz_mod_stats(&s1);
    // The refused begin and the refused call came after s0 was read, yet each count rises by one:
    // only accepted ones are counted. The rollback does not touch the statistics.
    EXPECT_EQ(s1.scopes, s0.scopes + 1);
    EXPECT_EQ(s1.calls, s0.calls + 1);
    EXPECT_GT(s1.cycles, s0.cycles);
    const uint64_t records = ziz_ring_kind_total(29);
    ziz_mod_frame_end();
    EXPECT_EQ(ziz_ring_kind_total(29), records + 1);
    ziz_mod_frame_end();
    EXPECT_EQ(ziz_ring_kind_total(29), records + 1) << "records are flushed once";
}

TEST_F(ModApi, CallsThatDoNotReturnStopAndReportOnce) {
    const uint64_t before = machine_hash();
    ZizModStats s0{};
    ziz_mod_stats(&s0);
    const uint64_t fail_events = ziz_ring_kind_total(30);
    // A small budget ends the endless loop at $8120 quickly.
    ziz_mod_set_call_budget(5000);
    ASSERT_TRUE(ziz_mod_isolate_begin());
    struct Row {
        uint16_t address;
        const char* reason;
    };
    // Each routine runs twice in the same scope. The first failure names its reason, and the
    // second is silent but still counted.
    for (const Row& row : {Row{0x8120, "budget"}, Row{0x8130, "stack"}}) {
        for (int round = 0; round < 2; ++round) {
            ZizModRegs r = regs();
            testing::internal::CaptureStderr();
            EXPECT_FALSE(ziz_mod_call(row.address, &r));
            const std::string err = testing::internal::GetCapturedStderr();
            if (round == 0)
                EXPECT_NE(err.find(std::string("did not return (") + row.reason), std::string::npos) << err;
            else
                EXPECT_EQ(err, "") << "a routine's failure is reported once";
        }
    }
    ziz_mod_set_call_budget(0);
    ZizModRegs r = regs();
    testing::internal::CaptureStderr();
    // $8100 returns under the normal budget, so the budget alone makes this call fail.
    EXPECT_FALSE(ziz_mod_call(0x8100, &r)) << "a budget of 0 is one cycle";
    testing::internal::GetCapturedStderr();
    ziz_mod_isolate_end();
    EXPECT_EQ(machine_hash(), before);
    ZizModStats s1{};
    ziz_mod_stats(&s1);
    // Two routines failing twice each, plus the call with budget 0: 2 * 2 + 1 = 5. The ring gets
    // an event for each failure, including those that printed nothing.
    EXPECT_EQ(s1.failed, s0.failed + 5);
    EXPECT_EQ(ziz_ring_kind_total(30), fail_events + 5);
}

TEST_F(ModApi, CommittedCallKeepsOnlyRamAndRegisters) {
    // Cleared first, so the $42 found later must come from the committed call.
    hw.ram[0x300] = 0;
    const uint8_t s = cpu.s;
    const uint16_t pc = cpu.pc;
    ZizModRegs r = regs();
    ASSERT_TRUE(ziz_mod_call_commit(0x8100, &r));
    EXPECT_EQ(hw.ram[0x300], 0x42);
    EXPECT_EQ(cpu.a, 0x42);
    EXPECT_EQ(cpu.x, 0x07);
    EXPECT_EQ(cpu.c, 1);
    // A, X and carry are taken over from the call, but S and PC stay those of the interrupted
    // program, which could not continue otherwise.
    EXPECT_EQ(cpu.s, s);
    EXPECT_EQ(cpu.pc, pc);
    EXPECT_EQ(r.pc, 0x5FFF);
    EXPECT_FALSE(ziz_mod_isolated());

    const uint64_t before = machine_hash();
    r = regs();
    // Kept to show that a refused commit hands the register block back as it was given.
    const ZizModRegs given = r;
    testing::internal::CaptureStderr();
    // $8110 stores to $2007. A device store cannot be part of a commit, so the whole call is
    // undone, its registers included.
    EXPECT_FALSE(ziz_mod_call_commit(0x8110, &r));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("stored to 1 device register(s); not committed"),
              std::string::npos);
    EXPECT_EQ(machine_hash(), before);
    EXPECT_EQ(r.pc, given.pc);
    EXPECT_EQ(r.a, given.a);
}

}  // namespace
