#include "saves/pimlet_import.h"

// Not built yet: nothing is imported.
void begin_pimlet_import(LauncherState&, const std::filesystem::path&) {}
void import_pimlet(LauncherState&, uint32_t, const std::string&) {}
