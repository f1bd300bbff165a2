#include "menu/ini.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/fs.h"
#include "shell/paths.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool ini_line_matches(std::string_view line, std::string_view key) {
    size_t i = 0;
    while (i < line.size() && is_blank(line[i]))
        ++i;
    if (i < line.size() && (line[i] == '#' || line[i] == ';')) return false;
    std::string_view rest = line.substr(i);
    if (key.empty() || rest.size() <= key.size() || rest.substr(0, key.size()) != key) {
        return false;
    }
    char after = rest[key.size()];
    return is_blank(after) || after == '=';
}

bool IniFile::load(const std::filesystem::path& file) {
    path = file;
    // A folder or a device in the file's place counts as a file that cannot be opened.
    std::optional<std::string> file_bytes = platform::read_file(file);
    if (!file_bytes) return false;
    const std::string& bytes = *file_bytes;
    std::vector<std::string> read;
    const bool mark = bytes.starts_with(kByteOrderMark);
    size_t pos = mark ? kByteOrderMark.size() : 0;
    while (pos < bytes.size()) {
        // A long line stays whole: cut into pieces it would come back as several lines on the
        // next write, and a long game folder would be read back cut short.
        size_t end = std::min(bytes.find('\n', pos), bytes.size() - 1);
        std::string piece = bytes.substr(pos, end + 1 - pos);
        pos = end + 1;
        while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n'))
            piece.pop_back();
        read.push_back(std::move(piece));
    }
    lines = std::move(read);
    byte_order_mark = mark;
    return true;
}

std::string IniFile::get(std::string_view key, std::string_view default_value) const {
    for (const std::string& line : lines) {
        if (!ini_line_matches(line, key)) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) return std::string(default_value);
        std::string_view value = std::string_view(line).substr(eq + 1);
        size_t cut = value.find_first_of(";#");
        if (cut != std::string_view::npos) value = value.substr(0, cut);
        while (!value.empty() && is_blank(value.front()))
            value.remove_prefix(1);
        while (!value.empty() && is_blank(value.back()))
            value.remove_suffix(1);
        return std::string(value);
    }
    return std::string(default_value);
}

IniWrite IniFile::set(std::string_view key, std::string_view value) {
    load(path);
    // A write that fails leaves the lines as they were, so nothing shows an unsaved value.
    std::vector<std::string> before = lines;
    IniWrite result = write_with(key, value);
    if (result != IniWrite::Written) lines = std::move(before);
    return result;
}

IniWrite IniFile::write_with(std::string_view key, std::string_view value) {
    std::string line;
    line.append(key).append(" = ").append(value);
    bool replaced = false;
    for (std::string& old : lines) {
        if (ini_line_matches(old, key)) {
            old = line;
            replaced = true;
            break;
        }
    }
    if (!replaced) lines.push_back(line);

    if (path.empty() || !platform::create_directories(parent_path(path))) return IniWrite::NoFolder;
    if (platform::is_directory(path)) return IniWrite::NotWritten;
    std::string text = byte_order_mark ? std::string(kByteOrderMark) : std::string();
    for (const std::string& l : lines)
        text.append(l).append("\r\n");
    // Never rewritten in place: cut short by a crash, a power cut or a full disk, the file
    // would lose every setting after the cut.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return platform::replace_file_atomically(path, {bytes, text.size()}) ? IniWrite::Written
                                                                         : IniWrite::NotWritten;
}
