// What the netplay pages and dialogs do, apart from their drawing: the
// calls into the game's netplay provider, the texts they leave in the
// model, and the network settings file "saves/netplay/network settings"
// (relative to the current folder). Every operation does nothing for a
// null model; those that talk to the provider also need the model's
// netplay_available and its table, and skip every slot that is null.
// The launcher's UI thread only.
#pragma once

#include <cstddef>
#include <string>

struct LauncherModel;
struct PlinthLauncherCNetplayCallbacks;

constexpr const char* kNetplaySettingsFolder = "saves/netplay";
constexpr const char* kNetplaySettingsPath = "saves/netplay/network settings";

// Applies a network settings text: "lobby_url", "preferred_ip" (both the
// advertised and the preferred address) and "preferred_port" lines of
// key=value, keys exact, the value after the first '='. Lines without '=',
// with an empty value or over 319 characters (skipped whole) change
// nothing; values are cut to their fields.
void np_apply_network_settings(LauncherModel* model, const char* text, size_t size);
// Reads the file (a missing or unreadable one changes nothing), then hands
// a non-empty lobby URL to the provider.
void np_load_network_settings(LauncherModel* model);
// The file's three lines for the model's settings.
std::string np_network_settings_text(const LauncherModel* model);
// Writes them through an atomic replace, creating the folders. 0 written,
// -1 not.
int np_save_network_settings(LauncherModel* model);

// Rebuilds the host address candidates (the provider's, else its LAN
// address as "Local network") and picks the advertised one: the preferred
// address when listed, else the first; "Unavailable" with none.
void np_refresh_host_ip(LauncherModel* model);

// Turns the provider's last error code into the model's texts and dialogs,
// then clears it at the provider. Nothing for a null or empty code.
void np_ingest_last_error(LauncherModel* model, const PlinthLauncherCNetplayCallbacks* table);

// Takes a ready match into the settings and sets the play action.
void np_try_launch(LauncherModel* model);

// Joins the selected browser row (a room with a password opens the Join
// Lobby dialog instead).
void np_join_selected(LauncherModel* model);
// The Join Lobby dialog's Join: the selected row with join_password. True
// when joined (the dialog closes).
bool np_join_with_password(LauncherModel* model);
// The Join Direct dialog's button: true when joined. An address too long
// for the row's 40-byte id goes whole in the row's name field, with the id
// "lan:" alone, so it is never cut.
bool np_join_direct(LauncherModel* model);
bool np_join_direct_enabled(const LauncherModel* model);

// Announces the name, connects unless connected or connecting, asks for
// the lobby list and marks it requested.
void np_connect_and_list(LauncherModel* model);

// Gives the provider the blocked account ids once per connection and again
// after each change of the list.
void np_push_blocks(LauncherModel* model);

// A port text of decimal digits only, 1..65535.
bool np_port_text_ok(const char* text);

// Host Lobby: whether Create is enabled, and its click. The dialog's error
// line goes to status; true when the room was created (the dialog closes).
bool np_host_create_enabled(const LauncherModel* model);
bool np_host_create(LauncherModel* model, char* status, size_t status_size);

// The footer's host-lobby and refresh actions.
void np_host_lobby_action(LauncherModel* model);
void np_refresh_action(LauncherModel* model);

// The player name dialog's Save: true when the dialog closes.
bool np_name_save(LauncherModel* model);
// Its Cancel.
void np_name_cancel(LauncherModel* model);

// Signed in with a non-empty account name: that name, else "".
std::string np_signed_in_name(const LauncherModel* model);

// Forgets what belongs to one launcher run: the settings file was read,
// the blocked list was given.
void np_reset_run_state();
// Whether this run has read the network settings file; the first call of
// np_first_browser_frame reads it and refreshes the host addresses.
void np_first_browser_frame(LauncherModel* model);
