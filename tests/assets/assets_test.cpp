// The assets folder the build puts beside every program that loads from it:
// each file the programs can ask for is there beside each of them and
// loads with the loader that asks for it; the game program goes on, saying
// what the frontend says, when files are missing; and a shown window on a
// private Xvfb carries the icon.
#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <imgui.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launcher/images.h"
#include "menu/achievement_badges.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/test_support.h"
#include "support/xvfb.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace {

namespace fs = std::filesystem;

enum class Loader { SdlBmp, Rgba, Wav };

struct Asset {
    std::string path;  // under assets/
    Loader loader;
    int width = 0, height = 0;  // 0: any size
};

// Every picture and sound the frontend, the menu and the launcher load.
std::vector<Asset> pictures_and_sounds() {
    std::vector<Asset> all = {
        {"borvik/icon.bmp", Loader::SdlBmp},
        {"borvik/bezel.bmp", Loader::SdlBmp, 1536, 1024},  // the nine slices' layout
        {"borvik/background.bmp", Loader::Rgba},
        {"borvik/logo.bmp", Loader::Rgba},
        {"borvik/achievement-card.png", Loader::Rgba, 2171, 724},  // the card's layout
        {"borvik/unlock.wav", Loader::Wav},
        {"borvik/icon.png", Loader::Rgba},
        {"borvik/background.tga", Loader::Rgba},
        {"borvik/logo.tga", Loader::Rgba},
        {"img/boxart.tga", Loader::Rgba},
        {"img/pad_nes.tga", Loader::Rgba},
        {"img/brand_nes.tga", Loader::Rgba},
        {"img/verdict_ok.tga", Loader::Rgba},
        {"img/verdict_warn.tga", Loader::Rgba},
        {"img/verdict_bad.tga", Loader::Rgba},
        {"img/verdict_none.tga", Loader::Rgba},
        {"img/memcard.tga", Loader::Rgba},
    };
    for (int i = 0; i < kBorvikBadgeCount; ++i)
        for (const bool unlocked : {false, true}) {
            char name[64];
            borvik_badge_file(name, sizeof name, i, unlocked);
            all.push_back({std::string("borvik/") + name, Loader::Rgba});
        }
    return all;
}

