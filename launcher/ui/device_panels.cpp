// The device panels: memory cards, the battery save and password, the
// input switches, the solar sensor and the transfer paks.
#include "launcher/ui/device_panels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/devices.h"
#include "launcher/i18n.h"
#include "launcher/model.h"
#include "launcher/paths.h"
#include "launcher/textures.h"
#include "launcher/ui/controller_view.h"
#include "launcher/ui/file_browser.h"
#include "menu/imgui_shim.h"
#include "menu/launcher_theme.h"

// A one-shot request to stretch the memory cards over the free height. panel_save_draw reads it
// when it draws card slots and clears it after the last one, so it has to be set again before each
// frame that should fill.
bool g_save_fill_h = false;

namespace {

// Borrowed, not owned: only the pointer is kept, so the texture must stay alive while panels are
// drawn. Null is allowed and leaves blank space of about the same size in the card.
const LauncherTexture* s_memcard_art = nullptr;

// Edit state of the password row and the solar sensor's two texts; kept
// across frames until Save or Cancel.
bool s_pw_editing = false;
// Holds at most 127 bytes plus the terminator, and InputText stops typing at that size. It is
// refilled from the model when Edit is pressed, so a cancelled draft does not come back.
char s_pw_buf[128] = "";
bool s_zip_editing = false;
char s_zip_buf[16] = "";
bool s_cc_editing = false;
char s_cc_buf[8] = "";

const char* const kCardPatterns[] = {"*.mcd", "*.mcr", "*.mc"};

ImVec4 col(const LauncherColor& c, float alpha = 1.0f) { return ImVec4(c.r, c.g, c.b, c.a * alpha); }
// GetColorU32 also applies the current style alpha, so shapes drawn with this fade along with the
// widgets around them.
ImU32 col32(const LauncherColor& c, float alpha = 1.0f) { return ImGui::GetColorU32(col(c, alpha)); }

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Expects text that is already translated, unlike row_label, which translates its argument. The
// "%s" keeps a percent sign in the text from being read as a format.
void muted(const LauncherTheme& t, const char* text) { ImGui::TextColored(col(t.text_dim), "%s", text); }

void row_label(const LauncherTheme& t, const char* label) {
    // Lowers the text to the baseline of framed controls, so the label lines up with the buttons
    // that follow on the same row.
    ImGui::AlignTextToFramePadding();
    muted(t, tr(label));
}

// Places the next control so that its right edge meets the row's right
// edge, `row_x` + `width`, for a control `w` wide.
void right_align(float row_x, float width, float w) {
    // SameLine has to come first: it puts the cursor at the end of the previous item, which the
    // maximum then compares with the wanted position. With row_x 20, width 300 and w 84 the
    // control starts at 236, but after text that ends at 250 it starts at 250 rather than covering
    // it.
    ImGui::SameLine(0, 0);
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + width - w));
}

// Call this directly after the widget it explains, because the hover test refers to the last item.
// The text is translated here, so callers pass the untranslated string.
void delayed_tooltip(const char* text, bool when_disabled = false) {
    if (!imgui_shim::item_hovered_delayed(when_disabled)) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 320);
    ImGui::TextUnformatted(tr(text));
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

// A card as wide as `width` (the available width when 0), with its caption.
float card_begin(const LauncherTheme& t, const char* id, const char* caption, float width = 0) {
    const float w = width > 0 ? width : ImGui::GetContentRegionAvail().x;
    imgui_shim::begin_card(id, w, t.pad);
    // A null caption leaves out the heading; the memory card slots use this because they show
    // their own name.
    if (caption) eyebrow_tracked(tr(caption));
    // The result is the width inside the padding, which callers use to divide up their rows: a
    // card 300 wide with padding 16 gives 268.
    return w - 2 * t.pad;
}

// Each card_begin needs this call on every way out, early returns included, with the same theme so
// that both ends use the same padding.
void card_end(const LauncherTheme& t) { imgui_shim::end_card(t.pad, col32(t.panel), col32(t.border), t.rounding_small); }

