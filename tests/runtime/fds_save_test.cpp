// Disk saves in-process: when a changed disk is flushed, and the flush that
// cannot hold every changed side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cart/fds.h"
#include "runtime/fds_save.h"
#include "support/fds_image.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace ziztest;

namespace {

// Builds a raw disk image in memory, changes chosen sides and checks when the save file appears
// and which status is reported. Each test calls load, then fds_save_open with the same image and
// options, then change, and ends in a flush. The open save lives outside the fixture, so TearDown
// resets it to keep tests apart.
class FdsSave : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs apart. A d.sav left by an earlier
        // process with the same id would break the checks that no file exists, hence the
        // remove_all.
        dir_ = fs::temp_directory_path() / ("ziz_fdssave_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ziz_fds_default_options(&options_);
    }
    void TearDown() override {
        fds_save_reset();
        fs::remove_all(dir_);
    }
    // A raw image of `sides` copies of side A of the disk program.
    void load(uint32_t sides) {
        const FdsImageSpec spec = fds_program_spec(FdsFormat::Raw, 0);
        const std::vector<uint8_t> side = fds_side_data(spec, spec.sides[0]);
        image_.clear();
        for (uint32_t i = 0; i < sides; ++i) image_.insert(image_.end(), side.begin(), side.end());
        const std::vector<uint8_t>& bios = fds_standin_bios();
        ASSERT_TRUE(ziz_load_fds(bios.data(), bios.size(), image_.data(), image_.size(), &options_));
        ASSERT_EQ(ziz_fds_side_count(), sides);
    }
    // Flips all bits of the middle byte, so the new stream is sure to differ from the old. The
    // side must have a non-empty stream.
    void change(uint32_t side) {
        uint32_t length = 0;
        const uint8_t* stream = ziz_fds_side_stream(side, &length);
        std::vector<uint8_t> edited(stream, stream + length);
        edited[length / 2] ^= 0xFF;
        ASSERT_TRUE(ziz_fds_set_side_stream(side, edited.data(), length));
    }

    fs::path dir_;
    std::vector<uint8_t> image_;
    ZizFdsOptions options_;
};

TEST_F(FdsSave, StillMotorFlushesAfterSixtyFrames) {
    load(2);
    const std::string path = (dir_ / "d.sav").string();
    ASSERT_EQ(fds_save_open(path.c_str(), nullptr, nullptr, image_.data(), image_.size(), &options_), 1);
    EXPECT_STREQ(ziz_host_disk_save_status(), "NO SAVE YET");
    // Frame 0 is reported before the change, so frames 1 to 59 are the wait and 60 is the first
    // that may write.
    fds_save_frame(0);
    change(1);
    for (long f = 1; f < 60; ++f) {
        fds_save_frame(f);
        ASSERT_FALSE(fs::exists(path)) << "frame " << f;
    }
    EXPECT_STREQ(ziz_host_disk_save_status(), "UNSAVED");
    fds_save_frame(60);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_STREQ(ziz_host_disk_save_status(), "SAVED F60");
    // A flush with no pending change also returns 1, so 1 alone does not prove that a file was
    // written.
    EXPECT_EQ(fds_save_flush(kFdsFlushExit), 1) << "nothing left to write";
}

TEST_F(FdsSave, AFlushThatCannotHoldEveryChangedSideWritesNothing) {
    // Side indices are one byte in the file: a change on side 256 cannot be
    // stored, so nothing is (never a save missing a side).
    load(257);
    const std::string path = (dir_ / "d.sav").string();
    ASSERT_EQ(fds_save_open(path.c_str(), nullptr, nullptr, image_.data(), image_.size(), &options_), 1);
    // Side 3 could be stored by itself; with it changed too, a partial save would leave a file and
    // be caught.
    change(3);
    change(256);
    EXPECT_EQ(fds_save_flush(kFdsFlushExit), 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_STREQ(ziz_host_disk_save_status(), "SAVE FAILED F0");

    // Side 255 still fits.
    load(257);
    ASSERT_EQ(fds_save_open(path.c_str(), nullptr, nullptr, image_.data(), image_.size(), &options_), 1);
    change(3);
    change(255);
    EXPECT_EQ(fds_save_flush(kFdsFlushExit), 1);
    const std::vector<uint8_t> file = read_file(path);
    // Fatal because the next line indexes the file; byte 35 reads 2 for the two changed sides.
    ASSERT_GT(file.size(), 40u);
    EXPECT_EQ(file[35], 2);
}

}  // namespace
