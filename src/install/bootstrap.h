// The installer-runtime bootstrap: the windowless --bootstrap copy of the launcher.
#pragma once

// 0 = the installer's Python is ready, 1 = it is not.
int run_bootstrap();
