// Writes the files a window test needs to run a disk program: the stand-in
// BIOS with its side file (CRC and fast-load anchor) and the two-sided disk
// program that writes its save file.
//
// usage: disk_files DIR
#include <cstdio>
#include <string>

#include "support/fds_image.h"
#include "support/fds_standin.h"
#include "support/files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: disk_files DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (ziztest::fds_standin_bios().size() != 8192) {
        std::fprintf(stderr, "disk_files: the stand-in BIOS was not built\n");
        return 1;
    }
    const bool ok = ziztest::write_fds_standin(dir, true) &&
                    ziztest::write_file(dir + "/game.fds", ziztest::make_fds_program_image(
                                                               ziztest::FdsFormat::Headered, ziztest::kFdsWriteSave));
    if (!ok) std::fprintf(stderr, "disk_files: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
