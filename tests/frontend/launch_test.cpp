// Start-up before the image loads: the launcher decision over the
// environment, SkipLauncher, rom.cfg and the image; and the save-state slot
// of the running image (its name, save and load, a slot that does not load).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cart/cart_record.h"
#include "diag/ring.h"
#include "frontend/sdl_frontend.h"
#include "frontend/window_internal.h"
#include "machine/machine.h"
#include "runtime/run.h"
#include "probe_machine.h"
#include "support/test_support.h"

namespace {

// The window session the units under test work on.
zizwin::WindowSession& session() { return zizwin::window_session(); }

namespace fs = std::filesystem;

// The launcher's first line; with the dummy video driver it then cannot
// open its OpenGL window, answers 2 and the start-up goes on.
const char* const kLauncherLine = "[launcher] SDL runtime ";

// Resolves the running program's own path, because the mods and saves folders are looked for
// beside it and not in the working directory.
fs::path program_folder() { return fs::read_symlink("/proc/self/exe").parent_path(); }


// Null removes the variable, which the tests need as a case separate from an empty value.
void set_env(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

// Provides two image files and a separate folder for the configuration, and selects the dummy
// video driver so that no window opens.
class Launch : public testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ziz_launch_" + std::to_string(::getpid()));
        fs::create_directories(dir / "elsewhere");
        std::ofstream(dir / "game.nes") << "image";
        std::ofstream(dir / "other.nes") << "image";
        set_env("SDL_VIDEODRIVER", "dummy");
    }
    void TearDown() override {
        fs::remove_all(dir);
        // Environment variables belong to the whole process, so they are removed here to keep them
        // from reaching later tests.
        set_env("ZOVOZAVIV_NO_LAUNCHER", nullptr);
        set_env("ZOVOZAVIV_SHOW_LAUNCHER", nullptr);
        set_env("SDL_VIDEODRIVER", nullptr);
    }
};

