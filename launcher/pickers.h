// The desktop's file dialogs: zenity, else kdialog, started from PATH with
// an argument vector (never through a shell, since titles and patterns are
// game data). Every answer is copied into the caller's buffer.
#pragma once

#include <cstddef>

// Results of the try-functions.
constexpr int kPickPicked = 1;      // the path is in the buffer
constexpr int kPickCancelled = 0;   // the buffer holds ""
constexpr int kPickBadBuffer = -1;  // null buffer or size 0; no dialog
constexpr int kPickNoDialog = -2;   // no dialog program, or it failed: use the built-in browser

// Whether zenity or kdialog is found on PATH.
bool launcher_native_file_picker_available();

int launcher_try_pick_file(const char* title, const char* const* patterns, int count, const char* filter, char* buf,
                           size_t size);
int launcher_try_pick_save_file(const char* title, const char* const* patterns, int count, const char* filter,
                                char* buf, size_t size);
int launcher_try_pick_folder(const char* title, char* buf, size_t size);
bool launcher_pick_file(const char* title, const char* const* patterns, int count, const char* filter, char* buf,
                        size_t size);
bool launcher_pick_save_file(const char* title, const char* const* patterns, int count, const char* filter, char* buf,
                             size_t size);
bool launcher_pick_folder(const char* title, char* buf, size_t size);
bool launcher_pick_rom(char* buf, size_t size);

// Whether a picked path's extension is allowed by the patterns ("*", "*.*"
// or "*.ext", compared without regard to ASCII case). No patterns allow
// everything.
bool launcher_picker_extension_allowed(const char* path, const char* const* patterns, int count);

// With PLINTH_UI_PICKER_SELFTEST set (not "", "0" or "false"): opens the
// open dialog once, prints its "[picker-selftest]" lines and returns true.
bool launcher_file_picker_selftest();
