// The installer-runtime bootstrap: the windowless --bootstrap copy of the launcher fetches the
// embeddable Python and four wheels, checks each by SHA-256, unpacks them, patches the
// distribution's ._pth file and records the interpreter in python_path.txt.
#pragma once

#include <filesystem>

#include <string>
#include <string_view>
#include <vector>
#include "platform/download.h"
#include "platform/error.h"

// One file to fetch into the downloads folder.
struct DownloadItem {
    std::string url;        // empty when the build has no address for it
    std::string file_name;  // name in the downloads folder
    std::string sha256;     // expected digest, 64 lower-case hexadecimal characters
};

struct DownloadList {
    DownloadItem python;               // the embeddable distribution, unpacked into deps/python
    std::vector<DownloadItem> wheels;  // unpacked into site-packages, in this order
    platform::DownloadLimits limits;   // for each download

    // False for a build configured without download hosts.
    bool has_addresses() const;
};

// The list this program was built with (build configuration).
const DownloadList& built_in_downloads();

// The --bootstrap mode with the built-in list: 0 = the installer's Python is ready, 1 = it is
// not. Needs resolve_paths() first.
int run_bootstrap();
// The same with another list (tests serve their own files).
int run_bootstrap(const DownloadList& downloads);
// The same with another unpacker program in place of the system's (tests).
int run_bootstrap(const DownloadList& downloads, const std::filesystem::path& unpack_tool);

// The installer's interpreter: deps/python/python.exe when it is a file, else the path named in
// build/python_path.txt; empty when neither gives one.
std::filesystem::path find_installer_python();

// Runs the interpreter on an import of the four packages, in the port folder; true on exit 0.
bool python_import_check(const std::filesystem::path& interpreter);

// Makes destination the file whose SHA-256 is expected_sha256: keeps a cached copy that matches,
// else fetches url once. Prints one line per download and per failure.
bool download_verified(const std::wstring& url, const std::filesystem::path& destination,
                       const std::string& expected_sha256,
                       const platform::DownloadLimits& limits = {});

// The line printed when a download fails: why, in the player's words.
std::string download_failure_line(const std::string& name, const platform::Failure& failure,
                                  const platform::DownloadLimits& limits);

// 64 lower-case hexadecimal characters; empty on any failure.
std::string file_sha256_hex(const std::filesystem::path& path);

// Unpacks a zip archive into target_folder with the system's unpacker; refuses an archive with a
// member that would land outside the folder. Prints one line on failure.
bool unpack_zip(const std::filesystem::path& archive, const std::filesystem::path& target_folder);
// The same with a given unpacker program (tests).
bool unpack_zip(const std::filesystem::path& archive, const std::filesystem::path& target_folder,
                const std::filesystem::path& unpack_tool);

// build/logs/launcher_install.log
std::filesystem::path install_log_path();

// The variables every installer child inherits from now on: UTF-8, unbuffered Python output.
void set_installer_environment();

// The ._pth rule: a line that is '#' (after blanks) followed by blanks and "import site..."
// becomes the text from "import site" on; every other line and every line end is kept.
std::string patch_pth_text(std::string_view text);
