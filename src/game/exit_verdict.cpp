/*
 * Turns a game run's exit code and the end of its log into one sentence for the player.
 * classify_exit reads the tail and passes it to classify_exit_text, which looks for memory
 * messages first, then handles codes 1 and 4, then searches the table of Windows codes, and
 * otherwise points to the log. The first match wins, so the order of the tests decides the answer.
 * Nothing is kept between calls.
 */
#include "game/exit_verdict.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/fs.h"
#include "platform/text.h"

namespace {

bool contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// Lower case, because is_driver_module lowers the name before it compares: "NVOGLV64.DLL" becomes
// "nvoglv64.dll" and matches "nvo".
constexpr std::array<std::string_view, 8> kDriverPrefixes = {
    "ati", "amd", "nvo", "nvg", "nv-", "ig", "vulkan-1", "opengl32",
};

// An empty name starts with none of the prefixes and gives false.
bool is_driver_module(const std::string& module) {
    std::string lower = module;
    for (char& c : lower)
        c = platform::ascii_lower(c);
    for (std::string_view prefix : kDriverPrefixes) {
        if (lower.starts_with(prefix)) return true;
    }
    return false;
}

// Windows' exception codes a crashed game ends with; its log then often says nothing of it.
struct KnownCode {
    uint32_t code;
    std::string_view verdict;
};
constexpr KnownCode kKnownCodes[] = {
    {0xC0000005u, "The game crashed (access violation). Please report it with its log (see MORE)."},
    {0xC0000409u, "The game crashed (stack overrun). Please report it with its log (see MORE)."},
    {0xC00000FDu, "The game crashed (stack overflow). Please report it with its log (see MORE)."},
    {0x80000003u, "The game stopped at a breakpoint. Please report it with its log (see MORE)."},
    {0x40010004u, "A debugger or the system ended it (log: see MORE)."},
};

}  // namespace

std::string read_log_tail(const std::filesystem::path& log) {
    // A FIFO or device in the log's place would stop the launcher in the open.
    if (!platform::is_file(log)) return {};
    std::ifstream in(log, std::ios::binary | std::ios::ate);
    if (!in) return {};
    // Opened at the end, so the position is the size; a failed tellg gives -1 and leaves with the
    // empty file.
    std::streamoff size = in.tellg();
    if (size <= 0) return {};
    std::streamoff take =
        std::min<std::streamoff>(size, static_cast<std::streamoff>(kLogTailBytes));
    // A log of 1,500,000 bytes is read from offset 451,424; a shorter one than the limit from 0.
    in.seekg(size - take);
    std::string tail(static_cast<size_t>(take), '\0');
    in.read(tail.data(), take);
    // A read that came up short must not leave the string's zero bytes behind the text.
    tail.resize(static_cast<size_t>(in.gcount()));
    return tail;
}

std::string crashed_module(std::string_view tail) {
    // Without a line end after the match, the length computed below is still larger than what
    // remains, and substr stops at the end of the tail.
    size_t at = tail.rfind("HOST EXCEPTION");
    if (at == std::string_view::npos) return {};
    // The module is named on the exception's own line, not in whatever the log says later.
    const std::string_view line = tail.substr(at, tail.find_first_of("\r\n", at) - at);
    // In "HOST EXCEPTION (nvoglv64.dll + 0x10)" the bracket is at 15 and " + " at 28, so 12
    // characters are taken from 16.
    size_t open = line.find('(');
    size_t plus = line.find(" + ");
    if (plus == std::string_view::npos || open == std::string_view::npos || open >= plus) return {};
    return std::string(line.substr(open + 1, plus - open - 1));
}

std::string classify_exit_text(std::string_view tail, uint32_t exit_code) {
    // Tested before the exit code, so running out of memory is named whatever code the game ended
    // with.
    if (contains(tail, "could not be committed") || contains(tail, "cannot map ") ||
        contains(tail, "cannot allocate") || contains(tail, "(out of memory)")) {
        return "Not enough memory: close other programs or enlarge Windows' page file.";
    }
    if (exit_code == 1) {
        if (contains(tail, "cannot open ") || contains(tail, "short read") ||
            contains(tail, "is not an ELF")) {
            return "A game file could not be read (log: see MORE).";
        }
        return "It could not start, or Task Manager or an antivirus ended it (log: see MORE).";
    }
    if (exit_code == 4) {
        std::string module = crashed_module(tail);
        // Comes before the prefix test, so the announced change of renderer is reported for a
        // module outside the list too.
        if (contains(tail, "the next start uses")) {
            return "The graphics driver crashed (" + module +
                   "): the next start uses the other renderer.";
        }
        if (is_driver_module(module)) {
            return "The graphics driver crashed (" + module + "): please update it.";
        }
        if (!module.empty()) {
            return "The game crashed in " + module + ". Please report it with its log (see MORE).";
        }
        return "The game crashed. Please report it with its log (see MORE).";
    }
    for (const KnownCode& known : kKnownCodes) {
        if (known.code == exit_code) return std::string(known.verdict);
    }
    // Reached by a code that neither the tests above nor the table know.
    return "The reason is in its log: see MORE.";
}

std::string classify_exit(const std::filesystem::path& game_log, uint32_t exit_code) {
    return classify_exit_text(read_log_tail(game_log), exit_code);
}
