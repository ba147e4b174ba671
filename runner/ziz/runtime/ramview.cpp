/*
 * Decides when compiled views of RAM code may run, by comparing RAM with the bytes they were
 * compiled from, and logs RAM code that had to be interpreted. Power-on screens the view table and
 * builds lookup tables per RAM byte; until then no view can be found. Finding a view compares its
 * bytes at first need and remembers the verdict, while the write hook withdraws that verdict when
 * a watched byte is written. The run loop chains from view to view by the PC. Capture is separate:
 * once started, it collects instructions, memory pictures and unexpected written values, and
 * merges them with an earlier log on writing.
 */
#include "runtime/ramview.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "files/read_file.h"
#include "machine/cpu.h"
#include "machine/cpu_opcodes.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/native_index.h"

// Counters cleared at power-on: 1 view entries, 2 views found matching, 3 views rejected, 4 valid
// views withdrawn by a write, 5 entries during which that happened, 6 interpreted instructions
// reported.
uint64_t ziz_ramview_stats[7];
// Set when a write withdraws a valid view; ziz_ramview_run clears it before an entry and reads it
// afterwards.
uint8_t ziz_ram_code_dirty;

namespace {

// kUntested means RAM must be compared before the view may run. kUnusable is the verdict of
// screen() at power-on, and neither writes nor revalidation lift it.
enum : uint8_t { kUntested = 0, kValid = 1, kInvalid = 2, kUnusable = 3 };
enum : uint16_t { kEvValid = 16, kEvReject = 17, kEvInvalid = 18, kEvExit = 19, kEvInterp = 20, kEvFrame = 21 };

// Indexed by the state values above, so the order must match the enum.
const char* const kStateNames[] = {"unknown", "valid", "invalid", "unusable"};

bool s_powered = false;
bool s_prg_ram = false;
uint32_t s_view_count = 0;
int s_usable = 0;
// One state byte per view; the validity functions copy this array out and in as it stands.
std::vector<uint8_t> s_state;
// Per code index: views entered there, and views watching that byte.
std::vector<uint32_t> s_cand_off, s_cand;
// The entries for index i are s_watch[s_watch_off[i]] up to, but not including,
// s_watch[s_watch_off[i + 1]]. The s_cand pair works the same way.
std::vector<uint32_t> s_watch_off, s_watch;
// Runs parallel to s_watch: the value that view expects in that byte.
std::vector<uint8_t> s_watch_byte;
uint32_t s_frame_validated = 0;
uint32_t s_frame_entries = 0;

// Capture records.
struct Variant {
    uint8_t length;
    uint8_t bytes[3];
    uint32_t count;
};
struct InsnList {
    std::vector<Variant> variants;
    // Tracked here rather than read from the vector, so that growth is explicit and a failed
    // reserve drops one capture instead of throwing.
    uint16_t capacity = 0;
};
// A 1 KB chunk plus two bytes, so a three-byte instruction that starts at offset 1023 still fits.
constexpr uint32_t kGroupBytes = 1026;
constexpr size_t kMaxPictures = 256;
// An old capture log above this size is refused rather than merged.
constexpr size_t kMaxCaptureLogSize = 256u << 20;
constexpr uint32_t kGroups = kZizCodeIndexCount / 1024;
struct Picture {
    uint8_t bytes[kGroupBytes];
    // One bit per offset in the chunk, set where an instruction was seen to start.
    uint8_t pcs[128];
    uint32_t count;
};
struct Volatile {
    uint32_t image;
    uint32_t count;
    uint16_t address;
    uint8_t value;
    uint8_t used;
};

bool s_capturing = false;
std::vector<InsnList> s_insn;
std::vector<Picture> s_groups[kGroups];
// An open-addressed hash table whose size is a power of two; s_vol_n counts its used slots.
std::vector<Volatile> s_vol;
uint32_t s_vol_n = 0;
uint32_t s_dropped = 0;

const ZizRamView* view_at(uint32_t v) { return v < ziz_native_ram_view_count ? ziz_native_ram_views[v] : nullptr; }

// Inverse of ziz_ramview_code_index: index 0x7FF is address 0x7FF, and index 0x800 is address
// 0x6000.
uint16_t address_of(uint32_t index) { return static_cast<uint16_t>(index < 0x800 ? index : index + 0x5800); }

uint8_t ram_at(uint32_t index) { return index < 0x800 ? hw.ram[index] : hw_cart.wram[index - 0x800]; }

// Counts stick at the maximum instead of wrapping, which matters because merged logs keep adding
// to them.
uint32_t add_sat(uint32_t a, uint32_t b) { return a > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : a + b; }

// Groups 0 and 1 cover 0x0000-0x07FF; group 2 starts at 0x6000 and group 3 at 0x6400.
uint16_t group_base(uint32_t group) {
    return static_cast<uint16_t>(group < 2 ? group * 0x400 : 0x6000 + (group - 2) * 0x400);
}

// Whether a view may ever run here: entries and runs inside indexed RAM,
// runs contiguous in the index and clear of the stack page.
bool screen(const ZizRamView* v) {
    if (!v || v->entry_count == 0 || !v->entry) return false;
    uint32_t index = 0;
    for (uint16_t e = 0; e < v->entry_count; ++e)
        if (!ziz_ramview_code_index(v->entries[e], &index)) return false;
    for (uint16_t r = 0; r < v->run_count; ++r) {
        const uint32_t first = v->runs[r].address;
        const uint32_t length = v->runs[r].length;
        const uint32_t last = first + length - 1;
        uint32_t fi = 0, li = 0;
        // Must come before the casts below, which would otherwise wrap a run that passes 0xFFFF
        // back to low addresses.
        if (length == 0 || last > 0xFFFF) return false;
        if (!ziz_ramview_code_index(static_cast<uint16_t>(first), &fi) ||
            !ziz_ramview_code_index(static_cast<uint16_t>(last), &li))
            return false;
        // Both ends can be indexed while the middle is not: a run from 0x0700 to 0x60FF spans
        // 0x5A00 addresses but only 0x200 indexes. runs_match and the watch tables step through
        // indexes one by one, so such a run must be refused.
        if (li - fi != length - 1) return false;
        if (first <= 0x1FF && last >= 0x100) return false;
    }
    return true;
}

// The expected bytes of the runs lie back to back, so one pointer walks through them. There is no
// range check, because screen() has already refused runs that leave indexed RAM. A view without
// runs matches whatever RAM holds.
bool runs_match(const ZizRamView* v) {
    const uint8_t* expected = v->expected;
    for (uint16_t r = 0; r < v->run_count; ++r) {
        uint32_t index = 0;
        ziz_ramview_code_index(v->runs[r].address, &index);
        for (uint32_t k = 0; k < v->runs[r].length; ++k)
            if (ram_at(index + k) != *expected++) return false;
    }
    return true;
}

// Declared early because the write hook below records volatile values.
void add_volatile(uint16_t address, uint8_t value, uint32_t image, uint32_t n);

void on_code_write(uint32_t index, uint8_t value) {
    // The hook is installed before the tables are filled, so the size test covers a write that
    // arrives while they are still empty.
    if (index >= kZizCodeIndexCount || s_watch_off.size() <= index + 1) return;
    const uint16_t address = address_of(index);
    bool expected_somewhere = false;
    for (uint32_t w = s_watch_off[index]; w < s_watch_off[index + 1]; ++w) {
        const uint32_t v = s_watch[w];
        if (value == s_watch_byte[w]) expected_somewhere = true;
        // The write may have completed the bytes this view expects, so a rejected view earns a new
        // comparison.
        if (s_state[v] == kInvalid) {
            s_state[v] = kUntested;
        } else if (s_state[v] == kValid) {
            // A valid view is withdrawn even if the value written equals the expected one; the
            // next find compares it again. If the view watches this byte twice, the second pass
            // sees kUntested and does not count it again.
            s_state[v] = kUntested;
            ziz_ram_code_dirty = 1;
            ++ziz_ramview_stats[4];
            ziz_ring_push(kEvInvalid, address, v);
        }
    }
    const uint32_t first = s_watch_off[index];
    // A value is volatile when views watch the byte and none of them expects it. It is filed under
    // the image of the first watching view.
    if (s_capturing && first < s_watch_off[index + 1] && !expected_somewhere) {
        const ZizRamView* v = view_at(s_watch[first]);
        add_volatile(address, value, v ? v->image_id : 0, 1);
    }
}

// Capture.

void add_insn(uint32_t index, const uint8_t* bytes, uint8_t length, uint32_t n) {
    // s_insn has its full size whenever capture is on, and both callers run only then, so the
    // index needs no check.
    InsnList& list = s_insn[index];
    for (Variant& v : list.variants) {
        if (v.length == length && std::memcmp(v.bytes, bytes, length) == 0) {
            v.count = add_sat(v.count, n);
            return;
        }
    }
    if (list.variants.size() == list.capacity) {
        const uint32_t next = list.capacity ? list.capacity * 2u : 2u;
        // Capacity goes 2, 4, 8 and so on up to 32768; the next doubling would not fit the 16-bit
        // field, so further variants are counted as dropped.
        if (next > 65535) {
            ++s_dropped;
            return;
        }
        try {
            list.variants.reserve(next);
        } catch (const std::bad_alloc&) {
            ++s_dropped;
            return;
        }
        list.capacity = static_cast<uint16_t>(next);
    }
    Variant v{length, {0, 0, 0}, n};
    std::memcpy(v.bytes, bytes, length);
    list.variants.push_back(v);
}

// Whether the variants recorded at index disagree about an instruction
// starting with this opcode.
bool opcode_varies(uint32_t index, uint8_t opcode) {
    const Variant* first = nullptr;
    for (const Variant& v : s_insn[index].variants) {
        if (v.bytes[0] != opcode) continue;
        if (!first) {
            first = &v;
        } else if (v.length != first->length || std::memcmp(v.bytes, first->bytes, v.length) != 0) {
            return true;
        }
    }
    return false;
}

void add_group_pc(uint32_t group, uint16_t pc, const uint8_t* picture, const uint8_t* bytes, uint8_t length,
                  uint32_t n) {
    const uint16_t base = group_base(group);
    // A pc below the base wraps to a large offset and is refused by the same test as one beyond
    // the chunk.
    const uint32_t offset = static_cast<uint16_t>(pc - base);
    if (offset >= 1024) return;
    uint32_t index = 0;
    uint32_t compare = length;
    // With a changing operand only the opcode has to agree; otherwise each new operand value would
    // start another picture and soon use up the limit of kMaxPictures.
    if (ziz_ramview_code_index(pc, &index) && opcode_varies(index, bytes[0])) compare = 1;
    std::vector<Picture>& pics = s_groups[group];
    // Newest first, so a chunk whose code was replaced is matched against its latest picture
    // before older ones. A match marks the pc but leaves the stored bytes as they were.
    for (size_t k = pics.size(); k-- > 0;) {
        Picture& p = pics[k];
        if (offset + compare > kGroupBytes) continue;
        if (std::memcmp(p.bytes + offset, bytes, compare) != 0) continue;
        p.pcs[offset >> 3] |= static_cast<uint8_t>(1u << (offset & 7));
        p.count = add_sat(p.count, n);
        return;
    }
    if (pics.size() >= kMaxPictures) {
        ++s_dropped;
        return;
    }
    try {
        if (pics.size() == pics.capacity()) pics.reserve(pics.empty() ? 2 : pics.size() * 2);
        pics.emplace_back();
    } catch (const std::bad_alloc&) {
        ++s_dropped;
        return;
    }
    Picture& p = pics.back();
    std::memset(&p, 0, sizeof p);
    // Log merging passes the saved picture. Live capture passes null and reads memory now, leaving
    // zero where a peek fails.
    if (picture) {
        std::memcpy(p.bytes, picture, kGroupBytes);
    } else {
        for (uint32_t i = 0; i < kGroupBytes; ++i) {
            uint8_t b = 0;
            if (ziz_debug_peek(static_cast<uint16_t>(base + i), &b)) p.bytes[i] = b;
        }
    }
    p.pcs[offset >> 3] |= static_cast<uint8_t>(1u << (offset & 7));
    p.count = n;
}

uint32_t vol_slot(uint16_t address, uint8_t value, uint32_t image, size_t capacity) {
    const uint32_t h =
        (static_cast<uint32_t>(address) * 0x9E3779B1u) ^ (static_cast<uint32_t>(value) * 0x9E37u) ^ image;
    // The mask works as a modulo only because the capacity is a power of two.
    return h & static_cast<uint32_t>(capacity - 1);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The caller must make sure that text holds two characters per pair; on a bad digit, out may be
// partly filled.
bool parse_hex_bytes(const char* text, size_t pairs, uint8_t* out) {
    for (size_t i = 0; i < pairs; ++i) {
        const int hi = hex_digit(text[2 * i]);
        const int lo = hex_digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// Clamped to 1-3 so that the result fits the three-byte buffers used for an instruction.
uint8_t op_length(uint8_t opcode) {
    const uint8_t n = kCpuOps[opcode].length;
    return n < 1 ? 1 : n > 3 ? 3 : n;
}

void merge_code(const std::string& head, const char* pcs, const std::string& data) {
    unsigned address = 0, count = 0;
    char hash[16];
    if (std::sscanf(head.c_str(), "code %x %15s %u", &address, hash, &count) != 3) return;
    // Exactly the prefix and 2052 hex digits; a cut or padded line is refused before it is parsed.
    if (data.size() != 5 + 2 * kGroupBytes) return;
    uint8_t picture[kGroupBytes];
    if (!parse_hex_bytes(data.c_str() + 5, kGroupBytes, picture)) return;
    uint32_t index = 0;
    // The address must be the start of a chunk, since the picture is stored relative to it.
    if (address > 0xFFFF || !ziz_ramview_code_index(static_cast<uint16_t>(address), &index) || index % 1024 != 0)
        return;
    const uint32_t group = index / 1024;
    const uint16_t base = static_cast<uint16_t>(address);
    bool first = true;
    for (const char* p = pcs; *p;) {
        char* end = nullptr;
        const unsigned long pc = std::strtoul(p, &end, 16);
        if (end == p) break;
        if (pc >= base && pc < static_cast<unsigned long>(base) + 1024) {
            const uint32_t off = static_cast<uint32_t>(pc - base);
            // The count belongs to the whole picture, so only the first accepted pc carries it. A
            // record with count 12 and three pcs adds 12, 0 and 0 rather than 36.
            add_group_pc(group, static_cast<uint16_t>(pc), picture, picture + off, op_length(picture[off]),
                         first ? count : 0);
            first = false;
        }
        p = end;
        while (*p == ',' || *p == ' ' || *p == '\t') ++p;
    }
}

void merge_line(const std::string& line) {
    unsigned address = 0, value = 0, image = 0, count = 0;
    char text[16];
    if (line.compare(0, 5, "insn ") == 0) {
        if (std::sscanf(line.c_str(), "insn %x %15s %u", &address, text, &count) != 3) return;
        const size_t length = std::strlen(text);
        uint32_t index = 0;
        // Two to seven characters give one to three whole pairs, which fit bytes; an odd last
        // digit is ignored.
        if (address > 0xFFFF || length < 2 || length > 7) return;
        if (!ziz_ramview_code_index(static_cast<uint16_t>(address), &index)) return;
        uint8_t bytes[3];
        if (!parse_hex_bytes(text, length / 2, bytes)) return;
        add_insn(index, bytes, static_cast<uint8_t>(length / 2), count);
    } else if (line.compare(0, 9, "volatile ") == 0) {
        if (std::sscanf(line.c_str(), "volatile %x %x %x %u", &address, &value, &image, &count) != 4) return;
        if (address > 0xFFFF || value > 0xFF) return;
        add_volatile(static_cast<uint16_t>(address), static_cast<uint8_t>(value), image, count);
    }
}

// Reads the old log and folds its records into the live ones; false when
// a log is there but cannot be read.
bool merge_file(const char* path) {
    std::vector<uint8_t> text;
    const ZizReadResult read = ziz_read_file(path, kMaxCaptureLogSize, &text);
    // No earlier log is the normal first run, not a failure.
    if (read == ZizReadResult::missing) return true;
    if (read != ZizReadResult::ok) return false;
    std::vector<std::string> lines;
    std::string cur;
    bool pending = false;
    for (const uint8_t c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
            pending = false;
            continue;
        }
        cur.push_back(static_cast<char>(c));
        pending = true;
    }
    // Keeps a last line that has no newline at its end.
    if (pending) lines.push_back(cur);

    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.compare(0, 5, "code ") == 0) {
            unsigned address = 0, count = 0;
            char hash[16];
            int pos = -1;
            // %n stores where the pc list begins but is not counted in sscanf's result, so a
            // complete match returns 3. A pos still at -1 means that the scan stopped before it.
            if (std::sscanf(line.c_str(), "code %x %15s %u %n", &address, hash, &count, &pos) < 3 || pos < 0) continue;
            // A code line counts only together with the data line right after it; if that is
            // missing, the next line is handled on its own.
            if (i + 1 < lines.size() && lines[i + 1].compare(0, 5, "data ") == 0) {
                merge_code(line, line.c_str() + pos, lines[i + 1]);
                ++i;
            }
            continue;
        }
        merge_line(line);
    }
    return true;
}

void add_volatile(uint16_t address, uint8_t value, uint32_t image, uint32_t n) {
    // Growing at half full keeps free slots in the table, so the probe loops below must end. With
    // 1024 slots, the 513th entry triggers the doubling.
    if (2u * s_vol_n + 2u > s_vol.size()) {
        const size_t capacity = s_vol.empty() ? 1024 : s_vol.size() * 2;
        std::vector<Volatile> grown;
        try {
            grown.assign(capacity, Volatile{});
        } catch (const std::bad_alloc&) {
            ++s_dropped;
            return;
        }
        // Slots depend on the capacity, so entries are hashed anew instead of being copied across
        // in place.
        for (const Volatile& e : s_vol) {
            if (!e.used) continue;
            uint32_t slot = vol_slot(e.address, e.value, e.image, capacity);
            while (grown[slot].used) slot = (slot + 1) & static_cast<uint32_t>(capacity - 1);
            grown[slot] = e;
        }
        s_vol.swap(grown);
    }
    const uint32_t mask = static_cast<uint32_t>(s_vol.size() - 1);
    for (uint32_t slot = vol_slot(address, value, image, s_vol.size());; slot = (slot + 1) & mask) {
        Volatile& e = s_vol[slot];
        if (!e.used) {
            e = Volatile{image, n, address, value, 1};
            ++s_vol_n;
            return;
        }
        if (e.image == image && e.address == address && e.value == value) {
            e.count = add_sat(e.count, n);
            return;
        }
    }
}

}  // namespace

