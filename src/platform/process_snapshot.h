// Which programs run on this machine, by image name (the file name of the program, such as
// "vorrin_native.exe"), whoever started them.
#pragma once

#include <string>
#include <vector>

namespace platform {

// True when any process has one of `image_names`, compared ignoring ASCII case. False also when
// the system cannot list its processes.
bool any_process_named(const std::vector<std::string>& image_names);

}  // namespace platform
