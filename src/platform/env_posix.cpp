#include <stdlib.h>

#include "platform/env.h"

namespace platform {

std::optional<std::string> get_env(const std::string& name) {
    const char* v = getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
}

bool set_env(const std::string& name, const std::string& value) {
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool unset_env(const std::string& name) {
    return unsetenv(name.c_str()) == 0;
}

bool set_env_ascii(const char* name, const char* value) {
    return setenv(name, value, 1) == 0;
}

}  // namespace platform
