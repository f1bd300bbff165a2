#include "shell/backdrop.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <memory>
#include <string_view>
#include <system_error>

#include "base/state.h"
#include "draw/font.h"
#include "draw/images.h"
#include "draw/palette.h"
#include "draw/shape_vertices.h"
#include "draw/shapes.h"
#include "menu/menu_list.h"

namespace {

// The background picture is drawn a little darker and bluer than it is.
constexpr float kTint[3] = {0.86f, 0.86f, 0.9f};

SDL_FColor black(float alpha) {
    return SDL_FColor{0, 0, 0, alpha};
}

bool has_picture(const Image& picture) {
    return picture.texture && picture.width > 0 && picture.height > 0;
}

// Left, top, right and bottom edge of the picture at anim_seconds t.
void picture_edges(const LauncherState& state, float W, float H, float t, float edges[4]) {
    const PicturePlace p = picture_place(state.background, W, H, t);
    edges[0] = p.x;
    edges[1] = p.y;
    edges[2] = p.x + p.width;
    edges[3] = p.y + p.height;
}

// The picture with its tint applied and its alpha kept; null when no such texture can be made.
SDL_Texture* tinted_picture(LauncherState& state) {
    const Image& bg = state.background;
    // An opaque picture in the frame's own format: the software renderer scales between equal
    // formats directly, and converts others through a surface of the scaled size.
    const SDL_PixelFormat format =
        bg.opaque ? frame_pixel_format(state.renderer) : SDL_PIXELFORMAT_ABGR8888;
    if (state.tinted_picture && state.tinted_from == bg.texture &&
        state.tinted_images == state.image_generation && state.tinted_picture->format == format) {
        return state.tinted_picture;
    }
    if (state.tinted_picture) SDL_DestroyTexture(state.tinted_picture);
    state.tinted_picture = nullptr;
    const int w = bg.texture->w;
    const int h = bg.texture->h;
    SDL_Texture* tinted = SDL_CreateTexture(state.renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!tinted) return nullptr;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(bg.texture, &blend);
    {
        DrawingInto into(state.renderer, tinted);
        SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 0);
        SDL_RenderClear(state.renderer);
        SDL_SetTextureBlendMode(bg.texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorModFloat(bg.texture, kTint[0], kTint[1], kTint[2]);
        SDL_SetTextureAlphaModFloat(bg.texture, 1);
        SDL_RenderTexture(state.renderer, bg.texture, nullptr, nullptr);
        SDL_SetTextureBlendMode(bg.texture, blend);
    }
    SDL_ScaleMode scale = SDL_SCALEMODE_LINEAR;
    SDL_GetTextureScaleMode(bg.texture, &scale);
    SDL_SetTextureScaleMode(tinted, scale);
    // An opaque picture covers the clear colour whole: copied, not blended.
    SDL_SetTextureBlendMode(tinted, bg.opaque ? SDL_BLENDMODE_NONE : blend);
    state.tinted_picture = tinted;
    state.tinted_from = bg.texture;
    state.tinted_images = state.image_generation;
    return tinted;
}

void draw_background(LauncherState& state, float W, float H) {
    const Image& bg = state.background;
    if (has_picture(bg)) {
        const PicturePlace p = picture_place(bg, W, H, state.anim_seconds);
        SDL_FRect dest{p.x, p.y, p.width, p.height};
        if (SDL_Texture* tinted = tinted_picture(state)) {
            SDL_RenderTexture(state.renderer, tinted, nullptr, &dest);
            return;
        }
        SDL_SetTextureColorModFloat(bg.texture, kTint[0], kTint[1], kTint[2]);
        SDL_SetTextureAlphaModFloat(bg.texture, 1);
        SDL_RenderTexture(state.renderer, bg.texture, nullptr, &dest);
        return;
    }
    // Opaque: written without blending, which spares the software renderer a blended pass.
    SDL_SetRenderDrawBlendMode(state.renderer, SDL_BLENDMODE_NONE);
    draw_quad(&state.draw_renderer,
              gradient_quad_vertices(0, 0, W, H, {0.1f, 0.42f, 0.7f, 1}, {0.2f, 0.6f, 0.8f, 1},
                                     {0.1f, 0.3f, 0.2f, 1}, {0.05f, 0.18f, 0.32f, 1}));
    SDL_SetRenderDrawBlendMode(state.renderer, SDL_BLENDMODE_BLEND);
}

std::array<QuadVertices, 4> shade_quads(float W, float H) {
    return {
        // Left shade and its fade: alpha falls from left to right.
        gradient_quad_vertices(0, 0, 0.3f * W, H, black(0.84f), black(0.58f), black(0.58f),
                               black(0.84f)),
        gradient_quad_vertices(0.3f * W, 0, 0.68f * W, H, black(0.58f), black(0), black(0),
                               black(0.58f)),
        // Bottom and top shades: alpha changes from top to bottom.
        gradient_quad_vertices(0, 0.62f * H, W, H, black(0), black(0), black(0.7f), black(0.7f)),
        gradient_quad_vertices(0, 0, W, 0.16f * H, black(0.3f), black(0.3f), black(0), black(0)),
    };
}

void draw_shade_quads(SDL_Renderer* const* r, float W, float H) {
    for (const QuadVertices& quad : shade_quads(W, H))
        draw_quad(r, quad);
}

// The title stands on the backdrop for good: it goes into the layer with it.
void draw_title_text(LauncherState& state, float size, float x, float y, const char* text,
                     SDL_FColor colour) {
    const GlyphAtlas* atlas = atlas_for_size(state.font, state.renderer, size);
    draw_shadowed_text(atlas, state.renderer, size, x, y, text, colour);
}

void draw_title(LauncherState& state) {
    const FrameLayout& l = state.layout;
    const Image& logo = state.logo;
    if (logo.texture && logo.height > 0) {
        SDL_FRect dest{l.logo_x, l.logo_y, l.logo_width, l.logo_height};
        SDL_SetTextureColorModFloat(logo.texture, 1, 1, 1);
        SDL_SetTextureAlphaModFloat(logo.texture, 1);
        SDL_RenderTexture(state.renderer, logo.texture, nullptr, &dest);
        return;
    }
    draw_title_text(state, l.title_size, l.title_x, l.title_y, kTitleText, kWhite);
    draw_title_text(state, l.tagline_size, l.title_x, l.tagline_y, kTaglineText, kAccent);
}

// What the title drawn now depends on: its places, its pictures and the font.
uint64_t title_key(const LauncherState& state) {
    const FrameLayout& l = state.layout;
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    const float places[] = {l.logo_x,  l.logo_y,     l.logo_width, l.logo_height, l.title_x,
                            l.title_y, l.title_size, l.tagline_y,  l.tagline_size};
    add(places, sizeof places);
    const void* pointers[] = {state.logo.texture, state.font.data.data()};
    add(pointers, sizeof pointers);
    return h;
}

}  // namespace

