// The digest a game build records for the launcher verifies the image it
// was made from: the stand-in program's digest accepts the stand-in image,
// and one changed byte anywhere after the header is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "launcher/model.h"
#include "runtime/native_index.h"

namespace {

namespace fs = std::filesystem;

TEST(StandinDigest, VerifiesTheImageAndRefusesAChangedByte) {
    ASSERT_NE(ziz_native_rom_sha256, nullptr);
    ASSERT_EQ(std::strlen(ziz_native_rom_sha256), 64u);
    uint8_t digest[1][32];
    for (int i = 0; i < 32; ++i) {
        unsigned v = 0;
        ASSERT_EQ(std::sscanf(ziz_native_rom_sha256 + 2 * i, "%2x", &v), 1);
        digest[0][i] = uint8_t(v);
    }
    PlinthLauncherCGameInfo gi{};
    gi.platform = "NINTENDO ENTERTAINMENT SYSTEM";
    gi.sha256_list = digest;
    gi.sha256_count = 1;
    gi.rom_sidecar = "/nonexistent/rom.cfg";
    auto model = std::make_unique<LauncherModel>();
    launcher_model_init(model.get(), nullptr, &gi, ZIZ_STANDIN_IMAGE);
    EXPECT_TRUE(model->sha256_ok);
    EXPECT_TRUE(launcher_model_can_launch(model.get()));

    std::ifstream in(ZIZ_STANDIN_IMAGE, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 16u + 0x1000);
    bytes[16 + 0x1000] ^= 0x01;
    const fs::path changed = fs::temp_directory_path() / ("ziz_standin_changed_" + std::to_string(::getpid()) + ".nes");
    std::ofstream(changed, std::ios::binary) << bytes;
    launcher_model_set_rom(model.get(), changed.c_str());
    EXPECT_FALSE(model->sha256_ok);
    EXPECT_FALSE(launcher_model_can_launch(model.get()));
    fs::remove(changed);
}

}  // namespace
