// make_standin: writes a stand-in image for the game's build pipeline test,
// and the coverage that the game's seeds must produce on it.
//
//   make_standin --game DIR --image FILE --expected FILE [--refused FILE]
//
// DIR is the game's data folder (game.toml, seeds/, expected/fingerprint.toml).
// The image is a 128 KB PRG / 8 KB CHR MMC3 cartridge of our own filler code:
// every seeded address, hook site and jump-table target holds a short
// routine, the fingerprint's JMPs stand where it says, the reset code ends
// in its JMP, a main loop calls every routine once a frame through small
// dispatchers, and the interrupt handler counts frames. It does nothing
// meaningful and is not the game.
//
// The coverage file states, for every window, the instruction starts that
// the seeds reach: the stand-in knows every instruction it laid down and
// which routine reaches which, so these counts come from the layout, not
// from decoding the image. Three planted routines check the seeding rules:
// one reached by JSR from a root (present: roots follow calls), one reached
// by JSR from a run start (absent: runs do not follow calls, and the
// window's miss-log addresses are refused), and one reached only through
// JMP (indirect) in a window of named entries (present only through the
// miss log of the interpreted seeding run).
//
// The game's mode table's standard bytes stand at their PRG offsets, as in
// the game, so the game layer's restore of them changes nothing.
//
// --refused writes a copy with one jump-table slot pointing elsewhere, which
// the fingerprint must refuse.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game_layer.h"

namespace {

constexpr int kBanks = 32;  // 4 KB PRG banks
constexpr int kBank = 0x1000;
constexpr int kLastStart = 0xFFC;  // no instruction starts in a window's last three bytes

// Zero-page and RAM the code uses.
constexpr uint8_t kZpPad = 0x10;     // controller bits
constexpr uint8_t kZpFrames = 0x11;  // counted by the interrupt handler
constexpr uint16_t kJumpVector = 0x02F0;

[[noreturn]] void die(const std::string& msg) {
    std::fprintf(stderr, "make_standin: %s\n", msg.c_str());
    std::exit(1);
}

std::string hex4(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
    return b;
}

// ---- The game's data --------------------------------------------------------

struct Hook {
    std::string name;
    int address = 0, length = 0, bank = 0;
};

struct Jmp {
    int bank = 0, address = 0, target = 0;
};

// "[[row]]" blocks of "key = value" lines; values are integers or strings.
std::vector<std::map<std::string, std::string>> toml_rows(const std::string& path, const std::string& row) {
    std::ifstream f(path);
    if (!f) die("cannot read " + path);
    std::vector<std::map<std::string, std::string>> out;
    std::string line;
    bool in = false;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            in = line == "[[" + row + "]]";
            if (in) out.emplace_back();
            continue;
        }
        const size_t eq = line.find(" = ");
        if (in && eq != std::string::npos) out.back()[line.substr(0, eq)] = line.substr(eq + 3);
    }
    return out;
}

int num(const std::map<std::string, std::string>& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end()) die(std::string("row without ") + key);
    return static_cast<int>(std::stol(it->second, nullptr, 0));
}

enum Seed { kRoot = 1, kRun = 2, kEntry = 4 };

// ---- Code ----------------------------------------------------------------------

struct Insn {
    int offset = 0;  // in the bank
    std::vector<uint8_t> bytes;
};

// A straight routine: its instructions, and the absolute JSR/JMP targets it
// names (CPU addresses) that a full decode of its window would follow.
struct Routine {
    int bank = 0, window = 0, offset = 0;
    std::vector<Insn> insns;
    std::vector<int> calls;
    int falls_into = 0;  // CPU address the last instruction falls through to; 0 = ends in RTS, RTI or JMP
    int cpu() const { return 0x8000 + window * kBank + offset; }
};

class Emitter {
public:
    Emitter(Routine* r, int limit) : r_(r), at_(r->offset), end_(r->offset + limit) {}
    int left() const { return end_ - at_; }
    int cpu() const { return 0x8000 + r_->window * kBank + at_; }
    void op(std::initializer_list<uint8_t> bytes) {
        if (static_cast<int>(bytes.size()) > left()) die("routine at $" + hex4(r_->cpu()) + " overflows its room");
        r_->insns.push_back({at_, bytes});
        at_ += static_cast<int>(bytes.size());
    }
    void abs(uint8_t opcode, int address) { op({opcode, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)}); }
    void call(uint8_t opcode, int address) {
        abs(opcode, address);
        r_->calls.push_back(address);
    }

