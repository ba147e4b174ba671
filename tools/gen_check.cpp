/*
 * Checks a translation from both sides. Beforehand, load_fingerprint turns a parsed TOML document
 * into rules, and check_fingerprint holds the PRG bytes and the hook sites against them.
 * Afterwards, manifest_of records the instruction starts and hook checks found in a Program,
 * manifest_text writes them as TOML, and read_manifest reads the same keys back. verify then
 * compares a manifest with the coverage that load_expected reads. The loaders stop at the first
 * bad row, put a message in *error and return false, by which time part of the output may be
 * filled; the checkers carry on after a difference and collect messages.
 */
#include "gen_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "files/sha.h"

namespace zizgen {

// ---- SHA-256 ----------------------------------------------------------------

std::string sha256_hex(const uint8_t* data, size_t length) {
    uint8_t digest[32];
    ziz_sha256(data, length, digest);
    std::string out;
    // Two hex digits and the terminating null; %02x keeps the leading zero, so byte 0x0A adds
    // "0a".
    char buf[3];
    for (uint8_t v : digest) {
        std::snprintf(buf, sizeof buf, "%02x", v);
        out += buf;
    }
    return out;
}

// ---- TOML helpers -------------------------------------------------------------

namespace {

// Both bounds are inclusive. An absent key, a value of another type and a value out of range share
// one message. *out is written only on success, so callers can chain calls with || and stop at the
// first failure, then narrow the value without a further range check.
bool get_int(const TomlTable& t, const char* key, int64_t lo, int64_t hi, int64_t* out, std::string* error,
             const std::string& where) {
    auto it = t.find(key);
    if (it == t.end() || it->second.type != TomlValue::Type::kInt || it->second.number < lo ||
        it->second.number > hi) {
        *error = where + ": '" + key + "' missing or out of range";
        return false;
    }
    *out = it->second.number;
    return true;
}

// Appends to *out in file order and does not sort. An empty list is accepted. When an item is bad,
// the items before it have already been appended, so the output is usable only if this returns
// true.
bool get_addresses(const TomlTable& t, const char* key, std::vector<uint16_t>* out, std::string* error,
                   const std::string& where) {
    auto it = t.find(key);
    if (it == t.end() || it->second.type != TomlValue::Type::kArray) {
        *error = where + ": '" + key + "' missing or not a list";
        return false;
    }
    for (const TomlValue& v : it->second.items) {
        if (v.type != TomlValue::Type::kInt || v.number < 0 || v.number > 0xFFFF) {
            *error = where + ": '" + key + "' holds a value that is no CPU address";
            return false;
        }
        out->push_back(static_cast<uint16_t>(v.number));
    }
    return true;
}

const std::vector<TomlTable>& rows(const TomlDoc& doc, const char* name) {
    // The shared empty vector gives the function something to return by reference that outlives
    // the call. A missing array therefore reads as zero rows and not as an error.
    static const std::vector<TomlTable> none;
    auto it = doc.arrays.find(name);
    return it == doc.arrays.end() ? none : it->second;
}


}  // namespace

// ---- Fingerprint ----------------------------------------------------------------

bool load_fingerprint(const TomlDoc& doc, Fingerprint* fp, std::string* error) {
    // The table and both its keys are optional. A key that is absent leaves the field as it was,
    // and the defaults 0 and -1 switch the matching test in check_fingerprint off.
    if (const TomlTable* image = doc.table("image")) {
        int64_t v = 0;
        if (image->count("prg_size")) {
            // The lower bound is 1 because a stored size of 0 would mean that any size fits.
            if (!get_int(*image, "prg_size", 1, 0x7FFFFFFF, &v, error, "[image]")) return false;
            fp->prg_size = static_cast<uint32_t>(v);
        }
        if (image->count("mapper")) {
            if (!get_int(*image, "mapper", 0, 4095, &v, error, "[image]")) return false;
            fp->mapper = static_cast<int>(v);
        }
    }
    int n = 0;
    for (const TomlTable& row : rows(doc, "jmp")) {
        const std::string where = "[[jmp]] row " + std::to_string(++n);
        int64_t bank = 0, address = 0, target = 0;
        // The address stops at $FFFD so that the opcode and its two operand bytes end at $FFFF at
        // the latest.
        if (!get_int(row, "bank", 0, 255, &bank, error, where) ||
            !get_int(row, "address", 0x8000, 0xFFFD, &address, error, where) ||
            !get_int(row, "target", 0, 0xFFFF, &target, error, where))
            return false;
        fp->jmps.push_back({static_cast<int>(bank), static_cast<uint16_t>(address), static_cast<uint16_t>(target)});
    }
    return true;
}

std::vector<std::string> check_fingerprint(const Fingerprint& fp, const std::vector<uint8_t>& prg, int mapper,
                                           const std::vector<HookSite>& hooks) {
    std::vector<std::string> out;
    if (fp.prg_size && prg.size() != fp.prg_size)
        out.push_back(fmt("PRG ROM is %zu KB, expected %u KB", prg.size() / 1024, fp.prg_size / 1024));
    if (fp.mapper >= 0 && mapper != fp.mapper)
        out.push_back(fmt("board is mapper %d, expected mapper %d", mapper, fp.mapper));
    // Integer division: a trailing piece smaller than a bank is not counted, so no lookup below
    // reaches into it.
    const size_t banks = prg.size() / kWindowSize;
    // Reads a byte by bank and the low 12 bits of the CPU address; the window the address lies in
    // plays no part. Bank 2 with $9123 reads image offset 0x2123. There is no bounds test here, so
    // each caller must first check the bank against `banks`.
    auto at = [&](int bank, int addr) { return prg[static_cast<size_t>(bank) * kWindowSize + (addr & 0xFFF)]; };
    for (const JmpRule& j : fp.jmps) {
        // A JMP takes three bytes, so its offset may be at most 0xFFD. From 0xFFE the high operand
        // byte would have offset 0x1000, which the mask in `at` would wrap round to the first byte
        // of the bank. A negative bank becomes a huge size_t and is caught by the first test.
        if (static_cast<size_t>(j.bank) >= banks || (j.address & 0xFFF) > 0xFFD) {
            out.push_back(fmt("bank $%02X $%04X: no such bank in this image", j.bank, j.address));
            continue;
        }
        const uint8_t op = at(j.bank, j.address);
        // The operand is stored low byte first: the bytes 4C 34 92 are JMP $9234.
        const uint16_t target = static_cast<uint16_t>(at(j.bank, j.address + 1) | at(j.bank, j.address + 2) << 8);
        // The target is compared only when the opcode is a JMP, since otherwise the two bytes
        // after it are no jump operand. A rule gives one message at most.
        if (op != 0x4C)
            out.push_back(fmt("bank $%02X $%04X: opcode $%02X, expected JMP $%04X", j.bank, j.address, op, j.target));
        else if (target != j.target)
            out.push_back(fmt("bank $%02X $%04X: JMP $%04X, expected JMP $%04X", j.bank, j.address, target, j.target));
    }
    for (const HookSite& h : hooks) {
        // A site with a negative bank names no place in the image to look at, so it is passed over
        // here.
        if (h.bank < 0) continue;
        if (static_cast<size_t>(h.bank) >= banks || h.address < 0x8000) {
            out.push_back(fmt("hook %s: bank $%02X $%04X lies outside this image", h.name.c_str(), h.bank, h.address));
            continue;
        }
        const uint8_t op = at(h.bank, h.address);
        // The table entry supplies the length for the test of the bank's end. A three-byte
        // instruction at $8FFE has offset 0xFFE, and 0xFFE + 3 = 0x1001 is over 0x1000, so its
        // last byte would lie in another bank.
        const OpInfo& info = op_info(op);
        if (!cpu_official(op) || op == 0x00)
            out.push_back(fmt("hook %s: bank $%02X $%04X holds $%02X (%s), not an instruction the game's code starts "
                              "with",
                              h.name.c_str(), h.bank, h.address, op, info.name()));
        else if ((h.address & 0xFFF) + info.length > kWindowSize)
            out.push_back(fmt("hook %s: the instruction at $%04X runs past its bank", h.name.c_str(), h.address));
    }
    return out;
}

// ---- Manifest -----------------------------------------------------------------

Manifest manifest_of(const Program& program) {
    Manifest m;
    for (const auto& [key, v] : program.views()) {
        // A view without starts leaves no trace: no view row, and no check rows either, even if a
        // hook address falls in its window.
        if (!v.starts.any()) continue;
        ManifestView mv{v.bank, v.window, {}};
        const int base = 0x8000 + v.window * kWindowSize;
        // Walking the offsets upwards leaves `starts` ascending, which verify needs for its binary
        // search and for taking the first and last entry of a quarter.
        for (int off = 0; off < kWindowSize; ++off)
            if (v.starts[off]) mv.starts.push_back(static_cast<uint16_t>(base + off));
        m.views.push_back(std::move(mv));
        for (const HookSite& h : program.hooks()) {
            // Bits 12 to 14 of the address give the window: $9ABC >> 12 is 9, and 9 & 7 is window
            // 1. Addresses below $8000 must go first, because the mask would map them onto a
            // window too.
            if (h.address < 0x8000 || ((h.address >> 12) & 7) != v.window) continue;
            // The row takes the bank of the view and not the one the hook declares. A check
            // compiled into the wrong bank therefore shows up in verify as a mismatch.
            if (v.hook_checks[h.address & 0xFFF]) m.checks.push_back({h.name, h.address, v.bank, v.window});
        }
    }
    return m;
}

// The table and key names must stay the ones read_manifest asks for. Addresses and banks are
// written in hex, windows in decimal. A manifest with no views or checks still yields the two
// header lines.
std::string manifest_text(const Manifest& m) {
    std::string out = "# What the translator generated: the instruction starts of each window\n"
                      "# and the hook checks compiled in.\n";
    for (const ManifestView& v : m.views) {
        out += fmt("\n[[view]]\nbank = 0x%02X\nwindow = %d\nstarts = [", v.bank, v.window);
        for (size_t i = 0; i < v.starts.size(); ++i) out += fmt("%s0x%04X", i ? ", " : "", v.starts[i]);
        out += "]\n";
    }
    for (const ManifestCheck& c : m.checks)
        out += fmt("\n[[check]]\nname = \"%s\"\naddress = 0x%04X\nbank = 0x%02X\nwindow = %d\n", c.name.c_str(),
                   c.address, c.bank, c.window);
    return out;
}

// Appends to *m, so pass an empty manifest unless two are to be joined. The rows have the same
// ranges as in load_expected: banks 0 to 255 and windows 0 to 7.
bool read_manifest(const TomlDoc& doc, Manifest* m, std::string* error) {
    int n = 0;
    for (const TomlTable& row : rows(doc, "view")) {
        const std::string where = "[[view]] row " + std::to_string(++n);
        int64_t bank = 0, window = 0;
        ManifestView v;
        if (!get_int(row, "bank", 0, 255, &bank, error, where) || !get_int(row, "window", 0, 7, &window, error, where) ||
            !get_addresses(row, "starts", &v.starts, error, where))
            return false;
        v.bank = static_cast<int>(bank);
        v.window = static_cast<int>(window);
        // The list may come in any order from the file, but verify relies on ascending addresses.
        std::sort(v.starts.begin(), v.starts.end());
        m->views.push_back(std::move(v));
    }
    // Row numbers in messages count from 1 within each kind of table, so the counter starts again.
    n = 0;
    for (const TomlTable& row : rows(doc, "check")) {
        const std::string where = "[[check]] row " + std::to_string(++n);
        int64_t bank = 0, window = 0, address = 0;
        if (!get_int(row, "bank", 0, 255, &bank, error, where) || !get_int(row, "window", 0, 7, &window, error, where) ||
            !get_int(row, "address", 0, 0xFFFF, &address, error, where))
            return false;
        // The name is optional here: without it the check gets an empty string and the row is
        // still accepted.
        auto it = row.find("name");
        m->checks.push_back({it == row.end() ? std::string() : it->second.text, static_cast<uint16_t>(address),
                             static_cast<int>(bank), static_cast<int>(window)});
    }
    return true;
}

// ---- Stated coverage ----------------------------------------------------------

bool load_expected(const TomlDoc& doc, Expected* e, std::string* error) {
    // Unlike the row tables, which may be absent, the totals are required, with all five keys
    // present.
    const TomlTable* totals = doc.table("totals");
    if (!totals) {
        *error = "[totals] missing";
        return false;
    }
    int64_t v[5];
    // The order of the keys fixes which slot of `v` each value lands in. The assignments after the
    // loop use the same order, so change both together.
    const char* keys[5] = {"windows", "units", "chunks", "starts", "checks"};
    for (int i = 0; i < 5; ++i)
        if (!get_int(*totals, keys[i], 0, 1 << 20, &v[i], error, "[totals]")) return false;
    e->windows = static_cast<int>(v[0]);
    e->units = static_cast<int>(v[1]);
    e->chunks = static_cast<int>(v[2]);
    e->starts = static_cast<int>(v[3]);
    e->checks = static_cast<int>(v[4]);
    int n = 0;
    for (const TomlTable& row : rows(doc, "view")) {
        const std::string where = "[[view]] row " + std::to_string(++n);
        int64_t bank = 0, window = 0, starts = 0, checks = 0;
        // An instruction can start at each byte of a window at most once, so kWindowSize is the
        // largest possible count of starts.
        if (!get_int(row, "bank", 0, 255, &bank, error, where) || !get_int(row, "window", 0, 7, &window, error, where) ||
            !get_int(row, "starts", 0, kWindowSize, &starts, error, where) ||
            !get_int(row, "checks", 0, 1 << 16, &checks, error, where))
            return false;
        // `exact` has no default, because it decides whether verify treats a difference in starts
        // as a problem or only reports a percentage.
        auto ex = row.find("exact");
        if (ex == row.end() || ex->second.type != TomlValue::Type::kBool) {
            *error = where + ": 'exact' missing or not true/false";
            return false;
        }
        // The chunk list starts empty; the [[chunk]] rows below fill it.
        e->views.push_back({static_cast<int>(bank), static_cast<int>(window), static_cast<int>(starts),
                            static_cast<int>(checks), ex->second.number != 0, {}});
    }
    n = 0;
    for (const TomlTable& row : rows(doc, "chunk")) {
        const std::string where = "[[chunk]] row " + std::to_string(++n);
        int64_t bank = 0, window = 0, quarter = 0, entries = 0, first = 0, last = 0;
        if (!get_int(row, "bank", 0, 255, &bank, error, where) || !get_int(row, "window", 0, 7, &window, error, where) ||
            !get_int(row, "quarter", 0x8000, 0xFC00, &quarter, error, where) ||
            !get_int(row, "entries", 1, 0x400, &entries, error, where) ||
            !get_int(row, "first", 0x8000, 0xFFFF, &first, error, where) ||
            !get_int(row, "last", 0x8000, 0xFFFF, &last, error, where))
            return false;
        // A chunk is attached to the first view with its bank and window, which is why all
        // [[view]] rows are loaded before this loop. The position of the tables in the file does
        // not matter for this.
        auto view = std::find_if(e->views.begin(), e->views.end(),
                                 [&](const ExpectedView& x) { return x.bank == bank && x.window == window; });
        if (view == e->views.end()) {
            *error = where + ": no [[view]] row for its bank and window";
            return false;
        }
        view->chunks.push_back({static_cast<uint16_t>(quarter), static_cast<int>(entries), static_cast<uint16_t>(first),
                                static_cast<uint16_t>(last)});
    }
    // Both kinds have the same layout and differ only in the list they end up in. Their bank and
    // window need no [[view]] row.
    for (const char* kind : {"present", "absent"}) {
        n = 0;
        for (const TomlTable& row : rows(doc, kind)) {
            const std::string where = std::string("[[") + kind + "]] row " + std::to_string(++n);
            int64_t bank = 0, window = 0;
            AddressList list;
            if (!get_int(row, "bank", 0, 255, &bank, error, where) ||
                !get_int(row, "window", 0, 7, &window, error, where) ||
                !get_addresses(row, "addresses", &list.addresses, error, where))
                return false;
            list.bank = static_cast<int>(bank);
            list.window = static_cast<int>(window);
            (std::string(kind) == "present" ? e->present : e->absent).push_back(std::move(list));
        }
    }
    return true;
}

// ---- Verification ---------------------------------------------------------------

VerifyResult verify(const Expected& e, const Manifest& m, const std::vector<HookSite>& hooks) {
    VerifyResult r;
    std::string details;
    // Counts a problem at once but holds its text back in `details`, so that messages found while
    // the window table is being built do not break up its lines.
    auto problem = [&](const std::string& text) {
        ++r.problems;
        details += "  problem: " + text + "\n";
    };
    // The map holds pointers into m.views, which is not changed during the call. If two views
    // share a bank and window, the later one is the one found.
    std::map<std::pair<int, int>, const ManifestView*> made;
    for (const ManifestView& v : m.views) made[{v.bank, v.window}] = &v;
    std::map<std::pair<int, int>, int> made_checks;
    for (const ManifestCheck& c : m.checks) ++made_checks[{c.bank, c.window}];

    int chunks_made = 0;
    // A unit is counted per distinct bank, so a bank seen through two windows adds two views but
    // one unit.
    std::set<int> units;
    for (const ManifestView& v : m.views) {
        units.insert(v.bank);
        std::set<int> quarters;
        // The mask keeps the 1 KB quarter an address lies in: $9ABC & 0xFC00 is $9800. A quarter
        // counts as a chunk once it holds at least one start.
        for (uint16_t a : v.starts) quarters.insert(a & 0xFC00);
        chunks_made += static_cast<int>(quarters.size());
    }
    size_t starts_made = 0;
    for (const ManifestView& v : m.views) starts_made += v.starts.size();

    r.report += "window               rule      generated / stated\n";
    std::set<std::pair<int, int>> stated;
    for (const ExpectedView& ev : e.views) {
        stated.insert({ev.bank, ev.window});
        auto it = made.find({ev.bank, ev.window});
        // A stated view that was not generated stays null and counts as 0 starts, so it still gets
        // its line in the report.
        const ManifestView* mv = it == made.end() ? nullptr : it->second;
        const int got = mv ? static_cast<int>(mv->starts.size()) : 0;
        const std::string name = fmt("bank $%02X window %d", ev.bank, ev.window);
        std::string line = fmt("%-20s %-9s %5d / %-5d", name.c_str(), ev.exact ? "exact" : "coverage", got, ev.starts);
        bool ok = true;
        // An exact view must match in its number of starts and, quarter by quarter, in the count
        // and the lowest and highest address. Addresses between those two are compared only where
        // the present and absent lists name them.
        if (ev.exact) {
            if (got != ev.starts) {
                ok = false;
                problem(fmt("%s: %d instruction starts, %d stated", name.c_str(), got, ev.starts));
            }
            std::set<uint16_t> listed;
            for (const ExpectedChunk& c : ev.chunks) {
                listed.insert(c.quarter);
                std::vector<uint16_t> in;
                if (mv)
                    for (uint16_t a : mv->starts)
                        if ((a & 0xFC00) == c.quarter) in.push_back(a);
                // The empty case must be handled first, since front() and back() below need at
                // least one element.
                if (in.empty()) {
                    ok = false;
                    problem(fmt("%s: quarter $%04X has no code, %d entries stated", name.c_str(), c.quarter, c.entries));
                } else if (static_cast<int>(in.size()) != c.entries || in.front() != c.first || in.back() != c.last) {
                    ok = false;
                    problem(fmt("%s: quarter $%04X has %zu entries $%04X-$%04X, stated %d entries $%04X-$%04X",
                                name.c_str(), c.quarter, in.size(), in.front(), in.back(), c.entries, c.first,
                                c.last));
                }
            }
            // The other direction: generated code in a quarter that no chunk row names. For window
            // 1 the loop visits $9000, $9400, $9800 and $9C00. It is bounded by n and not by q,
            // because in window 7 the last step takes q from $FC00 round to 0.
            if (mv)
                for (uint16_t q = static_cast<uint16_t>(0x8000 + ev.window * 0x1000), n = 0; n < 4; ++n, q += 0x400)
                    if (!listed.count(q) &&
                        std::any_of(mv->starts.begin(), mv->starts.end(), [&](uint16_t a) { return (a & 0xFC00) == q; })) {
                        ok = false;
                        problem(fmt("%s: quarter $%04X has code, none stated", name.c_str(), q));
                    }
            line += ok ? "  match" : "  DIFFERS";
        } else {
            // Coverage: how much of the stated set the seeds reached, and how
            // many starts fall outside the stated chunks' ranges.
            int outside = 0;
            if (mv)
                for (uint16_t a : mv->starts) {
                    bool inside = false;
                    // Both ends of a chunk's range belong to it. Without any chunk rows for the
                    // view, each start counts as outside.
                    for (const ExpectedChunk& c : ev.chunks) inside |= a >= c.first && a <= c.last;
                    outside += !inside;
                }
            // With 150 of 200 stated starts this prints 75.0%. A stated count of 0 prints 100% and
            // avoids the division. Neither this figure nor the outside count adds a problem.
            line += fmt("  %5.1f%%", ev.starts ? 100.0 * got / ev.starts : 100.0);
            if (outside) line += fmt(" (%d outside the stated ranges)", outside);
        }
        // Indexing creates a zero entry for a window without checks, which is the count wanted.
        // Hook checks must agree under both rules, coverage included.
        const int checks = made_checks[{ev.bank, ev.window}];
        if (checks != ev.checks) {
            line += fmt("  checks %d/%d", checks, ev.checks);
            problem(fmt("%s: %d hook checks, %d stated", name.c_str(), checks, ev.checks));
        }
        r.report += line + "\n";
    }
    // Code in a window that no [[view]] row mentions is a problem even when the stated views are
    // all of the coverage kind.
    for (const ManifestView& v : m.views)
        if (!stated.count({v.bank, v.window}))
            problem(fmt("bank $%02X window %d: %zu instruction starts, no code stated there", v.bank, v.window,
                        v.starts.size()));

    // The binary search is valid only on ascending starts, as manifest_of and read_manifest
    // deliver them. A view that does not exist has no starts, so its `present` addresses fail and
    // its `absent` ones pass.
    auto has = [&](int bank, int window, uint16_t a) {
        auto it = made.find({bank, window});
        return it != made.end() && std::binary_search(it->second->starts.begin(), it->second->starts.end(), a);
    };
    // The named addresses are binding whatever rule their view has, which lets a coverage view
    // still insist on single starts.
    for (const AddressList& l : e.present)
        for (uint16_t a : l.addresses)
            if (!has(l.bank, l.window, a))
                problem(fmt("bank $%02X window %d: $%04X is no instruction start, stated as one", l.bank, l.window, a));
    for (const AddressList& l : e.absent)
        for (uint16_t a : l.addresses)
            if (has(l.bank, l.window, a))
                problem(fmt("bank $%02X window %d: $%04X is an instruction start, stated as none", l.bank, l.window, a));

    for (const HookSite& h : hooks) {
        std::vector<const ManifestCheck*> found;
        for (const ManifestCheck& c : m.checks)
            if (c.name == h.name) found.push_back(&c);
        // A hook with a negative window gets the one its address implies, by the same bits as in
        // manifest_of.
        const int window = h.window >= 0 ? h.window : (h.address >> 12) & 7;
        // The size test comes first, so found[0] is read only when there is exactly one match. No
        // match, several matches, or one in the wrong place each end in the same message, which
        // lists the places found.
        if (found.size() != 1 || found[0]->address != h.address || found[0]->bank != h.bank ||
            found[0]->window != window) {
            std::string where;
            for (const ManifestCheck* c : found) where += fmt(" bank $%02X window %d $%04X;", c->bank, c->window, c->address);
            problem(fmt("hook %s: %zu checks (%s), one stated in bank $%02X window %d at $%04X", h.name.c_str(),
                        found.size(), found.empty() ? " none" : where.c_str(), h.bank, window, h.address));
        }
    }
    // The reverse of the loop above: a check in the manifest whose name belongs to no declared
    // hook.
    for (const ManifestCheck& c : m.checks)
        if (std::none_of(hooks.begin(), hooks.end(), [&](const HookSite& h) { return h.name == c.name; }))
            problem(fmt("hook check %s at $%04X is not declared", c.name.c_str(), c.address));

    // Each total is printed, but a difference is marked and counted only when `must` is set.
    auto total = [&](const char* what, long got, long want, bool must) {
        r.report += fmt("total %-8s %6ld / %-6ld%s\n", what, got, want, got == want ? "" : must ? "  DIFFERS" : "");
        if (must && got != want) problem(fmt("%ld %s, %ld stated", got, what, want));
    };
    // Coverage views may fall short of their stated starts, so a single one makes the chunk and
    // start totals informative only. With no views stated, all_of yields true and both totals are
    // binding.
    const bool all_exact = std::all_of(e.views.begin(), e.views.end(), [](const ExpectedView& v) { return v.exact; });
    total("windows", static_cast<long>(m.views.size()), e.windows, true);
    total("units", static_cast<long>(units.size()), e.units, true);
    total("chunks", chunks_made, e.chunks, all_exact);
    total("starts", static_cast<long>(starts_made), e.starts, all_exact);
    total("checks", static_cast<long>(m.checks.size()), e.checks, true);
    // The details go in after the totals, because total() can itself add problems to them.
    r.report += details;
    r.report += r.problems ? fmt("verify: %d problems\n", r.problems) : "verify: passed\n";
    return r;
}

}  // namespace zizgen