// The folders of the programs that load assets, '|'-separated at build time.
std::vector<fs::path> program_folders() {
    std::vector<fs::path> out;
    const std::string list = ZIZ_ASSET_PROGRAM_DIRS;
    for (size_t from = 0; from <= list.size();) {
        const size_t end = std::min(list.find('|', from), list.size());
        if (end > from) out.emplace_back(list.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

fs::path assets_of_ziz() { return fs::path(ZIZ_BINARY).parent_path() / "assets"; }

struct Rgba {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};
Rgba load_rgba(const fs::path& p) {
    Rgba img;
    uint8_t* px = launcher_image_load_rgba(p.c_str(), &img.w, &img.h);
    if (px) img.px.assign(px, px + size_t(img.w) * img.h * 4);
    launcher_image_free(px);
    return img;
}

TEST(Assets, EveryPictureAndSoundIsBesideEveryProgramAndLoads) {
    const std::vector<fs::path> folders = program_folders();
    ASSERT_GE(folders.size(), 5u);
    const std::vector<Asset> all = pictures_and_sounds();
    for (const fs::path& folder : folders)
        for (const Asset& a : all) EXPECT_TRUE(fs::is_regular_file(folder / "assets" / a.path)) << folder / "assets" / a.path;

    ASSERT_EQ(SDL_Init(0), 0);
    const fs::path root = assets_of_ziz();
    for (const Asset& a : all) {
        const std::string p = (root / a.path).string();
        int w = 0, h = 0;
        switch (a.loader) {
            case Loader::SdlBmp:
                if (SDL_Surface* s = SDL_LoadBMP(p.c_str())) {
                    w = s->w;
                    h = s->h;
                    SDL_FreeSurface(s);
                }
                break;
            case Loader::Rgba: {
                const Rgba img = load_rgba(p);
                w = img.w;
                h = img.h;
                break;
            }
            case Loader::Wav: {
                SDL_AudioSpec spec;
                Uint8* buf = nullptr;
                Uint32 bytes = 0;
                if (SDL_LoadWAV(p.c_str(), &spec, &buf, &bytes)) {
                    // A short chime: the unlock card shows for 5.5 s.
                    const double seconds =
                        double(bytes) / (spec.freq * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8));
                    EXPECT_GT(seconds, 0.1) << p;
                    EXPECT_LT(seconds, 2.0) << p;
                    w = h = 1;
                    SDL_FreeWAV(buf);
                }
                break;
            }
        }
        EXPECT_GT(w, 0) << p << " does not load: " << SDL_GetError();
        if (a.width) {
            EXPECT_EQ(w, a.width) << p;
            EXPECT_EQ(h, a.height) << p;
        }
    }
    SDL_Quit();

    // The launcher keeps the pad picture's own alpha only for a 32-bit TGA.
    const std::vector<uint8_t> pad = ziztest::read_file(root / "img/pad_nes.tga");
    ASSERT_GE(pad.size(), 18u);
    EXPECT_EQ(pad[16], 32);
}

// The 23 achievements' badges: one picture per id and state, every one
// different from every other, the locked one never the unlocked one.
TEST(Assets, BadgesAreAllDifferent) {
    const fs::path root = assets_of_ziz();
    std::set<std::string> ids;
    std::vector<std::pair<std::string, Rgba>> seen;
    for (const char* id : borvik_badge_ids) {
        if (!ids.insert(id).second) continue;
        for (const char* suffix : {"_lock", ""}) {
            const std::string name = std::string(id) + suffix + ".png";
            const Rgba img = load_rgba(root / "borvik/badges" / name);
            ASSERT_GT(img.w, 0) << name;
            EXPECT_EQ(img.w, img.h) << name << " is drawn into a square";
            for (const auto& [other, pixels] : seen) EXPECT_NE(img.px, pixels.px) << name << " looks like " << other;
            seen.emplace_back(name, img);
        }
    }
    EXPECT_EQ(seen.size(), 2 * ids.size());
}

// The fonts load with ImGui's font loader and hold what they are loaded
// for: Latin for the menu and the launcher, kana and common kanji, symbols.
TEST(Assets, FontsLoadWithImGuiAndHoldTheirGlyphs) {
    struct Font {
        const char* name;
        std::vector<ImWchar> glyphs;
    };
    const Font fonts[] = {
        {"LatoLatin-Regular.ttf", {'A', 'g', 0x00E9, 0x2013, 0x2026}},
        {"NotoSansJP-Subset.ttf", {0x3042, 0x30A2, 0x65E5, 0x672C, 0xFF21}},
        {"NotoSansSymbols2-Regular.ttf", {0x2605, 0x25B6, 0x2B50}},
    };
    std::vector<std::string> made;
    for (const Font& f : fonts) {
        const fs::path p = assets_of_ziz() / "fonts" / f.name;
        if (std::string(ZIZ_ASSET_FONTS).find(f.name) == std::string::npos) {
            std::printf("%s was not made (its package was missing at configure time)\n", f.name);
            continue;
        }
        made.push_back(f.name);
        for (const fs::path& folder : program_folders())
            EXPECT_TRUE(fs::is_regular_file(folder / "assets/fonts" / f.name)) << folder;
        // Only the glyphs looked for are rasterised, which keeps this quick.
        std::vector<ImWchar> ranges;
        for (const ImWchar c : f.glyphs) ranges.insert(ranges.end(), {c, c});
        ranges.push_back(0);
        ImFontAtlas atlas;
        ImFontConfig config;
        ImFont* font = atlas.AddFontFromFileTTF(p.c_str(), 24.0f, &config, ranges.data());
        ASSERT_NE(font, nullptr) << p;
        ASSERT_TRUE(atlas.Build()) << p;
        for (const ImWchar c : f.glyphs) EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << f.name << " U+" << std::hex << c;
    }
    if (made.empty()) GTEST_SKIP() << "no font package was installed at configure time (scripts/install-deps.sh)";
}

// The game program beside the whole assets folder, then with none of it:
// with the bezel mode on, the first run frames its picture and says nothing
// about the artwork; the second says "Bezel artwork unavailable" once, and
// both run their frames and end normally.
TEST(Assets, GameProgramGoesOnWithoutItsFiles) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path dir = ziztest::fresh_test_dir("ziz_assets_game");
    fs::copy_file(ZIZ_STANDIN_IMAGE, dir / "standin.nes");
    ziztest::write_text(dir / "config.ini", "[Launcher]\nSkipLauncher = 1\n[Game]\nWidescreenEnabled = 0\nBezelMode = 1\n");
    const std::string args = "standin.nes --hidden --no-save --config config.ini --scale 3 --exit-after 3 "
                             "--present-out run.png --present-every 2";
    const fs::path program = ziztest::program_in(dir, ZIZ_GAME_BINARY);
    fs::create_directory_symlink(assets_of_ziz(), dir / "assets");
    const ziztest::RunResult with = ziztest::run_in(dir, ZIZ_GAME_BINARY, args);
    ASSERT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.err.find("Bezel artwork"), std::string::npos) << with.err;
    const Rgba framed = load_rgba(dir / "run_00003.png");
    ASSERT_EQ(framed.w, 768);
    // The window's corner shows the frame's artwork, not the black border
    // of a picture without bezel.
    EXPECT_GT(framed.px[0] + framed.px[1] + framed.px[2], 15) << "no bezel in the corner";
    fs::copy_file(dir / "run_00003.png", fs::path(ZIZ_ASSET_PICTURES) / "bezel_scale3.png",
                  fs::copy_options::overwrite_existing);

    fs::remove(dir / "assets");
    fs::remove(dir / "run_00003.png");
    const ziztest::RunResult without = ziztest::run_in(dir, ZIZ_GAME_BINARY, args);
    ASSERT_EQ(without.status, 0) << without.err;
    const size_t said = without.err.find("Bezel artwork unavailable: ");
    EXPECT_NE(said, std::string::npos) << without.err;
    EXPECT_EQ(without.err.find("Bezel artwork unavailable", said + 1), std::string::npos) << without.err;
    const Rgba plain = load_rgba(dir / "run_00003.png");
    ASSERT_EQ(plain.w, 768);
    EXPECT_EQ(plain.px[0] + plain.px[1] + plain.px[2], 0) << "the top rows stay black without the bezel";
    fs::remove_all(dir);
}

