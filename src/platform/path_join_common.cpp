#include "platform/path_join.h"

#include "platform/text.h"

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_drive_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool has_drive(std::string_view p) {
    return p.size() >= 2 && is_drive_letter(p[0]) && p[1] == ':';
}

// Length of the part that parent_path never removes: a drive ("C:"), a root separator, or both.
size_t root_length(std::string_view p) {
    size_t n = has_drive(p) ? 2 : 0;
    if (n < p.size() && is_separator(p[n])) ++n;
    return n;
}

}  // namespace

std::string join_path(std::string_view left, std::string_view right, char separator) {
    if (right.empty()) return std::string(left);
    // A right side with a drive replaces left; a rooted one keeps left's drive.
    if (has_drive(right)) return std::string(right);
    if (is_separator(right[0])) {
        std::string out = has_drive(left) ? std::string(left.substr(0, 2)) : std::string();
        out.append(right);
        return out;
    }
    std::string out(left);
    bool left_is_drive = left.size() == 2 && has_drive(left);
    if (!out.empty() && !is_separator(out.back()) && !left_is_drive) out.push_back(separator);
    out.append(right);
    return out;
}

std::string parent_path(std::string_view path) {
    size_t root = root_length(path);
    size_t end = path.size();
    // A trailing separator does not make an empty last element.
    while (end > root && is_separator(path[end - 1]))
        --end;
    while (end > root && !is_separator(path[end - 1]))
        --end;
    while (end > root && is_separator(path[end - 1]))
        --end;
    return std::string(path.substr(0, end));
}

std::filesystem::path join_native(const std::filesystem::path& left, std::string_view right) {
    return platform::utf8_to_path(join_path(platform::path_to_utf8(left), right));
}

std::filesystem::path parent_native(const std::filesystem::path& path) {
    return platform::utf8_to_path(parent_path(platform::path_to_utf8(path)));
}
