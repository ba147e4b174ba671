// The instruction templates and the layout of the generated units.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gen_program.h"

namespace zizgen {

namespace {

// The effect of an instruction, as a call of the operation cpu_ops.h has
// for its class and mnemonic.
std::string read_effect(const OpInfo& op) { return fmt("read_effect<CpuMn::%s>(m);", op.name()); }
std::string rmw_effect(const OpInfo& op) { return fmt("m = rmw_effect<CpuMn::%s>(m);", op.name()); }
std::string implied_effect(const OpInfo& op) { return fmt("implied_effect<CpuMn::%s>();", op.name()); }
std::string store_value(const OpInfo& op) { return fmt("store_value<CpuMn::%s>()", op.name()); }
std::string branch_condition(const OpInfo& op) { return fmt("branch_taken<CpuMn::%s>()", op.name()); }

// Translates the instructions of one quarter of one view.
class ChunkWriter {
public:
    ChunkWriter(const Program& p, const View& v, int quarter) : p_(p), v_(v) {
        base_ = static_cast<uint16_t>(0x8000 + v.window * kWindowSize);
        q_lo_ = static_cast<uint16_t>(base_ + quarter * 0x400);
        for (int off = quarter * 0x400; off < (quarter + 1) * 0x400; ++off)
            if (v.starts[off]) order_.push_back(static_cast<uint16_t>(base_ + off));
        floor_ = p.descriptor().write_exit_floor;
    }

    bool empty() const { return order_.empty(); }

    std::string write(const std::string& name) {
        // The whole-instruction forms first, for the cycle counts they test.
        dry_ = true;
        for (const uint16_t pc : order_) {
            fast_most_ = 0;
            if (!v_.hook_checks[pc - base_] && !fast_path(op_info(rom(pc)), pc).empty()) fast_room_[pc] = fast_most_;
        }
        dry_ = false;
        labels_.clear();
        std::vector<std::string> bodies;
        for (size_t i = 0; i < order_.size(); ++i) {
            next_case_ = i + 1 < order_.size() ? order_[i + 1] : -1;
            bodies.push_back(instruction(order_[i]));
        }
        for (size_t i = 0; i < order_.size(); ++i) {
            const size_t at = bodies[i].find(kFastEntry);
            if (at == std::string::npos) continue;
            bodies[i].replace(at, std::string(kFastEntry).size(),
                              continued_.count(order_[i]) ? fmt("        F_%04X:\n", order_[i]) : "");
        }
        std::string out = "void " + name + "() {\n    switch (cpu.pc) {\n";
        for (size_t i = 0; i < order_.size(); ++i) {
            const uint16_t pc = order_[i];
            out += fmt("    case 0x%04X:", pc);
            if (labels_.count(pc)) out += fmt(" L_%04X:", pc);
            out += " {\n" + bodies[i] + "    }\n";
        }
        out += "    default: return;\n    }\nirq:\n    cpu_interrupt(0);\n}\n\n";
        return out;
    }

private:
    uint8_t rom(uint16_t addr) const { return p_.byte(v_.bank, addr); }
    bool in_quarter(uint16_t a) const { return a >= q_lo_ && a < q_lo_ + 0x400; }
    bool is_start(uint16_t a) const {
        return a >= base_ && a < base_ + kWindowSize && v_.starts[a - base_];
    }

    // Control passes to `to`: straight on inside the quarter, else back to
    // the dispatcher.
    // Only the last statement of an instruction (`tail`) may fall through.
    std::string go(uint16_t to, const char* indent = "        ", bool tail = true) {
        if (in_quarter(to) && is_start(to)) {
            if (tail && static_cast<int>(to) == next_case_) return fmt("%s[[fallthrough]];  // $%04X\n", indent, to);
            labels_.insert(to);
            return fmt("%sgoto L_%04X;\n", indent, to);
        }
        return fmt("%scpu.pc = 0x%04X;\n%sreturn;\n", indent, to, indent);
    }

    // Control passes to `to` right after a whole-instruction form: the
    // conditions that form tested still hold and owing has started, the
    // frame has not ended, so where `to` has such a form too only its room
    // remains to test.
    std::string go_fast(uint16_t to, const char* indent) {
        const auto it = fast_room_.find(to);
        if (dry_ || it == fast_room_.end() || !in_quarter(to)) return go(to, indent, false);
        continued_.insert(to);
        labels_.insert(to);
        return fmt("%sif (hw_fast_room_more(%u)) goto F_%04X;\n%sgoto L_%04X;\n", indent, it->second, to, indent, to);
    }

