/*
 * Provides the Python that runs the installer scripts, in deps/python, and records its path in
 * python_path.txt for find_installer_python. run_bootstrap keeps an interpreter that passes the
 * import check; otherwise it downloads the Python archive, unpacks it, patches its ._pth file,
 * unpacks the wheels into site-packages and checks again. An archive must match its SHA-256 before
 * it is unpacked, and its member list is examined before the unpack tool starts. Once the old
 * Python folder has been removed, a failed step removes the new one too, so the next run starts
 * afresh.
 */
#include "install/bootstrap.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "base/child_process.h"
#include "base/paths.h"
#include "install/zip_members.h"
#include "platform/download.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/sha256.h"
#include "platform/stop_request.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/tree.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] Output and small file helpers

// Names taken from an archive or a path are shown on one line: control bytes become '?'.
std::string one_line(std::string text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative, count as below
    // 0x20 and turn UTF-8 names into question marks.
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return text;
}

std::string file_name_utf8(const fs::path& path) {
    return one_line(platform::path_to_utf8(path.filename()));
}

// The error_code form does not throw, and a missing file is no error. It also removes an empty
// folder, but not one with contents.
void remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// Never enters a junction or link inside the folder (std::filesystem's removal would, on
// Windows, where MinGW does not report folder links as links).
// A folder that was a child's current folder a moment ago (the unpacker's) may refuse to go
// until the system has let go of it (seen under Wine): that is waited out, for up to two
// seconds, as a file's replacement waits out a reader.
void remove_tree(const fs::path& path) {
    // Forty waits of 50 ms make the two seconds. The loop also ends as soon as the path is gone,
    // whatever the removal itself returned.
    for (int tries = 0; !platform::remove_tree(path) && platform::exists(path) && tries < 40;
         ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Mode "wb": created or replaced. False when it cannot be opened or fully written.
bool write_whole_file(const fs::path& path, std::string_view bytes) {
    std::FILE* out = platform::open_file(path, "wb");
    if (!out) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose stands first so that the file is closed after a short write too. Its result counts
    // because buffered bytes may fail to reach the disk only here.
    return std::fclose(out) == 0 && written;
}

// Written beside the old file and moved over it, so a crash leaves the old or the new one.
bool replace_file(const fs::path& path, std::string_view bytes) {
    return platform::replace_file_atomically(
        path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// A digest that could not be computed, or a malformed expected one, never matches.
bool digest_matches(const std::string& computed, const std::string& expected) {
    // The length test keeps an empty digest from matching an empty expected one. The comparison is
    // exact, so the expected digest must be in lower case, as file_sha256_hex writes it.
    return computed.size() == 64 && computed == expected;
}

// The one seam to the synchronous child runner: the import check and the unpacker use it.
std::optional<int> run_tool(const fs::path& program, const std::wstring& arguments,
                            const fs::path& folder) {
    // The arguments are joined directly to the quoted program, so they must begin with a space.
    return run_and_wait(quote_argument(program) + arguments, folder);
}

// [SECTION] The ._pth patch

bool patch_pth_file(const fs::path& python_dir) {
    // Takes the first fitting file in directory order. With the error code passed to each step, a
    // folder that cannot be listed ends the search without an exception and reads as no file
    // found.
    std::error_code ec;
    fs::path found;
    for (fs::directory_iterator it(python_dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = platform::path_to_utf8(it->path().filename());
        if (name.size() >= 6 && name.starts_with("python") && name.ends_with("._pth") &&
            platform::is_file(it->path())) {
            found = it->path();
            break;
        }
    }
    if (found.empty()) return false;
    auto text = platform::read_file(found);
    if (!text) return false;
    return write_whole_file(found, patch_pth_text(*text));
}

// [SECTION] Texts

// Run by Python at start-up from site-packages: when the first argument names a file, that
// file's folder goes first on the module search path, so the installer scripts find their own.
constexpr std::string_view kScriptDirPth =
    "import sys, os; a = sys.argv[0] if sys.argv else ''; (a and os.path.isfile(a) and "
    "sys.path.insert(0, os.path.dirname(os.path.abspath(a))))\r\n";
// Python runs a line of a .pth file only when it begins with "import", so the text has to stay one
// line. A change of its length does not compile until this number is changed with it.
static_assert(kScriptDirPth.size() == 140);

constexpr const char* kFinalCheckFailed =
    "The installer's Python does not start or lacks its packages (its error is above): is an "
    "antivirus holding files back?";

}  // namespace

// [SECTION] Public operations

bool DownloadList::has_addresses() const {
    // One missing address is enough for false, since the install needs the whole set; an empty
    // wheel list passes.
    if (python.url.empty()) return false;
    for (const DownloadItem& wheel : wheels) {
        if (wheel.url.empty()) return false;
    }
    return true;
}

// Uncomments "import site". While that line is a comment, Python started with a ._pth file does
// not load site, so packages and .pth files in site-packages go unseen. Other lines are copied
// byte for byte, and a text already patched comes out unchanged.
std::string patch_pth_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        bool has_lf = lf != std::string_view::npos;
        // The line excludes its LF but keeps a CR, so either kind of line end survives.
        std::string_view line = text.substr(start, has_lf ? lf - start : std::string_view::npos);
        size_t first = line.find_first_not_of(" \t");
        // In "  # import site" the mark is at 2 and the text at 4, so the line becomes "import
        // site". A comment with other text keeps its mark.
        if (first != std::string_view::npos && line[first] == '#') {
            size_t rest = line.find_first_not_of(" \t", first + 1);
            if (rest != std::string_view::npos && line.substr(rest).starts_with("import site"))
                line = line.substr(rest);
        }
        out.append(line);
        if (has_lf) out.push_back('\n');
        start = has_lf ? lf + 1 : text.size();
    }
    return out;
}

std::filesystem::path install_log_path() {
    return join_path(join_path(paths().build_dir, "logs"), "launcher_install.log");
}

// Changes the launcher's own environment, which a child normally inherits at its start, so this
// has to run before Python is started. Unbuffered output appears as it is written, not in blocks
// at the end.
void set_installer_environment() {
    platform::set_env_ascii("PYTHONIOENCODING", "utf-8");
    platform::set_env_ascii("PYTHONUNBUFFERED", "1");
    platform::set_env_ascii("PYTHONUTF8", "1");
}

// The Python in deps comes first, even if python_path.txt names another. The recorded path is
// returned without a test that it exists; an empty path means none was found.
std::filesystem::path find_installer_python() {
    fs::path deps_python =
        join_path(join_path(join_path(paths().port_dir, "deps"), "python"), "python.exe");
    if (platform::is_file(deps_python)) return deps_python;

    // The prefix bounds what a damaged file can make this read; only its first line is used.
    auto head = platform::read_file_prefix(join_path(paths().build_dir, "python_path.txt"), 1023);
    if (!head) return {};
    std::string line = head->substr(0, head->find('\n'));
    // run_bootstrap ends the path with CR LF. The cut at LF leaves the CR, which would otherwise
    // become part of the file name.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    if (line.empty()) return {};
    return platform::utf8_to_path(line);
}

// True only if the interpreter started and all four imports worked: a run without an exit code
// does not compare equal to 0.
bool python_import_check(const std::filesystem::path& interpreter) {
    if (!platform::is_file(interpreter)) return false;
    return run_tool(interpreter, L" -c \"import zstandard, PIL, Crypto, lz4\"", paths().port_dir) ==
           0;
}

std::string file_sha256_hex(const std::filesystem::path& path) {
    // The deleter is not called for a null pointer, so a failed open needs no closing, and each
    // return below closes the file.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(platform::open_file(path, "rb"),
                                                       std::fclose);
    if (!in) return {};
    platform::Sha256 hash;
    if (!hash.ok()) return {};
    // Read in blocks of 64 KiB, so memory use does not grow with the file.
    std::vector<char> block(65536);
    while (size_t got = std::fread(block.data(), 1, block.size(), in.get())) {
        if (!hash.update(block.data(), got)) return {};
    }
    // A folder opens on POSIX and fails here, as a read error does.
    if (std::ferror(in.get())) return {};
    platform::Sha256Digest digest;
    if (!hash.finish(digest)) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (uint8_t b : digest) {
        // High half first: the byte 0xA7 gives "a7". The 32 bytes make the 64 characters that
        // digest_matches asks for.
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 15]);
    }
    return hex;
}

