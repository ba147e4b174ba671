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

// Turns the current 32-bit picture into one presented window frame. Each call of present() fetches
// the picture, fits the streaming texture to it, chooses the filtered or plain texture, crops it,
// optionally surrounds it with the bezel and lets the menu draw on top; read-backs then happen
// before the flip. The textures live in the session's presentation state and are reused between
// frames until present_shutdown() clears them. The renderer's logical size is shared state too:
// the bezel drops it, and present() restores it before the menu draws.
constexpr int kVisibleTop = 8;
constexpr int kVisibleLines = 224;

// The bezel artwork is 1536 x 1024: a 320-pixel border left and right, 210
// above and 132 below the 896 x 682 centre.
constexpr int kBezelLeft = 320;
constexpr int kBezelCentreW = 896;
constexpr int kBezelRight = 320;
constexpr int kBezelTop = 210;
constexpr int kBezelCentreH = 682;
// The three columns and three rows must add up to the artwork's size, because the source
// rectangles of the nine pieces are built from them.
constexpr int kBezelBottom = 132;

SDL_Texture* bezel_texture(WindowSession& w) {
    Presentation& p = w.present;
    // The attempt is remembered even if it fails, so a missing file costs one load and one message
    // rather than one per frame. present_shutdown() allows a new attempt.
    if (!p.bezel_tried) {
        p.bezel_tried = true;
        char path[kPathSize + 32];
        borvik_asset_path(path, sizeof path, "bezel.bmp");
        if (SDL_Surface* art = SDL_LoadBMP(path)) {
            p.bezel = SDL_CreateTextureFromSurface(w.ren, art);
            SDL_FreeSurface(art);
        }
        if (!p.bezel) std::fprintf(stderr, "Bezel artwork unavailable: %s\n", SDL_GetError());
    }
    return p.bezel;
}

// Draws the bezel around the picture in output pixels and returns where the
// picture goes: pw x ph fitted into 78% by 80% of the output, centred
// across and 65% of the way down.
SDL_Rect draw_bezel(SDL_Renderer* ren, SDL_Texture* art, int pw, int ph) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(ren, &ow, &oh);
    // The logical size stays dropped on return, because the returned rectangle is in output pixels
    // as well.
    draw_in_output_pixels(ren);
    const int area_w = ow * 78 / 100;
    const int area_h = oh * 80 / 100;
    // The smaller ratio keeps the aspect. A 256 x 224 picture in a 1280 x 840 output has an area
    // of 998 x 672, so k is min(3.89, 3) = 3 and the picture becomes 768 x 672 at x 256, y 109.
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
    // The outer pieces take whatever the picture leaves, so the nine pieces meet without gaps. In
    // the 1280 x 840 example the rows are 109, 672 and 59 pixels high.
    const int dst_h[3] = {dy, dh, oh - bottom};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const SDL_Rect src{src_x[col], src_y[row], src_w[col], src_h[row]};
            const SDL_Rect dst{dst_x[col], dst_y[row], dst_w[col], dst_h[row]};
            // The centre piece is drawn too; the caller copies the picture over it afterwards.
            SDL_RenderCopy(ren, art, &src, &dst);
        }
    return SDL_Rect{dx, dy, dw, dh};
}

SDL_ScaleMode texture_scale_mode(const ZizSettings& set) {
    return set.linear_filter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
}

// Reads the whole output back and writes it as a numbered PNG.
void write_present_out(const WindowSession& w) {
    char path[kPathSize + 32];
    numbered_path(path, sizeof path, w.opt.present_out, static_cast<long>(w.frames_done));
    int ow = 0, oh = 0;
    if (write_output_png(w, path, &ow, &oh) == OutputPng::kNotWritten) std::fprintf(stderr, "cannot write %s\n", path);
}

}  // namespace

void report_output_size(const WindowSession& w) {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(w.ren, &ow, &oh) == 0) ziz_video_window_resized(ow, oh);
}

const uint32_t* current_picture(const WindowSession& w, int* width, int* height) {
    const uint32_t* picture = nullptr;
    *width = *height = 0;
    const ZizHostExtras* x = w.extras;
    if (x && x->present) picture = x->present(x->user, width, height);
    // The game's own presenter comes first; a null picture or a size below 1 falls back to the
    // renderer, which gets the same width and height pointers.
    if (!picture || *width < 1 || *height < 1) picture = ziz_render_present(width, height);
    return picture;
}