    // Data accesses whose fetches may run in one step ahead of them.
    static bool has_light_prefix(const OpInfo& op) {
        if (op.kind != Kind::READ && op.kind != Kind::STORE && op.kind != Kind::RMW) return false;
        return op.mode == Mode::ABS || op.mode == Mode::ABSX || op.mode == Mode::ABSY || op.mode == Mode::IZX ||
               op.mode == Mode::IZY;
    }

    static std::string indent(const std::string& text) {
        std::string out;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            out += "    " + text.substr(start, end - start) + "\n";
            start = end + 1;
        }
        return out;
    }

    std::string rom_cycle(uint16_t addr, int flags) const {
        return fmt("        bus_read_rom(0x%04X, 0x%02X, %d);\n", addr, rom(addr), flags);
    }

    // The exit after a store: `cond` is empty for never, "1" for always, or
    // a run-time test.
    std::string store_exit(const std::string& cond, uint16_t next) {
        if (cond.empty()) return go(next);
        if (cond == "1") return fmt("        cpu.pc = 0x%04X;\n        return;\n", next);
        std::string s = fmt("        if (%s) {\n            cpu.pc = 0x%04X;\n            return;\n        }\n",
                            cond.c_str(), next);
        return s + go(next);
    }

    std::string floor_test(const char* expr) const {
        if (floor_ == 0x8000) return fmt("%s & 0x8000", expr);
        return fmt("%s >= 0x%04X", expr, floor_);
    }

    // Exit decision for a range of possible effective addresses.
    std::string range_exit(uint32_t lo, uint32_t count, const char* expr) const {
        bool any_hi = false, any_lo = false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t a = (lo + i) & 0xFFFF;
            if (a >= floor_) any_hi = true;
            else any_lo = true;
        }
        if (!any_hi) return "";
        if (!any_lo) return "1";
        return floor_test(expr);
    }

    // Whether a store through `mode` leaves the chunk after it, by the
    // addresses it may write: "" never, "1" always, or a run-time test of
    // `ea`.
    std::string address_exit(Mode mode, uint16_t pc) const {
        const uint8_t b1 = rom(static_cast<uint16_t>(pc + 1));
        const uint16_t ab = static_cast<uint16_t>(b1 | rom(static_cast<uint16_t>(pc + 2)) << 8);
        switch (mode) {
            case Mode::ZP: return range_exit(b1, 1, "ea");
            case Mode::ZPX:
            case Mode::ZPY: return range_exit(0, 256, "ea");
            case Mode::ABS: return range_exit(ab, 1, "ea");
            case Mode::ABSX:
            case Mode::ABSY: return range_exit(ab, 256, "ea");
            default: return range_exit(0, 0x10000, "ea");
        }
    }

    // A call of a cycle sequence of cpu_ops.h that returns the address it
    // wrote, kept as `var` only where `exit` tests it.
    static std::string written(const std::string& exit, const char* type, const char* var, const std::string& call) {
        if (exit.empty() || exit == "1") return "        " + call + ";\n";
        return fmt("        const %s %s = ", type, var) + call + ";\n";
    }

    std::string hook_check(uint16_t pc) const {
        return fmt(
            "        if (ziz_hooks_armed && !cpu.irq_take && !cpu.nmi_take && !cpu.reset_pending) {\n"
            "            if (ziz_hook_passed != 0x%04X) {\n"
            "                ziz_hook_hit = 1;\n"
            "                cpu.pc = 0x%04X;\n"
            "                return;\n"
            "            }\n"
            "            ziz_hook_passed = -1;\n"
            "        }\n",
            pc, pc);
    }

