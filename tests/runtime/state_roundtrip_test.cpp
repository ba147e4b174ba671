// The runner's --save-state and --load-state: a run resumed from a state
// saved after frame 99 prints the same hash lines from frame 100 on as a
// run that never stopped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cart/hw_cart.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Returns an empty string when the file cannot be opened, so a missing log shows up as a failed
// comparison.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the runner through the shell, with both of its output streams going to the file out. The
// result is that of std::system, where 0 means success. Paths inside args must bring their own
// quotes, as a ROM or temporary path may contain spaces.
int run(const std::string& args, const fs::path& out) {
    const std::string cmd = std::string("\"") + ZIZ_RUNNER + "\" " + args + " >\"" + out.string() + "\" 2>&1";
    return std::system(cmd.c_str());
}

class StateRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(StateRoundTrip, ResumedRunMatchesUninterruptedRun) {
    ZIZ_REQUIRE_ROMS(roms);
    const fs::path rom = roms / GetParam();
    const std::vector<uint8_t> image = ziztest::read_file(rom);
    if (image.empty()) GTEST_SKIP() << rom << " is missing; skipping";
    // Loaded in this process only to learn whether the board is supported; the runs below are
    // processes of their own and share nothing with it.
    if (!ziz_load_ines(image.data(), image.size()))
        GTEST_SKIP() << rom << ": this build's loader does not take its board yet; skipping";

    // Unique per process: other builds may run this test at the same time.
    const fs::path dir = fs::path(testing::TempDir()) / ("roundtrip_" + fs::path(GetParam()).stem().string() + "_" +
                                                         std::to_string(static_cast<long>(getpid())));
    fs::create_directories(dir);
    const std::string r = "\"" + rom.string() + "\"";
    const fs::path state = dir / "s.cyc";
    ASSERT_EQ(run(r + " --frames 130 --hash-out \"" + (dir / "full.txt").string() + "\"", dir / "full.log"), 0);
    // Frames count from 0, so 100 of them end with frame 99, the one after which the state is
    // saved.
    ASSERT_EQ(run(r + " --frames 100 --hash-out \"" + (dir / "first.txt").string() + "\" --save-state 99:\"" +
                      state.string() + "\"",
                  dir / "save.log"),
              0)
        << read_text(dir / "save.log");
    EXPECT_NE(read_text(dir / "save.log").find("state: saved " + state.string() + " after frame 99\n"),
              std::string::npos);
    ASSERT_EQ(run(r + " --frames 130 --load-state \"" + state.string() + "\" --hash-out \"" +
                      (dir / "resumed.txt").string() + "\"",
                  dir / "load.log"),
              0)
        << read_text(dir / "load.log");
    EXPECT_NE(read_text(dir / "load.log").find("state: loaded " + state.string() + ", continuing at frame 100\n"),
              std::string::npos);

    const std::vector<std::string> full = ziztest::hash_lines_from(dir / "full.txt", 100);
    // Frames 100 to 129 are 30 lines. The count guards against two empty lists comparing equal.
    ASSERT_EQ(full.size(), 30u);
    // The resumed file is read from frame 0, so a line printed for a frame before 100 would make
    // the lists differ.
    EXPECT_EQ(ziztest::hash_lines_from(dir / "resumed.txt", 0), full);
    // A failed ASSERT returns before this point and leaves the logs in place to be read.
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Roms, StateRoundTrip,
                         testing::Values("accuracycoin/AccuracyCoin.nes", "programs/nes15-NTSC.nes",
                                         "programs/high-hopes.nes"),
                         [](const testing::TestParamInfo<const char*>& i) {
                             std::string n = fs::path(i.param).stem().string();
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // nes15-NTSC becomes nes15_NTSC. The cast is needed because isalnum
                             // is undefined for negative char values.
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
