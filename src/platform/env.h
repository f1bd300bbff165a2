// Environment variables of this process (inherited by its children). Names and values are UTF-8.
#pragma once

#include <optional>
#include <string>

namespace platform {

std::optional<std::string> get_env(const std::string& name);
bool set_env(const std::string& name, const std::string& value);
bool unset_env(const std::string& name);

}  // namespace platform
