/*
 * Writes the running machine into one buffer of tagged sections and reads such a buffer back.
 * Saving appends to a Builder whose failure flag is sticky, so most allocation failures are
 * handled once at the end. Loading works in two phases: it indexes the sections and checks header,
 * lengths, record values, disk data, host and mods, and only then overwrites the live globals. A
 * new section therefore needs a writer in ziz_state_save, a check in the first phase of
 * ziz_state_load and a copy in the second.
 */
#include "runtime/state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "apu/apu.h"
#include "cart/fds.h"
#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "diag/trace.h"
#include "files/crc32.h"
#include "files/le_bytes.h"
#include "files/read_file.h"
#include "files/save_atomic.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "runtime/host_extras.h"
#include "runtime/machine_parts.h"
#include "runtime/mod_registry.h"
#include "runtime/native_index.h"
#include "runtime/ramview.h"
#include "runtime/session.h"

namespace {

constexpr uint16_t kEvState = 31;
constexpr size_t kHeaderSize = sizeof(ziz_state);
constexpr size_t kMaxSections = 256;
constexpr size_t kInitialCapacity = 1048576;
// Larger files are refused before they are read: the machine, the host and
// sixteen full game sections stay far below this.
constexpr size_t kMaxFileSize = 256u << 20;

// Packs the characters low byte first, so ziz_put_le32 writes them to the file in reading order:
// "CPU " becomes 0x20555043 and is stored as 43 50 55 20. The array size of 5 counts the closing
// zero, so a tag that is not exactly four characters does not compile.
constexpr uint32_t tag(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}
constexpr uint32_t kTagCpu = tag("CPU "), kTagHw = tag("HW  "), kTagCart = tag("CART"), kTagChrr = tag("CHRR"),
                   kTagPpu = tag("PPU "), kTagPici = tag("PICI"), kTagPicl = tag("PICL"), kTagPicb = tag("PICB"),
                   kTagApu = tag("APU "), kTagTrac = tag("TRAC"), kTagFdsm = tag("FDSM"), kTagFdsh = tag("FDSH"),
                   kTagHost = tag("HOST"), kTagMod = tag("MOD "), kTagEnd = tag("END ");

constexpr size_t kPiciSize = sizeof hw_frame_index;
constexpr size_t kPiclSize = sizeof hw_frame_lines;
constexpr size_t kPicbSize = sizeof hw_frame_bg;
// These buffers are stored whole and their section lengths are compared exactly on load, so
// resizing one changes the format; the assertion stops the build when that happens.
static_assert(kPiciSize == 122880 && kPiclSize == 1440 && kPicbSize == 61440);

ZizStateHost s_host{};
bool s_host_set = false;
long s_loaded_frame = 0;

const char* const kHardcore = "Save/load states are disabled in this hardcore run";
const char* const kMismatch = "save state sections do not match this machine";

// snprintf cuts a long text to the caller's buffer and still terminates it; without a buffer the
// text is dropped.
void say(char* message, size_t size, const char* text) {
    if (message && size) std::snprintf(message, size, "%s", text);
}

// Saving and loading are blocked only when the host supplies assists_allowed and it says no; with
// no extras or no callback they stay open.
bool hardcore() {
    const ZizHostExtras* e = ziz_session_extras();
    return e && e->assists_allowed && !e->assists_allowed(e->user);
}

size_t apu_size() {
    size_t n = 0;
    apu_state_ptr(&n);
    return n;
}

// A missing or empty name gives 0, so two programs without a name agree on this header field and
// are told apart by the hashes alone.
uint32_t name_crc() {
    const char* name = ziz_native_program_name;
    return name && *name ? nes_crc32(0, name, std::strlen(name)) : 0;
}

// A growing buffer; after a failed allocation nothing more is appended.
struct Builder {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool oom = false;

