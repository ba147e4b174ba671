#include "harness/options.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "harness/headless.h"
#include "runtime/session.h"

namespace {

long leading_int(const char* s) { return std::strtol(s, nullptr, 10); }

uint32_t leading_unsigned(const char* s) { return static_cast<uint32_t>(std::strtoul(s, nullptr, 10)); }

// A whole decimal number 0 or above, ending at `end` (or the text's end).
bool whole_number(const char* s, const char* end, long* out) {
    if (s == end || !std::isdigit(static_cast<unsigned char>(*s))) return false;
    long v = 0;
    for (const char* p = s; p != end; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        if (v > 100000000L) return false;
        v = v * 10 + (*p - '0');
    }
    *out = v;
    return true;
}

int fail(const char* message) {
    std::fputs(message, stderr);
    return 2;
}

}  // namespace

bool parse_range(const char* text, long* first, long* last) {
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    char* end = nullptr;
    const long a = std::strtol(text, &end, 10);
    if (end != colon || end == text) return false;
    const long b = std::strtol(colon + 1, &end, 10);
    if (end == colon + 1 || *end != '\0') return false;
    if (a < 0 || b < a) return false;
    *first = a;
    *last = b;
    return true;
}

int parse_side(const char* text) {
    if (!text || !*text) return -1;
    const size_t n = std::strlen(text);
    auto ab = [](char c) { return c == 'A' || c == 'a' ? 0 : (c == 'B' || c == 'b' ? 1 : -1); };
    if (n == 1 && ab(text[0]) >= 0) return ab(text[0]);
    if (n == 2 && text[0] >= '1' && text[0] <= '9' && ab(text[1]) >= 0) return (text[0] - '1') * 2 + ab(text[1]);
    long v = 0;
    if (whole_number(text, text + n, &v) && v <= 255) return static_cast<int>(v);
    return -1;
}

bool add_state_save(ZizOptions* options, const char* text) {
    const char* colon = std::strchr(text, ':');
    long frame = 0;
    if (!colon || !whole_number(text, colon, &frame) || colon[1] == '\0') return false;
    options->state_saves.push_back({static_cast<int32_t>(frame), std::string(colon + 1)});
    return true;
}

bool parse_disk_event_arg(const char* text) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", text);
    char* colon = std::strchr(buf, ':');
    long frame = 0;
    if (!colon || !whole_number(buf, colon, &frame)) return false;
    char* action = colon + 1;
    const char* argument = "";
    if (char* eq = std::strchr(action, '=')) {
        *eq = '\0';
        argument = eq + 1;
    }
    return add_disk_event(static_cast<int32_t>(frame), action, argument);
}

void print_usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s <rom.nes | disk.fds> [--interp-only] [--align N] [--scale N]\n"
                 "       [--save-file FILE] (raw battery RAM/EEPROM, loaded and atomically saved)\n"
                 "       [--datach-save-file FILE] (shared internal EEPROM)\n"
                 "       [--barcode DIGITS --barcode-frame N --barcode-module-cycles N]\n"
                 "       headless: [--frames N] [--acccoin] [--hash-out FILE]\n"
                 "       [--spam PAGE ROW] [--spam-seed N] [--spam-no-dpad] [--input FILE]\n"
                 "       [--trace-frame N --trace-out FILE] [--state-frame N --state-out FILE]\n"
                 "       [--miss-log FILE] [--capture-log FILE] [--ram-view-list FILE]\n"
                 "       [--screenshot FILE [--shot-every N]] [--wav-out FILE]\n"
                 "       [--console nes|famicom|default]\n"
                 "       [--frame-log FILE [--frame-log-frames A:B]] [--ring-out FILE [--ring-frames A:B]]\n"
                 "       FDS: [--fds-bios FILE] [--fds-boot-disk none|SIDE] [--fds-event F:ACTION]\n"
                 "            [--fds-profile mesen|mesen2|hardware] [--fds-crc computed|mesen]\n"
                 "            [--fds-crc-check] [--fds-write-protect] [--fds-write-at head|mesen]\n"
                 "            [--save-file FILE | --no-save] [--fds-import-ips FILE] [--fds-export-ips FILE]\n"
                 "            [--fds-hle auto-swap,fast-load|all|off] [--realtime]\n"
                 "       [--save-state F:FILE] [--load-state FILE] [--mods-root DIR]\n"
                 "       window: [--pause-unfocused] [--tcp PORT] [--config FILE]\n"
                 "       [--present-out FILE [--present-every N] [--present-size WxH]]\n",
                 program);
}