std::vector<std::string> card_patterns() { return {std::begin(kCardPatterns), std::end(kCardPatterns)}; }

// ---- Memory cards ----

void draw_memcard_slot(LauncherModel* m, const LauncherTheme& t, int slot, float width, bool fill, float avail_h) {
    // Both slots use the same button labels, so the slot number goes into the ids of the outer
    // child and of the card: "mcc0" and "mcp0" for the first slot.
    char id[16];
    std::snprintf(id, sizeof id, "mcc%d", slot);
    imgui_shim::begin_auto_height_child(id, width);
    std::snprintf(id, sizeof id, "mcp%d", slot);
    const float inner = card_begin(t, id, nullptr, width);
    // Read once, so the whole slot is drawn in one state; a click on the checkbox below shows in
    // the name and blocks from the next frame.
    const bool enabled = m->settings.memcard_enabled[slot] != 0;

    // The picture height. When filling, it follows the card width but leaves 110 for the rows
    // below, within 92 to 200: width 300 with 400 available gives about 166, while 190 available
    // gives 80, raised to 92.
    const float b = fill ? std::clamp(std::min(0.5541f * width, avail_h - 110), 92.0f, 200.0f) : 108.0f;
    const LauncherTexture* art = s_memcard_art;
    // The height test also protects the division that keeps the picture's proportions. Without
    // usable art the Dummy holds the space, so the text beside it stays in place.
    if (art && art->id && art->height > 0)
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(art->id)),
                     ImVec2(b * float(art->width) / float(art->height), b));
    else
        ImGui::Dummy(ImVec2(0.902439f * b, b));
    ImGui::SameLine(0, 14);
    ImGui::BeginGroup();
    // The checkbox edits this copy. The model call flips the stored switch rather than setting it,
    // so it may run only when the value really changed.
    bool on = enabled;
    if (ImGui::Checkbox(tr("Enabled"), &on) && on != enabled) launcher_model_toggle_memcard(m, slot);
    const char* path = m->settings.memcard_path[slot];
    char name[64];
    // A slot without a path is named by its number counted from one, such as "Memory Card 1" for
    // slot 0.
    if (path[0])
        launcher_copy_text(name, sizeof name, launcher_file_name_part(path));
    else
        std::snprintf(name, sizeof name, "%s %d", tr("Memory Card"), slot + 1);
    ImGui::TextColored(col(enabled ? t.accent : t.text_dim), "%s", name);
    // A bit mask in which bit i stands for block i. The value 19 has bits 0, 1 and 4 set, so the
    // count below is 3; the same mask colours the squares.
    const int used = launcher_model_memcard_blocks_used(m, slot);
    int count = 0;
    for (int i = 0; i < kMemcardSaveBlocks; ++i) count += (used >> i) & 1;
    ImGui::TextColored(col(t.text_dim), "%d / %d", count, kMemcardSaveBlocks);
    ImGui::EndGroup();

    // The fifteen blocks, faded while the card is out.
    const float alpha = enabled ? 1.0f : 0.4f;
    // The 56 is the fourteen gaps of 4 between fifteen squares. An inner width of 268 gives
    // squares of about 14.1; from 326 upwards they stay at 18.
    const float side = std::min((inner - 56) / float(kMemcardSaveBlocks), 18.0f);
    // The squares go straight to the draw list, which does not move the layout cursor, so their
    // position is worked out from this starting point.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int i = 0; i < kMemcardSaveBlocks; ++i) {
        const ImVec2 a(p.x + float(i) * (side + 4), p.y), z(a.x + side, a.y + side);
        dl->AddRectFilled(a, z, col32((used >> i) & 1 ? t.accent : t.control, alpha), 3);
        dl->AddRect(a, z, col32(t.border, alpha), 3);
    }
    // Reserves the area just painted, less the gap after the last square; without it the buttons
    // would be laid out over the blocks.
    ImGui::Dummy(ImVec2(float(kMemcardSaveBlocks) * (side + 4) - 4, side));

    // When filling, the spacer takes the remaining height less the 32 of the buttons, which pushes
    // them to the bottom of the card. It does not shrink below 16.
    ImGui::Dummy(ImVec2(0, fill ? std::max(16.0f, ImGui::GetContentRegionAvail().y - 32) : 16.0f));
    const float half = (inner - t.gap) / 2;
    // The callback captures the model pointer and the slot number, so the model must outlive the
    // request. A null result leaves the card path as it was.
    if (ImGui::Button(tr("Browse"), ImVec2(half, 32)))
        ui_pick_file(m, "Select memory card image", card_patterns(), "PS1 memory card (.mcd .mcr .mc)",
                     [m, slot](const char* picked) {
                         if (picked) launcher_model_set_memcard_path(m, slot, picked);
                     });
    ImGui::SameLine(0, t.gap);
    if (ImGui::Button(tr("New"), ImVec2(half, 32))) {
        // Built by hand rather than through ui_pick_file because a new card needs the save mode,
        // where the user names a file to create.
        PickRequest r;
        r.mode = kPickSave;
        r.title = "Create new memory card";
        r.patterns = card_patterns();
        r.filter = "PS1 memory card (.mcd)";
        r.on_pick = [m, slot](const char* picked) {
            if (picked) launcher_model_new_memcard(m, slot, picked);
        };
        ui_pick(m, std::move(r));
    }
    // Closes in the reverse order of opening: first the card, then the child around it.
    card_end(t);
    imgui_shim::end_auto_height_child(width);
}

