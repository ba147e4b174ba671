// Disk System drive: registers, timer, the head's read and write steps, the
// two CRC register forms, the check-byte phase per profile, write runs and
// block tracking, rewinds, the disk's end, side changes, hash and dump.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cart/fds.h"
#include "cart/hw_cart.h"
#include "fds_test_util.h"
#include "support/fds_image.h"
#include "support/test_support.h"

using namespace fdstest;
using ziztest::FdsFormat;

namespace {

// In the program image's side A: the disk header's mark and its two check
// bytes (mesen profile and computed CRCs).
constexpr uint32_t kHeaderMark = 3537;
// The header block is 56 bytes, from 3538 to 3593, so the check bytes are at 3594 and 3595.
constexpr uint32_t kHeaderCheck = kHeaderMark + 1 + 56;

constexpr uint8_t kRead = 0x05;          // motor, read, transfer running
constexpr uint8_t kReadBlock = 0xC5;     // + block area, transfer IRQs
// Bit 2 is clear, which selects writing. Bit 7 is clear too, so the write tests pace themselves by
// head position and not by transfer IRQs.
constexpr uint8_t kWriteBlock = 0x41;    // motor, write, block area

// Options are taken by value and the profile field is overwritten, so a caller fills in the other
// fields and passes the profile separately.
void set_up(int32_t profile, FdsFormat format = FdsFormat::Headered, ZizFdsOptions o = {}) {
    o.profile = profile;
    ASSERT_TRUE(load(ziztest::make_fds_program_image(format, 0), o));
    hle_off();
}

// The check-byte phase of the disk header read the way a BIOS does it:
// the first check byte as data, then crc_control for the second.
void read_header_check() {
    spin_up(kReadBlock);
    run_to(kHeaderCheck);
    // The CRC control bit goes on between the two check bytes. Set before the first one is taken,
    // it would start the check one byte early, on a block byte.
    fds_cpu_write(0x4025, kReadBlock | 0x10);
    run_to(kHeaderCheck + 1);
}

}  // namespace

TEST(FdsDrive, DiskRegistersSwitchedOff) {
    set_up(kFdsProfileMesen);
    drive().timer_irq = 1;
    // Bit 0 gates the disk registers and bit 1 the sound registers. Clearing bit 0 also drops a
    // timer IRQ that is already pending.
    fds_cpu_write(0x4023, 0x02);  // disk registers off, sound on
    EXPECT_EQ(drive().timer_irq, 0);
    fds_cpu_write(0x4024, 0x99);
    fds_cpu_write(0x4025, 0x01);
    fds_cpu_write(0x4026, 0x42);
    EXPECT_EQ(drive().write_data, 0);
    EXPECT_EQ(drive().motor, 0);
    EXPECT_EQ(drive().ext_out, 0);
    // Raised by hand, because the write to 0x4023 above already cleared it and the next write has
    // to show its own effect.
    drive().timer_irq = 1;
    fds_cpu_write(0x4022, 0x02);  // cannot start the timer, clears the IRQ
    EXPECT_EQ(drive().irq_enabled, 0);
    EXPECT_EQ(drive().timer_irq, 0);
    // A refused read returns false and leaves v as it was, so the 0x5A put in beforehand must
    // survive.
    for (uint16_t a = 0x4030; a <= 0x4033; ++a) {
        uint8_t v = 0x5A;
        EXPECT_FALSE(fds_cpu_read(a, v)) << std::hex << a;
        EXPECT_EQ(v, 0x5A);
    }
    uint8_t v = 0;
    EXPECT_TRUE(fds_cpu_read(0x4090, v));  // the sound registers still answer
    fds_cpu_write(0x4023, 0x01);
    EXPECT_FALSE(fds_cpu_read(0x4090, v));
    EXPECT_TRUE(fds_cpu_read(0x4032, v));
}

