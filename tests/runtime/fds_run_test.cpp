// Whole Disk System runs through the machine facade and the frame runner:
// the stand-in BIOS boots the tests' disk program in every profile and
// image form, the automatic side swap, block writes, check-byte reports,
// save states and snapshots in the middle of disk work, and the pitch of
// the sound channel heard through the audio output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "cart/cart_record.h"
#include "cart/fds.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/run.h"
#include "runtime/snapshot.h"
#include "runtime/state.h"
#include "support/audio_analysis.h"
#include "support/fds_image.h"
#include "support/test_support.h"

using namespace ziztest;

namespace {

constexpr int kMaxFrames = 240;

struct Hashes {
    uint64_t mem, hw;
    ZizCpuState cpu;
    bool operator==(const Hashes& o) const {
        return mem == o.mem && hw == o.hw && std::memcmp(&cpu, &o.cpu, sizeof cpu) == 0;
    }
};

Hashes hashes() {
    Hashes h{ziz_mem_state_hash(), ziz_hw_state_hash(), {}};
    ziz_cpu_state(&h.cpu);
    return h;
}

ZizFdsOptions options(int32_t profile) {
    ZizFdsOptions o;
    ziz_fds_default_options(&o);
    o.profile = profile;
    return o;
}

// Loads an image with the stand-in BIOS and powers the machine on with the
// automatic swap on (anchor given) or off (anchor 0).
bool start(const std::vector<uint8_t>& image, const ZizFdsOptions& o, uint16_t anchor = kFdsStandinAnchor) {
    const std::vector<uint8_t>& bios = fds_standin_bios();
    const ZizFdsHleConfig hle{1, 1, anchor, kFdsStandinIdPtr};
    ziz_fds_hle_configure(&hle);
    if (!ziz_load_fds(bios.data(), bios.size(), image.data(), image.size(), &o)) return false;
    ziz_ram_init = 1;
    ziz_power_on(0);
    ziz_run_power_on();
    return true;
}

uint8_t peek(uint16_t addr) {
    uint8_t v = 0;
    ziz_debug_peek(addr, &v);
    return v;
}

// Runs frames until the byte at addr is `value`; the frames run, or -1.
int run_until(uint16_t addr, uint8_t value, int max_frames = kMaxFrames) {
    for (int f = 1; f <= max_frames; ++f) {
        ziz_run_frame();
        if (peek(addr) == value) return f;
    }
    return -1;
}

ZizFdsHleStatus hle() {
    ZizFdsHleStatus s{};
    ziz_fds_hle_status(&s);
    return s;
}

// The data block of side 0's save file, found by its start mark and code
// behind the file header of the save file; its bytes and check bytes.
std::vector<uint8_t> save_block(const uint8_t* s, uint32_t len) {
    static const uint8_t kHeaderTail[] = {0x10, 0x05, 0x10, 0x00, 0x00};  // $0510, 16 bytes, program
    for (uint32_t p = 0; p + 64 < len; ++p) {
        if (std::memcmp(s + p, kHeaderTail, sizeof kHeaderTail) != 0) continue;
        uint32_t q = p + sizeof kHeaderTail + 2;  // the header's check bytes
        while (q < len && s[q] == 0) ++q;
        if (q + 20 > len || s[q] != 0x80 || s[q + 1] != 0x04) return {};
        return std::vector<uint8_t>(s + q + 1, s + q + 1 + 1 + 16 + 2);
    }
    return {};
}

const uint8_t* find_section(const uint8_t* data, size_t len, const char tag[4], uint32_t* size) {
    size_t off = sizeof(ziz_state);
    while (off + 8 <= len) {
        uint32_t n;
        std::memcpy(&n, data + off + 4, 4);
        if (std::memcmp(data + off, tag, 4) == 0) {
            *size = n;
            return data + off + 8;
        }
        off += 8 + n;
    }
    return nullptr;
}

struct SavedState {
    uint8_t* data = nullptr;
    size_t size = 0;
    ~SavedState() { std::free(data); }
};

}  // namespace