DrawingInto::DrawingInto(SDL_Renderer* renderer, SDL_Texture* layer)
    : renderer_(renderer), frame_target_(SDL_GetRenderTarget(renderer)) {
    SDL_SetRenderTarget(renderer_, layer);
}

DrawingInto::~DrawingInto() {
    SDL_SetRenderTarget(renderer_, frame_target_);
}

SDL_PixelFormat frame_pixel_format(SDL_Renderer* renderer) {
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer)) return target->format;
    // The first format a renderer lists is the one its output has.
    const auto* formats = static_cast<const SDL_PixelFormat*>(SDL_GetPointerProperty(
        SDL_GetRendererProperties(renderer), SDL_PROP_RENDERER_TEXTURE_FORMATS_POINTER, nullptr));
    return formats && *formats != SDL_PIXELFORMAT_UNKNOWN ? *formats : SDL_PIXELFORMAT_ABGR8888;
}

SDL_Texture* make_layer(LauncherState& state, SDL_Texture*& layer, int w, int h,
                        SDL_BlendMode blend, bool* made) {
    if (made) *made = false;
    // An opaque layer has the frame's own format, so that copying it is a plain copy (the
    // software renderer converts between formats pixel by pixel); a blended one keeps alpha.
    const SDL_PixelFormat format =
        blend == SDL_BLENDMODE_NONE ? frame_pixel_format(state.renderer) : SDL_PIXELFORMAT_ABGR8888;
    if (layer && layer->w == w && layer->h == h && layer->format == format) return layer;
    if (layer) SDL_DestroyTexture(layer);
    layer = SDL_CreateTexture(state.renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!layer) return nullptr;
    SDL_SetTextureBlendMode(layer, blend);
    SDL_SetTextureScaleMode(layer, SDL_SCALEMODE_NEAREST);
    if (made) *made = true;
    return layer;
}

