// The session layer over a game layer of the tests' own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "runtime/mod_registry.h"
#include "runtime/render.h"
#include "runtime/session.h"
#include "runtime/video.h"

namespace {

// Records what the session layer asks of the game. The callbacks are plain functions that ignore
// their context pointer, so they share the one global log.
struct GameLog {
    int fetches = 0, power_on = 0, frame_begin = 0, frame_end = 0;
    std::vector<std::pair<std::string, std::string>> applied;
};
GameLog g;

bool apply(void*, const char* name, const char* value) {
    // Logged before the verdict, so a refused option is in the list too. A null value is stored as
    // "<null>", because a std::string cannot be built from a null pointer.
    g.applied.emplace_back(name, value ? value : "<null>");
    return !(value && std::string(value) == "bad") && std::string(name) != "--refused";
}
bool power_on(void*) {
    ++g.power_on;
    return true;
}
void frame_begin(void*) { ++g.frame_begin; }
void frame_end(void*) { ++g.frame_end; }

// The middle field tells whether the option takes a value. The last entry has no help text, which
// covers printing a null one.
const ZizHostOption kOptions[] = {
    {"--flag", 0, "switch something on"},
    {"--level", 1, "start at a level"},
    {"--refused", 0, nullptr},
};

ZizHostExtras make_extras() {
    // Value-initialised, so callbacks that are not set below are null.
    ZizHostExtras x{};
    x.power_on = power_on;
    x.frame_begin = frame_begin;
    x.frame_end = frame_end;
    x.options = kOptions;
    x.option_count = 3;
    x.apply_option = apply;
    return x;
}
const ZizHostExtras kExtras = make_extras();

}  // namespace

// The game layer of this test program.
const ZizHostExtras* ziz_host_extras() {
    // Counted to show that the session layer keeps the record instead of asking again.
    ++g.fetches;
    return &kExtras;
}

namespace {

class Session : public testing::Test {
protected:
    void SetUp() override {
        // The record is kept for the life of the process, so its fetch count must outlive the
        // per-test reset. Cleared with the rest, it would read 0 in tests that run after the first
        // fetch.
        const int fetches = g.fetches;
        g = {};
        g.fetches = fetches;
        ziz_session_forget_options();
        nes_mod_function_hooks_reset();
        ziz_render_reset();
        ziz_video_reset();
    }
    // Takes every word of a command line; returns the words not taken.
    static std::vector<std::string> take(std::vector<const char*> argv, int* needs_value = nullptr) {
        std::vector<std::string> rest;
        // The session layer gets the address of i and moves it onto the value of an option that
        // has one; the loop then steps past it. A word not taken leaves i in place, so argv[i] is
        // that word.
        for (int i = 0; i < static_cast<int>(argv.size()); ++i) {
            int nv = 0;
            if (!ziz_session_take_option(static_cast<int>(argv.size()), argv.data(), &i, &nv))
                rest.emplace_back(argv[i]);
            // Only ever set to 1 here, so one missing value is remembered over the rest of the
            // line. The caller must start it at 0.
            if (nv && needs_value) *needs_value = 1;
        }
        return rest;
    }
    static bool start(std::string* err) {
        // Captures just the start, so err holds its messages and nothing printed earlier.
        testing::internal::CaptureStderr();
        const bool ok = ziz_session_start();
        *err = testing::internal::GetCapturedStderr();
        return ok;
    }
};

TEST_F(Session, RecordIsFetchedOnce) {
    const ZizHostExtras* x = ziz_session_extras();
    EXPECT_EQ(x, &kExtras);
    ziz_session_extras();
    ziz_session_frame_begin();
    EXPECT_EQ(g.fetches, 1);
}

TEST_F(Session, OptionsAreAppliedInCommandLineOrder) {
    // Taking an option only queues it; the game sees it at the start. A repeated option is queued
    // twice, so both --level values arrive, with --flag between them.
    EXPECT_EQ(take({"--level", "3", "--flag", "game.nes", "--level", "5", "--unknown"}),
              (std::vector<std::string>{"game.nes", "--unknown"}));
    std::string err;
    ASSERT_TRUE(start(&err));
    EXPECT_EQ(err, "");
    EXPECT_EQ(g.applied, (std::vector<std::pair<std::string, std::string>>{
                             {"--level", "3"}, {"--flag", "<null>"}, {"--level", "5"}}));
    EXPECT_EQ(g.power_on, 1);
}

// The option without its value is refused, with needs_value set, so the
// caller reports it and ends the program.
TEST_F(Session, ValueMissingAtTheEndQueuesNothing) {
    int needs_value = 0;
    // The last word needs a value and none follows, so it comes back as not taken while --flag
    // stays queued.
    EXPECT_EQ(take({"--flag", "--level"}, &needs_value), (std::vector<std::string>{"--level"}));
    EXPECT_EQ(needs_value, 1);
    std::string err;
    ASSERT_TRUE(start(&err));
    EXPECT_EQ(g.applied, (std::vector<std::pair<std::string, std::string>>{{"--flag", "<null>"}}));
}

TEST_F(Session, RejectedValueStopsTheStart) {
    take({"--level", "bad", "--flag"});
    std::string err;
    EXPECT_FALSE(start(&err));
    EXPECT_EQ(err, "--level: invalid value bad\n");
    // The single entry is the refused --level itself; --flag behind it was not reached, nor was
    // the game's power-on.
    EXPECT_EQ(g.applied.size(), 1u) << "later options are not applied";
    EXPECT_EQ(g.power_on, 0);

    // Empties the queue so that the second start has only --refused to apply.
    ziz_session_forget_options();
    take({"--refused"});
    EXPECT_FALSE(start(&err));
    // An option without a value is reported without one after the message.
    EXPECT_EQ(err, "--refused: invalid value\n");
}

TEST_F(Session, PluginWithoutASiteStopsTheStart) {
    // This game declares no hook site at $C000, so registering succeeds and the mismatch is found
    // only at the start. SetUp of the next test removes the plugin.
    ASSERT_EQ(nes_mod_register_function_entry_plugin("game.rule", 0xC000, [](uint16_t) { return 1; }), 1);
    std::string err;
    EXPECT_FALSE(start(&err));
    EXPECT_NE(err.find("[ziz hooks] plugin game.rule registered at $C000: this program declares no such"),
              std::string::npos);
    EXPECT_NE(err.find("[ziz hooks] a mod plugin is registered for a hook site this program does not declare; fix "
                       "game.toml [[mod_function_hook]] or the plugin\n"),
              std::string::npos);
    // The sites are checked before the game's power-on, so a refused start has not run game code.
    EXPECT_EQ(g.power_on, 0);
}

TEST_F(Session, PrintsTheGameOptions) {
    char* text = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&text, &len);
    ASSERT_NE(f, nullptr);
    ziz_session_print_options(f);
    std::fclose(f);
    // The text is complete only once the stream is closed. A null help text prints as nothing,
    // which leaves two spaces at the end of its line.
    EXPECT_EQ(std::string(text, len),
              "       game options:\n"
              "         --flag  switch something on\n"
              "         --level VALUE  start at a level\n"
              "         --refused  \n");
    free(text);
}

