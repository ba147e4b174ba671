// The translator's model of a program: the PRG banks, the declared hook
// sites, the instruction starts decoded from the seeds, and the writers of
// the generated units.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "machine/cpu_opcodes.h"

namespace zizgen {

constexpr int kWindowSize = 0x1000;
constexpr int kLastStart = 0xFFC;  // no instruction starts in a window's last three bytes

// The opcode matrix is the machine's own (cpu_opcodes.h).
using Mode = CpuMode;
using Kind = CpuKind;
using OpInfo = CpuOp;

inline const OpInfo& op_info(uint8_t opcode) { return kCpuOps[opcode]; }

struct HookSite {
    std::string name;
    uint16_t address = 0;
    uint8_t length = 0;
    int bank = -1;    // bank whose bytes define the check; -1 = none declared
    int window = -1;  // CPU window of those bytes; -1 = the address's own
    uint32_t check = 0;
};

struct Descriptor {
    std::string program_name;
    std::string display_name;  // empty = none
    uint8_t console = 0;
    uint32_t fds_bios_crc32 = 0;
    std::string fds_bios_path, fds_image_path, fds_hle;  // empty = none
    uint32_t prg_hash = 0;
    uint32_t cart_hash = 0;
    uint32_t write_exit_floor = 0x8000;  // stores at or above this address leave the chunk
    std::string rom_sha256;              // hex digest of the whole image (rom.sha256)
    std::string rom_body_sha256;         // hex digest of the bytes after the header, as the launcher checks it
};

// One PRG bank as seen in one CPU window.
struct View {
    int bank = 0;
    int window = 0;
    std::bitset<kWindowSize> starts;
    std::bitset<kWindowSize> hook_checks;
};

class Program {
public:
    Program(std::vector<uint8_t> prg, Descriptor desc);

    int bank_count() const;  // 4 KB PRG banks of the image: the index has one row each
    uint8_t byte(int bank, uint16_t addr) const { return prg_[static_cast<size_t>(bank) * kWindowSize + (addr & 0xFFF)]; }

    // Declares a hook site; computes its check from the declared bank. False
    // with a message when the declaration cannot be honoured.
    bool add_hook(HookSite site, std::string* error);
    // Decodes from (bank, address) and everything reachable from it in the
    // same window. Seeds outside $8000-$FFFF or beyond the translatable
    // banks are ignored; returns whether the seed was taken.
    bool seed(int bank, uint16_t address);
    // Decodes one run straight forward from (bank, address): up to and
    // including the first RTS, RTI, JMP, JMP (indirect) or JAM; BRK goes on
    // two bytes further. Branch, JMP and JSR targets are not followed.
    bool run(int bank, uint16_t address);
    // A closed window takes no seeds but those given while it is being
    // closed (see seed_closed); miss-log seeds for it are refused.
    void close(int bank, int window) { closed_.insert(bank * 8 + window); }
    bool closed(int bank, int window) const { return closed_.count(bank * 8 + window) != 0; }
    // Seeds the hook sites and places their checks. Call after all seeds.
    void finish();

    const std::map<int, View>& views() const { return views_; }
    const std::vector<HookSite>& hooks() const { return hooks_; }
    const Descriptor& descriptor() const { return desc_; }
    size_t start_count() const;

    // The generated units: one per bank with translated code, and the index.
    std::string bank_unit(int bank) const;
    std::string index_unit() const;
    bool bank_has_code(int bank) const;

private:
    bool bytes_match(const HookSite& site, int bank) const;
    View& view(int bank, int window);
    std::string chunk(const View& v, int quarter) const;

    std::vector<uint8_t> prg_;
    Descriptor desc_;
    std::vector<HookSite> hooks_;
    std::map<int, View> views_;  // key bank * 8 + window
    std::set<int> closed_;       // key bank * 8 + window
};

uint32_t crc32(const uint8_t* data, size_t length);

// printf into a string (up to 1 KB).
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zizgen