// Maps the two RAM areas onto one dense range: 0x0000-0x07FF as it is, then 0x6000-0xDFFF from
// index 0x800 for disk system images alone. On false, the caller's index is left untouched.
bool ziz_ramview_code_index(uint16_t address, uint32_t* index) {
    if (address < 0x800) {
        *index = address;
        return true;
    }
    if (s_prg_ram && address >= 0x6000 && address < 0xE000) {
        *index = static_cast<uint32_t>(address) - 0x5800;
        return true;
    }
    return false;
}

void ziz_ramview_power_on() {
    std::memset(ziz_ramview_stats, 0, sizeof ziz_ramview_stats);
    s_frame_validated = 0;
    s_frame_entries = 0;
    ziz_ram_code_dirty = 0;
    // Must be set before the views are screened, because the address mapping used there depends on
    // it.
    s_prg_ram = hw_cart_is_disk_system();
    s_usable = 0;
    std::memset(hw_code_watch, 0, sizeof hw_code_watch);
    hw_code_write = on_code_write;
    s_powered = true;

    s_view_count = ziz_native_ram_view_count;
    s_state.assign(s_view_count, kUntested);
    s_cand_off.assign(kZizCodeIndexCount + 1, 0);
    s_watch_off.assign(kZizCodeIndexCount + 1, 0);
    s_cand.clear();
    s_watch.clear();
    s_watch_byte.clear();
    // The offset tables are already filled with zeros, so lookups and the write hook find empty
    // ranges.
    if (s_view_count == 0) return;

    for (uint32_t v = 0; v < s_view_count; ++v) {
        if (screen(view_at(v))) {
            ++s_usable;
        } else {
            s_state[v] = kUnusable;
        }
    }
    // Count per index, turn counts into offsets, then fill in table order.
    auto each = [](auto&& entry_fn, auto&& watch_fn) {
        for (uint32_t v = 0; v < s_view_count; ++v) {
            if (s_state[v] == kUnusable) continue;
            const ZizRamView* view = view_at(v);
            uint32_t index = 0;
            for (uint16_t e = 0; e < view->entry_count; ++e) {
                ziz_ramview_code_index(view->entries[e], &index);
                entry_fn(index, v);
            }
            const uint8_t* expected = view->expected;
            for (uint16_t r = 0; r < view->run_count; ++r) {
                ziz_ramview_code_index(view->runs[r].address, &index);
                for (uint32_t k = 0; k < view->runs[r].length; ++k) watch_fn(index + k, v, *expected++);
            }
        }
    };
    // Counting at i + 1 lets the running sum below yield start offsets: counts of 2, 0 and 1
    // become 0, 2, 2, 3.
    each([](uint32_t i, uint32_t) { ++s_cand_off[i + 1]; },
         [](uint32_t i, uint32_t, uint8_t) { ++s_watch_off[i + 1]; });
    for (uint32_t i = 0; i < kZizCodeIndexCount; ++i) {
        s_cand_off[i + 1] += s_cand_off[i];
        s_watch_off[i + 1] += s_watch_off[i];
    }
    s_cand.assign(s_cand_off[kZizCodeIndexCount], 0);
    s_watch.assign(s_watch_off[kZizCodeIndexCount], 0);
    s_watch_byte.assign(s_watch_off[kZizCodeIndexCount], 0);
    // Copies serve as write positions, so the offset tables themselves stay intact while the lists
    // are filled.
    std::vector<uint32_t> cand_fill(s_cand_off.begin(), s_cand_off.end() - 1);
    std::vector<uint32_t> watch_fill(s_watch_off.begin(), s_watch_off.end() - 1);
    each([&](uint32_t i, uint32_t v) { s_cand[cand_fill[i]++] = v; },
         [&](uint32_t i, uint32_t v, uint8_t b) {
             s_watch[watch_fill[i]] = v;
             s_watch_byte[watch_fill[i]++] = b;
             hw_code_watch[i] = 1;
         });
}

