/*
 * Turns the program's arguments into a filled-in ZizOptions and prints the usage text, both driven
 * by one table. parse_command_line looks a word up by name in ziz_option_rows and hands the words
 * after it to that row's take function, which checks them with the small parsers here and stores
 * the result. Rows without a name are headings: print_usage shows them and the lookup skips them.
 * A dash word with no matching row, or with too few words after it, goes on to
 * ziz_session_take_option. Errors are printed to stderr where they are found, and false or status
 * 2 then travels back up to end the run.
 */
#include "harness/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

#include "runtime/session.h"

namespace {

// Both limits are held as uint64_t so they can be passed straight to the parsers, which count in
// 64 bits and narrow only after the range check.
constexpr uint64_t kMaxU32 = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kMaxI32 = std::numeric_limits<int32_t>::max();

// A whole decimal number in [s, end).
bool decimal_span(const char* s, const char* end, uint64_t min, uint64_t max, uint64_t* out) {
    // An empty span is no number. This is what refuses a missing half such as "10:" or ":20" in a
    // range, or "512x" in a size.
    if (s == end) return false;
    uint64_t v = 0;
    for (const char* p = s; p != end; ++p) {
        // Signs, spaces, hex prefixes and trailing text all fail here, so "+5" and "5 " are
        // refused, while leading zeros are accepted and "007" gives 7.
        if (*p < '0' || *p > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // Above max (checked before each step, so nothing overflows).
        if (v > max / 10 || digit > max - v * 10) return false;
        // Worked case with max 255: after "25" v is 25, which is not above 255 / 10, and the room
        // left is 255 - 250 = 5. A next digit of 5 gives 255, and a 6 has already been refused
        // above.
        v = v * 10 + digit;
    }
    // The lower bound can be tested only on the complete number: with min 10, "12" passes through
    // v = 1 on its way. The output is written after this test, so a failed call leaves the
    // caller's value alone.
    if (v < min) return false;
    *out = v;
    return true;
}

// Cannot fail. It returns true so that a table row can store its value and report success in a
// single return expression. Giving such an option twice keeps the later value.
template <typename T, typename U>
bool set(T& field, U value) {
    field = value;
    return true;
}

// Returns false so that a row can write "parse(...) || say(...)": the message appears just when
// the parse failed, and the row's result is then false. The text is printed as it is, so it must
// bring its own newline.
bool say(const char* message) {
    std::fputs(message, stderr);
    return false;
}

// A numeric option value into a field, or "OPTION: invalid value TEXT".
template <typename T>
bool number(const char* option, const char* text, uint64_t min, uint64_t max, T* field) {
    // The parse goes into a 64-bit local first, so a refused value leaves the field at its earlier
    // setting. The cast below does no check of its own; the max a row passes has to fit the
    // field's type.
    uint64_t v = 0;
    if (!parse_decimal(text, min, max, &v)) {
        std::fprintf(stderr, "%s: invalid value %s\n", option, text);
        return false;
    }
    *field = static_cast<T>(v);
    return true;
}

// A word of a fixed list into a field, or the option's own message.
template <typename T>
bool choice(const char* text, std::initializer_list<std::pair<const char*, T>> words, T* field, const char* message) {
    // Words must match exactly, including case. On no match the field keeps its earlier value and
    // the row's message lists what is accepted.
    for (const auto& [word, value] : words) {
        if (std::strcmp(text, word) == 0) {
            *field = value;
            return true;
        }
    }
    return say(message);
}

// On failure first and last stay as they were, because parse_range writes them only after both
// numbers have passed.
bool range(const char* option, const char* text, long* first, long* last) {
    if (parse_range(text, first, last)) return true;
    std::fprintf(stderr, "%s: expected FIRST:LAST\n", option);
    return false;
}

// Does not interpret the option, only queues its name and value in command-line order; main
// replays the queue through ziz_sdl_option when the run is not headless. v is null for options
// that take no value, such as --hidden, and these are queued with an empty string.
bool window_option(ZizOptions& o, const char* option, const char* const* v) {
    o.window_options.emplace_back(option, v ? v[0] : "");
    return true;
}

using O = ZizOptions&;
using V = const char* const*;
using N = const char*;

}  // namespace

// clang-format off
const ZizOptionRow ziz_option_rows[] = {
    {nullptr, nullptr, 0, false, "image and machine", nullptr},
    {"--interp-only", nullptr, 0, false, "interpret everything, even where translated code exists",
     [](O o, N, V) { return set(o.interp_only, true); }},
    {"--align", "N", 1, false, "CPU/PPU phase alignment 0-3 (default 0)",
     [](O o, N n, V v) { return number(n, v[0], 0, 3, &o.align); }},
    {"--ram-init", "zeros|ones|pattern", 1, false, "power-on RAM fill (default pattern)",
     [](O o, N, V v) { return choice<int>(v[0], {{"zeros", 1}, {"ones", 2}, {"pattern", 0}}, &o.ram_init,
                                          "--ram-init: zeros, ones or pattern\n"); }},
    {"--console", "nes|famicom|default", 1, false, "console model of the audio output stage",
     [](O o, N, V v) { return choice<int>(v[0], {{"nes", 1}, {"famicom", 2}, {"default", 0}}, &o.console,
                                          "--console: nes, famicom or default\n"); }},
    {"--scale", "N", 1, false, "window: window size as a multiple of the picture",
     [](O o, N n, V v) { return number(n, v[0], 0, kMaxI32, &o.scale); }},
    {"--present-size", "WxH", 1, false, "drawable size the width modes fit, before the game starts",
     [](O o, N, V v) {
         // The split is at the first lowercase x, so "512x480" gives 512 and 480 while "512X480"
         // is refused. x + strlen(x) is the end of the whole text, since x points into it.
         const char* x = std::strchr(v[0], 'x');
         uint64_t w = 0, h = 0;
         if (!x || !decimal_span(v[0], x, 1, 65535, &w) || !decimal_span(x + 1, x + std::strlen(x), 1, 65535, &h))
             return say("--present-size: WxH\n");
         // Set only once both numbers are good. main reads this flag to decide whether to pass the
         // size on, so the width and height mean nothing while it is false.
         o.present_size = true;
         o.present_w = static_cast<int>(w);
         o.present_h = static_cast<int>(h);
         return true;
     }},
    {"--present-out", "FILE", 1, false, "PNG of the presented picture (headless: at the end)",
     [](O o, N, V v) { return set(o.present_out, v[0]); }},
    {"--present-every", "N", 1, false, "also numbered presentation PNGs every N frames",
     [](O o, N n, V v) { return number(n, v[0], 0, kMaxI32, &o.present_every); }},
    {"--mods-root", "DIR", 1, false, "folder of mods (headless)",
     [](O o, N, V v) { return set(o.mods_root, v[0]); }},

    {nullptr, nullptr, 0, false, "saves", nullptr},
    {"--save-file", "FILE", 1, false, "battery RAM or EEPROM, loaded at start and written atomically at exit",
     [](O o, N, V v) { return set(o.save_file, v[0]); }},
    {"--datach-save-file", "FILE", 1, false, "the Datach board's shared internal EEPROM",
     [](O o, N, V v) { return set(o.datach_save_file, v[0]); }},
    {"--no-save", nullptr, 0, false, "read and write no save", [](O o, N, V) { return set(o.no_save, true); }},

    {nullptr, nullptr, 0, false, "Datach barcode", nullptr},
    {"--barcode", "DIGITS", 1, true, "barcode to scan (8, 12 or 13 digits)",
     [](O o, N, V v) { return set(o.barcode, v[0]); }},
    {"--barcode-frame", "N", 1, false, "frame at which it is scanned again (default 0)",
     [](O o, N n, V v) { return number(n, v[0], 0, kMaxI32, &o.barcode_frame); }},
    {"--barcode-module-cycles", "N", 1, false, "CPU cycles per bar module (default 1000)",
     [](O o, N n, V v) { return number(n, v[0], 0, kMaxU32, &o.barcode_module_cycles); }},

    {nullptr, nullptr, 0, false, "headless run control", nullptr},
    {"--headless", nullptr, 0, true, "run headless, with no other effect", [](O, N, V) { return true; }},
    {"--frames", "N", 1, true, "number of frames to run (default 600)",
     [](O o, N n, V v) { return number(n, v[0], 0, kZizMaxFrame, &o.frames) && set(o.frames_set, true); }},
    {"--realtime", nullptr, 0, true, "pace the run to the console's 60.0988 frames per second",
     [](O o, N, V) { return set(o.realtime, true); }},
    {"--input", "FILE", 1, true, "controller script: lines FRAME [1:|2:]BUTTONS, and DISK_ commands",
     [](O o, N, V v) { return set(o.input, v[0]); }},
    {"--acccoin", nullptr, 0, true, "drive the AccuracyCoin test ROM and print its report",
     [](O o, N, V) { return set(o.acccoin, true); }},
    {"--spam", "PAGE ROW", 2, true, "AccuracyCoin: start the tests of one page and row over and over",
     [](O o, N n, V v) { return number(n, v[0], 0, 255, &o.spam_page) && number(n, v[1], 0, 255, &o.spam_row); }},
    {"--spam-seed", "N", 1, false, "seed of the random presses (default 1)",
     [](O o, N n, V v) { return number(n, v[0], 0, kMaxU32, &o.spam_seed); }},
    {"--spam-no-dpad", nullptr, 0, false, "the spam mode presses no d-pad buttons",
     [](O o, N, V) { return set(o.spam_dpad, false); }},
    {"--save-state", "F:FILE", 1, true, "save the whole machine after frame F; may repeat",
     [](O o, N, V v) { return add_state_save(&o, v[0]) || say("--save-state: FRAME:FILE\n"); }},
    {"--load-state", "FILE", 1, true, "resume from a saved state",
     [](O o, N, V v) { return set(o.load_state, v[0]); }},

    {nullptr, nullptr, 0, false, "headless outputs", nullptr},
    {"--hash-out", "FILE", 1, true, "one hash line per frame",
     [](O o, N, V v) { return set(o.hash_out, v[0]); }},
    {"--trace-frame", "N", 1, true, "the frame whose trace --trace-out writes",
     [](O o, N n, V v) { return number(n, v[0], 0, kMaxI32, &o.trace_frame); }},
    {"--trace-out", "FILE", 1, true, "instruction and bus-cycle trace of that frame",
     [](O o, N, V v) { return set(o.trace_out, v[0]); }},
    {"--state-frame", "N", 1, true, "the frame after which --state-out is written",
     [](O o, N n, V v) { return number(n, v[0], 0, kMaxI32, &o.state_frame); }},
    {"--state-out", "FILE", 1, true, "text dump of the hardware registers",
     [](O o, N, V v) { return set(o.state_out, v[0]); }},
    {"--mem-frame", "N", 1, true, "the frame after which --mem-out is written",
     [](O o, N n, V v) { return number(n, v[0], 0, kMaxI32, &o.mem_frame); }},
    {"--mem-out", "FILE", 1, true, "text dump of the memories",
     [](O o, N, V v) { return set(o.mem_out, v[0]); }},
    {"--screenshot", "FILE", 1, true, "PNG of the last frame",
     [](O o, N, V v) { return set(o.screenshot, v[0]); }},
    {"--shot-every", "N", 1, true, "also numbered screenshots every N frames (FILE_00060.png)",
     [](O o, N n, V v) { return number(n, v[0], 0, kMaxI32, &o.shot_every); }},
    {"--wav-out", "FILE", 1, true, "the console's audio, mono 16-bit 48 kHz",
     [](O o, N, V v) { return set(o.wav_out, v[0]); }},
    {"--frame-log", "FILE", 1, true, "\"CYCFRAME\" log of the memories after each frame",
     [](O o, N, V v) { return set(o.frame_log, v[0]); }},
    {"--frame-log-at", "vblank|mesen", 1, false, "take each record after the frame, or at scanline 240",
     [](O o, N, V v) { return choice<bool>(v[0], {{"vblank", false}, {"mesen", true}}, &o.frame_log_mesen,
                                           "--frame-log-at: vblank or mesen\n"); }},
    {"--frame-log-frames", "A:B", 1, false, "frames the frame log holds (default all)",
     [](O o, N n, V v) { return range(n, v[0], &o.frame_log_first, &o.frame_log_last); }},
    {"--ring-out", "FILE", 1, true, "the diagnostic event ring at the end",
     [](O o, N, V v) { return set(o.ring_out, v[0]); }},
    {"--ring-frames", "A:B", 1, false, "frames of the ring dump (default all)",
     [](O o, N n, V v) { return range(n, v[0], &o.ring_first, &o.ring_last); }},
    {"--miss-log", "FILE", 1, true, "ROM instructions the interpreter ran, merged across runs",
     [](O o, N, V v) { return set(o.miss_log, v[0]); }},
    {"--capture-log", "FILE", 1, true, "RAM code that ran with no compiled view, merged across runs",
     [](O o, N, V v) { return set(o.capture_log, v[0]); }},
    {"--ram-view-list", "FILE", 1, true, "list of the compiled RAM code views",
     [](O o, N, V v) { return set(o.ram_view_list, v[0]); }},

    {nullptr, nullptr, 0, false, "Disk System", nullptr},
    {"--fds-bios", "FILE", 1, false, "the Disk System BIOS", [](O o, N, V v) { return set(o.fds_bios, v[0]); }},
    {"--fds-boot-disk", "none|SIDE", 1, false, "side in the drive at power-on (default 1A)",
     [](O o, N, V v) {
         // -1 has two sources here: the word "none", meant as an empty drive, and parse_side's
         // answer for text it cannot read. The second comparison with "none" tells them apart, so
         // only the unreadable text is refused.
         const int side = std::strcmp(v[0], "none") == 0 ? -1 : parse_side(v[0]);
         if (side < 0 && std::strcmp(v[0], "none") != 0) return say("--fds-boot-disk: none or a side\n");
         o.fds_boot_side = side;
         return true;
     }},
    {"--fds-event", "F:ACTION", 1, false, "disk action at frame F: eject, insert[=SIDE], select=SIDE, action",
     [](O o, N, V v) {
         // The text is split and checked by parse_disk_event_arg, which appends to disk_events, so
         // the option can be repeated to queue several actions.
         return parse_disk_event_arg(&o, v[0]) ||
                say("--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n");
     }},
    {"--fds-profile", "mesen|mesen2|hardware", 1, false, "drive timing profile",
     [](O o, N, V v) { return choice<int>(v[0], {{"mesen", 0}, {"mesen2", 1}, {"hardware", 2}}, &o.fds_profile,
                                          "--fds-profile: mesen, mesen2 or hardware\n"); }},
    {"--fds-crc", "computed|mesen", 1, false, "block checksums",
     [](O o, N, V v) { return choice<int>(v[0], {{"computed", 0}, {"mesen", 1}}, &o.fds_crc,
                                          "--fds-crc: computed or mesen\n"); }},
    {"--fds-crc-check", nullptr, 0, false, "check block checksums", [](O o, N, V) { return set(o.fds_crc_check, true); }},
    {"--fds-write-protect", nullptr, 0, false, "write-protect the disk",
     [](O o, N, V) { return set(o.fds_write_protect, true); }},
    {"--fds-write-at", "head|mesen", 1, false, "where disk writes land",
     [](O o, N, V v) { return choice<int>(v[0], {{"head", 0}, {"mesen", 1}}, &o.fds_write_at,
                                          "--fds-write-at: head or mesen\n"); }},
    {"--fds-import-ips", "FILE", 1, false, "import a disk save given as an IPS patch",
     [](O o, N, V v) { return set(o.fds_import_ips, v[0]); }},
    {"--fds-export-ips", "FILE", 1, false, "also export the disk save as an IPS patch",
     [](O o, N, V v) { return set(o.fds_export_ips, v[0]); }},
    {"--fds-hle", "auto-swap,fast-load|all|off", 1, false, "fast-load layer",
     [](O o, N, V v) { return set(o.fds_hle, v[0]); }},

    {nullptr, nullptr, 0, false, "window", nullptr},
    {"--pause-unfocused", nullptr, 0, false, "pause while the window has no focus", window_option},
    {"--hidden", nullptr, 0, false, "run without showing the window", window_option},
    {"--tcp", "PORT", 1, false, "loopback TCP control port", window_option},
    {"--config", "FILE", 1, false, "settings file", window_option},
    {"--virtual-pad", "FILE", 1, false, "virtual controller script", window_option},
    {"--exit-after", "N", 1, false, "end after N frames", window_option},
};
// clang-format on
const size_t ziz_option_row_count = sizeof ziz_option_rows / sizeof ziz_option_rows[0];

// A null text is refused rather than measured. The whole string has to be the number; decimal_span
// serves the callers that parse part of a string.
bool parse_decimal(const char* text, uint64_t min, uint64_t max, uint64_t* out) {
    return text && decimal_span(text, text + std::strlen(text), min, max, out);
}

// Reads "A:B" with both ends required and B not below A: "10:20" and "5:5" pass, while "20:10",
// "10:" and "1:2:3" fail, the last because the second number would contain a colon. The outputs
// are written only on success. text must not be null.
bool parse_range(const char* text, long* first, long* last) {
    const char* colon = std::strchr(text, ':');
    uint64_t a = 0, b = 0;
    if (!colon || !decimal_span(text, colon, 0, kZizMaxFrame, &a) ||
        !decimal_span(colon + 1, colon + std::strlen(colon), 0, kZizMaxFrame, &b) || b < a)
        return false;
    *first = static_cast<long>(a);
    *last = static_cast<long>(b);
    return true;
}

// Gives a zero-based side number, or -1 for null, empty or unreadable text. Two notations are
// accepted: a letter with an optional disk digit counted from 1, and a plain number that is
// already the zero-based side. So "1A" is side 0 but "1" is side 1. Whether the image has that
// side is not checked here.
int parse_side(const char* text) {
    if (!text || !*text) return -1;
    const size_t n = std::strlen(text);
    // Maps a letter to its offset within a disk, 0 for A and 1 for B in either case, and -1 for
    // other characters, so the tests below can use it both as a check and as a value.
    auto ab = [](char c) { return c == 'A' || c == 'a' ? 0 : (c == 'B' || c == 'b' ? 1 : -1); };
    if (n == 1 && ab(text[0]) >= 0) return ab(text[0]);
    // Two sides per disk: "2B" is (2 - 1) * 2 + 1 = 3 and "9B" is 17. "0A" does not match, as
    // disks count from 1, and then fails as a number too. Text such as "12" has no letter and
    // falls through to the plain number.
    if (n == 2 && text[0] >= '1' && text[0] <= '9' && ab(text[1]) >= 0) return (text[0] - '1') * 2 + ab(text[1]);
    uint64_t v = 0;
    if (parse_decimal(text, 0, 255, &v)) return static_cast<int>(v);
    return -1;
}

// Shared grammar for disk actions, accepting the short word or the DISK_ word, case-sensitive.
// kind receives a letter code and side the parsed side, or -1 when none was given. Both outputs
// are written only after all checks have passed.
bool parse_disk_action(const char* action, const char* argument, uint8_t* kind, int32_t* side) {
    static const struct {
        const char* word;
        const char* script_word;
        uint8_t kind;
    } kActions[] = {{"eject", "DISK_EJECT", 'E'},
                    {"insert", "DISK_INSERT", 'I'},
                    {"select", "DISK_SELECT", 'S'},
                    {"action", "DISK_ACTION", 'A'}};
    // Zero marks "no word matched", which works because the codes in the table are nonzero
    // letters.
    uint8_t k = 0;
    for (const auto& a : kActions)
        if (!std::strcmp(action, a.word) || !std::strcmp(action, a.script_word)) k = a.kind;
    if (!k) return false;
    // -1 is the result for an action without a side, as in a plain "insert". A side that cannot be
    // read also gives -1 from parse_side, but that returns false below and so never reaches the
    // caller as "no side".
    int32_t s = -1;
    if (argument && *argument) {
        // "action" takes no argument, so even a valid side after it is refused.
        if (k == 'A') return false;
        s = parse_side(argument);
        if (s < 0) return false;
    } else if (k == 'S') {
        // "select" without a side names nothing to select. An empty argument counts as absent, so
        // "select=" ends here as well.
        return false;
    }
    *kind = k;
    *side = s;
    return true;
}

// Parses "FRAME:FILE" and appends it, so a repeated --save-state adds another save instead of
// replacing the first. The split is at the first colon, so the file name may contain colons
// itself: "120:a:b" is frame 120 and file "a:b". An empty file name is refused. It prints nothing;
// the table row adds the message.
bool add_state_save(ZizOptions* options, const char* text) {
    const char* colon = std::strchr(text, ':');
    uint64_t frame = 0;
    if (!colon || !decimal_span(text, colon, 0, kZizMaxFrame, &frame) || colon[1] == '\0') return false;
    options->state_saves.push_back({static_cast<int32_t>(frame), std::string(colon + 1)});
    return true;
}

// Parses "FRAME:ACTION" or "FRAME:ACTION=SIDE" and appends one event. Like add_state_save it
// leaves the error message to the table row, and it adds nothing when a part is refused.
bool parse_disk_event_arg(ZizOptions* options, const char* text) {
    // Works on a copy because the '=' is overwritten with a terminator to cut the action word off
    // from its argument, and the caller's text is const.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", text);
    char* colon = std::strchr(buf, ':');
    uint64_t frame = 0;
    if (!colon || !decimal_span(buf, colon, 0, kZizMaxFrame, &frame)) return false;
    char* action = colon + 1;
    // Stays empty when there is no '=', which parse_disk_action treats as no argument.
    // "10:insert=" therefore means the same as "10:insert".
    const char* argument = "";
    if (char* eq = std::strchr(action, '=')) {
        *eq = '\0';
        argument = eq + 1;
    }
    // The kind and side given here are placeholders that parse_disk_action fills in. For
    // "300:insert=1B" the event becomes frame 300, kind 'I', side 1.
    ZizDiskEvent e{static_cast<int32_t>(frame), 0, -1};
    if (!parse_disk_action(action, argument, &e.kind, &e.side)) return false;
    options->disk_events.push_back(e);
    return true;
}

// Runs over the table twice: first to find the widest option text, then to print with the help
// column aligned to it. Headings and options appear in table order, so a new row must stand under
// its own heading.
void print_usage(FILE* out, const char* program) {
    // Builds the option and its value name, such as "--align N". Both passes use it, so the
    // measured width and the printed text cannot drift apart.
    auto left = [](const ZizOptionRow& r) { return std::string(r.name) + (r.value ? std::string(" ") + r.value : ""); };
    size_t width = 0;
    for (size_t i = 0; i < ziz_option_row_count; ++i)
        if (ziz_option_rows[i].name) width = std::max(width, left(ziz_option_rows[i]).size());
    std::fprintf(out, "usage: %s <rom.nes | disk.fds> [options]\n", program);
    std::fputs("(a run is headless when an option marked * is given)\n", out);
    for (size_t i = 0; i < ziz_option_row_count; ++i) {
        const ZizOptionRow& r = ziz_option_rows[i];
        // A row with a name prints as an option, starred if it makes the run headless; a row
        // without one prints its help text as a section heading.
        if (r.name)
            std::fprintf(out, "  %c %-*s  %s\n", r.headless ? '*' : ' ', static_cast<int>(width), left(r).c_str(), r.help);
        else
            std::fprintf(out, "%s:\n", r.help);
    }
}

// Returns -1 when the program should go on, or an exit status of 2 after an error has been
// printed; main tests for status >= 0. Options are applied as they are met, so after an error o
// holds whatever came before it.
int parse_command_line(int argc, const char* const* argv, ZizOptions* o) {
    o->any_argument = argc > 1;
    for (int i = 1; i < argc; ++i) {
        // Kept in its own variable because i is passed by address to ziz_session_take_option
        // below, and the error message must still name the word that was looked up.
        const char* w = argv[i];
        const ZizOptionRow* row = nullptr;
        for (size_t r = 0; r < ziz_option_row_count && !row; ++r)
            if (ziz_option_rows[r].name && std::strcmp(w, ziz_option_rows[r].name) == 0) row = &ziz_option_rows[r];
        // An option of ours without all its values falls through to the
        // game's options, which refuse it as unknown.
        if (row && i + row->words < argc) {
            // Hands over a pointer into argv, so the row sees its values as v[0], v[1] and so on.
            // The bounds test before it ensures they exist: with argc 3 and "--align" at index 1,
            // 1 + 1 < 3 holds, while with argc 2 it does not. Values are not screened for a
            // leading dash. The row has already printed its own message when this fails.
            if (!row->take(*o, w, row->words ? argv + i + 1 : nullptr)) return 2;
            // One headless option is enough, and a later option cannot switch it back off.
            o->headless = o->headless || row->headless;
            // Skips the values just used; the loop's own step moves past the option word. For
            // --spam this adds 2.
            i += row->words;
        } else if (w[0] != '-' && !o->image) {
            // The first word without a dash is the image, wherever it stands among the options. A
            // second one is not stored and goes to the session's options instead.
            o->image = w;
        } else {
            // Filled in by the call below to tell a known option lacking its value from an unknown
            // word. Both message formats take exactly one string, so w suits either.
            int needs_value = 0;
            if (!ziz_session_take_option(argc, argv, &i, &needs_value)) {
                std::fprintf(stderr, needs_value ? "%s needs a value\n" : "unknown argument: %s\n", w);
                return 2;
            }
        }
    }
    // Negative because 0 and above are exit statuses to main. Reaching this point does not mean an
    // image was named; main supplies the default or prints the usage.
    return -1;
}
