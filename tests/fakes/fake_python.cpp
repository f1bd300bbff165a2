// Stands in for the installer's Python (python.exe) in test trees, where no real one exists
// (under Wine there is none). It answers the launcher's import check and runs "-u SCRIPT ARGS"
// from SCRIPT's scenario file: the same path with the extension ".scenario" (see scenario.h).
//
// Every call is recorded in fake_python_calls.txt beside the program: its arguments after the
// program, separated by tabs, one call a line. The import check fails when
// fake_python_import.txt lies beside the program: its first line is the exit code, the other
// lines are printed on standard error.
//
// Beside a python*._pth file it is the embeddable distribution unpacked: as there, the import
// check finds the packages in Lib/site-packages only when that file imports site (a line
// beginning "import site"), and it wants the launcher's start-up file there too.
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "scenario.h"

namespace {

const char kImportCheck[] = "import zstandard, PIL, Crypto, lz4";

const char* const kPackages[] = {"zstandard", "PIL", "Crypto", "lz4"};

// The embeddable distribution's answer, or nothing when no python*._pth lies in the folder.
std::optional<int> embedded_import_check(const std::filesystem::path& folder) {
    std::optional<std::string> pth;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = platform::path_to_utf8(entry.path().filename());
        if (name.starts_with("python") && name.ends_with("._pth")) {
            pth = platform::read_file(entry.path()).value_or("");
            break;
        }
    }
    if (!pth) return std::nullopt;
    bool imports_site =
        pth->starts_with("import site") || pth->find("\nimport site") != std::string::npos;
    if (!imports_site) {
        fakes::err("ModuleNotFoundError: No module named 'zstandard' (site is not imported)\n");
        return 1;
    }
    auto site = folder / "Lib" / "site-packages";
    if (!platform::is_file(site / "vesk_scriptdir.pth")) {
        fakes::err("fake_python: no vesk_scriptdir.pth in site-packages\n");
        return 1;
    }
    for (const char* package : kPackages) {
        if (!platform::is_file(site / package / "__init__.py")) {
            fakes::err(std::string("ModuleNotFoundError: No module named '") + package + "'\n");
            return 1;
        }
    }
    return 0;
}

int import_check(const std::filesystem::path& folder) {
    if (auto embedded = embedded_import_check(folder)) return *embedded;
    auto control = platform::read_file(folder / "fake_python_import.txt");
    if (!control) return 0;
    std::istringstream in(*control);
    std::string line;
    std::getline(in, line);
    int code = static_cast<int>(fakes::parse_code(line));
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        fakes::err(line + "\n");
    }
    return code;
}

}  // namespace

int main() {
    std::vector<std::string> args = platform::own_arguments();
    if (args.size() >= 3 && args[1] == "--fake-sleep") {
        fakes::sleep_ms(fakes::parse_code(args[2]));
        return 0;
    }
    std::filesystem::path folder = platform::own_executable_path().parent_path();
    std::string record;
    for (size_t i = 1; i < args.size(); ++i)
        record += (i > 1 ? "\t" : "") + args[i];
    fakes::append_line(folder / "fake_python_calls.txt", record);

    if (args.size() >= 3 && args[1] == "-c") {
        if (args[2] == kImportCheck) return import_check(folder);
        fakes::err("fake_python: cannot run -c " + args[2] + "\n");
        return 1;
    }
    if (args.size() >= 3 && args[1] == "-u") {
        auto scenario_path = platform::utf8_to_path(args[2]).replace_extension(".scenario");
        auto scenario = platform::read_file(scenario_path);
        if (!scenario) {
            fakes::err("python.exe: can't open file '" + args[2] + "': no scenario " +
                       platform::path_to_utf8(scenario_path) + "\n");
            return 2;
        }
        std::vector<std::string> script_args(args.begin() + 3, args.end());
        return fakes::run_scenario(*scenario, script_args);
    }
    fakes::err("usage: python.exe -u SCRIPT [ARGS] | -c CODE\n");
    return 2;
}
