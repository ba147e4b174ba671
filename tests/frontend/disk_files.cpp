// Writes the files a window test needs to run a disk program: the stand-in
// BIOS with its side file (CRC and fast-load anchor) and the two-sided disk
// program that writes its save file.
//
// usage: disk_files DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "files/crc32.h"
#include "support/fds_image.h"

namespace {

bool put(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: disk_files DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<uint8_t>& bios = ziztest::fds_standin_bios();
    if (bios.size() != 8192) {
        std::fprintf(stderr, "disk_files: the stand-in BIOS was not built\n");
        return 1;
    }
    char side_file[160];
    std::snprintf(side_file, sizeof side_file, "crc32 = 0x%08X\nhle_id_check = 0x%04X\nhle_id_pointer = 0x%02X\n",
                  nes_crc32(0, bios.data(), bios.size()), ziztest::kFdsStandinAnchor, ziztest::kFdsStandinIdPtr);
    const std::string toml = side_file;
    const bool ok =
        put(dir + "/standin.bin", bios) && put(dir + "/standin.toml", std::vector<uint8_t>(toml.begin(), toml.end())) &&
        put(dir + "/game.fds",
            ziztest::make_fds_program_image(ziztest::FdsFormat::Headered, ziztest::kFdsWriteSave));
    if (!ok) std::fprintf(stderr, "disk_files: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
