// Runs the sleeper stand-in under a chosen file name (such as "vorrin_native.exe") in a folder of
// the test, outside anything the launcher started, until the object is destroyed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "platform/fs.h"
#include "platform/text.h"
#include "shell/paths.h"
#include "support/temp_tree.h"

namespace test_support {

class RunningSleeper {
  public:
    // The sleeper is built beside the test programs.
    RunningSleeper(const fs::path& folder, const std::string& exe_name) {
        fs::path built = platform::own_executable_path().parent_path() / "sleeper.exe";
        exe_ = folder / exe_name;
        control_ = folder / (exe_name + ".run");
        std::error_code ec;
        fs::create_directories(folder, ec);
        fs::copy_file(built, exe_, fs::copy_options::overwrite_existing, ec);
        if (ec) return;
        write_file(control_, "run");
        // Paths of the test's temporary folder hold no quotes. cmd.exe /c drops the outer pair.
        std::string command;
        command.append("\"").append(platform::path_to_utf8(exe_)).append("\" \"");
        command.append(platform::path_to_utf8(control_)).append("\"");
        if (kPathSeparator == '\\') command = std::string(1, '"').append(command).append("\"");
        thread_ = std::thread([command] { std::system(command.c_str()); });
    }
    ~RunningSleeper() { stop(); }
    RunningSleeper(const RunningSleeper&) = delete;
    RunningSleeper& operator=(const RunningSleeper&) = delete;

    // Ends the sleeper and waits for it.
    void stop() {
        std::error_code ec;
        fs::remove(control_, ec);
        if (thread_.joinable()) thread_.join();
    }

  private:
    fs::path exe_;
    fs::path control_;
    std::thread thread_;
};

}  // namespace test_support
