// iNES / NES 2.0 image loader: header decoding, per-board defaults, known-dump
// corrections, acceptance checks and the commit into hw_cart.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cart/cart_load_internal.h"
#include "cart/hw_cart.h"
#include "files/crc32.h"

namespace {

constexpr uint32_t kKiB = 1024;
// Caps only the exponent form of a ROM size. The plain form tops out at 0xEFF units of 16 KB,
// 61424 KB, which is already below 64 MB.
constexpr uint64_t kMaxRom = 64ull * 1024 * 1024;

// A PRG or CHR ROM size from its low byte and the NES 2.0 high nibble.
bool rom_size(uint8_t low, uint8_t nibble, uint32_t unit, bool nes2, uint32_t& out) {
    // An iNES 1 header never takes this branch, so whatever its byte 9 holds cannot change the
    // size.
    if (nes2 && nibble == 0xF) {
        // EEEEEEMM: (2 * MM + 1) << EEEEEE.
        if (low >= 0x6C) return false;
        // 0x39 has EEEEEE 14 and MM 1, giving 3 << 14 = 49152 bytes. The check above keeps the
        // exponent at 26 or less, so the shift stays well inside 64 bits.
        uint64_t size = (2ull * (low & 3) + 1) << (low >> 2);
        // 0x68 gives exactly 64 MB and passes; 0x69 gives 3 << 26, 192 MB, and is refused.
        if (size > kMaxRom) return false;
        out = static_cast<uint32_t>(size);
        return true;
    }
    // Low byte 0x20 with nibble 1 gives 0x120 = 288 units, or 4608 KB of PRG. The nibble is at
    // most 0xE here, so the product fits in 32 bits.
    uint32_t units = low | (nes2 ? static_cast<uint32_t>(nibble) << 8 : 0u);
    out = units * unit;
    return true;
}

// A shift of 0 means no RAM, not 64 bytes; 7 gives 64 << 7 = 8192, and 15, the largest nibble,
// gives 2 MB.
uint32_t ram_from_shift(uint8_t shift) { return shift ? 64u << shift : 0u; }

bool one_of(uint32_t v, std::initializer_list<uint32_t> list) {
    for (uint32_t x : list)
        if (x == v) return true;
    return false;
}

// Cartridge RAM an iNES 1 board has when byte 8 is 0.
uint32_t ines1_ram_default(uint32_t mapper, bool battery, uint8_t byte5) {
    if (mapper == 1 || mapper == 155) return 32768;
    if (one_of(mapper, {4, 68, 69, 118, 10, 21, 23, 24, 25, 26, 73, 85})) return 8192;
    if (one_of(mapper, {18, 19, 210, 206})) return battery ? 8192 : 0;
    // byte5 counts 8 KB CHR ROM units, so this board gets PRG RAM only when it has more than 8 KB
    // of CHR ROM.
    if (mapper == 34) return byte5 > 1 ? 8192 : 0;
    return 0;
}

// Needs mapper and battery already decoded and the RAM sizes still zero: it sets just one of
// prg_ram_size and prg_nvram_size and leaves the other alone.
void ines1_defaults(ZizCartHeader& h, uint8_t byte5, uint8_t byte8) {
    const uint32_t m = h.mapper;
    const bool battery = h.battery != 0;
    uint32_t amount;
    // The battery bit decides which kind of RAM the amount becomes, except on mappers 16, 153, 157
    // and 159, which store it as non-volatile whatever the bit says.
    bool nvram = battery;
    switch (m) {
    case 16:
        amount = battery ? 256 : 0;
        nvram = true;
        break;
    case 153:
        amount = 8192;
        nvram = true;
        break;
    case 157:
        amount = battery ? 128 : 0;
        nvram = true;
        break;
    case 159:
        amount = 128;
        nvram = true;
        break;
    case 80:
    case 207:
        amount = 128;
        break;
    case 82:
        amount = 5120;
        break;
    case 5:
        // Byte 8 counts 8 KB units, so 2 gives 16384 bytes; 0 falls back to 64 KB.
        amount = byte8 ? byte8 * 8 * kKiB : 65536;
        break;
    default:
        amount = byte8 ? byte8 * 8 * kKiB : ines1_ram_default(m, battery, byte5);
        // Overrides even a nonzero byte 8. Without a battery ziz_ines_describe turns submapper 0
        // into 2, and board_accepts wants no PRG RAM there.
        if (m == 210 && !battery) amount = 0;
        break;
    }
    if (nvram)
        h.prg_nvram_size = amount;
    else
        h.prg_ram_size = amount;

    if (byte5 == 0) h.chr_ram_size = m == 13 ? 16 * kKiB : m == 96 ? 32 * kKiB : 8 * kKiB;
    // These two boards carry CHR RAM beside their CHR ROM, so they get it even when byte5 is
    // nonzero.
    if (m == 77 || m == 119) h.chr_ram_size = 8 * kKiB;
    // board_accepts refuses mapper 77 unless this flag is set.
    if (m == 77) h.four_screen = 1;
}

// Per-board limits. prg_ram and chr are the totals the table speaks of.
bool board_accepts(const ZizCartHeader& h) {
    const uint32_t sub = h.submapper;
    const bool four = h.four_screen != 0;
    const uint64_t prg_rom = h.prg_rom_size;
    const uint64_t chr_rom = h.chr_rom_size;
    const uint64_t prg_ram = uint64_t(h.prg_ram_size) + h.prg_nvram_size;
    const uint64_t chr = chr_rom + h.chr_ram_size + h.chr_nvram_size;

    switch (h.mapper) {
    case 1:
    case 155:
        if (four || chr > 128 * kKiB || prg_rom > 512 * kKiB || prg_ram > 32 * kKiB) return false;
        if (prg_rom > 256 * kKiB && chr > 8 * kKiB) return false;
        // Only NES 2.0 sizes are held to this. An iNES 1 image of mapper 1 gets 32 KB of RAM by
        // default, so the rule would turn away each one with more than 8 KB of CHR.
        if (h.nes2 && prg_ram > 8 * kKiB && chr > 8 * kKiB && !(prg_ram == 16 * kKiB && chr <= 64 * kKiB)) return false;
        switch (sub) {
        case 0:
        case 3:
        case 7:
            return true;
        case 1:
            return prg_rom == 512 * kKiB && chr == 8 * kKiB && prg_ram == 8 * kKiB;
        case 2:
            return prg_rom <= 256 * kKiB && chr == 8 * kKiB && prg_ram == 16 * kKiB;
        case 4:
            return chr == 8 * kKiB && prg_ram == 32 * kKiB;
        case 5:
            return prg_rom == 32 * kKiB;
        default:
            return false;
        }
    case 2:
    case 3:
    case 7:
    case 21:
    case 34:
    case 85:
        return sub < 3;
    case 5: {
        if (sub != 0 || four || prg_rom > 1024 * kKiB || chr_rom > 1024 * kKiB) return false;
        // With both kinds present each is checked alone: 8 KB plus 32 KB passes, though their 40
        // KB total is not in the list below.
        if (h.prg_ram_size && h.prg_nvram_size) {
            auto ok = [](uint32_t v) { return v == 8 * kKiB || v == 32 * kKiB; };
            return ok(h.prg_ram_size) && ok(h.prg_nvram_size);
        }
        return one_of(static_cast<uint32_t>(prg_ram), {0, 8 * kKiB, 16 * kKiB, 32 * kKiB, 64 * kKiB, 128 * kKiB});
    }
    case 16:
        if (sub != 0 && sub != 4 && sub != 5) return false;
        if (h.prg_ram_size != 0) return false;
        // The non-volatile RAM is the 256-byte EEPROM; submapper 4 must have none.
        if (h.prg_nvram_size != 0 && (h.prg_nvram_size != 256 || sub == 4)) return false;
        return prg_rom <= 256 * kKiB && chr_rom <= 256 * kKiB;
    case 18:
    case 80:
    case 82:
    case 207:
    case 552:
        return sub == 0 && !four && prg_ram <= 8 * kKiB;
    case 19:
        return chr_rom != 0 && sub <= 5 && !four && prg_ram <= 8 * kKiB && !(sub == 1 && prg_ram != 0);
    case 20:
        return false;
    case 23:
    case 25:
        return sub < 4;
    case 32:
        return sub < 2 && !four;
    case 40:
        return sub == 0 && chr_rom <= 8 * kKiB && prg_rom == 64 * kKiB && prg_ram == 0 && !four;
    case 68:
        return sub == 0 && !four && chr_rom != 0 && prg_ram <= 8 * kKiB;
    case 71:
    case 206:
    case 232:
        return sub < 2;
    case 77:
        return sub == 0 && four && h.chr_nvram_size == 0 && h.chr_ram_size == 8 * kKiB && chr_rom >= 1 &&
               chr_rom <= 32 * kKiB && prg_rom <= 512 * kKiB;
    case 78:
        // Submapper 3 is also what ziz_ines_describe makes of an iNES 1 four-screen bit, which it
        // clears so that this test passes.
        return sub <= 3 && sub != 2 && !four;
    case 96:
        return chr_rom == 0 && h.chr_ram_size == 32 * kKiB && sub == 0 && prg_rom <= 128 * kKiB;
    case 118:
        return sub == 0 && !four;
    case 119:
        return sub == 0 && !four && h.chr_ram_size == 8 * kKiB && h.chr_nvram_size == 0 && chr_rom >= 1 &&
               chr_rom <= 64 * kKiB;
    case 153:
        return chr_rom == 0 && h.chr_nvram_size == 0 && h.chr_ram_size == 8 * kKiB && h.prg_nvram_size == 8 * kKiB &&
               h.prg_ram_size == 0 && sub == 0 && prg_rom <= 512 * kKiB;
    case 157:
        return h.prg_ram_size == 0 && sub == 0 && (h.prg_nvram_size == 0 || h.prg_nvram_size == 128) &&
               h.chr_ram_size == 8 * kKiB && chr_rom == 0 && h.chr_nvram_size == 0 && prg_rom <= 256 * kKiB;
    case 159:
        return h.prg_nvram_size == 128 && h.prg_ram_size == 0 && sub == 0 && prg_rom <= 256 * kKiB &&
               chr_rom <= 256 * kKiB;
    case 185:
        return chr_rom == 8 * kKiB && (sub == 0 || (sub >= 4 && sub <= 7)) && prg_rom <= 32 * kKiB && prg_ram == 0;
    case 210:
        if (chr_rom == 0 || four) return false;
        if (sub == 1) return prg_ram <= 8 * kKiB;
        if (sub == 2) return prg_ram == 0;
        // Submapper 0 ends here too, so it has to be resolved to 1 or 2 beforehand.
        return false;
    default:
        // A mapper without a case of its own has no size limits here, but a nonzero submapper is
        // refused.
        return sub == 0;
    }
}

// 40960 gives 65536, an exact power of two is returned unchanged, and 0 gives 1.
uint64_t pow2_at_least(uint64_t n) {
    uint64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// The whole struct is zeroed first, padding included, then the data bytes go to 0xFF, the erased
// state. Both bus lines start high, which is idle on a two-wire bus.
void eeprom_erase(ZizEeprom& e, uint16_t size) {
    std::memset(&e, 0, sizeof e);
    std::memset(e.data, 0xFF, sizeof e.data);
    e.size = size;
    e.scl = 1;
    e.sda = 1;
}

}  // namespace

bool ziz_ines_read_header(const uint8_t* data, size_t size, ZizInesInfo& out) {
    // Cleared before any check, so a failed call leaves no fields from an earlier image.
    out = ZizInesInfo{};
    if (!data || size < 16) return false;
    if (data[0] != 'N' || data[1] != 'E' || data[2] != 'S' || data[3] != 0x1A) return false;

    ZizCartHeader& h = out.header;
    // Bits 2-3 of byte 7 must be exactly binary 10; the other three patterns are read as iNES 1.
    const bool nes2 = (data[7] & 0x0C) == 0x08;
    h.nes2 = nes2;
    // Mapper 552 is 0x228: 8 from the top of byte 6, 2 from the top of byte 7 and 2 from the
    // bottom of byte 8.
    h.mapper = static_cast<uint16_t>((data[7] & 0xF0) | (data[6] >> 4) | (nes2 ? (data[8] & 0x0F) << 8 : 0));
    h.submapper = nes2 ? data[8] >> 4 : 0;
    h.timing = nes2 ? data[12] & 3 : 0;
    h.vertical = data[6] & 1;
    h.battery = (data[6] >> 1) & 1;
    h.trainer = (data[6] >> 2) & 1;
    h.four_screen = (data[6] >> 3) & 1;
    h.header_len = h.trainer ? 528 : 16;
    out.console = data[7] & 3;

    if (!rom_size(data[4], data[9] & 0x0F, 16 * kKiB, nes2, h.prg_rom_size)) return false;
    if (!rom_size(data[5], data[9] >> 4, 8 * kKiB, nes2, h.chr_rom_size)) return false;

    if (nes2) {
        h.prg_ram_size = ram_from_shift(data[10] & 0x0F);
        h.prg_nvram_size = ram_from_shift(data[10] >> 4);
        h.chr_ram_size = ram_from_shift(data[11] & 0x0F);
        h.chr_nvram_size = ram_from_shift(data[11] >> 4);
    } else {
        // Runs last because it reads the mapper and battery decoded above.
        ines1_defaults(h, data[5], data[8]);
    }
    return true;
}

const ZizKnownDump* ziz_known_dump_find(const ZizKnownDump* dumps, size_t dump_count, uint32_t crc,
                                        uint32_t header_mapper) {
    if (!dumps) return nullptr;
    for (size_t i = 0; i < dump_count; ++i) {
        const ZizKnownDump& row = dumps[i];
        // Accepting the row's own mapper as well lets an image whose header already has the right
        // number still get the row's other corrections.
        if (row.crc == crc && (row.header_mapper == header_mapper || row.mapper == header_mapper)) return &row;
    }
    return nullptr;
}

bool ziz_ines_describe(const uint8_t* data, size_t size, const ZizKnownDump* dumps, size_t dump_count,
                       ZizInesInfo& out) {
    if (!ziz_ines_read_header(data, size, out)) return false;
    ZizCartHeader& h = out.header;

    // The exponent form can describe a few bytes of PRG. Anything that rounds below 4 KB would
    // leave the loader with zero 4 KB banks.
    if (h.prg_rom_size < 4 * kKiB) return false;
    // 32 KB of PRG and 8 KB of CHR need 16 + 32768 + 8192 = 40976 bytes. Extra bytes at the end
    // are allowed.
    const uint64_t need = h.header_len + uint64_t(h.prg_rom_size) + h.chr_rom_size;
    if (uint64_t(size) < need) return false;

    // NES 2.0 fields are kept as given, except where mapper 185 or 210 leaves its submapper at 0.
    const bool look_up = !h.nes2 || ((h.mapper == 185 || h.mapper == 210) && h.submapper == 0);
    if (look_up && dumps && dump_count) {
        const uint8_t* rom = data + h.header_len;
        uint32_t crc = nes_crc32(0, rom, h.prg_rom_size);
        // Feeding the PRG result back in makes one CRC over PRG then CHR; the header and trainer
        // stay out of it.
        crc = nes_crc32(crc, rom + h.prg_rom_size, h.chr_rom_size);
        out.match = ziz_known_dump_find(dumps, dump_count, crc, h.mapper);
    }

    // A match returns before the fixes below, so a row must hold final values: a mapper 210 row
    // with submapper 0 would fail board_accepts.
    if (const ZizKnownDump* row = out.match) {
        h.mapper = row->mapper;
        h.submapper = row->submapper;
        if (row->mirroring) h.vertical = row->mirroring == 2;
        if (row->sizes == 1) {
            h.prg_ram_size = row->prg_ram;
            h.prg_nvram_size = row->prg_nvram;
            h.battery = row->prg_nvram != 0;
        }
        h.four_screen = 0;
        return true;
    }

    if (h.mapper == 78 && !h.nes2 && h.four_screen) {
        h.submapper = 3;
        h.four_screen = 0;
    }
    // ines1_defaults has already given such boards a size, so this fills in NES 2.0 headers that
    // declare no RAM.
    if (one_of(h.mapper, {80, 82, 207, 552}) && h.prg_ram_size == 0 && h.prg_nvram_size == 0)
        h.prg_ram_size = (h.mapper == 82 || h.mapper == 552) ? 5120 : 128;
    if (h.mapper == 210 && h.submapper == 0) h.submapper = h.battery ? 1 : 2;
    return true;
}

bool ziz_ines_acceptable(const ZizInesInfo& info) {
    const ZizCartHeader& h = info.header;
    if (info.console != 0) return false;
    if (h.nes2 && h.timing != 0 && h.timing != 2) return false;
    if (uint64_t(h.prg_ram_size) + h.prg_nvram_size > 128 * kKiB) return false;
    const uint64_t chr_ram = uint64_t(h.chr_ram_size) + h.chr_nvram_size;
    if (chr_ram > 1024 * kKiB) return false;
    // Elsewhere a board has either CHR ROM or CHR RAM: the comparison is true, and the image
    // refused, when both are present or both missing.
    if (h.mapper != 77 && h.mapper != 119 && (h.chr_rom_size != 0) == (chr_ram != 0)) return false;
    return board_accepts(h);
}

// Each failure returns before the commit, so a refused image leaves the cartridge in hw_cart as it
// was.
bool ziz_load_ines_with(const uint8_t* data, size_t size, const ZizKnownDump* dumps, size_t dump_count) {
    ZizInesInfo info;
    if (!ziz_ines_describe(data, size, dumps, dump_count, info)) return false;
    const ZizCartHeader& h = info.header;
    if (!hw_cart_supports(h.mapper) || !ziz_ines_acceptable(info)) return false;

    // PRG ROM in a zero-filled power-of-two buffer.
    const uint64_t prg_size = pow2_at_least(h.prg_rom_size);
    // CHR ROM (or RAM) likewise, at least 4 KB, with a ROM board's CHR RAM
    // appended behind it.
    const bool chr_is_ram = h.chr_rom_size == 0;
    const uint64_t chr_n = chr_is_ram ? uint64_t(h.chr_ram_size) + h.chr_nvram_size : h.chr_rom_size;
    // 2 KB of CHR RAM still gets a 4096-byte buffer, hence four 1 KB banks.
    const uint64_t chr_round = pow2_at_least(chr_n > 4096 ? chr_n : 4096);
    const uint64_t chr_extra = chr_is_ram ? 0 : h.chr_ram_size;

    uint8_t* prg = static_cast<uint8_t*>(std::calloc(prg_size, 1));
    uint8_t* chr = static_cast<uint8_t*>(std::calloc(chr_round + chr_extra, 1));
    if (!prg || !chr) {
        std::free(prg);
        std::free(chr);
        return false;
    }
    const uint8_t* rom = data + h.header_len;
    std::memcpy(prg, rom, h.prg_rom_size);
    if (h.chr_rom_size) std::memcpy(chr, rom + h.prg_rom_size, h.chr_rom_size);

    // Commit.
    ZizCart& c = hw_cart;
    std::free(c.prg_data);
    std::free(c.chr_data);
    // Clears from chr_is_ram to the end of the record. The six members ahead of it are assigned
    // one by one below; a new member placed there needs its own assignment.
    std::memset(&c.chr_is_ram, 0, sizeof(ZizCart) - offsetof(ZizCart, chr_is_ram));
    c.prg_data = prg;
    // The length is the real ROM size while the bank count covers the padded buffer: 40 KB of PRG
    // gives 40960 and 16 banks.
    c.prg_len = h.prg_rom_size;
    c.prg_banks4k = static_cast<uint32_t>(prg_size / 4096);
    c.chr_data = chr;
    c.chr_len = static_cast<uint32_t>(chr_n);
    c.chr_banks1k = static_cast<uint32_t>(chr_round / 1024);
    c.chr_is_ram = chr_is_ram;
    if (chr_extra) {
        // 64 KB of CHR ROM with 8 KB of RAM puts the RAM at offset 65536, outside the range
        // chr_banks1k counts.
        c.chr_ram_off = static_cast<uint32_t>(chr_round);
        c.chr_ram_len = h.chr_ram_size;
    } else {
        c.chr_ram_off = 0;
        c.chr_ram_len = chr_is_ram ? static_cast<uint32_t>(chr_n) : 0;
    }
    c.header = h;
    c.mapper = h.mapper;
    c.mirroring = h.vertical ? 1 : 0;
    c.wram_size = h.prg_ram_size + h.prg_nvram_size;

    // The cast could lose bits of a large size, but the value is used only for mappers 16, 157 and
    // 159, where board_accepts allows 256 bytes at most.
    const uint16_t nvram = static_cast<uint16_t>(h.prg_nvram_size);
    // Mapper 157 has a fixed 256-byte chip here and its optional 128-byte one in the second slot.
    // Other boards get size 0.
    eeprom_erase(c.eeprom[0], h.mapper == 157 ? 256 : (h.mapper == 16 || h.mapper == 159) ? nvram : 0);
    eeprom_erase(c.eeprom[1], h.mapper == 157 ? nvram : 0);
    if (h.mapper == 153) std::memset(c.wram, 0xFF, 8 * kKiB);

    // Comes last, once the memories, header and EEPROMs it starts from are in place.
    hw_cart_power_on();
    return true;
}

bool ziz_load_ines(const uint8_t* data, size_t size) {
    return ziz_load_ines_with(data, size, nes_known_dumps, nes_known_dumps_count);
}

// Runs the description stage only: hw_cart is untouched, and true does not mean the image would
// load. On failure both outputs keep their old values.
bool ziz_ines_peek(const uint8_t* data, size_t size, ZizCartHeader& header, uint8_t& console) {
    ZizInesInfo info;
    if (!ziz_ines_describe(data, size, nes_known_dumps, nes_known_dumps_count, info)) return false;
    header = info.header;
    console = info.console;
    return true;
}