int ziz_ramview_count() { return s_usable; }

int ziz_ramview_find(uint16_t pc) {
    uint32_t index = 0;
    if (!ziz_ramview_code_index(pc, &index) || s_cand_off.size() <= index + 1) return -1;
    // Candidates that are already valid win without a comparison, even over an untested view
    // earlier in the table. After that, untested ones are compared in table order up to the first
    // match. Invalid ones are passed over until a write to one of their bytes makes them untested
    // again.
    const uint32_t begin = s_cand_off[index], end = s_cand_off[index + 1];
    for (uint32_t c = begin; c < end; ++c)
        if (s_state[s_cand[c]] == kValid) return static_cast<int>(s_cand[c]);
    for (uint32_t c = begin; c < end; ++c) {
        const uint32_t v = s_cand[c];
        if (s_state[v] != kUntested) continue;
        if (runs_match(view_at(v))) {
            s_state[v] = kValid;
            ++ziz_ramview_stats[2];
            ++s_frame_validated;
            ziz_ring_push(kEvValid, pc, v);
            return static_cast<int>(v);
        }
        s_state[v] = kInvalid;
        ++ziz_ramview_stats[3];
        ziz_ring_push(kEvReject, pc, v);
    }
    return -1;
}

// Expects a result of ziz_ramview_find; a negative one returns at once. The view is looked up
// again after every entry, since the PC has moved and writes may have changed which views are
// valid.
void ziz_ramview_run(int view) {
    while (view >= 0) {
        ++ziz_ramview_stats[1];
        ++s_frame_entries;
        // Cleared first, so that the test after the call sees only what happened during this
        // entry.
        ziz_ram_code_dirty = 0;
        view_at(static_cast<uint32_t>(view))->entry();
        if (ziz_ram_code_dirty) {
            ++ziz_ramview_stats[5];
            ziz_ring_push(kEvExit, cpu.pc, static_cast<uint32_t>(view));
        }
        if (hw_frame_done || ziz_hook_hit || cpu.jammed) return;
        view = ziz_ramview_find(cpu.pc);
    }
}