// Bit 0 means no disk, bit 1 not ready and bit 2 protected or absent. An empty drive therefore
// gives 7, and a disk with the motor off gives 2.
TEST(FdsDrive, StatusRegister) {
    struct Case {
        const char* what;
        bool eject, protect, spin;
        uint8_t expected;
    };
    const Case cases[] = {
        {"no disk", true, false, false, 0x07},
        {"disk, motor off", false, false, false, 0x02},
        {"disk, scanning", false, false, true, 0x00},
        {"write-protected", false, true, true, 0x04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZizFdsOptions o{};
        o.write_protect = c.protect;
        set_up(kFdsProfileMesen, FdsFormat::Headered, o);
        if (c.eject) {
            ASSERT_TRUE(ziz_fds_eject());
        }
        if (c.spin) spin_up();
        // 0xA8 is the bus value and has its low three bits clear, so the upper bits must pass
        // through: with no disk the result is 0xAF.
        EXPECT_EQ(reg(0x4032, 0xA8), 0xA8 | c.expected);
    }
}

TEST(FdsDrive, TimerIrq) {
    set_up(kFdsProfileMesen);
    // The period is the reload value plus one: with 5, five clocks pass quietly and the sixth
    // raises the IRQ.
    fds_cpu_write(0x4020, 5);
    fds_cpu_write(0x4021, 0);
    fds_cpu_write(0x4022, 0x02);  // one shot
    clock(5);
    EXPECT_FALSE(fds_irq());
    clock(1);
    EXPECT_TRUE(fds_irq());
    EXPECT_TRUE(hw_cart_irq());
    EXPECT_EQ(drive().irq_enabled, 0);
    // The ring total is noted first so that the search below finds just the events logged after
    // this point.
    const uint64_t mark = ziz_ring_total();
    EXPECT_EQ(reg(0x4030) & 1, 1);
    EXPECT_FALSE(fds_irq());
    ASSERT_EQ(events(4, mark).size(), 1u);  // fds.ack
    EXPECT_EQ(events(4, mark)[0].b, 1u);
    // Twenty clocks cover more than three periods of six, so a one-shot timer that rearmed itself
    // would show here.
    clock(20);
    EXPECT_FALSE(fds_irq());

    // The reload value is still 5 from above. Sixty clocks at six per period make the ten IRQs
    // expected below.
    fds_cpu_write(0x4022, 0x03);  // repeating
    int irqs = 0;
    for (int i = 0; i < 60; ++i) {
        fds_cpu_clock();
        if (fds_irq()) {
            ++irqs;
            // Reading the status acknowledges the IRQ. Without it the line would stay up and one
            // expiry would be counted on several clocks.
            reg(0x4030);
        }
    }
    EXPECT_EQ(irqs, 10);
}

// The start mark sets the transfer flag but raises no IRQ; the first block byte after it does.
// Reading 0x4031 clears the flag and the IRQ, so each byte is read before the head moves on to the
// next.
TEST(FdsDrive, StartMarkThenTransferIrqs) {
    set_up(kFdsProfileMesen);
    spin_up(kReadBlock);
    run_to(kHeaderMark - 1);
    EXPECT_EQ(drive().transfer, 0);
    run_to(kHeaderMark);
    EXPECT_EQ(drive().transfer, 1);
    EXPECT_EQ(drive().read_data, 0x80);
    EXPECT_FALSE(fds_irq());
    EXPECT_EQ(reg(0x4031), 0x80);
    EXPECT_EQ(drive().transfer, 0);
    run_to(kHeaderMark + 1);
    EXPECT_TRUE(fds_irq());
    EXPECT_EQ(reg(0x4031), 0x01);
    EXPECT_FALSE(fds_irq());
    run_to(kHeaderMark + 2);
    EXPECT_EQ(reg(0x4031), '*');
}

// Both registers are zero through the gap, then take in the mark 0x80, whose one set bit comes
// last when bits go from 0 up. Shifting that bit in at the top leaves 0x8000; feeding it back
// through the reversed polynomial at once leaves 0x8408.
TEST(FdsDrive, CrcRegisterForms) {
    for (int32_t profile : {kFdsProfileMesen, kFdsProfileMESEN2}) {
        SCOPED_TRACE(profile);
        set_up(profile);
        spin_up(kReadBlock);
        run_to(kHeaderMark - 1);
        EXPECT_EQ(drive().crc, 0);
        run_to(kHeaderMark);
        EXPECT_EQ(drive().crc, profile == kFdsProfileMesen ? 0x8000 : 0x8408);
    }
}

// A damaged block sets bad_crc and logs an event in every case. What differs is whether bit 4 of
// 0x4030 shows it, which depends on the profile, the image format and the crc_check option.
TEST(FdsDrive, CheckBytePhaseAndItsReport) {
    struct Case {
        int32_t profile;
        bool crc_check;
        FdsFormat format;
        bool reported;
    };
    const Case cases[] = {
        {kFdsProfileMesen, false, FdsFormat::Headered, false}, {kFdsProfileMesen, true, FdsFormat::Headered, true},
        {kFdsProfileMesen, false, FdsFormat::Qd, false},       {kFdsProfileMESEN2, false, FdsFormat::Headered, false},
        {kFdsProfileMESEN2, false, FdsFormat::Qd, true},       {kFdsProfileHardware, false, FdsFormat::Raw, true},
    };
    for (const Case& c : cases) {
        for (bool corrupt : {false, true}) {
            SCOPED_TRACE(testing::Message() << "profile " << c.profile << " crc_check " << c.crc_check << " qd "
                                            << (c.format == FdsFormat::Qd) << " corrupt " << corrupt);
            ZizFdsOptions o{};
            o.crc_check = c.crc_check;
            set_up(c.profile, c.format, o);
            if (corrupt) {
                uint32_t len = 0;
                const uint8_t* s = ziz_fds_side_stream(0, &len);
                std::vector<uint8_t> changed(s, s + len);
                // Flips one bit inside the header block, which spans mark + 1 to mark + 56. The
                // mark and the stored check bytes stay intact, so the block is still found and
                // just its sum is wrong.
                changed[kHeaderMark + 20] ^= 0x10;
                ASSERT_TRUE(ziz_fds_set_side_stream(0, changed.data(), len));
            }
            const uint64_t mark = ziz_ring_total();
            read_header_check();
            // The internal flag is checked apart from the register, since a profile may detect the
            // error without reporting it.
            EXPECT_EQ(drive().bad_crc, corrupt ? 1 : 0);
            const std::vector<ZizRingEvent> crc = events(11, mark);
            ASSERT_EQ(crc.size(), 1u);
            EXPECT_EQ(crc[0].a, corrupt ? 1 : 0);
            EXPECT_EQ((reg(0x4030) & 0x10) != 0, corrupt && c.reported);
        }
    }
}

// Stopping the motor marks the end of the head's pass but does not move it. The rewind happens on
// the first clock after the motor is back on: position goes to 0 and a delay of 50000 clocks is
// loaded.
TEST(FdsDrive, MotorRestartRewinds) {
    set_up(kFdsProfileMesen);
    spin_up(kRead);
    run_to(500);
    fds_cpu_write(0x4025, 0x04);  // motor off
    fds_cpu_clock();
    EXPECT_EQ(drive().end_of_head, 1);
    fds_cpu_write(0x4025, kRead);
    const uint64_t mark = ziz_ring_total();
    fds_cpu_clock();
    EXPECT_EQ(drive().position, 0u);
    EXPECT_EQ(drive().delay, 50000u);
    ASSERT_EQ(events(7, mark).size(), 1u);  // fds.rewind
    // These clocks use up the delay exactly, and the drive still reads as not ready. The clock
    // after them starts the scan and handles byte 0 at once, which is why position is then 1.
    clock(50000);
    EXPECT_EQ(drive().scanning, 0);
    EXPECT_EQ(reg(0x4032) & 2, 2);
    fds_cpu_clock();
    EXPECT_EQ(drive().scanning, 1);
    EXPECT_EQ(drive().position, 1u);
    EXPECT_EQ(events(8, mark).size(), 1u);  // fds.ready
    // The transfer reset holds a stopped head.
    fds_cpu_write(0x4025, 0x04);
    fds_cpu_clock();
    // 0x07 is motor, read and the reset bit. 60000 clocks would outlast the 50000 clock delay, so
    // a position still at 1 shows that the rewind never began.
    fds_cpu_write(0x4025, 0x07);
    clock(60000);
    EXPECT_EQ(drive().scanning, 0);
    EXPECT_EQ(drive().end_of_head, 1);
    EXPECT_EQ(drive().position, 1u);
}

TEST(FdsDrive, WritesAtTheHeadOrBehindIt) {
    struct Case {
        int32_t write_at;
        bool protect;
    };
    // The cases are a write at the head, a write two bytes behind it, and a protected disk.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(testing::Message() << "write_at " << c.write_at << " protect " << c.protect);
        ZizFdsOptions o{};
        o.write_at = c.write_at;
        o.write_protect = c.protect;
        set_up(kFdsProfileMesen, FdsFormat::Headered, o);
        // The data register is loaded before the motor starts, so that byte 0 already receives
        // 0xAB.
        fds_cpu_write(0x4024, 0xAB);
        spin_up(kWriteBlock);
        run_to(9);  // bytes 0-9 written with $AB
        uint32_t len = 0;
        const uint8_t* s = ziz_fds_side_stream(0, &len);
        if (c.protect) {
            for (int i = 0; i < 12; ++i) EXPECT_EQ(s[i], 0) << i;
            EXPECT_EQ(ziz_fds_disk_writes(), 0u);
            EXPECT_EQ(fds_media.write_run.active, 0u);
            EXPECT_FALSE(ziz_fds_writing());
            continue;
        }
        // With write_at 1 the steps at positions 0 and 1 have no byte behind them to write. Ten
        // steps then fill bytes 0 to 7, giving 8 writes against 10 at the head.
        const int first = 0, last = c.write_at ? 7 : 9;
        for (int i = 0; i < 12; ++i) EXPECT_EQ(s[i], i >= first && i <= last ? 0xAB : 0) << i;
        EXPECT_EQ(ziz_fds_disk_writes(), static_cast<uint32_t>(last + 1));
        EXPECT_EQ(ziz_fds_disk_generation(), static_cast<uint64_t>(last + 1));
        EXPECT_TRUE(ziz_fds_writing());
        // The next read step ends the run.
        const uint64_t mark = ziz_ring_total();
        fds_cpu_write(0x4025, kRead);
        run_to(10);
        EXPECT_FALSE(ziz_fds_writing());
        const std::vector<ZizRingEvent> run = events(12, mark);
        ASSERT_EQ(run.size(), 1u);
        // The stream held zeros here, so every written byte is also a changed one and both counts
        // agree.
        EXPECT_EQ(run[0].a, last + 1);     // changed
        EXPECT_EQ(run[0].b, 0u);           // start 0 on side 0
        EXPECT_EQ(run[0].value, static_cast<uint32_t>(last + 1));  // written
        EXPECT_NE(fds_media.content_hash, 0u);
    }
}

