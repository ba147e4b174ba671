// What the window tests of the Controller view share: a program run on a
// private display with a debug script, and its PNG pictures read back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/golden_image.h"
#include "support/test_support.h"
#include "support/xvfb.h"

namespace scripted_window {

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

inline Image load_png(const std::filesystem::path& p) {
    Image img;
    ziztest::read_png_rgb(p, &img.w, &img.h, &img.rgb);
    return img;
}

// Runs argv in `work` on the display with ZIV_SCRIPT and a clean
// environment plus `env`; its standard output goes to work/out.txt, its
// standard error to work/err.txt and to *err. Returns the exit status.
inline int run(const std::vector<std::string>& argv, const ziztest::Xvfb& x, const std::string& script,
               const std::filesystem::path& work, const std::vector<std::string>& env, std::string* err) {
    std::vector<std::string> all = {"PATH=/usr/bin:/bin",  "HOME=" + work.string(),       "DISPLAY=" + x.display(),
                                    "SDL_VIDEODRIVER=x11", "ASAN_OPTIONS=detect_leaks=0", "ZIV_SCRIPT=" + script};
    all.insert(all.end(), env.begin(), env.end());
    const int status =
        ziztest::wait_child(ziztest::start_child(argv, all, {work, work / "out.txt", work / "err.txt"}), 60000).status;
    *err = ziztest::read_text(work / "err.txt");
    return status;
}

}  // namespace scripted_window