// ---- Transfer paks ----

// The port's cartridge and save with their pickers, and its switch.
void pak_body_transfer(LauncherModel* m, const LauncherTheme& t, int port, float width) {
    const PlinthLauncherCSettings& s = m->settings;
    // May be null, so each use below tests it before reading a field.
    const TpakCartInfo* info = launcher_model_tpak_info(m, port);
    const char* cart = s.pak_rom_paths[port];
    char shown[96];
    // The first text that exists wins: the cartridge's title, then the file name of the chosen
    // path, then "No cartridge". The colour depends on the path alone, so a set path without a
    // title still shows as normal text.
    launcher_copy_text(shown, sizeof shown,
                       info && info->title[0] ? info->title : cart[0] ? launcher_file_name_part(cart) : tr("No cartridge"));
    ImGui::TextColored(col(cart[0] ? t.text : t.text_dim), "%s", shown);
    // The second line appears when at least one of the two texts exists, and the two spaces
    // between them only when both do.
    if (info && (info->id[0] || info->save_text[0])) {
        char id[17], save[33];
        launcher_copy_text(id, sizeof id, info->id);
        launcher_copy_text(save, sizeof save, info->save_text);
        ImGui::TextColored(col(t.text_dim), "%s%s%s", id, id[0] && save[0] ? "  " : "", save);
    }
    // Several ports can be on screen with the same button labels; the port number keeps their ids
    // apart until the matching PopID.
    ImGui::PushID(port);
    bool on = launcher_model_tpak_enabled(m, port);
    // Switching the pak off also removes its card from the next frame on, since panel_tpak_draw
    // lists enabled ports only.
    if (ImGui::Checkbox(tr("Transfer Pak"), &on)) launcher_model_toggle_tpak(m, port);
    // Three buttons share the width left after two gaps: 268 with a gap of 8 gives 84 each.
    const float third = (width - 2 * t.gap) / 3;
    if (ImGui::Button(tr("Cartridge"), ImVec2(third, 30)))
        ui_pick_file(m, "Select Game Boy cartridge", {"*.gb", "*.gbc"}, "Game Boy ROM (.gb .gbc)",
                     [m, port](const char* picked) {
                         if (picked) launcher_model_set_tpak_rom(m, port, picked);
                     });
    ImGui::SameLine(0, t.gap);
    // Save and Clear need a cartridge path, so both are greyed out until one is set; Cartridge
    // stays outside the disabled range because it is what sets it.
    ImGui::BeginDisabled(!cart[0]);
    if (ImGui::Button(tr("Save"), ImVec2(third, 30)))
        ui_pick_file(m, "Select Game Boy save", {"*.sav"}, "Game Boy save (.sav)", [m, port](const char* picked) {
            if (picked) launcher_model_set_tpak_save(m, port, picked);
        });
    ImGui::SameLine(0, t.gap);
    if (ImGui::Button(tr("Clear"), ImVec2(third, 30))) launcher_model_clear_tpak(m, port);
    ImGui::EndDisabled();
    ImGui::PopID();
}

