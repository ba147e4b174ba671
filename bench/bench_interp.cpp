// Interpreter throughput on a tight loop of loads, stores, arithmetic and
// branches, with the whole bus (ticks, PPU and APU entry points) running.
#include <benchmark/benchmark.h>

#include "cart/cart_record.h"
#include "machine/cpu.h"
#include "machine/hw_bus.h"
#include "support/test_support.h"

namespace {

void BM_InterpTightLoop(benchmark::State& state) {
    const std::vector<uint8_t> code = {
        0xE8,              // $8000 INX
        0xBD, 0x00, 0x02,  // $8001 LDA $0200,X
        0x9D, 0x00, 0x03,  // $8004 STA $0300,X
        0x69, 0x01,        // $8007 ADC #$01
        0xD0, 0xF5,        // $8009 BNE $8000
        0x4C, 0x00, 0x80,  // $800B JMP $8000
    };
    auto image = ziztest::make_nrom_program(code);
    if (!ziztest::power_on_image(image)) {
        state.SkipWithError("image refused");
        return;
    }
    uint64_t instructions = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) cpu_interp_step();
        instructions += 10000;
    }
    state.counters["instr_per_s"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
    state.counters["cycles_per_instr"] = static_cast<double>(hw.cycles) / static_cast<double>(instructions);
}
BENCHMARK(BM_InterpTightLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