// The window's icon: the game program shown on a private X server sets the
// 64 x 64 picture of icon.bmp as the window's _NET_WM_ICON.
TEST(Assets, ShownWindowCarriesTheIcon) {
    const ziztest::Xvfb x;
    NEED_XVFB(x);
    const fs::path dir = ziztest::fresh_test_dir("ziz_assets_icon");
    fs::copy_file(ZIZ_STANDIN_IMAGE, dir / "standin.nes");
    ziztest::write_text(dir / "config.ini", "[Launcher]\nSkipLauncher = 1\n");
    const fs::path program = ziztest::program_in(dir, ZIZ_GAME_BINARY);
    fs::create_directory_symlink(assets_of_ziz(), dir / "assets");
    const pid_t pid = ziztest::start_child(
        {program.string(), "standin.nes", "--no-save", "--config", "config.ini", "--scale", "1"},
        ziztest::env_with({"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                           "ASAN_OPTIONS=detect_leaks=0"}),
        {dir, dir / "stdout.txt", dir / "stderr.txt"});
    ASSERT_GT(pid, 0);

    // A window the program makes and drops between listing and reading it
    // would end this process through Xlib's default error handler.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    const Atom icon = XInternAtom(d, "_NET_WM_ICON", False);
    std::vector<unsigned long> words;
    std::string title;
    for (int attempt = 0; attempt < 200 && words.empty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Window root_ret, parent;
        Window* kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &kids, &n)) continue;
        for (unsigned i = 0; i < n && words.empty(); ++i) {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, kids[i], icon, 0, 1 << 16, False, XA_CARDINAL, &type, &format, &count, &after,
                                   &data) == Success &&
                data && count > 2) {
                words.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
                char* name = nullptr;
                if (XFetchName(d, kids[i], &name) && name) {
                    title = name;
                    XFree(name);
                }
            }
            if (data) XFree(data);
        }
        if (kids) XFree(kids);
    }
    XCloseDisplay(d);
    ::kill(pid, SIGTERM);
    const ziztest::ChildEnd end = ziztest::wait_child(pid, 30000);
    EXPECT_EQ(end.status, 0) << ziztest::read_text(dir / "stderr.txt");
    ASSERT_GE(words.size(), 2u) << "no window with an icon: " << ziztest::read_text(dir / "stderr.txt");
    EXPECT_EQ(title, "Borvik Quarlen v0.0.4");
    ASSERT_EQ(words[0], 64u);
    ASSERT_EQ(words[1], 64u);
    ASSERT_EQ(words.size(), 2u + 64 * 64);

    // The same pixels as the file (ARGB words), kept as a picture to look at.
    SDL_Surface* bmp = SDL_LoadBMP((assets_of_ziz() / "borvik/icon.bmp").c_str());
    ASSERT_NE(bmp, nullptr);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(bmp);
    ASSERT_NE(argb, nullptr);
    std::vector<uint8_t> rgba(64 * 64 * 4);
    size_t differ = 0;
    for (int y = 0; y < 64; ++y)
        for (int x0 = 0; x0 < 64; ++x0) {
            const uint32_t want = static_cast<const uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x0];
            const uint32_t got = static_cast<uint32_t>(words[2 + y * 64 + x0]);
            differ += want != got;
            uint8_t* o = &rgba[(y * 64 + x0) * 4];
            o[0] = got >> 16 & 255, o[1] = got >> 8 & 255, o[2] = got & 255, o[3] = got >> 24 & 255;
        }
    SDL_FreeSurface(argb);
    EXPECT_EQ(differ, 0u);
    stbi_write_png((fs::path(ZIZ_ASSET_PICTURES) / "window_icon.png").c_str(), 64, 64, 4, rgba.data(), 64 * 4);
    fs::remove_all(dir);
}

}  // namespace
