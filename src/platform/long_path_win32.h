// Paths handed to the Win32 file calls. Without the "\\?\" form those calls refuse a path of
// MAX_PATH characters or more unless the system allows long paths, they drop a space or a dot
// at the end of any name ("Ugc " becomes "Ugc"), and they take a name Windows keeps for a device
// (CON, NUL, aux.txt, com1.dat) for that device wherever it stands; so a long absolute path and
// a path with such a name get that form (which takes the path as it is: backslashes only, no
// "." or "..").
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace platform {

// True when a name in the path ends in a space or a dot (other than "." and "..").
inline bool has_trailing_dot_or_space(const std::wstring& text) {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != L'\\' && text[i] != L'/') continue;
        std::wstring_view name(text.data() + start, i - start);
        if (!name.empty() && name != L"." && name != L".." &&
            (name.back() == L' ' || name.back() == L'.')) {
            return true;
        }
        start = i + 1;
    }
    return false;
}

// True for a name that Windows takes for a device without the "\\?\" form: CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM0-9 and LPT0-9 (and the superscript digits 1-3), in any letter case,
// alone or before an extension, with spaces before the dot as Windows trims them.
inline bool is_device_name(std::wstring_view name) {
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ')
        name.remove_suffix(1);
    std::wstring upper(name);
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL" ||
        upper == L"CONIN$" || upper == L"CONOUT$") {
        return true;
    }
    if (upper.size() != 4 || (upper.compare(0, 3, L"COM") != 0 && upper.compare(0, 3, L"LPT") != 0))
        return false;
    const wchar_t digit = upper[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
           digit == L'\u00B3';
}

// True when a name in the path is a device name (the drive prefix and "." / ".." are not).
inline bool has_device_name(const std::wstring& text) {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != L'\\' && text[i] != L'/') continue;
        if (is_device_name(std::wstring_view(text.data() + start, i - start))) return true;
        start = i + 1;
    }
    return false;
}

inline std::wstring win32_path(const std::filesystem::path& path) {
    std::wstring text = path.native();
    if (text.rfind(L"\\\\?\\", 0) == 0) return text;
    if (text.size() < MAX_PATH - 12 && !has_trailing_dot_or_space(text) && !has_device_name(text))
        return text;
    // GetFullPathNameW, behind absolute(), drops those same spaces and dots and turns a device
    // name into the device: a plain relative path is joined to the current folder instead.
    std::error_code ec;
    std::filesystem::path full = path;
    if (!path.is_absolute()) {
        full = path.has_root_name() || path.has_root_directory()
                   ? std::filesystem::absolute(path, ec)
                   : std::filesystem::current_path(ec) / path;
    }
    if (ec) return text;
    text = full.lexically_normal().make_preferred().native();
    if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
    if (text.size() >= 3 && text[1] == L':' && text[2] == L'\\') return L"\\\\?\\" + text;
    return text;
}

// The name the system gives what `handle` opened, every link on the way followed (in the
// "\\?\" form); empty when it gives none. The buffer grows until the name fits.
inline std::filesystem::path final_path_name(HANDLE handle) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name);
        }
        name.resize(length + 1);
    }
}

}  // namespace platform
