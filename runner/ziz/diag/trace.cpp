/*
 * Builds a running hash of what the processor does, with an optional text line for each step, and
 * hashes or prints whole memories. During a cycle, ziz_trace_access and ziz_trace_dma only note
 * what happened; ziz_trace_cycle_end then passes it to the hook, mixes it into the hash, writes
 * the line and clears the notes. Both must therefore be called before the end of their cycle.
 * Instructions are mixed in at once, so their place among the cycles affects the result.
 */
#include "diag/trace.h"

#include "machine/hw_bus.h"

uint8_t ziz_trace_enabled = 0;
uint64_t ziz_trace_hash = 0;
uint32_t ziz_trace_cycle = 0;
FILE* ziz_trace_file = nullptr;
ZizTraceCycleHook ziz_trace_cycle_hook = nullptr;

void ziz_trace_set_cycle_hook(ZizTraceCycleHook hook) {
    ziz_trace_cycle_hook = hook;
    hw_sched_invalidate();
}

namespace {

// State of the cycle in progress; cleared when it closes.
bool have_access = false;
uint16_t access_addr = 0;
uint8_t access_value = 0;
bool access_write = false;  // only meaningful while have_access is set
bool is_dma = false;
bool is_halt = false;

void clear_cycle() {
    have_access = false;
    access_addr = 0;
    access_value = 0;
    is_dma = false;
    is_halt = false;
}

constexpr int kFrameW = 256;
constexpr int kFrameH = 240;

// h = h * 131 + element, from 0.
template <typename T>
uint64_t poly(const T* data, size_t n) {
    uint64_t h = 0;
    for (size_t i = 0; i < n; ++i) h = h * 131 + data[i];
    return h;
}

void dump_rows(FILE* out, const char* label, const uint8_t* data, size_t n) {
    for (size_t off = 0; off < n; off += 32) {
        std::fprintf(out, "%s %04X:", label, static_cast<unsigned>(off));
        size_t end = off + 32 < n ? off + 32 : n;
        for (size_t i = off; i < end; ++i) std::fprintf(out, " %02X", data[i]);
        std::fputc('\n', out);
    }
}

}  // namespace

// Not symmetric in h and v, so the same values mixed in another order generally give another hash.
uint64_t ziz_trace_mix(uint64_t h, uint64_t v) {
    return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}

void ziz_trace_instruction(uint16_t pc, uint8_t a, uint8_t x, uint8_t y, uint8_t s, uint8_t p) {
    // The five registers fill bits 0 to 47 completely, which is why p needs a mixing step of its
    // own.
    uint64_t w = (1ull << 48) | (uint64_t(pc) << 32) | (uint64_t(a) << 24) | (uint64_t(x) << 16) |
                 (uint64_t(y) << 8) | s;
    ziz_trace_hash = ziz_trace_mix(ziz_trace_mix(ziz_trace_hash, w), p);
    if (ziz_trace_file)
        std::fprintf(ziz_trace_file, "%u INSN PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X\n", ziz_trace_cycle, pc,
                     a, x, y, s, p);
}

void ziz_trace_access(uint16_t address, uint8_t value, bool write) {
    // The first access of a cycle wins; later ones are ignored until the cycle is closed.
    if (have_access) return;
    have_access = true;
    access_addr = address;
    access_value = value;
    access_write = write;
}

void ziz_trace_dma(bool halt) {
    is_dma = true;
    is_halt = halt;
}

