// Chat box, player menu, country flags and the moderation dialogs.
#include "launcher/ui/netplay_chat.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/i18n.h"
#include "launcher/model.h"
#include "launcher/moderation.h"
#include "launcher/paths.h"
#include "launcher/ui/emoji_atlas.h"
#include "launcher/ui/netplay_text.h"
#include "menu/imgui_shim.h"
#include "menu/launcher_theme.h"

namespace {

ImVec4 col(const LauncherColor& c) { return ImVec4(c.r, c.g, c.b, c.a); }

// Forces an end onto a fixed array that a callback filled, so later string reads stop inside it.
// Taking the array by reference makes N its real size; a plain pointer would not compile here.
template <size_t N>
void terminate_last(char (&field)[N]) {
    field[N - 1] = '\0';
}

// One report reason: code is what np_send_report passes to report_messages, label is the English
// text that goes through translation for the combo.
struct ReportReason {
    const char* code;
    const char* label;
};
// The position in this table is the value kept in report_reason and the row in the combo. Entry 0
// is also the preselected reason and the fallback for a bad index.
constexpr ReportReason kReasons[] = {
    {"harassment", "Harassment"},         {"hate_speech", "Hate speech"}, {"threats", "Threats"},
    {"sexual_content", "Sexual content"}, {"spam", "Spam"},               {"cheating_claim", "Cheating claim"},
    {"other", "Something else"},
};
constexpr int kReasonCount = int(sizeof kReasons / sizeof kReasons[0]);

// Maps any index outside the table to 0, so -1 or 7 gives "harassment" and never reads past the
// seven entries.
int reason_index(int index) { return (index >= 0 && index < kReasonCount) ? index : 0; }

// Only the space counts as blank; a tab or newline is treated as text.
bool is_blank(char c) { return c == ' '; }

// The input field's edits: the text may grow past the box's capacity while
// ImGui inserts (a paste is taken whole into the scratch string), then it
// is cut back to whole characters within the capacity.
struct ChatEdit {
    // Borrowed, not owned: draw_chat_panel points it at its scratch vector for the length of the
    // InputText call.
    std::vector<char>* scratch;
    size_t limit;  // bytes, without the NUL
};

// Handles two events: a resize gives ImGui more room, and an edit trims the result. Growing first
// and cutting later lets an oversized paste keep its beginning instead of being refused.
int chat_edit_callback(ImGuiInputTextCallbackData* data) {
    ChatEdit* edit = static_cast<ChatEdit*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        // Resizing can move the vector's storage, so Buf has to be pointed at the new data before
        // returning; ImGui goes on writing through it.
        edit->scratch->resize(size_t(data->BufSize) + 1, '\0');
        data->Buf = edit->scratch->data();
        return 0;
    }
    if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
    emoji_input_callback(data);  // typed emoji shown as their sprites
    // The check follows the emoji step because that step may change the text and its length.
    // DeleteChars removes the tail, from the last whole character that fits up to the end.
    if (size_t(data->BufTextLen) > edit->limit) {
        const size_t keep = utf8_whole_prefix(data->Buf, size_t(data->BufTextLen), edit->limit);
        data->DeleteChars(int(keep), data->BufTextLen - int(keep));
    }
    return 0;
}

// A 520-wide dialog open while its flag is set; true while it is drawn
// (end it with EndPopup).
bool begin_flag_dialog(const char* title, bool open) {
    // The flag is the master: if the popup is closed while the flag is still true, the next frame
    // opens it again. Code that closes a dialog therefore has to clear the flag too.
    if (open && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
    ImGui::SetNextWindowSize(ImVec2(520, 0), ImGuiCond_Appearing);
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
    // The flag was cleared elsewhere while the popup was still up. BeginPopupModal has returned
    // true by now, so EndPopup is needed here, and the caller must not call it after a false
    // return.
    if (!open) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return false;
    }
    return true;
}

}  // namespace

