/*
 * Keeps the latest events in a fixed circular buffer and prints them as text. A push counts the
 * event by kind, then either adds it to the newest stored event as a repeat or writes it to the
 * next slot, over the oldest once the buffer is full. Events are numbered by ring_total from 0,
 * and readers turn a number into a slot with the same mask as the push. The dump walks the held
 * numbers from the oldest up and decodes each event's a, b and value by its kind. Nothing here
 * takes a lock.
 */
#include "diag/ring.h"

#include <cstdlib>
#include <cstring>

#include "machine/hw_bus.h"

uint32_t ziz_ring_frame = 0;
uint8_t ziz_ring_muted = 0;

namespace {

// Masking stands in for a modulo only because the capacity is a power of two: event 1048576 lands
// in slot 0 again.
constexpr uint64_t kRingMask = kZizRingCapacity - 1;

enum : uint16_t {
    kKindFdsRead = 1,
    kKindRamInterp = 20,
    kKindFdsEnv = 22,
};

// Allocated at the first push that gets that far and then kept, also through a reset. Null means
// nothing has been stored yet.
ZizRingEvent* ring = nullptr;
// Stored events only. A folded repeat raises its entry in kind_totals but not this count.
uint64_t ring_total = 0;
uint64_t kind_totals[kZizRingKindCount] = {};

// Indexed by kind, so the order must agree with the case numbers in print_detail, the ranges in
// value_is_data and the folding kinds above.
const char* const kind_names[kZizRingKindCount] = {
    "none",       "fds.read",     "fds.write",   "fds.irq",     "fds.ack",    "fds.byte",  "fds.motor",
    "fds.rewind", "fds.ready",    "fds.end",     "fds.side",    "fds.crc",    "fds.wrun",  "fds.wblock",
    "fds.save",   "fds.load",     "view.valid",  "view.reject", "view.invalid", "view.exit", "ram.interp",
    "view.frame", "fds.env",      "fds.audio",   "fds.idreq",   "fds.idbytes", "fds.span", "fds.hle",
    "mod.hook",   "mod.call",     "mod.fail",    "state",       "video",
};

ZizRingEvent* newest() {
    if (!ring || ring_total == 0) return nullptr;
    return &ring[(ring_total - 1) & kRingMask];
}

// Repeats of these kinds within a frame add to the previous event's count.
bool folds_into(const ZizRingEvent& e, uint16_t kind, uint16_t a, uint32_t b) {
    // A full count refuses further repeats, so the next one starts a new event instead of wrapping
    // the count to 0.
    if (e.kind != kind || e.frame != ziz_ring_frame || e.value >= 0xFFFFFFFFu) return false;
    switch (kind) {
        case kKindFdsRead: return e.a == a && e.b == b;
        // Here a may differ between repeats; the stored event keeps the a of the first.
        case kKindRamInterp: return e.b == b;
        // Here b may differ; the push replaces it with the latest one.
        case kKindFdsEnv: return e.a == a;
        default: return false;
    }
}

// Kinds whose value carries data rather than a repeat count.
bool value_is_data(uint16_t kind) {
    // The dump prints no xN suffix for these kinds, as their value is already part of the detail
    // text.
    return (kind >= 12 && kind <= 15) || (kind >= 24 && kind <= 32);
}

// Takes the bits of a above bit 0 in kind 14: a = 5 reads as saved, with reason 2, eject.
const char* save_reason(unsigned r) {
    switch (r) {
        case 1: return "idle";
        case 2: return "eject";
        case 3: return "exit";
        case 4: return "timeout";
        default: return "?";
    }
}

// Several kinds pack more than one number into a or b, so a change to what a caller pushes needs
// the same change in its case here.
void print_detail(FILE* out, const ZizRingEvent& e) {
    const unsigned a = e.a;
    const unsigned b = e.b;
    const unsigned v = e.value;
    switch (e.kind) {
        case 0: std::fprintf(out, "addr=%04X value=%08X", a, b); break;
        case 1:
        case 2: std::fprintf(out, "%04X %02X", a, b & 0xFF); break;
        case 3: std::fprintf(out, "%s%s", (b & 1) ? "timer" : "", (b & 2) ? "disk" : ""); break;
        case 4: std::fprintf(out, "%04X cleared=%s%s", a, (b & 1) ? "timer " : "", (b & 2) ? "disk" : ""); break;
        case 5:
            // b holds the position in its low 24 bits and the byte in the top 8: 0x4100012C prints
            // pos=300 and 41. Bit 0 of a picks wrote or read, and bits 1 to 5 add the suffixes.
            std::fprintf(out, "pos=%u %s=%02X%s%s%s%s%s", b & 0xFFFFFF, (a & 1) ? "wrote" : "read", b >> 24,
                         (a & 2) ? " gap-end" : "", (a & 4) ? " transfer" : "", (a & 8) ? " irq" : "",
                         (a & 16) ? " crc" : "", (a & 32) ? " stored" : "");
            break;
        case 6: std::fprintf(out, "%s%s", b ? "on" : "off", a ? " (end of side)" : ""); break;
        case 7: std::fprintf(out, "delay=%u", b); break;
        case 8: std::fprintf(out, "pos=%u", b); break;
        case 9: std::fprintf(out, "length=%u", b); break;
        case 10:
            if (b == 255)
                std::fputs("ejected", out);
            else
                std::fprintf(out, "side %u inserted", b);
            if (a == 2) std::fputs(" (hle)", out);
            if (a == 1) std::fputs(" (power-on)", out);
            break;
        case 11: std::fprintf(out, "%s acc=%04X", a == 0 ? "good" : "bad", b & 0xFFFF); break;
        case 12: std::fprintf(out, "side=%u from=%u stored=%u changed=%u", b >> 24, b & 0xFFFFFF, v, a); break;
        // a carries two bytes: 0x0103 is side 1, code 3.
        case 13: std::fprintf(out, "side=%u code=%u mark=%u length=%u", a >> 8, a & 0xFF, b, v); break;
        case 14:
            std::fprintf(out, "%s (%s) sides=%u bytes=%u", (a & 1) ? "saved" : "FAILED", save_reason(a >> 1), b, v);
            break;
        case 15: std::fprintf(out, "%s sides=%u bytes=%u", a ? "mesen-ips" : "save-file", b, v); break;
        case 16:
        case 17:
        case 19: std::fprintf(out, "pc=%04X view=%u", a, b); break;
        case 18: std::fprintf(out, "store=%04X view=%u", a, b); break;
        case 20: std::fprintf(out, "pc=%04X chunk=%04X", a, b); break;
        case 21: std::fprintf(out, "entries=%u validated=%u", b, a); break;
        case 22: std::fprintf(out, "%s gain=%u", a ? "mod" : "volume", b); break;
        case 23: std::fprintf(out, "wave_steps=%u mod_steps=%u", b, a); break;
        case 24:
            std::fprintf(out, "id@%04X matches=%X drive=", a, b);
            if (v == 255)
                std::fputs("empty", out);
            else
                std::fprintf(out, "%u", v);
            break;
        case 25:
            // Ten bytes spread over the whole event, lowest byte first: four in b, four in value,
            // two in a.
            std::fprintf(out, "id=%02X %02X %02X %02X %02X %02X %02X %02X %02X %02X", b & 0xFF, (b >> 8) & 0xFF,
                         (b >> 16) & 0xFF, b >> 24, v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24, a & 0xFF,
                         a >> 8);
            break;
        case 26:
            // Bit 15 of a is the fast flag, which leaves 15 bits, up to 32767, for load_frames.
            std::fprintf(out, "first=%u frames=%u load_frames=%u%s", b, v, a & 0x7FFF, (a & 0x8000) ? " fast" : "");
            break;
        case 27:
            // a selects a message of its own here, and b and value change meaning with it.
            switch (a) {
                case 1:
                    std::fprintf(out, "config auto_swap=%u fast_load=%u id_check=%04X", b & 1, (b >> 1) & 1, v);
                    break;
                case 2: std::fprintf(out, "keep side=%u matches=%X", b, v); break;
                case 3: std::fprintf(out, "swap side=%u matches=%X", b, v); break;
                case 4: std::fprintf(out, "ambiguous matches=%X drive=%u", b, v); break;
                case 5: std::fprintf(out, "nomatch drive=%u", v); break;
                case 6: std::fprintf(out, "wait put_back=%u poll_frames=%u", b, v); break;
                case 7: std::fprintf(out, "eject side=%u hold=%u", b, v); break;
                case 8: std::fprintf(out, "insert side=%u round=%u", b, v); break;
                case 9: std::fprintf(out, "cancel side=%u step=%u", b, v); break;
                default: std::fprintf(out, "code=%u value=%u length=%u", a, b, v); break;
            }
            break;
        // b is split in halves: 0x00010007 is site 7 with handled=1.
        case 28: std::fprintf(out, "site=%u pc=%04X fired=%u handled=%u", b & 0xFFFF, a, v, b >> 16); break;
        case 29: std::fprintf(out, "routine=%04X calls=%u instructions=%u", a, b, v); break;
        case 30: {
            const char* why = b == 1 ? "budget" : b == 2 ? "stack" : b == 3 ? "jam" : "?";
            std::fprintf(out, "routine=%04X %s instructions=%u", a, why, v);
            break;
        }
        case 31: {
            const char* what = a == 0 ? "save" : a == 1 ? "load" : a == 2 ? "refused" : "?";
            std::fprintf(out, "%s frame=%u bytes=%u", what, b, v);
            break;
        }
        case 32: std::fprintf(out, "width=%u mode=%u drawable=%u", a, b, v); break;
        default: break;
    }
}

// Set once and never freed, since the exit handler still reads it. Non-null also means that a dump
// has been set up.
char* exit_dump_path = nullptr;

// An atexit handler takes no arguments, so the path comes from exit_dump_path. The frame range
// covers every possible frame.
void dump_at_exit() {
    FILE* f = std::fopen(exit_dump_path, "w");
    if (!f) return;
    ziz_ring_dump(f, 0, 0xFFFFFFFFu);
    std::fclose(f);
}

}  // namespace