TEST(FdsDrive, WrittenBlockCarriesItsCheckBytes) {
    const std::vector<uint8_t> block = {0x03, 0x11, 0x22, 0x33, 0x44};
    for (int32_t profile : {kFdsProfileMesen, kFdsProfileMESEN2, kFdsProfileHardware}) {
        SCOPED_TRACE(profile);
        set_up(profile);
        spin_up(0x01);  // write mode, block area off: zeros
        run_to(99);
        const uint64_t mark = ziz_ring_total();
        // The mark must be in the data register before the block area is switched on, because the
        // next byte written is the first of the block.
        fds_cpu_write(0x4024, 0x80);
        fds_cpu_write(0x4025, kWriteBlock);
        run_to(100);  // the mark at 100
        for (size_t i = 0; i < block.size(); ++i) {
            // Each byte is loaded before the head reaches its place: block[0] lands at 101 and
            // block[4] at 105.
            fds_cpu_write(0x4024, block[i]);
            run_to(101 + static_cast<uint32_t>(i));
        }
        fds_cpu_write(0x4025, kWriteBlock | 0x10);
        run_to(107);  // two check bytes at 106 and 107
        fds_cpu_write(0x4025, 0x01);
        run_to(109);
        uint32_t len = 0;
        const uint8_t* s = ziz_fds_side_stream(0, &len);
        // The sum is computed over the block alone, without the mark, and goes to disk low byte
        // first. The expected bytes are the same for the three profiles, though their registers
        // may differ on the way.
        const uint16_t crc = ziztest::fds_block_crc(block.data(), block.size());
        EXPECT_EQ(s[100], 0x80);
        EXPECT_EQ(0, std::memcmp(s + 101, block.data(), block.size()));
        EXPECT_EQ(s[106], crc & 0xFF);
        EXPECT_EQ(s[107], crc >> 8);
        EXPECT_EQ(s[108], 0);
        const std::vector<ZizRingEvent> wb = events(13, mark);  // fds.wblock
        ASSERT_EQ(wb.size(), 1u);
        EXPECT_EQ(wb[0].a, 0x03);  // code 3 on side 0
        EXPECT_EQ(wb[0].b, 100u);
        // Mark, five block bytes and two check bytes make 8.
        EXPECT_EQ(wb[0].value, 8u);
    }
}

