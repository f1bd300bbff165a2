#include "shell/frame_key.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/state.h"
#include "menu/frame_layout.h"
#include "menu/menu_list.h"
#include "menu/status_block.h"
#include "shell/backdrop.h"

namespace {

// FNV-1a over the bytes of what a frame shows.
class Hash {
  public:
    void add(std::string_view bytes) {
        add_raw(bytes.data(), bytes.size());
        add(static_cast<int64_t>(bytes.size()));  // "ab"+"c" and "a"+"bc" differ
    }
    void add(int64_t v) { add_raw(&v, sizeof v); }
    void add(const void* p) { add(static_cast<int64_t>(reinterpret_cast<uintptr_t>(p))); }
    // To the nearest half pixel.
    void add_place(float pixels) { add(static_cast<int64_t>(std::lround(2 * pixels))); }
    void add_colour(SDL_FColor c) {
        for (float f : {c.r, c.g, c.b, c.a})
            add(static_cast<int64_t>(std::lround(255 * f)));
    }
    uint64_t value() const { return h_; }

  private:
    void add_raw(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h_ ^= p[i];
            h_ *= 1099511628211ull;
        }
    }
    uint64_t h_ = 14695981039346656037ull;
};

}  // namespace

FrameKey frame_key(LauncherState& state, int width, int height, uint64_t now_ticks) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    lay_out_frame(state, W, H);
    const FrameLayout& layout = state.layout;

    FrameKey key;
    key.width = width;
    key.height = height;
    Hash h;

    // The backdrop and the title.
    if (!backdrop_current(state, width, height)) key.moving = true;
    h.add(static_cast<int64_t>(state.image_generation));
    h.add(state.logo.texture);
    h.add(state.background.texture);
    h.add(state.font.data.data());

    // The list: rows, focus and the markers' place and pulse step. While the page fades in,
    // every row moves.
    if (state.page_fade < 1) key.moving = true;
    h.add(static_cast<int64_t>(std::lround(255 * state.page_fade)));  // its last step too
    h.add(static_cast<int64_t>(state.page));
    h.add(static_cast<int64_t>(state.rows.size()));
    for (const MenuRow& row : state.rows) {
        h.add(row.label);
        h.add(row.value);
    }
    h.add(static_cast<int64_t>(state.focused_row));
    h.add(static_cast<int64_t>(state.first_visible_row));

    // The status block: texts, colour, icon and the bar's filled width.
    key.status = status_block_content(state, now_ticks);
    const StatusBlockContent& c = key.status;
    if (c.icon == StatusIcon::Spinner) key.moving = true;
    h.add(c.headline);
    h.add(c.subline);
    h.add_colour(c.colour);
    h.add(static_cast<int64_t>(c.icon));
    h.add(static_cast<int64_t>(c.bar));
    if (c.bar) h.add_place(static_cast<float>(c.fraction) * layout.bar_width);
    h.add(c.minutes_left);

    // The shader badge, with a spinner while there is no shader cache.
    const bool badge = layout.badge_shown;
    h.add(static_cast<int64_t>(badge));
    h.add(static_cast<int64_t>(state.shader_pair_count > 0));
    if (badge && state.shader_pair_count <= 0) key.moving = true;

    key.still = h.value();
    // The focus markers are drawn over the still parts: gliding to a new row, they leave the
    // layer of the rows as it is.
    if (!state.rows.empty()) {
        h.add_place(layout.marker_y);
        const float pulse = pulse_alpha(state.anim_seconds, state.page_fade);
        h.add(static_cast<int64_t>(std::lround(pulse * kPulseSteps)));
        // A glide under way moves the markers at every frame until they are within half a
        // pixel of their row; the loop must not sleep until the pulse's next step meanwhile.
        const float left = std::fabs(state.focus_glide - static_cast<float>(state.focused_row));
        if (left * layout.row_pitch_share * H >= 0.5f) key.moving = true;
    }
    key.content = h.value();
    return key;
}

bool same_frame(const FrameKey& next, const FrameKey& shown) {
    return !next.moving && next.width == shown.width && next.height == shown.height &&
           next.content == shown.content;
}

float seconds_to_next_change(const LauncherState& state, int width, int height, float step,
                             float limit) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    auto pulse_step = [&](float t) {
        return std::lround(pulse_alpha(t, state.page_fade) * kPulseSteps);
    };
    const long now_step = pulse_step(state.anim_seconds);
    const bool picture = state.background.texture && state.backdrop_picture;
    for (float ahead = step; ahead < limit; ahead += step) {
        const float t = state.anim_seconds + ahead;
        if (!state.rows.empty() && pulse_step(t) != now_step) return ahead;
        if (picture && picture_moved(state, W, H, t)) return ahead;
    }
    return limit;
}
