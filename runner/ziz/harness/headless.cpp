/*
 * Runs the machine frame by frame without a window, driven by options, an input script and queued
 * disk events. headless_run opens the requested outputs, then for each frame sets the controllers,
 * applies due disk events, runs the frame and writes the per-frame logs, pictures, sound and
 * states. After the loop it prints the statistics, merges the logs and writes the saves. The
 * script lists, their cursors and the held buttons are file-level state, so headless_reset_scripts
 * has to clear them before another script is loaded from scratch. Events must be queued before the
 * loop, which consumes both lists front to back.
 */
#include "harness/headless.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "cart/fds.h"
#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "diag/trace.h"
#include "files/png_writer.h"
#include "files/read_file.h"
#include "harness/acccoin.h"
#include "harness/options.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/cart_files.h"
#include "runtime/fds_host.h"
#include "runtime/overlay_font.h"
#include "runtime/fds_save.h"
#include "runtime/hooks.h"
#include "runtime/host_extras.h"
#include "runtime/mod_api.h"
#include "runtime/native_index.h"
#include "runtime/ramview.h"
#include "runtime/render.h"
#include "runtime/run.h"
#include "runtime/session.h"
#include "runtime/state.h"
#include "runtime/video.h"

namespace {

// Length of one console frame, about 16.64 ms. It paces realtime runs and turns load frames into
// seconds for the final report: 601 frames come to about 10.00 s.
constexpr double kFrameSeconds = 1.0 / 60.0988;
// Input scripts and the logs merged across runs are refused above these
// sizes: far beyond any script or log a run makes.
constexpr size_t kMaxScriptSize = 64u << 20;
constexpr size_t kMaxLogSize = 256u << 20;

// The full button set of one port from this frame on. It replaces what the port held before, so a
// button missing from buttons is released, and the set stays until the next step for that port.
struct InputStep {
    int32_t frame;
    uint8_t port;
    uint8_t buttons;
};
// Kept in script order, not sorted. input_tick stops at the first step that is not yet due, so a
// line for frame 50 placed after one for frame 100 takes effect at frame 100.
std::vector<InputStep> s_steps;
size_t s_next_step = 0;
uint8_t s_held[2] = {0, 0};

// Sorted by frame through queue_disk_event; the entries before s_next_disk_event are done or were
// skipped by a loaded state.
std::vector<ZizDiskEvent> s_disk_events;
size_t s_next_disk_event = 0;

// Set while records are written from the run observer instead of the main loop. The observer gets
// no arguments, so the file, the frame range and the current frame are passed through these
// variables. The range includes both ends, and a negative last frame means no end.
FILE* s_observe_log = nullptr;
long s_observe_first = 0;
long s_observe_last = -1;
long s_observe_frame = 0;

// The Disk System's drive; a cartridge run has no disk and no sides.
int drive_side() { return ziz_is_fds() ? ziz_fds_side() : -1; }
// With 0 sides on a cartridge run, the side check in disk_tick refuses a select of side 0 or
// above.
int drive_side_count() { return ziz_is_fds() ? static_cast<int>(ziz_fds_side_count()) : 0; }
bool drive_eject() { return ziz_fds_eject(); }
bool drive_insert(int side) { return ziz_fds_insert(side); }

// Uses the monotonic clock, so setting the system time during a run cannot shift the deadlines or
// the measured durations.
double wall_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Sleeps for most of the wait and spins for the rest, since a sleep may overrun. With 16.6 ms left
// it asks for 15 ms; once 2 ms or less remain it polls the clock. An interrupted sleep does no
// harm because the remaining time is worked out anew on each pass. A deadline already past returns
// at once.
void wait_until(double deadline) {
    for (;;) {
        const double left = deadline - wall_seconds();
        if (left <= 0.0) return;
        if (left > 0.002) {
            // More than 2 ms are left here, so after the 1 ms margin the result is at least 1 and
            // the sleep is not empty.
            const long ms = static_cast<long>((left - 0.001) * 1000.0);
            timespec ts{ms / 1000, (ms % 1000) * 1000000L};
            nanosleep(&ts, nullptr);
        }
    }
}

// Writes the bytes lowest first by shifting, so the files come out the same on a host of either
// byte order. The WAV format needs this order too.
void put_u32(FILE* f, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void put_u16(FILE* f, uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void put_u64(FILE* f, uint64_t v) {
    put_u32(f, static_cast<uint32_t>(v));
    put_u32(f, static_cast<uint32_t>(v >> 32));
}

// Appends one binary record: a 36-byte head (frame, cycle count and six block sizes), then the
// blocks. Palette and OAM have no size field, so a reader must know their 32 and 256 bytes. The
// other blocks follow in the order of their sizes, and one of size 0 is simply absent. Adding or
// moving a field breaks readers of existing logs.
void write_frame_log(FILE* f, long frame) {
    size_t ciram_size = 0, cart_size = 0, chr_size = 0;
    const uint8_t* ciram = ziz_ppu_ciram(&ciram_size);
    const uint8_t* cart = ziz_cart_ram(&cart_size);
    const uint8_t* chr = ziz_chr_ram(&chr_size);
    put_u32(f, static_cast<uint32_t>(frame));
    put_u64(f, ziz_cycle_count());
    put_u32(f, 2048);
    put_u32(f, static_cast<uint32_t>(ciram_size));
    put_u32(f, static_cast<uint32_t>(cart_size));
    put_u32(f, static_cast<uint32_t>(chr_size));
    // The picture block holds two bytes per pixel, 122,880 in all, and must match the put_u16 loop
    // below.
    put_u32(f, 256 * 240 * 2);
    uint8_t sound[kZizFdsAudioStateSize];
    const size_t sound_size = ziz_is_fds() ? ziz_fds_audio_state(sound) : 0;
    put_u32(f, static_cast<uint32_t>(sound_size));
    std::fwrite(ziz_ppu_palette(), 1, 32, f);
    std::fwrite(ziz_ppu_oam(), 1, 256, f);
    std::fwrite(ziz_cpu_ram(), 1, 2048, f);
    std::fwrite(ciram, 1, ciram_size, f);
    if (cart_size) std::fwrite(cart, 1, cart_size, f);
    if (chr_size) std::fwrite(chr, 1, chr_size, f);
    const uint16_t* index = ziz_frame_index();
    for (size_t i = 0; i < 256 * 240; ++i) put_u16(f, index[i]);
    if (sound_size) std::fwrite(sound, 1, sound_size, f);
}

// Installed as ziz_run_observer for frame logs taken during the frame. It applies the same range
// test as the main loop does for ordinary frame logs.
void observe_frame_log() {
    if (s_observe_log && s_observe_frame >= s_observe_first &&
        (s_observe_last < 0 || s_observe_frame <= s_observe_last))
        write_frame_log(s_observe_log, s_observe_frame);
}

// Writes the picture the player would see. The host's own picture is preferred, and the renderer's
// is the fallback when there is no such callback or it returns null. A failure is printed and
// returned, but headless_run ignores the result, so the exit status does not change.
bool write_presentation(const char* path, long frame, bool numbered) {
    // Static, so that its 207,360 pixels are allocated once for the whole run.
    static std::vector<uint32_t> buf(864 * 240);
    int w = 0, h = 0;
    const uint32_t* picture = nullptr;
    const ZizHostExtras* extras = ziz_session_extras();
    if (extras && extras->present) picture = extras->present(extras->user, &w, &h);
    if (!picture) picture = ziz_render_present(&w, &h);
    char numbered_buf[1024];
    const char* out = path;
    if (numbered) {
        numbered_path(numbered_buf, sizeof numbered_buf, path, frame);
        out = numbered_buf;
    }
    // The sign tests come before the casts, as a negative size would turn into a huge one. A
    // picture with more pixels than buf is refused before the copy.
    if (!picture || w <= 0 || h <= 0 || static_cast<size_t>(w) * static_cast<size_t>(h) > buf.size()) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return false;
    }
    // Copied because the toast is drawn into the pixels, and the source picture belongs to the
    // host or the renderer.
    std::memcpy(buf.data(), picture, static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(uint32_t));
    if (ziz_is_fds()) {
        // The disk toast as the player would see it at this frame's end.
        ZizDiskToast toast;
        if (ziz_disk_action_toast(ziz_host_disk_action(), ziz_host_frame_ms(frame + 1), &toast)) {
            char title[64], text[256];
            ziz_disk_toast_text(&toast, "DISK", title, sizeof title, text, sizeof text);
            ziz_overlay_toast(buf.data(), w, h, title, text);
        }
    }
    if (!ziz_write_png(out, buf.data(), w, h)) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return false;
    }
    return true;
}

// Performs the disk events due at this frame, those of earlier frames included. The cursor moves
// on before the action, so a refused event is reported once and not tried again.
void disk_tick(long frame) {
    while (s_next_disk_event < s_disk_events.size() && s_disk_events[s_next_disk_event].frame <= frame) {
        const ZizDiskEvent e = s_disk_events[s_next_disk_event++];
        switch (e.kind) {
            case 'A':
                ziz_host_disk_press(ziz_host_frame_ms(frame), frame);
                break;
            case 'S': {
                // A side can be selected only while the drive is empty, which drive_side shows as
                // a negative number.
                const bool ok = drive_side() < 0 && e.side < drive_side_count();
                if (ok) ziz_host_disk_select(e.side);
                std::printf("[ziz disk] f=%ld select side %d%s\n", frame, e.side,
                            ok ? "" : " (refused: drive not empty or no such side)");
                break;
            }
            case 'E': {
                // Read before the eject, because an empty drive no longer tells its side. The side
                // is then selected, so that a later insert without a number puts the same one
                // back.
                const int side = drive_side();
                if (drive_eject()) {
                    ziz_host_disk_select(side);
                    std::printf("[ziz disk] f=%ld eject%s\n", frame, "");
                    fds_save_flush(kFdsFlushEject);
                } else {
                    std::printf("[ziz disk] f=%ld eject%s\n", frame, " (drive already empty)");
                }
                break;
            }
            case 'I': {
                // A negative side means that the event named none. After ejecting side 1, a plain
                // insert therefore asks for side 1 again.
                const int side = e.side >= 0 ? e.side : ziz_host_disk_selected();
                const bool ok = drive_insert(side);
                if (ok) ziz_host_disk_select(side);
                std::printf("[ziz disk] f=%ld insert side %u%s\n", frame, static_cast<unsigned>(side),
                            ok ? "" : " (refused: drive not empty or no such side)");
                break;
            }
        }
        // Flushed after each event, so the lines appear while the run goes on even when stdout is
        // a pipe or a file.
        std::fflush(stdout);
    }
}

// A whole of 0 gives 0 instead of a division by zero.
double percent(uint64_t part, uint64_t whole) {
    return whole ? static_cast<double>(part) * 100.0 / static_cast<double>(whole) : 0.0;
}

// An output whose failure is reported once ("cannot write PATH") and
// leaves the exit status alone.
struct SideOutput {
    // Borrowed, not copied: the string must live until close, which may still print it.
    const char* path = nullptr;
    FILE* file = nullptr;
    bool reported = false;

