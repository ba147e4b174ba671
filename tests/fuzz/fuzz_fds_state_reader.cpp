// Feeds the save-state reader with a Disk System loaded: the stand-in BIOS
// in the middle of loading the tests' disk program, so the state carries a
// media blob, the fast-load record and a spinning drive (inputs as
// state_mutation.h makes them). An accepted state runs on for a while, with
// the frame-end work and the hashes, before the valid state is put back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cart/fds.h"
#include "machine/cpu.h"
#include "machine/machine.h"
#include "runtime/disk_frame.h"
#include "runtime/run.h"
#include "runtime/state.h"
#include "state_mutation.h"
#include "support/fds_image.h"

namespace {

std::vector<uint8_t> g_valid;

void set_up() {
    const std::vector<uint8_t>& bios = ziztest::fds_standin_bios();
    const std::vector<uint8_t> image =
        ziztest::make_fds_program_image(ziztest::FdsFormat::Headered, ziztest::kFdsLoadSideB);
    const ZizFdsHleConfig hle{1, 1, ziztest::kFdsStandinAnchor, ziztest::kFdsStandinIdPtr};
    ziz_fds_hle_configure(&hle);
    if (!ziz_load_fds(bios.data(), bios.size(), image.data(), image.size(), nullptr)) std::abort();
    ziz_power_on(0);
    ziz_run_power_on();
    for (int f = 0; f < 15; ++f) ziz_run_frame();
    if (!ziz_fds_motor_on()) std::abort();
    g_valid = fuzz_state_now();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_valid.empty()) set_up();
    fuzz_state_load(g_valid, data, size, [] {
        for (int i = 0; i < 2000; ++i) cpu_interp_step();
        ziz_run_disk_frame_end();
        (void)ziz_mem_state_hash();
        (void)ziz_hw_state_hash();
    });
    return 0;
}
