// Feeds the headless runner's input-script reader arbitrary text, then
// applies the steps it kept over the frames they name.
#include <cstddef>
#include <cstdint>

#include "harness/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    headless_reset_scripts();
    if (load_input_text("fuzz.txt", data, size, nullptr))
        for (long frame = 0; frame < 64; frame += 7) input_tick(frame);
    return 0;
}
