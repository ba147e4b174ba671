/*
 * Checks that a save either replaces the whole target file or leaves the old one as it was. Each
 * test starts in an empty folder, calls save_atomic and then looks at the return value, the
 * target's bytes and the list of names left in the folder. The failure cases fill up the temporary
 * names, block the rename or cut the write short. The remaining ones follow symbolic links and
 * compare file permissions.
 */
#include "files/save_atomic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class SaveAtomicTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("ziz_save_atomic_" + std::to_string(::getpid()) + "_" + info->name());
        // Clears what an earlier process with the same id may have left, since several tests
        // compare the full list of names.
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "game.sav";
    }
    void TearDown() override { fs::remove_all(dir); }

    static void put(const fs::path& p, const std::string& text) {
        std::ofstream out(p, std::ios::binary);
        out << text;
    }
    static std::string get(const fs::path& p) {
        std::vector<uint8_t> bytes = ziztest::read_file(p);
        return std::string(bytes.begin(), bytes.end());
    }
    // Must match the names save_atomic tries: target, process id and a counter from 0. If the two
    // differ, the tests that occupy these names no longer collide with anything.
    std::string temp_name(unsigned n) const {
        return target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    }
    // File names in the test folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
    fs::path target;
};

TEST_F(SaveAtomicTest, CreatesAndReplacesFile) {
    const std::string first(5000, 'x');
    ASSERT_EQ(save_atomic(target.c_str(), first.data(), first.size()), 1);
    EXPECT_EQ(get(target), first);

    // The second text is shorter than the first, so leftover bytes of the 5000 would show in the
    // comparison.
    const std::string second = "short";
    ASSERT_EQ(save_atomic(target.c_str(), second.data(), second.size()), 1);
    EXPECT_EQ(get(target), second);
    EXPECT_EQ(entries(), std::vector<std::string>{"game.sav"});
}

TEST_F(SaveAtomicTest, ZeroBytesGiveEmptyFile) {
    put(target, "old contents");
    // A null pointer is accepted when the size is 0, and the old contents still go.
    ASSERT_EQ(save_atomic(target.c_str(), nullptr, 0), 1);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(SaveAtomicTest, SkipsTemporaryNamesInUse) {
    put(target, "old");
    // Counters 0 to 2 are taken, so the save has to move on to a later one and must not touch
    // these files. Afterwards the folder holds the three of them and the target.
    for (unsigned n = 0; n < 3; ++n) put(temp_name(n), "busy");
    ASSERT_EQ(save_atomic(target.c_str(), "new", 3), 1);
    EXPECT_EQ(get(target), "new");
    for (unsigned n = 0; n < 3; ++n) EXPECT_EQ(get(temp_name(n)), "busy") << n;
    EXPECT_EQ(entries().size(), 4u);
}

TEST_F(SaveAtomicTest, FailsWhenAllTemporaryNamesExist) {
    put(target, "old");
    // Occupies counters 0 to 99, after which save_atomic gives up. The count of 101 below is these
    // files plus the untouched target.
    for (unsigned n = 0; n < 100; ++n) put(temp_name(n), "busy");
    EXPECT_EQ(save_atomic(target.c_str(), "new", 3), 0);
    EXPECT_EQ(get(target), "old");
    EXPECT_EQ(entries().size(), 101u);
}

TEST_F(SaveAtomicTest, FailsAtOnceInMissingFolder) {
    const fs::path missing = dir / "nowhere" / "game.sav";
    EXPECT_EQ(save_atomic(missing.c_str(), "new", 3), 0);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(SaveAtomicTest, FailedRenameRemovesTemporaryFile) {
    // A non-empty folder at the target path cannot be renamed over.
    fs::create_directory(target);
    // The file inside makes the folder non-empty; a rename onto a folder fails and its contents
    // must survive.
    put(target / "inside", "keep");
    EXPECT_EQ(save_atomic(target.c_str(), "new", 3), 0);
    EXPECT_EQ(get(target / "inside"), "keep");
    EXPECT_EQ(entries(), std::vector<std::string>{"game.sav"});
}

TEST_F(SaveAtomicTest, FailedWriteKeepsOldFile) {
    put(target, "old");
    // A file size limit makes the write come up short after the temporary
    // file exists.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard
    // limit again.
    rlimit small = saved;
    small.rlim_cur = 16;
    // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit returns
    // an error or a short count that save_atomic can handle.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big(4096, 'n');
    const int result = save_atomic(target.c_str(), big.data(), big.size());
    // The limit and the handler are restored before any check, so that whatever the test program
    // writes from here on is not cut at 16 bytes.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(get(target), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"game.sav"});
}

TEST_F(SaveAtomicTest, LinksReplaceTheirTargetInItsFolder) {
    fs::create_directory(dir / "real");
    // The order of the rows matters: the link to a link goes through rel.sav, which the first row
    // creates, and overwrites the file that row wrote. The dangling link points to c.sav, which
    // does not exist until the save creates it.
    struct Case {
        const char* what;
        fs::path link;
        fs::path link_text;  // what the link holds
        fs::path file;       // where the bytes must land
    } cases[] = {
        {"relative link", dir / "rel.sav", "real/a.sav", dir / "real" / "a.sav"},
        {"absolute link", dir / "abs.sav", dir / "real" / "b.sav", dir / "real" / "b.sav"},
        {"link to a link", dir / "chain.sav", "rel.sav", dir / "real" / "a.sav"},
        {"dangling link", dir / "new.sav", "real/c.sav", dir / "real" / "c.sav"},
    };
    put(dir / "real" / "a.sav", "old a");
    put(dir / "real" / "b.sav", "old b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_symlink(c.link_text, c.link);
        ASSERT_EQ(save_atomic(c.link.c_str(), c.what, std::strlen(c.what)), 1);
        EXPECT_TRUE(fs::is_symlink(c.link)) << "the link itself stays";
        EXPECT_EQ(get(c.file), c.what);
    }
    // The temporary files lived beside the targets and are gone.
    for (const auto& e : fs::directory_iterator(dir / "real"))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();

    // Two links that point at each other never lead to a file, so following them has to end in a
    // failure.
    fs::create_symlink("loop2.sav", dir / "loop1.sav");
    fs::create_symlink("loop1.sav", dir / "loop2.sav");
    EXPECT_EQ(save_atomic((dir / "loop1.sav").c_str(), "x", 1), 0);
}

TEST_F(SaveAtomicTest, KeepsThePermissionsOfTheFileItReplaces) {
    // A temporary file created with one fixed mode would fail at least two of these three rows, so
    // the mode has to come from the old file.
    for (const fs::perms mode : {fs::perms(0644), fs::perms(0640), fs::perms(0600)}) {
        put(target, "old");
        fs::permissions(target, mode);
        ASSERT_EQ(save_atomic(target.c_str(), "new", 3), 1);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, mode);
    }
    // With the old file gone there is no mode to copy, and the default of 0600 applies.
    fs::remove(target);
    ASSERT_EQ(save_atomic(target.c_str(), "new", 3), 1);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0600)) << "a new save is the owner's";
}

}  // namespace
