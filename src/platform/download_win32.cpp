#include <windows.h>
// After windows.h, whose types they use.
#include <objbase.h>
#include <urlmon.h>

#include "platform/download.h"
#include "platform/error.h"

namespace platform {

void init_download_service() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

bool download_url_to_file(const std::wstring& url, const std::filesystem::path& destination) {
    HRESULT hr = URLDownloadToFileW(nullptr, url.c_str(), destination.c_str(), 0, nullptr);
    return !FAILED(hr) || fail(FailureKind::System, static_cast<uint32_t>(hr));
}

}  // namespace platform