// Returns how many bytes of text fit in max_bytes without splitting a character. For the bytes 61
// 62 C3 A9 and a limit of 3, byte 3 is a continuation byte, so the cut steps back to 2 and drops
// the whole two-byte character.
size_t utf8_whole_prefix(const char* text, size_t length, size_t max_bytes) {
    if (!text) return 0;
    if (length <= max_bytes) return length;
    // text[cut] is readable because length is greater than max_bytes at this point.
    size_t cut = max_bytes;
    // Step back over continuation bytes to the lead of the character that
    // would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

// Copies out the lines to draw, in the interface's order, leaving out those from ignored senders.
// last_stamp may be null; otherwise it receives the stamp of the last line read, or 0 if none
// could be read.
std::vector<PlinthLauncherCNetplayChatLine> chat_visible_lines(const ChatPanelIo& io, uint32_t* last_stamp) {
    std::vector<PlinthLauncherCNetplayChatLine> shown;
    if (last_stamp) *last_stamp = 0;
    const int count = io.count ? io.count(io.context) : 0;
    if (!io.line) return shown;
    for (int i = 0; i < count; ++i) {
        PlinthLauncherCNetplayChatLine line{};
        // A line the interface refuses is skipped and leaves the stamp as it was.
        if (!io.line(io.context, i, &line)) continue;
        terminate_last(line.sender);
        terminate_last(line.message_id);
        terminate_last(line.sender_account_id);
        terminate_last(line.text);
        // Taken before the ignore test, so a hidden line still moves the stamp forward.
        if (last_stamp) *last_stamp = line.stamp;
        // System lines and the player's own lines are shown whatever the moderation list holds.
        if (!line.is_system && !line.is_self && plinth_moderation_is_ignored(line.sender_account_id)) continue;
        shown.push_back(line);
    }
    return shown;
}

// Sends the box's text without its outer spaces and clears the box only on success. After a
// failure the text stays exactly as typed, ready for another try, and the status line shows the
// unavailable message. Returns false for blank text without touching the status.
bool chat_submit(LauncherModel* m, const ChatPanelIo& io, char* input, const char* unavailable) {
    if (!m || !input) return false;
    const char* begin = input;
    while (is_blank(*begin)) ++begin;
    size_t length = std::strlen(begin);
    while (length > 0 && is_blank(begin[length - 1])) --length;
    if (length == 0) return false;
    // The trimmed range has no NUL at its end, so it is copied into a string first. The input
    // itself is not modified by the trimming.
    const std::string text = netplay_text_restore(std::string(begin, length).c_str(), 1023);
    // A missing send callback counts as a failed send, and 0 is the only success code.
    const int rc = io.send ? io.send(io.context, text.c_str()) : -1;
    if (rc != 0) {
        launcher_copy_text(m->netplay_status, sizeof m->netplay_status, launcher_i18n_text(unavailable));
        return false;
    }
    input[0] = '\0';
    return true;
}

// Draws one chat box: title, scrolling log, then the input field with its Send button. The caller
// owns the state that lasts between frames: input, which must hold kChatInputSize bytes, the last
// stamp seen, and the refocus request. The id scopes the widget names, so several panels can share
// a window.
void draw_chat_panel(LauncherModel* m, const LauncherTheme* th, const ChatPanelIo& io, const char* id,
                     const char* title, const char* empty_text, const char* hint, const char* unavailable,
                     char* input, uint32_t* seen, bool* refocus) {
    if (!m || !th || !input || !seen || !refocus) return;
    const LauncherTheme& t = *th;
    ImGui::PushID(id);
    ImGui::TextColored(col(t.accent2), "%s", launcher_i18n_text(title));
    ImGui::Spacing();

    // Leaves one frame height plus 10 for the input row: with 400 available and a frame height of
    // 24 the log gets 366. It never goes below 80, even when the window is too short.
    const float log_h = std::max(80.0f, ImGui::GetContentRegionAvail().y - (ImGui::GetFrameHeight() + 10));
    imgui_shim::begin_child("##chat_log", ImVec2(0, log_h), true);
    ImGui::PushTextWrapPos(0.0f);
    uint32_t last_stamp = 0;
    // The empty text depends on the raw count, so a log whose lines are all hidden draws no rows
    // and no placeholder.
    const int count = io.count ? io.count(io.context) : 0;
    if (count < 1) {
        ImGui::TextColored(col(t.text_dim), "%s", launcher_i18n_text(empty_text));
    } else {
        const std::vector<PlinthLauncherCNetplayChatLine> lines = chat_visible_lines(io, &last_stamp);
        int row = 0;
        for (const PlinthLauncherCNetplayChatLine& line : lines) {
            // The row number keeps the ID of each line's player menu distinct, since they all use
            // the same popup name.
            ImGui::PushID(row++);
            if (line.is_system) {
                netplay_text_colored(col(t.text_dim), line.text, 639);
            } else {
                // The "?" is only for display; the menu receives the sender as it came and picks
                // its own fallback.
                const char* sender = line.sender[0] ? line.sender : "?";
                netplay_text_colored(line.is_self ? col(t.good) : col(t.accent), sender, 127);
                // Has to come straight after the name, because the context menu attaches to the
                // last item drawn.
                if (!line.is_self) np_player_menu(m, th, line.sender_account_id, line.sender, line.message_id);
                ImGui::SameLine(0, 6);
                netplay_text_colored(col(t.text), line.text, 639);
            }
            ImGui::PopID();
        }
    }
    // Scrolls to the bottom only when the newest stamp has changed, so a reader who scrolled up is
    // not pulled down every frame. It runs before EndChild because it acts on the current window,
    // and at this point the cursor is below the last line.
    if (last_stamp != *seen) {
        ImGui::SetScrollHereY(1.0f);
        *seen = last_stamp;
    }
    ImGui::PopTextWrapPos();
    ImGui::EndChild();

    // The field edits a scratch copy that may grow while ImGui inserts; the
    // callback cuts it back to whole characters within the box's capacity.
    static std::vector<char> scratch;
    const size_t held = std::strlen(input);
    // Refilled from input on each call, so panels can share the static buffer without seeing each
    // other's text. The copy includes the NUL, and the padding gives ImGui the full capacity to
    // type into.
    scratch.assign(input, input + held + 1);
    if (scratch.size() < kChatInputSize) scratch.resize(kChatInputSize, '\0');
    ChatEdit edit{&scratch, kChatInputSize - 1};
    // Leaves 72 for the button and 8 for the gap. The floor of 1 matters because ImGui reads a
    // negative width as a distance from the right edge.
    ImGui::SetNextItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x - 72 - 8));
    if (*refocus) {
        // Focus goes to the next widget submitted, so this must stay directly before the input
        // field.
        ImGui::SetKeyboardFocusHere();
        *refocus = false;
    }
    const bool entered = ImGui::InputTextWithHint(
        "##chat_edit", launcher_i18n_text(hint), scratch.data(), scratch.size(),
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackEdit,
        chat_edit_callback, &edit);
    // Written back every frame, so a draft survives without being sent. The length is limited
    // again here because input has no room beyond kChatInputSize.
    const size_t kept = utf8_whole_prefix(scratch.data(), std::strlen(scratch.data()), kChatInputSize - 1);
    std::memcpy(input, scratch.data(), kept);
    input[kept] = '\0';
    // Enter makes the field inactive; asking for focus on the next frame lets the player type the
    // next message at once. Clicking Send does not ask for it.
    if (entered) *refocus = true;
    ImGui::SameLine(0, 8);
    const bool send = ImGui::Button(launcher_i18n_text("Send"), ImVec2(72, 0));
    // Runs after the copy back, so it sends what was typed in this same frame.
    if (send || entered) chat_submit(m, io, input, unavailable);
    ImGui::PopID();
}

