// The launcher's one central record. Plain data: the operations of every subsystem take it by
// reference and read and write its fields on the main thread. It can be made without a window
// or renderer, so menu, install and save logic run in tests.
#pragma once

#ifdef VORRIN_BYTE_LEVEL
#error "the byte layer works on bytes and files, never on the launcher's state"
#endif

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/child_process.h"
#include "base/chooser_kind.h"
#include "base/frame_layout_record.h"
#include "base/ini.h"
#include "base/install_phase.h"
#include "base/install_step.h"
#include "base/installation_lock.h"
#include "base/json.h"
#include "base/menu_page.h"
#include "base/menu_row.h"
#include "base/outcome.h"
#include "base/resident_entry.h"
#include "draw/draw_notes.h"
#include "draw/font.h"
#include "draw/image.h"
#include "platform/process.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class SaveWorker;

// What the rows show that only the disk knows. Read by refresh_state, on opening a page and by
// the operations that change it (menu/refresh.h); the row builder reads these, never the disk.
struct RowFacts {
    bool game_installed = false;        // built, and its install not left unfinished
    bool install_needs_update = false;  // built by other scripts than those present
    bool build_present = false;         // the game's two files: the install estimate and the badge
    bool game_folder_usable = false;
    std::string game_version;        // of the game's main program; empty when it cannot be opened
    int64_t shader_cache_bytes = 0;  // read while MORE shows
    // The newest write in each backup shown (the first four of `backups`), 0 when it holds no
    // file; read while the saves page shows.
    struct BackupNewest {
        std::filesystem::path backup;
        uint64_t newest = 0;
    };
    std::vector<BackupNewest> backup_newest;
};