void ziz_trace_cycle_end(uint8_t last, uint8_t data_bus) {
    char kind = have_access ? (access_write ? 'W' : 'R') : '-';

    // Runs before the count goes up and the notes are cleared, so the record carries the number of
    // the cycle being closed.
    if (ziz_trace_cycle_hook) {
        ZizTraceCycle rec{ziz_trace_cycle, access_addr, access_value, data_bus, kind,
                          uint8_t(is_dma), uint8_t(is_halt), last};
        ziz_trace_cycle_hook(rec);
    }

    char ch;
    uint64_t w;
    // Each halted cycle mixes in the same word. The address shows up in the text line but doesn't
    // affect the hash.
    if (is_dma && is_halt) {
        ch = 'H';
        w = 2ull << 48;
    } else {
        // Adding 32 turns the letter into lower case for DMA, 'R' into 'r'; a DMA cycle without an
        // access turns '-' into 'M'.
        ch = is_dma ? char(kind + 32) : kind;
        w = (uint64_t(uint8_t(ch)) << 40) | (uint64_t(access_addr) << 16) | (uint64_t(access_value) << 8) |
            data_bus;
        // For DMA cycles last stays out of the hash, just as the line below leaves out its "done".
        if (!is_dma) w += uint64_t(last) << 48;
    }
    ziz_trace_hash = ziz_trace_mix(ziz_trace_hash, w);

    if (ziz_trace_file) {
        if (ch == 'H')
            std::fprintf(ziz_trace_file, "%u H (%04X)\n", ziz_trace_cycle, access_addr);
        else
            std::fprintf(ziz_trace_file, "%u %c %04X %02X db=%02X%s\n", ziz_trace_cycle, ch, access_addr,
                         access_value, data_bus, (last && !is_dma) ? " done" : "");
    }

    ++ziz_trace_cycle;
    clear_cycle();
}

void ziz_trace_reset() {
    ziz_trace_hash = 0;
    ziz_trace_cycle = 0;
    clear_cycle();
    access_write = false;
}

uint64_t ziz_mem_hash(uint64_t h, const uint8_t* ram, const uint8_t* ciram, size_t ciram_len,
                      const uint8_t* oam, const uint8_t* palette, const uint8_t* chr_ram, size_t chr_len,
                      const uint8_t* wram, size_t wram_len, const uint16_t* frame) {
    h = ziz_trace_mix(h, poly(ram, 2048));
    h = ziz_trace_mix(h, poly(ciram, ciram_len));

    // OAM and palette share one polynomial, 288 elements in all. Only the low six bits of a
    // palette entry count, so differences in the upper two don't change the hash.
    uint64_t p = poly(oam, 256);
    for (int i = 0; i < 32; ++i) p = p * 131 + (palette[i] & 0x3F);
    h = ziz_trace_mix(h, p);

    // A null pointer skips the whole mixing step, which gives a different hash from memory of
    // length 0.
    if (chr_ram) h = ziz_trace_mix(h, poly(chr_ram, chr_len));
    if (wram) h = ziz_trace_mix(h, poly(wram, wram_len));
    return ziz_trace_mix(h, poly(frame, size_t(kFrameW) * kFrameH));
}

void ziz_mem_dump(FILE* out, uint64_t cycles, const uint8_t* ram, const uint8_t* ciram, size_t ciram_len,
                  const uint8_t* oam, const uint8_t* palette, const uint8_t* chr_ram, size_t chr_len,
                  const uint8_t* wram, size_t wram_len, const uint16_t* frame) {
    std::fprintf(out, "cycles %llu\n", static_cast<unsigned long long>(cycles));
    dump_rows(out, "ram", ram, 2048);
    dump_rows(out, "ciram", ciram, ciram_len);
    dump_rows(out, "oam", oam, 256);

    uint8_t pal[32];
    // The same mask as in ziz_mem_hash, so the dump shows the palette values that were hashed.
    for (int i = 0; i < 32; ++i) pal[i] = palette[i] & 0x3F;
    dump_rows(out, "palette", pal, 32);

    if (chr_ram) dump_rows(out, "chr_ram", chr_ram, chr_len);
    if (wram) dump_rows(out, "wram", wram, wram_len);

    for (int y = 0; y < kFrameH; ++y) {
        std::fprintf(out, "frame %3d:", y);
        const uint16_t* line = frame + size_t(y) * kFrameW;
        for (int x = 0; x < kFrameW; ++x) std::fprintf(out, " %03X", line[x]);
        std::fputc('\n', out);
    }
}
