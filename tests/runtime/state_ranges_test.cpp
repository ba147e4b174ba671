// The range checks a loaded save state passes must hold for every machine
// that runs: public test ROMs that work the APU, both DMA engines, the PPU
// and two boards are run, and the live records are checked after each
// frame, where states are taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apu/apu.h"
#include "cart/hw_cart.h"
#include "harness/acccoin.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "runtime/run.h"
#include "support/test_support.h"

namespace {

// Which record a live machine would have refused, or "".
std::string refused_record() {
    if (!cpu_state_valid(cpu)) return "cpu";
    if (!hw_state_valid(hw)) return "hw";
    if (!ppu_state_valid(ppu)) return "ppu";
    if (!apu_state_valid(apu)) return "apu";
    if (!hw_cart_state_valid(hw_cart)) return "cart";
    return "";
}

TEST(RecordRangesRom, LiveMachinesPassTheStateChecks) {
    ZIZ_REQUIRE_ROMS(roms);
    const struct {
        const char* path;
        int align;
        int frames;  // 0: the AccuracyCoin driver runs until it is done
    } cases[] = {
        {"accuracycoin/AccuracyCoin.nes", 0, 0},
        {"apu/apu_test/apu_test.nes", 1, 600},
        {"apu/sprdma_and_dmc_dma/sprdma_and_dmc_dma.nes", 2, 200},
        {"cpu/cpu_interrupts_v2/cpu_interrupts.nes", 3, 400},
        {"programs/high-hopes.nes", 1, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at alignment " + std::to_string(c.align));
        const std::vector<uint8_t> image = ziztest::read_file(roms / c.path);
        ASSERT_TRUE(ziz_load_ines(image.data(), image.size()));
        ziz_ram_init = 0;
        ziz_power_on(c.align);
        ziz_run_power_on();
        AccCoinDriver driver;
        acccoin_driver_init(&driver);
        for (int frame = 0; c.frames ? frame < c.frames : !driver.done; ++frame) {
            // The driver's START presses serve the other ROMs as input too.
            ziz_set_controller(0, acccoin_driver_tick(&driver, ziz_cpu_ram()));
            ziz_run_frame();
            ASSERT_EQ(refused_record(), "") << "after frame " << frame;
        }
        if (!c.frames) {
            EXPECT_FALSE(driver.timeout);
        }
    }
}

}  // namespace
