// The starters' text steps: the build_location.txt line, the folders and the launcher path made
// from it, the launcher's command line and the two failure messages. Free of every library (no
// C runtime, nothing allocated: fixed buffers on the stack) so that the Windows starters link
// only KERNEL32 and USER32; pure, so that tests call them directly.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace starter {

// The system's own text: UTF-16 on Windows, UTF-8 bytes on POSIX. Limits count characters on
// both (UTF-16 units on Windows, as its calls do); a POSIX buffer holds four bytes a character.
#ifdef _WIN32
using Char = wchar_t;
inline constexpr Char kSeparator = L'\\';
inline constexpr size_t kUnitsPerChar = 1;
#else
using Char = char;
inline constexpr Char kSeparator = '/';
inline constexpr size_t kUnitsPerChar = 4;
#endif

// Whether the unit begins a character (a UTF-8 continuation byte does not).
template <class C>
constexpr bool starts_character(C c) {
    if constexpr (sizeof(C) == 1) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    } else {
        return true;
    }
}

// Buffer capacities in characters, the terminating NUL included (the line in bytes).
inline constexpr size_t kOwnPathCap = 260;
inline constexpr size_t kLineCap = 1040;
inline constexpr size_t kLocationCap = 260;
inline constexpr size_t kBuildCap = 260;
inline constexpr size_t kWorkCap = 276;
inline constexpr size_t kLauncherCap = 308;
inline constexpr size_t kCommandCap = 324;
inline constexpr size_t kMessageCap = 356;
// The quoted launcher path and " --play" always fit the command line.
static_assert(kLauncherCap - 1 + 2 + 7 < kCommandCap);

// A fixed buffer of N - 1 characters, always NUL-terminated; what does not fit is dropped and
// remembered.
template <class C, size_t N>
class Text {
  public:
    static_assert(N > 0);
    static constexpr size_t kCapacity = N;
    // The units the buffer holds, its NUL included.
    static constexpr size_t kUnits = sizeof(C) == 1 ? N * kUnitsPerChar : N;

    Text() { data_[0] = 0; }

    const C* c_str() const { return data_; }
    C* data() { return data_; }
    size_t size() const { return size_; }
    size_t characters() const { return characters_; }
    bool empty() const { return size_ == 0; }
    // False once anything was dropped.
    bool fits() const { return fits_; }

    Text& add(C c) {
        const bool starts = starts_character(c);
        if (fits_ && size_ + 1 < kUnits && (!starts || characters_ + 1 < N)) {
            data_[size_++] = c;
            data_[size_] = 0;
            if (starts) ++characters_;
        } else {
            fits_ = false;
        }
        return *this;
    }
    Text& add(const C* text) {
        while (*text)
            add(*text++);
        return *this;
    }
    // Plain ASCII literals, widened where C is wider.
    Text& add_ascii(const char* text) {
        while (*text)
            add(static_cast<C>(static_cast<unsigned char>(*text++)));
        return *this;
    }
    Text& add_decimal(uint32_t value) {
        char digits[10];
        size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            add(static_cast<C>(digits[--n]));
        return *this;
    }
    void clear() {
        size_ = 0;
        characters_ = 0;
        fits_ = true;
        data_[0] = 0;
    }
    // After an outside call wrote size units into data() (at most kUnits - 1); fits() says
    // whether they are within the character limit.
    void set_size(size_t size) {
        size_ = size < kUnits ? size : kUnits - 1;
        data_[size_] = 0;
        characters_ = 0;
        for (size_t i = 0; i < size_; ++i)
            characters_ += starts_character(data_[i]) ? 1 : 0;
        fits_ = characters_ < N;
    }
    // Cuts the text at its last separator (the separator goes too); no separator: unchanged.
    void cut_at_last(C separator) {
        for (size_t i = size_; i > 0; --i) {
            if (data_[i - 1] == separator) {
                set_size(i - 1);
                return;
            }
        }
    }

  private:
    C data_[kUnits];
    size_t size_ = 0;
    size_t characters_ = 0;
    bool fits_ = true;
};

