// The first-run setup of a game that builds on the user's machine
// (toolchain, BIOS, game file, an optional generate job) and the progress
// modal shown while a prepare job runs. Both only present the model's
// state and call its operations.
#pragma once

#include <cstddef>
#include <functional>

struct LauncherModel;
struct LauncherTheme;

// Once per frame from the dialog layer. Draws nothing unless the game uses
// the setup and the setup is open or a job runs; polls the running job.
// draw_embedded_browser draws the built-in file browser's contents when it
// is open inside the setup.
void draw_setup_wizard_modal(LauncherModel* model, const LauncherTheme* theme, void (*draw_embedded_browser)());

// The byte length of the longest prefix of text[0..length) for which
// fits(prefix length) holds, found by binary search; a cut never falls
// inside a UTF-8 sequence. fits must hold for shorter prefixes whenever it
// holds for a longer one; 0 when no prefix fits.
size_t setup_status_fit_length(const char* text, size_t length, const std::function<bool(size_t)>& fits);
