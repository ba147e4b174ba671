// Save states over a small program: round trips, the refusals of the reader
// (a refused buffer leaves the machine as it was), game sections and the
// hardcore switch of a game layer of the tests' own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "apu/apu.h"
#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "diag/trace.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "runtime/host_extras.h"
#include "runtime/mod_registry.h"
#include "runtime/run.h"
#include "runtime/state.h"
#include "support/test_support.h"

namespace {

// Read at each call through the callback below, so a test can turn hardcore mode on between a save
// and a load.
bool g_assists = true;
bool assists_allowed(void*) { return g_assists; }
ZizHostExtras make_extras() {
    ZizHostExtras x{};
    x.assists_allowed = assists_allowed;
    return x;
}
const ZizHostExtras kExtras = make_extras();

}  // namespace

const ZizHostExtras* ziz_host_extras() { return &kExtras; }

namespace {

// Counts in $10 and streams it to VRAM $0000 on, so CHR RAM, the PPU and RAM
// all change from frame to frame.
std::vector<uint8_t> program(bool chr_ram) {
    const std::vector<uint8_t> code = {
        0xA2, 0xFF, 0x9A,                                // LDX #$FF; TXS
        0xE6, 0x10,                                      // loop: INC $10
        0xA9, 0x00, 0x8D, 0x06, 0x20, 0x8D, 0x06, 0x20,  // LDA #0; STA $2006; STA $2006
        0xA5, 0x10, 0x8D, 0x07, 0x20, 0x8D, 0x07, 0x20,  // LDA $10; STA $2007 x2
        0x8D, 0x00, 0x40,                                // STA $4000
        0x4C, 0x03, 0x80,                                // JMP loop
    };
    std::vector<uint8_t> img = ziztest::make_nrom_program(code);
    if (chr_ram) {
        // Byte 5 of an iNES header is the number of CHR ROM banks, and 0 means the board has CHR
        // RAM. The image then has to end after the 16-byte header and the 32 KB of PRG.
        img[5] = 0;
        img.resize(16 + 32768);
    }
    return img;
}

// Copies the bytes, since a section may start at an offset that is not aligned for a 32-bit read.
// The caller makes sure that four bytes are there.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t off) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

void set_u32(std::vector<uint8_t>& b, size_t off, uint32_t v) { std::memcpy(b.data() + off, &v, 4); }

// Offset of the section head with this tag, or npos.
size_t find_section(const std::vector<uint8_t>& b, const char* tag) {
    // Sections follow a 32-byte header, each with a 4-byte tag, a 4-byte length and its data. The
    // first head is at 32 with its length at 36; with 100 bytes of data the next head would be at
    // 140.
    for (size_t off = 32; off + 8 <= b.size();) {
        if (std::memcmp(b.data() + off, tag, 4) == 0) return off;
        off += 8 + u32_at(b, off + 4);
    }
    return std::string::npos;
}

// Puts a complete section, head and data, in front of the one at the given offset. Later sections
// move up, so offsets found earlier no longer hold.
void insert_section(std::vector<uint8_t>& b, size_t at, const char* tag, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> s(8);
    std::memcpy(s.data(), tag, 4);
    set_u32(s, 4, static_cast<uint32_t>(data.size()));
    s.insert(s.end(), data.begin(), data.end());
    b.insert(b.begin() + static_cast<long>(at), s.begin(), s.end());
}

// Sets one byte of a section's data.
void poke(std::vector<uint8_t>& b, const char* tag, size_t offset, uint8_t value) {
    // The 8 skips tag and length, so offset counts from the start of the record, as offsetof gives
    // it. The section must be in the buffer, as npos is not checked for.
    b[find_section(b, tag) + 8 + offset] = value;
}

// Folds hardware, memory and the trace so far into one number. The factor 31 keeps two equal state
// hashes from cancelling out, as they would in a plain XOR. Multiplication binds tighter than XOR,
// so it applies to the memory hash alone.
uint64_t machine_hash() { return ziz_hw_state_hash() ^ ziz_mem_state_hash() * 31 ^ ziz_trace_hash; }

// The parameter selects the board: true gives CHR RAM, which a state has to carry, false gives CHR
// ROM, which it leaves out.
class State : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        g_assists = true;
        // Hooks and host are global, and each would add a section to the saved state or a check to
        // the load.
        nes_mod_savestate_hooks_reset();
        ziz_state_set_host(nullptr);
        const std::vector<uint8_t> img = program(GetParam());
        ASSERT_TRUE(ziz_load_ines(img.data(), img.size()));
        ziz_power_on(0);
        ziz_run_power_on();
        // The trace is cleared after the power-on and enabled before the first frame, so its hash
        // covers exactly the frames run here. Three frames move the machine well away from its
        // power-on state, which a load that did nothing might otherwise match.
        ziz_trace_reset();
        ziz_trace_enabled = 1;
        ziz_ring_frame = 0;
        for (int i = 0; i < 3; ++i) ziz_run_frame();
    }
    void TearDown() override {
        ziz_trace_enabled = 0;
        nes_mod_savestate_hooks_reset();
    }
    static std::vector<uint8_t> save() {
        uint8_t* buf = nullptr;
        size_t len = 0;
        char msg[256] = "";
        EXPECT_TRUE(ziz_state_save(&buf, &len, msg, sizeof msg)) << msg;
        // The save hands over a malloc'd buffer, which is copied and freed here. After a failed
        // save it is null with length 0, and the copy is empty.
        std::vector<uint8_t> out(buf, buf + len);
        std::free(buf);
        return out;
    }
    static std::string load(const std::vector<uint8_t>& b) {
        // Folds result and message into one string, so that a test can compare either outcome with
        // a single check.
        char msg[256] = "";
        return ziz_state_load(b.data(), b.size(), msg, sizeof msg) ? "ok" : msg;
    }
};

