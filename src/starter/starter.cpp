// VorrinPlay and VorrinStart: find VorrinLauncher.exe through build_location.txt (else in
// build\work beside the starter) and start it. VORRIN_STARTER_PLAY picks the build.
#include "starter/starter_config.h"
#include "starter/starter_system.h"

namespace starter {

namespace {

#ifdef _WIN32
#define STARTER_TEXT(text) L##text
#else
#define STARTER_TEXT(text) text
#endif

#if VORRIN_STARTER_PLAY
// The leading space parts it from the quoted path on the command line; the POSIX start_launcher
// skips it before filling argv[1].
constexpr const Char* kArgument = STARTER_TEXT(" --play");
#else
constexpr const Char* kArgument = STARTER_TEXT("");
#endif

// Serves both an unknown own path and a launcher found in neither place; returns the exit code so
// that callers can pass it on.
int fail_missing_launcher() {
    Text<Char, kMessageCap> message;
    missing_launcher_message(message, VORRIN_RELEASE_PAGE);
    show_error(message.c_str());
    return 1;
}

enum class Location {
    NotNamed,  // no file, an empty line, or no launcher there: the fallback applies
    Found,
    Unusable,  // a folder too long for the buffers: said, not passed over
};

// The launcher named by build_location.txt.
Location launcher_from_location(const Text<Char, kOwnPathCap>& own_folder,
                                Text<Char, kWorkCap>& work, Text<Char, kLauncherCap>& launcher) {
    // At most 259 characters of folder, a separator and the 18 of build_location.txt make 278,
    // within the 279 that fit.
    Text<Char, kOwnPathCap + 20> location_file;
    location_file.add(own_folder.c_str()).add(kSeparator).add_ascii("build_location.txt");
    if (!location_file.fits()) return Location::NotNamed;

    char line[kLineCap];
    for (char& byte : line)
        byte = 0;
    // A missing or unreadable file counts as 0 bytes, so it ends as an empty line and NotNamed.
    size_t size = first_line(line, read_file_start(location_file.c_str(), line));
    Span text = location_text(line, size);
    if (text.size == 0) return Location::NotNamed;

    Text<Char, kLocationCap> location;
    Text<Char, kBuildCap> build;
    // Each step feeds the next and the chain stops at the first that fails. D:\Game\build gives
    // D:\Game\build\work, then the launcher inside it.
    if (!from_utf8(text.data, text.size, location) ||
        !expand_environment(location.c_str(), build) ||
        !join_names(work, build.c_str(), kSeparator, "work") ||
        !join_names(launcher, work.c_str(), kSeparator, "VorrinLauncher.exe")) {
        return Location::Unusable;
    }
    return path_exists(launcher.c_str()) ? Location::Found : Location::NotNamed;
}

}  // namespace

int run_starter() {
    Text<Char, kOwnPathCap> own_folder;
    if (!own_program_path(own_folder)) return fail_missing_launcher();
    // C:\Games\VorrinPlay.exe becomes C:\Games; join_names puts the separator back.
    own_folder.cut_at_last(kSeparator);

    Text<Char, kWorkCap> work;
    Text<Char, kLauncherCap> launcher;
    const Location named = launcher_from_location(own_folder, work, launcher);
    if (named == Location::Unusable) {
        Text<Char, kMessageCap> message;
        unusable_location_message(message);
        show_error(message.c_str());
        return 1;
    }
    if (named == Location::NotNamed) {
        // The named location may have filled both buffers before its launcher proved absent.
        // join_names appends, so without clearing, the fallback would be glued to the old path.
        work.clear();
        launcher.clear();
        if (!join_names(work, own_folder.c_str(), kSeparator, "build", "work") ||
            !join_names(launcher, work.c_str(), kSeparator, "VorrinLauncher.exe") ||
            !path_exists(launcher.c_str())) {
            return fail_missing_launcher();
        }
    }

    Text<Char, kCommandCap> command_line;
    // The result needs no check: 307 launcher characters, two quotes and the 7 of " --play" make
    // 316, under the 323 that fit.
    launcher_command_line(command_line, launcher.c_str(), kArgument);
    uint32_t error = 0;
    if (!start_launcher(launcher.c_str(), command_line.data(), kArgument, work.c_str(), &error)) {
        Text<Char, kMessageCap> message;
        start_failed_message(message, launcher.c_str(), error);
        show_error(message.c_str());
        return 1;
    }
    return 0;
}

}  // namespace starter