    // Makes room for more bytes by doubling from the initial 1048576: a total need of 3000000
    // passes 2097152 and ends at 4194304. When realloc fails the old block stays in data, so the
    // owner must still free it.
    bool reserve(size_t more) {
        if (oom) return false;
        if (size + more <= capacity) return true;
        size_t next = capacity ? capacity : kInitialCapacity;
        while (next < size + more) next *= 2;
        auto* grown = static_cast<uint8_t*>(std::realloc(data, next));
        if (!grown) {
            oom = true;
            return false;
        }
        data = grown;
        capacity = next;
        return true;
    }
    void bytes(const void* p, size_t n) {
        if (!reserve(n)) return;
        if (n) std::memcpy(data + size, p, n);
        size += n;
    }
    // Head and data are reserved together, so a head is never written without its data. The stored
    // length leaves out the 8 head bytes: the 12-byte TRAC section takes 20 bytes in the buffer.
    void section(uint32_t t, const void* p, size_t n) {
        if (!reserve(8 + n)) return;
        ziz_put_le32(data + size, t);
        ziz_put_le32(data + size + 4, static_cast<uint32_t>(n));
        size += 8;
        bytes(p, n);
    }
};

// Copies of the raw records with their padding cleared, so that equal
// machines give equal files.
ZizCpu cpu_record() {
    ZizCpu c = cpu;
    c.pad0 = 0;
    return c;
}

ZizHw hw_record() {
    ZizHw h = hw;
    std::memset(h.pad0, 0, sizeof h.pad0);
    h.pad1 = 0;
    return h;
}

ZizPpu ppu_record() {
    ZizPpu p = ppu;
    p.pad0 = 0;
    p.pad1 = 0;
    return p;
}

struct Section {
    uint32_t tag;
    size_t offset;  // of the data
    uint32_t length;
};

// With duplicate tags the first section counts, unlike mod_section, where the last one does. The
// pointer leads into the vector and holds only while that does not reallocate.
const Section* first_of(const std::vector<Section>& sections, uint32_t t) {
    for (const Section& s : sections)
        if (s.tag == t) return &s;
    return nullptr;
}

// The last game section whose id field names id.
const Section* mod_section(const std::vector<Section>& sections, const uint8_t* data, const char* id) {
    const size_t id_len = std::strlen(id);
    const Section* found = nullptr;
    for (const Section& s : sections) {
        // A section shorter than the id field is passed over here, which is what lets callers
        // subtract kZizStateModIdSize from the length without wrapping.
        if (s.tag != kTagMod || s.length < kZizStateModIdSize) continue;
        const char* field = reinterpret_cast<const char*>(data + s.offset);
        // The field comes from the file and may lack a closing zero, hence strnlen. Comparing the
        // lengths first keeps "map" from matching "map2".
        if (strnlen(field, kZizStateModIdSize) == id_len && std::memcmp(field, id, id_len) == 0) found = &s;
    }
    return found;
}

// The cartridge's own tables (the Disk System sound channel). The record's
// board is the loaded one: the cartridge check holds it.
bool cart_tables_in_range(const ZizCart& c) { return !hw_cart_is_disk_system() || fds_block_in_range(c.fds); }

}  // namespace

// Folds the record sizes, the APU and HLE sizes and the RAM view count into one number, eight
// bytes per value from the low byte up, so the order of the list matters. A changed size makes
// older states fail the header check; a layout change that keeps all sizes is not seen here and
// needs a new kZizStateVersion.
uint32_t ziz_state_layout_signature() {
    const uint64_t values[8] = {
        sizeof(ZizCpu), sizeof(ZizHw),          sizeof(ZizCart),      sizeof(ZizPpu),
        apu_size(),     kZizFdsHleStateSize, sizeof(ZizFrameLine), ziz_native_ram_view_count};
    uint32_t h = 0x811C9DC5u;
    for (uint64_t v : values)
        for (int i = 0; i < 8; ++i) h = (h ^ static_cast<uint8_t>(v >> (8 * i))) * 0x01000193u;
    return h;
}