    std::string instruction(uint16_t pc) {
        const uint8_t opcode = rom(pc);
        const OpInfo& op = op_info(opcode);
        const std::string name = op.name();
        const uint8_t b1 = rom(static_cast<uint16_t>(pc + 1));
        const uint8_t b2 = rom(static_cast<uint16_t>(pc + 2));
        const uint16_t ab = static_cast<uint16_t>(b1 | b2 << 8);
        const uint16_t next = static_cast<uint16_t>(pc + op.length);

        std::string s;
        if (op.mode == Mode::IMP || op.mode == Mode::ACC || op.mode == Mode::IMM || op.mode == Mode::REL)
            s += fmt("        // %s\n", name.c_str());
        else
            s += fmt("        // %s $%04X\n", name.c_str(), op.length == 3 ? ab : b1);
        s += fmt("        if (hw_frame_done == 1) {\n            cpu.pc = 0x%04X;\n            return;\n        }\n", pc);
        if (v_.hook_checks[pc - base_]) s += hook_check(pc);
        s += fast_path(op, pc);
        const std::string fetch =
            fmt("        if (bus_fetch_rom(0x%04X, 0x%02X)) {\n            cpu.pc = 0x%04X;\n            goto irq;\n        }\n",
                pc, opcode, pc);
        const bool light = has_light_prefix(op);
        if (light) {
            // The opcode and operand fetches in one step while the bus
            // allows it; the accesses after them go cycle by cycle.
            const uint16_t at = static_cast<uint16_t>(pc + op.length - 1);
            std::string fetches = fetch + rom_cycle(static_cast<uint16_t>(pc + 1), 0);
            if (op.length == 3) fetches += rom_cycle(static_cast<uint16_t>(pc + 2), 0);
            s += fmt("        if (hw_fast_room(%d)) {\n            hw_fast_cycles(%d, 0x%04X, true, 0x%02X);\n        } else {\n",
                     op.length, op.length, at, rom(at));
            s += indent(fetches) + "        }\n";
        } else {
            s += fetch;
        }

        // The cycles after the opcode fetch, from the instruction's known
        // bytes.
        if (op.kind != Kind::BRANCH && op.kind != Kind::BRK && op.kind != Kind::JAM)
            s += fmt("        constexpr RomCycles c{0x%04X, 0x%02X, 0x%02X, %s};\n", pc, b1, b2, light ? "true" : "false");
        const std::string form = fmt("<CpuMn::%s, CpuMode::%s>", name.c_str(), cpu_mode_name(op.mode));
        std::string exit;
        switch (op.kind) {
            case Kind::READ:
                s += "        read_cycles" + form + "(c);\n";
                s += go(next);
                break;
            case Kind::STORE:
                exit = address_exit(op.mode, pc);
                s += written(exit, "uint16_t", "ea", "store_cycles" + form + "(c)");
                s += store_exit(exit, next);
                break;
            case Kind::RMW:
                exit = address_exit(op.mode, pc);
                s += written(exit, "uint16_t", "ea", "rmw_cycles" + form + "(c)");
                s += store_exit(exit, next);
                break;
            case Kind::SHX:
                if (op.mode == Mode::IZY)
                    exit = floor_test("at.base") + " || " + floor_test("at.addr");
                else
                    exit = static_cast<uint32_t>(ab) >= floor_ ? "1" : floor_test("at.addr");
                s += written(exit, "HighStoreAt", "at", "high_store_all_cycles" + form + "(c)");
                s += store_exit(exit, next);
                break;
            case Kind::IMPL:
                s += fmt("        implied_cycles<CpuMn::%s>(c);\n", name.c_str());
                s += go(next);
                break;
            case Kind::BRANCH: {
                const uint16_t after = static_cast<uint16_t>(pc + 2);
                const uint16_t target = static_cast<uint16_t>(after + static_cast<int8_t>(b1));
                s += "        if (" + branch_condition(op) + ") {\n";
                s += "    " + rom_cycle(static_cast<uint16_t>(pc + 1), 1);
                if (((after ^ target) & 0xFF00) == 0) {
                    s += "    " + rom_cycle(after, 4);
                } else {
                    s += "    " + rom_cycle(after, 0);
                    s += "    " + rom_cycle(static_cast<uint16_t>((after & 0xFF00) | (target & 0xFF)), 6);
                }
                s += go(target, "            ", false);
                s += "        }\n";
                s += rom_cycle(static_cast<uint16_t>(pc + 1), 5);
                s += go(next);
                break;
            }
            case Kind::JMP:
                s += "        jmp_cycles(c);\n";
                s += go(ab);
                break;
            case Kind::JMPI:
                s += "        cpu.pc = jmp_indirect_cycles(c);\n        return;\n";
                break;
            case Kind::JSR:
                s += fmt("        jsr_cycles(c, 0x%04X);\n", (pc + 2) & 0xFFFF);
                s += go(ab);
                break;
            case Kind::RTS:
                s += "        cpu.pc = rts_cycles(c);\n        return;\n";
                break;
            case Kind::RTI:
                s += "        cpu.pc = rti_cycles(c);\n        return;\n";
                break;
            case Kind::BRK:
                s += fmt("        cpu.pc = 0x%04X;\n        cpu_interrupt(1);\n        return;\n", pc);
                break;
            case Kind::JAM:
                s += fmt("        cpu.pc = 0x%04X;\n        cpu_jam();\n        return;\n", pc);
                break;
            case Kind::PHA:
            case Kind::PHP:
                s += fmt("        push_cycles<CpuKind::%s>(c);\n", name.c_str());
                s += go(next);
                break;
            case Kind::PLA:
            case Kind::PLP:
                s += fmt("        pull_cycles<CpuKind::%s>(c);\n", name.c_str());
                s += go(next);
                break;
        }
        return s;
    }

