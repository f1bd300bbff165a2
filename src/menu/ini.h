// A line-preserving INI file (graphics.ini, launcher.ini). Every line is kept as it was read:
// keys, comments, section headers and blank lines. Sections carry no meaning; the first line
// that holds a key wins, wherever it stands. A write rewrites the whole file with CR LF line
// ends and changes only the one line of the key; a crash or a full disk during it leaves the
// old file whole.
//
// Lines of any length are kept whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

enum class IniWrite {
    Written,
    NoFolder,    // the file's folder could not be created
    NotWritten,  // the file could not be opened or written
};

class IniFile {
  public:
    std::filesystem::path path;
    std::vector<std::string> lines;
    // The file began with a UTF-8 byte-order mark (as older Notepad saves it): it is not part of
    // the first line, so that line's key is seen, and it is written back.
    bool byte_order_mark = false;

    // Remembers the path and replaces `lines` with the file's lines. When the file cannot be
    // opened (missing, a folder, no access) the old lines stay and the answer is false.
    bool load(const std::filesystem::path& file);

    // The value of the first line holding `key`, or `default_value` when there is none or the
    // line has no "=". A present but empty value is the empty string.
    std::string get(std::string_view key, std::string_view default_value) const;

    // Loads the file again (hand edits survive), sets the key's line to "key = value" or
    // appends it, creates the folder and replaces the file in one step (written aside, flushed,
    // renamed over it). When that fails the lines stay as loaded and the file as it was.
    IniWrite set(std::string_view key, std::string_view value);

  private:
    IniWrite write_with(std::string_view key, std::string_view value);
};

// True when `line` holds `key`: not a comment, and the key is followed by a space, tab or "=".
bool ini_line_matches(std::string_view line, std::string_view key);