void ziz_ramview_interp(uint16_t pc) {
    ++ziz_ramview_stats[6];
    ziz_ring_push(kEvInterp, pc, pc & 0xFC00u);
    uint32_t index = 0;
    // Code in the stack page is counted but not captured, in line with screen(), which refuses
    // views whose runs touch that page.
    if (!s_capturing || !ziz_ramview_code_index(pc, &index) || (pc >= 0x100 && pc <= 0x1FF)) return;
    uint8_t bytes[3] = {0, 0, 0};
    ziz_debug_peek(pc, &bytes[0]);
    const uint8_t length = op_length(bytes[0]);
    for (uint8_t k = 1; k < length; ++k) ziz_debug_peek(static_cast<uint16_t>(pc + k), &bytes[k]);
    // Must precede add_group_pc, which consults the variants: when A9 02 follows A9 01, recording
    // it first reveals the changing operand, and the existing picture is reused.
    add_insn(index, bytes, length, 1);
    add_group_pc(index / 1024, pc, nullptr, bytes, length, 1);
}

void ziz_ramview_frame_end() {
    // Frames without view activity leave no event; the validation count is clamped to the event's
    // 16-bit field.
    if (s_frame_entries || s_frame_validated)
        ziz_ring_push(kEvFrame, static_cast<uint16_t>(s_frame_validated > 65535 ? 65535 : s_frame_validated),
                      s_frame_entries);
    s_frame_validated = 0;
    s_frame_entries = 0;
}