TEST_P(State, LoadResumesTheSavedMachine) {
    const std::vector<uint8_t> state = save();
    // Byte equality would also catch uninitialised padding or addresses that found their way into
    // the file.
    EXPECT_EQ(state, save()) << "two saves of one machine are byte-identical";
    EXPECT_EQ(find_section(state, "CHRR") != std::string::npos, GetParam());
    const uint32_t frame = ziz_ring_frame;
    std::vector<uint64_t> expected;
    // The reference frames run on from the point of the save, so the load afterwards has to bring
    // the machine back by three frames.
    for (int i = 0; i < 3; ++i) {
        ziz_run_frame();
        expected.push_back(machine_hash());
    }
    // These point into buffers of this process. A loaded record must keep them, since addresses
    // from the time of the save would mean nothing in another run.
    uint8_t* const prg = hw_cart.prg_data;
    uint8_t* const chr = hw_cart.chr_data;
    ASSERT_EQ(load(state), "ok");
    EXPECT_EQ(ziz_ring_frame, frame);
    EXPECT_EQ(ziz_state_loaded_frame(), static_cast<long>(frame));
    EXPECT_EQ(hw_cart.prg_data, prg);
    EXPECT_EQ(hw_cart.chr_data, chr);
    for (int i = 0; i < 3; ++i) {
        ziz_run_frame();
        // Compared frame by frame, so the first difference tells how long the resumed machine kept
        // up.
        EXPECT_EQ(machine_hash(), expected[static_cast<size_t>(i)]) << "frame " << i;
    }
}

