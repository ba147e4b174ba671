// Drawing or reading in the renderer's own output pixels, past the logical
// size of the picture.
#pragma once

#include <SDL.h>

namespace zizwin {

// Drops integer scaling, the logical size, the scale and the viewport, so
// drawing and reading address the whole output in its own pixels.
inline void draw_in_output_pixels(SDL_Renderer* renderer) {
    SDL_RenderSetIntegerScale(renderer, SDL_FALSE);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_RenderSetScale(renderer, 1.0f, 1.0f);
    SDL_RenderSetViewport(renderer, nullptr);
}

// The same for the life of the object, which then puts them back.
class OutputPixels {
public:
    explicit OutputPixels(SDL_Renderer* renderer) : ren_(renderer) {
        integer_ = SDL_RenderGetIntegerScale(ren_);
        SDL_RenderGetLogicalSize(ren_, &lw_, &lh_);
        SDL_RenderGetViewport(ren_, &viewport_);
        SDL_RenderGetScale(ren_, &sx_, &sy_);
        draw_in_output_pixels(ren_);
    }
    ~OutputPixels() {
        SDL_RenderSetLogicalSize(ren_, lw_, lh_);
        SDL_RenderSetIntegerScale(ren_, integer_);
        SDL_RenderSetScale(ren_, sx_, sy_);
        SDL_RenderSetViewport(ren_, &viewport_);
    }
    OutputPixels(const OutputPixels&) = delete;
    OutputPixels& operator=(const OutputPixels&) = delete;

private:
    SDL_Renderer* ren_;
    SDL_bool integer_ = SDL_FALSE;
    int lw_ = 0, lh_ = 0;
    SDL_Rect viewport_{};
    float sx_ = 1.0f, sy_ = 1.0f;
};

}  // namespace zizwin