    void report() {
        if (!reported) std::fprintf(stderr, "cannot write %s\n", path);
        reported = true;
    }
    // After a failed open, file stays null. The callers test it before each use, so the run goes
    // on without this output.
    void open(const char* p, const char* mode) {
        path = p;
        file = std::fopen(p, mode);
        if (!file) report();
    }
    // Does nothing for an output that was not opened. The error flag is read first because the
    // stream is gone after fclose, which may itself fail while flushing the last bytes.
    void close() {
        if (!file) return;
        const bool failed = std::ferror(file) != 0;
        if (std::fclose(file) != 0 || failed) report();
        file = nullptr;
    }
};

// Writes a text dump, replacing the file; false when it cannot be written.
bool write_text_file(const char* path, const std::function<void(FILE*)>& writer) {
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    writer(f);
    const bool failed = std::ferror(f) != 0;
    // fclose stands first in the condition, so the file is closed even when a write has already
    // failed.
    return std::fclose(f) == 0 && !failed;
}

// A file the run writes as a whole at the end and whose failure is fatal.
bool write_whole(const char* path, const std::function<void(FILE*)>& writer) {
    if (write_text_file(path, writer)) return true;
    std::fprintf(stderr, "cannot write %s\n", path);
    return false;
}

// A log merged across runs must be readable where it exists, or the run
// would end by failing to merge it.
bool mergeable(const char* path) {
    // A missing log is fine, as the merge then starts from nothing.
    const ZizReadResult r = ziz_probe_file(path, kMaxLogSize);
    if (r == ZizReadResult::ok || r == ZizReadResult::missing) return true;
    std::fprintf(stderr, "cannot read %s\n", path);
    return false;
}

// Calls fn with each line of a text, its line end included, while fn
// returns true; false when fn stopped it.
template <typename Fn>
bool each_line(const uint8_t* data, size_t size, Fn fn) {
    // The strings passed to fn are never empty, which lets callers look at line[0] and line.back()
    // unchecked. "A\nB" gives "A\n" and then "B"; an empty text gives no call and returns true.
    const char* const text = reinterpret_cast<const char*>(data);
    for (size_t start = 0; start < size;) {
        const char* nl = static_cast<const char*>(std::memchr(text + start, '\n', size - start));
        const size_t end = nl ? static_cast<size_t>(nl - text) + 1 : size;
        if (!fn(std::string(text + start, end - start))) return false;
        start = end;
    }
    return true;
}

// Kept in frame order; events of one frame in the order they came.
void queue_disk_event(const ZizDiskEvent& e) {
    // Searches from the end and stops at an equal frame. With events at 10, 20, 20 and 30, a new
    // one for 20 lands just before 30, behind both of its own frame.
    size_t at = s_disk_events.size();
    while (at > 0 && s_disk_events[at - 1].frame > e.frame) --at;
    s_disk_events.insert(s_disk_events.begin() + static_cast<long>(at), e);
}

}  // namespace