// The texture is rebuilt only when the picture size changes. A failed creation returns false and
// leaves the pointer null, so the next call tries again even at the same size.
bool ensure_texture(WindowSession& w, int width, int height) {
    Presentation& p = w.present;
    if (p.tex && p.tex_w == width && p.tex_h == height) return true;
    if (p.tex) SDL_DestroyTexture(p.tex);
    p.tex = SDL_CreateTexture(w.ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    p.tex_w = width;
    p.tex_h = height;
    // The scale mode belongs to the texture, so a new one needs it set again.
    if (p.tex) SDL_SetTextureScaleMode(p.tex, texture_scale_mode(w.set));
    SDL_RenderSetLogicalSize(w.ren, width, height);
    return p.tex != nullptr;
}

void apply_settings(WindowSession& w) {
    if (!w.win || !w.ren) return;
    const ZizSettings& set = w.set;
    const Presentation& p = w.present;
    const Uint32 kFullscreenBits = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;
    const Uint32 wanted = set.fullscreen == 1   ? SDL_WINDOW_FULLSCREEN_DESKTOP
                          : set.fullscreen == 2 ? SDL_WINDOW_FULLSCREEN
                                                : 0;
    // SDL's desktop fullscreen value includes the plain fullscreen bit, so both are masked and
    // compared whole; testing one bit would confuse the two modes.
    if ((SDL_GetWindowFlags(w.win) & kFullscreenBits) != wanted) {
        if (set.fullscreen == 2) {
            const int display = SDL_GetWindowDisplayIndex(w.win);
            SDL_DisplayMode mode;
            // Exclusive mode takes the desktop's own display mode, so the switch does not change
            // the resolution.
            if (display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 &&
                SDL_SetWindowDisplayMode(w.win, &mode) != 0)
                std::fprintf(stderr, "Could not select exclusive display mode: %s\n", SDL_GetError());
        } else {
            SDL_SetWindowDisplayMode(w.win, nullptr);
        }
        if (SDL_SetWindowFullscreen(w.win, wanted) != 0)
            std::fprintf(stderr, "Could not change fullscreen mode: %s\n", SDL_GetError());
    }
    // Scale 3 with a 256 x 240 texture gives a 768 x 720 window.
    if (wanted == 0) SDL_SetWindowSize(w.win, set.window_scale * p.tex_w, set.window_scale * p.tex_h);
    SDL_RenderSetLogicalSize(w.ren, p.tex_w, p.tex_h);
    SDL_RenderSetIntegerScale(w.ren, set.integer_scale ? SDL_TRUE : SDL_FALSE);
    if (p.tex) SDL_SetTextureScaleMode(p.tex, texture_scale_mode(set));
    report_output_size(w);
}

// The width and height are written once the read-back has worked, even if the PNG then cannot be
// written; on the earlier failures they are untouched.
OutputPng write_output_png(const WindowSession& w, const char* path, int* width, int* height) {
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(w.ren, &ow, &oh) != 0 || ow < 1 || oh < 1) return OutputPng::kNoOutput;
    std::vector<uint32_t> pixels;
    try {
        // Widening before multiplying keeps a large output from overflowing int.
        pixels.resize(static_cast<size_t>(ow) * static_cast<size_t>(oh));
    } catch (const std::bad_alloc&) {
        return OutputPng::kNoMemory;
    }
    {
        // The inner scope restores the renderer's state before the PNG is encoded, and also on the
        // early return.
        const OutputPixels output(w.ren);
        if (SDL_RenderReadPixels(w.ren, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), ow * 4) != 0)
            return OutputPng::kNoOutput;
    }
    *width = ow;
    *height = oh;
    return ziz_write_png(path, pixels.data(), ow, oh) ? OutputPng::kWritten : OutputPng::kNotWritten;
}

void present(WindowSession& w, uint64_t iteration) {
    Presentation& p = w.present;
    SDL_Renderer* ren = w.ren;
    int pw = 0, ph = 0;
    const uint32_t* picture = current_picture(w, &pw, &ph);
    if (picture && ensure_texture(w, pw, ph)) {
        // The pitch is in bytes: four per pixel, with no padding between rows.
        SDL_UpdateTexture(p.tex, nullptr, picture, pw * 4);
        int s = 1;
        SDL_Texture* shown = borvik_filter_texture(ren, picture, pw, ph, &s);
        // Without a filtered texture the plain one is shown, and s returns to 1 so that the source
        // rectangle matches it.
        if (!shown) {
            shown = p.tex;
            s = 1;
        }
        SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
        SDL_RenderClear(ren);
        // A 240-line picture shows the 224 lines a television shows.
        SDL_Rect src{0, 0, pw * s, ph * s};
        SDL_Rect dst{0, 0, pw, ph};
        if (ph == 240) {
            // The source is in texture pixels and grows with s, while the destination stays in
            // logical units. For a 256-wide picture and s = 2 the source is {0, 16, 512, 448} and
            // the destination {0, 8, 256, 224}.
            src = {0, kVisibleTop * s, pw * s, kVisibleLines * s};
            dst = {0, kVisibleTop, pw, kVisibleLines};
        }
        // The cropped size is passed on, so the bezel is fitted to 224 lines rather than 240.
        if (borvik_bezel_active())
            if (SDL_Texture* art = bezel_texture(w)) dst = draw_bezel(ren, art, dst.w, dst.h);
        SDL_RenderCopy(ren, shown, &src, &dst);
        if (borvik_bezel_enabled && p.bezel) {
            // The menu and the next frame's destination count in logical units, so the state
            // dropped for the bezel is put back here.
            SDL_RenderSetLogicalSize(ren, p.tex_w, p.tex_h);
            SDL_RenderSetIntegerScale(ren, w.set.integer_scale ? SDL_TRUE : SDL_FALSE);
        }
        // The in-game menu draws here, over the picture; a pending TCP
        // screenshot of the window is read back after it.
        ziz_ui_render();
    }
    tcp_answer_ui_shot(w);
    // The interval check also guards the modulo against zero. With an interval of 60, iterations
    // 0, 60 and 120 are captured. Reading must precede SDL_RenderPresent, after which the back
    // buffer's contents are undefined.
    if (w.opt.present_out && w.opt.present_every >= 1 &&
        iteration % static_cast<uint64_t>(w.opt.present_every) == 0)
        write_present_out(w);
    SDL_RenderPresent(ren);
    ziz_video_apply_pending();
}

// Must run while the renderer still exists, since destroying it frees its textures. The cleared
// pointers and sizes make a second call harmless for them and let a later present() build them
// anew.
void present_shutdown(WindowSession& w) {
    Presentation& p = w.present;
    borvik_display_release();
    if (p.tex) SDL_DestroyTexture(p.tex);
    p.tex = nullptr;
    p.tex_w = p.tex_h = 0;
    if (p.bezel) SDL_DestroyTexture(p.bezel);
    p.bezel = nullptr;
    p.bezel_tried = false;
}

}  // namespace zizwin