TEST(FdsRun, BiosBootsBothSidesInEveryProfileAndForm) {
    for (int32_t profile : {kFdsProfileMesen, kFdsProfileMESEN2, kFdsProfileHardware}) {
        for (FdsFormat format : {FdsFormat::Headered, FdsFormat::Raw, FdsFormat::Qd}) {
            SCOPED_TRACE(testing::Message() << "profile " << profile << " form " << static_cast<int>(format));
            ASSERT_TRUE(start(make_fds_program_image(format, kFdsLoadSideB), options(profile)));
            ASSERT_GT(run_until(kFdsMarkerB, 0xB1), 0) << "BIOS error " << int(peek(kFdsStandinError));
            EXPECT_EQ(peek(kFdsMarkerA), 0xA1);
            EXPECT_EQ(peek(kFdsStandinTimerIrqs), 1);
            EXPECT_EQ(peek(kFdsStandinError), 0);
            EXPECT_EQ(peek(kFdsRetries), 1);  // the first side-B load met an empty drive
            EXPECT_EQ(ziz_fds_side(), 1);
            EXPECT_EQ(hle().id_requests, 3u);  // boot, side B, side B again
            EXPECT_EQ(hle().auto_swaps, 1u);
            EXPECT_EQ(ziz_fds_disk_writes(), 0u);
        }
    }
}

TEST(FdsRun, AutomaticSwapTiming) {
    ASSERT_TRUE(start(make_fds_program_image(FdsFormat::Headered, kFdsLoadSideB), options(kFdsProfileMesen)));
    int frame = 0;
    while (hle().id_requests < 2 && frame < kMaxFrames) {
        ziz_run_frame();
        ++frame;
    }
    ASSERT_EQ(hle().id_requests, 2u);
    EXPECT_EQ(hle().pending_side, 1);
    EXPECT_EQ(ziz_fds_side(), -1);  // side A left at the request frame's end
    EXPECT_TRUE(ziz_fds_hle_loading());
    ziz_run_frame();
    ziz_run_frame();
    EXPECT_EQ(ziz_fds_side(), -1);
    ziz_run_frame();
    EXPECT_EQ(ziz_fds_side(), 1);  // side B, three frames later
    EXPECT_GT(run_until(kFdsMarkerB, 0xB1), 0);

    // Without an anchor the BIOS's check fails and nothing swaps.
    ASSERT_TRUE(start(make_fds_program_image(FdsFormat::Headered, kFdsLoadSideB), options(kFdsProfileMesen), 0));
    EXPECT_EQ(run_until(kFdsMarkerB, 0xB1, 150), -1);
    EXPECT_EQ(ziz_fds_side(), 0);
    EXPECT_EQ(peek(kFdsStandinError), 2);  // ID mismatch
    EXPECT_EQ(hle().id_requests, 0u);     // no anchor: no request is seen
    EXPECT_EQ(hle().auto_swaps, 0u);
}

