// The download list this program was built with. Compiled into each launcher program rather
// than the core library, so that test programs can be built with another list.
#include <string>

#include "download_list_config.h"
#include "install/bootstrap.h"

namespace {

std::string secure_url(const char* host, const char* path) {
    if (*host == '\0') return {};
    return std::string("https://") + host + path;
}

DownloadItem item(const char* host, const download_config::Entry& entry) {
    return DownloadItem{secure_url(host, entry.path), entry.file_name, entry.sha256};
}

}  // namespace

const DownloadList& built_in_downloads() {
    static const DownloadList list = [] {
        DownloadList l;
        l.python = item(download_config::kPythonHost, download_config::kPython);
        for (const auto& wheel : download_config::kWheels)
            l.wheels.push_back(item(download_config::kPackageHost, wheel));
        return l;
    }();
    return list;
}

int run_bootstrap() {
    return run_bootstrap(built_in_downloads());
}
