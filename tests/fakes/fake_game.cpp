// Stands in for the built game (vorrin_native.exe, started as its copy vorrin_play.exe). It keeps
// the game's side of the contract: a command line of two quoted paths (itself and main.elf), the
// VESK_* environment, its log on standard output and error, saves in the build folder's
// userdata/save, and the exit code it is told.
//
// What it does comes from the file named by FAKE_GAME_CONTROL, else fake_game_control.txt beside
// the program (scenario.h, plus "save NAME TEXT" and "check"); without either it greets, waits
// a moment and ends with 0. Every start is recorded in fake_game_run.txt beside the program: the
// arguments, the current folder and the VESK_* variables.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "scenario.h"

namespace {

const char* const kVariables[] = {
    "VESK_ROMFS", "VESK_ERROR_DIALOG", "VESK_OS_CONSOLE_CORES", "VESK_KEYBOARD_PLAYER", "VESK_SHOW",
    "VESK_HITCH", "VESK_REC",          "VESK_REPORT_DIR"};

const char kDefaultScenario[] =
    "out Vorrin stand-in: running\n"
    "sleep 1500\n"
    "out Vorrin stand-in: goodbye\n";

// What the launcher must have set; empty when all is as agreed.
std::string environment_faults() {
    std::string faults;
    auto expect = [&](const char* name, const char* value) {
        auto got = platform::get_env(name);
        if (!got || *got != value) faults += std::string(" ") + name;
    };
    expect("VESK_ERROR_DIALOG", "0");
    expect("VESK_OS_CONSOLE_CORES", "1");
    expect("VESK_KEYBOARD_PLAYER", "1");
    expect("VESK_SHOW", "1");
    auto folder = [&](const char* name) {
        auto got = platform::get_env(name);
        if (!got || !platform::is_directory(platform::utf8_to_path(*got))) {
            faults += std::string(" ") + name;
        }
    };
    folder("VESK_ROMFS");
    folder("VESK_REPORT_DIR");
    // A VESK_HITCH the user set, the empty one included, reaches the game unchanged.
    if (!platform::get_env("VESK_HITCH")) faults += " VESK_HITCH";
    auto rec = platform::get_env("VESK_REC");
    if (!rec || rec->empty()) faults += " VESK_REC";
    return faults;
}

}  // namespace

int main() {
    std::vector<std::string> args = platform::own_arguments();
    std::filesystem::path folder = platform::own_executable_path().parent_path();

    {
        std::ofstream record(folder / "fake_game_run.txt", std::ios::binary | std::ios::trunc);
        record << "args " << args.size() << "\n";
        for (size_t i = 0; i < args.size(); ++i)
            record << "arg " << i << " " << args[i] << "\n";
        std::error_code ec;
        record << "cwd " << platform::path_to_utf8(std::filesystem::current_path(ec)) << "\n";
        for (const char* name : kVariables) {
            auto value = platform::get_env(name);
            record << name << (value ? "=" + *value : std::string(" unset")) << "\n";
        }
    }

    if (args.size() != 2) {
        fakes::out("usage: vorrin_play.exe MAIN_ELF\n");
        return 1;
    }
    if (!platform::is_file(platform::utf8_to_path(args[1]))) {
        fakes::out("cannot open " + args[1] + "\n");
        return 1;
    }

    std::string scenario = kDefaultScenario;
    auto control_name = platform::get_env("FAKE_GAME_CONTROL");
    auto control = platform::read_file(control_name ? platform::utf8_to_path(*control_name)
                                                    : folder / "fake_game_control.txt");
    if (control) scenario = *control;

    std::filesystem::path save_folder = folder.parent_path() / "userdata" / "save";
    auto extra = [&](std::string_view name, std::string_view text) {
        if (name == "save") {
            size_t cut = text.find(' ');
            std::string file(text.substr(0, cut));
            std::string content =
                cut == std::string_view::npos ? "" : fakes::unescape(text.substr(cut + 1));
            platform::create_directories(save_folder);
            std::ofstream(save_folder / platform::utf8_to_path(file), std::ios::binary) << content;
            return true;
        }
        if (name == "check") {
            std::string faults = environment_faults();
            if (!faults.empty()) {
                fakes::out("cannot open the environment, wrong:" + faults + "\n");
                std::exit(1);
            }
            fakes::out("environment as agreed\n");
            return true;
        }
        return false;
    };
    std::vector<std::string> script_args(args.begin() + 1, args.end());
    return fakes::run_scenario(scenario, script_args, extra);
}
