// The file and folder choosers: opened modeless, answered through a callback on SDL's side, and
// taken by the frame loop.
#pragma once

#include <cstdint>
#include <string>

#include "base/chooser_kind.h"

struct LauncherState;

// One chooser to show: a folder chooser, or a file chooser with one filter.
struct ChooserRequest {
    ChooserKind kind = ChooserKind::GameFolder;
    bool folder = true;
    const char* filter_name = nullptr;  // file choosers: static texts
    const char* filter_pattern = nullptr;
    std::string default_location;  // UTF-8; empty for none
};

// The chooser a kind opens (its filter, or a folder chooser).
ChooserRequest chooser_for(ChooserKind kind, std::string default_location = {});

// Stores the kind and shows the chooser; returns at once, the answer comes later through
// dialog_callback. The folder for the game (kind 0) opens this way too.
void open_chooser(LauncherState& state, ChooserKind kind, const std::string& default_location = {});

// Opens the game-folder chooser at the current folder; start_after: launch the game once a
// usable folder is chosen.
void choose_game_folder(LauncherState& state, bool start_after);

// What actually shows a chooser: SDL's dialogs, or in tests a recorder (no desktop there).
// nullptr puts SDL's back.
using ChooserShower = void (*)(LauncherState& state, const ChooserRequest& request);
void set_chooser_shower(ChooserShower shower);

// SDL's chooser callback (SDL_DialogFileCallback); userdata is the LauncherState. Stores the
// answer under dialog_mutex and nothing else.
void dialog_callback(void* userdata, const char* const* filelist, int filter);

// From now on answers for this state are dropped: called before the state is destroyed, so a
// chooser still open at the end cannot write into freed memory.
void retire_dialogs(const LauncherState& state);