bool add_disk_event(int32_t frame, const char* action, const char* argument) {
    // A side of -1 stands for none given, which disk_tick resolves when it inserts a disk.
    ZizDiskEvent e{frame, 0, -1};
    if (!parse_disk_action(action, argument, &e.kind, &e.side)) return false;
    queue_disk_event(e);
    return true;
}

// Lists and cursors are cleared together: a cursor left at 5 would skip the first five entries of
// the next script. The buttons are released and side 0 becomes the selected one.
void headless_reset_scripts() {
    s_steps.clear();
    s_next_step = 0;
    s_held[0] = s_held[1] = 0;
    s_disk_events.clear();
    s_next_disk_event = 0;
    ziz_host_disk_select(0);
}

uint8_t input_held(int port) { return s_held[port & 1]; }

// Adds the steps and disk events of a script to the lists. A line is a frame number followed by
// buttons, as in "120 2:A+RIGHT", or by a DISK_ command. Unusable input lines and button names are
// counted and ignored, but a bad disk command ends the load with false; entries read before it
// stay queued. A null messages keeps the whole load silent.
bool load_input_text(const char* path, const uint8_t* data, size_t size, FILE* messages) {
    static const struct {
        const char* name;
        uint8_t bit;
    } kButtons[] = {{"A", 0x80},  {"B", 0x40},    {"SELECT", 0x20}, {"START", 0x10},
                    {"UP", 0x08}, {"DOWN", 0x04}, {"LEFT", 0x02},   {"RIGHT", 0x01}};
    // Limits the detailed messages, so a file that is no script cannot flood the output. The count
    // goes on past 20 and is printed as a total at the end.
    constexpr int kShown = 20;
    int ignored = 0;
    auto ignore = [&](int line_number, const char* what, const std::string& text) {
        if (messages && ignored < kShown)
            std::fprintf(messages, "%s:%d: ignored %s%s\n", path, line_number, what, text.c_str());
        ++ignored;
    };
    int line_number = 0;
    const bool read = each_line(data, size, [&](const std::string& line) {
        ++line_number;
        const char* p = line.c_str();
        while (*p == ' ' || *p == '\t') ++p;
        // Blank lines and comments are skipped without counting as ignored. A '#' is recognised
        // only at the start of a line, after blanks.
        if (*p == '\0' || *p == '\n' || *p == '\r' || *p == '#') return true;
        const char* digits = p;
        while (*p >= '0' && *p <= '9') ++p;
        uint64_t frame = 0;
        if (p == digits) {
            ignore(line_number, "line without a frame number", "");
            return true;
        }
        // A frame number outside the range drops the line; it is not clamped to the nearest valid
        // frame.
        if (!parse_decimal(std::string(digits, p).c_str(), 0, kZizMaxFrame, &frame)) {
            ignore(line_number, "line whose frame number is out of range", "");
            return true;
        }
        while (*p == ' ' || *p == '\t') ++p;
        if (std::strncmp(p, "DISK_", 5) == 0) {
            // Each conversion is held to 31 characters, leaving room for the terminating zero. A
            // command without an argument leaves that string empty.
            char action[32] = "", argument[32] = "";
            std::sscanf(p, "%31s %31s", action, argument);
            if (!add_disk_event(static_cast<int32_t>(frame), action, argument)) {
                // The rest of the line as read; a last line without its end gets one.
                if (messages)
                    std::fprintf(messages, "%s: bad disk command: %s%s", path, p, line.back() == '\n' ? "" : "\n");
                return false;
            }
            return true;
        }
        // Starts as port 0 with nothing pressed. A line with only a frame number, or with a '-'
        // after it, therefore releases all buttons of its port.
        InputStep step{static_cast<int32_t>(frame), 0, 0};
        // The script counts ports from 1 and the code from 0, so "2:" becomes port 1.
        if ((p[0] == '1' || p[0] == '2') && p[1] == ':') {
            step.port = static_cast<uint8_t>(p[0] - '1');
            p += 2;
        }
        if (*p != '-') {
            std::string word;
            // Runs up to and including the terminating zero, so the last word is handled like the
            // others; the break must stay behind that handling. "A+RIGHT" gives 0x80 | 0x01 =
            // 0x81, and empty words from doubled separators are passed over.
            for (const char* q = p;; ++q) {
                const char c = *q;
                if (c == '\0' || c == ' ' || c == '\t' || c == '+' || c == '\n' || c == '\r') {
                    if (!word.empty()) {
                        uint8_t bit = 0;
                        for (const auto& b : kButtons)
                            if (strcasecmp(word.c_str(), b.name) == 0) bit = b.bit;
                        // An unknown name adds no bit, but the other buttons on the line still
                        // count.
                        if (!bit) ignore(line_number, "unknown button ", word);
                        step.buttons |= bit;
                    }
                    word.clear();
                    if (c == '\0') break;
                } else {
                    word.push_back(c);
                }
            }
        }
        s_steps.push_back(step);
        return true;
    });
    if (!read) return false;
    if (messages && ignored > 0) std::fprintf(messages, "%s: %d item%s ignored\n", path, ignored, ignored == 1 ? "" : "s");
    return true;
}