namespace {

struct EarlyShades {
    int width = 0;
    int height = 0;
    std::future<std::shared_ptr<SDL_Surface>> pixels;
};

std::unique_ptr<EarlyShades>& early_shades() {
    static std::unique_ptr<EarlyShades> early;
    return early;
}

// The shade quads on a transparent surface of the layer's format, drawn by SDL's software
// renderer as the layer would be (the same calls, not the shape functions: those note draws
// for the frame on the main thread).
std::shared_ptr<SDL_Surface> shade_pixels(int w, int h) {
    SDL_Surface* surface = SDL_CreateSurface(w, h, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return {};
    std::shared_ptr<SDL_Surface> kept(surface, SDL_DestroySurface);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) return {};
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    bool drawn = true;
    for (const QuadVertices& quad : shade_quads(static_cast<float>(w), static_cast<float>(h))) {
        drawn = drawn && SDL_RenderGeometry(r, nullptr, quad.data(), 4, kQuadIndices.data(),
                                            static_cast<int>(kQuadIndices.size()));
    }
    drawn = drawn && SDL_FlushRenderer(r);
    SDL_DestroyRenderer(r);
    return drawn ? kept : nullptr;
}

std::shared_ptr<SDL_Surface> take_early_shades(int w, int h) {
    std::unique_ptr<EarlyShades> early = std::move(early_shades());
    if (!early || early->width != w || early->height != h) return {};
    return early->pixels.get();
}

// The four shade quads depend only on the output size. SDL's software renderer blends each
// coloured triangle through a temporary surface as large as the triangle's bounding box, which
// makes the four quads cost several full-window passes; so they are drawn once per size into a
// transparent layer (black stays black, the alphas compose as 1 - (1 - a1)(1 - a2)...), and
// the backdrop blends that layer in one textured pass, which gives the same pixels.
bool prepare_shade_layer(LauncherState& state, int w, int h) {
    bool fresh = false;
    SDL_Texture* layer = make_layer(state, state.shade_layer, w, h, SDL_BLENDMODE_BLEND, &fresh);
    if (!layer) return false;
    if (!fresh) return true;
    if (std::shared_ptr<SDL_Surface> early = take_early_shades(w, h)) {
        if (SDL_UpdateTexture(layer, nullptr, early->pixels, early->pitch)) return true;
    }
    DrawingInto into(state.renderer, layer);
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 0);
    SDL_RenderClear(state.renderer);
    draw_shade_quads(&state.draw_renderer, static_cast<float>(w), static_cast<float>(h));
    return true;
}

// Everything of the backdrop, straight onto the current target.
void paint_backdrop(LauncherState& state, float W, float H) {
    SDL_SetRenderDrawBlendMode(state.renderer, SDL_BLENDMODE_BLEND);
    // The picture always reaches past every edge (it is drawn at least 6 % larger than the
    // window, and drifts by at most 1.2 % of its width): an opaque one leaves no clear colour.
    if (!(has_picture(state.background) && state.background.opaque)) {
        SDL_SetRenderDrawColor(state.renderer, 10, 14, 24, 255);
        SDL_RenderClear(state.renderer);
    }
    draw_background(state, W, H);
    const int w = static_cast<int>(W);
    const int h = static_cast<int>(H);
    if (w > 0 && h > 0 && prepare_shade_layer(state, w, h)) {
        SDL_FRect dest{0, 0, static_cast<float>(w), static_cast<float>(h)};
        SDL_RenderTexture(state.renderer, state.shade_layer, nullptr, &dest);
        return;
    }
    draw_shade_quads(&state.draw_renderer, W, H);
}

}  // namespace

