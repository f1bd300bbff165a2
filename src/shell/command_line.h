// Reading the launcher's command line: a pure function from the argument vector to the run mode
// and its options. Nothing here touches the system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/menu_page.h"

enum class RunMode { Window, Bootstrap, Shortcut };

// The six arguments of the shortcut mode, in their command-line order.
struct ShortcutArgs {
    std::string where;
    std::string link_name;
    std::string target;
    std::string working_dir;
    std::string description;
    std::string icon;
};

enum class StartAction { None, AutoInstall, Play };

struct WindowOptions {
    std::optional<std::string> shot_file;  // set (possibly empty): screenshot canvas, hidden window
    std::string shot_page;                 // the word after the last complete --shot
    // --shot-size WxH: the screenshot canvas's size (1600 x 900 without it, or when the
    // size is not two whole numbers from 320 to 8192).
    int32_t shot_width = 1600;
    int32_t shot_height = 900;
    std::optional<std::string> import_folder;
    std::optional<std::string> pimlet_file;
    int32_t pimlet_slot = -1;
    std::optional<std::string> auto_install_dump;
    bool play = false;
    bool headless = false;  // a save folder or an avatar file was given

    bool window_hidden() const { return shot_file.has_value() || auto_install_dump || play; }
    StartAction start_action() const;
};

struct CommandLine {
    RunMode mode = RunMode::Window;
    ShortcutArgs shortcut;
    WindowOptions window;
};

// args[0] is the program name, as in main's argv.
CommandLine parse_command_line(const std::vector<std::string>& args);

// "WxH" with both from 320 to 8192; false otherwise (the sizes are then unchanged).
bool parse_shot_size(std::string_view text, int32_t& width, int32_t& height);

// The page a --shot page word selects (0, the home page, for any other word).
MenuPage page_for_shot_word(std::string_view word);

// LAUNCHER_TEST_EXIT: "code" or "code:log path". The code follows strtoul with base 0 on a
// 32-bit unsigned long (as on Windows), so both builds read the same number.
struct TestExit {
    uint32_t code = 0;
    std::optional<std::string> log_path;
};
TestExit parse_test_exit(std::string_view text);