TEST(FdsRun, BlockWrite) {
    struct Case {
        int32_t profile;
        int32_t write_at;
    };
    // Writing two bytes behind the head also zeroes the check bytes of the
    // file header before the block, which only the mesen profile overlooks
    // when the disk is read again.
    for (const Case c : {Case{kFdsProfileMesen, 0}, Case{kFdsProfileMESEN2, 0}, Case{kFdsProfileHardware, 0},
                         Case{kFdsProfileMesen, 1}}) {
        SCOPED_TRACE(testing::Message() << "profile " << c.profile << " write_at " << c.write_at);
        ZizFdsOptions o = options(c.profile);
        o.write_at = c.write_at;
        ASSERT_TRUE(start(make_fds_program_image(FdsFormat::Headered, kFdsWriteSave), o));
        ASSERT_GT(run_until(kFdsWriteResult, 0xA2), 0) << "BIOS error " << int(peek(kFdsStandinError));
        uint32_t len = 0, base_len = 0;
        const uint8_t* s = ziz_fds_side_stream(0, &len);
        const uint8_t* base = ziz_fds_side_base(0, &base_len);
        ASSERT_EQ(len, base_len);
        uint32_t changed = 0;
        for (uint32_t i = 0; i < len; ++i) changed += s[i] != base[i];
        EXPECT_GE(changed, 16u);
        EXPECT_EQ(ziz_fds_disk_writes(), changed);
        EXPECT_EQ(ziz_fds_disk_generation(), changed);
        const std::vector<uint8_t> block = save_block(s, len);
        ASSERT_EQ(block.size(), 19u);
        EXPECT_EQ(block[1], 0xC0);
        EXPECT_EQ(block[16], 0xCF);
        const uint16_t crc = fds_block_crc(block.data(), 17);
        EXPECT_EQ(block[17], crc & 0xFF);
        EXPECT_EQ(block[18], crc >> 8);
        // The next boot reads the new save file back.
        ziz_power_on(0);
        ziz_run_power_on();
        ASSERT_GT(run_until(kFdsMarkerA, 0xA1), 0) << "BIOS error " << int(peek(kFdsStandinError));
        EXPECT_EQ(peek(0x0510), 0xC0);
        EXPECT_EQ(peek(0x051F), 0xCF);
    }
    // A write-protected disk takes nothing.
    ZizFdsOptions o = options(kFdsProfileMesen);
    o.write_protect = 1;
    ASSERT_TRUE(start(make_fds_program_image(FdsFormat::Headered, kFdsWriteSave), o));
    ASSERT_GT(run_until(kFdsWriteResult, 0xA2), 0);
    uint32_t len = 0, base_len = 0;
    const uint8_t* s = ziz_fds_side_stream(0, &len);
    const uint8_t* base = ziz_fds_side_base(0, &base_len);
    ASSERT_EQ(len, base_len);
    EXPECT_EQ(std::memcmp(s, base, len), 0);
    EXPECT_EQ(ziz_fds_disk_writes(), 0u);
    EXPECT_EQ(ziz_fds_disk_generation(), 0u);
}