bool load_input(const char* path) {
    std::vector<uint8_t> text;
    if (ziz_read_file(path, kMaxScriptSize, &text) != ZizReadResult::ok) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    if (!load_input_text(path, text.data(), text.size(), stderr)) return false;
    // Both numbers are the sizes of the whole lists, so disk events queued from the options before
    // this call are included.
    std::printf("input: %d steps, %d disk events from %s\n", static_cast<int>(s_steps.size()),
                static_cast<int>(s_disk_events.size()), path);
    return true;
}

// Applies the steps due by this frame in list order; the last one for a port wins. After a loaded
// state, the first call runs through all the leading steps up to that frame and so ends with the
// buttons the script holds there. Both ports are set on each call, changed or not.
void input_tick(long frame) {
    while (s_next_step < s_steps.size() && s_steps[s_next_step].frame <= frame) {
        s_held[s_steps[s_next_step].port & 1] = s_steps[s_next_step].buttons;
        ++s_next_step;
    }
    ziz_set_controller(0, s_held[0]);
    ziz_set_controller(1, s_held[1]);
}

// Writes the 44-byte header of a 16-bit mono file at 48,000 Hz. headless_run calls it with 0 as a
// placeholder and again at the end over the same bytes, so its length must not depend on samples.
void wav_header(FILE* f, uint32_t samples) {
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus two bytes per sample. One
    // second of sound gives 96,036.
    put_u32(f, 36 + 2 * samples);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put_u32(f, 16);
    put_u16(f, 1);
    put_u16(f, 1);
    put_u32(f, 48000);
    put_u32(f, 96000);
    put_u16(f, 2);
    put_u16(f, 16);
    std::fwrite("data", 1, 4, f);
    put_u32(f, 2 * samples);
}

// One line per frame with the hashes and CPU registers, so that the logs of two runs can be
// compared line by line. The trace hash needs ziz_trace_enabled, which headless_run sets along
// with this output.
void write_hash_line(FILE* f, long frame) {
    ZizCpuState s;
    ziz_cpu_state(&s);
    std::fprintf(f,
                 "%ld trace=%016llX mem=%016llX PC=%04X A=%02X X=%02X Y=%02X S=%02X P=%02X int=%u%u cycles=%llu "
                 "hw=%016llX\n",
                 frame, static_cast<unsigned long long>(ziz_trace_hash),
                 static_cast<unsigned long long>(ziz_mem_state_hash()), s.pc, s.a, s.x, s.y, s.s, s.p,
                 static_cast<unsigned>(s.nmi_take), static_cast<unsigned>(s.irq_take),
                 static_cast<unsigned long long>(ziz_cycle_count()),
                 static_cast<unsigned long long>(ziz_hw_state_hash()));
}