// Context menu for the item drawn just before the call, available only while netplay_mode is 2. It
// changes the moderation list directly, but for reporting and for the list it only sets model
// flags that the two dialogs below act on.
void np_player_menu(LauncherModel* m, const LauncherTheme* th, const char* account_id, const char* name,
                    const char* message_id) {
    if (!m || !th || m->netplay_mode != 2) return;
    if (!ImGui::BeginPopupContextItem("##player_menu")) return;
    const LauncherTheme& t = *th;
    const char* shown = (name && name[0]) ? name : "Player";
    netplay_text_colored(col(t.text_dim), shown, 127);
    ImGui::Separator();
    // Moderation is keyed by account, so without an id the menu ends here, before the report and
    // list entries.
    if (!account_id || !account_id[0]) {
        ImGui::TextColored(col(t.text_dim), "%s", launcher_i18n_text("Signed-out players cannot be ignored:"));
        ImGui::TextColored(col(t.text_dim), "%s", launcher_i18n_text("there is no account to remember."));
        ImGui::EndPopup();
        return;
    }
    // Level 0 is neither, 1 is ignored, 2 is blocked. Ignore toggles between 0 and 1 and is ticked
    // but disabled at 2; Block goes from 0 or 1 to 2, and from 2 back to 0, so unblocking does not
    // restore an earlier ignore.
    const int level = plinth_moderation_level(account_id);
    if (ImGui::MenuItem(launcher_i18n_text("Ignore Player"), nullptr, level != 0, level != 2))
        plinth_moderation_set(account_id, name, level == 0 ? 1 : 0);
    // The flag is needed for the "Already blocked" text, since the item is disabled in exactly
    // that case.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", launcher_i18n_text(level == 2 ? "Already blocked, which includes this"
                                                              : "Hide their chat. They can still be in your lobby."));
    if (ImGui::MenuItem(launcher_i18n_text("Block Player"), nullptr, level == 2))
        plinth_moderation_set(account_id, name, level == 2 ? 0 : 2);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(
            "%s", launcher_i18n_text("Hide their chat, hide them from the lists, and ask the matchmaker not to pair you."));
    if (message_id && message_id[0] && m->netplay_available && m->netplay && m->netplay->report_messages) {
        ImGui::Separator();
        if (ImGui::MenuItem(launcher_i18n_text("Report Message..."))) {
            // The id and name are copied into the model, so the dialog does not depend on the line
            // staying in the log. Note, reason and error are reset so nothing carries over from an
            // earlier report.
            launcher_copy_text(m->report_message_id, sizeof m->report_message_id, message_id);
            launcher_copy_text(m->report_sender, sizeof m->report_sender, shown);
            m->report_note[0] = '\0';
            m->report_reason = 0;
            m->report_error[0] = '\0';
            m->report_dialog_open = true;
        }
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", launcher_i18n_text("Send this line to the server's moderation queue. The server "
                                                       "records what IT relayed, not text from here."));
    }
    ImGui::Separator();
    if (ImGui::MenuItem(launcher_i18n_text("Moderation list..."))) m->moderation_dialog_open = true;
    ImGui::EndPopup();
}