size_t ziz_ramview_validity_size() { return s_state.size(); }

void ziz_ramview_validity_get(uint8_t* out) {
    if (!s_state.empty()) std::memcpy(out, s_state.data(), s_state.size());
}

// Replaces every state, kUnusable included, without looking at RAM. The input must therefore come
// from the same view table and describe the RAM now in place; otherwise ziz_ramview_revalidate has
// to follow.
void ziz_ramview_validity_set(const uint8_t* in) {
    if (!s_state.empty()) std::memcpy(s_state.data(), in, s_state.size());
}

// Forces a new comparison before a view runs again, for RAM that changed without passing the write
// hook. Unusable views stay so, because that verdict rests on their addresses and not on RAM
// contents.
void ziz_ramview_revalidate() {
    for (uint8_t& s : s_state)
        if (s != kUnusable) s = kUntested;
    ziz_ram_code_dirty = 0;
}

void ziz_ramview_list(FILE* out) {
    std::fputs("# RAM views: index hash first-last entries folded-bytes runs state\n", out);
    for (uint32_t v = 0; v < ziz_native_ram_view_count; ++v) {
        const ZizRamView* view = view_at(v);
        if (!view) continue;
        unsigned folded = 0;
        for (uint16_t r = 0; r < view->run_count; ++r) folded += view->runs[r].length;
        // These are the first and last entries in table order, not a computed minimum and maximum.
        const unsigned first = view->entry_count ? view->entries[0] : 0;
        const unsigned last = view->entry_count ? view->entries[view->entry_count - 1] : 0;
        const char* state = s_powered && v < s_state.size() ? kStateNames[s_state[v] & 3] : "-";
        std::fprintf(out, "view %u %08X %04X-%04X %u %u %u %s\n", v, view->hash, first, last, view->entry_count, folded,
                     view->run_count, state);
    }
}