    // How many one-byte NOPs follow each other from `a` on inside the
    // quarter, with no hook to stop at between them.
    uint32_t nop_run(uint16_t a) const {
        uint32_t run = 0;
        for (;; ++run, a = static_cast<uint16_t>(a + 1)) {
            if (!in_quarter(a) || !is_start(a) || v_.hook_checks[a - base_]) break;
            if (!cpu_one_byte_nop(rom(a))) break;
        }
        return run;
    }

    // Whether every address in [lo, lo + count) is internal RAM.
    static bool all_ram(uint32_t lo, uint32_t count) { return lo + count <= 0x2000; }

    // The whole-instruction form of an instruction whose accesses are all to
    // internal RAM and PRG ROM, taken while the bus allows it (hw_fast_room):
    // the same effects and the same machine state as its cycles, in one
    // step. Empty where the instruction has no such form.
    std::string fast_path(const OpInfo& op, uint16_t pc) {
        const uint8_t b1 = rom(static_cast<uint16_t>(pc + 1));
        const uint8_t b2 = rom(static_cast<uint16_t>(pc + 2));
        const uint16_t ab = static_cast<uint16_t>(b1 | b2 << 8);
        const uint16_t next = static_cast<uint16_t>(pc + op.length);
        // Stores into RAM never exit, unless the exit floor is that low.
        const bool stores_ok = floor_ >= 0x2000;
        std::string body;       // statements; `n`, `ea` and the last access set by them
        std::string check;      // a run-time condition on peeked values, or empty
        std::string peek;       // side-effect-free set-up for `check`
        std::string cycles;     // expression of the cycles run
        std::string last;       // hw_fast_cycles arguments after n
        // Where the whole-instruction form goes on (labels are only taken
        // for forms that are emitted); `after` replaces it when set.
        uint16_t go_to = next;
        std::string after;
        auto index_reg = [&](Mode m) { return (m == Mode::ZPY || m == Mode::ABSY || m == Mode::IZY) ? 'y' : 'x'; };
        // A read whose byte `m` comes from RAM or plain PRG ROM, tested at
        // run time (hw_fast_plain_byte) with the dummy read before it.
        bool plain = false;
        auto plain_read = [&](const std::string& also) {
            plain = true;
            peek += "            uint8_t m;\n";
            check = "hw_fast_plain_byte(ea, &m)" + also;
        };
        // Effective address of a data access; false where it may leave RAM
        // (or, for reads, RAM and PRG ROM) or is not known before the
        // instruction runs. Sets `cycles` from the row's counts: a read's
        // index carry adds its cycle only when the sum crosses a page.
        const uint32_t carry_free = op.fewest();
        auto data_address = [&](Mode mode, bool store) -> bool {
            cycles = fmt("%u", op.most);
            switch (mode) {
                case Mode::ZP:
                    peek += fmt("            constexpr uint16_t ea = 0x%02X;\n", b1);
                    return true;
                case Mode::ZPX:
                case Mode::ZPY:
                    peek += fmt("            const uint16_t ea = static_cast<uint8_t>(0x%02X + cpu.%c);\n", b1,
                                index_reg(mode));
                    return true;
                case Mode::ABS:
                    if (!all_ram(ab, 1) && (store || ab < 0x8000)) return false;
                    peek += fmt("            constexpr uint16_t ea = 0x%04X;\n", ab);
                    if (!all_ram(ab, 1)) plain_read("");
                    return true;
                case Mode::ABSX:
                case Mode::ABSY:
                    if (!all_ram(ab, 256) && (store || ab < 0x8000 || ab + 0xFFu > 0xFFFFu)) return false;
                    peek += fmt("            const uint16_t ea = static_cast<uint16_t>(0x%04X + cpu.%c);\n", ab,
                                index_reg(mode));
                    if (!all_ram(ab, 256)) {
                        // A carry's dummy read lies in the base's page: in
                        // the 4 KB bank of the base, tested apart when the
                        // sum may reach the next bank.
                        if (b1 != 0 && (ab >> 12) != ((ab + 0xFFu) >> 12)) {
                            peek += "            uint8_t d;\n";
                            plain_read(fmt(" && hw_fast_plain_byte(0x%04X, &d)", ab));
                        } else {
                            plain_read("");
                        }
                    }
                    if (b1 == 0)
                        cycles = fmt("%u", carry_free);
                    else if (carry_free != op.most)
                        cycles = fmt("(%u + ((0x%02X + cpu.%c) > 0xFF ? 1u : 0u))", carry_free, b1, index_reg(mode));
                    return true;
                case Mode::IZX:
                    peek += fmt("            const uint8_t ptr = static_cast<uint8_t>(0x%02X + cpu.x);\n", b1);
                    peek += "            const uint16_t ea = static_cast<uint16_t>(hw_fast_ram(ptr) | "
                            "hw_fast_ram(static_cast<uint8_t>(ptr + 1)) << 8);\n";
                    if (store)
                        check = "ea < 0x2000";
                    else
                        plain_read("");
                    return true;
                case Mode::IZY:
                    peek += fmt("            const unsigned sum = hw_fast_ram(0x%02X) + cpu.y;\n", b1);
                    peek += fmt("            const uint16_t ea = static_cast<uint16_t>((hw_fast_ram(0x%02X) << 8) + sum);\n",
                                static_cast<uint8_t>(b1 + 1));
                    if (store) {
                        check = "ea < 0x2000";
                    } else {
                        // the carry's dummy read is one page below
                        peek += "            uint8_t d;\n";
                        plain_read(" && (sum <= 0xFF || hw_fast_plain_byte(static_cast<uint16_t>(ea - 0x100), &d))");
                    }
                    if (carry_free != op.most) cycles = fmt("(%uu + (sum > 0xFF ? 1u : 0u))", carry_free);
                    return true;
                default:
                    return false;
            }
        };
        const uint32_t most = op.most;  // the cycle count tested for room
        switch (op.kind) {
            case Kind::IMPL: {
                if (op.mn == CpuMn::CLI) return "";
                cycles = fmt("%u", most);
                body = "            " + implied_effect(op) + "\n";
                last = fmt("0x%04X, true, 0x%02X", (pc + 1) & 0xFFFF, b1);
                if (op.mn == CpuMn::NOP) {
                    // The one-byte NOPs right after it, as many as would find
                    // room in turn: all of them, or (where they are all the
                    // same opcode) the first ones, going on at the next.
                    const uint32_t run = nop_run(next);
                    if (run > 0) {
                        const uint16_t end = static_cast<uint16_t>(next + run);
                        bool same = true;
                        for (uint32_t i = 1; i < run; ++i) same = same && rom(static_cast<uint16_t>(next + i)) == rom(next);
                        after = fmt("            if (const uint32_t more = hw_fast_repeats(%u, %u)) {\n", most, most);
                        after += fmt("                if (more >= %u) {\n"
                                     "                    hw_fast_cycles(%u, 0x%04X, true, 0x%02X);\n",
                                     run, most * run, end, rom(end)) +
                                 go(end, "                    ", false) + "                }\n";
                        if (same && run > 1)
                            after += fmt("                hw_fast_cycles(%u * more, static_cast<uint16_t>(0x%04X + more), true, "
                                         "0x%02X);\n"
                                         "                cpu.pc = static_cast<uint16_t>(0x%04X + more);\n"
                                         "                return;\n",
                                         most, next, rom(next), next);
                        after += "            }\n" + go(next, "            ", false);
                    }
                }
                break;
            }
            case Kind::READ: {
                if (op.mode == Mode::IMM) {
                    cycles = fmt("%u", most);
                    body = fmt("            const uint8_t m = 0x%02X;\n", b1);
                    last = fmt("0x%04X, true, m", (pc + 1) & 0xFFFF);
                } else {
                    if (!data_address(op.mode, false)) return "";
                    if (!plain) body = "            const uint8_t m = hw_fast_ram(ea);\n";
                    last = "ea, true, m";
                }
                body += "            " + read_effect(op) + "\n";
                break;
            }
            case Kind::STORE: {
                if (!stores_ok) return "";
                if (!data_address(op.mode, true)) return "";
                body = "            const uint8_t m = " + store_value(op) + ";\n            hw_fast_ram_write(ea, m);\n";
                last = "ea, false, m";
                break;
            }
            case Kind::RMW: {
                if (!stores_ok) return "";
                if (op.mode == Mode::IZX || op.mode == Mode::IZY || op.mode == Mode::ABSY) return "";
                if (!data_address(op.mode, true)) return "";
                body = "            uint8_t m = hw_fast_ram(ea);\n";
                body += "            " + rmw_effect(op) + "\n";
                body += "            hw_fast_ram_write(ea, m);\n";
                last = "ea, false, m";
                break;
            }
            case Kind::BRANCH: {
                const uint16_t after_pc = static_cast<uint16_t>(pc + 2);
                const uint16_t target = static_cast<uint16_t>(after_pc + static_cast<int8_t>(b1));
                const bool cross = ((after_pc ^ target) & 0xFF00) != 0;
                const uint16_t dummy = static_cast<uint16_t>((after_pc & 0xFF00) | (target & 0xFF));
                // Taken across a page: the row's most; taken inside the
                // page: one fewer; not taken: its fewest.
                fast_most_ = most;
                std::string s = fmt("        if (hw_fast_room(%u)) {\n", most) + kFastEntry;
                s += "            if (" + branch_condition(op) + ") {\n";
                if (cross)
                    s += fmt("                hw_fast_cycles(%u, 0x%04X, true, 0x%02X);\n", most, dummy, rom(dummy));
                else
                    s += fmt("                hw_fast_cycles(%u, 0x%04X, true, 0x%02X);\n", most - 1, after_pc,
                             rom(after_pc));
                s += go_fast(target, "                ");
                s += "            }\n";
                s += fmt("            hw_fast_cycles(%u, 0x%04X, true, 0x%02X);\n", op.fewest(), (pc + 1) & 0xFFFF, b1);
                s += go_fast(next, "            ");
                s += "        }\n";
                return s;
            }
            case Kind::JMP:
                cycles = fmt("%u", most);
                last = fmt("0x%04X, true, 0x%02X", (pc + 2) & 0xFFFF, b2);
                go_to = ab;
                // A jump to itself: every further pass the room allows in one
                // step; the first that finds no room takes the bus cycles. A
                // hook site on it is checked before every pass instead.
                if (ab == pc && !v_.hook_checks[pc - base_])
                    after = fmt("            if (const uint32_t passes = hw_fast_repeats(%u, %u))\n"
                                "                hw_fast_cycles(%u * passes, %s);\n",
                                most, most, most, last.c_str()) +
                            go(go_to, "            ", false);
                break;
            case Kind::JSR: {
                const uint16_t ret = static_cast<uint16_t>(pc + 2);
                cycles = fmt("%u", most);
                body = fmt("            hw_fast_ram_write(static_cast<uint16_t>(0x100 | cpu.s), 0x%02X);\n", ret >> 8);
                body += fmt("            hw_fast_ram_write(static_cast<uint16_t>(0x100 | static_cast<uint8_t>(cpu.s - 1)), "
                            "0x%02X);\n",
                            ret & 0xFF);
                body += "            cpu.s = static_cast<uint8_t>(cpu.s - 2);\n";
                last = fmt("0x%04X, true, 0x%02X", ret, b2);
                go_to = ab;
                break;
            }
            case Kind::RTS:
                cycles = fmt("%u", most);
                peek = "            const uint16_t ret = static_cast<uint16_t>(hw_fast_ram(static_cast<uint16_t>(0x100 | "
                       "static_cast<uint8_t>(cpu.s + 1))) | hw_fast_ram(static_cast<uint16_t>(0x100 | "
                       "static_cast<uint8_t>(cpu.s + 2))) << 8);\n"
                       "            uint8_t m;\n";
                check = "hw_fast_plain_byte(ret, &m)";
                body = "            cpu.s = static_cast<uint8_t>(cpu.s + 2);\n";
                last = "ret, true, m";
                after = "            cpu.pc = static_cast<uint16_t>(ret + 1);\n            return;\n";
                break;
            case Kind::PHA:
                if (!stores_ok) return "";
                cycles = fmt("%u", most);
                body = "            const uint16_t ea = static_cast<uint16_t>(0x100 | cpu.s);\n"
                       "            const uint8_t m = cpu.a;\n"
                       "            hw_fast_ram_write(ea, m);\n"
                       "            --cpu.s;\n";
                last = "ea, false, m";
                break;
            case Kind::PLA:
                cycles = fmt("%u", most);
                body = "            ++cpu.s;\n"
                       "            const uint16_t ea = static_cast<uint16_t>(0x100 | cpu.s);\n"
                       "            const uint8_t m = hw_fast_ram(ea);\n"
                       "            nz(cpu.a = m);\n";
                last = "ea, true, m";
                break;
            default:
                return "";
        }
        if (after.empty()) after = go_fast(go_to, "            ");
        fast_most_ = most;
        std::string s = fmt("        if (hw_fast_room(%u)) {\n", most) + kFastEntry;
        std::string inner = peek;
        std::string tail = body + fmt("            hw_fast_cycles(%s, %s);\n", cycles.c_str(), last.c_str()) + after;
        if (check.empty()) {
            s += inner + tail;
        } else {
            s += inner + fmt("            if (%s) {\n", check.c_str()) + indent(tail) + "            }\n";
        }
        s += "        }\n";
        return s;
    }