// Draws a two-letter country code as a flag, or as dimmed text such as [DE] when the flag cannot
// be drawn. Case does not matter. A code that does not begin with two letters A to Z draws
// nothing, not even the spacing. It ends with SameLine, so the caller's next item lands beside it.
void np_draw_country_flag(const LauncherTheme* th, const char* code) {
    if (!th || !code || !code[0] || !code[1]) return;
    // The cast keeps bytes above 0x7F from reaching toupper as negative values, which it does not
    // accept.
    const char a = char(std::toupper(static_cast<unsigned char>(code[0])));
    const char b = char(std::toupper(static_cast<unsigned char>(code[1])));
    if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') return;
    if (netplay_flag_drawable(a, b)) {
        // Two regional-indicator symbols: U+1F1E6 plus the letter's place.
        char pair[9];
        const unsigned first = 0x1F1E6u + unsigned(a - 'A');
        const unsigned second = 0x1F1E6u + unsigned(b - 'A');
        const unsigned cps[2] = {first, second};
        for (int i = 0; i < 2; ++i) {
            // Four-byte UTF-8, six bits in each trailing byte. For D the code point is U+1F1E9,
            // which becomes F0 9F 87 A9; two of these fill eight bytes and leave the ninth for the
            // NUL.
            pair[4 * i + 0] = char(0xF0 | (cps[i] >> 18));
            pair[4 * i + 1] = char(0x80 | ((cps[i] >> 12) & 0x3F));
            pair[4 * i + 2] = char(0x80 | ((cps[i] >> 6) & 0x3F));
            pair[4 * i + 3] = char(0x80 | (cps[i] & 0x3F));
        }
        pair[8] = '\0';
        netplay_text_colored(col(th->text), pair, 31);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%c%c", a, b);
    } else {
        ImGui::TextColored(col(th->text_dim), "[%c%c]", a, b);
    }
    ImGui::SameLine(0, 6);
}

