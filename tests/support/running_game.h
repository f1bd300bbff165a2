// The stand-in game running under a chosen file name (such as "vorrin_native.exe") from a folder
// of the test, outside anything the launcher started, until stop() or the end of the object.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "base/child_process.h"
#include "platform/text.h"
#include "support/temp_tree.h"

namespace test_support {

class RunningGame {
  public:
    RunningGame(const fs::path& folder, const std::string& exe_name) {
        fs::path exe = folder / exe_name;
        fs::path main_elf = folder / "main.elf";
        stop_file_ = folder / (exe_name + ".stop");
        std::error_code ec;
        fs::create_directories(folder, ec);
        fs::copy_file(platform::utf8_to_path(FAKE_GAME_EXE), exe,
                      fs::copy_options::overwrite_existing, ec);
        if (ec) return;
        write_file(main_elf, "ELF");
        write_file(folder / "fake_game_control.txt",
                   "wait-file " + platform::path_to_utf8(stop_file_) + "\n");
        std::wstring command = quote_argument(exe) + L" " + quote_argument(main_elf);
        thread_ = std::thread([command, folder] { run_and_wait(command, folder); });
    }
    ~RunningGame() { stop(); }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    // Ends the game and waits for it.
    void stop() {
        if (!thread_.joinable()) return;
        write_file(stop_file_, "stop");
        thread_.join();
    }

  private:
    fs::path stop_file_;
    std::thread thread_;
};

}  // namespace test_support