    const Program& p_;
    const View& v_;
    uint16_t base_ = 0;
    uint16_t q_lo_ = 0;
    uint32_t floor_ = 0x8000;
    std::vector<uint16_t> order_;
    std::set<uint16_t> labels_;
    int next_case_ = -1;
    // Where a whole-instruction form's entry label goes, once it is known
    // whether anything jumps there.
    static constexpr const char* kFastEntry = "@fast-entry@";
    // The cycles tested for room by each instruction's whole-instruction
    // form (none where it has none or a hook site is checked there).
    std::map<uint16_t, uint32_t> fast_room_;
    // Instructions entered straight at their whole-instruction form.
    std::set<uint16_t> continued_;
    bool dry_ = false;
    uint32_t fast_most_ = 0;
};

std::string c_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            out += fmt("\\%03o", static_cast<unsigned char>(c));
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string c_text_or_null(const std::string& s) { return s.empty() ? "nullptr" : c_string(s); }

std::string table_name(const char* kind, const View& v) { return fmt("ziz_%s_b%02X_s%d", kind, v.bank, v.window); }

}  // namespace

std::string Program::chunk(const View& v, int quarter) const {
    ChunkWriter w(*this, v, quarter);
    if (w.empty()) return "";
    return w.write(fmt("chunk_s%d_%04X", v.window, 0x8000 + v.window * kWindowSize + quarter * 0x400));
}

