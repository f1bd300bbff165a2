#include "install/pipeline.h"

// Not built yet: the pipeline does nothing.
void start_install_pipeline(LauncherState&) {}
void start_input_search(LauncherState&) {}
void start_install_run(LauncherState&) {}
void stop_install_run(LauncherState&) {}
void fail_install(LauncherState&, const std::string&, const std::string&) {}
void on_install_output_line(LauncherState&, const std::string&) {}
void on_installer_exit(LauncherState&, uint32_t) {}
void step_installer_child(LauncherState&) {}
