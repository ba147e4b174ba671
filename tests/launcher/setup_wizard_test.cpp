// The setup screens without a window: which modal a frame opens, whether
// it polls the job, and the progress modal's status cut (the longest
// prefix that still fits, never ending inside a UTF-8 sequence).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/model.h"
#include "launcher/ui/setup_wizard.h"
#include "menu/launcher_theme.h"

namespace {

TEST(SetupStatusFit, LongestPrefixOnACharacterBoundary) {
    // "a", "é" (2 bytes), "…" (3 bytes), "b": cut points 0, 1, 3, 6, 7.
    const std::string mixed = "a\xC3\xA9\xE2\x80\xA6" "b";
    struct Case {
        std::string text;
        size_t budget;  // the longest byte length that fits
        size_t want;
    };
    const Case cases[] = {
        {"abcdefghij", 4, 4},
        {"abcdefghij", 100, 10},
        {"abcdefghij", 0, 0},
        {mixed, 2, 1},
        {mixed, 5, 3},
        {mixed, 6, 6},
        {mixed, 7, 7},
        {"\xE2\x80\xA6\xE2\x80\xA6", 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " budget " + std::to_string(c.budget));
        std::vector<size_t> asked;
        const size_t got = setup_status_fit_length(c.text.data(), c.text.size(), [&](size_t n) {
            asked.push_back(n);
            return n <= c.budget;
        });
        EXPECT_EQ(got, c.want);
        for (size_t n : asked) {
            ASSERT_LE(n, c.text.size());
            if (n < c.text.size()) {
                EXPECT_NE(static_cast<unsigned char>(c.text[n]) & 0xC0, 0x80) << "asked at " << n;
            }
        }
    }
}

// One ImGui frame over the setup entry; returns the names of the popups
// left open.
std::vector<std::string> setup_frame(LauncherModel* m) {
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1100, 880);
    io.DeltaTime = 1.0f / 60;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    const LauncherTheme theme = launcher_theme_nes();
    ImGui::NewFrame();
    ImGui::Begin("##launcher");
    draw_setup_wizard_modal(m, &theme, nullptr);
    ImGui::End();
    ImGui::EndFrame();
    std::vector<std::string> open;
    for (const ImGuiPopupData& p : ctx->OpenPopupStack)
        if (p.Window) open.push_back(p.Window->Name);
    ImGui::DestroyContext(ctx);
    return open;
}

TEST(SetupScreens, WhichModalAFrameShows) {
    struct Case {
        const char* name;
        bool setup_enabled, setup_open, job_running;
        const char* modal;  // null: none
        bool polled;
    };
    const Case cases[] = {
        {"setup off, job flag set", false, true, true, nullptr, false},
        {"setup closed, no job", true, false, false, nullptr, false},
        {"setup open", true, true, false, "First-run setup", false},
        {"job running", true, true, true, "Setup progress", true},
        {"job running, setup closed", true, false, true, "Setup progress", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = std::make_unique<LauncherModel>();
        launcher_model_init(m.get(), nullptr, nullptr, nullptr);
        m->setup_enabled = c.setup_enabled;
        m->setup_open = c.setup_open;
        m->job_running = c.job_running;  // no job of this model runs: the poll only moves the pulse
        m->job_anim = 0.5f;
        const std::vector<std::string> open = setup_frame(m.get());
        if (c.modal) {
            ASSERT_EQ(open.size(), 1u);
            EXPECT_NE(open[0].find(c.modal), std::string::npos) << open[0];
        } else {
            EXPECT_TRUE(open.empty());
        }
        EXPECT_EQ(m->job_anim != 0.5f, c.polled);
        EXPECT_EQ(m->job_running, c.job_running);
    }
}

}  // namespace
