// The file pickers against a stub dialog program first on PATH that records
// its arguments: game texts arrive as single arguments, and the exit
// status chooses between picked, cancelled and the built-in browser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/pickers.h"

namespace {

namespace fs = std::filesystem;

// The stub writes each argument on a line of $STUB_LOG, then answers as
// $STUB_MODE says.
const char kStub[] =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$STUB_LOG\"; done\n"
    "printf '==\\n' >> \"$STUB_LOG\"\n"
    "case \"$STUB_MODE\" in\n"
    "  pick) printf '%s\\n' \"$STUB_ANSWER\"; exit 0;;\n"
    "  cancel) exit 1;;\n"
    "  *) exit 5;;\n"
    "esac\n";

// Each test puts the stub into bin under the name of the dialog program it wants found, sets
// STUB_MODE and STUB_ANSWER, calls a picker and reads the recorded arguments back through calls().
// TearDown restores PATH alone, so the STUB variables outlast a test and each test has to set
// those it depends on.
class Pickers : public ::testing::Test {
protected:
    fs::path dir;
    std::string old_path;
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folder, and
        // the removal below clears what an earlier run with the same id may have left.
        dir = fs::temp_directory_path() / ("ziz_launcher_pickers_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        // getenv may return null, which a std::string must not be built from.
        old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("STUB_LOG", (dir / "log").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path.c_str(), 1);
        fs::remove_all(dir);
    }
    // Only the stub's folder on PATH: no real dialog program can answer.
    void install(const char* name) {
        const fs::path p = dir / "bin" / name;
        // The temporary stream closes at the end of this statement, so the script is fully written
        // before it is made executable and run.
        std::ofstream(p) << kStub;
        ::chmod(p.c_str(), 0755);
        ::setenv("PATH", (dir / "bin").c_str(), 1);
    }
    // Splits the log into one argument list per run of the stub. A "==" line closes the current
    // list and opens the next, so the lines a, b, ==, c, == give {a, b}, {c} and an empty list. An
    // argument with a line break in it would come back as two.
    std::vector<std::vector<std::string>> calls() {
        std::ifstream in(dir / "log");
        std::vector<std::vector<std::string>> out(1);
        std::string line;
        while (std::getline(in, line)) {
            if (line == "==") out.emplace_back();
            else out.back().push_back(line);
        }
        // Drops the list left open after the last "==". With no log file this is the one initial
        // list, and the result is empty.
        out.pop_back();
        return out;
    }
};

TEST_F(Pickers, ZenityGetsGameTextsAsSingleArguments) {
    install("zenity");
    EXPECT_TRUE(launcher_native_file_picker_available());
    ::setenv("STUB_MODE", "pick", 1);
    ::setenv("STUB_ANSWER", "/games/Borvik.NES", 1);
    // If the title went through a shell, the command substitution in it would create a file named
    // pwned in the working directory, and the quotes and the semicolon would break the command
    // apart.
    const char* title = "Pick; $(touch pwned) \"quoted\" 'single' `tick`";
    const char* patterns[] = {"*.nes", "*.fds"};
    char buf[64];
    EXPECT_EQ(launcher_try_pick_file(title, patterns, 2, "NES | FDS images", buf, sizeof buf), kPickPicked);
    EXPECT_STREQ(buf, "/games/Borvik.NES");
    EXPECT_FALSE(fs::exists("pwned"));
    // The log is read before the second pick below, so exactly one call is expected.
    const auto c = calls();
    ASSERT_EQ(c.size(), 1u);
    // Zenity splits a filter at "|" into its name and its patterns, so the bar inside the
    // description has to arrive as "/". The patterns follow in one argument, separated by spaces.
    const std::vector<std::string> want = {"--file-selection", std::string("--title=") + title,
                                           "--file-filter=NES / FDS images | *.nes *.fds"};
    EXPECT_EQ(c[0], want);

    // A path longer than the buffer is cut to size - 1 bytes.
    char small[8];
    EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, small, sizeof small), kPickPicked);
    // "/games/" is seven characters, which with the terminating NUL fills the eight bytes. The
    // shortened path is still reported as picked.
    EXPECT_STREQ(small, "/games/");
}