// True means that the destination now holds a file with the expected digest, whether fetched now
// or left by an earlier run. After a failed download or a wrong digest the file is removed.
bool download_verified(const std::wstring& url, const std::filesystem::path& destination,
                       const std::string& expected_sha256, const platform::DownloadLimits& limits) {
    if (platform::is_file(destination) &&
        digest_matches(file_sha256_hex(destination), expected_sha256))
        return true;
    // Clears a file with the wrong digest. An empty folder of that name goes as well, so the test
    // below meets only a folder that could not be removed.
    remove_quietly(destination);
    std::string name = file_name_utf8(destination);
    if (platform::is_directory(destination)) {
        platform::print_line("The download of " + name + " cannot be saved: " +
                             one_line(platform::path_to_utf8(destination)) + " is a folder.");
        return false;
    }

    platform::print_line("Downloading " + name + " ...");
    if (!platform::download_url_to_file(url, destination, limits)) {
        // Taken before the clean-up and the printing, so that it still describes the download.
        const platform::Failure failure = platform::last_failure();
        // A partial file would only be fetched again next time; leave nothing unchecked behind.
        remove_quietly(destination);
        platform::print_line(download_failure_line(name, failure, limits));
        return false;
    }

    // Computed from the saved file, not from the bytes as they arrive, so damage done while
    // writing is found too.
    std::string digest = file_sha256_hex(destination);
    if (!digest_matches(digest, expected_sha256)) {
        remove_quietly(destination);
        platform::print_line("The download of " + name + " is not the file expected (SHA-256 " +
                             digest + "); try again later.");
        return false;
    }
    return true;
}