// Shows text in a dimmed field that can be selected and copied but not edited. The size is a limit
// that includes the NUL: with size 8, a ten-character text is cut to seven. A size of 0 means no
// limit, and null text shows an empty field.
void np_copyable_readonly_input(const char* id, const char* text, size_t size, const LauncherTheme* th) {
    if (!th) return;
    // ImGui takes a writable buffer even for a read-only field.
    std::string copy(text ? text : "");
    if (size > 0 && copy.size() >= size) copy.resize(size - 1);
    // The buffer must hold at least the text and its NUL, which also covers size 0.
    copy.resize(std::max(size, copy.size() + 1), '\0');
    // Scales the colour channels to 65 percent and leaves alpha alone, so 0.40 becomes 0.26.
    auto dim = [](const LauncherColor& c) { return ImVec4(c.r * 0.65f, c.g * 0.65f, c.b * 0.65f, c.a); };
    ImGui::PushStyleColor(ImGuiCol_Text, col(th->text_dim));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, dim(th->control));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, dim(th->control_hover));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, dim(th->control_hover));
    ImGui::InputText(id, copy.data(), copy.size(), ImGuiInputTextFlags_ReadOnly);
    ImGui::PopStyleColor(4);
}

const char* netplay_report_reason_code(int index) { return kReasons[reason_index(index)].code; }

// Sends the report prepared in the model. Without a connection, the callback or a message id it
// returns silently. A failure leaves the dialog open with an error so the user can retry; success
// clears the dialog's flag and puts a notice in the status line.
void np_send_report(LauncherModel* m) {
    if (!m) return;
    const PlinthLauncherCNetplayCallbacks* np = m->netplay;
    if (!m->netplay_available || !np || !np->report_messages || !m->report_message_id[0]) return;
    m->report_reason = reason_index(m->report_reason);
    // The callback takes an array of ids; this dialog reports one message at a time.
    const char* ids[1] = {m->report_message_id};
    const int rc = np->report_messages(np->ctx, ids, 1, kReasons[m->report_reason].code, m->report_note);
    if (rc != 0) {
        launcher_copy_text(m->report_error, sizeof m->report_error,
                           launcher_i18n_text("Could not send the report. Are you still connected?"));
        return;
    }
    m->report_dialog_open = false;
    launcher_copy_text(m->netplay_status, sizeof m->netplay_status,
                       launcher_i18n_text("Report sent to the moderation queue."));
}

