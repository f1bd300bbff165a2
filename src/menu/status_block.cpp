/*
 * Decides what the status block says for the current page, then draws it. status_block_content
 * asks for running save work first, then for the home or install page, then for the other pages,
 * and each path fills one StatusBlockContent while reading the launcher state as const.
 * draw_status_block takes that content, draws the spinner with the moving parts and the rest with
 * the still parts, and fits both texts to the layout's room. The choosing code therefore passes
 * full texts and marks through headline_keep and subline_path what shortening should spare. The
 * fitting functions at the end cut between characters and fall back to text_fit when their own
 * form does not work out.
 */
#include "menu/status_block.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/frame_layout_record.h"
#include "base/paths.h"
#include "base/state.h"
#include "draw/font.h"
#include "draw/palette.h"
#include "draw/shapes.h"
#include "install/install_run.h"
#include "install/install_state.h"
#include "menu/pages.h"
#include "menu/save_work.h"
#include "menu/settings.h"
#include "platform/text.h"

namespace {

constexpr const char* kFromYourConsole =
    "From your own Tessel. The game is built on this PC: about 40 minutes, once.";

// Fields not passed keep their defaults: no bar, nothing kept at the headline's end, and a subline
// that is no path. Callers set those on the returned value.
StatusBlockContent make(std::string headline, SDL_FColor colour, StatusIcon icon,
                        std::string subline) {
    StatusBlockContent c;
    c.headline = std::move(headline);
    c.colour = colour;
    c.icon = icon;
    c.subline = std::move(subline);
    return c;
}

// The order of the tests is the order of importance: a status text with a wait action set comes
// before anything the phase itself would say.
StatusBlockContent install_page(const LauncherState& s, uint64_t now_ticks) {
    const InstallPhase phase = s.install_phase;
    if (s.installation_wait.action && !s.status_text.empty())
        return make(s.status_text, kGood, StatusIcon::Spinner, "");
    // A status text during the install replaces the progress and its bar. Once a close is
    // requested this branch is passed over, because the progress branch below words the warning
    // itself and keeps the bar.
    if (phase == InstallPhase::Installing && !s.status_text.empty() && !s.close_requested)
        return make(s.status_text, kProblem, StatusIcon::None, s.install_detail);
    if (phase == InstallPhase::PreparingRuntime)
        return make("Getting the installer ready (a minute or two, once)...", kGood,
                    StatusIcon::Spinner, s.install_detail);
    if (phase == InstallPhase::FindingInputs)
        return make("Looking for your game files and keys on this PC...", kGood,
                    StatusIcon::Spinner, "Downloads, Desktop, Documents and emulator folders.");
    if (phase == InstallPhase::Installing) {
        InstallProgress p = install_progress(s, now_ticks);
        StatusBlockContent c = make(p.headline, kGood, StatusIcon::Spinner, s.install_detail);
        // "step  -  N %  -  time left": the step's name gives way first.
        const std::string_view line = c.headline;
        // Looks for the second separator from the end. In "Copy  -  42 %  -  5 min" (23 bytes) the
        // last one is at 13 and the search from 12 finds the one at 4, so 19 bytes are kept and
        // only "Copy" gives way. The test for 0 matters: last - 1 would wrap round and find the
        // same separator again. With fewer than two separators nothing is kept.
        const size_t last = line.rfind("  -  ");
        const size_t cut = last == std::string_view::npos || last == 0
                               ? std::string_view::npos
                               : line.rfind("  -  ", last - 1);
        if (cut != std::string_view::npos) c.headline_keep = line.size() - cut;
        c.bar = true;
        c.fraction = p.fraction;
        c.minutes_left = p.minutes_left;
        // The close warning takes the step's words only: the bar, the percent and the time
        // left stay, as the install goes on. The rest of the warning, ending in what to do,
        // goes on the subline where it is read whole.
        if (s.close_requested) {
            // The view named line points into the old headline, so it must not be read from here
            // on.
            c.headline = std::string(kCloseWarningHead) + p.tail;
            c.headline_keep = p.tail.size();
            c.colour = kProblem;
            c.subline = std::string(kCloseWarningTail);
        }
        return c;
    }
    if (phase == InstallPhase::Failed)
        return make(s.install_error, kProblem, StatusIcon::Cross, s.install_hint);
    // Idle and InputsReady go on to the choosing texts below. Any other phase that gets here
    // yields empty content, which draws nothing.
    if (phase != InstallPhase::Idle && phase != InstallPhase::InputsReady) return {};
    // What a row refused (a chooser that cannot be opened) is said before what to choose.
    if (!s.status_text.empty())
        return make(s.status_text, s.status_ok ? kGood : kProblem,
                    s.status_ok ? StatusIcon::CheckMark : StatusIcon::Cross, kFromYourConsole);
    // A dump folder is enough alone, while a game file needs its keys file too. Only whether the
    // paths are set is tested here. Keys without a game file fall through to the last line, which
    // asks for the game file.
    if (!s.dump_folder.empty() || (!s.game_file.empty() && !s.keys_file.empty()))
        return make("Ready: press INSTALL.", kGood, StatusIcon::CheckMark, kFromYourConsole);
    if (!s.game_file.empty())
        return make("Choose your console's prod.keys.", kProblem, StatusIcon::Cross,
                    kFromYourConsole);
    return make("Choose your Vorrin game file (.gpa, .gpz or .crd).", kProblem, StatusIcon::Cross,
                kFromYourConsole);
}

// The two folders of a game dump, written with this system's separator.
std::string game_parts() {
    // Starting from a std::string matters: if the separator is a char, adding it to a bare literal
    // would move the pointer instead of joining text.
    return std::string("exefs") + kPathSeparator + " and romfs" + kPathSeparator;
}

// The value is compared as text, not as a number: "2.0" gives "4K", but "1.5" gives "1.5x" and a
// plain "2" gives "2x".
std::string resolution_part(const LauncherState& s) {
    std::string scale = s.graphics_ini.get("resolution_scale", "1.0");
    if (scale == "2.0") return "4K";
    if (scale == "1.0") return "1080p";
    return scale + "x";
}

// The headline and the subline come from two separate chains, and in each the first true test
// wins. When adding a state, place it in both, or its headline may stand over a subline that
// speaks of something else.
StatusBlockContent home_page(const LauncherState& s) {
    const bool running = s.game_process.running();
    // A build whose install is unfinished by the installer's record counts as none.
    const bool built = game_installed();
    const bool scripts = scripts_present();
    // The folder is checked only when there is a build. Without one, usable is false and the texts
    // are about installing.
    const bool usable = built && game_folder_usable(s);
    const bool game_row_focused = focused_action(s) == RowAction::ChooseGameFolder;

    StatusBlockContent c;
    if (running) {
        c = make("Vorrin is running...", kGood, StatusIcon::Spinner, "");
    } else if (!s.launch_error.empty()) {
        // The full stop is added here, so launch_error should come without one.
        c = make("The game did not start: " + s.launch_error + ".", kProblem, StatusIcon::Cross,
                 "");
    } else if (s.last_exit_code != 0) {
        char text[64];
        // The cast matches %lX, whose width differs between platforms. Even sixteen hex digits
        // make a text of 51 characters, which the 64 bytes hold.
        std::snprintf(text, sizeof text, "The game closed with an error (0x%08lX).",
                      static_cast<unsigned long>(s.last_exit_code));
        c = make(text, kProblem, StatusIcon::Cross, "");
        // These 13 bytes are the bracket and the full stop. The format pads to eight digits, so
        // code 5 ends in "(0x00000005)." and stays whole when the words before it are cut.
        c.headline_keep = std::string_view("(0x00000000).").size();
    } else if (!s.status_text.empty() && built) {
        // A line an action left on the home page ("Installed. Press PLAY.", "The install
        // stopped…", a game folder that was not saved) says more than the steady headline
        // below, which would hide it for good.
        c = make(s.status_text, s.status_ok ? kGood : kProblem,
                 s.status_ok ? StatusIcon::CheckMark : StatusIcon::Cross, "");
    } else if (std::string file_line = built ? launcher_file_line(s.launcher_ini) : std::string();
               !file_line.empty()) {
        // Reached only with a build: without one the line is made empty, so trouble with
        // launcher.ini does not hide the install texts.
        c = make(std::move(file_line), kProblem, StatusIcon::Cross, "");
    } else if (usable) {
        std::string text = "Game ready.";
        // A negative count leaves this part out, while 0 is shown as "0 min.".
        if (s.last_session_minutes >= 0)
            text += " Last session: " + std::to_string(s.last_session_minutes) + " min.";
        c = make(text, kGood, StatusIcon::CheckMark, "");
    } else if (built) {
        c = make(game_folder_setting(s).empty()
                     ? std::string("Choose the game folder.")
                     : "That folder is not Vorrin (" + game_parts() + ").",
                 kProblem, StatusIcon::Cross, "");
    } else if (!s.status_text.empty()) {
        // Without a build the text is shown as a problem, and status_ok is not read.
        c = make(s.status_text, kProblem, StatusIcon::Cross, "");
    } else if (scripts) {
        c = make(install_unfinished() ? "The install is not finished: press PLAY to go on."
                                      : "Not installed yet: press PLAY to install.",
                 kProblem, StatusIcon::Cross, "");
    } else {
        c = make("This folder is not the game, only a part its installer downloads.", kProblem,
                 StatusIcon::Cross, "");
    }

    // While the game runs again the code of its last run is passed over here, as it is in the
    // headline chain.
    if (s.last_exit_code != 0 && !running) {
        c.subline = s.exit_verdict;
    } else if (!built && !scripts) {
        c.subline = "Press PLAY and download Vorrin PC Setup.exe from the release page.";
    } else if (!built) {
        c.subline =
            "It builds the game on this PC from your own game files and keys: about 40 minutes, "
            "once.";
    } else if (!s.unsaved_game_folder.empty() && !game_row_focused) {
        // Gives way while the game folder row has the focus, since the next branch then shows the
        // folder itself.
        c.subline = kGameFolderNotSaved;
    } else if (game_row_focused) {
        c.subline = platform::path_to_utf8(s.game_folder);
        c.subline_path = true;
    } else if (usable) {
        // 0x7F is a mark, not a character to show: draw_bullet_text splits there and draws a dot.
        // The space after the escape also ends it; a hex digit in its place would be read as part
        // of the escape.
        const std::string dot = " \x7F ";
        // With no save and a scale of "1.0" the parts are Quintor Tessel, Sunmere, New island and
        // 1080p, with three dots between them.
        c.subline = "Quintor Tessel" + dot + "Sunmere" + dot +
                    (s.save_bytes != 0 ? "Island saved " + s.save_date_text : "New island") + dot +
                    resolution_part(s);
    } else {
        c.subline = "Needs your own dump of the game: " + game_parts() + " in one folder";
    }
    return c;
}

// The page supplies both texts, then a status text, if there is one, takes the headline's place
// and leaves the subline. Home and Install have their own functions and yield empty content here.
StatusBlockContent other_page(const LauncherState& s) {
    std::string headline;
    std::string subline;
    switch (s.page) {
        case MenuPage::Settings:
            headline = settings_file_line(s.graphics_ini);
            subline = "Saved to graphics.ini as you change it. The game reads it when it starts.";
            break;
        case MenuPage::Saves:
            headline = s.save_bytes != 0 ? "Your island, saved " + s.save_date_text + "."
                                         : "No save yet: the game starts a new island.";
            subline = std::string("Backups go to build") + kPathSeparator +
                      "saves. Restoring or importing backs up your current save first.";
            break;
        case MenuPage::Controls:
            headline = !s.controller_name.empty() ? "Controller ready."
                                                  : "Plug in a controller at any time.";
            subline = "Change any button or key in the game: F1, then Controls.";
            break;
        case MenuPage::More:
            subline = platform::path_to_utf8(join_path(paths().port_dir, "build"));
            break;
        case MenuPage::AvatarTarget:
            headline = "Which resident does " + s.pimlet_name + " replace?";
            subline =
                "The resident's look, name, voice and personality become the imported Pimlet's. "
                "Your save is backed up first.";
            break;
        case MenuPage::Home:
        case MenuPage::Install:
            return {};
    }
    // A Settings headline exists only when something is wrong with graphics.ini, so it takes the
    // problem colour. The other pages' own headlines are plain information.
    StatusBlockContent c =
        s.status_text.empty()
            ? make(headline, s.page == MenuPage::Settings && !headline.empty() ? kProblem : kGood,
                   StatusIcon::None, subline)
            : make(s.status_text, s.status_ok ? kGood : kProblem, StatusIcon::None, subline);
    c.subline_path = s.page == MenuPage::More;
    return c;
}

// "12.5 MB" / "1.2 GB": enough to see it move.
std::string size_text(uint64_t bytes) {
    char text[32];
    // Units are decimal: 12,500,000 bytes give "12.5 MB" and 1,200,000,000 give "1.2 GB". Just
    // below the limit, rounding can give "1000.0 MB".
    if (bytes >= 1000ull * 1000 * 1000) {
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    }
    return text;
}

// While work on the save runs: what is done of how many, with the bar.
std::optional<StatusBlockContent> save_work_status(const LauncherState& state) {
    const SaveWorker* worker = state.save_worker.get();
    // No worker, or an idle one, gives no content, and status_block_content goes on to the page.
    if (!worker || !worker->busy()) return std::nullopt;
    // Read once into a copy, so that the counts and the bar come from the same reading.
    const SaveProgress p = save_progress();
    StatusBlockContent c;
    const std::string counts = std::to_string(p.files_done) + " of " +
                               std::to_string(p.files_total) + " files, " +
                               size_text(p.bytes_done) + " of " + size_text(p.bytes_total);
    c.headline = std::string(save_work_doing(worker->kind())) + ": " + counts;
    c.headline_keep = counts.size();
    c.colour = kGood;
    c.icon = StatusIcon::Spinner;
    c.bar = true;
    // Bytes are preferred, as files can differ much in size. Files count only when the byte total
    // is 0, and with both totals 0 the bar stands at 0 instead of dividing by zero. 3 MB of 12 MB
    // gives 0.25, whatever the file counts say.
    c.fraction =
        p.bytes_total > 0   ? static_cast<double>(p.bytes_done) / static_cast<double>(p.bytes_total)
        : p.files_total > 0 ? static_cast<double>(p.files_done) / static_cast<double>(p.files_total)
                            : 0;
    c.subline = worker->close_waiting ? std::string("The launcher closes when the ") +
                                            save_work_noun(worker->kind()) +
                                            " is done: the save is never left half-copied."
                                      : std::string("Nothing else can change the save until the ") +
                                            save_work_noun(worker->kind()) + " is done.";
    // A waiting close changes the colour and the subline only; the spinner, the counts and the bar
    // go on as before.
    if (worker->close_waiting) c.colour = kProblem;
    return c;
}

}  // namespace

