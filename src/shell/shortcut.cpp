/*
 * Turns one ShortcutArgs into a saved shell link: it picks the folder from a keyword or a literal
 * path, makes it, joins the link name to it and saves. Each outcome prints one line, created or
 * fail, and the return value matches it. The folder travels as UTF-8 text and becomes a native
 * path just for the platform calls.
 */
#include "shell/shortcut.h"

#include <cstdio>
#include <string>

#include "base/paths.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/shortcut.h"
#include "platform/text.h"

int run_shortcut(const ShortcutArgs& args) {
    platform::begin_shell_links();

    std::string folder;
    // Only the exact words are special: "@Desktop" is an ordinary (relative) folder name.
    if (args.where == "@programs" || args.where == "@desktop") {
        auto found =
            platform::link_folder(args.where == "@programs" ? platform::LinkFolder::Programs
                                                            : platform::LinkFolder::Desktop);
        if (!found) {
            // Returns before anything is created, so no link is attempted.
            platform::print_line("fail " + args.where + " (no folder)");
            return 1;
        }
        folder = platform::path_to_utf8(*found);
    } else {
        folder = args.where;
    }

    // A folder that cannot be made is reported by the save.
    if (!folder.empty()) platform::create_directories(platform::utf8_to_path(folder));

    std::string link_path = join_path(folder, args.link_name);
    platform::ShellLink link{args.target, args.working_dir, args.description, args.icon};
    bool saved = platform::save_shell_link(platform::utf8_to_path(link_path), link);
    platform::print_line((saved ? "created " : "fail ") + link_path);
    return saved ? 0 : 1;
}