TEST_P(State, FileRoundTripThroughTheAtomicWriter) {
    const std::filesystem::path dir = testing::TempDir();
    // The process number keeps test programs that share the temporary directory from using each
    // other's file.
    const std::string name = "state_test_" + std::to_string(static_cast<long>(getpid())) + ".cyc";
    const std::string path = (dir / name).string();
    char msg[256] = "";
    ASSERT_TRUE(ziz_state_save_file(path.c_str(), msg, sizeof msg)) << msg;
    const uint64_t before = machine_hash();
    // Moves the machine on, so that the equal hash below can only come from the load.
    ziz_run_frame();
    ASSERT_TRUE(ziz_state_load_file(path.c_str(), msg, sizeof msg)) << msg;
    EXPECT_EQ(machine_hash(), before);
    // The writer works through a temporary named after the target with .tmp added; none may remain
    // once the save has succeeded.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(name + ".tmp"), std::string::npos) << "temporary left behind";
    std::filesystem::remove(path);
    EXPECT_FALSE(ziz_state_load_file(path.c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "no save state there");
    {
        // An existing file of zero bytes gets another message than a missing one, so the two cases
        // stay apart for the user.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fclose(f);
    }
    EXPECT_FALSE(ziz_state_load_file(path.c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "cannot read the save state file");
    std::filesystem::remove(path);
}

// Every refusal leaves the machine, the ring frame and the CHR RAM as they
// were.
TEST_P(State, RefusedBuffersChangeNothing) {
    const std::vector<uint8_t> good = save();
    const bool chr_ram = GetParam();
    // The edits are lambdas without captures, which convert to plain function pointers. What they
    // need to know about the board therefore comes in as an argument.
    struct Case {
        const char* name;
        void (*edit)(std::vector<uint8_t>&, bool chr_ram);
        const char* message;
    };
    // Edits of the header use fixed offsets: the magic at 0, the version at 8, the program hash at
    // 12, the layout at 20 and the name checksum at 24. Offset 34 is inside the first section's
    // tag and 36 is its length. A first head needs 32 + 8 = 40 bytes, so 39 is one too few. END
    // has no data, so cutting 8 bytes removes just that section.
    const Case cases[] = {
        {"39 bytes", [](std::vector<uint8_t>& b, bool) { b.resize(39); }, "truncated save state"},
        {"empty", [](std::vector<uint8_t>& b, bool) { b.clear(); }, "not a save state"},
        {"magic", [](std::vector<uint8_t>& b, bool) { b[0] = 'X'; }, "not a save state"},
        {"version", [](std::vector<uint8_t>& b, bool) { set_u32(b, 8, 2); }, "save state of another version"},
        {"prg hash", [](std::vector<uint8_t>& b, bool) { b[12] ^= 1; }, "save state of another program"},
        {"name crc", [](std::vector<uint8_t>& b, bool) { b[24] ^= 1; }, "save state of another program"},
        {"layout", [](std::vector<uint8_t>& b, bool) { b[20] ^= 1; }, "save state of another build"},
        {"trailing byte", [](std::vector<uint8_t>& b, bool) { b.push_back(0); }, "trailing bytes after the save state"},
        {"no END", [](std::vector<uint8_t>& b, bool) { b.resize(b.size() - 8); }, "truncated save state"},
        {"huge length", [](std::vector<uint8_t>& b, bool) { set_u32(b, 36, 0xFFFFFFFFu); }, "truncated save state"},
        {"no CPU section", [](std::vector<uint8_t>& b, bool) { b[34] = 'X'; },
         "save state sections do not match this machine"},
        {"only END",
         [](std::vector<uint8_t>& b, bool) {
             // A well-formed file with no records in it, which reaches the check for required
             // sections and not the one for truncation.
             b.resize(32);
             insert_section(b, 32, "END ", {});
         },
         "save state sections do not match this machine"},
        {"missing or extra CHRR",
         [](std::vector<uint8_t>& b, bool chr) {
             // The presence of CHRR must match the board both ways: with CHR RAM the section is
             // cut out, 8 bytes of head plus its data, and with CHR ROM one of 8 KB is added
             // before the PPU section.
             const size_t at = find_section(b, chr ? "CHRR" : "PPU ");
             if (chr)
                 b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + 8 + u32_at(b, at + 4)));
             else
                 insert_section(b, at, "CHRR", std::vector<uint8_t>(8192, 0x55));
         },
         "save state sections do not match this machine"},
        {"CHRR offset moved",
         [](std::vector<uint8_t>& b, bool) {
             const size_t cart = find_section(b, "CART") + 8;
             set_u32(b, cart + offsetof(ZizCart, chr_ram_off), 0x7FFFF000u);
         },
         "save state's cartridge record does not fit this cartridge"},
        {"PRG offset past the ROM",
         [](std::vector<uint8_t>& b, bool) {
             const size_t cart = find_section(b, "CART") + 8;
             // 0x00100000 is 1 MB, far beyond this program's 32 KB of PRG. Accepted as it is, it
             // would make the CPU fetch from outside the ROM.
             set_u32(b, cart + offsetof(ZizCart, prg_off) + 12, 0x00100000u);
         },
         "save state's cartridge record does not fit this cartridge"},
        {"CHR offset past the buffer",
         [](std::vector<uint8_t>& b, bool) {
             const size_t cart = find_section(b, "CART") + 8;
             // 0x2000 is 8192, the first offset past an 8 KB CHR buffer, so this tests the exact
             // edge.
             set_u32(b, cart + offsetof(ZizCart, chr_off) + 4, 0x2000u);
         },
         "save state's cartridge record does not fit this cartridge"},
        {"other mapper",
         [](std::vector<uint8_t>& b, bool) {
             const size_t cart = find_section(b, "CART") + 8;
             // The program is an NROM image, mapper 0, so a record of mapper 4 cannot belong to
             // it.
             b[cart + offsetof(ZizCart, mapper)] = 4;
         },
         "save state's cartridge record does not fit this cartridge"},
        {"scanline out of range",
         [](std::vector<uint8_t>& b, bool) {
             const size_t p = find_section(b, "PPU ") + 8;
             b[p + 1] = 0x40;
         },
         "save state's machine records are out of range"},
        // Values no running machine reaches, that would stall a clock or read
        // past a table once restored.
        {"APU between its halves, OAM DMA that never aligns",
         [](std::vector<uint8_t>& b, bool) {
             const size_t a = find_section(b, "APU ") + 8;
             b[a + 0] = 0x37;
             b[a + 79] = 0x91;
         },
         "save state's machine records are out of range"},
        {"odd DMC timer",
         [](std::vector<uint8_t>& b, bool) { poke(b, "APU ", offsetof(ZizApu, dmc_timer), 0x0B); },
         "save state's machine records are out of range"},
        {"DMC cooldown that never ends",
         [](std::vector<uint8_t>& b, bool) { poke(b, "APU ", offsetof(ZizApu, dmc_dma_cooldown), 1); },
         "save state's machine records are out of range"},
        {"pulse step past the duty table",
         [](std::vector<uint8_t>& b, bool) { poke(b, "APU ", offsetof(ZizApu, pulse) + 4, 9); },
         "save state's machine records are out of range"},
        {"fine X past a tile",
         [](std::vector<uint8_t>& b, bool) { poke(b, "PPU ", offsetof(ZizPpu, fine_x), 8); },
         "save state's machine records are out of range"},
        {"emphasis past the palette",
         [](std::vector<uint8_t>& b, bool) { poke(b, "PPU ", offsetof(ZizPpu, emphasis), 9); },
         "save state's machine records are out of range"},
        {"CPU/PPU phase 4",
         [](std::vector<uint8_t>& b, bool) { poke(b, "HW  ", offsetof(ZizHw, align), 4); },
         "save state's machine records are out of range"},
        {"carry flag 2",
         [](std::vector<uint8_t>& b, bool) { poke(b, "CPU ", offsetof(ZizCpu, c), 2); },
         "save state's machine records are out of range"},
        {"mirroring mode 4",
         [](std::vector<uint8_t>& b, bool) { poke(b, "CART", offsetof(ZizCart, mirroring), 4); },
         "save state's cartridge record does not fit this cartridge"},
        {"disk sections on a cartridge",
         [](std::vector<uint8_t>& b, bool) {
             // Unknown sections are skipped, as the end of this test shows, but FDSH is known and
             // refused on a cartridge.
             insert_section(b, find_section(b, "END "), "FDSH", std::vector<uint8_t>(80));
         },
         "save state of a disk program"},
        {"host section without a host",
         [](std::vector<uint8_t>& b, bool) {
             // SetUp leaves no host set, so nobody could take this section, and the load is
             // refused instead of dropping it.
             insert_section(b, find_section(b, "END "), "HOST", std::vector<uint8_t>(40));
         },
         "save state's host section does not match this host"},
    };
    // Moves the live machine past the saved state. Without this frame, a refused load that had
    // already restored some records could leave the same hash and go unnoticed.
    ziz_run_frame();
    std::vector<uint8_t> chr_before(hw_cart.chr_data, hw_cart.chr_data + hw_cart.chr_len);
    const uint64_t before = machine_hash();
    const uint32_t frame = ziz_ring_frame;
    for (const Case& c : cases) {
        // Each case edits a fresh copy, so only its own change can be the cause of the refusal.
        std::vector<uint8_t> b = good;
        c.edit(b, chr_ram);
        // Each refused buffer must add exactly one event of this kind to the ring.
        const uint64_t refusals = ziz_ring_kind_total(31);
        EXPECT_EQ(load(b), c.message) << c.name;
        EXPECT_EQ(ziz_ring_kind_total(31), refusals + 1) << c.name;
        EXPECT_EQ(machine_hash(), before) << c.name;
        EXPECT_EQ(ziz_ring_frame, frame) << c.name;
        EXPECT_EQ(0, std::memcmp(chr_before.data(), hw_cart.chr_data, chr_before.size())) << c.name;
    }
    // A section the reader does not know is skipped.
    std::vector<uint8_t> b = good;
    // The same buffer with a foreign section loads, which also shows that the unedited state was
    // good and that the refusals came from the edits.
    insert_section(b, find_section(b, "END "), "XTRA", {1, 2, 3});
    EXPECT_EQ(load(b), "ok");
}