TEST(FdsDrive, EndOfTheDisk) {
    for (int32_t profile : {kFdsProfileMesen, kFdsProfileHardware}) {
        SCOPED_TRACE(profile);
        set_up(profile);
        // A stream of zeros has no start mark, so no transfer IRQ can be mistaken for the one
        // raised at the end.
        const std::vector<uint8_t> tiny(50, 0);
        ASSERT_TRUE(ziz_fds_set_side_stream(0, tiny.data(), tiny.size()));
        const uint64_t mark = ziz_ring_total();
        spin_up(kReadBlock);
        run_to(48);
        EXPECT_EQ(drive().motor, 1);
        // Enough clocks to carry the head past the last byte, at 49. The motor then stops by
        // itself and the end is logged at position 50.
        clock(200);
        EXPECT_EQ(drive().motor, 0);
        EXPECT_EQ(drive().at_end, 1);
        EXPECT_EQ(fds_irq(), profile != kFdsProfileMesen);
        ASSERT_EQ(events(9, mark).size(), 1u);  // fds.end
        EXPECT_EQ(events(9, mark)[0].b, 50u);
        EXPECT_EQ((reg(0x4030) & 0x40) != 0, profile == kFdsProfileHardware);
    }
}

// Bit 3 of 0x4025 selects the mirroring: set gives 0, clear gives 1.
TEST(FdsDrive, MirroringAndExternalPort) {
    for (int32_t profile : {kFdsProfileMesen, kFdsProfileMESEN2, kFdsProfileHardware}) {
        SCOPED_TRACE(profile);
        set_up(profile);
        EXPECT_EQ(hw_cart.mirroring, 1);
        fds_cpu_write(0x4025, 0x08 | 0x02);
        EXPECT_EQ(hw_cart.mirroring, 0);
        EXPECT_EQ((reg(0x4030) & 0x08) != 0, profile != kFdsProfileMesen);
        // Bit 3 is open bus in the mesen profile, the mirroring in the others.
        EXPECT_EQ(reg(0x4030, 0xFF) & 0xEC, 0x2C);
        fds_cpu_write(0x4025, 0x00);
        EXPECT_EQ(hw_cart.mirroring, 1);
        EXPECT_EQ(reg(0x4030, 0x08) & 0x08, profile == kFdsProfileMesen ? 0x08 : 0x00);
        fds_cpu_write(0x4026, 0x35);
        // In the hardware profile bit 7 of 0x4033 depends on 0x4025: 0x35 reads back as 0xB5 after
        // 0x00 was written there, and as 0x35 after 0x02.
        EXPECT_EQ(reg(0x4033), profile == kFdsProfileHardware ? 0xB5 : 0x35);
        fds_cpu_write(0x4025, 0x02);
        EXPECT_EQ(reg(0x4033), 0x35);
    }
}

