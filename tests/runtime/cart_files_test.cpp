// Describing an image without loading it, default save paths, path
// distinctness, and battery save load and write.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cart/hw_cart.h"
#include "machine/machine.h"
#include "runtime/cart_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Checks cartridge descriptions against images built in memory, the save path helpers against the
// real file system, and battery saves against storage slot 0 of the loaded board. The fixtures
// build on each other: TempDir gives a test an empty folder, and BatterySave adds a loaded image
// with battery storage and records the slot's size. The loaded cartridge is shared by the whole
// process, so a test that touches storage loads its own image first and only then asks for sizes
// or contents.
fs::path exe_folder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class TempDir : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the test name
        // separates the tests of one run. The suite name is not part of it.
        dir_ = fs::temp_directory_path() / ("ziz_rt_" + std::to_string(::getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early can leave its folder behind and process ids come round again, so
        // old contents go before the test starts.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST(CartImage, DescribesWithoutLoading) {
    ziztest::InesSpec spec;
    spec.prg_16k = 2;
    spec.flags6 = 0x01 | 0x04;  // vertical, trainer
    spec.mapper = 2;
    const std::vector<uint8_t> img = ziztest::make_ines(spec);
    ZizCartMeta m{};
    ASSERT_TRUE(nes_cart_image(img.data(), img.size(), &m));
    EXPECT_EQ(m.prg_rom_size, 32768u);
    EXPECT_EQ(m.chr_rom_size, 8192u);
    EXPECT_EQ(m.mapper, 2);
    EXPECT_EQ(m.vertical, 1);
    EXPECT_EQ(m.trainer, 1);
    // The offset where PRG data begins: 16 header bytes plus the 512-byte trainer make 528.
    EXPECT_EQ(m.header_len, 528u);
    EXPECT_EQ(m.console, 0);

    // The sizes promised by the header must be present in full. The next call stops one byte short
    // of the 16-byte header itself.
    EXPECT_FALSE(nes_cart_image(img.data(), img.size() - 1, &m)) << "one byte short";
    EXPECT_FALSE(nes_cart_image(img.data(), 15, &m));
    EXPECT_FALSE(nes_cart_image(nullptr, 0, &m));
}

TEST(CartImage, KeepsTheConsoleTypeThatTheLoaderRefuses) {
    ziztest::InesSpec spec;
    spec.flags7 = 0x08 | 0x01;  // NES 2.0, Vs. System
    const std::vector<uint8_t> img = ziztest::make_ines(spec);
    ZizCartMeta m{};
    // Describing succeeds on a console type that loading turns down, so a caller can still tell
    // which console the image is for.
    ASSERT_TRUE(nes_cart_image(img.data(), img.size(), &m));
    EXPECT_EQ(m.nes2, 1);
    EXPECT_EQ(m.console, 1);
    EXPECT_FALSE(ziz_load_ines(img.data(), img.size()));
}

TEST(DefaultSavePath, SavesFolderBesideTheProgram) {
    const fs::path saves = exe_folder() / "saves";
    struct Row {
        const char* image;
        const char* ext;
        const char* file;
    };
    // Both slash styles end a folder name, on this system too. A dot in a folder name such as v1.2
    // is no extension, and only the last extension is replaced, so quest.tar.nes gives
    // quest.tar.sav.
    for (const Row& r : {Row{"quest", "sav", "quest.sav"}, Row{"C:\\games\\quest.fds", "fdssave", "quest.fdssave"},
                         Row{"/roms/v1.2/quest", "sav", "quest.sav"}, Row{"roms/quest.tar.nes", "sav", "quest.tar.sav"}}) {
        char out[kZizSavePathSize];
        ASSERT_TRUE(default_save_path(r.image, r.ext, out, sizeof out)) << r.image;
        EXPECT_EQ(std::string(out), (saves / r.file).string()) << r.image;
    }
    EXPECT_TRUE(fs::is_directory(saves));
    // The file name quest.sav alone needs ten bytes with its terminator. A path that does not fit
    // is refused, not cut, since a cut path would name another file.
    char small[8];
    EXPECT_FALSE(default_save_path("quest", "sav", small, sizeof small));
}

TEST_F(TempDir, SavePathsNamingOneFileAreNotDistinct) {
    write_bytes(dir_ / "Game.sav", {1});
    // The folder has to exist for the sub/.. spelling below to lead back to the same file.
    fs::create_directories(dir_ / "sub");
    const std::string game = (dir_ / "Game.sav").string();
    const std::string relative = fs::relative(dir_ / "Game.sav", fs::current_path()).string();
    const std::string fresh = (dir_ / "new.sav").string();
    struct Row {
        std::string a, b;
        bool distinct;
    };
    // Names differing only in case count as one file, even where the file system tells them apart.
    // The fresh row names a file that does not exist yet, so looking up existing files is not
    // enough to decide it.
    for (const Row& r : {Row{game, (dir_ / "game.SAV").string(), false}, Row{game, relative, false},
                         Row{game, (dir_ / "sub" / ".." / "Game.sav").string(), false},
                         Row{fresh, (dir_ / "." / "NEW.sav").string(), false},
                         Row{game, fresh, true}, Row{(dir_ / "a.sav").string(), (dir_ / "b.sav").string(), true}}) {
        EXPECT_EQ(save_paths_distinct(r.a.c_str(), r.b.c_str()), r.distinct) << r.a << " | " << r.b;
    }
    // A null path means no save file, which cannot collide with another.
    EXPECT_TRUE(save_paths_distinct(nullptr, game.c_str()));
    EXPECT_TRUE(save_paths_distinct(game.c_str(), nullptr));
}

class BatterySave : public TempDir {
protected:
    void SetUp() override {
        // Must come first: it sets dir_, from which path_ is built below.
        TempDir::SetUp();
        ziztest::InesSpec spec;
        spec.flags6 = 0x02;   // battery
        spec.flags7 = 0x08;   // NES 2.0
        // The high four bits hold a shift count for nonvolatile RAM: 64 << 7 = 8192 bytes.
        spec.byte10 = 0x70;   // 8 KB PRG-NVRAM
        const std::vector<uint8_t> img = ziztest::make_ines(spec);
        ASSERT_TRUE(ziz_load_ines(img.data(), img.size()));
        size_ = ziz_nvram_size(0);
        ASSERT_GT(size_, 0u);
        path_ = (dir_ / "quest.sav").string();
    }
    // Copies the slot out, so a test can compare its contents before and after a call.
    std::vector<uint8_t> slot() {
        std::vector<uint8_t> v(size_);
        EXPECT_TRUE(ziz_nvram_export(0, v.data(), v.size()));
        return v;
    }
    std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
        std::vector<uint8_t> v(n);
        // The step 7 is odd, so 256 neighbouring bytes all differ and data shifted by less than
        // that shows up. Seed 9 starts 9, 16, 23.
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
        return v;
    }
    size_t size_ = 0;
    std::string path_;
};