PicturePlace picture_place(const Image& picture, float W, float H, float t) {
    if (!has_picture(picture)) return {};
    const float s =
        std::max(W / picture.width, H / picture.height) * (1.08f + 0.02f * std::sin(0.07f * t));
    PicturePlace p;
    p.width = picture.width * s;
    p.height = picture.height * s;
    p.x = (W - p.width) / 2 + 0.012f * W * std::sin(0.05f * t);
    p.y = (H - p.height) / 2;
    return p;
}

bool backdrop_current(const LauncherState& state, int width, int height) {
    const SDL_Texture* layer = state.backdrop_layer;
    if (!layer || state.backdrop_width != width || state.backdrop_height != height) return false;
    if (layer->w < state.backdrop_x + width || layer->h < state.backdrop_y + height) return false;
    if (state.backdrop_images != state.image_generation) return false;
    const Image& bg = state.background;
    SDL_Texture* picture = has_picture(bg) ? bg.texture : nullptr;
    if (state.backdrop_picture != picture) return false;
    if (state.backdrop_title != title_key(state)) return false;
    return !picture || !picture_moved(state, static_cast<float>(width), static_cast<float>(height),
                                      state.anim_seconds);
}

bool picture_moved(const LauncherState& state, float W, float H, float t) {
    float edges[4];
    picture_edges(state, W, H, t, edges);
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(edges[i] - state.backdrop_edges[i]) < 0.5f)) return true;
    }
    return false;
}

namespace {

bool software_renderer(SDL_Renderer* renderer) {
    const char* name = SDL_GetRendererName(renderer);
    return name && std::string_view(name) == SDL_SOFTWARE_RENDERER;
}

// The software renderer scales a picture that reaches past the edges of its target into a new
// surface of the picture's whole size first, each time, and copies the visible part from there.
// An opaque picture is therefore scaled into a layer as large as it is drawn, with nothing to
// clip; the rest of the backdrop is drawn into the same layer through a viewport at the
// window's place in it, and the frame copies that part: the same pixels, without a picture-sized
// surface made, filled and dropped at every redraw.
bool paint_on_whole_picture(LauncherState& state, int w, int h) {
    const Image& bg = state.background;
    if (!has_picture(bg) || !bg.opaque || !software_renderer(state.renderer)) return false;
    SDL_Texture* tinted = tinted_picture(state);
    if (!tinted || !prepare_shade_layer(state, w, h)) return false;
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    const PicturePlace p = picture_place(bg, W, H, state.anim_seconds);
    // As the renderer places it: whole pixels, towards zero.
    const int pw = static_cast<int>(p.width);
    const int ph = static_cast<int>(p.height);
    const int ox = -static_cast<int>(p.x);
    const int oy = -static_cast<int>(p.y);
    if (ox < 0 || oy < 0 || ox + w > pw || oy + h > ph) return false;
    // Large enough for the picture's largest size (it swells by 2 % and back), once per size.
    const float most = std::max(W / bg.width, H / bg.height) * 1.1f;
    const int lw = std::max(pw, static_cast<int>(std::ceil(bg.width * most)) + 2);
    const int lh = std::max(ph, static_cast<int>(std::ceil(bg.height * most)) + 2);
    SDL_Texture* layer = state.backdrop_layer;
    if (!layer || layer->w < pw || layer->h < ph || layer->w > lw || layer->h > lh)
        layer = make_layer(state, state.backdrop_layer, lw, lh, SDL_BLENDMODE_NONE);
    if (!layer) return false;
    DrawingInto into(state.renderer, layer);
    SDL_FRect whole{0, 0, static_cast<float>(pw), static_cast<float>(ph)};
    SDL_RenderTexture(state.renderer, tinted, nullptr, &whole);
    const SDL_Rect window{ox, oy, w, h};
    SDL_SetRenderViewport(state.renderer, &window);
    SDL_SetRenderDrawBlendMode(state.renderer, SDL_BLENDMODE_BLEND);
    SDL_FRect shades{0, 0, W, H};
    SDL_RenderTexture(state.renderer, state.shade_layer, nullptr, &shades);
    draw_title(state);
    SDL_SetRenderViewport(state.renderer, nullptr);
    state.backdrop_x = ox;
    state.backdrop_y = oy;
    return true;
}

// The backdrop and the title in a layer of the frame's size.
bool paint_in_frame_layer(LauncherState& state, int w, int h) {
    SDL_Texture* layer = make_layer(state, state.backdrop_layer, w, h, SDL_BLENDMODE_NONE);
    if (!layer) return false;
    DrawingInto into(state.renderer, layer);
    paint_backdrop(state, static_cast<float>(w), static_cast<float>(h));
    draw_title(state);
    state.backdrop_x = 0;
    state.backdrop_y = 0;
    return true;
}

}  // namespace