// The buffer keeps its old bytes, but with ring_total at 0 no reader reaches them. ziz_ring_muted
// is left as it is.
void ziz_ring_reset() {
    ring_total = 0;
    std::memset(kind_totals, 0, sizeof kind_totals);
    ziz_ring_frame = 0;
}

void ziz_ring_push(uint16_t kind, uint16_t a, uint32_t b) {
    if (kind >= kZizRingKindCount || ziz_ring_muted) return;
    // Counted before the allocation and the folding, so the totals include repeats and also pushes
    // for which no buffer could be had.
    ++kind_totals[kind];
    if (!ring) {
        ring = static_cast<ZizRingEvent*>(std::calloc(kZizRingCapacity, sizeof(ZizRingEvent)));
        // The event is dropped, and the next push tries the allocation again.
        if (!ring) return;
    }
    if (kind == kKindFdsRead || kind == kKindRamInterp || kind == kKindFdsEnv) {
        // Only the newest event is compared, so any other event stored in between ends a run of
        // repeats.
        ZizRingEvent* last = newest();
        if (last && folds_into(*last, kind, a, b)) {
            ++last->value;
            last->b = b;
            return;
        }
    }
    // The cycle and frame are those of the first push of a run; later repeats don't update them.
    // The value starts at 0, which means one occurrence.
    ring[ring_total & kRingMask] = ZizRingEvent{hw.cycles, ziz_ring_frame, kind, a, b, 0};
    ++ring_total;
}

