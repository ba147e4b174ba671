/*
 * Returns the process-wide game and machine state to a known start between tests, and finds
 * registered plug-ins by name. GameTest runs reset_game first, then load_standin, whose result
 * includes hook validation.
 */
#include "game_fixture.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "game_layer.h"
#include "game_state.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/host_extras.h"
#include "runtime/hooks.h"
#include "runtime/mod_registry.h"
#include "runtime/render.h"
#include "runtime/run.h"
#include "runtime/session.h"
#include "runtime/video.h"
#include "support/test_support.h"
#include "display_filter.h"

namespace gametest {

bool load_standin() {
    // Read once per process; an empty result is kept too, so later calls also return false.
    static const std::vector<uint8_t> image = ziztest::read_file(ZIZ_STANDIN_IMAGE);
    if (image.empty() || !ziz_load_ines(image.data(), image.size())) return false;
    std::memset(hw_code_watch, 0, sizeof hw_code_watch);
    hw_code_write = no_code_write;
    hw_isolated = 0;
    ziz_ram_init = 0;
    ziz_power_on(0);
    ziz_run_power_on();
    return ziz_hooks_validate();
}

void reset_game() {
    // The first request reads the achievements from SDL's preferences
    // folder: one in the build tree, never the user's.
    static const bool data_home = setenv("XDG_DATA_HOME", ZIZ_GAME_DATA_HOME, 1) == 0;
    // The final 1 makes setenv replace an existing value, and the static runs it on the first call
    // only.
    EXPECT_TRUE(data_home);
    ziz_host_extras();
    borvik::reset_variables();
    ziz_render_reset();
    ziz_video_reset();
    ziz_session_forget_options();
    hw_observe_line = -1;
    ziz_hooks_suspend(false);
    ziz_run_observer = nullptr;
}

Handler plugin(const std::string& name) {
    for (int i = 0; i < nes_mod_function_hook_count(); ++i) {
        const char* n = nullptr;
        NesModFunctionFn fn = nullptr;
        // The null test must precede the comparison, as std::string cannot be compared with a null
        // pointer. The first match wins.
        if (nes_mod_function_hook_at(i, &n, nullptr, nullptr, &fn) && n && name == n) return fn;
    }
    return nullptr;
}

}  // namespace gametest