// Only the install page needs now_ticks, which it hands to install_progress.
StatusBlockContent status_block_content(const LauncherState& state, uint64_t now_ticks) {
    // Work on the save is said on every page while it runs, and what a close waits for.
    if (std::optional<StatusBlockContent> work = save_work_status(state)) return *work;
    if (state.page == MenuPage::Home) return home_page(state);
    if (state.page == MenuPage::Install) return install_page(state, now_ticks);
    return other_page(state);
}

void draw_bullet_text(LauncherState& state, float x, float y, std::string_view text, float size,
                      SDL_FColor colour) {
    const GlyphAtlas* atlas = atlas_for_size(state.font, state.renderer, size);
    while (true) {
        // When no mark is left, cut is npos and the segment is the whole rest, so the last part is
        // drawn before the loop ends. A text without marks is drawn in one go.
        size_t cut = text.find('\x7F');
        std::string_view segment = text.substr(0, cut);
        x += draw_shadowed_text(atlas, state.renderer, size, x, y, segment, colour);
        if (cut == std::string_view::npos) break;
        // The radius is half the side, so the rounded square is a circle. At size 20 it is 3.6
        // across, with its centre 2 to the right of x and 6 above y.
        fill_rounded_rect(&state.draw_renderer, x + 0.1f * size - 0.09f * size,
                          y - 0.3f * size - 0.09f * size, 0.18f * size, 0.18f * size, 0.09f * size,
                          colour);
        // draw_status_block sets aside the same 0.2 of the size for each mark. Change both
        // together, or a fitted subline runs past its room.
        x += 0.2f * size;
        text.remove_prefix(cut + 1);
    }
}

