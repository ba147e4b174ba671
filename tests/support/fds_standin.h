// Writes the stand-in BIOS into a folder as standin.bin with its side file
// standin.toml (header only: its users link the machine library, which
// holds the CRC, before this folder's libraries).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "files/crc32.h"
#include "support/fds_image.h"
#include "support/files.h"

namespace ziztest {

// standin.toml names the BIOS's CRC-32 and, with `with_anchor`, the
// fast-load anchor (hle_id_check, hle_id_pointer). False when the BIOS was
// not built or a file cannot be written.
inline bool write_fds_standin(const std::filesystem::path& dir, bool with_anchor) {
    const std::vector<uint8_t>& bios = fds_standin_bios();
    if (bios.size() != 8192u) return false;
    char side[160];
    if (with_anchor)
        std::snprintf(side, sizeof side, "crc32 = 0x%08X\nhle_id_check = 0x%04X\nhle_id_pointer = 0x%02X\n",
                      nes_crc32(0, bios.data(), bios.size()), kFdsStandinAnchor, kFdsStandinIdPtr);
    else
        std::snprintf(side, sizeof side, "crc32 = 0x%08X\n", nes_crc32(0, bios.data(), bios.size()));
    return write_file(dir / "standin.bin", bios) && write_text(dir / "standin.toml", side);
}

}  // namespace ziztest