// One text setting with two states. At rest it shows `stored` and an Edit button; while `*editing`
// is set it shows `buf` with Save and Cancel. The caller owns the buffer and the flag, which must
// survive between frames, and only Save or Enter passes the text to `commit`. Rows in the same
// card need different ids, or their buttons would clash.
void edit_row(const LauncherTheme& t, const char* label, const char* input_id, char* buf, size_t size, bool* editing,
              const char* stored, const char* unset, const char* save_id, const char* cancel_id, const char* edit_id,
              float min_input, float row_x, float width, LauncherModel* m, void (*commit)(LauncherModel*, const char*)) {
    row_label(t, label);
    ImGui::SameLine(0, t.pad);
    if (*editing) {
        // The 156 is the two buttons of 78; with width 400 and gap 8 the field gets 228.
        // `min_input` is the lower limit for narrow cards.
        ImGui::SetNextItemWidth(std::max(min_input, width - 156 - 2 * t.gap));
        // With this flag the call returns true on Enter instead of on each edit, so typing alone
        // does not commit.
        const bool enter = ImGui::InputText(input_id, buf, size, ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::SameLine(0, t.gap);
        // The button stands before `enter` in the condition on purpose: the other way round, Enter
        // would skip the call and the button would be missing for that frame.
        if (ImGui::Button(save_id, ImVec2(78, 28)) || enter) {
            commit(m, buf);
            *editing = false;
        }
        ImGui::SameLine(0, t.gap);
        if (ImGui::Button(cancel_id, ImVec2(78, 28))) *editing = false;
        return;
    }
    if (stored[0])
        ImGui::TextColored(col(t.text), "%s", stored);
    else
        muted(t, tr(unset));
    right_align(row_x, width, 78);
    if (ImGui::Button(edit_id, ImVec2(78, 28))) {
        // Each edit starts from the stored value, which discards whatever an earlier cancelled
        // edit left in the buffer.
        launcher_copy_text(buf, size, stored);
        *editing = true;
    }
}

}  // namespace

// ---- Layout ----

int memcard_slot_count(const LauncherModel* m) {
    const int slots = m && m->profile ? m->profile->features.save_slots : 0;
    // Only 1 and 2 are taken from the profile. Any other number, including the 0 used for a
    // missing model or profile, gives two slots.
    return slots == 1 || slots == 2 ? slots : 2;
}

CardRow memcard_card_row(float avail, float gap, int slots) {
    // n cards need n * 300 + (n - 1) * gap, so one gap is added to both sides of the division.
    // With gap 16, 620 fits two cards (636 / 316), while 600 fits one.
    const int fit = int(std::floor((avail + gap) / (300 + gap)));
    // Cards keep a width of 300 and shrink only when not even one fits: 250 available gives one
    // card of 250.
    const float width = std::min(slots, std::max(fit, 1)) == 1 && avail < 300 ? avail : 300.0f;
    // At least one per row, because panel_save_draw takes the slot number modulo this value. The
    // inner maximum keeps the upper bound of the clamp from falling below the lower one.
    const int per_row = std::clamp(int(std::floor((avail + gap) / (gap + width))), 1, std::max(slots, 1));
    return {width, per_row};
}

// Unlike the memory cards, these stretch to fill the row. With 940 available, gap 20 and two
// cards, three columns would fit but the clamp makes it two, each (940 - 20) / 2 = 460 wide.
CardRow device_card_row(float avail, float gap, int cards) {
    const int columns = std::clamp(int(std::floor((avail + gap) / (300 + gap))), 1, std::max(cards, 1));
    const float width = (avail - float(columns - 1) * gap) / float(columns);
    // When the gaps leave no usable width, the card falls back to the available width.
    return {width < 1 ? avail : width, columns};
}