// Adds the counts of an existing log to those of this run and rewrites the file with the sums.
// ziz_run_miss must point to the counters. The result is false only when an existing log cannot be
// read; a failed write is just reported.
bool write_miss_log(const char* path) {
    const uint64_t slots = ziz_run_miss_slots();
    // Each bank has 32,768 slots, one for each address from $8000 to $FFFF.
    const uint32_t banks = static_cast<uint32_t>(slots >> 15);
    uint32_t run_count = 0;
    // Counted before the merge, because the closing message speaks of this run alone.
    for (uint64_t i = 0; i < slots; ++i) run_count += ziz_run_miss[i] != 0;

    // Drops entries outside the counters, for instance from a log of a larger ROM. A missing or
    // zero count adds 1, and a sum that would overflow stays at 0xFFFFFFFF instead of wrapping.
    auto add = [&](uint32_t bank, uint32_t addr, uint32_t count) {
        if (addr < 0x8000 || addr > 0xFFFF || bank >= banks) return;
        // Bank 3 with address $C123 gives slot 0x18000 | 0x4123 = 0x1C123.
        uint32_t& c = ziz_run_miss[(bank << 15) | (addr & 0x7FFF)];
        const uint32_t n = count ? count : 1;
        c = c > 0xFFFFFFFFu - n ? 0xFFFFFFFFu : c + n;
    };
    std::vector<uint8_t> old;
    const ZizReadResult read = ziz_read_file(path, kMaxLogSize, &old);
    if (read != ZizReadResult::ok && read != ZizReadResult::missing) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;  // whatever is there is left alone
    }
    each_line(old.data(), old.size(), [&](const std::string& line) {
        // Comment lines are not carried over. The RAM section consists of such lines, so it
        // describes the latest run only.
        if (line[0] == '#') return true;
        unsigned bank = 0, addr = 0, count = 0;
        // The count may be missing, hence two matches are enough. The forms are tried from the
        // most to the least specific, since the bare-address pattern would take the bank of a
        // "bank:address" line for an address.
        if (std::sscanf(line.c_str(), "4k:%x:%x %u", &bank, &addr, &count) >= 2) {
            add(bank, addr, count);
        } else if (std::sscanf(line.c_str(), "%x:%x %u", &bank, &addr, &count) >= 2) {
            // Without the "4k:" mark the bank number counts 8 KB banks, and address bit 12 picks
            // the half: bank 5 at $B010 becomes 5 * 2 + 1 = 11. When there is just one 4 KB bank,
            // the rounding up lets bank 0 through and the mask folds the result back to 0.
            if (bank < (banks + 1) / 2) add((bank * 2 + ((addr >> 12) & 1)) & (banks - 1), addr, count);
        } else if (std::sscanf(line.c_str(), "%x %u", &addr, &count) >= 1) {
            // A bare address names no bank, so the bank comes from hw_prg_bank4 as the board
            // stands at the end of the run. The range test precedes the narrowing to 16 bits.
            if (addr >= 0x8000 && addr <= 0xFFFF) add(hw_prg_bank4(static_cast<uint16_t>(addr)), addr, count);
        }
        return true;
    });
    // Opening for writing empties the file, so this must come after the old contents have been
    // merged.
    if (FILE* out = std::fopen(path, "w")) {
        std::fprintf(out,
                     "# ROM instruction starts executed by the interpreter: PRG bank, address, count.\n"
                     "# Written by %s --miss-log (merged across runs).\n",
                     ziz_native_program_name ? ziz_native_program_name : "ziz_interp");
        for (uint64_t i = 0; i < slots; ++i) {
            if (!ziz_run_miss[i]) continue;
            uint32_t bank = 0;
            uint16_t addr = 0;
            ziz_run_miss_decode(static_cast<uint32_t>(i), &bank, &addr);
            std::fprintf(out, "4k:%02X:%04X %u\n", bank, addr, ziz_run_miss[i]);
        }
        uint32_t ram_addresses = 0, single = 0, several = 0;
        // Counted in a pass of its own because the section's heading states the number before the
        // rows follow.
        for (uint32_t a = 0; a < 65536; ++a) ram_addresses += ziz_run_ram_miss[a] != 0;
        if (ram_addresses) {
            std::fprintf(out,
                         "#\n# %u RAM addresses also started an instruction this run (not seedable).\n"
                         "# 'opcodes' is how many distinct opcode bytes ever began an instruction\n"
                         "# there; 1 means only operands change at that address.\n# address count opcodes\n",
                         ram_addresses);
            for (uint32_t a = 0; a < 65536; ++a) {
                if (!ziz_run_ram_miss[a]) continue;
                unsigned opcodes = 0;
                // The 32 bytes of an address form a set of 256 bits, one for each opcode. Bytes
                // 0x03 and 0x80 with the rest zero mean three distinct opcodes.
                for (int b = 0; b < 32; ++b) opcodes += static_cast<unsigned>(__builtin_popcount(ziz_run_ram_opcodes[a * 32 + b]));
                (opcodes == 1 ? single : several)++;
                std::fprintf(out, "# %04X %u %u\n", a, ziz_run_ram_miss[a], opcodes);
            }
            std::fprintf(out, "# %u addresses with one opcode, %u with several\n", single, several);
        }
        const bool failed = std::ferror(out) != 0;
        if ((std::fclose(out) != 0 || failed)) std::fprintf(stderr, "cannot write %s\n", path);
    } else {
        std::fprintf(stderr, "cannot write %s\n", path);
    }
    std::printf("miss-log: %u ROM addresses started an instruction on the interpreter this run -> %s\n", run_count,
                path);
    return true;
}

