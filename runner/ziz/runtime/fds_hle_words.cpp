// Fast-load words, the disk-ID anchor and the disk-header test.
#include "runtime/fds_hle_words.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "cart/fds.h"
#include "machine/machine.h"
#include "runtime/fds_bios.h"

namespace {

// Turns option text into an auto-swap and fast-load pair, and works out where the BIOS checks disk
// IDs. The parser cuts the text at separators, folds each word and applies it to the pair through
// a table. The anchor lookup starts from the BIOS CRC or the side file and then compares with live
// machine memory, so the BIOS must already be mapped when hle_anchor is called.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == '+' || c == ','; }

// The word as compared: lower case, '_' read as '-'.
std::string folded(const char* begin, const char* end) {
    std::string word;
    for (const char* p = begin; p < end; ++p) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        word.push_back(c == '_' ? '-' : c);
    }
    return word;
}

bool apply_word(const std::string& word, ZizHlePair* pair) {
    struct Word {
        const char* text;
        // -2 differs from the pair's own -1: it keeps what an earlier word set, so
        // "all,no-fast-load" ends as swap 1, fast 0.
        int8_t swap;  // -2 leaves the member alone
        int8_t fast;
    };
    static const Word kWords[] = {
        {"all", 1, 1},          {"on", 1, 1},          {"none", 0, 0},          {"off", 0, 0},
        {"auto-swap", 1, -2},   {"no-auto-swap", 0, -2}, {"fast-load", -2, 1}, {"no-fast-load", -2, 0},
    };
    for (const Word& w : kWords) {
        if (word != w.text) continue;
        if (w.swap != -2) pair->auto_swap = w.swap;
        if (w.fast != -2) pair->fast_load = w.fast;
        return true;
    }
    return false;
}

}  // namespace

// Words apply from left to right and later ones win. On failure the pair keeps what the words
// before the bad one set.
bool nes_fds_hle_parse(const char* text, ZizHlePair* pair, const char** bad_word) {
    *pair = ZizHlePair{};
    if (!text) return true;
    const char* p = text;
    while (*p) {
        while (*p && is_separator(*p)) ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && !is_separator(*p)) ++p;
        if (!apply_word(folded(start, p), pair)) {
            // Points into the caller's text and runs on to its end, not just to the end of the
            // word.
            if (bad_word) *bad_word = start;
            return false;
        }
    }
    return true;
}

ZizHleAnchor hle_anchor(const char* bios_path, uint32_t bios_crc32) {
    ZizHleAnchor a;
    if (bios_crc32 == kZizFdsStandardBiosCrc32) {
        // The standard BIOS calls its disk-ID comparison with JSR $E6E3.
        a.anchor = 0xE445;
        a.id_ptr = 0x00;
        a.expected_count = 3;
        a.expected[0] = 0x20;
        a.expected[1] = 0xE3;
        a.expected[2] = 0xE6;
    } else if (bios_path && *bios_path) {
        const ZizBiosSideKeys keys = ziz_fds_bios_side_keys(bios_path);
        if (keys.has_id_check) a.anchor = static_cast<uint16_t>(keys.hle_id_check);
        if (keys.has_id_pointer) a.id_ptr = static_cast<uint8_t>(keys.hle_id_pointer);
        if (a.anchor != 0) {
            // For another BIOS the call's target is unknown, so just the JSR opcode is compared.
            a.expected_count = 1;
            a.expected[0] = 0x20;  // JSR
        }
    }
    // The sum is done in int, so it cannot wrap at 16 bits. An anchor left at 0 fails here, before
    // its zero count matters.
    bool usable = a.anchor >= 0xE000 && a.anchor + a.expected_count - 1 <= 0xFFFF;
    for (unsigned i = 0; usable && i < a.expected_count; ++i) {
        uint8_t byte = 0;
        usable = ziz_debug_peek(static_cast<uint16_t>(a.anchor + i), &byte) && byte == a.expected[i];
    }
    // Clears id_ptr as well, so a side file that gives a pointer without a usable anchor yields
    // nothing.
    if (!usable) a = ZizHleAnchor{};
    return a;
}

bool nes_fds_hle_block1(const uint8_t* stream, size_t length, uint8_t* header) {
    // Offset 0 means no header was found. A non-null header needs room for 56 bytes.
    const size_t block = fds_block1_offset(stream, length);
    if (block == 0) return false;
    if (header) std::memcpy(header, stream + block, kZizFdsDiskHeaderSize);
    return true;
}