private:
    Routine* r_;
    int at_, end_;
};

// Deterministic filler: arithmetic on zero page $20-$7F and RAM $0300-$03FF,
// forward branches over one instruction, balanced stack. Never LDY #imm,
// which only hook sites start with.
struct Rng {
    uint32_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

void filler_one(Emitter& e, Rng& rng, int room, bool exact = false) {
    static const uint8_t ONE[] = {0x18, 0x38, 0xE8, 0xC8, 0xCA, 0x88, 0xAA, 0x8A, 0xA8, 0x98,
                                  0x0A, 0x4A, 0x2A, 0x6A, 0xEA, 0xB8};
    static const uint8_t IMM[] = {0xA9, 0x69, 0x49, 0x29, 0x09, 0xE9, 0xC9, 0xA2};
    static const uint8_t ZP[] = {0xA5, 0x85, 0x65, 0x45, 0xE6, 0xC6, 0x06, 0x66, 0x86, 0xA6, 0xB5, 0x24};
    static const uint8_t ABS[] = {0xAD, 0x8D, 0xEE, 0x7D, 0x9D, 0xB9, 0x0E, 0xDD};
    const int kind = exact ? (room == 1 ? 0 : room == 2 ? 1 + rng.below(2) : 3) : rng.below(room >= 3 ? 4 : room);
    const uint8_t zp = static_cast<uint8_t>(0x20 + rng.below(0x60));
    if (kind == 0) e.op({ONE[rng.below(sizeof ONE)]});
    else if (kind == 1) e.op({IMM[rng.below(sizeof IMM)], static_cast<uint8_t>(rng.next())});
    else if (kind == 2) e.op({ZP[rng.below(sizeof ZP)], zp});
    else e.abs(ABS[rng.below(sizeof ABS)], 0x0300 + rng.below(0x100));
}

// Fills up to 'limit' bytes ending in the terminator 'last'.
void filler(Emitter& e, Rng& rng, int limit, uint8_t last = 0x60) {
    const int stop = e.left() - std::min(limit, e.left());  // bytes to keep free after the routine
    auto room = [&] { return e.left() - stop - 1; };
    while (room() > 0) {
        const int r = room();
        if (r >= 4 && rng.below(5) == 0) {
            static const uint8_t BR[] = {0x90, 0xB0, 0xD0, 0xF0, 0x10, 0x30, 0x50, 0x70};
            const int skip = rng.below(2) + 1;  // a one- or two-byte instruction
            e.op({BR[rng.below(sizeof BR)], static_cast<uint8_t>(skip)});
            filler_one(e, rng, skip, true);
        } else if (r >= 3 && rng.below(8) == 0) {
            e.op({0x48});  // PHA ... PLA
            filler_one(e, rng, 1, true);
            e.op({0x68});
        } else {
            filler_one(e, rng, std::min(r, 3));
        }
    }
    e.op({last});
}

// ---- Layout --------------------------------------------------------------------

struct Point {
    int bank = 0, window = 0, offset = 0;
    int seeds = 0;  // Seed bits
    int hook = -1;  // index into the hooks
    bool slot = false;
    int slot_target = 0;
    bool target = false;  // a jump-table target
    int room = 0;         // bytes up to the next point
    int cpu() const { return 0x8000 + window * kBank + offset; }
};

struct Standin {
    std::vector<uint8_t> prg = std::vector<uint8_t>(kBanks * kBank, 0x00);
    std::map<std::pair<int, int>, Point> points;      // (bank, offset)
    std::map<std::pair<int, int>, Routine> routines;  // (bank, offset)
    std::vector<Hook> hooks;
    std::vector<Jmp> jmps;
    std::set<std::pair<int, int>> planted_present, planted_absent;  // (bank, cpu)
    std::set<std::pair<int, int>> executed;                         // (bank, cpu) reached only at run time

    Point& point(int bank, int cpu) {
        if (bank < 0 || bank >= kBanks || cpu < 0x8000) die("address outside the image: $" + hex4(cpu));
        Point& p = points[{bank, cpu & 0xFFF}];
        const int window = (cpu >> 12) & 7;
        if (p.seeds || p.hook >= 0 || p.slot || p.target) {
            if (p.window != window) die("bank seen at one offset in two windows: $" + hex4(cpu));
        }
        p.bank = bank;
        p.window = window;
        p.offset = cpu & 0xFFF;
        return p;
    }

