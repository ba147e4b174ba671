// Coverage: which instruction starts are translated, and where the hook
// checks go.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "gen_program.h"

namespace zizgen {

// Reflected CRC-32, worked out bit by bit without a table. Zero bytes give 0, the same value
// add_hook stores for a site of length 0.
uint32_t crc32(const uint8_t* data, size_t length) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        c ^= data[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

Program::Program(std::vector<uint8_t> prg, Descriptor desc) : prg_(std::move(prg)), desc_(std::move(desc)) {}

int Program::bank_count() const {
    // The division drops a trailing partial bank, so a bank number below this count has all its
    // 4096 bytes.
    return static_cast<int>(prg_.size() / kWindowSize);
}

size_t Program::start_count() const {
    size_t n = 0;
    for (const auto& [key, v] : views_) n += v.starts.count();
    return n;
}

// Creates the view on first use, so callers check bank and address beforehand. Windows run from 0
// to 7, which keeps the keys distinct: bank 2, window 3 is 19. The reference stays valid while
// other views are added, as std::map does not move its elements.
View& Program::view(int bank, int window) {
    View& v = views_[bank * 8 + window];
    v.bank = bank;
    v.window = window;
    return v;
}

// A length over 16 would overrun the buffer and counts as no match; length 0 has nothing to
// compare and matches any bank.
bool Program::bytes_match(const HookSite& site, int bank) const {
    if (site.length > 16) return false;
    if (site.length == 0) return true;
    uint8_t bytes[16];
    for (int i = 0; i < site.length; ++i) bytes[i] = byte(bank, static_cast<uint16_t>(site.address + i));
    return crc32(bytes, site.length) == site.check;
}

bool Program::add_hook(HookSite site, std::string* error) {
    char msg[256];
    if (site.length > 16) {
        std::snprintf(msg, sizeof msg, "hook %s: length %u is over 16", site.name.c_str(), site.length);
        *error = msg;
        return false;
    }
    // Bits 12 to 14 of the address give the window: $9ABC >> 12 is 9, and 9 & 7 is 1. A window of
    // -1 skips this test.
    if (site.window >= 0 && (site.address < 0x8000 || site.window != ((site.address >> 12) & 7))) {
        std::snprintf(msg, sizeof msg, "hook %s: $%04X does not lie in window %d", site.name.c_str(), site.address,
                      site.window);
        *error = msg;
        return false;
    }
    if (site.length > 0) {
        if (site.bank < 0 || site.bank >= bank_count()) {
            std::snprintf(msg, sizeof msg, "hook %s: bank %d is not a PRG bank of this image", site.name.c_str(),
                          site.bank);
            *error = msg;
            return false;
        }
        // The bytes may end at the window's edge but not pass it: $8FF8 with length 8 is accepted,
        // with length 9 refused. Beyond the edge byte() would wrap to the start of the same bank.
        if (site.address < 0x8000 || (site.address & 0xFFF) + site.length > kWindowSize) {
            std::snprintf(msg, sizeof msg, "hook %s: $%04X+%u does not lie in one ROM window", site.name.c_str(),
                          site.address, site.length);
            *error = msg;
            return false;
        }
        uint8_t bytes[16];
        for (int i = 0; i < site.length; ++i) bytes[i] = byte(site.bank, static_cast<uint16_t>(site.address + i));
        site.check = crc32(bytes, site.length);
    } else {
        site.check = 0;
    }
    hooks_.push_back(std::move(site));
    return true;
}

// Works through a stack of addresses, with the starts bitset as the visited set, so loops in the
// code end. True means bank and address were in range, even if nothing new was decoded.
bool Program::seed(int bank, uint16_t address) {
    if (address < 0x8000 || bank < 0 || bank >= bank_count()) return false;
    const int window = (address >> 12) & 7;
    View& v = view(bank, window);
    const uint16_t base = static_cast<uint16_t>(0x8000 + window * kWindowSize);
    std::vector<uint16_t> work{address};
    while (!work.empty()) {
        const uint16_t pc = work.back();
        work.pop_back();
        const int off = pc - base;
        // Drops targets in other windows. The limit also keeps both operand bytes, read below for
        // every opcode, inside the bank.
        if (off < 0 || off >= kWindowSize || off > kLastStart || v.starts[off]) continue;
        v.starts[off] = true;
        const uint8_t opcode = byte(bank, pc);
        const OpInfo& op = op_info(opcode);
        const uint16_t next = static_cast<uint16_t>(pc + op.length);
        const uint16_t ab = static_cast<uint16_t>(byte(bank, static_cast<uint16_t>(pc + 1)) |
                                                  byte(bank, static_cast<uint16_t>(pc + 2)) << 8);
        switch (op.kind) {
            case Kind::RTS:
            case Kind::RTI:
            // The target of an indirect jump lies in memory at run time, so the path ends here.
            case Kind::JMPI:
            case Kind::JAM: break;
            case Kind::JMP: work.push_back(ab); break;
            case Kind::JSR:
                work.push_back(ab);
                work.push_back(next);
                break;
            case Kind::BRK: work.push_back(static_cast<uint16_t>(pc + 2)); break;
            case Kind::BRANCH: {
                // The operand is signed and counts from the following instruction: $FB at $9010 is
                // -5 and leads to $900D.
                const int8_t rel = static_cast<int8_t>(byte(bank, static_cast<uint16_t>(pc + 1)));
                work.push_back(static_cast<uint16_t>(pc + 2 + rel));
                work.push_back(next);
                break;
            }
            default: work.push_back(next); break;
        }
    }
    return true;
}

bool Program::run(int bank, uint16_t address) {
    if (address < 0x8000 || bank < 0 || bank >= bank_count()) return false;
    const int window = (address >> 12) & 7;
    View& v = view(bank, window);
    const int base = 0x8000 + window * kWindowSize;
    // Existing marks do not stop a run. A later seed() does stop at starts marked here, and so
    // does not follow the branches among them.
    for (int pc = address; pc - base <= kLastStart && pc - base < kWindowSize;) {
        v.starts[pc - base] = true;
        const OpInfo& op = op_info(byte(bank, static_cast<uint16_t>(pc)));
        if (op.kind == Kind::RTS || op.kind == Kind::RTI || op.kind == Kind::JMP || op.kind == Kind::JMPI ||
            op.kind == Kind::JAM)
            break;
        pc += op.kind == Kind::BRK ? 2 : op.length;
    }
    return true;
}

void Program::finish() {
    for (const HookSite& h : hooks_) {
        if (h.address < 0x8000 || h.length > 16) continue;
        if (h.length == 0) {
            if (h.bank >= 0) seed(h.bank, h.address);
        } else {
            // Identical code can sit in several banks, so each bank whose bytes match is seeded at
            // the hook's address.
            for (int b = 0; b < bank_count(); ++b)
                if (bytes_match(h, b)) seed(b, h.address);
        }
    }
    // Runs after all hooks are seeded, because seeding can add both views and starts. A check
    // needs a decoded start at the hook's offset as well as matching bytes.
    for (auto& [key, v] : views_) {
        for (const HookSite& h : hooks_) {
            if (h.address < 0x8000 || ((h.address >> 12) & 7) != v.window) continue;
            const int off = h.address & 0xFFF;
            if (v.starts[off] && bytes_match(h, v.bank)) v.hook_checks[off] = true;
        }
    }
}

bool Program::bank_has_code(int bank) const {
    // A view may exist without starts, for example after a seed at $8FFD, so its presence alone
    // proves nothing.
    for (const auto& [key, v] : views_)
        if (v.bank == bank && v.starts.any()) return true;
    return false;
}

std::string fmt(const char* f, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

}  // namespace zizgen
