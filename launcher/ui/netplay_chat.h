// The netplay pieces that deal with other players: the chat box of the
// room and of the server, the right-click player menu (ignore, block,
// report), the country flag before a name, a read-only copyable field, and
// the "Ignored & Blocked" and "Report Message" dialogs. Chat and reports go
// through the game's netplay provider; ignoring and blocking change the
// player's own moderation list. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/netplay_api.h"

struct LauncherModel;
struct LauncherTheme;

// One chat box's connection to the provider: the room's chat slots or the
// server chat slots. A null function counts as "nothing there".
struct ChatPanelIo {
    void* context = nullptr;
    int (*send)(void* context, const char* text) = nullptr;  // 0 = sent
    int (*count)(void* context) = nullptr;
    int (*line)(void* context, int index, PlinthLauncherCNetplayChatLine* out) = nullptr;  // non-zero = filled
};

// The chat input's capacity in bytes, its NUL included.
constexpr size_t kChatInputSize = 256;

// The lines a chat box shows this frame, in order: every line the provider
// fills, its texts cut to their fields, except the lines of other senders
// that the moderation list ignores or blocks. *last_stamp gets the stamp of
// the last filled line (shown or not), 0 when none.
std::vector<PlinthLauncherCNetplayChatLine> chat_visible_lines(const ChatPanelIo& io, uint32_t* last_stamp);

// Sends the input as the box's Send does: leading and trailing spaces are
// dropped and an empty remainder sends nothing (the input stays). A refused
// send puts `unavailable` into the model's netplay status and keeps the
// input; a sent line empties it. True when the provider took the line.
bool chat_submit(LauncherModel* model, const ChatPanelIo& io, char* input, const char* unavailable);

// The length of the longest prefix of text[0..length) that ends on a whole
// UTF-8 character and is at most max_bytes long.
size_t utf8_whole_prefix(const char* text, size_t length, size_t max_bytes);

// The chat box: title, the log with the player menu on others' names, the
// input field (kChatInputSize bytes) and Send. `seen` is the stamp of the
// line the log last scrolled to; `refocus` keeps the keyboard in the field
// after Enter.
void draw_chat_panel(LauncherModel* model, const LauncherTheme* theme, const ChatPanelIo& io, const char* id,
                     const char* title, const char* empty_text, const char* hint, const char* unavailable,
                     char* input, uint32_t* seen, bool* refocus);

// The right-click menu on the item drawn last, online only. `message_id`
// may be null (no report entry then).
void np_player_menu(LauncherModel* model, const LauncherTheme* theme, const char* account_id, const char* name,
                    const char* message_id);

// A flag for a two-letter country code and a 6-px gap after it; nothing at
// all for a code that is not two letters.
void np_draw_country_flag(const LauncherTheme* theme, const char* code);

// A read-only field on `text` whose contents can be selected and copied.
void np_copyable_readonly_input(const char* id, const char* text, size_t size, const LauncherTheme* theme);

// The code a report reason index is sent with; an index outside the table
// counts as the first reason.
const char* netplay_report_reason_code(int index);

// Sends the report the dialog holds; on success closes the dialog and
// reports it in the netplay status, else keeps it open with an error.
void np_send_report(LauncherModel* model);

// The two dialogs, each drawn while its model flag is set.
void draw_netplay_moderation_modal(LauncherModel* model, const LauncherTheme* theme);
void draw_netplay_report_modal(LauncherModel* model, const LauncherTheme* theme);