void draw_status_block(LauncherState& state, const StatusBlockContent& c, DrawParts parts) {
    const FrameLayout& l = state.layout;
    const float L = l.status_left;
    const float e = l.headline_size;
    const float h = l.headline_y;
    const float t = l.icon_stroke;
    SDL_Renderer* const* r = &state.draw_renderer;

    // The spinner lies left of the bar and the texts: drawn on its own it looks the same.
    if (c.icon == StatusIcon::Spinner && draws_moving(parts)) {
        // Stays kGood whatever the content's colour is: the close warning colours the headline,
        // while the work still goes on.
        draw_spinner(r, l.spinner_x, l.spinner_y, l.spinner_radius, t, state.anim_seconds, kGood);
    }
    // A pass without the still parts ends here, so anything that moves has to be drawn above this
    // line.
    if (!draws_still(parts)) return;
    switch (c.icon) {
        case StatusIcon::Spinner:
            break;
        case StatusIcon::CheckMark:
            draw_check_mark(r, l.icon_x, l.check_y, l.icon_size, t, kGood);
            break;
        case StatusIcon::Cross:
            draw_cross(r, l.icon_x, l.cross_y, l.cross_size, t, kProblem);
            break;
        case StatusIcon::None:
            break;
    }

    if (c.bar) {
        fill_rounded_rect(r, L, l.bar_top, l.bar_width, l.bar_height, l.bar_radius, kTrack);
        // The filled part is at least as wide as the bar is high, so that its round ends keep
        // their shape. With a bar 400 wide and 8 high, 0.5 fills 200, while 0.01 would fill 4 and
        // is raised to 8. The fraction must not exceed 1, as only the lower end is limited here.
        fill_rounded_rect(r, L, l.bar_top,
                          std::max(l.bar_width * static_cast<float>(c.fraction), l.bar_height),
                          l.bar_height, l.bar_radius, kAccent);
    }

    if (!c.headline.empty()) {
        const GlyphAtlas* atlas = atlas_for_size(state.font, state.renderer, e);
        // The room is kept at 1 or more because the fitting functions take 0 or less as no limit
        // and would return the full text.
        std::string headline =
            text_fit_keeping_end(atlas, c.headline, std::max(l.text_room, 1.0f), c.headline_keep);
        draw_shadowed_text(atlas, state.renderer, e, L, h, headline, c.colour);
    }
    if (!c.subline.empty()) {
        const float size = l.subline_size;
        const GlyphAtlas* atlas = atlas_for_size(state.font, state.renderer, size);
        // The dots between the parts take 0.2 size each where the separator byte has none.
        float dots = 0;
        for (char ch : c.subline)
            dots += ch == '\x7F' ? 0.2f * size : 0;
        // At size 20 three marks set aside 12, so a room of 600 leaves 588 for the characters. The
        // marks are counted before shortening; if some are cut away, the line just ends a little
        // early.
        const float room = std::max(l.text_room - dots, 1.0f);
        draw_bullet_text(state, L, l.subline_y,
                         c.subline_path ? text_fit_middle(atlas, c.subline, room)
                                        : text_fit(atlas, c.subline, room),
                         size, kGrey);
    }
}