namespace {

// Units are powers of 1024 and the shifts round down: 1,572,864 bytes read as "1 MB" and 2,047 as
// "1 KB".
std::string amount_text(uint64_t bytes) {
    if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string download_failure_line(const std::string& name, const platform::Failure& failure,
                                  const platform::DownloadLimits& limits) {
    using platform::FailureKind;
    // There is no default, so a compiler that warns about unhandled enum values can point here
    // when a kind is added. None and System share the line with the error code.
    switch (failure.kind) {
        case FailureKind::Refused:
            return "The download of " + name +
                   " was refused: its address is not https (the launcher fetches nothing "
                   "without TLS).";
        case FailureKind::TooSlow:
            return "The download of " + name + " was too slow (less than " +
                   amount_text(limits.min_bytes_per_second) + " a second over " +
                   std::to_string(limits.window_seconds) + " seconds): is this PC online?";
        case FailureKind::TooLarge:
            return "The download of " + name + " is larger than " + amount_text(limits.max_bytes) +
                   ", so it is not the file expected; try again later.";
        case FailureKind::Cancelled:
            return "The download of " + name + " was stopped.";
        case FailureKind::None:
        case FailureKind::System:
            break;
    }
    char hex[16];
    // Padded to eight digits: code 12007 is shown as 0x00002ee7.
    std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(failure.code));
    return "The download of " + name + " failed (" + hex + "): is this PC online?";
}

bool unpack_zip(const std::filesystem::path& archive, const std::filesystem::path& target_folder) {
    return unpack_zip(archive, target_folder, platform::unpack_tool_path());
}

// The target folder must exist already, because the archive is copied into it. Members unpacked
// before a failure stay there; run_bootstrap removes them with the whole Python folder.
bool unpack_zip(const std::filesystem::path& archive, const std::filesystem::path& target_folder,
                const std::filesystem::path& unpack_tool) {
    std::string name = file_name_utf8(archive);
    auto bytes = platform::read_file(archive);
    if (!bytes) {
        platform::print_line("Unpacking " + name + " failed: the file cannot be read.");
        return false;
    }
    // The tool unpacks the whole archive in one go, so a member that must not be written has to be
    // found before it starts.
    ZipCheck check = check_zip_members(*bytes);
    if (check.verdict == ZipVerdict::Outside) {
        platform::print_line("Unpacking " + name + " refused: its member \"" +
                             one_line(check.member) + "\" would land outside " +
                             one_line(platform::path_to_utf8(target_folder)) + ".");
        return false;
    }
    if (check.verdict == ZipVerdict::NotPlain) {
        platform::print_line("Unpacking " + name + " refused: its member \"" +
                             one_line(check.member) + "\" would not be a plain file or folder.");
        return false;
    }
    if (check.verdict == ZipVerdict::Unreadable) {
        platform::print_line("Unpacking " + name +
                             " failed: it is not a zip archive whose members can be read.");
        return false;
    }

    // The tool runs inside the target folder on a copy with a fixed plain name, so neither path
    // has to be quoted or encoded on its command line.
    fs::path copy = join_path(target_folder, "vorrin_unpack.zip");
    std::string message;
    if (!platform::copy_file_replacing(archive, copy, &message)) {
        platform::print_line("Could not copy " + name + " into " +
                             one_line(platform::path_to_utf8(target_folder)) + ": " +
                             one_line(message));
        return false;
    }
    const std::optional<int> code = run_tool(unpack_tool, L" -xf vorrin_unpack.zip", target_folder);
    // Removed before the exit code is looked at, so the copy stays behind neither after success
    // nor after failure.
    remove_quietly(copy);
    // An optional without a value also differs from 0, so a tool that did not start counts as
    // failed.
    if (code != 0) {
        // A tar.exe that could not be started reads as exit -1.
        platform::print_line("Unpacking " + name + " failed (tar.exe exit " +
                             std::to_string(code.value_or(-1)) +
                             "): this needs Windows 10 (1803 or later) or 11.");
        return false;
    }
    return true;
}

int run_bootstrap(const DownloadList& downloads) {
    return run_bootstrap(downloads, platform::unpack_tool_path());
}

int run_bootstrap(const DownloadList& downloads, const std::filesystem::path& unpack_tool) {
    const PathSet& p = paths();
    fs::path downloads_dir = join_path(p.build_dir, "downloads");
    fs::path python_dir = join_path(join_path(p.port_dir, "deps"), "python");
    fs::path interpreter = join_path(python_dir, "python.exe");

    platform::init_download_service();
    // Ctrl-C, or the end of the console or session, stops a download at once.
    platform::DownloadLimits limits = downloads.limits;
    // A cancel test supplied by the caller is kept and then replaces the stop request. The limits
    // are a copy; the caller's list does not change.
    if (!limits.cancelled) limits.cancelled = [] { return platform::stop_requested(); };

    // When the present interpreter passes, nothing is downloaded or removed and only the path file
    // is written again.
    if (!python_import_check(interpreter)) {
        // Asked before anything is deleted, so a build without addresses leaves the existing
        // folder as it was.
        if (!downloads.has_addresses()) {
            platform::print_line(
                "This launcher was built without download addresses, so it cannot fetch the "
                "installer's Python.");
            return 1;
        }
        platform::create_directories(downloads_dir);
        fs::path archive = join_path(downloads_dir, downloads.python.file_name);
        // The archive is fetched and verified while the old Python folder still stands; a failed
        // download therefore returns without fail() and costs nothing.
        if (!download_verified(platform::utf8_to_wide(downloads.python.url), archive,
                               downloads.python.sha256, limits))
            return 1;

        // From here on a failure leaves no half-made Python folder behind.
        auto fail = [&] {
            remove_tree(python_dir);
            return 1;
        };
        // Starting from an empty folder keeps files of an earlier attempt from mixing with the new
        // ones.
        remove_tree(python_dir);
        platform::create_directories(python_dir);
        if (!unpack_zip(archive, python_dir, unpack_tool)) return fail();

        // Has to come before the final check, which finds the wheels' packages only once site is
        // loaded.
        if (!patch_pth_file(python_dir)) {
            platform::print_line("The Python package has no python._pth to change.");
            return fail();
        }

        fs::path site_packages = join_path(join_path(python_dir, "Lib"), "site-packages");
        platform::create_directories(site_packages);
        // A wheel is a zip archive, so unpacking it into site-packages installs it. The downloads
        // lie outside the Python folder and survive fail(), so a later run takes those that still
        // match without fetching them again.
        for (const DownloadItem& wheel : downloads.wheels) {
            fs::path file = join_path(downloads_dir, wheel.file_name);
            if (!download_verified(platform::utf8_to_wide(wheel.url), file, wheel.sha256, limits))
                return fail();
            if (!unpack_zip(file, site_packages, unpack_tool)) return fail();
        }

        write_whole_file(join_path(site_packages, "vesk_scriptdir.pth"), kScriptDirPth);

        // Tests the finished folder as a whole, since each archive can unpack well and Python
        // still not start or import.
        if (!python_import_check(interpreter)) {
            platform::print_line(kFinalCheckFailed);
            return fail();
        }
    }

    // Also reached when no download was needed, so the folder may not exist yet. Writing the path
    // each time renews a lost or outdated record.
    platform::create_directories(p.build_dir);
    replace_file(join_path(p.build_dir, "python_path.txt"),
                 platform::path_to_utf8(interpreter) + "\r\n");
    platform::print_line("The installer's Python is ready.");
    return 0;
}