TEST_F(Launch, LauncherDecision) {
    const std::string game = (dir / "game.nes").string();
    const std::string other = (dir / "other.nes").string();
    const std::string missing = (dir / "missing.nes").string();
    // The launcher opens when there is no configuration yet, when SkipLauncher is 0, or when
    // skipping leaves no existing image to run. NO_LAUNCHER overrides all of that, and
    // SHOW_LAUNCHER overrides only the skip. Either variable counts as unset when it is empty or
    // begins with 0, so 0ff is unset while yes is set. The first line of rom.cfg is used only when
    // skipping without a given image, and a missing file named there is still handed back.
    struct Case {
        const char* name;
        const char* no_launcher;
        const char* show_launcher;
        std::optional<int> skip;  // nullopt: no config.ini yet
        std::optional<std::string> image;
        std::optional<std::string> rom_cfg;
        bool launcher;
        std::optional<std::string> image_after;
    } cases[] = {
        {"first run: defaults written, launcher", nullptr, nullptr, std::nullopt, game, std::nullopt, true, game},
        {"skip, rom.cfg with CR LF names the image", nullptr, nullptr, 1, std::nullopt, game + "\r\nsecond\r\n", false,
         game},
        {"skip, rom.cfg names a missing file", nullptr, nullptr, 1, std::nullopt, missing + "\n", true, missing},
        {"skip, image given: rom.cfg not read", nullptr, nullptr, 1, game, other + "\n", false, game},
        {"skip, no image, no rom.cfg", nullptr, nullptr, 1, std::nullopt, std::nullopt, true, std::nullopt},
        {"skip, empty rom.cfg", nullptr, nullptr, 1, std::nullopt, "\r\n", true, std::nullopt},
        {"skip, given image missing", nullptr, nullptr, 1, missing, std::nullopt, true, missing},
        {"launcher on, image given", nullptr, nullptr, 0, game, other + "\n", true, game},
        {"launcher on, no image, no window: no image", nullptr, nullptr, 0, std::nullopt, other + "\n", true,
         std::nullopt},
        {"NO_LAUNCHER=1 without image", "1", nullptr, 0, std::nullopt, std::nullopt, false, std::nullopt},
        {"NO_LAUNCHER=yes with launcher on", "yes", nullptr, 0, game, std::nullopt, false, game},
        {"NO_LAUNCHER=0 is unset", "0", nullptr, 0, game, std::nullopt, true, game},
        {"NO_LAUNCHER=0ff is unset", "0ff", nullptr, 0, game, std::nullopt, true, game},
        {"NO_LAUNCHER empty is unset", "", nullptr, 0, game, std::nullopt, true, game},
        {"SHOW_LAUNCHER=1 over skip", nullptr, "1", 1, game, std::nullopt, true, game},
        {"SHOW_LAUNCHER=0 is unset", nullptr, "0", 1, game, std::nullopt, false, game},
        {"SHOW_LAUNCHER empty is unset", nullptr, "", 1, game, std::nullopt, false, game},
        {"NO_LAUNCHER wins over SHOW_LAUNCHER", "1", "1", 1, game, std::nullopt, false, game},
    };
    // The configuration lies in another folder than the images, which shows that rom.cfg is looked
    // for beside config.ini.
    const fs::path config = dir / "elsewhere" / "config.ini";
    ziz_sdl_option("--config", config.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go before each row, since a first run writes a config.ini that would
        // otherwise decide the next row.
        fs::remove(config);
        fs::remove(dir / "elsewhere" / "rom.cfg");
        if (c.skip) std::ofstream(config) << "[Launcher]\nSkipLauncher = " << *c.skip << "\n";
        if (c.rom_cfg) std::ofstream(dir / "elsewhere" / "rom.cfg", std::ios::binary) << *c.rom_cfg;
        set_env("ZOVOZAVIV_NO_LAUNCHER", c.no_launcher);
        set_env("ZOVOZAVIV_SHOW_LAUNCHER", c.show_launcher);

        const char* image = c.image ? c.image->c_str() : nullptr;
        // These starting values are ones the start-up does not return here, so the checks below
        // prove that it wrote the outputs: -1 twice and a null BIOS path when the configuration
        // sets none of them.
        int8_t hle[2] = {5, 5};
        const char* bios = "unset";
        testing::internal::CaptureStderr();
        EXPECT_EQ(ziz_sdl_prelaunch(&image, nullptr, hle, &bios), 0);
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(err.find(kLauncherLine) != std::string::npos, c.launcher) << err;
        EXPECT_EQ(image ? std::optional<std::string>(image) : std::nullopt, c.image_after);
        EXPECT_NE(err.find("[mods] this program is built without mod support; " +
                           (program_folder() / "mods").string() + " is not read\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(hle[0], -1);
        EXPECT_EQ(hle[1], -1);
        EXPECT_EQ(bios, nullptr);
        // A first run must leave a configuration behind that keeps the launcher on.
        if (!c.skip) {
            EXPECT_NE(ziztest::read_text(config).find("SkipLauncher = 0\n"), std::string::npos);
        }
    }
}

TEST_F(Launch, DiskSettingsComeBack) {
    const fs::path config = dir / "config.ini";
    // SkipLauncher with an existing image goes straight past the launcher. AutoSwap off comes back
    // as 0 in the first entry and FastLoad on as 1 in the second, in contrast to -1 for settings
    // that are not there. Spaces around the equals sign are optional.
    std::ofstream(config) << "[Launcher]\nSkipLauncher=1\n[FDS]\nAutoSwap = off\nFastLoad = on\nBios = /x/disksys.rom\n";
    ziz_sdl_option("--config", config.c_str());
    const std::string game = (dir / "game.nes").string();
    const char* image = game.c_str();
    int8_t hle[2] = {5, 5};
    const char* bios = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ziz_sdl_prelaunch(&image, nullptr, hle, &bios), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(hle[0], 0);
    EXPECT_EQ(hle[1], 1);
    ASSERT_NE(bios, nullptr);
    EXPECT_STREQ(bios, "/x/disksys.rom");
}

TEST(ErrorBox, NeverShownWithTheQuietDrivers) {
    const char* before = std::getenv("SDL_VIDEODRIVER");
    // Keeps a copy of the text, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    for (const char* driver : {"dummy", "offscreen"}) {
        ::setenv("SDL_VIDEODRIVER", driver, 1);
        EXPECT_FALSE(ziz_sdl_error_box("Mods", "no box")) << driver;
    }
    set_env("SDL_VIDEODRIVER", before ? saved.c_str() : nullptr);
}

// The slot is named after the last path component, with either kind of slash as separator, and
// only the last extension is dropped: quest.part.nes gives quest.part. A leading dot is part of
// the name and not an extension. When no name is left, the slot is called game.
TEST(StateSlot, NameFromTheImage) {
    const fs::path saves = program_folder() / "saves";
    const struct {
        const char* image;
        const char* slot;
    } cases[] = {
        {"/roms/quest.part.nes", "quest.part.cycstate"},
        {"quest", "quest.cycstate"},
        {"C:\\roms\\quest.nes", "quest.cycstate"},
        {"", "game.cycstate"},
        {"/roms/", "game.cycstate"},
        {".hidden", ".hidden.cycstate"},
        {"dir.d/.hidden.nes", ".hidden.cycstate"},
    };
    for (const auto& c : cases) {
        ziz_sdl_image_path(c.image);
        char path[1200];
        zizwin::state_slot(session(), path, sizeof path);
        EXPECT_EQ(fs::path(path), saves / c.slot) << c.image;
    }
    EXPECT_TRUE(fs::is_directory(saves));
}

// Runs a small probe machine with a slot file of its own. The slot lies in the saves folder beside
// the program, which other runs share, so the process id goes into the image name and the file is
// removed before and after.
class Slots : public testing::Test {
protected:
    fs::path slot;
    void SetUp() override {
        ASSERT_TRUE(ziztest::power_on_probe());
        const std::string name = "slot_test_" + std::to_string(::getpid()) + ".nes";
        ziz_sdl_image_path(name.c_str());
        char path[1200];
        zizwin::state_slot(session(), path, sizeof path);
        slot = path;
        fs::remove(slot);
    }
    void TearDown() override { fs::remove(slot); }

    // Advances the machine and counts the frames by hand, because the state messages and the slot
    // use the session's count.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ziz_run_frame();
            ++session().frames_done;
        }
    }
    // Memory and hardware state together; equal pairs are taken to mean the same machine state.
    static std::pair<uint64_t, uint64_t> hash() { return {ziz_mem_state_hash(), ziz_hw_state_hash()}; }
};

