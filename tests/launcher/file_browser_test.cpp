// The launcher's own file browser without a window: where it opens, what
// it lists and in which order, what its confirm button accepts, and that a
// request's completion runs at most once. The dispatcher is driven against
// a stub dialog program first on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/model.h"
#include "launcher/ui/file_browser.h"

namespace {

namespace fs = std::filesystem;

// Sets or unsets an environment variable for one scope.
class EnvVar {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer hold once the variable changes. A null value unsets the variable, so a test
    // can hide what the surrounding environment has set.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    // Empty when the variable did not exist before. The destructor then unsets it, rather than
    // leaving it set to an empty text.
    std::optional<std::string> old_;
};

// Gives each test its own folder tree, with the process id in its name, and makes "work" inside it
// the current folder. The browser's state g_picker is global, so it is reset before and after each
// test; g_native_picker_failed is not reset here, and a test that raises it has to lower it
// itself.
class FileBrowser : public ::testing::Test {
protected:
    fs::path dir, old_cwd;
    std::unique_ptr<LauncherModel> model = std::make_unique<LauncherModel>();
    std::vector<std::string> picks;  // "(null)" for a cancel

    // The order matters: the current folder is saved before it changes, leftovers of an earlier
    // run with the same process id are removed before the tree is built, and "work" must exist
    // before it is entered.
    void SetUp() override {
        old_cwd = fs::current_path();
        dir = fs::temp_directory_path() / ("ziz_file_browser_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "games" / "sub");
        fs::create_directories(dir / "work");
        fs::current_path(dir / "work");
        g_picker = BuiltinPickerState{};
    }
    void TearDown() override {
        // Drops a request that is still open together with its completion, which holds a pointer
        // to this fixture and must not outlive it.
        g_picker = BuiltinPickerState{};
        // Leaves the tree before deleting it, so the process is not left in a removed folder for
        // the next test.
        fs::current_path(old_cwd);
        fs::remove_all(dir);
    }
    // The stream is a temporary, so the file is written and closed when the statement ends. The
    // parent folder must exist already; a failure is not reported here.
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    // Builds a request without a title or a start path; tests that need a start path set it
    // afterwards. The completion appends to picks, so the test can check how often it ran as well
    // as what it got.
    PickRequest request(int mode, std::vector<std::string> patterns = {}, std::string filter = "") {
        PickRequest r;
        r.mode = mode;
        r.patterns = std::move(patterns);
        r.filter = std::move(filter);
        r.on_pick = [this](const char* path) { picks.push_back(path ? path : "(null)"); };
        return r;
    }
    // Keeps the last part of each path and puts folders in brackets, so one comparison checks the
    // order, the names and which entries count as folders.
    std::vector<std::string> names(const std::vector<PickerEntry>& entries) {
        std::vector<std::string> out;
        for (const PickerEntry& e : entries)
            out.push_back((e.is_dir ? "[" : "") + fs::path(e.path).filename().string() + (e.is_dir ? "]" : ""));
        return out;
    }
};

TEST_F(FileBrowser, StartLocationInOrder) {
    const fs::path rom = dir / "games" / "Borvik.nes";
    touch(rom);
    const fs::path appimage = dir / "games" / "sub" / "App.AppImage";  // need not exist
    const std::string cwd = (dir / "work").string();
    struct Row {
        const char* what;
        std::string start;
        bool rom_set;
        const char* appimage;
        const char* home;
        int mode;
        std::string folder, file_name;
    };
    const std::string games = (dir / "games").string(), sub = (dir / "games" / "sub").string();
    // Each row makes the candidates ahead of the expected one missing or unset, in the order start
    // path, ROM, program's folder, home, current folder. In the fourth row "nope" does not exist
    // and the ROM is set, so the browser opens in "games" with the ROM's full path as the name.
    // The row for the program's folder sets HOME to "/", which exists, to show that the program's
    // folder goes first.
    const Row rows[] = {
        {"start file", rom.string(), false, nullptr, nullptr, kPickOpen, games, rom.string()},
        {"start file, folder mode", rom.string(), false, nullptr, nullptr, kPickFolder, games, ""},
        {"start folder", sub, true, nullptr, nullptr, kPickOpen, sub, ""},
        {"missing start, the ROM", (dir / "nope").string(), true, nullptr, nullptr, kPickSave, games, rom.string()},
        {"the program's folder", "", false, appimage.c_str(), "/", kPickOpen, sub, ""},
        {"home", "", false, "/no/such/dir/x", sub.c_str(), kPickOpen, sub, ""},
        {"home that is missing", "", false, nullptr, "/no/such/home", kPickOpen, cwd, ""},
        {"nothing", "", false, nullptr, nullptr, kPickOpen, cwd, ""},
    };
    for (const Row& r : rows) {
        // Both variables last for one pass of the loop, and a null entry unsets the real one, so
        // neither the machine's HOME nor the previous row can decide the result.
        EnvVar a("PLINTH_APPIMAGE_PATH", r.appimage), h("HOME", r.home);
        *model = LauncherModel{};
        model->rom_set = r.rom_set;
        // The path is filled in for every row, even with rom_set false. The later rows thus show
        // that a path alone does not count as a chosen ROM.
        std::snprintf(model->rom_path, sizeof model->rom_path, "%s", rom.c_str());
        PickRequest q = request(r.mode);
        q.start_path = r.start;
        open_builtin_picker(model.get(), std::move(q));
        EXPECT_TRUE(g_picker.open);
        EXPECT_TRUE(g_picker.focus_name);
        EXPECT_EQ(g_picker.folder, r.folder) << r.what;
        EXPECT_EQ(g_picker.file_name, r.file_name) << r.what;
    }
    const char* const titles[] = {"Select file", "Save file", "Select folder"};
    // The mode constants are used as indexes here: 0 is open, 1 is save and 2 is folder. The
    // requests carry no title, so the browser supplies one for the mode, and it opens without a
    // model.
    for (int mode = 0; mode < 3; ++mode) {
        open_builtin_picker(nullptr, request(mode));
        EXPECT_STREQ(g_picker.title, titles[mode]);
    }
}

TEST_F(FileBrowser, ListsFoldersFirstThenMatchingFilesByName) {
    const fs::path g = dir / "games";
    for (const char* f : {"b.nes", "a.NES", "c.nes.bak", "Banana.nes", "apple.nes", "abc.nes", "ab.nes", "notes.txt"})
        touch(g / f);
    fs::create_directories(g / "Zoo");
    fs::create_directories(g / "alpha");
    fs::create_directory_symlink(g / "sub", g / "link");          // a folder through a link
    fs::create_symlink(g / "b.nes", g / "linked.nes");            // a file through a link
    fs::create_symlink(g / "missing.nes", g / "dangling.nes");    // no type: skipped
    ASSERT_EQ(::mkfifo((g / "pipe.nes").c_str(), 0600), 0);       // any other entry that matches

    open_builtin_picker(nullptr, request(kPickOpen, {"*.nes"}));
    // Opening chooses a start folder of its own, so the test writes the wanted one afterwards. The
    // listing reads g_picker.folder when it is called, and no further step is needed.
    std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", g.c_str());
    // Case is ignored, so "alpha" precedes "Zoo", and names compare byte by byte: "ab.nes" comes
    // before "abc.nes" because '.' sorts below 'c', and "b.nes" before "Banana.nes" because '.'
    // sorts below 'a'.
    EXPECT_EQ(names(builtin_picker_list()),
              (std::vector<std::string>{"[alpha]", "[link]", "[sub]", "[Zoo]", "a.NES", "ab.nes", "abc.nes",
                                        "apple.nes", "b.nes", "Banana.nes", "linked.nes", "pipe.nes"}));

    open_builtin_picker(nullptr, request(kPickFolder, {"*.nes"}));
    std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", g.c_str());
    EXPECT_EQ(names(builtin_picker_list()), (std::vector<std::string>{"[alpha]", "[link]", "[sub]", "[Zoo]"}));

    // Patterns: any case, "*" forms, an exact name; none lists everything.
    struct Row {
        std::vector<std::string> patterns;
        const char* name;
        bool match;
    };
    const Row rows[] = {{{"*.nes"}, "Game.NES", true},    {{"*.nes"}, "c.nes.bak", false},
                        {{"*.fds", "*.nes"}, "x.nes", true}, {{"README"}, "readme", true},
                        {{"*.*"}, "noext", true},          {{""}, "anything", true},
                        {{}, "anything", true},            {{"*.nes"}, "nes", false}};
    for (const Row& r : rows) {
        g_picker.patterns = r.patterns;
        // Only the name is tested, not the disk: "Game.NES" was never created and still matches.
        // The patterns come from g_picker, which is why the loop replaces them there.
        EXPECT_EQ(builtin_picker_matches((g / r.name).c_str()), r.match) << r.name;
    }

    // A folder that cannot be listed: no entries and one message.
    std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", (g / "nope").c_str());
    EXPECT_TRUE(builtin_picker_list().empty());
    EXPECT_STREQ(g_picker.message, "Unable to open this folder.");
    builtin_picker_folder_entered();
    EXPECT_STREQ(g_picker.message, "That folder does not exist or cannot be opened.");
}

TEST_F(FileBrowser, ComparatorPutsFoldersFirstAndShorterPrefixesFirst) {
    struct Row {
        PickerEntry a, b;
        bool before;
    };
    // The last part of the path decides, not the whole path: by whole paths "/a/" would come
    // before "/b/" and the fifth row would be true. That row also needs bytes compared as
    // unsigned, since 0xc3 as a signed char is negative and would sort before 'z'. Equal names
    // answer false, as a sort's comparison must.
    const Row rows[] = {
        {{"/x/zzz", true}, {"/x/aaa", false}, true},  {{"/x/apple", false}, {"/x/Banana", false}, true},
        {{"/x/ab", false}, {"/x/abc", false}, true},  {{"/x/ABC", false}, {"/x/ab", false}, false},
        {{"/a/\xc3\xa9", false}, {"/b/z", false}, false},  // bytes above 0x7f after the letters
        {{"/x/same", false}, {"/y/SAME", false}, false},
    };
    for (const Row& r : rows) EXPECT_EQ(picker_entry_before(r.a, r.b), r.before) << r.a.path << " " << r.b.path;
}

TEST_F(FileBrowser, ConfirmOpenAndFolderModes) {
    touch(dir / "games" / "Borvik.nes");
    touch(dir / "games" / "notes.txt");
    touch(dir / "work" / "here.nes");
    open_builtin_picker(nullptr, request(kPickOpen, {"*.nes"}, "NES ROM"));
    std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", (dir / "games").c_str());
    std::string path;
    struct Row {
        std::string typed;
        bool ok;
    };
    // A typed name is taken as it stands: relative to the working folder,
    // not to the listed one.
    const Row rows[] = {{"Borvik.nes", false},
                        {"here.nes", true},
                        {(dir / "games" / "Borvik.nes").string(), true},
                        {(dir / "games" / "notes.txt").string(), false},
                        {(dir / "games").string(), false},
                        {"", false}};
    for (const Row& r : rows) {
        std::snprintf(g_picker.file_name, sizeof g_picker.file_name, "%s", r.typed.c_str());
        // Cleared for each row, so a message left by the row before cannot pass for this one's,
        // and an accepted name is seen to leave none.
        g_picker.message[0] = '\0';
        EXPECT_EQ(builtin_picker_confirm(&path), r.ok) << r.typed;
        EXPECT_STREQ(g_picker.message, r.ok ? "" : "Select an existing file matching: NES ROM") << r.typed;
        if (r.ok) {
            EXPECT_EQ(path, r.typed);
        }
    }
    // With no filter text to quote, the refusal falls back to a general wording. The name is
    // emptied as well, so that the confirm is refused.
    g_picker.filter.clear();
    g_picker.file_name[0] = '\0';
    EXPECT_FALSE(builtin_picker_confirm(&path));
    EXPECT_STREQ(g_picker.message, "Select an existing file of the right type.");
    EXPECT_STREQ(builtin_picker_confirm_label(), "Use selected file");

    // Clicking a file names it and clears the message; a folder is entered.
    builtin_picker_choose({(dir / "games" / "Borvik.nes").string(), false});
    EXPECT_STREQ(g_picker.message, "");
    // Succeeds although the bare "Borvik.nes" was refused above, because choosing an entry stores
    // its full path as the name.
    EXPECT_TRUE(builtin_picker_confirm(&path));
    builtin_picker_choose({(dir / "games" / "sub").string(), true});
    EXPECT_EQ(g_picker.folder, (dir / "games" / "sub").string());
    EXPECT_STREQ(g_picker.file_name, "");
    builtin_picker_up();
    EXPECT_EQ(g_picker.folder, (dir / "games").string());

    open_builtin_picker(nullptr, request(kPickFolder));
    EXPECT_STREQ(builtin_picker_confirm_label(), "Use this folder");
    // The folder is checked when it is confirmed, not just when it is opened, so one that is not
    // there is refused at that point.
    std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", (dir / "gone").c_str());
    EXPECT_FALSE(builtin_picker_confirm(&path));
    EXPECT_STREQ(g_picker.message, "Open an existing folder first.");
    std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", (dir / "games").c_str());
    EXPECT_TRUE(builtin_picker_confirm(&path));
    EXPECT_EQ(path, (dir / "games").string());
}

TEST_F(FileBrowser, SaveJoinsRelativeNamesAndAsksTwiceBeforeOverwriting) {
    touch(dir / "games" / "old.sav");
    open_builtin_picker(nullptr, request(kPickSave));
    std::snprintf(g_picker.folder, sizeof g_picker.folder, "%s", (dir / "games").c_str());
    std::string path;
    struct Row {
        std::string typed;
        bool ok;
        std::string result_or_message;
    };
    // Unlike open mode, a relative name is joined to the listed folder: "sub/new.sav" with "games"
    // listed gives "games/sub/new.sav". An absolute path stays as typed. The target folder must
    // exist but the file need not, and "sub/" is refused because no file name follows the slash.
    const Row rows[] = {
        {"", false, "Type a file name to save as."},
        {"sub/", false, "Type a file name to save as."},
        {"new.sav", true, (dir / "games" / "new.sav").string()},
        {"sub/new.sav", true, (dir / "games" / "sub" / "new.sav").string()},
        {(dir / "work" / "abs.sav").string(), true, (dir / "work" / "abs.sav").string()},
        {"nowhere/new.sav", false, "That folder does not exist."},
    };
    for (const Row& r : rows) {
        std::snprintf(g_picker.file_name, sizeof g_picker.file_name, "%s", r.typed.c_str());
        EXPECT_EQ(builtin_picker_confirm(&path), r.ok) << r.typed;
        EXPECT_EQ(r.ok ? path : std::string(g_picker.message), r.result_or_message) << r.typed;
    }

    std::snprintf(g_picker.file_name, sizeof g_picker.file_name, "old.sav");
    EXPECT_STREQ(builtin_picker_confirm_label(), "Save here");
    // The first confirm on an existing file refuses and remembers that it asked, which changes the
    // button's label; a second one with nothing edited in between goes through.
    EXPECT_FALSE(builtin_picker_confirm(&path));
    EXPECT_STREQ(g_picker.message, "That file already exists. Press Overwrite to replace it.");
    EXPECT_STREQ(builtin_picker_confirm_label(), "Overwrite");
    builtin_picker_name_edited();  // editing the name asks again
    EXPECT_FALSE(builtin_picker_confirm(&path));
    EXPECT_TRUE(builtin_picker_confirm(&path));
    EXPECT_EQ(path, (dir / "games" / "old.sav").string());
}

TEST_F(FileBrowser, CompletionRunsAtMostOnce) {
    open_builtin_picker(nullptr, request(kPickOpen));
    // A second request replaces the first, whose completion is dropped.
    PickRequest second = request(kPickOpen);
    // The prefix tells the two completions apart: had the replaced request run too, picks would
    // hold a path without it.
    second.on_pick = [this](const char* path) { picks.push_back(std::string("second:") + (path ? path : "(null)")); };
    open_builtin_picker(nullptr, std::move(second));
    builtin_picker_finish("/x.nes");
    builtin_picker_finish("/y.nes");  // closed: nothing left to call
    EXPECT_EQ(picks, (std::vector<std::string>{"second:/x.nes"}));
    EXPECT_FALSE(g_picker.open);

    // A completion may open the next browser: it finds a fresh state.
    PickRequest chained = request(kPickOpen);
    // Opens a browser from inside builtin_picker_finish. This works only if the finished request
    // is closed before its completion is called; closing it afterwards would wipe out the new one,
    // and the checks below would find the browser shut.
    chained.on_pick = [this](const char*) {
        picks.push_back("chained");
        open_builtin_picker(nullptr, request(kPickFolder));
    };
    open_builtin_picker(nullptr, std::move(chained));
    builtin_picker_finish(nullptr);
    EXPECT_TRUE(g_picker.open);
    EXPECT_EQ(g_picker.mode, kPickFolder);
    builtin_picker_finish(nullptr);
    EXPECT_EQ(picks, (std::vector<std::string>{"second:/x.nes", "chained", "(null)"}));
}

// The dispatcher: a desktop answer completes at once; with no dialog
// program, or one that fails, the request moves into the browser.
TEST_F(FileBrowser, DesktopDialogFirstThenTheBrowser) {
    const fs::path stub = dir / "bin" / "zenity";
    // The stream closes at the end of the statement, before the script is run; a program file
    // still open for writing cannot be executed. The shell is named by its full path because PATH
    // will hold nothing but "bin".
    std::ofstream(stub) << "#!/bin/sh\n"
                           "case \"$STUB_MODE\" in\n"
                           "  pick) printf '%s\\n' \"$STUB_ANSWER\"; exit 0;;\n"
                           "  cancel) exit 1;;\n"
                           "  *) exit 5;;\n"
                           "esac\n";
    ::chmod(stub.c_str(), 0755);
    const fs::path rom = dir / "games" / "Borvik.nes";
    touch(rom);
    // Replaces PATH instead of adding to it, so a dialog program installed on the machine is never
    // found, and removing the stub later leaves none at all.
    EnvVar path_var("PATH", (dir / "bin").c_str());
    const char* const nes[] = {"*.nes"};

    {
        // Exit status 1 counts as the user's cancel: the completion of ui_pick_file gets null, the
        // ROM request keeps its path, and the browser stays closed.
        EnvVar mode("STUB_MODE", "cancel");
        std::strcpy(model->rom_path, "/kept.nes");
        request_rom_picker(model.get(), "Load", nes, 1, "NES ROM", false);
        EXPECT_STREQ(model->rom_path, "/kept.nes") << "a cancel changes nothing";
        EXPECT_FALSE(g_picker.open);
        ui_pick_file(model.get(), "t", {"*.nes"}, nullptr, [this](const char* p) { picks.push_back(p ? p : "(null)"); });
        EXPECT_EQ(picks, (std::vector<std::string>{"(null)"}));
    }
    {
        EnvVar mode("STUB_MODE", "pick"), answer("STUB_ANSWER", rom.c_str());
        request_rom_picker(model.get(), "Load", nes, 1, "NES ROM", false);
        // The stub prints a newline after the path, so equality here also shows that the newline
        // is stripped from the answer.
        EXPECT_STREQ(model->rom_path, rom.c_str());
        EXPECT_FALSE(g_native_picker_failed);
    }
    {
        // Status 5 is neither a pick nor a cancel, so the request moves into the browser and the
        // failure flag is raised. Its completion is now waiting and has not run.
        EnvVar mode("STUB_MODE", "fail");
        ui_pick_folder(model.get(), "Music", [this](const char* p) { picks.push_back(p ? p : "(null)"); });
        EXPECT_TRUE(g_picker.open);
        EXPECT_STREQ(g_picker.title, "Music");
        EXPECT_TRUE(g_native_picker_failed);
        // Lowered by hand, so that the check after the stub is removed is not answered by this
        // failure.
        g_native_picker_failed = false;
    }
    fs::remove(stub);
    request_rom_picker(model.get(), "Load Borvik Quarlen ROM", nes, 1, "NES ROM", false);
    EXPECT_TRUE(g_picker.open);
    EXPECT_FALSE(g_native_picker_failed) << "no dialog program is not a failure";
    EXPECT_STREQ(g_picker.title, "Load Borvik Quarlen ROM");
    EXPECT_EQ(g_picker.folder, (dir / "games").string()) << "starts beside the chosen ROM";
    EXPECT_EQ(g_picker.patterns, (std::vector<std::string>{"*.nes"}));
    std::string chosen;
    // Nothing has been typed: the ROM picked earlier is the start path, so its full path is
    // already the name and the confirm accepts it.
    ASSERT_TRUE(builtin_picker_confirm(&chosen));
    builtin_picker_finish(chosen.c_str());
    EXPECT_STREQ(model->rom_path, rom.c_str());
    // The one entry is the cancel from the first block.
    EXPECT_EQ(picks.size(), 1u) << "the folder request's completion was dropped when the ROM request replaced it";
}

}  // namespace