// The result is `buf` on all paths, so it lives as long as the caller's buffer. Null text counts
// as empty, and widths are measured in the font current at the call, so call it while that font is
// active.
const char* elide_end(const char* text, float width, char* buf, size_t size) {
    const std::string s = text ? text : "";
    if (ImGui::CalcTextSize(s.c_str()).x <= width) {
        launcher_copy_text(buf, size, s.c_str());
        return buf;
    }
    // Tries the longest cut first, so the first one that fits keeps the most text. `keep` is a
    // byte count: for a two-byte letter at the start, a cut at 1 lands on its second byte and is
    // skipped.
    for (size_t keep = s.size(); keep-- > 0;) {
        // Never cut inside a UTF-8 sequence.
        if ((static_cast<unsigned char>(s[keep]) & 0xC0) == 0x80) continue;
        const std::string cut = s.substr(0, keep) + "\u2026";
        if (keep > 0 && ImGui::CalcTextSize(cut.c_str()).x <= width) {
            launcher_copy_text(buf, size, cut.c_str());
            return buf;
        }
    }
    // Not even one character fits beside the ellipsis, so it stands alone, even where it is itself
    // wider than `width`.
    launcher_copy_text(buf, size, "\u2026");
    return buf;
}

void device_panels_use_memcard_art(const LauncherTexture* art) { s_memcard_art = art; }

// ---- Availability ----

bool avail_save(const LauncherModel* m) {
    const int kind = m && m->profile ? m->profile->features.save_kind : 0;
    // Kind 2, the memory cards, needs no further condition; kind 1 also needs a save on offer. A
    // null model gives kind 0, so the second test does not reach through the pointer.
    return kind == 2 || (kind == 1 && m->save_offered);
}

bool avail_tpak(const LauncherModel* m) {
    // A port counts by its switch, not by its cartridge: a chosen ROM on a port that is off does
    // not make the panel available.
    for (int p = 0, n = launcher_model_pak_ports(m); p < n; ++p)
        if (launcher_model_tpak_enabled(m, p)) return true;
    return false;
}

bool avail_input(const LauncherModel* m) {
    // These are the same three conditions that panel_input_draw puts on its boxes. A new box there
    // needs its condition here too, or it could stay hidden when it is the only one.
    return launcher_model_multitap_available(m) || launcher_model_multitap_analog_available(m) ||
           launcher_model_virtual_stylus_available(m);
}

bool avail_solar(const LauncherModel* m) { return m && m->solar_offered; }

// ---- Rows of the game card ----

