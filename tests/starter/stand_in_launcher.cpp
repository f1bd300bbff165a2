// Stands in for VorrinLauncher.exe in the starter tests: records how it was started (current
// folder, raw command line where the system has one, arguments) in launcher_record.txt beside
// itself. With VORRIN_STAND_IN_HOLD naming a file it then stays until that file exists (and
// writes launcher_ended.txt as it goes). It always ends with code 42, so a test sees whether
// its starter waited for it or passed its code on.
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "support/system.h"

int main(int argc, char** argv) {
    auto folder = platform::own_executable_path().parent_path();
    std::error_code ec;
    std::string record = "cwd " + platform::path_to_utf8(std::filesystem::current_path(ec)) + "\n";
    if (std::string raw = test_support::raw_command_line(); !raw.empty()) {
        record += "cmdline " + raw + "\n";
    }
    auto args = test_support::own_arguments(argc, argv);
    for (size_t i = 1; i < args.size(); ++i)
        record += "arg " + args[i] + "\n";

    // Written whole and renamed, so a waiting test never reads half of it.
    auto temp = folder / "launcher_record.tmp";
    std::ofstream(temp, std::ios::binary) << record;
    std::filesystem::rename(temp, folder / "launcher_record.txt", ec);

    if (auto hold = platform::get_env("VORRIN_STAND_IN_HOLD")) {
        test_support::wait_for_file(platform::utf8_to_path(*hold), std::chrono::seconds(30));
        std::ofstream(folder / "launcher_ended.txt") << "ended";
    }
    return 42;
}