void draw_backdrop(LauncherState& state, float W, float H) {
    const int w = static_cast<int>(W);
    const int h = static_cast<int>(H);
    const bool whole = w > 0 && h > 0 && static_cast<float>(w) == W && static_cast<float>(h) == H;
    if (!whole || !state.renderer) {
        paint_backdrop(state, W, H);
        draw_title(state);
        return;
    }
    if (!backdrop_current(state, w, h)) {
        if (!paint_on_whole_picture(state, w, h) && !paint_in_frame_layer(state, w, h)) {
            state.backdrop_width = 0;
            paint_backdrop(state, W, H);
            draw_title(state);
            return;
        }
        state.backdrop_width = w;
        state.backdrop_height = h;
        state.backdrop_title = title_key(state);
        state.backdrop_images = state.image_generation;
        const Image& bg = state.background;
        state.backdrop_picture = has_picture(bg) ? bg.texture : nullptr;
        picture_edges(state, W, H, state.anim_seconds, state.backdrop_edges);
        ++state.backdrop_generation;
    }
    // Opaque: a plain copy.
    SDL_FRect from{static_cast<float>(state.backdrop_x), static_cast<float>(state.backdrop_y), W,
                   H};
    SDL_FRect dest{0, 0, W, H};
    SDL_RenderTexture(state.renderer, state.backdrop_layer, &from, &dest);
    SDL_SetRenderDrawBlendMode(state.renderer, SDL_BLENDMODE_BLEND);
}

void paint_backdrop_unlayered(LauncherState& state, float W, float H) {
    paint_backdrop(state, W, H);
    draw_title(state);
}

void draw_shades_early(SDL_Renderer* renderer) {
    int w = 0;
    int h = 0;
    if (!software_renderer(renderer) || !SDL_GetCurrentRenderOutputSize(renderer, &w, &h) ||
        w <= 0 || h <= 0) {
        return;
    }
    auto early = std::make_unique<EarlyShades>();
    early->width = w;
    early->height = h;
    try {
        early->pixels = std::async(std::launch::async, [w, h] {
            std::shared_ptr<SDL_Surface> pixels = shade_pixels(w, h);
            SDL_CleanupTLS();  // what SDL keeps for a thread it did not make (its error text)
            return pixels;
        });
    } catch (const std::system_error&) {
        return;  // no thread: the first frame draws them
    }
    early_shades() = std::move(early);
}

void drop_early_shades() {
    early_shades().reset();
}

void forget_backdrop(LauncherState& state) {
    // Zero never matches: the generation starts at 1 and only grows.
    state.backdrop_images = 0;
    state.tinted_images = 0;
    state.scene_valid = false;
    state.window_scene = 0;
    ++state.backdrop_generation;
    if (state.shade_layer) SDL_DestroyTexture(state.shade_layer);
    state.shade_layer = nullptr;
}