void draw_save_row(LauncherModel* m, const LauncherTheme& t, float width) {
    // Taken before the label moves the cursor, since right_align measures from the left edge of
    // the row.
    const float row_x = ImGui::GetCursorPosX();
    if (launcher_model_password_offered(m)) {
        row_label(t, launcher_model_password_label(m));
        ImGui::SameLine(0, t.window_pad);
        if (s_pw_editing) {
            // The 168 is the Save and Cancel buttons of 84 each, with the gaps taken off
            // separately; the field stays at least 80 wide.
            ImGui::SetNextItemWidth(std::max(80.0f, width - 168 - 2 * t.gap));
            ImGui::InputText("##pwedit", s_pw_buf, sizeof s_pw_buf);
            ImGui::SameLine(0, t.gap);
            // Only this button commits the password. The field is created without the Enter flag
            // that edit_row uses, so Enter does not save here.
            if (ImGui::Button(tr("Save"), ImVec2(84, 30))) {
                launcher_model_password_commit(m, s_pw_buf);
                s_pw_editing = false;
            }
            ImGui::SameLine(0, t.gap);
            if (ImGui::Button(tr("Cancel"), ImVec2(84, 30))) s_pw_editing = false;
        } else {
            if (m->password_text[0])
                ImGui::TextUnformatted(m->password_text);
            else
                muted(t, tr("(Not set)"));
            right_align(row_x, width, 84);
            if (ImGui::Button(tr("Edit"), ImVec2(84, 30))) {
                launcher_copy_text(s_pw_buf, sizeof s_pw_buf, m->password_text);
                s_pw_editing = true;
            }
        }
        // The password and the battery save are independent: a game may offer either, both or
        // neither. The spacer is added only when a save row follows.
        if (!m->save_offered) return;
        ImGui::Dummy(ImVec2(0, 4));
    }
    if (!m->save_offered) return;
    row_label(t, "Save");
    ImGui::SameLine(0, 0);
    // A fixed start column, so the file name does not shift with the length of the translated
    // label.
    ImGui::SetCursorPosX(row_x + 76);
    const bool present = launcher_model_sram_present(m);
    if (present) {
        char name[256];
        elide_end(launcher_file_name_part(m->save_path), width - 168 - t.gap - t.pad, name, sizeof name);
        ImGui::TextUnformatted(name);
    } else {
        muted(t, tr("no save yet"));
    }
    // Aligns both buttons as one block: two of 84 and the gap between them.
    right_align(row_x, width, 168 + t.gap);
    if (ImGui::Button(tr("Import"), ImVec2(84, 30)))
        ui_pick_file(m, "Import SRAM save", {"*.srm", "*.sav"}, "Battery save (.srm .sav)", [m](const char* picked) {
            if (picked) launcher_model_import_sram(m, picked);
        });
    ImGui::SameLine(0, t.gap);
    // Clear needs an existing save. Import stays enabled without one, as it is the way to bring
    // one in.
    ImGui::BeginDisabled(!present);
    if (ImGui::Button(tr("Clear"), ImVec2(84, 30))) launcher_model_clear_sram(m);
    ImGui::EndDisabled();
}

void draw_msu1_block(LauncherModel* m, const LauncherTheme& t, float width) {
    if (!m->msu1_offer) return;
    // Help text from the model is shown as it is; only the built-in fallback goes through
    // translation.
    const char* help = m->msu1_help && m->msu1_help[0]
                           ? m->msu1_help
                           : tr("An MSU-1 patch exists for this game. Patch a copy beside your ROM (the original is "
                                "never modified)?");
    // 1.86 children have a fixed height: measure the contents first.
    const ImGuiStyle& style = ImGui::GetStyle();
    // Must equal the width at which the text wraps inside the child, or the measured line count
    // would differ from the drawn one.
    const float inner = width - 2 * style.WindowPadding.x;
    // Adds up the six items below with five spacings between them, the padding and 2 extra. With
    // padding 8, spacing 4, a 13 high title, 26 of help and a small gap of 4 it comes to 153. An
    // item added to or removed from the block must be changed here too, because there is no
    // scrollbar to reach what is cut off.
    const float height = 2 * style.WindowPadding.y + ImGui::GetTextLineHeight() + style.ItemSpacing.y +
                         ImGui::CalcTextSize(help, nullptr, false, inner).y + style.ItemSpacing.y + 8 +
                         style.ItemSpacing.y + 32 + style.ItemSpacing.y + t.gap_small + style.ItemSpacing.y + 32 + 2;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, col(t.panel_hover));
    ImGui::PushStyleColor(ImGuiCol_Border, col(t.bad));
    if (imgui_shim::begin_child("msu1_patch_block", ImVec2(width, height), true, ImGuiWindowFlags_NoScrollbar)) {
        ImGui::TextColored(col(t.bad), "%s", tr("MSU-1 patch available"));
        ImGui::PushStyleColor(ImGuiCol_Text, col(t.text_dim));
        ImGui::TextWrapped("%s", help);
        ImGui::PopStyleColor();
        ImGui::Dummy(ImVec2(0, 8));
        if (ImGui::Button(tr("Patch ROM"), ImVec2(-1, 32))) launcher_model_apply_msu1_patch(m);
        ImGui::Dummy(ImVec2(0, t.gap_small));
        if (ImGui::Button(tr("Skip (Play Unpatched)"), ImVec2(-1, 32))) launcher_model_skip_msu1_patch(m);
    }
    // ImGui requires EndChild even when the child reported itself as not visible, so this stays
    // outside the condition, as does the pop of the two colours.
    ImGui::EndChild();
    ImGui::PopStyleColor(2);
}

