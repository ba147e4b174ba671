// One picture in the game window: the streaming texture, the game's display
// filter, the 224-line crop, the bezel frame, the display settings,
// --present-out captures and read-back.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "files/png_writer.h"
#include "frontend/output_pixels.h"
#include "frontend/ui_menu.h"
#include "frontend/window_internal.h"
#include "runtime/host_display.h"
#include "runtime/render.h"
#include "runtime/video.h"

namespace zizwin {

namespace {

SDL_Texture* s_tex = nullptr;
int s_tex_w = 0;
int s_tex_h = 0;

SDL_Texture* s_bezel_texture = nullptr;
bool s_bezel_tried = false;

constexpr int kVisibleTop = 8;
constexpr int kVisibleLines = 224;

// The bezel artwork is 1536 x 1024: a 320-pixel border left and right, 210
// above and 132 below the 896 x 682 centre.
constexpr int kBezelLeft = 320;
constexpr int kBezelCentreW = 896;
constexpr int kBezelRight = 320;
constexpr int kBezelTop = 210;
constexpr int kBezelCentreH = 682;
constexpr int kBezelBottom = 132;

SDL_Texture* bezel_texture() {
    if (!s_bezel_tried) {
        s_bezel_tried = true;
        char path[kPathSize + 32];
        borvik_asset_path(path, sizeof path, "bezel.bmp");
        if (SDL_Surface* art = SDL_LoadBMP(path)) {
            s_bezel_texture = SDL_CreateTextureFromSurface(s_ren, art);
            SDL_FreeSurface(art);
        }
        if (!s_bezel_texture) std::fprintf(stderr, "Bezel artwork unavailable: %s\n", SDL_GetError());
    }
    return s_bezel_texture;
}

// Draws the bezel around the picture in output pixels and returns where the
// picture goes: pw x ph fitted into 78% by 80% of the output, centred
// across and 65% of the way down.
SDL_Rect draw_bezel(SDL_Texture* art, int pw, int ph) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(s_ren, &ow, &oh);
    draw_in_output_pixels(s_ren);
    const int area_w = ow * 78 / 100;
    const int area_h = oh * 80 / 100;
    const double k = std::min(static_cast<double>(area_w) / pw, static_cast<double>(area_h) / ph);
    const int dw = static_cast<int>(pw * k);
    const int dh = static_cast<int>(ph * k);
    const int dx = (ow - dw) / 2;
    const int dy = (oh - dh) * 65 / 100;
    const int right = dx + dw;
    const int bottom = dy + dh;
    const int src_x[3] = {0, kBezelLeft, kBezelLeft + kBezelCentreW};
    const int src_w[3] = {kBezelLeft, kBezelCentreW, kBezelRight};
    const int src_y[3] = {0, kBezelTop, kBezelTop + kBezelCentreH};
    const int src_h[3] = {kBezelTop, kBezelCentreH, kBezelBottom};
    const int dst_x[3] = {0, dx, right};
    const int dst_w[3] = {dx, dw, ow - right};
    const int dst_y[3] = {0, dy, bottom};
    const int dst_h[3] = {dy, dh, oh - bottom};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const SDL_Rect src{src_x[col], src_y[row], src_w[col], src_h[row]};
            const SDL_Rect dst{dst_x[col], dst_y[row], dst_w[col], dst_h[row]};
            SDL_RenderCopy(s_ren, art, &src, &dst);
        }
    return SDL_Rect{dx, dy, dw, dh};
}

SDL_ScaleMode texture_scale_mode() { return s_set.linear_filter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest; }

// Reads the whole output back and writes it as a numbered PNG.
void write_present_out() {
    char path[kPathSize + 32];
    numbered_path(path, sizeof path, s_present_out, static_cast<long>(s_frames_done));
    int ow = 0, oh = 0;
    if (write_output_png(path, &ow, &oh) == OutputPng::kNotWritten) std::fprintf(stderr, "cannot write %s\n", path);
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

OutputPng write_output_png(const char* path, int* w, int* h) {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(s_ren, &ow, &oh) != 0 || ow < 1 || oh < 1) return OutputPng::kNoOutput;
    std::vector<uint32_t> pixels;
    try {
        pixels.resize(static_cast<size_t>(ow) * static_cast<size_t>(oh));
    } catch (const std::bad_alloc&) {
        return OutputPng::kNoMemory;
    }
    {
        const OutputPixels output(s_ren);
        if (SDL_RenderReadPixels(s_ren, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), ow * 4) != 0)
            return OutputPng::kNoOutput;
    }
    *w = ow;
    *h = oh;
    return ziz_write_png(path, pixels.data(), ow, oh) ? OutputPng::kWritten : OutputPng::kNotWritten;
}

void present(uint64_t iteration) {
    int w = 0, h = 0;
    const uint32_t* picture = current_picture(&w, &h);
    if (picture && ensure_texture(w, h)) {
        SDL_UpdateTexture(s_tex, nullptr, picture, w * 4);
        int s = 1;
        SDL_Texture* shown = borvik_filter_texture(s_ren, picture, w, h, &s);
        if (!shown) {
            shown = s_tex;
            s = 1;
        }
        SDL_SetRenderDrawColor(s_ren, 0, 0, 0, 255);
        SDL_RenderClear(s_ren);
        // A 240-line picture shows the 224 lines a television shows.
        SDL_Rect src{0, 0, w * s, h * s};
        SDL_Rect dst{0, 0, w, h};
        if (h == 240) {
            src = {0, kVisibleTop * s, w * s, kVisibleLines * s};
            dst = {0, kVisibleTop, w, kVisibleLines};
        }
        if (borvik_bezel_active())
            if (SDL_Texture* art = bezel_texture()) dst = draw_bezel(art, dst.w, dst.h);
        SDL_RenderCopy(s_ren, shown, &src, &dst);
        if (borvik_bezel_enabled && s_bezel_texture) {
            SDL_RenderSetLogicalSize(s_ren, s_tex_w, s_tex_h);
            SDL_RenderSetIntegerScale(s_ren, s_set.integer_scale ? SDL_TRUE : SDL_FALSE);
        }
        // The in-game menu draws here, over the picture; a pending TCP
        // screenshot of the window is read back after it.
        ziz_ui_render();
    }
    tcp_answer_ui_shot();
    if (s_present_out && s_present_every >= 1 && iteration % static_cast<uint64_t>(s_present_every) == 0)
        write_present_out();
    SDL_RenderPresent(s_ren);
    ziz_video_apply_pending();
}

void present_shutdown() {
    borvik_display_release();
    if (s_tex) SDL_DestroyTexture(s_tex);
    s_tex = nullptr;
    s_tex_w = s_tex_h = 0;
    if (s_bezel_texture) SDL_DestroyTexture(s_bezel_texture);
    s_bezel_texture = nullptr;
    s_bezel_tried = false;
}

}  // namespace zizwin