void ziz_ring_push_len(uint16_t kind, uint16_t a, uint32_t b, uint32_t value) {
    // Without this return a muted call would skip the push but still overwrite the value of an
    // earlier event of the same kind.
    if (ziz_ring_muted) return;
    ziz_ring_push(kind, a, b);
    ZizRingEvent* last = newest();
    // A kind out of range is never stored, so it can't match here and the newest event stays
    // untouched.
    if (last && last->kind == kind) last->value = value;
}

uint64_t ziz_ring_total() { return ring_total; }

// With 1048580 events stored, numbers 0 to 3 have been overwritten and the result is 4.
uint64_t ziz_ring_oldest() { return ring_total > kZizRingCapacity ? ring_total - kZizRingCapacity : 0; }

uint64_t ziz_ring_kind_total(uint16_t kind) { return kind < kZizRingKindCount ? kind_totals[kind] : 0; }

// Valid numbers run from ziz_ring_oldest() up to, but not including, ring_total; for others out is
// left unchanged.
bool ziz_ring_get(uint64_t number, ZizRingEvent& out) {
    if (!ring || number < ziz_ring_oldest() || number >= ring_total) return false;
    out = ring[number & kRingMask];
    return true;
}

const char* ziz_ring_kind_name(uint16_t kind) { return kind < kZizRingKindCount ? kind_names[kind] : "?"; }

