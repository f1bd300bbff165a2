#include "menu/dialogs.h"

// Not built yet: answers are ignored.
void dialog_callback(void*, const char* const*, int) {}
void take_dialog_answer(LauncherState&) {}
