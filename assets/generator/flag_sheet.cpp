// Builds the launcher's flag sheet from a folder of country flags, one PNG
// per two-letter code ("jp.png"): a 26 x 26 grid whose row is the code's
// first letter and column its second, each cell the size of the flags, the
// cells without a flag fully transparent. Names that are not two letters
// are skipped, and so is a flag whose size differs from the first one read.
//
//   make_flag_sheet <flags folder> <sheet.png>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

constexpr int kGrid = 26;

int letter(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_flag_sheet <flags folder> <sheet.png>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(argv[1], ec)) {
        const fs::path& p = entry.path();
        const std::string stem = p.stem().string();
        if (p.extension() == ".png" && stem.size() == 2 && letter(stem[0]) >= 0 && letter(stem[1]) >= 0)
            files.push_back(p);
    }
    if (ec || files.empty()) {
        std::fprintf(stderr, "make_flag_sheet: no two-letter flags in %s\n", argv[1]);
        return 1;
    }
    std::sort(files.begin(), files.end());

    int cell_w = 0, cell_h = 0, placed = 0;
    std::vector<uint8_t> sheet;
    for (const fs::path& p : files) {
        int w = 0, h = 0, channels = 0;
        stbi_uc* px = stbi_load(p.c_str(), &w, &h, &channels, 4);
        if (!px) {
            std::fprintf(stderr, "make_flag_sheet: skipping %s (does not decode)\n", p.c_str());
            continue;
        }
        if (cell_w == 0) {
            cell_w = w;
            cell_h = h;
            sheet.assign(size_t(cell_w) * kGrid * size_t(cell_h) * kGrid * 4, 0);
        }
        if (w != cell_w || h != cell_h) {
            std::fprintf(stderr, "make_flag_sheet: skipping %s (%dx%d, the cells are %dx%d)\n", p.c_str(), w, h,
                         cell_w, cell_h);
            stbi_image_free(px);
            continue;
        }
        const std::string stem = p.stem().string();
        const size_t row = size_t(letter(stem[0])), col = size_t(letter(stem[1]));
        const size_t stride = size_t(cell_w) * kGrid * 4;
        for (int y = 0; y < cell_h; ++y) {
            uint8_t* dst = &sheet[(row * size_t(cell_h) + size_t(y)) * stride + col * size_t(cell_w) * 4];
            const stbi_uc* src = px + size_t(y) * size_t(w) * 4;
            std::copy(src, src + size_t(cell_w) * 4, dst);
        }
        stbi_image_free(px);
        ++placed;
    }
    if (placed == 0) {
        std::fprintf(stderr, "make_flag_sheet: no flag decoded\n");
        return 1;
    }
    if (!stbi_write_png(argv[2], cell_w * kGrid, cell_h * kGrid, 4, sheet.data(), cell_w * kGrid * 4)) {
        std::fprintf(stderr, "make_flag_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