void ziz_state_set_host(const ZizStateHost* host) {
    // Half a pair counts as no host: with either callback missing, no HOST section is written and
    // a state that has one is refused.
    s_host_set = host && host->save && host->load;
    s_host = s_host_set ? *host : ZizStateHost{};
}

long ziz_state_loaded_frame() { return s_loaded_frame; }

// Meant to be called from inside the host's applying load, which runs after ziz_state_load has
// stored the header's frame, so this value replaces it.
void ziz_state_note_host_frame(uint32_t frame) { s_loaded_frame = static_cast<long>(frame); }

// Writes out and length only on success; on each failure path the partial buffer is freed here and
// the caller owns nothing.
bool ziz_state_save(uint8_t** out, size_t* length, char* message, size_t message_size) {
    if (!out || !length) return false;
    if (hardcore()) {
        say(message, message_size, kHardcore);
        return false;
    }
    Builder b;
    // The bytes after the magic start as zero and are filled at the offsets of ziz_state, which
    // ziz_state_load reads back by the same numbers.
    uint8_t header[kHeaderSize] = {'C', 'Y', 'C', 'S', 'T', 'A', 'T', 'E'};
    ziz_put_le32(header + 8, kZizStateVersion);
    ziz_put_le32(header + 12, ziz_prg_hash());
    ziz_put_le32(header + 16, ziz_native_cart_hash);
    ziz_put_le32(header + 20, ziz_state_layout_signature());
    ziz_put_le32(header + 24, name_crc());
    ziz_put_le32(header + 28, ziz_ring_frame);
    b.bytes(header, sizeof header);

    const ZizCpu c = cpu_record();
    b.section(kTagCpu, &c, sizeof c);
    const ZizHw h = hw_record();
    b.section(kTagHw, &h, sizeof h);
    ZizCart* cart = static_cast<ZizCart*>(std::malloc(sizeof(ZizCart)));
    if (!cart) {
        std::free(b.data);
        say(message, message_size, "out of memory");
        return false;
    }
    // Padding is cleared in a copy, so the live cartridge stays untouched by a save.
    std::memcpy(cart, &hw_cart, sizeof(ZizCart));
    hw_cart_clear_padding(*cart);
    b.section(kTagCart, cart, sizeof(ZizCart));
    std::free(cart);
    // Written only for boards with CHR RAM; the loader demands the section there and refuses it
    // elsewhere, so both conditions must stay alike.
    if (hw_cart.chr_ram_len) b.section(kTagChrr, hw_cart.chr_data + hw_cart.chr_ram_off, hw_cart.chr_ram_len);
    const ZizPpu p = ppu_record();
    b.section(kTagPpu, &p, sizeof p);
    b.section(kTagPici, hw_frame_index, kPiciSize);
    // A local copy again, because pad has to be zeroed in each line without changing the picture
    // data in use.
    ZizFrameLine lines[240];
    std::memcpy(lines, hw_frame_lines, sizeof lines);
    for (ZizFrameLine& l : lines) l.pad = 0;
    b.section(kTagPicl, lines, sizeof lines);
    b.section(kTagPicb, hw_frame_bg, kPicbSize);
    ZizApu a = apu;
    a.pad0 = 0;
    a.noise.pad0 = 0;
    b.section(kTagApu, &a, sizeof a);
    uint8_t trace[12];
    // The 64-bit hash goes out as two halves, low one first: 0x1122334455667788 is stored as
    // 0x55667788, then 0x11223344.
    ziz_put_le32(trace, static_cast<uint32_t>(ziz_trace_hash));
    ziz_put_le32(trace + 4, static_cast<uint32_t>(ziz_trace_hash >> 32));
    ziz_put_le32(trace + 8, ziz_trace_cycle);
    b.section(kTagTrac, trace, sizeof trace);

    const ZizMachineParts& parts = ziz_machine_parts();
    if (ziz_machine_is_fds() && parts.media_serialize && parts.hle_state_ptr) {
        // The first call, without a buffer, only asks for the size; the second fills a block of
        // exactly that many bytes.
        const size_t n = parts.media_serialize(nullptr, 0);
        auto* blob = static_cast<uint8_t*>(std::malloc(n ? n : 1));
        if (!blob) {
            std::free(b.data);
            say(message, message_size, "out of memory");
            return false;
        }
        parts.media_serialize(blob, n);
        b.section(kTagFdsm, blob, n);
        std::free(blob);
        size_t hle_len = 0;
        const void* hle = parts.hle_state_ptr(&hle_len);
        // The whole HLE block is stored, including the first six bytes, which loading leaves
        // alone.
        b.section(kTagFdsh, hle, hle_len);
    }

    if (s_host_set) {
        const size_t n = s_host.save(nullptr, 0);
        auto* buf = static_cast<uint8_t*>(std::malloc(n ? n : 1));
        const size_t got = buf ? s_host.save(buf, n) : 0;
        // The host must write exactly the size it announced. A different count on the second call
        // fails the save, so no section goes out with a wrong length.
        if (!buf || got != n) {
            std::free(buf);
            std::free(b.data);
            say(message, message_size, "host section failed");
            return false;
        }
        b.section(kTagHost, buf, n);
        std::free(buf);
    }

    const int count = nes_mod_savestate_hook_count();
    if (count > 0) {
        // One buffer with room for the id and the largest allowed payload serves all hooks in
        // turn.
        auto* buf = static_cast<uint8_t*>(std::malloc(kZizStateModIdSize + kZizStateModMax));
        if (!buf) {
            std::free(b.data);
            say(message, message_size, "out of memory");
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const char* id = nes_mod_savestate_hook_id_at(i);
            const NesModStateSaveFn save = nes_mod_savestate_hook_get_at(i);
            if (!id || !*id || !save) continue;
            // Only the id field is cleared between hooks. At most 63 characters are copied after
            // that, so the field ends in a zero and holds no rest of the previous id.
            std::memset(buf, 0, kZizStateModIdSize);
            std::memcpy(buf, id, strnlen(id, kZizStateModIdSize - 1));
            const uint32_t n = save(buf + kZizStateModIdSize, kZizStateModMax);
            // A result above the limit is how a hook reports that its data does not fit. The whole
            // save is then dropped, so a state never silently lacks one mod's data.
            if (n > kZizStateModMax) {
                char text[160];
                std::snprintf(text, sizeof text, "mod state '%s' does not fit; nothing saved", id);
                std::free(buf);
                std::free(b.data);
                say(message, message_size, text);
                return false;
            }
            // The section length includes the id field: 100 bytes of mod data make a section of
            // 164. A hook that returns 0 still gets its section, holding just the id.
            b.section(kTagMod, buf, kZizStateModIdSize + n);
        }
        std::free(buf);
    }
    b.section(kTagEnd, nullptr, 0);
    // One test covers all the sections above, since Builder ignores further data once an
    // allocation has failed. It must stay after the last section call.
    if (b.oom) {
        std::free(b.data);
        say(message, message_size, "out of memory");
        return false;
    }
    *out = b.data;
    *length = b.size;
    // The second argument tells the events apart: 0 for a save, 1 for a load and 2 for a refused
    // load.
    ziz_ring_push_len(kEvState, 0, ziz_ring_frame, static_cast<uint32_t>(b.size));
    return true;
}