int parse_command_line(int argc, const char* const* argv, ZizOptions* o) {
    o->any_argument = argc > 1;
    for (int i = 1; i < argc; ++i) {
        const char* w = argv[i];
        const bool has_value = i + 1 < argc;
        auto is = [&](const char* name) { return std::strcmp(w, name) == 0; };
        auto value_of = [&](const char* name) { return has_value && is(name); };

        if (is("--interp-only")) {
            o->interp_only = true;
        } else if (value_of("--align")) {
            o->align = static_cast<int>(leading_int(argv[++i]));
        } else if (value_of("--ram-init")) {
            const char* v = argv[++i];
            if (!std::strcmp(v, "zeros")) o->ram_init = 1;
            else if (!std::strcmp(v, "ones")) o->ram_init = 2;
            else if (!std::strcmp(v, "pattern")) o->ram_init = 0;
            else return fail("--ram-init: zeros, ones or pattern\n");
        } else if (value_of("--console")) {
            const char* v = argv[++i];
            if (!std::strcmp(v, "nes")) o->console = 1;
            else if (!std::strcmp(v, "famicom")) o->console = 2;
            else if (!std::strcmp(v, "default")) o->console = 0;
            else return fail("--console: nes, famicom or default\n");
        } else if (value_of("--scale")) {
            o->scale = static_cast<int>(leading_int(argv[++i]));
        } else if (value_of("--present-size")) {
            int pw = 0, ph = 0;
            if (std::sscanf(argv[++i], "%dx%d", &pw, &ph) != 2 || pw <= 0 || ph <= 0)
                return fail("--present-size: WxH\n");
            o->present_size = true;
            o->present_w = pw;
            o->present_h = ph;
        } else if (value_of("--present-out")) {
            o->present_out = argv[++i];
        } else if (value_of("--present-every")) {
            o->present_every = static_cast<int>(leading_int(argv[++i]));
        } else if (value_of("--mods-root")) {
            o->mods_root = argv[++i];
        } else if (value_of("--save-file")) {
            o->save_file = argv[++i];
        } else if (value_of("--datach-save-file")) {
            o->datach_save_file = argv[++i];
        } else if (is("--no-save")) {
            o->no_save = true;
        } else if (value_of("--barcode")) {
            o->barcode = argv[++i];
            o->headless = true;
        } else if (value_of("--barcode-frame")) {
            o->barcode_frame = static_cast<int>(leading_int(argv[++i]));
        } else if (value_of("--barcode-module-cycles")) {
            o->barcode_module_cycles = leading_unsigned(argv[++i]);
        } else if (is("--headless")) {
            o->headless = true;
        } else if (value_of("--frames")) {
            o->frames = leading_int(argv[++i]);
            o->frames_set = true;
            o->headless = true;
        } else if (is("--realtime")) {
            o->realtime = true;
            o->headless = true;
        } else if (value_of("--input")) {
            o->input = argv[++i];
            o->headless = true;
        } else if (is("--acccoin")) {
            o->acccoin = true;
            o->headless = true;
        } else if (is("--spam") && i + 2 < argc) {
            o->spam_page = static_cast<int>(leading_int(argv[++i]));
            o->spam_row = static_cast<int>(leading_int(argv[++i]));
            o->headless = true;
        } else if (value_of("--spam-seed")) {
            o->spam_seed = leading_unsigned(argv[++i]);
        } else if (is("--spam-no-dpad")) {
            o->spam_dpad = false;
        } else if (value_of("--save-state")) {
            if (!add_state_save(o, argv[++i])) return fail("--save-state: FRAME:FILE\n");
            o->headless = true;
        } else if (value_of("--load-state")) {
            o->load_state = argv[++i];
            o->headless = true;
        } else if (value_of("--hash-out")) {
            o->hash_out = argv[++i];
            o->headless = true;
        } else if (value_of("--trace-frame")) {
            o->trace_frame = static_cast<int>(leading_int(argv[++i]));
            o->headless = true;
        } else if (value_of("--trace-out")) {
            o->trace_out = argv[++i];
            o->headless = true;
        } else if (value_of("--state-frame")) {
            o->state_frame = static_cast<int>(leading_int(argv[++i]));
            o->headless = true;
        } else if (value_of("--state-out")) {
            o->state_out = argv[++i];
            o->headless = true;
        } else if (value_of("--mem-frame")) {
            o->mem_frame = static_cast<int>(leading_int(argv[++i]));
            o->headless = true;
        } else if (value_of("--mem-out")) {
            o->mem_out = argv[++i];
            o->headless = true;
        } else if (value_of("--screenshot")) {
            o->screenshot = argv[++i];
            o->headless = true;
        } else if (value_of("--shot-every")) {
            o->shot_every = static_cast<int>(leading_int(argv[++i]));
            o->headless = true;
        } else if (value_of("--wav-out")) {
            o->wav_out = argv[++i];
            o->headless = true;
        } else if (value_of("--frame-log")) {
            o->frame_log = argv[++i];
            o->headless = true;
        } else if (value_of("--frame-log-at")) {
            const char* v = argv[++i];
            if (!std::strcmp(v, "vblank")) o->frame_log_mesen = false;
            else if (!std::strcmp(v, "mesen")) o->frame_log_mesen = true;
            else return fail("--frame-log-at: vblank or mesen\n");
        } else if (value_of("--frame-log-frames") || value_of("--ring-frames")) {
            const char* v = argv[++i];
            long* first = w[2] == 'r' ? &o->ring_first : &o->frame_log_first;
            long* last = w[2] == 'r' ? &o->ring_last : &o->frame_log_last;
            if (!parse_range(v, first, last)) {
                std::fprintf(stderr, "%s: expected FIRST:LAST\n", w);
                return 2;
            }
        } else if (value_of("--ring-out")) {
            o->ring_out = argv[++i];
            o->headless = true;
        } else if (value_of("--miss-log")) {
            o->miss_log = argv[++i];
            o->headless = true;
        } else if (value_of("--capture-log")) {
            o->capture_log = argv[++i];
            o->headless = true;
        } else if (value_of("--ram-view-list")) {
            o->ram_view_list = argv[++i];
            o->headless = true;
        } else if (value_of("--fds-bios")) {
            o->fds_bios = argv[++i];
        } else if (value_of("--fds-boot-disk")) {
            const char* v = argv[++i];
            const int side = std::strcmp(v, "none") == 0 ? -1 : parse_side(v);
            if (side < 0 && std::strcmp(v, "none") != 0) return fail("--fds-boot-disk: none or a side\n");
            o->fds_boot_side = side;
        } else if (value_of("--fds-event")) {
            if (!parse_disk_event_arg(argv[++i]))
                return fail("--fds-event: FRAME:eject, FRAME:insert[=SIDE] or FRAME:select=SIDE\n");
        } else if (value_of("--fds-profile")) {
            const char* v = argv[++i];
            if (!std::strcmp(v, "mesen")) o->fds_profile = 0;
            else if (!std::strcmp(v, "mesen2")) o->fds_profile = 1;
            else if (!std::strcmp(v, "hardware")) o->fds_profile = 2;
            else return fail("--fds-profile: mesen, mesen2 or hardware\n");
        } else if (value_of("--fds-crc")) {
            const char* v = argv[++i];
            if (!std::strcmp(v, "computed")) o->fds_crc = 0;
            else if (!std::strcmp(v, "mesen")) o->fds_crc = 1;
            else return fail("--fds-crc: computed or mesen\n");
        } else if (is("--fds-crc-check")) {
            o->fds_crc_check = true;
        } else if (is("--fds-write-protect")) {
            o->fds_write_protect = true;
        } else if (value_of("--fds-write-at")) {
            const char* v = argv[++i];
            if (!std::strcmp(v, "head")) o->fds_write_at = 0;
            else if (!std::strcmp(v, "mesen")) o->fds_write_at = 1;
            else return fail("--fds-write-at: head or mesen\n");
        } else if (value_of("--fds-import-ips")) {
            o->fds_import_ips = argv[++i];
        } else if (value_of("--fds-export-ips")) {
            o->fds_export_ips = argv[++i];
        } else if (value_of("--fds-hle")) {
            o->fds_hle = argv[++i];
        } else if (value_of("--virtual-pad") || value_of("--exit-after") || value_of("--config") ||
                   value_of("--tcp")) {
            o->window_options.emplace_back(w, argv[i + 1]);
            ++i;
        } else if (is("--hidden") || is("--pause-unfocused")) {
            o->window_options.emplace_back(w, "");
        } else if (w[0] != '-' && !o->image) {
            o->image = w;
        } else {
            int needs_value = 0;
            if (!ziz_session_take_option(argc, argv, &i, &needs_value)) {
                std::fprintf(stderr, needs_value ? "%s needs a value\n" : "unknown argument: %s\n", w);
                return 2;
            }
        }
    }
    return -1;
}
