// Writes the differential test program: image, seeds and declarations.
#include <cstdio>
#include <string>

#include "diff_program.h"

namespace {

bool write(const char* path, const void* data, size_t size) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose comes first in the expression, so the file is closed even after a short write; it
    // also flushes buffered bytes, so a write error that shows up only here still returns false.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: diff_program_writer IMAGE SEEDS TOML\n", stderr);
        return 2;
    }
    const diffprog::Layout layout;
    const std::vector<uint8_t> image = layout.image();
    const std::string seeds = layout.seeds();
    const std::string toml = layout.toml();
    // Writing stops at the first failure, and files already written stay on disk.
    if (!write(argv[1], image.data(), image.size()) || !write(argv[2], seeds.data(), seeds.size()) ||
        !write(argv[3], toml.data(), toml.size())) {
        std::fputs("diff_program_writer: cannot write\n", stderr);
        return 1;
    }
    return 0;
}