namespace {

// Where the text's characters end: shortening cuts only between characters, so a character's
// bytes stay whole and every width is the width the drawing gives.
std::vector<size_t> character_ends(std::string_view text) {
    // Each entry is the offset just past one character, in rising order. A two-byte character
    // between two single bytes gives 1, 3, 4.
    std::vector<size_t> ends;
    for (size_t at = 0; at < text.size();) {
        uint32_t cp = 0;
        // The loop relies on next_character returning at least 1 for text that is not empty; a 0
        // would keep it here for good.
        at += next_character(text.substr(at), cp);
        ends.push_back(at);
    }
    return ends;
}

// The length of the longest start of `text` no wider than `room` and no longer than
// `max_bytes` (widths add up character by character).
size_t fitting_start(const GlyphAtlas* atlas, std::string_view text, float room,
                     size_t max_bytes = std::string_view::npos) {
    size_t n = 0;
    float width = 0;
    // Stops at the first character that does not fit, even if a narrower one follows, so the
    // result is one unbroken start. n moves only after a character is accepted.
    for (size_t end : character_ends(text)) {
        if (end > max_bytes) break;
        const float w = text_width(atlas, text.substr(n, end - n));
        if (width + w > room) break;
        width += w;
        n = end;
    }
    return n;
}

// The length of the longest end of `text` no wider than `room` and no longer than `max_bytes`.
size_t fitting_end(const GlyphAtlas* atlas, std::string_view text, float room,
                   size_t max_bytes = std::string_view::npos) {
    const std::vector<size_t> ends = character_ends(text);
    size_t n = 0;
    float width = 0;
    // Walks back from the last character. Each begins where the one before it ends, and the first
    // begins at 0: ends of 1, 3, 4 give tail lengths of 1, 3 and 4.
    for (size_t k = ends.size(); k > 0; --k) {
        const size_t begin = k >= 2 ? ends[k - 2] : 0;
        const size_t length = text.size() - begin;
        if (length > max_bytes) break;
        const float w = text_width(atlas, text.substr(begin, ends[k - 1] - begin));
        if (width + w > room) break;
        width += w;
        n = length;
    }
    return n;
}

}  // namespace

