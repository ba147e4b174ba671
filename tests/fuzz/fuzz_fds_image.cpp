// Feeds arbitrary bytes to the Disk System image loader. The first four
// bytes choose the load options and how the image is padded; the rest is
// the image. A taken image has its side streams built in the chosen
// profile; its media blob then goes back and forth (whole, and with one
// byte changed), the drive reads and writes it for a while, and the
// fast-load layer matches disk identities over its streams.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cart/fds.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"

namespace {

constexpr size_t kSide = 65500;
constexpr size_t kQdSide = 65536;

// Some byte steps of the head from a chosen place on the side.
void exercise_drive(uint8_t ctrl, uint32_t from) {
    fds_cpu_write(0x4025, 0x07);
    fds_cpu_write(0x4025, ctrl);
    fds_cpu_write(0x4024, 0x5A);
    fds_cpu_clock();
    hw_cart.fds.drive.position = from;
    for (int i = 0; i < 6000; ++i) {
        fds_cpu_clock();
        if ((i & 127) == 0) {
            uint8_t v = 0;
            (void)fds_cpu_read(0x4031, v);
            (void)fds_cpu_read(0x4030, v);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    ZizFdsOptions o;
    ziz_fds_default_options(&o);
    o.profile = data[0] % 3;
    o.crc = data[1] & 1;
    o.write_at = (data[1] >> 1) & 1;
    o.crc_check = (data[1] >> 2) & 1;
    o.write_protect = (data[1] >> 3) & 1;
    o.qd = data[2] & 1;
    o.boot_side = static_cast<int8_t>(data[3]) % 4;
    std::vector<uint8_t> image(data + 4, data + size);
    // Up to three whole sides of padding reach the raw and QD forms; a
    // header's side count is kept small so each run stays quick.
    const size_t pad_sides = (data[2] >> 1) & 3;
    if (pad_sides) image.resize(pad_sides * ((data[2] & 8) ? kQdSide : kSide), 0);
    if (image.size() >= 5 && image[0] == 'F' && image[1] == 'D' && image[2] == 'S') image[4] &= 3;

    ZizFdsImage record;
    if (nes_fds_image(image.data(), image.size(), o.qd ? 3 : 0, &record)) {
        const size_t n = nes_fds_side_stream(record, 0, data[0] & 4, o.crc, nullptr, 0);
        std::vector<uint8_t> small(n / 2 + 1);
        (void)nes_fds_side_stream(record, 0, data[0] & 4, o.crc, small.data(), small.size());
    }

    static const std::vector<uint8_t> bios(8192, 0xEA);
    if (!ziz_load_fds(bios.data(), bios.size(), image.data(), image.size(), &o)) return 0;
    ziz_power_on(0);

    std::vector<uint8_t> blob(fds_media_serialize(nullptr, 0));
    if (fds_media_serialize(blob.data(), blob.size()) != blob.size()) std::abort();
    if (!fds_media_deserialize(blob.data(), blob.size(), false)) std::abort();
    if (blob.size() > 96) {
        std::vector<uint8_t> changed = blob;
        changed[(static_cast<size_t>(data[3]) * 977) % changed.size()] ^= data[2] | 1;
        (void)fds_media_deserialize(changed.data(), changed.size(), true);
    }
    if (!fds_media_deserialize(blob.data(), blob.size(), true)) std::abort();

    const uint32_t from = (static_cast<uint32_t>(data[3]) * 263u) % 70000u;
    exercise_drive(0xC5, from);  // read with transfer IRQs
    exercise_drive(0xC1, from);  // write
    (void)fds_media_hash(0);
    (void)fds_state_hash(0);

    // A disk-ID request over every side's stream.
    const ZizFdsHleConfig hle{1, 0, 0xE010, 0};
    ziz_fds_hle_configure(&hle);
    hw.cycles = 100;
    fds_hle_snoop(0xE010);
    hw.cycles = 101;
    fds_hle_snoop(0xE011);
    for (int f = 0; f < 4; ++f) fds_hle_frame_end();
    const ZizFdsHleConfig off{};
    ziz_fds_hle_configure(&off);
    return 0;
}
