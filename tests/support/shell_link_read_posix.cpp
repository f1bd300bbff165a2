/*
 * Reads a desktop entry back into link fields and redirects the user's folders through environment
 * variables. Values first lose the entry file's own escapes; Exec then goes through a second pass
 * for its quoting, so the order of the two passes matters.
 */
#include <fstream>
#include <map>

#include "support/shell_link_read.h"
#include "support/system.h"

namespace test_support {

namespace {

// A string value of a desktop entry with its escapes undone.
std::string unescape_value(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char c = value[++i];
        // Any other escaped character stands for itself, so a doubled backslash becomes one.
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 's' ? ' ' : c;
    }
    return out;
}

// Exec's command line, which must hold exactly one quoted argument and no field code.
std::optional<std::string> single_exec_argument(const std::string& exec) {
    if (exec.size() < 2 || exec.front() != '"' || exec.back() != '"') return std::nullopt;
    std::string out;
    for (size_t i = 1; i + 1 < exec.size(); ++i) {
        char c = exec[i];
        if (c == '\\') {
            // The escaped character must come before the closing quote: in "a\" (size 4) the
            // backslash is at 2, and 2 + 2 >= 4 refuses it.
            if (i + 2 >= exec.size()) return std::nullopt;
            c = exec[++i];
        } else if (c == '"') {
            return std::nullopt;
        } else if (c == '%') {
            // Index i + 1 is at most the closing quote. "%%" gives one percent sign; "%f" is
            // refused.
            if (exec[i + 1] != '%') return std::nullopt;
            ++i;
        }
        out += c;
    }
    return out;
}

}  // namespace

std::optional<LinkFields> read_link(const std::filesystem::path& link) {
    std::ifstream in(link, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != "[Desktop Entry]") return std::nullopt;
    std::map<std::string, std::string> keys;
    while (std::getline(in, line)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) return std::nullopt;
        // A key given twice would let the second one decide what starts.
        if (!keys.emplace(line.substr(0, equals), unescape_value(line.substr(equals + 1))).second) {
            return std::nullopt;
        }
    }
    // A missing key reads as an empty string: without Type the entry is refused, without Path,
    // Comment or Icon that field is empty.
    if (keys["Type"] != "Application") return std::nullopt;
    auto target = single_exec_argument(keys["Exec"]);
    if (!target) return std::nullopt;
    return LinkFields{*target, keys["Path"], keys["Comment"], keys["Icon"]};
}

struct UserFolders::Saved {
    std::unique_ptr<ScopedEnv> home, config, data;
};

UserFolders::UserFolders(const std::filesystem::path& root, bool desktop_exists)
    : desktop(root / "Schreibtisch"),
      programs(root / "share" / "applications"),
      saved_(std::make_unique<Saved>()) {
    std::filesystem::create_directories(programs);
    if (desktop_exists) std::filesystem::create_directories(desktop);
    std::filesystem::create_directories(root / "config");
    std::ofstream(root / "config" / "user-dirs.dirs")
        << "# written by the test\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
        << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    // The desktop line written above is relative to $HOME, so HOME must be the root for it to name
    // the same folder as `desktop`.
    saved_->home = std::make_unique<ScopedEnv>("HOME", root.string());
    saved_->config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (root / "config").string());
    saved_->data = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (root / "share").string());
}

// Defaulted here, where Saved is complete; destroying it puts the three variables back.
UserFolders::~UserFolders() = default;

}  // namespace test_support