bool ziz_state_load(const uint8_t* data, size_t length, char* message, size_t message_size) {
    if (hardcore()) {
        say(message, message_size, kHardcore);
        return false;
    }
    std::vector<Section> sections;
    try {
        // Space for the largest permitted count is taken now. The walk below stops at
        // kMaxSections, so push_back neither allocates nor moves the sections that later pointers
        // refer to.
        sections.reserve(kMaxSections);
    } catch (const std::bad_alloc&) {
        say(message, message_size, "out of memory");
        return false;
    }
    // Shared exit for checks that fail: it logs the refusal, passes on the text and returns false.
    // Up to the apply step it leaves the machine as it was.
    auto refuse = [&](const char* text) {
        ziz_ring_push_len(kEvState, 2, ziz_ring_frame, 0);
        say(message, message_size, text);
        return false;
    };
    if (!data || length < kHeaderSize || std::memcmp(data, "CYCSTATE", 8) != 0) return refuse("not a save state");
    if (ziz_get_le32(data + 8) != kZizStateVersion) return refuse("save state of another version");
    if (ziz_get_le32(data + 12) != ziz_prg_hash() || ziz_get_le32(data + 16) != ziz_native_cart_hash)
        return refuse("save state of another program");
    // Comes before the layout check, so a state of a differently named program is reported as such
    // and not as another build.
    if (ziz_get_le32(data + 24) != name_crc()) return refuse("save state of another program");
    if (ziz_get_le32(data + 20) != ziz_state_layout_signature()) return refuse("save state of another build");
    // Guarantees that the first section head can be read; the end of the loop does the same for
    // each head after it.
    if (length < kHeaderSize + 8) return refuse("truncated save state");

    // Walk the section heads; every length is checked against what is left.
    size_t off = kHeaderSize;
    for (;;) {
        const uint32_t t = ziz_get_le32(data + off);
        const uint32_t n = ziz_get_le32(data + off + 4);
        // Written as a subtraction because at least 8 bytes are known to remain, so it cannot
        // wrap, while adding a hostile n to off could. With length 60 and off 32, 20 bytes remain
        // after the head and an n of 21 is refused.
        if (n > length - off - 8) return refuse("truncated save state");
        sections.push_back(Section{t, off + 8, n});
        off += 8 + static_cast<size_t>(n);
        // END is the only way out of the loop that succeeds, and it must finish exactly at the end
        // of the buffer. Unknown tags are indexed and then ignored.
        if (t == kTagEnd) {
            if (off != length) return refuse("trailing bytes after the save state");
            break;
        }
        if (length - off < 8 || sections.size() >= kMaxSections) return refuse("truncated save state");
    }
    if (sections.size() < 2) return refuse(kMismatch);

    struct Want {
        uint32_t tag;
        size_t length;
        const Section* found;
    };
    // The order of this table is fixed by the want[0] to want[8] lookups below; a new entry
    // belongs at the end.
    Want want[] = {{kTagCpu, sizeof(ZizCpu), nullptr}, {kTagHw, sizeof(ZizHw), nullptr}, {kTagCart, sizeof(ZizCart), nullptr},
                   {kTagPpu, sizeof(ZizPpu), nullptr}, {kTagPici, kPiciSize, nullptr},   {kTagPicl, kPiclSize, nullptr},
                   {kTagPicb, kPicbSize, nullptr},     {kTagApu, apu_size(), nullptr},   {kTagTrac, 12, nullptr}};
    for (Want& w : want) {
        w.found = first_of(sections, w.tag);
        // Lengths must match exactly, since the copies further down use the sizes of the live
        // records and not the lengths in the file.
        if (!w.found || w.found->length != w.length) return refuse(kMismatch);
    }
    const Section* chrr = first_of(sections, kTagChrr);
    // Presence has to agree in both directions: a board with CHR RAM needs the section at its
    // exact length, and one without must not have it.
    if (hw_cart.chr_ram_len ? (!chrr || chrr->length != hw_cart.chr_ram_len) : chrr != nullptr)
        return refuse(kMismatch);
    const Section *s_cpu = want[0].found, *s_hw = want[1].found, *s_cart = want[2].found, *s_ppu = want[3].found,
                  *s_pici = want[4].found, *s_picl = want[5].found, *s_picb = want[6].found, *s_apu = want[7].found,
                  *s_trac = want[8].found;

    // The records are restored raw: their offsets and indices must fit the
    // live buffers before anything is applied.
    ZizCart* cart = static_cast<ZizCart*>(std::malloc(sizeof(ZizCart)));
    if (!cart) return refuse("out of memory");
    // Checked in a copy because a section may start at any byte offset, where the buffer need not
    // be aligned for a ZizCart.
    std::memcpy(cart, data + s_cart->offset, sizeof(ZizCart));
    const bool fits = hw_cart_state_valid(*cart);
    const bool tables = cart_tables_in_range(*cart);
    std::free(cart);
    if (!fits) return refuse("save state's cartridge record does not fit this cartridge");
    if (!tables) return refuse("save state's machine records are out of range");
    // Values no running machine reaches could stall the clocks or index
    // past the tables.
    ZizCpu c;
    ZizHw h;
    ZizPpu p;
    ZizApu a;
    // These locals are both what gets checked and what gets applied later, so nothing can differ
    // between the two.
    std::memcpy(&c, data + s_cpu->offset, sizeof c);
    std::memcpy(&h, data + s_hw->offset, sizeof h);
    std::memcpy(&p, data + s_ppu->offset, sizeof p);
    std::memcpy(&a, data + s_apu->offset, sizeof a);
    if (!cpu_state_valid(c) || !hw_state_valid(h) || !ppu_state_valid(p) || !apu_state_valid(a))
        return refuse("save state's machine records are out of range");

    const ZizMachineParts& parts = ziz_machine_parts();
    const Section* fdsm = first_of(sections, kTagFdsm);
    const Section* fdsh = first_of(sections, kTagFdsh);
    size_t hle_len = 0;
    void* hle = parts.hle_state_ptr ? parts.hle_state_ptr(&hle_len) : nullptr;
    if (ziz_machine_is_fds()) {
        // Passing false makes the media callback check without applying. The minimum of 6 for
        // hle_len keeps hle_len - 6 from wrapping when the block is copied below.
        if (!fdsm || !fdsh || !hle || fdsh->length != hle_len || hle_len < 6 || !parts.media_deserialize ||
            !parts.media_deserialize(data + fdsm->offset, fdsm->length, false))
            return refuse("save state of another disk image or FDS options");
    } else if (fdsm || fdsh) {
        return refuse("save state of a disk program");
    }

    const Section* host = first_of(sections, kTagHost);
    // As with CHR RAM, both sides must agree: an installed host needs a section it accepts, and
    // without a host the section must be absent.
    if (s_host_set ? (!host || !s_host.load(data + host->offset, host->length, false)) : host != nullptr)
        return refuse("save state's host section does not match this host");

    const int count = nes_mod_savestate_hook_count();
    for (int i = 0; i < count; ++i) {
        const NesModStateValidateFn validate = nes_mod_savestate_hook_validate_at(i);
        const char* id = nes_mod_savestate_hook_id_at(i);
        if (!validate || !id) continue;
        const Section* m = mod_section(sections, data, id);
        // A mod whose section is absent is asked with null and 0, so it decides itself whether a
        // state made without it is acceptable.
        const int ok = m ? validate(data + m->offset + kZizStateModIdSize, m->length - kZizStateModIdSize)
                         : validate(nullptr, 0);
        if (!ok) {
            char text[160];
            std::snprintf(text, sizeof text, "mod state '%s' is incompatible; nothing loaded", id);
            return refuse(text);
        }
    }

    // Apply. The disk media goes first: it is the one step that can still
    // fail (memory for the streams), and it fails whole.
    if (ziz_machine_is_fds() && !parts.media_deserialize(data + fdsm->offset, fdsm->length, true))
        return refuse("out of memory");
    cpu = c;
    hw = h;
    // The record in the file carries the pointer values of the process that saved it. The live
    // ones are kept aside and put back, or the next PRG or CHR access would follow a stale
    // address.
    uint8_t* const prg_data = hw_cart.prg_data;
    uint8_t* const chr_data = hw_cart.chr_data;
    std::memcpy(&hw_cart, data + s_cart->offset, sizeof(ZizCart));
    hw_cart.prg_data = prg_data;
    hw_cart.chr_data = chr_data;
    // Uses chr_ram_off from the record just copied, so it has to follow the restored cartridge.
    if (chrr && chr_data) std::memcpy(chr_data + hw_cart.chr_ram_off, data + chrr->offset, chrr->length);
    ppu = p;
    std::memcpy(hw_frame_index, data + s_pici->offset, kPiciSize);
    std::memcpy(hw_frame_lines, data + s_picl->offset, kPiclSize);
    std::memcpy(hw_frame_bg, data + s_picb->offset, kPicbSize);
    *static_cast<ZizApu*>(apu_state_ptr(nullptr)) = a;
    const uint8_t* trace = data + s_trac->offset;
    ziz_trace_hash = static_cast<uint64_t>(ziz_get_le32(trace)) | static_cast<uint64_t>(ziz_get_le32(trace + 4)) << 32;
    ziz_trace_cycle = ziz_get_le32(trace + 8);
    if (ziz_machine_is_fds()) {
        // The first six bytes keep the live fast-load configuration.
        std::memcpy(static_cast<uint8_t*>(hle) + 6, data + fdsh->offset + 6, hle_len - 6);
    }
    // Called once the CPU, bus, cartridge, PPU, APU and disk records are all in place, as in
    // ziz_snapshot_restore.
    hw_sched_after_restore();
    // The file has no section for the data behind the sound snapshot slots, so this callback is
    // the notice that the machine underneath has changed.
    if (parts.sound_reloaded) parts.sound_reloaded();
    ziz_ramview_revalidate();
    // Snapshots put these stop flags back, but a loaded state clears them, so a hit from before
    // the load cannot end the first run after it.
    hw_frame_end_hit = 0;
    hw_observe_hit = 0;
    hw_frame_done = 0;
    ziz_hook_hit = 0;
    ziz_hook_passed = -1;
    const uint32_t frame = ziz_get_le32(data + 28);
    ziz_ring_frame = frame;
    // Must be set before the host's load, which may replace it through ziz_state_note_host_frame.
    s_loaded_frame = static_cast<long>(frame);
    if (s_host_set) s_host.load(data + host->offset, host->length, true);
    for (int i = 0; i < count; ++i) {
        const char* id = nes_mod_savestate_hook_id_at(i);
        const NesModStateLoadFn load = id ? nes_mod_savestate_hook_find_set(id) : nullptr;
        if (!load) continue;
        const Section* m = mod_section(sections, data, id);
        const int ok =
            m ? load(data + m->offset + kZizStateModIdSize, m->length - kZizStateModIdSize) : load(nullptr, 0);
        // By now the machine has been replaced, so a mod that fails can only be reported and the
        // load still succeeds. Refusing a state is the job of the validate hook above.
        if (!ok) std::fprintf(stderr, "[ziz state] mod '%s' did not take its state\n", id);
    }
    ziz_ring_push_len(kEvState, 1, frame, static_cast<uint32_t>(length));
    return true;
}

bool ziz_state_save_file(const char* path, char* message, size_t message_size) {
    uint8_t* buf = nullptr;
    size_t len = 0;
    if (!ziz_state_save(&buf, &len, message, message_size)) return false;
    // A null path fails only here, after the state was built; the buffer is freed either way.
    const bool ok = path && save_atomic(path, buf, len) == 1;
    std::free(buf);
    if (!ok) say(message, message_size, "cannot write the save state file");
    return ok;
}

bool ziz_state_load_file(const char* path, char* message, size_t message_size) {
    std::vector<uint8_t> buf;
    const ZizReadResult read = ziz_read_file(path, kMaxFileSize, &buf);
    if (read == ZizReadResult::missing) {
        say(message, message_size, "no save state there");
        return false;
    }
    // An empty file is reported as unreadable and never reaches the header check.
    if (read != ZizReadResult::ok || buf.empty()) {
        say(message, message_size, "cannot read the save state file");
        return false;
    }
    return ziz_state_load(buf.data(), buf.size(), message, message_size);
}