std::string Program::bank_unit(int bank) const {
    std::string out = fmt("// Translated code of PRG bank $%02X of %s. Generated by ziz_gen; do not edit.\n",
                          bank, desc_.program_name.c_str());
    if (!bank_has_code(bank)) return out + "// This bank has no translated code.\n";
    // The instructions' operations come from cpu_ops.h, file-local to the unit
    // like the chunks that call them.
    out += "#include <cstdint>\n\n#include \"machine/cpu_ops.h\"\n#include \"machine/hw_fast.h\"\n"
           "#include \"runtime/native_index.h\"\n\nnamespace {\n\n";
    std::vector<const View*> mine;
    for (const auto& [key, v] : views_)
        if (v.bank == bank && v.starts.any()) mine.push_back(&v);
    for (const View* v : mine)
        for (int q = 0; q < 4; ++q) out += chunk(*v, q);
    out += "}  // namespace\n";
    for (const View* v : mine) {
        out += fmt("\nextern const uint8_t %s[512] = {", table_name("bits", *v).c_str());
        for (int i = 0; i < 512; ++i) {
            uint8_t b = 0;
            for (int k = 0; k < 8; ++k)
                if (v->starts[i * 8 + k]) b = static_cast<uint8_t>(b | 1 << k);
            out += fmt("%s0x%02X,", i % 16 ? " " : "\n    ", b);
        }
        out += "\n};\n";
        out += fmt("extern const ZizChunkFn %s[4] = {", table_name("chunks", *v).c_str());
        for (int q = 0; q < 4; ++q) {
            bool any = false;
            for (int off = q * 0x400; off < (q + 1) * 0x400 && !any; ++off) any = v->starts[off];
            out += q ? ", " : "";
            out += any ? fmt("chunk_s%d_%04X", v->window, 0x8000 + v->window * kWindowSize + q * 0x400) : "nullptr";
        }
        out += "};\n";
    }
    return out;
}