TEST_F(Slots, LoadBringsBackTheSavedMachine) {
    // The session outlives each test, so its frame count is set here for the f=12 expected in the
    // messages.
    session().frames_done = 0;
    frames(12);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(zizwin::save_state_slot(session()));
    const auto saved = hash();
    const char* title = nullptr;
    const char* body = nullptr;
    ASSERT_TRUE(zizwin::note_showing(session(), zizwin::now_ms(), &title, &body));
    EXPECT_STREQ(title, "STATE SAVED");
    EXPECT_STREQ(body, "");
    EXPECT_FALSE(zizwin::note_showing(session(), zizwin::now_ms() + 2500, &title, &body)) << "the note lasts 2.5 s";
    frames(20);
    // Without a real change after saving, the comparison after the load would prove nothing.
    ASSERT_NE(hash(), saved);
    // Puts one entry into the rewind ring, so that the count of 0 after the load shows it was
    // cleared.
    session().rewind.capture(ziz_ring_frame);
    ASSERT_EQ(session().rewind.count(), 1);
    ASSERT_TRUE(zizwin::load_state_slot(session()));
    // The load message also says f=12 although 32 frames had run, so the count is restored before
    // the message is printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ziz state] f=12 STATE SAVED\n[ziz state] f=12 STATE LOADED\n");
    EXPECT_EQ(hash(), saved);
    EXPECT_EQ(session().frames_done, 12u) << "the frame count continues from the loaded state";
    EXPECT_EQ(session().rewind.count(), 0) << "rewind cannot reach back past a load";
}

// Tries a missing file, a file of plain text and one that has only the beginning of a state. Each
// must be refused with a message while the machine, the frame count and the rewind ring stay as
// they were.
TEST_F(Slots, SlotThatDoesNotLoadLeavesTheMachine) {
    session().frames_done = 0;
    frames(5);
    // Entries from an earlier test may still be in the shared ring; clearing it first makes the
    // count exactly 1.
    session().rewind.empty();
    session().rewind.capture(ziz_ring_frame);
    const auto before = hash();
    // The third content is given with its length of 12, as a plain literal would end at its first
    // zero byte. Its expected message stops after the colon, leaving the reason open.
    const struct {
        std::optional<std::string> content;
        const char* says;
    } cases[] = {
        {std::nullopt, "STATE NOT LOADED: no save state there"},
        {"not a state at all", "STATE NOT LOADED: not a save state"},
        {std::string("CYCSTATE\x01\0\0\0", 12), "STATE NOT LOADED: "},
    };
    for (const auto& c : cases) {
        fs::remove(slot);
        if (c.content) std::ofstream(slot, std::ios::binary) << *c.content;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(zizwin::load_state_slot(session()));
        const std::string out = testing::internal::GetCapturedStdout();
        // Searching backwards from position 0 can only match at the start, so this tests the
        // beginning of the output.
        EXPECT_EQ(out.rfind(std::string("[ziz state] f=5 ") + c.says, 0), 0u) << out;
        EXPECT_EQ(hash(), before);
        EXPECT_EQ(session().frames_done, 5u);
        EXPECT_EQ(session().rewind.count(), 1) << "the ring is kept";
    }
    // Leaves no entry of this machine in the ring for a test that runs later in the same process.
    session().rewind.empty();
}

}  // namespace