// ---- Panels ----

void panel_save_draw(LauncherModel* m, const LauncherTheme* th) {
    const LauncherTheme& t = *th;
    // Without a profile, or with any save kind other than 2, the panel is a single card holding
    // the password and battery save rows.
    if (!m->profile || m->profile->features.save_kind != 2) {
        const float w = card_begin(t, "save", "SAVES");
        draw_save_row(m, t, w);
        card_end(t);
        return;
    }
    const int slots = memcard_slot_count(m);
    const float avail = ImGui::GetContentRegionAvail().x;
    // Measured before the first card is drawn, so all slots size their picture from the same
    // height.
    const float avail_h = ImGui::GetContentRegionAvail().y;
    const bool fill = g_save_fill_h && avail_h > 180;
    const CardRow row = memcard_card_row(avail, t.gap, slots);
    for (int slot = 0; slot < slots; ++slot) {
        // A remainder continues the current row; otherwise a new row starts, with a gap above it
        // unless it is the first. Two slots at one per row give slot 1 a gap and its own line.
        if (slot % row.per_row)
            ImGui::SameLine(0, t.gap);
        else if (slot)
            ImGui::Dummy(ImVec2(0, t.gap));
        draw_memcard_slot(m, t, slot, row.width, fill, avail_h);
    }
    g_save_fill_h = false;
}

void panel_input_draw(LauncherModel* m, const LauncherTheme* th) {
    const LauncherTheme& t = *th;
    card_begin(t, "input", "INPUT");
    bool first = true;
    // Draws one switch or nothing. The gap goes before each shown box except the first, so an
    // unavailable one leaves no hole. `toggle` flips the model's state, hence the check that the
    // value changed.
    auto box = [&](const char* label, bool available, bool on, void (*toggle)(LauncherModel*), const char* tip) {
        if (!available) return;
        if (!first) ImGui::Dummy(ImVec2(0, t.gap));
        first = false;
        bool v = on;
        if (ImGui::Checkbox(tr(label), &v) && v != on) toggle(m);
        if (tip) delayed_tooltip(tip);
    };
    box("Multitap", launcher_model_multitap_available(m), launcher_model_multitap_enabled(m),
        launcher_model_toggle_multitap,
        "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller ports. "
        "Netplay lobbies with 3 or more players always use multitap.");
    box("Multitap analog (hack)", launcher_model_multitap_analog_available(m),
        launcher_model_multitap_analog_enabled(m), launcher_model_toggle_multitap_analog,
        "Allow DualShock sticks on multitap tap seats (not faithful \u2014 many titles expect digital taps). Saved to "
        "game.toml / settings. Netplay hosts can enforce this for the lobby.");
    box("Virtual Stylus", launcher_model_virtual_stylus_available(m), launcher_model_virtual_stylus_enabled(m),
        launcher_model_toggle_virtual_stylus, nullptr);
    card_end(t);
}