std::string Program::index_unit() const {
    std::string out = fmt("// Index of the translated code of %s. Generated by ziz_gen; do not edit.\n",
                          desc_.program_name.c_str());
    out += "#include \"runtime/native_index.h\"\n\n";
    for (const auto& [key, v] : views_) {
        if (!v.starts.any()) continue;
        out += fmt("extern const uint8_t %s[512];\n", table_name("bits", v).c_str());
        out += fmt("extern const ZizChunkFn %s[4];\n", table_name("chunks", v).c_str());
    }
    out += fmt("\nconstexpr int kViewBanks = %d;  // 4 KB PRG banks of the image\n", bank_count());
    out += "const ZizViewEntry VIEWS[kViewBanks][kZizViewSlots] = {\n";
    for (int b = 0; b < bank_count(); ++b) {
        out += "    {";
        for (int w = 0; w < 8; ++w) {
            auto it = views_.find(b * 8 + w);
            out += w ? ", " : "";
            if (it != views_.end() && it->second.starts.any())
                out += "{" + table_name("bits", it->second) + ", " + table_name("chunks", it->second) + "}";
            else
                out += "{}";
        }
        out += "},\n";
    }
    out += "};\n\n";
    out += fmt("const ZizHookSite ziz_native_hook_sites[%zu] = {\n", hooks_.empty() ? size_t{1} : hooks_.size());
    for (const HookSite& h : hooks_)
        out += fmt("    {%s, 0x%04X, %u, 0, 0x%08Xu},\n", c_string(h.name).c_str(), h.address, h.length, h.check);
    out += fmt("};\nconst uint32_t ziz_native_hook_site_count = %zu;\n\n", hooks_.size());
    out += "const ZizRamView* const ziz_native_ram_views[1] = {nullptr};\n";
    out += "const uint32_t ziz_native_ram_view_count = 0;\n\n";
    out += "const char* const ziz_native_program_name = " + c_string(desc_.program_name) + ";\n";
    out += "const char* const ziz_native_display_name = " + c_text_or_null(desc_.display_name) + ";\n";
    out += fmt("const uint8_t ziz_native_console = %u;\n", desc_.console);
    out += fmt("const uint32_t ziz_native_prg_hash = 0x%08Xu;\n", desc_.prg_hash);
    out += fmt("const uint32_t ziz_native_cart_hash = 0x%08Xu;\n", desc_.cart_hash);
    out += fmt("const uint32_t ziz_native_fds_bios_crc32 = 0x%08Xu;\n", desc_.fds_bios_crc32);
    out += "const char* const ziz_native_fds_bios_path = " + c_text_or_null(desc_.fds_bios_path) + ";\n";
    out += "const char* const ziz_native_fds_image_path = " + c_text_or_null(desc_.fds_image_path) + ";\n";
    out += "const char* const ziz_native_fds_hle = " + c_text_or_null(desc_.fds_hle) + ";\n";
    out += "const char* const ziz_native_rom_sha256 = " + c_text_or_null(desc_.rom_body_sha256) + ";\n";
    out += "\n";
    out += "bool ziz_native_has(uint16_t address) { return ziz_native_has_in(VIEWS, address); }\n\n";
    out += "void ziz_native_run() { ziz_native_run_in(VIEWS); }\n";
    return out;
}

}  // namespace zizgen