// A drive must be emptied before another side goes in, and sides other than 0 and 1 are refused.
// The five refused calls log nothing, so exactly four events remain.
TEST(FdsDrive, SideChanges) {
    set_up(kFdsProfileMesen);
    const uint64_t mark = ziz_ring_total();
    EXPECT_FALSE(ziz_fds_insert(1));  // the drive is full
    EXPECT_FALSE(fds_drive_insert(1, 2));
    ASSERT_TRUE(ziz_fds_eject());
    EXPECT_FALSE(ziz_fds_eject());
    EXPECT_FALSE(ziz_fds_insert(2));
    EXPECT_FALSE(ziz_fds_insert(-1));
    ASSERT_TRUE(fds_drive_insert(1, 2));
    ASSERT_TRUE(fds_drive_eject(2));
    ASSERT_TRUE(ziz_fds_insert(0));
    const std::vector<ZizRingEvent> side = events(10, mark);
    ASSERT_EQ(side.size(), 4u);
    // The first number tells who asked, 0 for the ziz_fds calls and 2 as passed to the fds_drive
    // calls. The second is the side now in the drive, with 255 for none.
    const uint32_t expected[4][2] = {{0, 255}, {2, 1}, {2, 255}, {0, 0}};
    for (size_t i = 0; i < side.size(); ++i) {
        EXPECT_EQ(side[i].a, expected[i][0]);
        EXPECT_EQ(side[i].b, expected[i][1]);
    }
    // Power-on keeps the side and says so.
    ziz_power_on(0);
    EXPECT_EQ(ziz_fds_side(), 0);
    const std::vector<ZizRingEvent> power = events(10, 0);
    ASSERT_FALSE(power.empty());
    EXPECT_EQ(power[0].a, 1);
    EXPECT_EQ(power[0].b, 0u);
}

