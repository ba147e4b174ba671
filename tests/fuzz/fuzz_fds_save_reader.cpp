// Feeds arbitrary bytes to the disk-save reader with a two-sided disk
// loaded. The first byte chooses whether the input gets the loaded image's
// identity in its header and whether its record and trailing CRC-32s are
// worked out again, so the fuzzer reaches the record checks and the
// putting back of sides rather than stopping at a checksum.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cart/fds.h"
#include "files/crc32.h"
#include "runtime/fds_save.h"
#include "support/fds_image.h"

namespace {

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

struct Loaded {
    std::vector<uint8_t> image;
    ZizFdsIdentity identity;
};

const Loaded& loaded() {
    static const Loaded l = [] {
        Loaded out;
        out.image = ziztest::make_fds_program_image(ziztest::FdsFormat::Headered, ziztest::kFdsWriteSave);
        ZizFdsImage record;
        nes_fds_image(out.image.data(), out.image.size(), 0, &record);
        out.identity = nes_fds_identity(record);
        return out;
    }();
    return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Loaded& l = loaded();
    const uint8_t mode = data[0];
    std::vector<uint8_t> file(data + 1, data + size);
    if (file.size() >= 44) {
        if (mode & 1) {
            std::memcpy(file.data(), "PLFDSAV\x1A", 8);
            put32(&file[12], l.identity.crc32);
            for (int i = 0; i < 8; ++i) file[16 + i] = static_cast<uint8_t>(l.identity.fnv64 >> (8 * i));
            put32(&file[24], l.identity.side_bytes);
            file[28] = static_cast<uint8_t>(l.identity.side_count);
            file[29] = 0;
            file[30] = static_cast<uint8_t>(l.identity.side_size);
            file[31] = static_cast<uint8_t>(l.identity.side_size >> 8);
        }
        if (mode & 2) {
            size_t at = 40;
            for (unsigned i = 0; i < file[35] && file.size() - 4 - at >= 12; ++i) {
                const uint32_t length = get32(&file[at + 4]);
                if (length > file.size() - 4 - at - 12) break;
                put32(&file[at + 8], nes_crc32(0, &file[at + 12], length));
                at += 12 + length;
            }
            put32(&file[file.size() - 4], nes_crc32(0, file.data(), file.size() - 4));
        }
    }
    const char* reason = nullptr;
    if (!fds_save_check(file.data(), file.size(), l.identity, &reason)) return 0;
    ZizFdsOptions options;
    ziz_fds_default_options(&options);
    const std::vector<uint8_t>& bios = ziztest::fds_standin_bios();
    if (!ziz_load_fds(bios.data(), bios.size(), l.image.data(), l.image.size(), &options)) __builtin_trap();
    uint32_t bad_side = 0;
    fds_save_apply(file.data(), &bad_side);
    return 0;
}