TEST_F(Pickers, OutcomesByExitStatus) {
    install("zenity");
    // Starts with old text, so the empty string after a cancel proves that the picker cleared it.
    char buf[256] = "stale";
    ::setenv("STUB_MODE", "cancel", 1);
    EXPECT_EQ(launcher_try_pick_file("t", nullptr, 0, nullptr, buf, sizeof buf), kPickCancelled);
    EXPECT_STREQ(buf, "");
    ::setenv("STUB_MODE", "fail", 1);
    // Exit status 5 is neither a pick nor a cancel and counts as having no dialog, which sends the
    // caller to the built-in browser.
    EXPECT_EQ(launcher_try_pick_folder("t", buf, sizeof buf), kPickNoDialog);
    EXPECT_EQ(launcher_try_pick_save_file("t", nullptr, 0, nullptr, buf, sizeof buf), kPickNoDialog);
    // A null buffer and a size of zero each have an outcome of their own, apart from a cancel.
    EXPECT_EQ(launcher_try_pick_file("t", nullptr, 0, nullptr, nullptr, 10), kPickBadBuffer);
    EXPECT_EQ(launcher_try_pick_file("t", nullptr, 0, nullptr, buf, 0), kPickBadBuffer);

    // A file type outside the patterns: the warning box, then a cancel.
    ::setenv("STUB_MODE", "pick", 1);
    ::setenv("STUB_ANSWER", "/games/game.iso", 1);
    const char* patterns[] = {"*.cue", "*.bin"};
    // The stub runs twice here, first as the file dialog that answers with the .iso and then as
    // the warning box. The refused path must not stay in the buffer.
    EXPECT_EQ(launcher_try_pick_file("Disc", patterns, 2, nullptr, buf, sizeof buf), kPickCancelled);
    EXPECT_STREQ(buf, "");
    const auto c = calls();
    ASSERT_FALSE(c.empty());
    // The earlier calls of this test are in the same log, so just the last entry is looked at.
    ASSERT_GE(c.back().size(), 2u);
    EXPECT_EQ(c.back()[0], "--warning");
    EXPECT_EQ(c.back()[1], "--title=Disc");
}

TEST_F(Pickers, KdialogWhenThereIsNoZenity) {
    install("kdialog");
    ::setenv("STUB_MODE", "pick", 1);
    ::setenv("STUB_ANSWER", "/saves/out.sav", 1);
    const char* patterns[] = {"*.sav"};
    char buf[256];
    EXPECT_EQ(launcher_try_pick_save_file("Save as", patterns, 1, "Saves", buf, sizeof buf), kPickPicked);
    EXPECT_STREQ(buf, "/saves/out.sav");
    const auto c = calls();
    ASSERT_EQ(c.size(), 1u);
    // Kdialog takes the start folder and then the filter, with the patterns before the "|" and the
    // name after it, the reverse of Zenity's order. The answer out.sav fits *.sav, so no warning
    // call follows.
    const std::vector<std::string> want = {"--title", "Save as", "--getsavefilename", ".", "*.sav|Saves"};
    EXPECT_EQ(c[0], want);
}

TEST_F(Pickers, NoDialogProgram) {
    ::setenv("PATH", (dir / "bin").c_str(), 1);
    // bin exists from SetUp but is empty, and it is the whole PATH.
    EXPECT_FALSE(launcher_native_file_picker_available());
    char buf[16] = "stale";
    EXPECT_EQ(launcher_try_pick_file("t", nullptr, 0, nullptr, buf, sizeof buf), kPickNoDialog);
    EXPECT_STREQ(buf, "");
}

TEST(PickerExtensions, Table) {
    const char* cue_bin[] = {"*.cue", "*.bin"};
    const char* star[] = {"*"};
    const char* any[] = {"", nullptr, "*.*"};
    // Only the part after the last dot is compared, so a.tar.gz counts as ".gz" and does not fit
    // "*.tar.gz".
    const char* double_dot[] = {"*.tar.gz"};
    // None of these has the form "*.ext": the star, the dot or the extension itself is missing.
    // They match nothing, yet the list still counts as a filter.
    const char* odd[] = {"cue", "*cue", "*."};
    struct Row {
        const char* path;
        const char* const* patterns;
        int count;
        bool ok;
    };
    // The rows also fix that letter case is ignored, that a dot in a folder name (/x.d/README) is
    // no extension, and that an empty list allows any path.
    const Row rows[] = {{"/x/Game.CUE", cue_bin, 2, true},   {"/x/game.iso", cue_bin, 2, false},
                        {"/x/README", cue_bin, 2, false},    {"/x/README", star, 1, true},
                        {"/x/README", any, 3, true},         {"/x/a.tar.gz", double_dot, 1, false},
                        {"/x.d/README", cue_bin, 2, false},  {"C:\\x\\game.bin", cue_bin, 2, true},
                        {"/x/game.cue", odd, 3, false},      {"/x/anything", nullptr, 0, true}};
    for (const Row& r : rows)
        EXPECT_EQ(launcher_picker_extension_allowed(r.path, r.patterns, r.count), r.ok) << r.path;
}

}  // namespace
