// The command line of the runner: every option in one record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ZizStateSaveRequest {
    int32_t frame;
    std::string file;
};

// A scripted disk action: kind 'E' eject, 'I' insert, 'S' select, 'A' the
// one-button disk action; side -1 = none.
struct ZizDiskEvent {
    int32_t frame;
    uint8_t kind;
    int32_t side;
};

// The largest frame number any option or script takes.
constexpr uint64_t kZizMaxFrame = 2147483647;

struct ZizOptions {
    const char* image = nullptr;
    bool any_argument = false;
    bool headless = false;  // some headless option was given

    // Image and machine.
    bool interp_only = false;
    int align = 0;
    int ram_init = 0;   // 0 pattern, 1 zeros, 2 ones
    int console = -1;   // -1: the generated default
    int scale = 0;
    bool present_size = false;
    int present_w = 0, present_h = 0;
    const char* present_out = nullptr;
    int present_every = 0;
    const char* mods_root = nullptr;

    // Saves.
    const char* save_file = nullptr;
    const char* datach_save_file = nullptr;
    bool no_save = false;

    // Datach barcode.
    const char* barcode = nullptr;
    int barcode_frame = 0;
    uint32_t barcode_module_cycles = 1000;

    // Headless run control.
    long frames = 600;
    bool frames_set = false;
    bool realtime = false;
    const char* input = nullptr;
    bool acccoin = false;
    int spam_page = -1;
    int spam_row = 0;
    uint32_t spam_seed = 1;
    bool spam_dpad = true;
    std::vector<ZizStateSaveRequest> state_saves;
    const char* load_state = nullptr;

    // Headless outputs.
    const char* hash_out = nullptr;
    int trace_frame = -1;
    const char* trace_out = nullptr;
    int state_frame = -1;
    const char* state_out = nullptr;
    int mem_frame = -1;
    const char* mem_out = nullptr;
    const char* screenshot = nullptr;
    int shot_every = 0;
    const char* wav_out = nullptr;
    const char* frame_log = nullptr;
    bool frame_log_mesen = false;
    long frame_log_first = 0, frame_log_last = -1;
    const char* ring_out = nullptr;
    long ring_first = 0, ring_last = -1;
    const char* miss_log = nullptr;
    const char* capture_log = nullptr;
    const char* ram_view_list = nullptr;

    // Disk System.
    const char* fds_bios = nullptr;
    int fds_boot_side = 0;
    int fds_profile = 0;
    int fds_crc = 0;
    bool fds_crc_check = false;
    bool fds_write_protect = false;
    int fds_write_at = 0;
    const char* fds_import_ips = nullptr;
    const char* fds_export_ips = nullptr;
    const char* fds_hle = nullptr;
    std::vector<ZizDiskEvent> disk_events;  // --fds-event, in command-line order

    // Window options, handed to the frontend.
    std::vector<std::pair<std::string, std::string>> window_options;
};

// One row of the option table, which drives both the parser and the usage
// text. A row without a name starts a section of the usage.
struct ZizOptionRow {
    const char* name;
    const char* value;  // the value words as the usage shows them; null: none
    uint8_t words;      // value words the option takes
    bool headless;      // the option makes the run headless
    const char* help;
    // Takes the value words; false after a message on standard error.
    bool (*take)(ZizOptions& options, const char* option, const char* const* values);
};
extern const ZizOptionRow ziz_option_rows[];
extern const size_t ziz_option_row_count;

// A whole decimal number (digits only) between min and max.
bool parse_decimal(const char* text, uint64_t min, uint64_t max, uint64_t* out);
// "A:B" with 0 <= A <= B <= kZizMaxFrame.
bool parse_range(const char* text, long* first, long* last);
// A disk side: "A"/"B", "1A".."9B", or 0-255; -1 when invalid.
int parse_side(const char* text);
// A disk action word ("eject"/"DISK_EJECT", "insert"/"DISK_INSERT" with an
// optional side, "select"/"DISK_SELECT" with a side, "action"/"DISK_ACTION"
// alone) and its argument (empty for none).
bool parse_disk_action(const char* action, const char* argument, uint8_t* kind, int32_t* side);
// "F:FILE" with 0 <= F <= kZizMaxFrame and a non-empty file.
bool add_state_save(ZizOptions* options, const char* text);
// "F:ACTION" or "F:ACTION=ARG", added to the options' disk events.
bool parse_disk_event_arg(ZizOptions* options, const char* text);

// Parses argv into options. Returns -1 to go on, or the exit status after
// an error message on standard error.
int parse_command_line(int argc, const char* const* argv, ZizOptions* options);

// The usage text, every option of the table with its help.
void print_usage(FILE* stream, const char* program);
