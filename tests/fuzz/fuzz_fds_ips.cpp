// Feeds arbitrary bytes to the IPS applier as a patch over a small image.
// A taken patch is applied, and the patch the export would write for the
// result must bring the image to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/fds_ips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(300);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13);
    size_t out_size = 0;
    if (!nes_fds_ips_apply(data, size, image.data(), image.size(), nullptr, 0, &out_size)) return 0;
    if (out_size > (1u << 25)) return 0;
    std::vector<uint8_t> out(out_size);
    if (!nes_fds_ips_apply(data, size, image.data(), image.size(), out.data(), out.size(), &out_size)) return 0;
    if (out.size() != image.size()) return 0;
    const std::vector<uint8_t> diff = nes_fds_ips_diff(image.data(), out.data(), out.size());
    std::vector<uint8_t> again(out.size());
    size_t again_size = 0;
    if (!nes_fds_ips_apply(diff.data(), diff.size(), image.data(), image.size(), again.data(), again.size(),
                           &again_size) ||
        again != out)
        __builtin_trap();
    return 0;
}
