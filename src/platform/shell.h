// The system shell's file operations: folder copies and Recycle-Bin moves, silent and without
// any question to the user.
#pragma once

#include <filesystem>

namespace platform {

enum class ShellOperation { Copy, Delete };

// Copy: `source` is a file or a folder, or a folder followed by a separator and "*" for every
// entry inside it. A single item goes into `destination` when that is an existing folder, else it
// becomes `destination`; the entries of a "*" source go into the folder `destination`, created
// when missing. Whatever is there already is replaced without asking.
// Delete: moves `source` to the Recycle Bin (on POSIX the user's freedesktop trash);
// `destination` is not used and may be empty.
// True when the whole operation was done.
bool shell_file_operation(ShellOperation operation, const std::filesystem::path& source,
                          const std::filesystem::path& destination);

// Opens a folder or file as the desktop does (ShellExecuteW "open"; xdg-open on POSIX). Nothing
// waits for it; false only when it could not be handed over at all.
bool open_with_shell(const std::filesystem::path& path);

// Opens a text file in the editor: notepad.exe on Windows; $VISUAL, else $EDITOR, else xdg-open
// on POSIX. Nothing waits for it.
bool open_in_notepad(const std::filesystem::path& path);

}  // namespace platform