int g_composes = 0;
// Counts the pictures really composed, and fills the canvas so that each call yields a whole one.
// A present that reuses the last picture does not get here.
int compose(uint32_t* canvas, int width, int height, int, const uint32_t*, void*) {
    ++g_composes;
    for (int i = 0; i < width * height; ++i) canvas[i] = 0xFFFFFFFFu;
    return 1;
}

TEST_F(Session, FrameCallsAndRenderGeneration) {
    ziz_render_set_compositor(compose, nullptr);
    ziz_video_set_mode(1);
    int w = 0, h = 0;
    g_composes = 0;
    ziz_render_present(&w, &h);
    ziz_session_frame_begin();
    ziz_render_present(&w, &h);
    // Two presents have been made, but both belong to the same render generation, so the second
    // reuses the picture.
    EXPECT_EQ(g_composes, 1) << "frame begin does not start a new picture";
    ziz_session_frame_end();
    ziz_render_present(&w, &h);
    EXPECT_EQ(g_composes, 2);
    // Loading a state replaces what is on screen without a frame having ended, so it has to start
    // a new generation by itself.
    ziz_session_state_loaded();
    ziz_render_present(&w, &h);
    EXPECT_EQ(g_composes, 3);
    EXPECT_EQ(g.frame_begin, 1);
    EXPECT_EQ(g.frame_end, 1);
}

TEST_F(Session, ModsAreNotSupported) {
    // Filled beforehand so that the check below can tell an untouched message from an empty one.
    char msg[32] = "untouched";
    testing::internal::CaptureStderr();
    // No mod directory was asked for, so there is nothing to report. Naming one gives a notice on
    // stderr, yet still counts as success, so the program goes on.
    EXPECT_TRUE(ziz_session_mods_init(nullptr, msg, sizeof msg));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ziz_session_mods_init("mods", msg, sizeof msg));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[mods] this program is built without mod support; mods is not read\n");
    EXPECT_STREQ(msg, "untouched");
    EXPECT_FALSE(ziz_session_mods_enabled());
    EXPECT_EQ(ziz_session_mods_provider(), nullptr);
    EXPECT_TRUE(ziz_session_mods_start("game.nes", msg, sizeof msg));
}

}  // namespace