struct LauncherState {
    // The list's geometry of the frame last laid out, copied from `layout` (pixels, and the
    // last three as shares of H); the values before the first frame are the 16:9 window's.
    float canvas_width = 1600;
    float canvas_height = 900;
    float content_left = 0;
    float list_left = 0;
    float list_right = 0;
    float list_top = 0.445f;
    float row_pitch = 0.06f;
    float row_text_size = 0.044f;
    FrameLayout layout;  // of the frame last laid out: what is drawn and what the mouse meets
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Renderer* draw_renderer = nullptr;
    Font font;
    Image logo;
    Image background;
    SDL_Texture* shade_layer = nullptr;  // the frame's shade quads, drawn once per output size
    // The frame's backdrop (clear colour, picture or gradient, shades) and what it was drawn
    // for: the images of that generation, that picture (null: the gradient) at that place
    // (left, top, right, bottom).
    SDL_Texture* backdrop_layer = nullptr;
    uint32_t backdrop_images = 0;
    SDL_Texture* backdrop_picture = nullptr;
    float backdrop_edges[4] = {};
    uint64_t backdrop_title = 0;  // the title drawn on it (its places, pictures, font)
    // The frame size it was drawn for and where that frame lies in it (the layer can hold the
    // whole picture, larger than the frame).
    int backdrop_width = 0;
    int backdrop_height = 0;
    int backdrop_x = 0;
    int backdrop_y = 0;
    uint32_t image_generation = 1;  // counts every load of the logo and the background
    // Everything of the frame but what moves by itself, and the key of what it shows.
    SDL_Texture* scene_layer = nullptr;
    uint64_t scene_key = 0;
    bool scene_valid = false;
    uint64_t scene_generation = 0;  // counts every drawing of the layer
    // The software renderer's window keeps its pixels between frames: the generation of the
    // scene it shows (0: not known) and the box of the moving parts drawn over it (x, y, w, h).
    uint64_t window_scene = 0;
    int window_moving[4] = {};
    // What the scene layer's still parts drew over the backdrop (drawn again only where the next
    // scene's draws differ), the places that changed at its last drawing (none: all of it), and
    // the drawing of the backdrop layer it lies on (backdrop_generation counts those).
    DrawNotes scene_notes;
    std::vector<SDL_Rect> scene_damage;
    uint64_t scene_backdrop = 0;
    uint64_t backdrop_generation = 0;
    // The background picture with the frame's colour modulation applied once: modulating while
    // scaling costs SDL's software renderer three times a plain scaled copy.
    SDL_Texture* tinted_picture = nullptr;
    SDL_Texture* tinted_from = nullptr;
    uint32_t tinted_images = 0;
    IniFile graphics_ini;
    IniFile launcher_ini;
    // The game folder chosen while launcher.ini could not be written: used until the launcher
    // closes (UTF-8, as the setting would hold it).
    std::string unsaved_game_folder;
    std::filesystem::path game_folder;
    std::filesystem::path game_log_path;
    std::vector<std::filesystem::path> backups;
    int64_t save_bytes = 0;
    std::string save_date_text;
    std::string controller_name;
    std::string launch_error;
    std::string status_text;
    bool status_ok = true;
    int32_t shader_pair_count = 0;
    int32_t armed_row = -1;
    // The backup that the first press on a backup row armed; the second press restores this one
    // or nothing.
    std::filesystem::path armed_backup;
    int32_t last_session_minutes = -1;
    MenuPage page = MenuPage::Home;
    std::vector<MenuRow> rows;
    RowFacts row_facts;
    // The key of what `rows` were built from (menu/pages.h rows_key): the frame builds them
    // again when it changes.
    uint64_t rows_key = 0;
    bool rows_built = false;
    int32_t focused_row = 0;
    int32_t first_visible_row = 0;
    float focus_glide = 0;
    float page_fade = 0;
    float anim_seconds = 0;
    float stick_x = 0;
    float stick_y = 0;
    float stick_repeat_x = 0;
    float stick_repeat_y = 0;
    bool mouse_active = false;
    bool quit_requested = false;
    bool launch_after_folder_choice = false;
    ChooserKind folder_dialog_kind = ChooserKind::GameFolder;
    std::vector<uint8_t> pimlet_bytes;
    std::filesystem::path pimlet_path;
    std::string pimlet_name;
    std::vector<ResidentEntry> residents;
    platform::ProcessRecord game_process;
    uint32_t last_exit_code = 0;
    std::string exit_verdict;
    bool play_mode = false;
    uint64_t game_start_ticks = 0;
    std::mutex dialog_mutex;
    std::string dialog_result;
    std::string dialog_error;  // SDL's reason when a chooser answered with an error, not a cancel
    bool dialog_answered = false;
    InstallPhase install_phase = InstallPhase::Idle;
    ChildProcess installer_child;
    bool output_line_cut = false;  // the last output handed over was a piece of a longer line
    // Held while the install pipeline runs a step, so that no other launcher changes the
    // installation under it; let go while the page waits for the player.
    std::optional<InstallationLock> install_lock;
    // A window action waiting, frame by frame, for another launcher to let go of the
    // installation (install/installation_wait.h).
    struct InstallationWait {
        std::function<Outcome(LauncherState&)> action;
        std::function<Outcome(LauncherState&, const std::string&)> refuse;
        uint64_t since_ms = 0;
        MenuPage page = MenuPage::Home;
    } installation_wait;
    std::string discovery_output;
    std::string game_file;
    std::string update_file;
    std::string keys_file;
    std::string firmware_path;
    std::string dump_folder;
    std::string install_detail;
    std::string install_error;
    std::string install_hint;
    std::string auto_install_dump;
    bool game_file_found = false;
    bool update_file_found = false;
    bool keys_file_found = false;
    bool dump_folder_found = false;
    bool close_requested = false;
    std::vector<InstallStep> install_steps;
    StepIndex install_step_index;  // finds install_steps by id
    // What the step list's bounds cut or dropped, said once a run in the install log.
    bool step_cut_noted = false;
    bool step_drop_noted = false;
    std::vector<std::string> install_log_notes;  // lines waiting to be added to the install log
    // Lines taken from the installer child and not yet handled (the frame's time for them ran
    // out), and the child's exit code once it has ended: it is acted upon after the last line.
    LineBatch installer_lines;
    size_t installer_next_line = 0;
    std::optional<uint32_t> installer_exit_code;
    // The event of a large progress line among installer_lines, parsed on a thread of its own
    // (it reads only that line's bytes); declared after them, so it ends before they go.
    std::future<JsonValue> installer_event;
    int32_t current_step = -1;
    int32_t auto_exit_code = 1;
    double step_done = 0;
    double step_total = 0;
    uint64_t step_start_ticks = 0;
    // Frames the window has shown (read from any thread).
    std::atomic<uint64_t> frames_shown{0};
    // The thread that backups, restores and imports run on while the window is up
    // (menu/save_work.h); last, so that a job still running ends before anything it hands its
    // outcome to goes.
    std::shared_ptr<SaveWorker> save_worker;
};

// The game folder setting in force: the unsaved choice, else launcher.ini's "game".
inline std::string game_folder_setting(const LauncherState& s) {
    return s.unsaved_game_folder.empty() ? s.launcher_ini.get("game", "") : s.unsaved_game_folder;
}

// The line that keeps an unsaved game folder choice visible.
inline constexpr const char* kGameFolderNotSaved =
    "Could not write launcher.ini: the game folder is not saved.";
