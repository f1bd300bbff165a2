// A file whose name differs from one beside it only in case (map.sav beside Map.sav), as a
// case-sensitive folder holds them. On POSIX that is any folder. Under Wine, every name a
// Windows program opens is matched without case, so the twin is written by a Linux shell
// through Wine's own hooks; on Windows without Wine the answer is false (the test is skipped).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace test_support {

// Writes `relative` (a file, in folders that are made when missing, '/' between names) inside
// the existing `folder`.
inline bool write_case_twin(const std::filesystem::path& folder, const std::string& relative,
                            std::string_view bytes) {
#ifdef _WIN32
    using ToUnix = char*(__cdecl*)(const wchar_t*);
    using Spawn = long(__cdecl*)(char* const*, int);
    auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    auto spawn = reinterpret_cast<Spawn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll"), "__wine_unix_spawnvp")));
    if (to_unix == nullptr || spawn == nullptr) return false;
    char* unix_folder = to_unix(folder.c_str());
    if (unix_folder == nullptr) return false;
    std::string target = std::string(unix_folder) + "/" + relative;
    HeapFree(GetProcessHeap(), 0, unix_folder);
    std::string shell = "/bin/sh", dash_c = "-c",
                script = "mkdir -p \"$(dirname \"$1\")\" && printf '%s' \"$2\" > \"$1\"",
                name = "sh", content(bytes);
    std::vector<char*> argv{shell.data(),  dash_c.data(),  script.data(), name.data(),
                            target.data(), content.data(), nullptr};
    // Waits for the shell and answers its exit status.
    return spawn(argv.data(), 1) == 0;
#else
    const std::filesystem::path file = folder / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
#endif
}

}  // namespace test_support