bool ziz_ramview_capture_start() {
    // Starting again without a reset keeps what has been recorded. Capture is switched on only
    // after the allocation succeeds.
    if (s_insn.empty()) {
        try {
            s_insn.resize(kZizCodeIndexCount);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    s_capturing = true;
    return true;
}

bool ziz_ramview_capturing() { return s_capturing; }

int ziz_ramview_capture_write(const char* path, const char* writer) {
    if (!s_capturing || !path) return -1;
    // The old log must be read before fopen empties it. If it cannot be read, the function leaves
    // the file alone.
    if (!merge_file(path)) return kZizCaptureUnreadable;
    FILE* f = std::fopen(path, "w");
    if (!f) return -1;
    std::fprintf(f,
                 "# RAM code that ran on the interpreter with no compiled view "
                 "(cycle backend).\n"
                 "# Written by %s --capture-log (merged across runs); game.toml "
                 "[game] cycle_capture_file.\n"
                 "# insn ADDR BYTES COUNT | code ADDR HASH COUNT PCS + data HEX "
                 "(1026 bytes) | volatile ADDR VALUE "
                 "IMAGE COUNT\n",
                 writer ? writer : "ziz_interp");
    // Counts instruction lines only; pictures and volatile values do not add to the returned
    // number.
    int lines = 0;
    for (uint32_t i = 0; i < kZizCodeIndexCount; ++i) {
        for (const Variant& v : s_insn[i].variants) {
            std::fprintf(f, "insn %04X ", address_of(i));
            for (uint8_t k = 0; k < v.length; ++k) std::fprintf(f, "%02X", v.bytes[k]);
            std::fprintf(f, " %u\n", v.count);
            ++lines;
        }
    }
    for (uint32_t g = 0; g < kGroups; ++g) {
        for (const Picture& p : s_groups[g]) {
            // A 32-bit FNV-1a hash over the whole picture, including the two bytes beyond the
            // chunk.
            uint32_t hash = 0x811C9DC5u;
            for (uint8_t b : p.bytes) hash = (hash ^ b) * 16777619u;
            std::fprintf(f, "code %04X %08X %u ", group_base(g), hash, p.count);
            const char* sep = "";
            for (uint32_t off = 0; off < 1024; ++off) {
                if (!((p.pcs[off >> 3] >> (off & 7)) & 1)) continue;
                std::fprintf(f, "%s%04X", sep, group_base(g) + off);
                sep = ",";
            }
            std::fputs("\ndata ", f);
            for (uint8_t b : p.bytes) std::fprintf(f, "%02X", b);
            std::fputc('\n', f);
        }
    }
    for (const Volatile& e : s_vol)
        if (e.used) std::fprintf(f, "volatile %04X %02X %08X %u\n", e.address, e.value, e.image, e.count);
    // The leading # makes merge_line skip this on the next run, so drop counts do not carry over.
    if (s_dropped) std::fprintf(f, "# %u captures dropped (too many snapshots of one chunk)\n", s_dropped);
    const bool ok = std::ferror(f) == 0;
    // fclose stands first in the condition so that the file is closed even after an earlier write
    // error; it can also report a failed final flush.
    if (std::fclose(f) != 0 || !ok) return -1;
    return lines;
}

// Emptying s_insn makes the next capture start allocate it afresh.
void ziz_ramview_capture_reset() {
    s_capturing = false;
    s_insn.clear();
    for (auto& g : s_groups) g.clear();
    s_vol.clear();
    s_vol_n = 0;
    s_dropped = 0;
}
