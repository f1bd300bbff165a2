// Environment variables of this process (inherited by its children). Names and values are UTF-8.
#pragma once

#include <optional>
#include <string>

namespace platform {

std::optional<std::string> get_env(const std::string& name);
bool set_env(const std::string& name, const std::string& value);
bool unset_env(const std::string& name);

// ASCII names and values, set with the system's 8-bit call (SetEnvironmentVariableA on Windows).
bool set_env_ascii(const char* name, const char* value);

}  // namespace platform