TEST(FdsRun, BrokenCheckBytesShowWhereTheProfileReportsThem) {
    FdsImageSpec qd = fds_program_spec(FdsFormat::Qd, 0);
    qd.broken_crc = true;
    const std::vector<uint8_t> broken_qd = make_fds_image(qd);
    const std::vector<uint8_t> raw = make_fds_program_image(FdsFormat::Raw, 0);
    struct Case {
        const char* what;
        const std::vector<uint8_t>* image;
        int32_t profile;
        bool crc_check;
        int32_t crc;
        bool boots;
    };
    const Case cases[] = {
        {"QD, mesen", &broken_qd, kFdsProfileMesen, false, 0, true},
        {"QD, mesen with CRC check", &broken_qd, kFdsProfileMesen, true, 0, false},
        {"QD, mesen2", &broken_qd, kFdsProfileMESEN2, false, 0, false},
        {"QD, hardware", &broken_qd, kFdsProfileHardware, false, 0, false},
        {"Mb check bytes, mesen", &raw, kFdsProfileMesen, false, 1, true},
        {"Mb check bytes, mesen2", &raw, kFdsProfileMESEN2, false, 1, true},
        {"Mb check bytes, hardware", &raw, kFdsProfileHardware, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZizFdsOptions o = options(c.profile);
        o.crc_check = c.crc_check;
        o.crc = c.crc;
        ASSERT_TRUE(start(*c.image, o));
        const int frames = run_until(kFdsMarkerA, 0xA1, 90);
        EXPECT_EQ(frames > 0, c.boots);
        EXPECT_EQ(peek(kFdsStandinError), c.boots ? 0 : 3);
    }
}

// Saving and loading while the motor runs and while a swap is pending
// leaves the run exactly as it would have gone.
TEST(FdsRun, StatesInTheMiddleOfDiskWork) {
    const std::vector<uint8_t> image = make_fds_program_image(FdsFormat::Headered, kFdsLoadSideB | kFdsWriteSave);
    constexpr int kFrames = 300;
    ASSERT_TRUE(start(image, options(kFdsProfileMESEN2)));
    std::vector<Hashes> reference;
    SavedState motor, swap;
    int motor_frame = -1, swap_frame = -1;
    char message[128] = "";
    for (int f = 0; f < kFrames; ++f) {
        ziz_run_frame();
        reference.push_back(hashes());
        if (f == 10) {
            ASSERT_TRUE(ziz_fds_motor_on());
            ASSERT_TRUE(ziz_state_save(&motor.data, &motor.size, message, sizeof message)) << message;
            motor_frame = f;
        }
        if (swap_frame < 0 && hle().pending_side == 1) {
            ASSERT_TRUE(ziz_state_save(&swap.data, &swap.size, message, sizeof message)) << message;
            swap_frame = f;
        }
    }
    ASSERT_GT(swap_frame, 0);
    ASSERT_EQ(peek(kFdsMarkerB), 0xB1);
    ASSERT_EQ(peek(kFdsWriteResult), 0xA2);

    for (const auto& [st, at] : {std::pair{&motor, motor_frame}, std::pair{&swap, swap_frame}}) {
        SCOPED_TRACE(at);
        // Somewhere else first: an eject and a different stream.
        ziz_fds_eject();
        std::vector<uint8_t> junk(1000, 0x33);
        ASSERT_TRUE(ziz_fds_set_side_stream(0, junk.data(), junk.size()));
        ASSERT_TRUE(ziz_state_load(st->data, st->size, message, sizeof message)) << message;
        EXPECT_TRUE(hashes() == reference[at]);
        for (int f = at + 1; f < kFrames; ++f) {
            ziz_run_frame();
            ASSERT_TRUE(hashes() == reference[f]) << "frame " << f;
        }
    }
}

TEST(FdsRun, SnapshotRoundTrip) {
    ASSERT_TRUE(start(make_fds_program_image(FdsFormat::Raw, kFdsLoadSideB), options(kFdsProfileHardware)));
    for (int f = 0; f < 12; ++f) ziz_run_frame();
    ASSERT_TRUE(ziz_fds_motor_on());
    ZizSnapshot* snap = ziz_snapshot_new();
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(snap->media_len, fds_media_snapshot_size());
    EXPECT_EQ(snap->hle_len, 80u);
    ziz_snapshot_take(snap);
    const Hashes before = hashes();
    const ZizFdsHleStatus hle_before = hle();
    for (int f = 0; f < 6; ++f) ziz_run_frame();
    ziz_fds_eject();
    EXPECT_FALSE(hashes() == before);
    ziz_snapshot_restore(snap);
    EXPECT_TRUE(hashes() == before);
    EXPECT_EQ(ziz_fds_side(), 0);
    EXPECT_EQ(hle().id_requests, hle_before.id_requests);
    ziz_snapshot_free(snap);
}

TEST(FdsRun, StatesOfAnotherDiskAreRefused) {
    const std::vector<uint8_t> image = make_fds_program_image(FdsFormat::Headered, kFdsLoadSideB);
    ASSERT_TRUE(start(image, options(kFdsProfileMesen)));
    for (int f = 0; f < 5; ++f) ziz_run_frame();
    SavedState st;
    char message[128] = "";
    ASSERT_TRUE(ziz_state_save(&st.data, &st.size, message, sizeof message));

    FdsImageSpec other = fds_program_spec(FdsFormat::Headered, kFdsLoadSideB);
    other.game[0] = 'Q';
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        int32_t profile;
    };
    const Case cases[] = {
        {"another image", make_fds_image(other), kFdsProfileMesen},
        {"other options", image, kFdsProfileMESEN2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(start(c.image, options(c.profile)));
        for (int f = 0; f < 3; ++f) ziz_run_frame();
        const Hashes before = hashes();
        EXPECT_FALSE(ziz_state_load(st.data, st.size, message, sizeof message));
        EXPECT_STREQ(message, "save state of another disk image or FDS options");
        EXPECT_TRUE(hashes() == before);
    }

    // Sound-channel fields that pick table entries are checked.
    ASSERT_TRUE(start(image, options(kFdsProfileMesen)));
    uint32_t cart_len = 0;
    uint8_t* cart = const_cast<uint8_t*>(find_section(st.data, st.size, "CART", &cart_len));
    ASSERT_NE(cart, nullptr);
    ASSERT_EQ(cart_len, sizeof(ZizCart));
    const size_t sound = offsetof(ZizCart, fds) + offsetof(ZizFdsBlock, sound);
    const size_t fields[] = {offsetof(ZizFdsSound, wave_pos), offsetof(ZizFdsSound, mod_pos),
                             offsetof(ZizFdsSound, master_vol), offsetof(ZizFdsSound, mod_table) + 17};
    const uint8_t bad[] = {64, 64, 4, 8};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const uint8_t keep = cart[sound + fields[i]];
        cart[sound + fields[i]] = bad[i];
        EXPECT_FALSE(ziz_state_load(st.data, st.size, message, sizeof message));
        EXPECT_STREQ(message, "save state's machine records are out of range");
        cart[sound + fields[i]] = keep;
    }
    EXPECT_TRUE(ziz_state_load(st.data, st.size, message, sizeof message)) << message;

    // A disk state into a cartridge, and the other way round.
    ASSERT_TRUE(power_on_image(make_nrom_program({0x4C, 0x00, 0x80})));
    ziz_run_power_on();
    EXPECT_FALSE(ziz_state_load(st.data, st.size, message, sizeof message));
    SavedState cart_state;
    ASSERT_TRUE(ziz_state_save(&cart_state.data, &cart_state.size, message, sizeof message));
    ASSERT_TRUE(start(image, options(kFdsProfileMesen)));
    EXPECT_FALSE(ziz_state_load(cart_state.data, cart_state.size, message, sizeof message));
}