// Carries out a whole run and returns the exit status: 0 for success, 1 when AccuracyCoin tests
// failed or did not run, 2 for an error. Errors found during set-up return at once. After the loop
// has started, an error only sets the status, so the remaining reports and the saves are still
// written.
int headless_run(const ZizOptions& o, const uint8_t* image, size_t image_size, uint32_t prg_offset,
                 uint32_t prg_size, const char* battery_path, const char* datach_path) {
    SideOutput hash, trace, wav;
    FILE* frame_log = nullptr;
    uint32_t wav_samples = 0;

    if ((o.miss_log && !mergeable(o.miss_log)) || (o.capture_log && !mergeable(o.capture_log))) return 2;
    // Widened before the addition, so with a 64-bit size_t an offset and size near 4 GB cannot
    // wrap around and pass the test. A PRG range reaching past the image gives null, which is
    // passed on with size 0 below.
    const uint8_t* prg = prg_offset + static_cast<size_t>(prg_size) <= image_size ? image + prg_offset : nullptr;
    const bool spam = o.spam_page >= 0;
    if ((o.acccoin || spam) && !acccoin_table_found(prg, prg ? prg_size : 0)) {
        std::fprintf(stderr, "%s: the image holds no AccuracyCoin test table\n", spam ? "--spam" : "--acccoin");
        return 2;
    }

    if (o.hash_out) {
        hash.open(o.hash_out, "w");
        ziz_trace_enabled = 1;
    }
    if (o.trace_out && o.trace_frame >= 0) {
        trace.open(o.trace_out, "w");
        ziz_trace_enabled = 1;
    }
    if (o.capture_log) ziz_ramview_capture_start();
    // These vectors own the memory the global counters point to. They must outlive the frame loop
    // and write_miss_log, and the globals are set back to null near the end.
    std::vector<uint32_t> miss, ram_miss;
    std::vector<uint8_t> ram_opcodes;
    if (o.miss_log) {
        miss.assign(ziz_run_miss_slots(), 0);
        ram_miss.assign(65536, 0);
        ram_opcodes.assign(65536 * 32, 0);
        ziz_run_miss = miss.data();
        ziz_run_ram_miss = ram_miss.data();
        ziz_run_ram_opcodes = ram_opcodes.data();
    }
    if (o.frame_log) {
        frame_log = std::fopen(o.frame_log, "wb");
        if (!frame_log) {
            std::fprintf(stderr, "cannot write %s\n", o.frame_log);
            return 2;
        }
        std::fwrite("CYCFRAME", 1, 8, frame_log);
        put_u32(frame_log, 2);
        // In this mode the records come from the observer, and the loop's own frame log is
        // switched off so that no frame is written twice.
        if (o.frame_log_mesen) {
            s_observe_log = frame_log;
            s_observe_first = o.frame_log_first;
            s_observe_last = o.frame_log_last;
            hw_observe_line = 240;
            ziz_run_observer = observe_frame_log;
        }
    }
    if (o.wav_out) {
        if (!ziz_audio_enable(48000)) {
            std::fprintf(stderr, "%s has no audio output\n", ziz_hw_name());
        } else if (wav.open(o.wav_out, "wb"), wav.file) {
            // The number of samples is not known yet, so this header is overwritten after the run.
            wav_header(wav.file, 0);
            std::printf("audio: %d Hz, %s output stage%s\n", 48000, ziz_console_name(ziz_console()),
                        o.console == 0 ? " (the board's default)" : "");
        }
    }

    AccCoinDriver driver;
    acccoin_driver_init(&driver);
    AccCoinSpam spam_state{};
    if (spam) acccoin_spam_init(&spam_state, prg, prg ? prg_size : 0, o.spam_page, o.spam_row, o.spam_seed, o.spam_dpad);

    // Queued before the script is read, so at equal frames the events from the options come first.
    for (const ZizDiskEvent& e : o.disk_events) queue_disk_event(e);
    if (o.input && !load_input(o.input)) return 2;

    long frame = 0;
    if (o.load_state) {
        char message[256];
        if (!ziz_state_load_file(o.load_state, message, sizeof message)) {
            std::fprintf(stderr, "--load-state %s: %s\n", o.load_state, message);
            return 2;
        }
        ziz_session_state_loaded();
        // The frame limit is a position, not a length: with a state from frame 500 and a limit of
        // 600, 100 more frames run.
        frame = ziz_state_loaded_frame();
        // Disk events before the loaded frame are skipped, not replayed; one for exactly that
        // frame still happens. Button steps are treated differently, as input_tick catches up on
        // them.
        while (s_next_disk_event < s_disk_events.size() && s_disk_events[s_next_disk_event].frame < frame)
            ++s_next_disk_event;
        std::printf("state: loaded %s, continuing at frame %ld\n", o.load_state, frame);
    }
    const double start = wall_seconds();
    double deadline = start;
    long load_frames = 0;
    double load_seconds = 0;
    std::vector<int16_t> audio(4096);
    int status = 0;

    // A run with --acccoin and no frame count lasts until the driver is done;
    // every other run, spam mode included, is bounded by --frames.
    const bool unbounded = o.acccoin && !o.frames_set && !spam;
    while ((unbounded || frame < o.frames) && !(o.acccoin && driver.done)) {
        const long f = frame;
        if (o.barcode && f == o.barcode_frame) ziz_scan_barcode(o.barcode, o.barcode_module_cycles);
        // One source drives the controllers: spam mode first, then the test driver, then the
        // script. With none of them the controllers are left untouched.
        if (spam) {
            ziz_set_controller(0, acccoin_spam_tick(&spam_state, ziz_cpu_ram(), stdout));
        } else if (o.acccoin) {
            ziz_set_controller(0, acccoin_driver_tick(&driver, ziz_cpu_ram()));
        } else if (!s_steps.empty()) {
            input_tick(f);
        }
        // Holds the trace file during the one requested frame and null in the others, which limits
        // the text trace to that frame.
        ziz_trace_file = f == o.trace_frame ? trace.file : nullptr;
        if (!s_disk_events.empty()) disk_tick(f);
        ziz_host_disk_frame(ziz_host_frame_ms(f), f);
        // Must be set before the frame runs, because the observer reads it to label its record.
        s_observe_frame = f;
        const double frame_start = wall_seconds();
        ziz_session_frame_begin();
        ziz_run_frame();
        ziz_session_frame_end();
        // From here on, f is the frame just run and frame is the number of the next one.
        frame = f + 1;
        fds_save_frame(frame);
        const bool loading = ziz_is_fds() && ziz_fds_hle_loading();
        if (loading) ++load_frames;
        // Three cases of pacing. An unpaced run does not wait at all. A paced run does not wait
        // during a fast load either, and moves the deadline to the present; otherwise the
        // following frames would rush to make up the difference. All other frames wait for their
        // deadline.
        if (!o.realtime) {
            if (loading) load_seconds += wall_seconds() - frame_start;
        } else if (loading && ziz_host_hle_plan()->fast_on) {
            load_seconds += wall_seconds() - frame_start;
            deadline = wall_seconds();
        } else {
            // Counted on from the previous deadline, not from the present, so small overruns of
            // single frames do not add up.
            deadline += kFrameSeconds;
            wait_until(deadline);
            // Measured after the wait, so a load at normal speed is reported with the time it took
            // for the player.
            if (loading) load_seconds += wall_seconds() - frame_start;
        }
        if (frame_log && !o.frame_log_mesen && f >= o.frame_log_first &&
            (o.frame_log_last < 0 || f <= o.frame_log_last))
            write_frame_log(frame_log, f);
        if (hash.file) write_hash_line(hash.file, f);
        if (wav.file) {
            // Empties the audio buffer after each frame; one read returns at most 4096 samples, so
            // several may be needed.
            for (int n; (n = ziz_audio_read(audio.data(), static_cast<int>(audio.size()))) > 0;) {
                for (int i = 0; i < n; ++i) put_u16(wav.file, static_cast<uint16_t>(audio[static_cast<size_t>(i)]));
                wav_samples += static_cast<uint32_t>(n);
            }
        }
        if (o.state_out && f == o.state_frame && !write_text_file(o.state_out, ziz_hw_state_dump))
            std::fprintf(stderr, "cannot write %s\n", o.state_out);
        if (o.present_out && o.present_every > 0 && f % o.present_every == 0) write_presentation(o.present_out, f, true);
        if (o.screenshot && o.shot_every > 0 && f % o.shot_every == 0) {
            char path[1024];
            numbered_path(path, sizeof path, o.screenshot, f);
            if (!ziz_write_png(path, ziz_frame_argb(), 256, 240)) std::fprintf(stderr, "cannot write %s\n", path);
        }
        if (o.mem_out && f == o.mem_frame && !write_text_file(o.mem_out, ziz_mem_state_dump))
            std::fprintf(stderr, "cannot write %s\n", o.mem_out);
        // Several states may be due after the same frame. A failed save does not stop the others
        // of that frame, but the run ends once the list is through.
        for (const ZizStateSaveRequest& r : o.state_saves) {
            if (r.frame != f) continue;
            char message[256];
            if (ziz_state_save_file(r.file.c_str(), message, sizeof message)) {
                std::printf("state: saved %s after frame %ld\n", r.file.c_str(), f);
            } else {
                std::fprintf(stderr, "--save-state %s: %s\n", r.file.c_str(), message);
                status = 2;
            }
        }
        if (status) break;
    }

    // Cleared before trace.close, so the tracing code keeps no pointer to a closed file.
    ziz_trace_file = nullptr;
    if (spam)
        std::printf("spam: %d results, %d passed, %d failed\n", spam_state.results, spam_state.passed,
                    spam_state.results - spam_state.passed);
    const uint64_t cycles = ziz_cycle_count();
    std::printf("mode=%s frames=%ld cycles=%llu native_cycles=%llu (%.1f%%)%s\n",
                ziz_run_native ? "native" : "interp-only", frame, static_cast<unsigned long long>(cycles),
                static_cast<unsigned long long>(ziz_run_native_cycles), percent(ziz_run_native_cycles, cycles),
                o.acccoin && driver.timeout ? " TIMEOUT" : "");
    if (cycles) {
        // Cycles spent in RAM views are part of the native total, so the ROM share is the
        // difference. Of 1000 cycles with 900 native and 100 in views, ROM gets 80.0% and RAM
        // views 10.0%.
        const uint64_t view_cycles = ziz_ramview_stats[0];
        if (ziz_ramview_count() > 0 || view_cycles)
            std::printf("  native: ROM %llu (%.1f%%)  RAM views %llu (%.1f%%)\n",
                        static_cast<unsigned long long>(ziz_run_native_cycles - view_cycles),
                        percent(ziz_run_native_cycles - view_cycles, cycles),
                        static_cast<unsigned long long>(view_cycles), percent(view_cycles, cycles));
        if (ziz_run_native == 1 && ziz_run_native_cycles != cycles) {
            std::printf("  interpreted: ROM %llu (%.1f%%, add to cycle_seed_file)  RAM %llu (%.1f%%, CPU RAM code no "
                        "view covers: --capture-log)",
                        static_cast<unsigned long long>(ziz_run_interp_rom_cycles),
                        percent(ziz_run_interp_rom_cycles, cycles),
                        static_cast<unsigned long long>(ziz_run_interp_ram_cycles),
                        percent(ziz_run_interp_ram_cycles, cycles));
            if (ziz_run_interp_prg_ram_cycles)
                std::printf("  $6000+ %llu (%.1f%%, cartridge RAM, or ROM below $8000)",
                            static_cast<unsigned long long>(ziz_run_interp_prg_ram_cycles),
                            percent(ziz_run_interp_prg_ram_cycles, cycles));
            if (ziz_run_interp_other_cycles)
                std::printf("  $2000-$5FFF %llu (%.1f%%)", static_cast<unsigned long long>(ziz_run_interp_other_cycles),
                            percent(ziz_run_interp_other_cycles, cycles));
            std::printf("\n");
        }
    }
    if (ziz_native_ram_view_count > 0)
        std::printf("  ram views: %u compiled (%u usable here), %llu entries, %llu validated, %llu rejected, %llu "
                    "invalidated by stores, %llu block exits after code stores, %llu RAM instructions interpreted\n",
                    ziz_native_ram_view_count, static_cast<unsigned>(ziz_ramview_count()),
                    static_cast<unsigned long long>(ziz_ramview_stats[1]),
                    static_cast<unsigned long long>(ziz_ramview_stats[2]),
                    static_cast<unsigned long long>(ziz_ramview_stats[3]),
                    static_cast<unsigned long long>(ziz_ramview_stats[4]),
                    static_cast<unsigned long long>(ziz_ramview_stats[5]),
                    static_cast<unsigned long long>(ziz_ramview_stats[6]));
    if (ziz_native_hook_site_count > 0) {
        ZizHookStats total{};
        ziz_hooks_stats(-1, &total);
        ZizModStats mod{};
        ziz_mod_stats(&mod);
        std::printf("mod hooks: %u sites, %llu callbacks run, %llu handled, %llu content mismatches; isolated calls: "
                    "%llu in %llu scopes, %llu cycles, %llu failed\n",
                    ziz_native_hook_site_count, static_cast<unsigned long long>(total.callbacks),
                    static_cast<unsigned long long>(total.handled), static_cast<unsigned long long>(total.mismatches),
                    static_cast<unsigned long long>(mod.calls), static_cast<unsigned long long>(mod.scopes),
                    static_cast<unsigned long long>(mod.cycles), static_cast<unsigned long long>(mod.failed));
    }
    if (o.present_out) {
        ZizRenderStats stats{};
        ziz_render_stats(&stats);
        std::printf("present: width %d (%s), %llu composed, %llu pillarboxed, %llu native\n", ziz_video_width(),
                    ziz_video_mode_name(ziz_video_mode()), static_cast<unsigned long long>(stats.composed),
                    static_cast<unsigned long long>(stats.pillarboxed), static_cast<unsigned long long>(stats.native));
    }
    if (o.ring_out) {
        const uint32_t first = static_cast<uint32_t>(o.ring_first);
        // A negative last frame means no end, expressed as the largest 32-bit frame number.
        const uint32_t last = o.ring_last < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(o.ring_last);
        if (!write_whole(o.ring_out, [&](FILE* f) { ziz_ring_dump(f, first, last); })) status = 2;
    }
    if (frame_log) {
        const bool failed = std::ferror(frame_log) != 0;
        if (std::fclose(frame_log) != 0 || failed) {
            std::fprintf(stderr, "cannot write %s\n", o.frame_log);
            status = 2;
        }
    }
    // The file is closed by now, and observe_frame_log tests this pointer before writing.
    s_observe_log = nullptr;
    if (o.miss_log && !write_miss_log(o.miss_log)) status = 2;
    if (o.capture_log) {
        const int variants = ziz_ramview_capture_write(o.capture_log, ziz_native_program_name);
        // A negative result is an error code that tells a failed read from a failed write;
        // otherwise it is the number of variants.
        if (variants < 0) {
            std::fprintf(stderr, variants == kZizCaptureUnreadable ? "cannot read %s\n" : "cannot write %s\n",
                         o.capture_log);
            status = 2;
        } else {
            std::printf("capture-log: %llu RAM instructions ran with no view this run; %ld instruction variants -> %s\n",
                        static_cast<unsigned long long>(ziz_ramview_stats[6]), static_cast<long>(variants),
                        o.capture_log);
        }
    }
    if (o.ram_view_list && !write_whole(o.ram_view_list, ziz_ramview_list)) status = 2;
    if (wav.file) {
        // Goes back over the placeholder header now that the sample count is known; this has to
        // happen before the close.
        std::fseek(wav.file, 0, SEEK_SET);
        wav_header(wav.file, wav_samples);
    }
    wav.close();
    hash.close();
    trace.close();
    if (o.screenshot && !ziz_write_png(o.screenshot, ziz_frame_argb(), 256, 240))
        std::fprintf(stderr, "cannot write %s\n", o.screenshot);
    // The last frame run is frame - 1. The picture goes to the path exactly as given, without a
    // number.
    if (o.present_out) write_presentation(o.present_out, frame - 1, false);
    ziz_run_miss = nullptr;
    ziz_run_ram_miss = nullptr;
    ziz_run_ram_opcodes = nullptr;

    // Flushed before the report below, so that its save count includes this write. The outcome is
    // kept and affects the status later.
    const bool disk_saved = fds_save_flush(kFdsFlushExit) == 1;
    if (ziz_is_fds()) {
        const uint32_t saves = fds_save_count();
        const char* save_path = fds_save_path();
        std::printf("fds: side %d in the drive at exit, %u disk bytes written, %u disk save%s written%s%s, %llu FDS "
                    "events recorded\n",
                    ziz_fds_side(), ziz_fds_disk_writes(), saves, saves == 1 ? "" : "s", save_path ? " to " : "",
                    save_path ? save_path : " (no --save-file: in memory only)",
                    static_cast<unsigned long long>(ziz_ring_total()));
        ZizFdsHleStatus hle;
        ziz_fds_hle_status(&hle);
        auto s_unless_one = [](uint32_t n) { return n == 1 ? "" : "s"; };
        std::printf("fds hle: %s; %u disk-ID request%s seen, %u auto swap%s, %u disk bump%s, %u load span%s, %ld load "
                    "frames (%.2f s at 60 fps) took %.2f s%s; run %.2f s\n",
                    ziz_host_hle_text(), hle.id_requests, s_unless_one(hle.id_requests), hle.auto_swaps,
                    s_unless_one(hle.auto_swaps), hle.reinserts, s_unless_one(hle.reinserts), hle.load_spans,
                    s_unless_one(hle.load_spans), load_frames, static_cast<double>(load_frames) * kFrameSeconds,
                    load_seconds, o.realtime ? " (paced)" : " (unpaced)", wall_seconds() - start);
    }
    std::fflush(stdout);
    // What the run earned is saved whatever failed before.
    if (!disk_saved) status = 2;
    if (!save_write(battery_path, 0)) status = 2;
    if (!save_write(datach_path, 1)) status = 2;
    if (o.acccoin) {
        AccCoinReport report;
        acccoin_report(&report, prg, prg ? prg_size : 0, ziz_cpu_ram(), stdout, false);
        std::fflush(stdout);
        // Status 1 is given only when nothing else went wrong, so an earlier 2 is kept. Skipped
        // tests do not count as failures.
        if (status == 0 && (report.failed || report.not_run)) status = 1;
    }
    return status;
}