// The first line as fgets reads it into a buffer of kLineCap bytes: bytes[0..count) is what was
// read (at most kLineCap - 1 bytes). The line ends after its first LF; a NUL byte ends the text
// early. Writes the NUL there and returns the line's length.
inline size_t first_line(char* bytes, size_t count) {
    if (count > kLineCap - 1) count = kLineCap - 1;
    size_t n = 0;
    while (n < count && bytes[n] != 0) {
        if (bytes[n++] == '\n') break;
    }
    bytes[n] = 0;
    return n;
}

struct Span {
    const char* data;
    size_t size;
};

// The build folder's text inside the line: without a UTF-8 byte-order mark, trimmed at the end
// of TAB, LF, CR, space and double quotes, and at the start of TAB, space and double quotes.
inline Span location_text(const char* line, size_t size) {
    size_t begin = 0;
    if (size >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
        static_cast<unsigned char>(line[1]) == 0xBB &&
        static_cast<unsigned char>(line[2]) == 0xBF) {
        begin = 3;
    }
    size_t end = size;
    while (end > begin) {
        char c = line[end - 1];
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != '"') break;
        --end;
    }
    while (begin < end && (line[begin] == '\t' || line[begin] == ' ' || line[begin] == '"')) {
        ++begin;
    }
    return Span{line + begin, end - begin};
}

// Environment references as ExpandEnvironmentStringsW reads them: "%NAME%" becomes the
// variable's value; an unknown or empty name and a lone '%' stay as written. lookup(name,
// length) returns the value or nullptr. False when the result does not fit.
template <class C, size_t N, class Lookup>
bool expand_variables(const C* text, Text<C, N>& out, Lookup lookup) {
    const C* p = text;
    while (*p) {
        if (*p != '%') {
            out.add(*p++);
            continue;
        }
        const C* close = p + 1;
        while (*close && *close != '%')
            ++close;
        if (!*close) {
            out.add(p);
            break;
        }
        const C* value =
            close > p + 1 ? lookup(p + 1, static_cast<size_t>(close - p - 1)) : nullptr;
        if (value) {
            out.add(value);
        } else {
            for (const C* q = p; q <= close; ++q)
                out.add(*q);
        }
        p = close + 1;
    }
    return out.fits();
}

// The folder, then each name after a separator: "%s\work" (the work folder of a build folder),
// "%s\build\work" (the one beside the starter), "%s\VorrinLauncher.exe". Names are ASCII.
template <class C, size_t N, class... Names>
bool join_names(Text<C, N>& out, const C* folder, C separator, const Names*... names) {
    out.add(folder);
    (out.add(separator).add_ascii(names), ...);
    return out.fits();
}

// "\"%s\"%s": the quoted launcher path, then the argument with its leading space (or nothing).
template <class C, size_t N>
bool launcher_command_line(Text<C, N>& out, const C* launcher, const C* argument) {
    out.add(static_cast<C>('"')).add(launcher).add(static_cast<C>('"')).add(argument);
    return out.fits();
}

// The message for a launcher that is in neither place. release_page: the address of the
// releases, or empty when the build was given none.
template <class C, size_t N>
void missing_launcher_message(Text<C, N>& out, const char* release_page) {
    out.add_ascii(
        "The launcher (build\\work\\VorrinLauncher.exe) is not in this folder. Run "
        "Vorrin PC Setup.exe again (");
    if (*release_page) {
        out.add_ascii("download it from the releases at ").add_ascii(release_page);
    } else {
        out.add_ascii("download it from the releases on the project's release page");
    }
    out.add_ascii(") and choose this folder.");
}

// The message for a build_location.txt line whose build folder is too long for the starter's
// buffers: said, rather than quietly starting whatever launcher lies beside the starter, which
// may be another installation's.
template <class C, size_t N>
void unusable_location_message(Text<C, N>& out) {
    out.add_ascii(
        "The build folder named in build_location.txt cannot be used: its path is over 260 "
        "characters. Run Vorrin PC Setup.exe again and choose a folder with a shorter path.");
}

// "Windows could not start %s (error %lu)."
template <class C, size_t N>
void start_failed_message(Text<C, N>& out, const C* launcher, uint32_t error) {
    out.add_ascii("Windows could not start ").add(launcher).add_ascii(" (error ");
    out.add_decimal(error).add_ascii(").");
}

}  // namespace starter