// Lists the moderation entries with a Remove button for each, while moderation_dialog_open is set.
// The entries are read afresh every frame, so changes made from the player menu show up without
// extra work.
void draw_netplay_moderation_modal(LauncherModel* m, const LauncherTheme* th) {
    if (!m || !th) return;
    if (!begin_flag_dialog("Ignored & Blocked", m->moderation_dialog_open)) return;
    const LauncherTheme& t = *th;
    const int count = plinth_moderation_count();
    if (count < 1) {
        ImGui::TextUnformatted(launcher_i18n_text("Nobody is ignored or blocked."));
        ImGui::TextColored(col(t.text_dim), "%s", launcher_i18n_text("Right-click a player's name to add one."));
    } else {
        ImGui::TextColored(col(t.text_dim), "%s",
                           launcher_i18n_text("Names are only labels -- the list follows the account, so renaming "
                                              "does not escape it."));
        ImGui::Spacing();
        if (ImGui::BeginTable("##mod_list", 3,
                              ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp, ImVec2(500, 0))) {
            ImGui::TableSetupColumn(launcher_i18n_text("Player"), ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn(launcher_i18n_text("State"), ImGuiTableColumnFlags_WidthFixed, 90);
            ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 90);
            ImGui::TableHeadersRow();
            for (int i = 0; i < count; ++i) {
                char id[kModerationIdSize] = {}, label[kModerationLabelSize] = {};
                int level = 0;
                // An entry that cannot be read is left out and the rest are still listed.
                if (!plinth_moderation_get(i, id, sizeof id, label, sizeof label, &level)) continue;
                ImGui::PushID(i);
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                netplay_text_colored(col(t.text), label[0] ? label : launcher_i18n_text("(unknown)"), 95);
                ImGui::TableSetColumnIndex(1);
                if (level == 2)
                    ImGui::TextColored(col(t.bad), "%s", launcher_i18n_text("Blocked"));
                else
                    ImGui::TextColored(col(t.text_dim), "%s", launcher_i18n_text("Ignored"));
                ImGui::TableSetColumnIndex(2);
                const bool removed = ImGui::Button(launcher_i18n_text("Remove"), ImVec2(84, 0));
                // Popped before the removal is handled, so the break below leaves the ID stack
                // balanced.
                ImGui::PopID();
                if (removed) {
                    // The list moved its last entry into this place: stop here
                    // for this frame.
                    plinth_moderation_set(id, label, 0);
                    break;
                }
            }
            ImGui::EndTable();
        }
    }
    ImGui::Spacing();
    if (ImGui::Button(launcher_i18n_text("Close"))) {
        // Clearing the flag is what keeps the dialog closed; closing the popup alone would last
        // only until the next frame.
        m->moderation_dialog_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Lets the user choose a reason and add a note for the message picked in np_player_menu. Choice
// and note are edited directly in the model, where np_send_report reads them.
void draw_netplay_report_modal(LauncherModel* m, const LauncherTheme* th) {
    if (!m || !th) return;
    if (!begin_flag_dialog("Report Message", m->report_dialog_open)) return;
    const LauncherTheme& t = *th;
    ImGui::TextColored(col(t.text_dim), "%s", launcher_i18n_text("Reporting a message from"));
    ImGui::SameLine(0, 5);
    netplay_text_colored(col(t.text), m->report_sender, 95);
    ImGui::Spacing();

    // Brought into range before it indexes kReasons for the combo's preview.
    m->report_reason = reason_index(m->report_reason);
    ImGui::TextColored(col(t.text_dim), "%s", launcher_i18n_text("Reason"));
    ImGui::SetNextItemWidth(260);
    if (ImGui::BeginCombo("##report_reason", launcher_i18n_text(kReasons[m->report_reason].label))) {
        for (int i = 0; i < kReasonCount; ++i)
            if (ImGui::Selectable(launcher_i18n_text(kReasons[i].label), i == m->report_reason)) m->report_reason = i;
        ImGui::EndCombo();
    }
    ImGui::TextColored(col(t.text_dim), "%s", launcher_i18n_text("Anything to add (optional)"));
    ImGui::SetNextItemWidth(460);
    ImGui::InputTextWithHint("##report_note", launcher_i18n_text("What happened, in a sentence"), m->report_note,
                             sizeof m->report_note);
    ImGui::Spacing();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460);
    ImGui::TextColored(col(t.text_dim), "%s",
                       launcher_i18n_text("The server already has the message and records its own copy, along with "
                                          "a little of the conversation around it. Nothing is sent from here except "
                                          "the reason and your note."));
    ImGui::PopTextWrapPos();
    // The error was translated when it was stored, so it is drawn as it is.
    if (m->report_error[0]) ImGui::TextColored(col(t.bad), "%s", m->report_error);

    if (ImGui::Button(launcher_i18n_text("Cancel"))) {
        m->report_dialog_open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    const PlinthLauncherCNetplayCallbacks* np = m->netplay;
    // The same conditions np_send_report checks, repeated so the button is greyed out when a click
    // would do nothing.
    const bool can_send = m->netplay_available && np && np->report_messages && m->report_message_id[0];
    ImGui::BeginDisabled(!can_send);
    if (ImGui::Button(launcher_i18n_text("Send Report"), ImVec2(150, 0))) np_send_report(m);
    ImGui::EndDisabled();
    // A successful send has just cleared the flag, so the popup closes in this frame; after a
    // failed one the flag is still set and the dialog stays.
    if (!m->report_dialog_open) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