TEST(FdsDrive, HashAndDump) {
    set_up(kFdsProfileMESEN2);
    const uint64_t h = fds_state_hash(7);
    drive().pad0 = 0x55;  // padding is not state
    hw_cart.fds.sound.pad1[1] = 0x55;
    EXPECT_EQ(fds_state_hash(7), h);
    drive().position = 1;
    EXPECT_NE(fds_state_hash(7), h);
    // Each field is put back before the next is changed, so every difference in the hash comes
    // from one field alone.
    drive().position = 0;
    hw_cart.fds.sound.out = 3;
    EXPECT_NE(fds_state_hash(7), h);
    hw_cart.fds.sound.out = 0;
    fds_media.side = 1;
    EXPECT_NE(fds_state_hash(7), h);
    fds_media.side = 0;
    EXPECT_EQ(fds_state_hash(7), h);
    // In the machine's hash through the cartridge's.
    const uint64_t hw_hash = ziz_hw_state_hash();
    drive().crc = 0x1234;
    EXPECT_NE(ziz_hw_state_hash(), hw_hash);

    // Distinct values make the dump's width and base visible: 0xABC must print as 0ABC.
    drive().irq_reload = 0xABC;
    drive().ctrl = 0xC5;
    const std::string text = ziztest::capture_text(fds_state_dump);
    const char* const keys[] = {
        "fds.side 0\n", "fds.profile 1\n", "fds.irq_reload 0ABC\n", "fds.irq_counter 0000\n",
        "fds.irq_enabled 0\n", "fds.irq_repeat 0\n", "fds.disk_regs 1\n", "fds.sound_regs 1\n",
        "fds.write_data 00\n", "fds.ctrl C5\n", "fds.ext_out 00\n", "fds.timer_irq 0\n", "fds.disk_irq 0\n",
        "fds.transfer 0\n", "fds.read_data 00\n", "fds.bad_crc 0\n", "fds.end_of_head 0\n", "fds.gap_ended 0\n",
        "fds.scanning 0\n", "fds.prev_crc_control 0\n", "fds.at_end 0\n", "fds.crc 1234\n", "fds.delay 0\n",
        "fds.position 0\n", "fds.disk_writes 0\n", "fds.vol speed=", "fds.mod speed=", "fds.sound master_speed=E8",
        "fds.wave 00", "fds.mod_table 0000"};
    // Each key has to start exactly where the previous line ended, so a missing, added or moved
    // line fails. Keys without a newline match just the start of their line.
    size_t at = 0;
    for (const char* key : keys) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        EXPECT_EQ(found, at) << key;
        // If a line had no newline, npos + 1 would wrap to 0 and the next comparison would fail.
        at = text.find('\n', found) + 1;
    }
    EXPECT_EQ(at, text.size());
    // The cartridge dump leads with them.
    EXPECT_EQ(ziztest::capture_text(hw_cart_state_dump).rfind("fds.side 0\n", 0), 0u);
}
