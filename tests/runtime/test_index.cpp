// A native index for the tests: three hook sites over the test program and
// translated NOPs at $9000-$900F of PRG bank 1 (CPU slot 1).
#include "runtime/native_index.h"
#include "runtime/test_program.h"

namespace {

constexpr uint32_t crc32_of(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

constexpr uint8_t kHitContent[] = {0xA9, 0x11, 0x85, 0x00, 0x60};
constexpr uint8_t kOtherDeclared[] = {0xA9, 0x22, 0x85, 0x05, 0x60};  // the program stores to $03

// Stands in for translated code: one instruction per call, with exactly the
// interpreter's bus cycles.
void nop_chunk() {
    ++rtprog::chunk_calls;
    if (hw_frame_done) return;
    cpu_interp_step();
}

struct NopBits {
    uint8_t bytes[512] = {};
    constexpr NopBits() {
        for (uint32_t a = rtprog::kNopStart & 0xFFF; a < (rtprog::kNopEnd & 0xFFF); ++a)
            bytes[a >> 3] = static_cast<uint8_t>(bytes[a >> 3] | 1u << (a & 7));
    }
};
constexpr NopBits kNopBits;
const ZizChunkFn kNopChunks[4] = {nop_chunk, nullptr, nullptr, nullptr};

}  // namespace

int rtprog::chunk_calls = 0;

// 32 KB NROM, eight 4 KB banks: PRG bank 1 sits in CPU slot 1 ($9000).
const ZizViewEntry VIEWS[8][kZizViewSlots] = {{}, {{}, {kNopBits.bytes, kNopChunks}}};

const ZizHookSite ziz_native_hook_sites[] = {
    {"t.hit", rtprog::kHit, 5, 0, crc32_of(kHitContent, 5)},
    {"t.other", rtprog::kOther, 5, 0, crc32_of(kOtherDeclared, 5)},
    {nullptr, rtprog::kAnon, 0, 0, 0},
};
const uint32_t ziz_native_hook_site_count = 3;

const ZizRamView* const ziz_native_ram_views[1] = {nullptr};
const uint32_t ziz_native_ram_view_count = 0;

const char* const ziz_native_program_name = "runtime-test";
const char* const ziz_native_display_name = nullptr;
const uint8_t ziz_native_console = 0;
const uint32_t ziz_native_prg_hash = 0;
const uint32_t ziz_native_cart_hash = 0;
const uint32_t ziz_native_fds_bios_crc32 = 0;
const char* const ziz_native_fds_bios_path = nullptr;
const char* const ziz_native_fds_image_path = nullptr;
const char* const ziz_native_fds_hle = nullptr;
const char* const ziz_native_rom_sha256 = nullptr;

bool ziz_native_has(uint16_t address) { return ziz_native_has_in(VIEWS, address); }

void ziz_native_run() { ziz_native_run_in(VIEWS); }
