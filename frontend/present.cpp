// One picture in the game window: the streaming texture, the display
// settings, the 224-line crop, --present-out captures and read-back.
#include <SDL.h>

#include <cstdio>
#include <new>
#include <vector>

#include "files/png_writer.h"
#include "frontend/window_internal.h"
#include "runtime/render.h"
#include "runtime/video.h"

namespace zizwin {

namespace {

SDL_Texture* s_tex = nullptr;
int s_tex_w = 0;
int s_tex_h = 0;

constexpr int kVisibleTop = 8;
constexpr int kVisibleLines = 224;

SDL_ScaleMode texture_scale_mode() { return s_set.linear_filter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest; }

// Reads the whole output back and writes it as a numbered PNG.
void write_present_out() {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(s_ren, &ow, &oh) != 0 || ow < 1 || oh < 1) return;
    std::vector<uint32_t> pixels;
    try {
        pixels.resize(static_cast<size_t>(ow) * static_cast<size_t>(oh));
    } catch (const std::bad_alloc&) {
        return;
    }
    if (read_drawable(pixels.data(), ow * 4) != 0) return;
    char path[kPathSize + 32];
    numbered_path(path, sizeof path, s_present_out, static_cast<long>(s_frames_done));
    if (!ziz_write_png(path, pixels.data(), ow, oh)) std::fprintf(stderr, "cannot write %s\n", path);
}

}  // namespace

void report_output_size() {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(s_ren, &ow, &oh) == 0) ziz_video_window_resized(ow, oh);
}

const uint32_t* current_picture(int* w, int* h) {
    const uint32_t* picture = nullptr;
    *w = *h = 0;
    if (s_extras && s_extras->present) picture = s_extras->present(s_extras->user, w, h);
    if (!picture || *w < 1 || *h < 1) picture = ziz_render_present(w, h);
    return picture;
}

bool ensure_texture(int w, int h) {
    if (s_tex && s_tex_w == w && s_tex_h == h) return true;
    if (s_tex) SDL_DestroyTexture(s_tex);
    s_tex = SDL_CreateTexture(s_ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    s_tex_w = w;
    s_tex_h = h;
    if (s_tex) SDL_SetTextureScaleMode(s_tex, texture_scale_mode());
    SDL_RenderSetLogicalSize(s_ren, w, h);
    return s_tex != nullptr;
}

void apply_settings() {
    if (!s_win || !s_ren) return;
    const Uint32 kFullscreenBits = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
    const Uint32 wanted = s_set.fullscreen == 1   ? SDL_WINDOW_FULLSCREEN_DESKTOP
                          : s_set.fullscreen == 2 ? SDL_WINDOW_FULLSCREEN
                                                  : 0;
    if ((SDL_GetWindowFlags(s_win) & kFullscreenBits) != wanted) {
        if (s_set.fullscreen == 2) {
            const int display = SDL_GetWindowDisplayIndex(s_win);
            SDL_DisplayMode mode;
            if (display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 &&
                SDL_SetWindowDisplayMode(s_win, &mode) != 0)
                std::fprintf(stderr, "Could not select exclusive display mode: %s\n", SDL_GetError());
        } else {
            SDL_SetWindowDisplayMode(s_win, nullptr);
        }
        if (SDL_SetWindowFullscreen(s_win, wanted) != 0)
            std::fprintf(stderr, "Could not change fullscreen mode: %s\n", SDL_GetError());
    }
    if (wanted == 0) SDL_SetWindowSize(s_win, s_set.window_scale * s_tex_w, s_set.window_scale * s_tex_h);
    SDL_RenderSetLogicalSize(s_ren, s_tex_w, s_tex_h);
    SDL_RenderSetIntegerScale(s_ren, s_set.integer_scale ? SDL_TRUE : SDL_FALSE);
    if (s_tex) SDL_SetTextureScaleMode(s_tex, texture_scale_mode());
    report_output_size();
}

int read_drawable(uint32_t* pixels, int pitch) {
    const SDL_bool integer = SDL_RenderGetIntegerScale(s_ren);
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(s_ren, &lw, &lh);
    SDL_Rect viewport;
    SDL_RenderGetViewport(s_ren, &viewport);
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetScale(s_ren, &sx, &sy);

    SDL_RenderSetIntegerScale(s_ren, SDL_FALSE);
    SDL_RenderSetLogicalSize(s_ren, 0, 0);
    SDL_RenderSetScale(s_ren, 1.0f, 1.0f);
    SDL_RenderSetViewport(s_ren, nullptr);
    const int result = SDL_RenderReadPixels(s_ren, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, pitch);

    SDL_RenderSetLogicalSize(s_ren, lw, lh);
    SDL_RenderSetIntegerScale(s_ren, integer);
    SDL_RenderSetScale(s_ren, sx, sy);
    SDL_RenderSetViewport(s_ren, &viewport);
    return result;
}

void present(uint64_t iteration) {
    int w = 0, h = 0;
    const uint32_t* picture = current_picture(&w, &h);
    if (picture && ensure_texture(w, h)) {
        SDL_UpdateTexture(s_tex, nullptr, picture, w * 4);
        SDL_SetRenderDrawColor(s_ren, 0, 0, 0, 255);
        SDL_RenderClear(s_ren);
        // A 240-line picture shows the 224 lines a television shows.
        SDL_Rect src{0, 0, w, h};
        SDL_Rect dst{0, 0, w, h};
        if (h == 240) {
            src = {0, kVisibleTop, w, kVisibleLines};
            dst = {0, kVisibleTop, w, kVisibleLines};
        }
        SDL_RenderCopy(s_ren, s_tex, &src, &dst);
    }
    if (s_present_out && s_present_every >= 1 && iteration % static_cast<uint64_t>(s_present_every) == 0)
        write_present_out();
    SDL_RenderPresent(s_ren);
    ziz_video_apply_pending();
}

void present_shutdown() {
    if (s_tex) SDL_DestroyTexture(s_tex);
    s_tex = nullptr;
    s_tex_w = s_tex_h = 0;
}

}  // namespace zizwin
