#include <windows.h>

#include "platform/env.h"
#include "platform/text.h"

namespace platform {

std::optional<std::string> get_env(const std::string& name) {
    std::wstring wname = utf8_to_wide(name);
    // A return of 0 is both "absent" and "set to the empty text"; only the last error tells
    // them apart, so it is cleared first. The value may grow between the calls: ask again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        SetLastError(ERROR_SUCCESS);
        DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        std::wstring value(n, L'\0');
        SetLastError(ERROR_SUCCESS);
        DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
        if (got == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (got < n) {
            value.resize(got);
            return wide_to_utf8(value);
        }
    }
    return std::nullopt;
}

bool set_env(const std::string& name, const std::string& value) {
    return SetEnvironmentVariableW(utf8_to_wide(name).c_str(), utf8_to_wide(value).c_str()) != 0;
}

bool unset_env(const std::string& name) {
    return SetEnvironmentVariableW(utf8_to_wide(name).c_str(), nullptr) != 0;
}

bool set_env_ascii(const char* name, const char* value) {
    return SetEnvironmentVariableA(name, value) != 0;
}

}  // namespace platform
