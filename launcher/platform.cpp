// The launcher window over SDL2 and OpenGL.
#include "launcher/platform.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/images.h"
#include "launcher/launch_files.h"
#include "launcher/window_metrics.h"

namespace {

// Opening starts SDL, creates a window with an OpenGL 3.3 core context at a first estimated size,
// measures it, then sizes and places it using the measured scale. The metrics are taken again
// after each such change, so the sizes and scales in LauncherPlatform describe the window as it
// now stands. A failure once SDL has started undoes the steps already taken. This flag decides
// whether SDL is quit then and at close; a program that goes on using SDL must clear it before
// opening.
unsigned char s_quit_sdl = 1;

float forced_scale() { return launcher_parse_forced_scale(SDL_getenv("ZIV_FORCE_SCALE")); }

bool forced_bounds(LauncherSize* out) { return launcher_parse_bounds(SDL_getenv("ZIV_FORCE_USABLE_BOUNDS"), out); }

void end_sdl() {
    if (s_quit_sdl) SDL_Quit();
}

}  // namespace

void launcher_platform_set_quit_sdl(int quit) { s_quit_sdl = quit ? 1 : 0; }

bool launcher_platform_open(LauncherPlatform* p, const char* title, int w, int h) {
    if (!p) return false;
    // The old contents are dropped without being released, so a structure that still holds an open
    // window must be closed first.
    std::memset(p, 0, sizeof *p);
    launcher_boot_timing_mark("pui:platform_open:begin");
    // This tells SDL that the program has its own main, and it has to come before SDL_Init.
    SDL_SetMainReady();
    // Hints are set before SDL_Init because the drivers read them while starting. At normal
    // priority, a value the user sets in the environment still wins.
    SDL_SetHintWithPriority(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2", SDL_HINT_NORMAL);
    SDL_SetHintWithPriority(SDL_HINT_WINDOWS_DPI_SCALING, "0", SDL_HINT_NORMAL);
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS5, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_PS5_RUMBLE, "1");
    // With "0", buttons are reported by position and not by printed label, so the bottom face
    // button is A on controllers that label it otherwise as well.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
        std::fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
        return false;
    }
    // SDL falls back to its offscreen driver where there is no display: a
    // launcher window there is seen by no one, waits for ever without a
    // script and, with one, would still record its size beside the user's
    // settings. Only a run that asks for that driver by name gets it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && std::strcmp(driver, "offscreen") == 0 && !(asked && std::strcmp(asked, "offscreen") == 0)) {
        std::fprintf(stderr, "[launcher] no display: the %s video driver shows no window\n", driver);
        end_sdl();
        return false;
    }
    SDL_version linked;
    SDL_GetVersion(&linked);
    std::fprintf(stderr, "[launcher] SDL runtime %u.%u.%u (%s)\n", linked.major, linked.minor, linked.patch,
                 SDL_GetRevision());
    // These attributes affect only windows and contexts created afterwards, so they must precede
    // SDL_CreateWindow. No depth buffer is asked for.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

    LauncherSize first{w, h};
    if (w >= 1 && h >= 1) {
        LauncherSize bounds{};
        bool have = forced_bounds(&bounds);
        if (!have) {
            SDL_Rect r;
            // There is no window yet to ask about, so the first display stands in; the placement
            // further down uses the display the window really landed on.
            have = SDL_GetDisplayUsableBounds(0, &r) == 0;
            bounds = {r.w, r.h};
        }
        first = launcher_first_window_size(w, h, have ? &bounds : nullptr, forced_scale());
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Both variables must be set, to any value; ZIV_TEST_HIDDEN alone still shows the window.
    const bool hidden = SDL_getenv("ZIV_SCRIPT") && SDL_getenv("ZIV_TEST_HIDDEN");
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    p->window = SDL_CreateWindow(title ? title : "Launcher", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 first.width, first.height, flags);
    if (!p->window) {
        std::fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
        end_sdl();
        return false;
    }
    p->gl_context = SDL_GL_CreateContext(p->window);
    if (!p->gl_context) {
        std::fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", SDL_GetError());
        SDL_DestroyWindow(p->window);
        p->window = nullptr;
        end_sdl();
        return false;
    }
    SDL_GL_MakeCurrent(p->window, p->gl_context);
    // Presenting waits for the display's refresh where the driver allows it; a refusal is not
    // treated as an error.
    SDL_GL_SetSwapInterval(1);
    if (!hidden) SDL_RaiseWindow(p->window);
    // The placement below needs window_per_logical, which is known only after this measurement.
    launcher_platform_refresh_metrics(p);

    if (w > 0 && h > 0) {
        const float r = p->window_per_logical > 0.0f ? p->window_per_logical : 1.0f;
        // The requested size is in logical units: 1280 by 720 at a ratio of 1.5 becomes 1920 by
        // 1080 window units, with fractions cut off.
        const int tw = int(w * r), th = int(h * r);
        LauncherSize forced{};
        SDL_Rect b{};
        bool have = false;
        if (forced_bounds(&forced)) {
            b = {0, 0, forced.width, forced.height};
            have = true;
        } else {
            const int display = SDL_GetWindowDisplayIndex(p->window);
            have = display >= 0 && SDL_GetDisplayUsableBounds(display, &b) == 0;
        }
        // Without usable bounds there is nothing to fit the window into, so only the scale is
        // applied; at a ratio of 1 the window is left alone.
        if (!have) {
            if (r != 1.0f) {
                SDL_SetWindowSize(p->window, tw, th);
                SDL_SetWindowPosition(p->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
                launcher_platform_refresh_metrics(p);
            }
        } else {
            // The borders stay 0 when SDL cannot tell them, and the window is then placed as if it
            // had no frame.
            int top = 0, left = 0, bottom = 0, right = 0;
            SDL_GetWindowBordersSize(p->window, &top, &left, &bottom, &right);
            const LauncherPlacement pl =
                launcher_place_window(tw, th, b.x, b.y, b.w, b.h, top, left, bottom, right, r);
            SDL_SetWindowSize(p->window, pl.width, pl.height);
            SDL_SetWindowPosition(p->window, pl.x, pl.y);
            if (pl.maximise) SDL_MaximizeWindow(p->window);
            launcher_platform_refresh_metrics(p);
        }
    }
    launcher_boot_timing_mark("pui:platform_open:window+gl_ready");
    return true;
}

void launcher_platform_refresh_metrics(LauncherPlatform* p) {
    if (!p || !p->window) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(p->window, &ww, &wh);
    // The window size is in screen units and the drawable size in pixels. They differ on some
    // high-density displays, for example 1280 against 2560, so both go into the metrics.
    SDL_GL_GetDrawableSize(p->window, &p->drawable_width, &p->drawable_height);
    float dpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(p->window);
    float hdpi = 0.0f;
    // An unknown density is passed on as 0.
    if (display >= 0 && SDL_GetDisplayDPI(display, nullptr, &hdpi, nullptr) == 0) dpi = hdpi;
    const LauncherMetrics m =
        launcher_compute_metrics(ww, wh, p->drawable_width, p->drawable_height, dpi, forced_scale());
    p->logical_width = m.logical_width;
    p->logical_height = m.logical_height;
    p->ui_scale = m.ui_scale;
    p->window_per_logical = m.window_per_logical;
}

void launcher_platform_set_icon(LauncherPlatform* p, const char* path) {
    if (!p || !p->window || !path || !path[0]) return;
    int w = 0, h = 0;
    uint8_t* pixels = launcher_image_load_rgba(path, &w, &h);
    if (!pixels) return;
    // The masks read bytes stored as R, G, B, A on a little-endian machine, with 4 * w bytes to a
    // row. The surface borrows the pixels, so they are freed only after it.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceFrom(pixels, w, h, 32, 4 * w, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    if (s) {
        SDL_SetWindowIcon(p->window, s);
        SDL_FreeSurface(s);
    }
    launcher_image_free(pixels);
}

void launcher_platform_present(LauncherPlatform* p) {
    if (p && p->window) SDL_GL_SwapWindow(p->window);
}

void launcher_platform_close(LauncherPlatform* p) {
    if (!p) return;
    // The context goes before the window it was made for. Clearing both pointers keeps a second
    // close from destroying them twice.
    if (p->gl_context) {
        SDL_GL_DeleteContext(p->gl_context);
        p->gl_context = nullptr;
    }
    if (p->window) {
        SDL_DestroyWindow(p->window);
        p->window = nullptr;
    }
    // When SDL is left running, a window created later in the same process starts from the default
    // attributes and not from the ones set here.
    SDL_GL_ResetAttributes();
    end_sdl();
}