// A held tone heard through the machine's audio output: the pitch is the
// wave frequency x CPU clock / 2^22, and a fixed modulation offset adds to
// the frequency by the rounding rule.
TEST(FdsRun, PitchThroughTheAudioOutput) {
    uint8_t wave[64];
    for (int i = 0; i < 64; ++i)
        wave[i] = static_cast<uint8_t>(std::lround(31.5 + 31.5 * std::sin(2 * std::numbers::pi * i / 64)));
    struct Case {
        uint16_t freq;
        int counter;
        uint8_t gain;
        int32_t offset;
    };
    for (const Case c : {Case{1500, 0, 0, 0}, Case{1500, 20, 10, 328}}) {
        SCOPED_TRACE(testing::Message() << "freq " << c.freq << " offset " << c.offset);
        ZizFdsOptions o = options(kFdsProfileMesen);
        o.boot_side = -1;  // no disk: the BIOS waits
        ASSERT_TRUE(start(make_fds_program_image(FdsFormat::Raw, 0), o, 0));
        ziz_audio_enable(48000);
        for (int f = 0; f < 3; ++f) ziz_run_frame();
        fds_cpu_write(0x4089, 0x80);
        for (int i = 0; i < 64; ++i) fds_cpu_write(static_cast<uint16_t>(0x4040 + i), wave[i]);
        fds_cpu_write(0x4089, 0x00);
        fds_cpu_write(0x4080, 0x80 | 32);
        fds_cpu_write(0x4082, static_cast<uint8_t>(c.freq));
        fds_cpu_write(0x4083, static_cast<uint8_t>(0x40 | c.freq >> 8));
        fds_cpu_write(0x4087, 0x80);  // the modulation unit stands: a fixed offset
        fds_cpu_write(0x4084, static_cast<uint8_t>(0x80 | c.gain));
        fds_cpu_write(0x4085, static_cast<uint8_t>(c.counter & 0x7F));
        EXPECT_EQ(hw_cart.fds.sound.mod_out, c.offset);
        std::vector<int16_t> buf(4096);
        while (ziz_audio_read(buf.data(), static_cast<int>(buf.size())) > 0) {
        }
        std::vector<double> samples;
        while (samples.size() < 96000) {
            ziz_run_frame();
            for (int n; (n = ziz_audio_read(buf.data(), static_cast<int>(buf.size()))) > 0;)
                samples.insert(samples.end(), buf.begin(), buf.begin() + n);
        }
        const double expected = (c.freq + c.offset) * 1789772.67 / 4194304.0;
        EXPECT_NEAR(peak_hz(samples, 48000.0), expected, expected * 0.005);
        ziz_audio_enable(0);
    }
}