TEST_F(BatterySave, LoadTakesOnlyTheExactSize) {
    const std::vector<uint8_t> before = slot();
    // Too long, too short and empty. An empty file is an error, unlike a file that is absent.
    for (size_t n : {size_ + 1, size_ - 1, size_t{0}}) {
        write_bytes(path_, pattern(n, 3));
        // Only one capture of stderr may be open at a time, so each pass ends its own before the
        // next begins.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(save_load(path_.c_str(), 0)) << n;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "invalid save " + path_ + ": expected exactly " + std::to_string(size_) + " bytes\n");
        EXPECT_EQ(slot(), before) << "a refused file leaves the slot alone";
    }
    write_bytes(path_, pattern(size_, 9));
    EXPECT_TRUE(save_load(path_.c_str(), 0));
    EXPECT_EQ(slot(), pattern(size_, 9));
}

TEST_F(BatterySave, MissingFileAndNullPathAreFine) {
    const std::vector<uint8_t> before = slot();
    // A first run has no save yet: loading succeeds, leaves the slot as it was and creates no
    // file.
    EXPECT_TRUE(save_load((dir_ / "none.sav").string().c_str(), 0));
    EXPECT_TRUE(save_load(nullptr, 0));
    EXPECT_TRUE(save_write(nullptr, 0));
    EXPECT_EQ(slot(), before);
    EXPECT_FALSE(fs::exists(dir_ / "none.sav"));
}

TEST_F(BatterySave, WriteReplacesTheFile) {
    write_bytes(path_, {1, 2, 3});
    // The temporary vector lives until the end of the full expression, so its data outlasts the
    // import call.
    ASSERT_TRUE(ziz_nvram_import(0, pattern(size_, 5).data(), size_));
    ASSERT_TRUE(save_write(path_.c_str(), 0));
    EXPECT_EQ(ziztest::read_file(path_), pattern(size_, 5));

    // The parent folder does not exist, so the write must fail and say so.
    const std::string nowhere = (dir_ / "missing" / "quest.sav").string();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_write(nowhere.c_str(), 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write save " + nowhere + "; previous file retained\n");
}

TEST_F(TempDir, BoardWithoutBatteryRefusesASaveFile) {
    const std::vector<uint8_t> img = ziztest::make_ines(ziztest::InesSpec{});
    ASSERT_TRUE(ziz_load_ines(img.data(), img.size()));
    ASSERT_EQ(ziz_nvram_size(0), 0u);
    const std::string path = (dir_ / "x.sav").string();
    testing::internal::CaptureStderr();
    // The file does not exist either, yet this fails: missing storage outranks the rule that an
    // absent file is fine.
    EXPECT_FALSE(save_load(path.c_str(), 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "save region 0 has no nonvolatile storage\n");
    EXPECT_FALSE(save_write(path.c_str(), 0));
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