void ziz_ring_dump(FILE* out, uint32_t first_frame, uint32_t last_frame) {
    const uint64_t oldest = ziz_ring_oldest();
    std::fprintf(out, "# ziz event ring: %llu events recorded, %llu held (oldest index %llu), capacity %u\n",
                 static_cast<unsigned long long>(ring_total), static_cast<unsigned long long>(ring_total - oldest),
                 static_cast<unsigned long long>(oldest), kZizRingCapacity);
    std::fputs("# totals since power-on (repeats included):", out);
    // Starts at 1, so pushes of kind 0 don't show up in this line.
    for (uint16_t k = 1; k < kZizRingKindCount; ++k)
        if (kind_totals[k])
            std::fprintf(out, " %s=%llu", kind_names[k], static_cast<unsigned long long>(kind_totals[k]));
    std::fputs("\n# index frame cycle kind detail [xN folded repeats]\n", out);

    // The heading and totals above are written even when no event was ever stored.
    if (!ring) return;
    for (uint64_t n = oldest; n < ring_total; ++n) {
        const ZizRingEvent& e = ring[n & kRingMask];
        // Both ends are inclusive. The printed index is the event's own number, so it shows gaps
        // where frames are skipped.
        if (e.frame < first_frame || e.frame > last_frame) continue;
        std::fprintf(out, "%llu %u %llu %s ", static_cast<unsigned long long>(n), e.frame,
                     static_cast<unsigned long long>(e.cycle), ziz_ring_kind_name(e.kind));
        print_detail(out, e);
        // Widened so a saturated count still prints its true total.
        if (e.value != 0 && !value_is_data(e.kind))
            std::fprintf(out, " x%llu", static_cast<unsigned long long>(e.value) + 1);
        std::fputc('\n', out);
    }
}

void ziz_ring_dump_at_exit_from_env() {
    // A second call must not register the handler again, or the dump would run twice.
    if (exit_dump_path) return;
    const char* path = std::getenv("ZOVOZAVIV_ZIZ_RING_DUMP");
    if (!path || !*path) return;
    const size_t len = std::strlen(path) + 1;
    // A private copy, because the string from getenv may change or vanish with later changes to
    // the environment before exit.
    exit_dump_path = static_cast<char*>(std::malloc(len));
    if (!exit_dump_path) return;
    std::memcpy(exit_dump_path, path, len);
    std::atexit(dump_at_exit);
}
