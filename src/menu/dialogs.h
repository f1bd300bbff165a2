// The file and folder choosers: opened modeless, answered through a callback on SDL's side, and
// taken by the frame loop.
#pragma once

struct LauncherState;

// SDL's chooser callback (SDL_DialogFileCallback); userdata is the LauncherState. Stores the
// answer under dialog_mutex and nothing else.
void dialog_callback(void* userdata, const char* const* filelist, int filter);

// Once per frame: hands a stored answer to what folder_dialog_kind says it was for.
void take_dialog_answer(LauncherState& state);
