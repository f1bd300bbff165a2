// A line-preserving INI file (graphics.ini, launcher.ini). Every line is kept as it was read:
// keys, comments, section headers and blank lines. Sections carry no meaning; the first line
// that holds a key wins, wherever it stands. A write rewrites the whole file with CR LF line
// ends and changes only the one line of the key; a crash or a full disk during it leaves the
// old file whole.
//
// The file is the player's, edited in any editor. What the reader takes:
// - line ends CR LF, LF or a CR alone; a last line without an end;
// - UTF-8 or any other single-byte text, kept byte for byte (a UTF-8 mark is kept too);
// - UTF-16 LE or BE with its mark, read as text and written back as UTF-16 with the mark.
// What it refuses, keeping the lines it had and never writing over the file:
// - a file it cannot open or read (no access, held by another program);
// - a folder, a device, a FIFO, or a link to one of those or to nothing;
// - more than kIniMaxFileBytes bytes or kIniMaxLines lines;
// - UTF-32, UTF-16 that does not decode, and text that is zero bytes for a quarter or more
//   (UTF-16 without its mark).
// A value longer than kIniMaxValueBytes is not used: get answers the default for it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kIniMaxFileBytes = size_t{1} << 20;
inline constexpr size_t kIniMaxLines = 10000;
inline constexpr size_t kIniMaxValueBytes = 4096;

// What the last load found.
enum class IniRead {
    Read,
    Missing,     // nothing of that name: a write makes the file
    Unreadable,  // there, but it cannot be opened or read
    NotAFile,    // a folder, a device, a FIFO, or a link to one of those or to nothing
    TooLarge,    // over kIniMaxFileBytes or kIniMaxLines
    NotText,     // an encoding the reader does not take
};

enum class IniWrite {
    Written,
    NoFolder,    // the file's folder could not be created
    NotWritten,  // the file could not be opened or written
    NotRead,     // the file is there but was refused when read: it is left as it is
};

enum class IniEncoding { Utf8, Utf8Mark, Utf16Le, Utf16Be };

class IniFile {
  public:
    std::filesystem::path path;
    std::vector<std::string> lines;  // UTF-8 for a UTF-16 file
    IniEncoding encoding = IniEncoding::Utf8;
    IniRead read = IniRead::Missing;

    // Remembers the path and replaces `lines` with the file's lines. When the file is missing or
    // refused (see above) the old lines stay, `read` says why, and the answer is false.
    bool load(const std::filesystem::path& file);

    // The value of the first line holding `key`, or `default_value` when there is none, the line
    // has no "=", or the value is longer than kIniMaxValueBytes. A present but empty value is the
    // empty string.
    std::string get(std::string_view key, std::string_view default_value) const;

    // True when the first line holding `key` has a value longer than kIniMaxValueBytes.
    bool value_too_long(std::string_view key) const;

    // Loads the file again (hand edits survive), sets the key's line to "key = value" or
    // appends it, creates the folder and replaces the file in one step (written aside, flushed,
    // renamed over it; through a link to a file, the file it names). A file the load refused is
    // not written (NotRead). When the write fails the lines stay as loaded and the file as it
    // was.
    IniWrite set(std::string_view key, std::string_view value);

  private:
    IniWrite write_with(std::string_view key, std::string_view value);
};

// True when `line` holds `key`: not a comment, and the key is followed by a space, tab or "=".
bool ini_line_matches(std::string_view line, std::string_view key);

// Why the file named `name` was refused, as a line's start: "graphics.ini cannot be read".
// Empty for Read and Missing.
std::string ini_refusal(IniRead read, std::string_view name);
