// The small files around a launcher run: launcher-window.ini (the window's
// logical size, kept beside config.ini), the status file that answers a
// netplay launch record, the boot-timing probe, and number parsing for
// what comes from scripts, the environment and files.
#pragma once

#include <cstddef>

constexpr int kLauncherDefaultWidth = 1100;
constexpr int kLauncherDefaultHeight = 880;

// Reads launcher-window.ini text: a "logical_width=" or "logical_height="
// line sets its value when the number is all digits, fits, lies in
// 200..16384 and is followed only by blanks; any other text on such a line
// sets it to 0. When either ends 0, both take the defaults.
void launcher_window_ini_parse(const char* text, int* width, int* height);
// The same from a file; a missing or unreadable file gives the defaults.
void launcher_window_ini_read(const char* path, int* width, int* height);
// Writes the file when both sizes lie in 200..16384; false otherwise or
// when it cannot be written.
bool launcher_window_ini_write(const char* path, int width, int height);
// The launcher-window.ini path in the folder of config_path (up to and
// including its last '/' or '\\'; the current folder without one). False
// for an empty config path or a folder part above 1004 bytes.
bool launcher_window_ini_path(const char* config_path, char* out, size_t size);

// Writes "<record>.status": {"ok":true} or {"ok":false,"why":"..."} with
// backslashes and double quotes escaped and every byte below 0x21 written
// as a space. Nothing for an empty record path or a file that cannot be
// created.
void handoff_status(const char* record_path, bool ok, const char* reason);

// Prints a start-up stage with its times on standard error when
// PSX_LAUNCHER_BOOT_TIMING, else ZIV_BOOT_TIMING, begins with anything but
// '0'.
void launcher_boot_timing_mark(const char* label);

// Decimal integer of the whole text (leading blanks and a sign allowed),
// without overflow. False for no digits, trailing text or out of range.
bool launcher_parse_int(const char* text, long min, long max, long* out);
// atoi-like: leading digits after blanks and a sign, clamped to int; 0
// without digits. Never overflows.
int launcher_leading_int(const char* text);
