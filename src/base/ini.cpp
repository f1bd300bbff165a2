#include "base/ini.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/paths.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/tree.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr std::string_view kUtf32LeMark = std::string_view("\xFF\xFE\0\0", 4);
constexpr std::string_view kUtf32BeMark = std::string_view("\0\0\xFE\xFF", 4);

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// [SECTION] UTF-16, strictly: a text that does not decode is refused, never guessed at, so what
// is written back is what was read.

std::optional<std::string> utf16_to_utf8(std::string_view bytes, bool big_endian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    auto unit = [&](size_t i) {
        const auto a = static_cast<uint8_t>(bytes[i]);
        const auto b = static_cast<uint8_t>(bytes[i + 1]);
        return static_cast<uint32_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    };
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 3 >= bytes.size()) return std::nullopt;
            const uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        platform::append_utf8(out, static_cast<char32_t>(c));
    }
    return out;
}

std::optional<std::string> utf8_to_utf16(std::string_view text, bool big_endian) {
    std::string out;
    out.reserve(text.size() * 2);
    auto put = [&](uint32_t u) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out.push_back(big_endian ? hi : lo);
        out.push_back(big_endian ? lo : hi);
    };
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t n = platform::utf8_character(text.substr(i), c);
        if (n == 0) return std::nullopt;
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
        i += n;
    }
    return out;
}

// [SECTION] Reading

struct Decoded {
    IniRead read = IniRead::Read;
    IniEncoding encoding = IniEncoding::Utf8;
    std::vector<std::string> lines;
};

Decoded decode(std::string_view bytes) {
    Decoded d;
    std::optional<std::string> wide_text;
    std::string_view text = bytes;
    if (bytes.starts_with(kUtf32LeMark) || bytes.starts_with(kUtf32BeMark)) {
        d.read = IniRead::NotText;
        return d;
    }
    if (bytes.starts_with(kUtf8Mark)) {
        d.encoding = IniEncoding::Utf8Mark;
        text.remove_prefix(kUtf8Mark.size());
    } else if (bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark)) {
        const bool big = bytes.starts_with(kUtf16BeMark);
        d.encoding = big ? IniEncoding::Utf16Be : IniEncoding::Utf16Le;
        wide_text = utf16_to_utf8(bytes.substr(2), big);
        if (!wide_text) {
            d.read = IniRead::NotText;
            return d;
        }
        text = *wide_text;
    } else if (!text.empty() && std::count(text.begin(), text.end(), '\0') * 4 >=
                                    static_cast<std::ptrdiff_t>(text.size())) {
        // Text that is a quarter zero bytes is UTF-16 without its mark (or no text at all):
        // split at its byte 0x0A and written back with single-byte line ends, it would be lost.
        d.read = IniRead::NotText;
        return d;
    }
    // A line ends at CR LF, at LF, or at a CR alone (as old Mac editors save).
    size_t pos = 0;
    while (pos < text.size()) {
        if (d.lines.size() == kIniMaxLines) {
            d.read = IniRead::TooLarge;
            return d;
        }
        const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        d.lines.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
    return d;
}

IniRead classify_failure(const std::filesystem::path& file) {
    if (platform::last_failure().kind == platform::FailureKind::TooLarge) return IniRead::TooLarge;
    const bool nothing = platform::last_failure_is_missing();
    const platform::EntryKind kind = platform::entry_info(file).kind;
    if (nothing && kind == platform::EntryKind::Missing) return IniRead::Missing;
    // A link is judged by what it names: a file behind it that cannot be read is Unreadable.
    if (kind == platform::EntryKind::File || platform::is_file(file)) return IniRead::Unreadable;
    return IniRead::NotAFile;
}

// The value text of a line that holds a key: after the first "=", cut at ";" or "#", trimmed.
std::optional<std::string_view> value_of(std::string_view line) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view value = line.substr(eq + 1);
    size_t cut = value.find_first_of(";#");
    if (cut != std::string_view::npos) value = value.substr(0, cut);
    while (!value.empty() && is_blank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && is_blank(value.back()))
        value.remove_suffix(1);
    return value;
}

const std::string* first_line_of(const std::vector<std::string>& lines, std::string_view key) {
    for (const std::string& line : lines) {
        if (ini_line_matches(line, key)) return &line;
    }
    return nullptr;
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

std::string ini_refusal(IniRead read, std::string_view name) {
    std::string line(name);
    switch (read) {
        case IniRead::Read:
        case IniRead::Missing:
            return {};
        case IniRead::Unreadable:
            return line + " cannot be read";
        case IniRead::NotAFile:
            return line + " is not a plain file";
        case IniRead::TooLarge:
            return line + " is too large to read (over 1 MiB or 10000 lines)";
        case IniRead::NotText:
            return line + " is not text the launcher can read";
    }
    return {};
}

bool IniFile::load(const std::filesystem::path& file) {
    path = file;
    // Opened without blocking and only when it is a regular file (through a link, the file it
    // names): a FIFO or a device in the file's place is refused, never read.
    std::vector<uint8_t> bytes;
    if (!platform::read_file(file, kIniMaxFileBytes, bytes)) {
        read = classify_failure(file);
        return false;
    }
    Decoded d = decode({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    read = d.read;
    if (d.read != IniRead::Read) return false;
    lines = std::move(d.lines);
    encoding = d.encoding;
    return true;
}

std::string IniFile::get(std::string_view key, std::string_view default_value) const {
    const std::string* line = first_line_of(lines, key);
    if (line == nullptr) return std::string(default_value);
    std::optional<std::string_view> value = value_of(*line);
    if (!value || value->size() > kIniMaxValueBytes) return std::string(default_value);
    return std::string(*value);
}

bool IniFile::value_too_long(std::string_view key) const {
    const std::string* line = first_line_of(lines, key);
    if (line == nullptr) return false;
    std::optional<std::string_view> value = value_of(*line);
    return value && value->size() > kIniMaxValueBytes;
}

IniWrite IniFile::set(std::string_view key, std::string_view value) {
    // A file that is there but could not be read would lose every line the launcher did not
    // see: it is never written over.
    if (!load(path) && read != IniRead::Missing) return IniWrite::NotRead;
    // A write that fails leaves the lines as they were, so nothing shows an unsaved value.
    std::vector<std::string> before = lines;
    IniWrite result = write_with(key, value);
    if (result != IniWrite::Written) lines = std::move(before);
    return result;
}

IniWrite IniFile::write_with(std::string_view key, std::string_view value) {
    // A line break would start another line; a value over the bound would not be read back.
    if (value.find_first_of("\r\n") != std::string_view::npos || value.size() > kIniMaxValueBytes)
        return IniWrite::NotWritten;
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
    std::string text;
    for (const std::string& l : lines)
        text.append(l).append("\r\n");
    switch (encoding) {
        case IniEncoding::Utf8:
            break;
        case IniEncoding::Utf8Mark:
            text.insert(0, kUtf8Mark);
            break;
        case IniEncoding::Utf16Le:
        case IniEncoding::Utf16Be: {
            const bool big = encoding == IniEncoding::Utf16Be;
            std::optional<std::string> wide = utf8_to_utf16(text, big);
            if (!wide) return IniWrite::NotWritten;  // a value that is not UTF-8
            text = std::string(big ? kUtf16BeMark : kUtf16LeMark) + *wide;
            break;
        }
    }
    // Never rewritten in place: cut short by a crash, a power cut or a full disk, the file
    // would lose every setting after the cut.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return platform::replace_file_atomically(path, {bytes, text.size()}) ? IniWrite::Written
                                                                         : IniWrite::NotWritten;
}
