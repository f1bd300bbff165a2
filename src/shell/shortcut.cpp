#include "shell/shortcut.h"

// Link creation is not built yet: no link is saved.
int run_shortcut(const ShortcutArgs&) {
    return 1;
}