// Say each character is 10 wide and "..." is 30. "Settings" needs 80; in 70 the dots leave 40,
// which gives "Sett...". In 35 the dots leave 5, too little for a character, so the bare start
// "Set" is returned.
std::string text_fit(const GlyphAtlas* atlas, std::string_view text, float max_width) {
    if (!atlas || max_width <= 0 || text_width(atlas, text) <= max_width) return std::string(text);
    const float dots = text_width(atlas, "...");
    // A copy and its "..." never longer than the text: at most size - 3 bytes are kept.
    const size_t keep = fitting_start(atlas, text, max_width - dots,
                                      text.size() >= 4 ? text.size() - 3 : text.size());
    if (keep >= 1 && text.size() >= 4 && max_width >= dots) {
        return std::string(text.substr(0, keep)) + "...";
    }
    return std::string(text.substr(0, fitting_start(atlas, text, max_width)));
}

std::string text_fit_keeping_end(const GlyphAtlas* atlas, std::string_view text, float max_width,
                                 size_t keep) {
    if (!atlas || max_width <= 0 || text_width(atlas, text) <= max_width) return std::string(text);
    // Limited to the text's size, since the subtractions below would otherwise wrap round. keep
    // counts bytes and is not moved to a character's edge, so the caller must pass one that starts
    // there.
    keep = std::min(keep, text.size());
    const std::string_view end = text.substr(text.size() - keep);
    const std::string_view start = text.substr(0, text.size() - keep);
    const float room = max_width - text_width(atlas, end) - text_width(atlas, "...");
    const size_t head = room > 0 ? fitting_start(atlas, start, room) : 0;
    // Falls back when nothing is to be kept, when no character fits before the dots, or when the
    // dots would replace three bytes or fewer. text_fit then cuts at the end, so the kept bytes
    // can be lost. With 10 for each character, "Unpacking 42 %" in 120, keeping 5, leaves 40 for
    // the start and gives "Unpa... 42 %".
    if (keep == 0 || head == 0 || head + 3 >= start.size()) return text_fit(atlas, text, max_width);
    return std::string(start.substr(0, head)) + "..." + std::string(end);
}

std::string text_fit_middle(const GlyphAtlas* atlas, std::string_view text, float max_width) {
    if (!atlas || max_width <= 0 || text_width(atlas, text) <= max_width) return std::string(text);
    const float room = max_width - text_width(atlas, "...");
    if (room <= 0 || text.size() < 5) return text_fit(atlas, text, max_width);
    // The start takes half the room, the end the rest.
    const size_t head = fitting_start(atlas, text, room / 2);
    // The end may use whatever the start left of its half. With 10 for each character,
    // "abcdefghijkl" in 100 has 70 beside the dots: the start takes 3 characters of its 35, the
    // end gets 40 and takes 4, giving "abc...ijkl".
    const float head_width = text_width(atlas, text.substr(0, head));
    // Never longer than the text: the start, the dots and the end leave out at least 4 bytes.
    const size_t tail =
        head + 4 <= text.size()
            ? fitting_end(atlas, text.substr(head), room - head_width, text.size() - head - 4)
            : 0;
    // With either side empty the middle form would show just one end, so the plain cut is used
    // instead.
    if (head == 0 || tail == 0) return text_fit(atlas, text, max_width);
    return std::string(text.substr(0, head)) + "..." + std::string(text.substr(text.size() - tail));
}