void panel_solar_draw(LauncherModel* m, const LauncherTheme* th) {
    const LauncherTheme& t = *th;
    const float width = card_begin(t, "solar", "SOLAR SENSOR");
    const float row_x = ImGui::GetCursorPosX();
    PlinthLauncherCSettings& s = m->settings;
    // Any source other than 0 counts as fixed. Held for the whole frame, so after a click on the
    // other source the rows below change on the next one.
    const bool fixed = s.solar_source != 0;

    row_label(t, "Light source");
    right_align(row_x, width, 192 + t.gap);
    char live[32], fix[32];
    // The tick marks the source in force. The part after ## is not displayed but belongs to the
    // id, which keeps the two buttons apart even if a translation gives them the same word.
    std::snprintf(live, sizeof live, "%s%s##live", tr("Live"), fixed ? "" : " \u2713");
    std::snprintf(fix, sizeof fix, "%s%s##fixed", tr("Fixed"), fixed ? " \u2713" : "");
    if (ImGui::Button(live, ImVec2(96, 28))) launcher_model_set_solar_source(m, 0);
    delayed_tooltip("Read the current sunlight where you are.");
    ImGui::SameLine(0, t.gap);
    if (ImGui::Button(fix, ImVec2(96, 28))) launcher_model_set_solar_source(m, 1);
    delayed_tooltip("Hold a chosen level. Makes no network request.");

    ImGui::Dummy(ImVec2(0, 4));
    // A fixed level makes no use of location or full sun, so those rows are left out; the card has
    // to be closed before this early return.
    if (fixed) {
        row_label(t, "Level");
        right_align(row_x, width, 200);
        ImGui::SetNextItemWidth(200);
        int step = s.solar_manual_step;
        if (ImGui::SliderInt("##solarlevel", &step, 0, 8, "%d / 8")) launcher_model_set_solar_manual_step(m, step);
        card_end(t);
        return;
    }
    edit_row(t, "Postal code", "##solarzip", s_zip_buf, sizeof s_zip_buf, &s_zip_editing, s.solar_zip,
             "(not set \u2014 sensor stays dark)", "Save", "Cancel", "Edit", 80, row_x, width, m,
             launcher_model_set_solar_zip);
    ImGui::Dummy(ImVec2(0, 4));
    // The fallback "us" is passed as the stored text, so it is both shown and preloaded for
    // editing, and the unset text does not appear in this row. The ##cc suffixes separate its
    // buttons from those of the postal code row.
    edit_row(t, "Country", "##solarcc", s_cc_buf, sizeof s_cc_buf, &s_cc_editing, s.solar_country[0] ? s.solar_country : "us",
             "us", "Save##cc", "Cancel##cc", "Edit##cc", 60, row_x, width, m, launcher_model_set_solar_country);
    ImGui::Dummy(ImVec2(0, 4));
    row_label(t, "Full sun");
    right_align(row_x, width, 200);
    ImGui::SetNextItemWidth(200);
    // Values below 1 count as unset and show as 900. This is for display only: the model keeps its
    // value until the slider is moved.
    int sun = s.solar_full_sun < 1 ? 900 : s.solar_full_sun;
    if (ImGui::SliderInt("##solarfullsun", &sun, 300, 1200, "%d W/m\u00b2")) launcher_model_set_solar_full_sun(m, sun);
    delayed_tooltip("Irradiance that reads as a full gauge. Lower it in winter or at high latitude.");
    card_end(t);
}

void panel_tpak_draw(LauncherModel* m, const LauncherTheme* th) {
    const LauncherTheme& t = *th;
    // Collects the port numbers of the enabled paks, four at most. With ports 1 and 3 on, the
    // array starts with 1, 3 and n is 2, so the layout has no holes while ids and captions still
    // use the real port.
    int ports[4], n = 0;
    for (int p = 0, count = launcher_model_pak_ports(m); p < count && n < 4; ++p)
        if (launcher_model_tpak_enabled(m, p)) ports[n++] = p;
    if (!n) return;
    const CardRow row = device_card_row(ImGui::GetContentRegionAvail().x, t.pad, n);
    for (int i = 0; i < n; ++i) {
        if (i % row.per_row)
            ImGui::SameLine(0, t.pad);
        else if (i)
            ImGui::Dummy(ImVec2(0, t.pad));
        char id[16], caption[96];
        // The ids come from the port, not from the position in the row, so a card keeps its
        // identity when a pak before it is switched off.
        std::snprintf(id, sizeof id, "pk%d", ports[i]);
        imgui_shim::begin_auto_height_child(id, row.width);
        std::snprintf(id, sizeof id, "pak%d", ports[i]);
        std::snprintf(caption, sizeof caption, "%s %d - %s", tr("PLAYER"), ports[i] + 1, tr("Transfer Pak"));
        // Works byte by byte. The cast matters because toupper is undefined for negative values,
        // which the bytes of accented letters become where char is signed.
        for (char* c = caption; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
        const float inner = card_begin(t, id, caption, row.width);
        pak_body_transfer(m, t, ports[i], inner);
        card_end(t);
        imgui_shim::end_auto_height_child(row.width);
    }
}
