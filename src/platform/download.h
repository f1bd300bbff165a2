// Fetching a web address into a file: URLDownloadToFileW on Windows, libcurl elsewhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// Sets up this thread for the download service (COM, apartment-threaded, on Windows).
void init_download_service();

// Fetches url into destination, which is created or replaced. One attempt, no retry. On
// failure last_failure().code is the result code: the HRESULT on Windows, and on POSIX the
// urlmon code nearest to what went wrong, so both builds print the same kind of number.
bool download_url_to_file(const std::wstring& url, const std::filesystem::path& destination);

}  // namespace platform