INSTANTIATE_TEST_SUITE_P(ChrRomAndChrRam, State, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ChrRam" : "ChrRom"; });

// Game sections: "a" with data and a validator, "b" that takes no state.
struct Game {
    int a_loads = 0, b_loads = 0;
    // 99 is not a length that b is given in these tests, so a 0 read later proves that b_load was
    // called with it.
    uint32_t b_len = 99;
    bool b_null = false;
    int validate_ok = 1;
    uint32_t a_save_size = 5;
} game;

uint32_t a_save(void* buf, uint32_t cap) {
    // Returns the size it needs even when the buffer is too small, and writes only if the data
    // fits. The caller learns of an oversized section from a result above cap.
    if (game.a_save_size <= cap) std::memset(buf, 0xA5, game.a_save_size);
    return game.a_save_size;
}
int a_load(const void*, uint32_t len) {
    ++game.a_loads;
    return len == 5;
}
int a_validate(const void* data, uint32_t len) {
    // The length is tested before the first byte is read. A section missing from the state arrives
    // as null with length 0, and this order keeps it from being dereferenced.
    return game.validate_ok && len == 5 && static_cast<const uint8_t*>(data)[0] == 0xA5;
}
// A size of 0 means that b has nothing to save.
uint32_t b_save(void*, uint32_t) { return 0; }
int b_load(const void* data, uint32_t len) {
    ++game.b_loads;
    game.b_null = data == nullptr;
    game.b_len = len;
    return 1;
}
// Accepts only the absent section, so the load succeeds only if null and 0 reach the validator as
// well.
int b_validate(const void* data, uint32_t len) { return data == nullptr && len == 0; }

// A type of its own lets these tests be instantiated for one board, as the game sections do not
// depend on the kind of CHR memory.
class GameSections : public State {};

TEST_P(GameSections, ValidatedSavedAndLoadedInOrder) {
    game = Game{};
    ASSERT_TRUE(nes_mod_register_savestate_hook("game.a", a_save, a_load));
    ASSERT_TRUE(nes_mod_register_savestate_validator("game.a", a_validate));
    // Saved before b is registered, so this state has a section for a and none for b.
    const std::vector<uint8_t> with_a = save();
    ASSERT_TRUE(nes_mod_register_savestate_hook("game.b", b_save, b_load));
    ASSERT_TRUE(nes_mod_register_savestate_validator("game.b", b_validate));

    // "b" is missing from the older state: its validator and load get nothing.
    EXPECT_EQ(load(with_a), "ok");
    EXPECT_EQ(game.a_loads, 1);
    EXPECT_EQ(game.b_loads, 1);
    EXPECT_TRUE(game.b_null);
    EXPECT_EQ(game.b_len, 0u);

    ziz_run_frame();
    const uint64_t before = machine_hash();
    // The validator now refuses data it accepted before. The unchanged hash and load count show
    // that validation comes before the machine or a hook is touched.
    game.validate_ok = 0;
    EXPECT_EQ(load(with_a), "mod state 'game.a' is incompatible; nothing loaded");
    EXPECT_EQ(machine_hash(), before);
    EXPECT_EQ(game.a_loads, 1);

    // One byte over the limit for a single mod section. The whole save fails and the buffer stays
    // null, so there is nothing to free.
    game.a_save_size = kZizStateModMax + 1;
    uint8_t* buf = nullptr;
    size_t len = 0;
    char msg[256] = "";
    EXPECT_FALSE(ziz_state_save(&buf, &len, msg, sizeof msg));
    EXPECT_STREQ(msg, "mod state 'game.a' does not fit; nothing saved");
    EXPECT_EQ(buf, nullptr);
}

TEST_P(GameSections, HardcoreRunRefusesBothWays) {
    // Made while assists are still allowed, so the load below is refused for the hardcore run and
    // not for a bad buffer.
    const std::vector<uint8_t> state = save();
    g_assists = false;
    const uint64_t events = ziz_ring_kind_total(31);
    uint8_t* buf = nullptr;
    size_t len = 0;
    char msg[256] = "";
    EXPECT_FALSE(ziz_state_save(&buf, &len, msg, sizeof msg));
    EXPECT_STREQ(msg, "Save/load states are disabled in this hardcore run");
    EXPECT_EQ(load(state), "Save/load states are disabled in this hardcore run");
    // A damaged buffer adds an event of this kind; a hardcore refusal, in either direction, does
    // not.
    EXPECT_EQ(ziz_ring_kind_total(31), events);
}

INSTANTIATE_TEST_SUITE_P(ChrRom, GameSections, testing::Values(false));

}  // namespace