    Routine& routine(const Point& p) {
        Routine& r = routines[{p.bank, p.offset}];
        r.bank = p.bank;
        r.window = p.window;
        r.offset = p.offset;
        return r;
    }

    Routine& hidden(int bank, int cpu) {
        Routine& r = routines[{bank, cpu & 0xFFF}];
        r.bank = bank;
        r.window = (cpu >> 12) & 7;
        r.offset = cpu & 0xFFF;
        return r;
    }
};

void read_seeds(Standin& s, const std::string& path, Seed kind) {
    std::ifstream f(path);
    if (!f) die("cannot read " + path);
    std::string line;
    while (std::getline(f, line)) {
        unsigned bank = 0, addr = 0;
        if (std::sscanf(line.c_str(), " 4k:%x:%x", &bank, &addr) == 2) s.point(static_cast<int>(bank), static_cast<int>(addr)).seeds |= kind;
    }
}

int fixed_bank(int cpu) {
    if (cpu < 0xC000) die("jump target $" + hex4(cpu) + " is not in the fixed banks");
    return 0x1C + ((cpu - 0xC000) >> 12);
}

// The MMC3 register (6: $8000-$9FFF, 7: $A000-$BFFF) and 8 KB bank value
// that show a 4 KB bank in its window.
std::pair<int, int> select_for(int bank, int window) {
    if ((bank & 1) != (window & 1)) die("a 4 KB bank in the wrong half of its 8 KB window");
    return {window < 2 ? 6 : 7, bank >> 1};
}

void build(Standin& s, const std::string& dir) {
    // Hooks, seeds and the fingerprint's jumps.
    for (const auto& row : toml_rows(dir + "/game.toml", "mod_function_hook")) {
        Hook h;
        h.name = row.at("name");
        h.address = num(row, "address");
        h.length = num(row, "length");
        h.bank = num(row, "bank");
        s.point(h.bank, h.address).hook = static_cast<int>(s.hooks.size());
        s.hooks.push_back(h);
    }
    read_seeds(s, dir + "/seeds/roots.txt", kRoot);
    read_seeds(s, dir + "/seeds/runs.txt", kRun);
    read_seeds(s, dir + "/seeds/entries.txt", kEntry);
    for (const auto& row : toml_rows(dir + "/expected/fingerprint.toml", "jmp")) {
        Jmp j{num(row, "bank"), num(row, "address"), num(row, "target")};
        s.jmps.push_back(j);
        Point& p = s.point(j.bank, j.address);
        p.slot = true;
        p.slot_target = j.target;
        s.point(fixed_bank(j.target), j.target).target = true;
    }

    // Room of each point: up to the next point of its bank.
    for (auto it = s.points.begin(); it != s.points.end(); ++it) {
        auto next = std::next(it);
        const int end = next != s.points.end() && next->first.first == it->first.first ? next->first.second
                                                                                         : kLastStart + 1;
        it->second.room = end - it->first.second;
    }

    // The reset code falls into the last JMP of bank 0x1F, which enters the main loop.
    const Jmp* reset_jmp = nullptr;
    for (const Jmp& j : s.jmps)
        if (j.bank == 0x1F) reset_jmp = &j;
    if (!reset_jmp) die("no JMP in bank 0x1F to end the reset code");
    auto slot_it = s.points.find({0x1F, reset_jmp->address & 0xFFF});
    if (slot_it == s.points.begin()) die("no seed before the reset JMP");
    Point& reset = std::prev(slot_it)->second;
    if (reset.bank != 0x1F || reset.offset + reset.room != (reset_jmp->address & 0xFFF))
        die("the reset code must fall into its JMP");
    Point& main_loop = s.points.at({fixed_bank(reset_jmp->target), reset_jmp->target & 0xFFF});

    // The interrupt handlers: the two roomiest run starts of bank 0x1F.
    std::vector<Point*> last_bank;
    for (auto& [key, p] : s.points)
        if (p.bank == 0x1F && (p.seeds & kRun) && &p != &reset && !p.slot && p.hook < 0) last_bank.push_back(&p);
    std::sort(last_bank.begin(), last_bank.end(), [](Point* a, Point* b) { return a->room > b->room; });
    if (last_bank.size() < 2) die("no room for the interrupt handlers");
    Point& nmi = *last_bank[0];
    Point& irq = *last_bank[1];

    // Planted routines, in the room behind three roomy points.
    auto roomy = [&](auto pred) -> Point& {
        for (auto& [key, p] : s.points)
            if (p.room >= 64 && p.hook < 0 && !p.slot && !p.target && &p != &main_loop && &p != &nmi &&
                &p != &irq && &p != &reset && pred(p))
                return p;
        die("no room for a planted routine");
    };
    Point& root_call = roomy([](const Point& p) { return p.seeds == kRoot && p.bank == 0x1C; });
    Point& run_call = roomy([](const Point& p) { return p.seeds == kRun && p.bank == 0x1D; });
    Point& entry_jump = roomy([](const Point& p) { return p.seeds == kEntry && p.window < 4; });

    // Who calls what: every routine a frame. Leaves are the plain routines
    // and the jump-table slots (whose targets the slots reach); routines in
    // the switchable windows are called by dispatchers that select their
    // bank first; dispatchers sit at roomy points of the fixed banks.
    std::vector<Point*> leaves_fixed;
    std::map<std::pair<int, int>, std::vector<Point*>> leaves_switched;  // (register, value)
    std::vector<Point*> dispatch_room;
    for (auto& [key, p] : s.points) {
        if (&p == &main_loop || &p == &reset || &p == &nmi || &p == &irq) continue;
        if (p.target && !p.seeds && p.hook < 0 && !p.slot) continue;  // reached through its slot
        if (p.slot && p.slot_target == main_loop.cpu()) continue;       // the reset code's last jump
        if (p.window >= 4) {
            if (!p.slot && p.hook < 0 && p.room >= 14 && &p != &root_call && &p != &run_call)
                dispatch_room.push_back(&p);
            else
                leaves_fixed.push_back(&p);
        } else {
            leaves_switched[select_for(p.bank, p.window)].push_back(&p);
        }
    }
    std::sort(dispatch_room.begin(), dispatch_room.end(), [](Point* a, Point* b) { return a->room > b->room; });
    size_t next_room = 0;
    std::map<Point*, std::pair<std::pair<int, int>, std::vector<Point*>>> dispatchers;  // -> (select, callees)
    std::vector<Point*> top(leaves_fixed);
    for (auto& [sel, list] : leaves_switched) {
        for (size_t i = 0; i < list.size();) {
            if (next_room == dispatch_room.size()) die("out of room for dispatchers");
            Point* d = dispatch_room[next_room++];
            const size_t k = std::min<size_t>((d->room - 11) / 3, list.size() - i);
            dispatchers[d] = {sel, std::vector<Point*>(list.begin() + i, list.begin() + i + k)};
            i += k;
            top.push_back(d);
        }
    }
    // The rest of the roomy points are plain routines unless the main loop
    // needs them to call further down.
    for (size_t i = next_room; i < dispatch_room.size(); ++i) top.push_back(dispatch_room[i]);
    const size_t main_calls = (main_loop.room - 46) / 3;
    while (top.size() > main_calls) {
        // A fixed point that is still a plain leaf becomes a dispatcher of
        // the first leaves in the list (never of itself).
        auto it = std::find_if(top.begin(), top.end(), [&](Point* p) {
            return p->window >= 4 && !dispatchers.count(p) && !p->slot && p->hook < 0 && p->room >= 14 &&
                   p != &root_call && p != &run_call;
        });
        if (it == top.end()) die("out of room for the call tree");
        Point* d = *it;
        top.erase(it);
        const size_t k = std::min<size_t>((d->room - 1) / 3, top.size());
        dispatchers[d] = {{0, 0}, std::vector<Point*>(top.begin(), top.begin() + static_cast<long>(k))};
        top.erase(top.begin(), top.begin() + static_cast<long>(k));
        top.push_back(d);
    }

    // Lay the routines down.
    for (auto& [key, p] : s.points) {
        Routine& r = s.routine(p);
        Emitter e(&r, p.room);
        Rng rng{static_cast<uint32_t>(0x9E3779B9u ^ (p.bank << 16) ^ p.offset) | 1u};
        if (p.slot) {
            e.call(0x4C, p.slot_target);
        } else if (&p == &reset) {
            e.op({0x78});               // SEI
            e.op({0xD8});               // CLD
            e.op({0xA2, 0xFF});         // LDX #$FF
            e.op({0x9A});               // TXS
            e.op({0xE8});               // INX
            e.abs(0x8E, 0x2000);        // STX $2000
            e.abs(0x8E, 0x2001);        // STX $2001
            e.abs(0x8E, 0x8000);        // STX $8000: PRG mode 0
            e.abs(0x8E, 0xE000);        // STX $E000: no board IRQ
            for (int i = 0; i < 2; ++i) {
                e.abs(0x2C, 0x2002);    // BIT $2002
                e.op({0x10, 0xFB});     // BPL back
            }
            while (e.left()) e.op({0xEA});
            r.falls_into = reset_jmp->address;
        } else if (&p == &main_loop) {
            e.op({0xA9, 0x80});
            e.abs(0x8D, 0x2000);        // NMI on
            e.op({0xA9, 0x1E});
            e.abs(0x8D, 0x2001);        // rendering on
            const int loop = e.cpu();
            e.op({0xA5, kZpFrames});    // wait for the next frame
            e.op({0xC5, kZpFrames});
            e.op({0xF0, 0xFC});
            e.op({0xA9, 0x01});         // read the controller
            e.abs(0x8D, 0x4016);
            e.op({0xA9, 0x00});
            e.abs(0x8D, 0x4016);
            e.op({0xA2, 0x08});
            const int read = e.cpu();
            e.abs(0xAD, 0x4016);
            e.op({0x4A});
            e.op({0x26, kZpPad});
            e.op({0xCA});
            e.op({0xD0, static_cast<uint8_t>(read - (e.cpu() + 2))});
            for (Point* c : top) e.call(0x20, c->cpu());
            e.abs(0x4C, loop);  // inside this routine
        } else if (&p == &nmi) {
            e.op({0x48});
            e.op({0xE6, kZpFrames});
            e.op({0x68});
            e.op({0x40});
        } else if (&p == &irq) {
            e.op({0x40});
        } else if (dispatchers.count(&p)) {
            const auto& [sel, callees] = dispatchers.at(&p);
            if (sel.first) {
                e.op({0xA9, static_cast<uint8_t>(sel.first)});
                e.abs(0x8D, 0x8000);
                e.op({0xA9, static_cast<uint8_t>(sel.second)});
                e.abs(0x8D, 0x8001);
            }
            for (Point* c : callees) e.call(0x20, c->cpu());
            e.op({0x60});
        } else if (&p == &root_call || &p == &run_call || &p == &entry_jump) {
            const int planted = p.cpu() + 32;
            if (&p == &entry_jump) {
                e.op({0xA9, static_cast<uint8_t>(planted)});
                e.abs(0x8D, kJumpVector);
                e.op({0xA9, static_cast<uint8_t>(planted >> 8)});
                e.abs(0x8D, kJumpVector + 1);
                e.abs(0x6C, kJumpVector);  // JMP ($02F0): the target returns for us
            } else {
                e.call(0x20, planted);
                filler(e, rng, 16);
            }
            Routine& h = s.hidden(p.bank, planted);
            Emitter he(&h, p.room - 32);
            Rng hrng{rng.next() | 1u};
            filler(he, hrng, 24);
            if (&p == &run_call) s.planted_absent.insert({p.bank, planted});
            else s.planted_present.insert({p.bank, planted});
            if (&p == &entry_jump) s.executed.insert({p.bank, planted});
        } else {
            if (p.hook >= 0) {
                e.op({0xA0, static_cast<uint8_t>(p.hook)});  // LDY #hook: sites differ from each other and from filler
                if (e.left() >= 3) e.op({0xA2, static_cast<uint8_t>(p.bank)});
            }
            filler(e, rng, 4 + rng.below(20));
        }
    }

    for (const auto& [key, r] : s.routines)
        for (const Insn& i : r.insns)
            for (size_t k = 0; k < i.bytes.size(); ++k) {
                if (i.offset + static_cast<int>(k) >= kBank) die("instruction past the end of its bank");
                s.prg[static_cast<size_t>(r.bank) * kBank + i.offset + k] = i.bytes[k];
            }
    // Vectors: NMI, reset, IRQ.
    auto vec = [&](int cpu, int to) {
        s.prg[0x1F * kBank + (cpu & 0xFFF)] = static_cast<uint8_t>(to);
        s.prg[0x1F * kBank + (cpu & 0xFFF) + 1] = static_cast<uint8_t>(to >> 8);
    };
    vec(0xFFFA, nmi.cpu());
    vec(0xFFFC, reset.cpu());
    vec(0xFFFE, irq.cpu());

    // The standard bytes of the mode table, in banks that hold no code.
    for (size_t i = 0; i < borvik::zephyr_change_count; ++i) {
        const borvik::ZephyrChange& z = borvik::zephyr_changes[i];
        const int bank = static_cast<int>(z.offset / kBank);
        const bool code = std::any_of(s.routines.begin(), s.routines.end(),
                                      [bank](const auto& r) { return r.first.first == bank; });
        if (z.offset >= s.prg.size() || code) die("mode table offset " + std::to_string(z.offset) + " falls on code");
        s.prg[z.offset] = z.standard;
    }
}

// ---- CRC-32 of the hook sites: only the declared bank may match ----------------

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

void check_hook_sites(const Standin& s) {
    for (const Hook& h : s.hooks) {
        const size_t off = h.address & 0xFFF;
        const uint32_t want = crc32(&s.prg[static_cast<size_t>(h.bank) * kBank + off], static_cast<size_t>(h.length));
        for (int b = 0; b < kBanks; ++b)
            if (b != h.bank && crc32(&s.prg[static_cast<size_t>(b) * kBank + off], static_cast<size_t>(h.length)) == want)
                die("hook " + h.name + ": bank " + std::to_string(b) + " has the same bytes");
    }
}

// ---- Coverage the seeds reach --------------------------------------------------

struct Coverage {
    std::map<std::pair<int, int>, std::set<int>> starts;  // (bank, window) -> CPU addresses
    std::set<std::pair<int, int>> closed;
    std::set<std::pair<int, int>> followed;  // (bank, cpu) whose calls were followed
};

void reach(const Standin& s, Coverage& c, int bank, int cpu, bool follow) {
    const int window = (cpu >> 12) & 7;
    auto it = s.routines.find({bank, cpu & 0xFFF});
    if (it == s.routines.end() || it->second.window != window) die("nothing laid at $" + hex4(cpu));
    std::set<int>& set = c.starts[{bank, window}];
    for (const Insn& i : it->second.insns) set.insert(0x8000 + window * kBank + i.offset);
    if (it->second.falls_into) reach(s, c, bank, it->second.falls_into, follow);
    if (!follow || !c.followed.insert({bank, cpu}).second) return;
    for (int to : it->second.calls)
        if (((to >> 12) & 7) == window && to >= 0x8000) reach(s, c, bank, to, true);
}

Coverage coverage(const Standin& s) {
    Coverage c;
    for (const auto& [key, p] : s.points)
        if (p.seeds & (kRoot | kRun)) c.closed.insert({p.bank, p.window});
    for (const auto& [key, p] : s.points) {
        if (p.seeds & kRun) reach(s, c, p.bank, p.cpu(), false);
        if (p.seeds & (kRoot | kEntry) || p.hook >= 0) reach(s, c, p.bank, p.cpu(), true);
    }
    // The interpreted seeding run's miss log reaches code run only through
    // JMP (indirect), in windows that are not closed.
    for (const auto& [bank, cpu] : s.executed)
        if (!c.closed.count({bank, (cpu >> 12) & 7})) reach(s, c, bank, cpu, true);
    return c;
}

std::string expected_text(const Standin& s, const Coverage& c) {
    std::map<std::pair<int, int>, int> checks;
    for (const Hook& h : s.hooks) ++checks[{h.bank, (h.address >> 12) & 7}];
    std::ostringstream body;
    int windows = 0, chunks = 0, starts = 0;
    std::set<int> units;
    char buf[160];
    for (const auto& [key, set] : c.starts) {
        if (set.empty()) continue;
        ++windows;
        units.insert(key.first);
        starts += static_cast<int>(set.size());
        std::snprintf(buf, sizeof buf, "\n[[view]]\nbank = 0x%02X\nwindow = %d\nstarts = %zu\nchecks = %d\nexact = %s\n",
                      key.first, key.second, set.size(), checks[key], c.closed.count(key) ? "true" : "false");
        body << buf;
        std::map<int, std::vector<int>> quarters;
        for (int a : set) quarters[a & 0xFC00].push_back(a);
        for (const auto& [q, list] : quarters) {
            ++chunks;
            std::snprintf(buf, sizeof buf,
                          "\n[[chunk]]\nbank = 0x%02X\nwindow = %d\nquarter = 0x%04X\nentries = %zu\nfirst = 0x%04X\n"
                          "last = 0x%04X\n",
                          key.first, key.second, q, list.size(), list.front(), list.back());
            body << buf;
        }
    }
    auto list = [&](const char* kind, const char* why, const std::set<std::pair<int, int>>& at) {
        std::map<std::pair<int, int>, std::vector<int>> by;
        for (const auto& [bank, cpu] : at) by[{bank, (cpu >> 12) & 7}].push_back(cpu);
        for (const auto& [key, addrs] : by) {
            body << "\n# " << why << "\n[[" << kind << "]]\n";
            std::snprintf(buf, sizeof buf, "bank = 0x%02X\nwindow = %d\naddresses = [", key.first, key.second);
            body << buf;
            for (size_t i = 0; i < addrs.size(); ++i) body << (i ? ", " : "") << "0x" << hex4(addrs[i]);
            body << "]\n";
        }
    };
    // Hook sites seen in other banks, and jump targets in other windows
    // that nothing seeds, are no instruction starts.
    std::set<std::pair<int, int>> not_starts;
    for (const auto& [key, set] : c.starts) {
        for (const Hook& h : s.hooks)
            if (h.bank != key.first && ((h.address >> 12) & 7) == key.second && !set.count(h.address))
                not_starts.insert({key.first, h.address});
        for (const auto& [pk, p] : s.points)
            if (p.bank == key.first && p.window == key.second && !set.count(p.cpu())) not_starts.insert({p.bank, p.cpu()});
    }
    list("present", "planted routines reached by a root's call and through the miss log", s.planted_present);
    list("absent", "a planted routine called from a run start", s.planted_absent);
    list("absent", "other banks' hook sites and unseeded jump targets", not_starts);

    std::ostringstream out;
    out << "# The stand-in image's coverage under the game's seeds, written by make_standin.\n\n[totals]\n"
        << "windows = " << windows << "\nunits = " << units.size() << "\nchunks = " << chunks << "\nstarts = " << starts
        << "\nchecks = " << s.hooks.size() << "\n"
        << body.str();
    return out.str();
}

// ---- Image -------------------------------------------------------------------------

std::vector<uint8_t> ines(const std::vector<uint8_t>& prg) {
    std::vector<uint8_t> out = {'N', 'E', 'S', 0x1A, static_cast<uint8_t>(prg.size() / 16384), 1, 0x40, 0x00,
                                0,   0,   0,   0,    0,                                          0, 0,    0};
    out.insert(out.end(), prg.begin(), prg.end());
    for (int i = 0; i < 8192; ++i) out.push_back(static_cast<uint8_t>((i * 37) ^ (i >> 4)));  // CHR: a plain pattern
    return out;
}

void write(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << data;
    if (!f) die("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir, image, expected, refused;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--game") dir = argv[i + 1];
        else if (a == "--image") image = argv[i + 1];
        else if (a == "--expected") expected = argv[i + 1];
        else if (a == "--refused") refused = argv[i + 1];
        else die("unknown option " + a);
    }
    if (dir.empty() || image.empty() || expected.empty() || argc % 2 == 0)
        die("usage: make_standin --game DIR --image FILE --expected FILE [--refused FILE]");
    Standin s;
    build(s, dir);
    check_hook_sites(s);
    const Coverage c = coverage(s);
    const std::vector<uint8_t> img = ines(s.prg);
    write(image, std::string(img.begin(), img.end()));
    write(expected, expected_text(s, c));
    if (!refused.empty()) {
        std::vector<uint8_t> bad = img;
        const Jmp& j = s.jmps.front();
        bad[16 + static_cast<size_t>(j.bank) * kBank + (j.address & 0xFFF) + 1] ^= 0x01;  // target low byte
        write(refused, std::string(bad.begin(), bad.end()));
    }
    size_t n = 0;
    for (const auto& [k, set] : c.starts) n += set.size();
    std::printf("make_standin: %zu routines, %zu instruction starts in %zu windows\n", s.routines.size(), n,
                c.starts.size());
    return 0;
}
