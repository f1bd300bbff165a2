/*
 * Runs the installer's bootstrap, and the download, unpacking, patching and lookup steps it is
 * built from, against a local HTTP server and a temporary folder tree. It then compares printed
 * text, results, files on disk and request counts with what is expected. The fixture builds a
 * Python archive and four wheels in memory, keeps them in a map and serves the same bytes; the
 * download list takes its digests from that map when it is asked for. A test that swaps a file
 * must therefore change both map and server before it asks for the list. Most whole-run tests
 * spoil one thing, run with stdout captured, and check what was removed and what stays for the
 * next run.
 */
#include "install/bootstrap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "base/paths.h"
#include "install/local_http_server.h"
#include "install/zip_maker.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/sha256.h"
#include "platform/system.h"
#include "platform/text.h"
#include "support/captured_stdout.h"
#include "support/temp_tree.h"
#include "support/test_tree.h"

namespace {

namespace fs = std::filesystem;

// One name has four uses: key in files_, last part of the address, file name in the downloads
// folder, and text in the printed messages.
const char* const kPythonName = "python-3.13.16-embed-amd64.zip";
// The order counts: list() adds the wheels in this order, and the expected output and the tests
// that stop at a certain wheel rely on it.
const char* const kWheelNames[] = {
    "zstandard-0.25.0-cp313-cp313-win_amd64.whl",
    "pillow-13.0.0-cp313-cp313-win_amd64.whl",
    "pycryptodome-4.1.0-cp39-abi3-win_amd64.whl",
    "lz4-4.4.5-cp313-cp313-win_amd64.whl",
};
// Import names, paired by index with kWheelNames, so wheel 1 (pillow) holds the folder PIL and
// wheel 2 (pycryptodome) holds Crypto. SetUp's loop counts to four, so a new pair must raise that
// number too.
const char* const kModules[] = {"zstandard", "PIL", "Crypto", "lz4"};

// These messages are compared whole, including the final line feed, so a change of wording in the
// bootstrap has to be repeated here.
const char* const kReady = "The installer's Python is ready.\n";
const char* const kNoPth = "The Python package has no python._pth to change.\n";
const char* const kFinalCheck =
    "The installer's Python does not start or lacks its packages (its error is above): is an "
    "antivirus holding files back?\n";

// The comment line mentions site.main() and must survive the patch; only the last line may lose
// its hash. The line ends are CR LF and have to stay so.
const std::string kPth =
    "python313.zip\r\n.\r\n\r\n# Uncomment to run site.main() automatically\r\n#import site\r\n";
// Python runs a line of a .pth file as code only if it begins with "import", so the whole
// statement sits on one line. An interpreter with a ._pth file does not put the script's folder on
// sys.path by itself; this line adds it when argv[0] names a file.
const std::string kScriptDirPth =
    "import sys, os; a = sys.argv[0] if sys.argv else ''; (a and os.path.isfile(a) and "
    "sys.path.insert(0, os.path.dirname(os.path.abspath(a))))\r\n";

// The embeddable interpreter: the stand-in Python, which beside a python*._pth file answers the
// import check as the unpacked distribution would (site imported by the ._pth, the four
// packages and the start-up file in site-packages). A Windows program under Wine, so the whole
// bootstrap runs on both builds.
const std::string& interpreter_bytes() {
    // Read once per process, since SetUp packs these bytes for every test of the fixture. A
    // program that cannot be read gives empty text here, not an error.
    static const std::string bytes =
        platform::read_file(platform::utf8_to_path(FAKE_PYTHON_EXE)).value_or("");
    return bytes;
}

// The system's unpacker where there is one (bsdtar on Linux); under Wine, whose system folder
// has no tar.exe, the stand-in that unpacks as Windows' own does.
std::filesystem::path unpack_program() {
    std::filesystem::path system = platform::unpack_tool_path();
    return platform::is_file(system) ? system : platform::utf8_to_path(FAKE_TAR_EXE);
}

// Lower-case hex, high half of each byte first, so 0x0a becomes "0a". The case and the leading
// zeros matter, because the result is compared as text with digests in messages.
std::string sha256_of(const std::string& bytes) {
    platform::Sha256 hash;
    platform::Sha256Digest digest{};
    hash.update(bytes.data(), bytes.size());
    hash.finish(digest);
    std::string hex;
    for (uint8_t b : digest) {
        const char* d = "0123456789abcdef";
        hex += d[b >> 4];
        hex += d[b & 15];
    }
    return hex;
}

std::string python_zip(bool with_pth = true, const std::string& pth = kPth) {
    // python.exe gets an explicit mode, a regular file with its execute bits set, so an unpacker
    // that restores modes leaves something that can be started. The members lie at the top of the
    // archive, so they land directly in deps/python.
    std::vector<ZipMember> members = {{"python.exe", interpreter_bytes(), 0100755},
                                      {"python313.zip", "stdlib"},
                                      {"LICENSE.txt", "license"}};
    if (with_pth) members.push_back({"python313._pth", pth});
    return make_zip(members);
}

// Without the package the wheel is still a valid archive with a matching digest. It downloads and
// unpacks normally, and only the import check at the end can notice the gap.
std::string wheel(const std::string& module, bool with_package = true) {
    std::vector<ZipMember> members = {{module + "-1.0.dist-info/METADATA", "Name: " + module}};
    if (with_package) members.push_back({module + "/__init__.py", "# " + module + "\n"});
    return make_zip(members);
}

// A missing file reads as "<missing>", which keeps it apart from an empty one and makes a failed
// comparison easy to read.
std::string slurp(const fs::path& p) {
    return platform::read_file(p).value_or("<missing>");
}

// Creates the parent folders and replaces an existing file. Binary mode keeps "\r\n" as two bytes
// on Windows, and the temporary stream closes at the end of its statement, so the next line can
// already read the file.
void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// In the replacement "$&" stands for the matched character, so "file1.zip" becomes "file1\.zip".
// Windows paths need this most, as their backslashes would otherwise start escapes.
std::string regex_escape(const std::string& text) {
    return std::regex_replace(text, std::regex("[.\\\\()\\[\\]^$|?*+{}]"), "\\$&");
}

// Paths unique to this run, so a download cache of the system cannot answer in the server's
// place.
std::string unique_prefix() {
    // The result has a leading slash and no trailing one; path_of and the tests add the next slash
    // themselves.
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return "/r" + std::to_string(ticks);
}

struct Output {
    int code;
    std::string text;
};

// A temporary installation, <root>/port/build/work/VorrinLauncher.exe, and a server with the
// five files.
class Bootstrap : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // server.
        ASSERT_TRUE(server_.listening());

        // Must come before the files are served, because path_of builds each address from prefix_.
        prefix_ = unique_prefix();
        files_[kPythonName] = python_zip();
        for (int i = 0; i < 4; ++i)
            files_[kWheelNames[i]] = wheel(kModules[i]);
        for (auto& [name, bytes] : files_)
            server_.serve(path_of(name), bytes);
    }
    std::string path_of(const std::string& name) const { return prefix_ + "/" + name; }

    // The list the bootstrap is given, with the digests of the files as first served.
    DownloadList list() const {
        // at() throws for a name that was never put in the map, where [] would add an empty entry
        // and quietly give the digest of nothing.
        auto item = [&](const std::string& name) {
            return DownloadItem{server_.url(path_of(name)), name, sha256_of(files_.at(name))};
        };
        DownloadList l;
        l.python = item(kPythonName);
        for (const char* name : kWheelNames)
            l.wheels.push_back(item(name));
        return l;
    }

    // The unpacker is passed in so that a run also works where the system has none. The exit code
    // is stored before the capture is read, so the text holds everything the bootstrap printed.
    Output run(const DownloadList& l) {
        test_support::capture_stdout();
        int code = run_bootstrap(l, unpack_program());
        return {code, test_support::captured_stdout()};
    }

    // Printed only when a file is really fetched. A copy kept from before prints nothing, so the
    // absence of this line shows that the copy was used.
    static std::string downloading(const std::string& name) {
        return "Downloading " + name + " ...\n";
    }

    static std::string all_downloads() {
        std::string out = downloading(kPythonName);
        for (const char* name : kWheelNames)
            out += downloading(name);
        return out;
    }

    // The order of these members matters: they are initialised from top to bottom, and the paths
    // below are derived from tree_ and from each other. They are destroyed in reverse, so the
    // server goes before the folders do.
    TestTree tree_{"vorrin_boot_"};
    fs::path root_ = tree_.root, port_ = tree_.port, build_ = tree_.build,
             downloads_ = build_ / "downloads", python_ = port_ / "deps" / "python";
    std::string prefix_;
    std::map<std::string, std::string> files_;
    LocalHttpServer server_;
};

// [SECTION] The whole bootstrap

TEST_F(Bootstrap, FetchesUnpacksPatchesAndRecordsTheInterpreter) {
    Output out = run(list());
    // Successful unpacking and patching print nothing: the whole output is five download lines and
    // the ready line.
    EXPECT_EQ(out.text, all_downloads() + kReady);
    EXPECT_EQ(out.code, 0);

    EXPECT_EQ(slurp(python_ / "python313._pth"),
              "python313.zip\r\n.\r\n\r\n# Uncomment to run site.main() automatically\r\n"
              "import site\r\n");
    fs::path site = python_ / "Lib" / "site-packages";
    for (const char* m : kModules)
        EXPECT_TRUE(platform::is_file(site / m / "__init__.py")) << m;
    EXPECT_EQ(slurp(site / "vesk_scriptdir.pth"), kScriptDirPth);
    // 138 characters of code and the two of the final "\r\n".
    EXPECT_EQ(kScriptDirPth.size(), 140u);
    EXPECT_EQ(slurp(build_ / "python_path.txt"),
              platform::path_to_utf8(python_ / "python.exe") + "\r\n");

    // The downloads stay for the next run; the unpacking copies and temporary files do not.
    for (auto& [name, bytes] : files_)
        EXPECT_EQ(slurp(downloads_ / name), bytes) << name;
    EXPECT_FALSE(platform::exists(python_ / "vorrin_unpack.zip"));
    EXPECT_FALSE(platform::exists(site / "vorrin_unpack.zip"));
    EXPECT_FALSE(platform::exists(build_ / "python_path.txt.tmp"));
}

TEST_F(Bootstrap, ASecondRunOnlyChecksAndRewritesPythonPath) {
    ASSERT_EQ(run(list()).code, 0);
    // A wrong path is planted so that the check below proves the file was rewritten, not merely
    // left from the first run.
    write(build_ / "python_path.txt", "C:\\elsewhere\\python.exe\r\n");
    // With the downloads gone, a second run that still wanted them would have to fetch again,
    // which the hit count and the missing folder would show.
    fs::remove_all(downloads_);

    Output again = run(list());
    EXPECT_EQ(again.text, kReady);
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(slurp(build_ / "python_path.txt"),
              platform::path_to_utf8(python_ / "python.exe") + "\r\n");
    // The counter covers both runs, so 1 is the request of the first.
    EXPECT_EQ(server_.hits(path_of(kPythonName)), 1);
    EXPECT_FALSE(platform::exists(downloads_));
}

// With the stand-in Python of the tests, which runs on both builds.
TEST_F(Bootstrap, AWorkingInterpreterIsOnlyCheckedAndRecorded) {
    // There is no ._pth file and no site-packages here; the interpreter is accepted because its
    // import check succeeds, not because of what lies around it.
    fs::create_directories(python_);
    fs::copy_file(platform::utf8_to_path(FAKE_PYTHON_EXE), python_ / "python.exe");
    write(build_ / "python_path.txt", "C:\\elsewhere\\python.exe\r\n");

    Output out = run(list());
    EXPECT_EQ(out.text, kReady);
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(slurp(build_ / "python_path.txt"),
              platform::path_to_utf8(python_ / "python.exe") + "\r\n");
    // A single line means the interpreter was started once, with the import of all four packages
    // in one command.
    EXPECT_EQ(slurp(python_ / "fake_python_calls.txt"), "-c\timport zstandard, PIL, Crypto, lz4\n");
    EXPECT_EQ(server_.hits(path_of(kPythonName)), 0);

    // The same program now reports a failed import. The check has to follow its result, not just
    // its presence.
    write(python_ / "fake_python_import.txt", "1\nNo module named 'lz4'\n");
    EXPECT_FALSE(python_import_check(python_ / "python.exe"));
}

TEST_F(Bootstrap, KeepsGoodDownloadsAndFetchesADamagedOneAgain) {
    // The name is right and the content wrong: a copy in the downloads folder counts only if its
    // digest matches.
    write(downloads_ / kPythonName, "damaged");
    for (const char* name : kWheelNames)
        write(downloads_ / name, files_[name]);

    Output out = run(list());
    EXPECT_EQ(out.text, downloading(kPythonName) + kReady);
    EXPECT_EQ(out.code, 0);
    EXPECT_EQ(server_.hits(path_of(kPythonName)), 1);
    for (const char* name : kWheelNames)
        EXPECT_EQ(server_.hits(path_of(name)), 0) << name;
    EXPECT_EQ(slurp(downloads_ / kPythonName), files_[kPythonName]);
}

TEST_F(Bootstrap, WithoutAPthFileFailsAndRemovesThePythonFolder) {
    // Changed in the map and on the server before list() is called, so the digest fits and the run
    // fails at the missing ._pth file, not at the download.
    files_[kPythonName] = python_zip(false);
    server_.serve(path_of(kPythonName), files_[kPythonName]);
    // Failure removes the whole folder, including what was there before the run.
    write(python_ / "old.txt", "a Python folder from before");

    Output out = run(list());
    EXPECT_EQ(out.text, downloading(kPythonName) + kNoPth);
    EXPECT_EQ(out.code, 1);
    EXPECT_FALSE(platform::exists(python_));
    // The archive passed its check and stays; no wheel was tried.
    EXPECT_EQ(slurp(downloads_ / kPythonName), files_[kPythonName]);
    EXPECT_EQ(server_.hits(path_of(kWheelNames[0])), 0);
}

TEST_F(Bootstrap, AFailedWheelStopsTheRunAndRemovesThePythonFolder) {
    DownloadList l = list();
    // Only the address changes; name and digest stay, so the messages still speak of this wheel.
    l.wheels[1].url = server_.url(prefix_ + "/missing.whl");

    Output out = run(l);
    EXPECT_EQ(out.code, 1);
    EXPECT_TRUE(out.text.starts_with(downloading(kPythonName) + downloading(kWheelNames[0]) +
                                     downloading(kWheelNames[1])))
        << out.text;
    // Three download lines and one line with the error. The wording of the last is left open, as
    // it depends on how the system reports a missing page.
    EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '\n'), 4) << out.text;
    EXPECT_EQ(server_.hits(path_of(kWheelNames[2])), 0);
    EXPECT_EQ(server_.hits(path_of(kWheelNames[3])), 0);
    EXPECT_FALSE(platform::exists(python_));
    EXPECT_FALSE(platform::exists(downloads_ / kWheelNames[1]));
    EXPECT_TRUE(platform::is_file(downloads_ / kWheelNames[0]));
}

TEST_F(Bootstrap, AFailingFinalCheckRemovesThePythonFolder) {
    // list() is called after this, so the digest matches the spoiled wheel and all five downloads
    // succeed.
    files_[kWheelNames[3]] = wheel("lz4", false);
    server_.serve(path_of(kWheelNames[3]), files_[kWheelNames[3]]);
    write(build_ / "python_path.txt", "old\r\n");

    Output out = run(list());
    EXPECT_EQ(out.text, all_downloads() + kFinalCheck);
    EXPECT_EQ(out.code, 1);
    EXPECT_FALSE(platform::exists(python_));
    // The path is recorded only after the final check has passed, so a failed run leaves the old
    // record alone.
    EXPECT_EQ(slurp(build_ / "python_path.txt"), "old\r\n");
}

TEST_F(Bootstrap, ABuildWithoutAddressesSaysSoAndFetchesNothing) {
    DownloadList l = list();
    // One empty address is enough, though the wheels still have theirs: the run ends before it
    // requests or writes anything.
    l.python.url.clear();
    Output out = run(l);
    EXPECT_EQ(out.text,
              "This launcher was built without download addresses, so it cannot fetch the "
              "installer's Python.\n");
    EXPECT_EQ(out.code, 1);
    EXPECT_EQ(server_.hits(path_of(kPythonName)), 0);
    EXPECT_FALSE(platform::exists(python_));
    EXPECT_FALSE(platform::exists(build_ / "python_path.txt"));
}

TEST_F(Bootstrap, WithoutTheUnpackerTheExitCodeIsMinusOne) {
    // Under Wine the system folder has no tar.exe; on POSIX a PATH without bsdtar has none.
    auto saved_path = platform::get_env("PATH");
    fs::create_directories(root_ / "empty-bin");
    platform::set_env("PATH", platform::path_to_utf8(root_ / "empty-bin"));
    // Some systems have the unpacker at a fixed place that PATH does not affect. The
    // missing-unpacker case cannot be produced there.
    bool unpacker = platform::is_file(platform::unpack_tool_path());
    Output out;
    if (!unpacker) {
        // The system's own unpacker, as the launcher looks for it.
        test_support::capture_stdout();
        out.code = run_bootstrap(list());
        out.text = test_support::captured_stdout();
    }
    if (saved_path) {
        platform::set_env("PATH", *saved_path);
    } else {
        platform::unset_env("PATH");
    }
    // GTEST_SKIP returns from the test, so it has to come after PATH is restored.
    if (unpacker) GTEST_SKIP() << "the unpacker is found without PATH here";

    EXPECT_EQ(out.text, downloading(kPythonName) + "Unpacking " + kPythonName +
                            " failed (tar.exe exit -1): this needs Windows 10 (1803 or later) "
                            "or 11.\n");
    // The -1 in the message is the unpacker's result; the bootstrap itself still returns 1.
    EXPECT_EQ(out.code, 1);
    EXPECT_FALSE(platform::exists(python_));
    EXPECT_EQ(slurp(downloads_ / kPythonName), files_[kPythonName]);
}

// [SECTION] Downloads

TEST_F(Bootstrap, DownloadVerified) {
    const std::string good = "the expected bytes";
    const std::string bad = "other bytes";
    const uint16_t closed = closed_loopback_port();
    enum Cache { None, Right, Wrong, EmptyFolder, FullFolder };
    enum Serve { Good, Bad, CutShort, NotFound, Refused };
    // Each row combines what already lies at the destination with what the server does. The hit
    // count is not compared for Refused, whose address is not the test server's.
    struct Row {
        const char* what;
        Cache cache;
        Serve serve;
        bool result;
        int hits;
        const char* output;  // a regular expression; NAME, DEST and DIGEST are filled in
        bool file_left;      // the destination then holds the good bytes
    };
    const char* failed =
        "Downloading NAME \\.\\.\\.\nThe download of NAME failed \\(0x[0-9a-f]{8}\\): "
        "is this PC online\\?\n";
    const char* unexpected =
        "Downloading NAME \\.\\.\\.\nThe download of NAME is not the file "
        "expected \\(SHA-256 DIGEST\\); try again later\\.\n";
    // A cut-short answer or an error page may be reported as a failed download or may arrive as a
    // body with the wrong digest, depending on the system's download service. Both are accepted,
    // with any digest. The rows keep a pointer into this string, so it must outlive them
    // unchanged.
    std::string either = std::string("(") + failed + ")|(" +
                         "Downloading NAME \\.\\.\\.\nThe download of NAME is not the file "
                         "expected \\(SHA-256 [0-9a-f]{64}\\); try again later\\.\n)";
    const Row rows[] = {
        {"fetched", None, Good, true, 1, "Downloading NAME \\.\\.\\.\n", true},
        {"cached copy kept", Right, Good, true, 0, "", true},
        {"damaged copy fetched again", Wrong, Good, true, 1, "Downloading NAME \\.\\.\\.\n", true},
        {"empty folder in the way", EmptyFolder, Good, true, 1, "Downloading NAME \\.\\.\\.\n",
         true},
        {"full folder in the way", FullFolder, Good, false, 0,
         "The download of NAME cannot be saved: DEST is a folder\\.\n", false},
        {"wrong file served", None, Bad, false, 1, unexpected, false},
        {"damaged copy, wrong file served", Wrong, Bad, false, 1, unexpected, false},
        {"cut short", None, CutShort, false, 1, either.c_str(), false},
        {"not found", None, NotFound, false, 1, either.c_str(), false},
        {"connection refused", None, Refused, false, 0, failed, false},
    };
    fs::create_directories(downloads_);
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new name for each row, so that neither files nor hit counts carry over from the row
        // before.
        std::string name = "file" + std::to_string(++n) + ".zip";
        fs::path dest = downloads_ / name;
        std::string path = prefix_ + "/dv/" + name;
        switch (row.serve) {
            case Good:
                server_.serve(path, good);
                break;
            case Bad:
                server_.serve(path, bad);
                break;
            case CutShort:
                server_.serve_cut_short(path, good);
                break;
            // NotFound asks for a path that was never registered; Refused goes to the closed port
            // instead.
            case NotFound:
            case Refused:
                break;
        }
        switch (row.cache) {
            case None:
                break;
            case Right:
                write(dest, good);
                break;
            case Wrong:
                write(dest, "damaged");
                break;
            case EmptyFolder:
                fs::create_directories(dest);
                break;
            case FullFolder:
                write(dest / "inside.txt", "keep");
                break;
        }
        std::string url = row.serve == Refused ? "http://127.0.0.1:" + std::to_string(closed) + path
                                               : server_.url(path);

        test_support::capture_stdout();
        bool result = download_verified(platform::utf8_to_wide(url), dest, sha256_of(good));
        std::string text = test_support::captured_stdout();

        std::string pattern = row.output;
        auto fill = [&](const std::string& key, const std::string& value) {
            // Replaces until the key is gone, so a value must not contain its own key or the loop
            // would not end.
            for (size_t at; (at = pattern.find(key)) != std::string::npos;)
                pattern.replace(at, key.size(), value);
        };
        fill("NAME", regex_escape(name));
        fill("DEST", regex_escape(platform::path_to_utf8(dest)));
        // The message gives the digest of what arrived, not the one that was wanted.
        fill("DIGEST", sha256_of(bad));
        EXPECT_EQ(result, row.result);
        // regex_match covers the whole text, so an extra line fails, and the empty pattern of the
        // cached row accepts only silence.
        EXPECT_TRUE(std::regex_match(text, std::regex(pattern))) << text;
        if (row.serve != Refused) {
            EXPECT_EQ(server_.hits(path), row.hits);
        }
        // Three outcomes: the good bytes are in place, a full folder keeps its content, or nothing
        // is left. The last includes a damaged copy whose replacement failed too.
        if (row.file_left) {
            EXPECT_EQ(slurp(dest), good);
        } else if (row.cache == FullFolder) {
            EXPECT_EQ(slurp(dest / "inside.txt"), "keep");
        } else {
            EXPECT_FALSE(platform::exists(dest));
        }
    }
}

// Hostile servers on 127.0.0.1: every download ends, within about a window of the limits, and
// says why; nothing unchecked is left behind.
TEST_F(Bootstrap, DownloadsAreBounded) {
    // 3000 bytes fit under the limit of 4096, while the 5000 served for the large rows do not. A
    // window of 2 seconds at 1024 bytes a second asks for 2048 bytes.
    const std::string good(3000, 'g');
    platform::DownloadLimits limits;
    limits.max_bytes = 4096;
    limits.min_bytes_per_second = 1024;
    limits.window_seconds = 2;
    enum Serve { Trickle, Stall, FastTrickle, Large, LargeUnannounced, RedirectToHttp, Localhost };
    struct Row {
        const char* what;
        Serve serve;
        bool cancel;
        bool result;
        const char* output;  // NAME is filled in
    };
    // The numbers in these messages follow from the limits above (1024 gives 1 KB, 4096 gives 4
    // KB), so change them together.
    const char* slow =
        "The download of NAME was too slow (less than 1 KB a second over 2 seconds): is this "
        "PC online?\n";
    const char* large =
        "The download of NAME is larger than 4 KB, so it is not the file expected; try again "
        "later.\n";
    const char* refused =
        "The download of NAME was refused: its address is not https (the launcher fetches "
        "nothing without TLS).\n";
    const Row rows[] = {
        {"a trickle of 100 bytes a second", Trickle, false, false, slow},
        {"a server that stalls after its head", Stall, false, false, slow},
        {"a stalled server, the download cancelled", Stall, true, false,
         "The download of NAME was stopped.\n"},
        {"a slow line that keeps the minimum", FastTrickle, false, true, ""},
        {"more than the limit, announced", Large, false, false, large},
        {"more than the limit, not announced", LargeUnannounced, false, false, large},
        {"a redirect to plain http", RedirectToHttp, false, false, refused},
        {"plain http to another host than 127.0.0.1", Localhost, false, false, refused},
    };
    fs::create_directories(downloads_);
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string name = "bounded" + std::to_string(++n) + ".zip";
        fs::path dest = downloads_ / name;
        std::string path = prefix_ + "/bounded/" + name;
        std::string url = server_.url(path);
        switch (row.serve) {
            case Trickle:
                // 10 bytes every 100 milliseconds make 100 bytes a second, far under the minimum
                // of 1024.
                server_.serve_trickle(path, good, 10, 100);
                break;
            case Stall:
                server_.serve_trickle(path, good, 0, 50);
                break;
            case FastTrickle:
                // 400 bytes every 100 milliseconds make 4000 a second. The 3000 bytes are through
                // in eight pieces, in less than one window.
                server_.serve_trickle(path, good, 400, 100);
                break;
            case Large:
                server_.serve(path, std::string(5000, 'x'));
                break;
            case LargeUnannounced:
                // Without a length given in advance, the limit can only be applied to the bytes as
                // they arrive.
                server_.serve_unannounced(path, std::string(5000, 'x'));
                break;
            case RedirectToHttp:
                // The target holds the right bytes on the same server whose plain http address is
                // accepted directly, so it is the redirect that is refused, not the content or the
                // host.
                server_.serve(path + ".target", good);
                server_.serve_redirect(path, server_.url(path + ".target"));
                break;
            case Localhost:
                server_.serve(path, good);
                // The right file is there to be had under this name. The zero hits below show that
                // the address was turned down before any request.
                url = "http://localhost:" + std::to_string(server_.port()) + path;
                break;
        }
        platform::DownloadLimits these = limits;
        // Set on a copy, so the other rows stay uncancelled. The stalled server would otherwise
        // give the "too slow" message; the different text shows that cancelling wins.
        if (row.cancel) these.cancelled = [] { return true; };

        test_support::capture_stdout();
        bool result = download_verified(platform::utf8_to_wide(url), dest, sha256_of(good), these);
        std::string text = test_support::captured_stdout();

        std::string expected = row.output;
        for (size_t at; (at = expected.find("NAME")) != std::string::npos;)
            expected.replace(at, 4, name);
        EXPECT_EQ(result, row.result);
        // The download line comes first even when the address is then refused.
        EXPECT_EQ(text, "Downloading " + name + " ...\n" + expected);
        if (row.result) {
            EXPECT_EQ(slurp(dest), good);
        } else {
            EXPECT_FALSE(platform::exists(dest));
        }
#ifndef _WIN32
        // Refused before it is asked. Wine's download service follows a redirect without
        // telling its callback, so there the target is asked, and what it sends is refused.
        if (row.serve == RedirectToHttp) {
            EXPECT_EQ(server_.hits(path + ".target"), 0);
        }
#endif
        if (row.serve == Localhost) {
            EXPECT_EQ(server_.hits(path), 0);
        }
    }
}

TEST_F(Bootstrap, AnUnreadableFileNeverMatchesAMissingDigest) {
    // A folder hashes to the empty text; so does a broken list entry's digest.
    fs::create_directories(downloads_ / "folder.zip" / "inside");
    server_.serve(prefix_ + "/folder.zip", "bytes");
    test_support::capture_stdout();
    EXPECT_FALSE(download_verified(platform::utf8_to_wide(server_.url(prefix_ + "/folder.zip")),
                                   downloads_ / "folder.zip", ""));
    // With the folder gone the same call does fetch, and the digest of the served bytes does not
    // match an empty one either.
    fs::remove_all(downloads_ / "folder.zip");
    EXPECT_FALSE(download_verified(platform::utf8_to_wide(server_.url(prefix_ + "/folder.zip")),
                                   downloads_ / "folder.zip", ""));
    std::string text = test_support::captured_stdout();
    // Only the end is compared, as the first call has printed its own message before it.
    EXPECT_TRUE(
        text.ends_with("Downloading folder.zip ...\nThe download of folder.zip is not the "
                       "file expected (SHA-256 " +
                       sha256_of("bytes") + "); try again later.\n"))
        << text;
    EXPECT_FALSE(platform::exists(downloads_ / "folder.zip"));
}

TEST(FileSha256, KnownDigestsAndFailures) {
    fs::path dir = test_support::unique_temp_path("vorrin_boot_sha");
    fs::remove_all(dir);
    struct Row {
        const char* what;
        std::string bytes;
        const char* digest;
    };
    // A million bytes are 15 blocks of 65,536 and a rest of 16,960, so the last row covers both
    // full blocks and a short one.
    const Row rows[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Over many 64 KiB blocks, the last one short.
        {"a million a", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write(dir / row.what, row.bytes);
        EXPECT_EQ(file_sha256_hex(dir / row.what), row.digest);
    }
    // Failure gives empty text, which differs from the digest of an empty file in the first row.
    EXPECT_EQ(file_sha256_hex(dir / "missing"), "");
    fs::create_directories(dir / "folder");
    EXPECT_EQ(file_sha256_hex(dir / "folder"), "");
    fs::remove_all(dir);
}

// [SECTION] Unpacking

TEST_F(Bootstrap, ArchiveMembersOutsideTheTargetAreRefused) {
    // Two levels below root_, so that "../x" would land in deep and "../../x" in root_ itself.
    // Both places are inside the temporary tree and are checked after each row.
    fs::path target = root_ / "deep" / "target";
    struct Row {
        const char* what;
        std::vector<ZipMember> members;
        const char* member;
    };
    // One bad member refuses the whole archive: in the first row the harmless ok.txt must not be
    // unpacked either. A link is refused as such, before the member that would be written through
    // it. In the last row the line break is shown as "?", so a member's name cannot add a line to
    // the output.
    const Row rows[] = {
        {"parent", {{"ok.txt", "1"}, {"../x", "escaped"}}, "../x"},
        {"parent after a folder", {{"a/../../x", "escaped"}}, "a/../../x"},
        {"backslashes", {{"..\\..\\x", "escaped"}}, "..\\..\\x"},
        {"absolute", {{"/tmp/vorrin_boot_x", "escaped"}}, "/tmp/vorrin_boot_x"},
        {"drive", {{"C:/x", "escaped"}}, "C:/x"},
        {"symbolic link", {{"link", "../../x", 0120777}, {"link/y", "escaped"}}, "link"},
        {"link made by a local xl field",
         {{"link", "../../x", 0100644, "", "", libarchive_attributes_extra(0120777)},
          {"link/y", "escaped"}},
         "link"},
        {"name with a line break", {{"../x\nmore", "escaped"}}, "../x?more"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(root_ / "deep");
        fs::create_directories(target);
        fs::path archive = root_ / "bad.zip";
        write(archive, make_zip(row.members));

        test_support::capture_stdout();
        // No unpacker is passed in: the members are judged before one is needed, so the message is
        // the same on a system without it.
        bool ok = unpack_zip(archive, target);
        std::string text = test_support::captured_stdout();
        EXPECT_FALSE(ok);
        EXPECT_EQ(text, std::string("Unpacking bad.zip refused: its member \"") + row.member +
                            "\" would land outside " + platform::path_to_utf8(target) + ".\n");
        EXPECT_TRUE(fs::is_empty(target));
        EXPECT_FALSE(platform::exists(root_ / "deep" / "x"));
        EXPECT_FALSE(platform::exists(root_ / "x"));
    }
}

TEST_F(Bootstrap, UnpackFailures) {
    fs::path target = root_ / "target";
    fs::create_directories(target);
    write(root_ / "text.zip", "this is not a zip archive at all, only some text");
    write(root_ / "good.zip", make_zip({{"a/b.txt", "b"}}));

    // All four calls share one capture, so the expected text below lists their messages in the
    // order of the calls.
    test_support::capture_stdout();
    EXPECT_FALSE(unpack_zip(root_ / "text.zip", target));
    EXPECT_FALSE(unpack_zip(root_ / "missing.zip", target));
    // unpack_zip does not create its target. It first copies the archive there, so a missing
    // folder shows up as a failed copy, with a reason worded by the system.
    EXPECT_FALSE(unpack_zip(root_ / "good.zip", root_ / "no" / "such" / "folder"));
    EXPECT_FALSE(unpack_zip(root_ / "good.zip", target, root_ / "no-tar.exe"));
    std::string text = test_support::captured_stdout();

    std::string no_folder = platform::path_to_utf8(root_ / "no" / "such" / "folder");
    std::regex expected(
        "Unpacking text\\.zip failed: it is not a zip archive whose members can be read\\.\n"
        "Unpacking missing\\.zip failed: the file cannot be read\\.\n"
        "Could not copy good\\.zip into " +
        regex_escape(no_folder) +
        ": [^\n]+\n"
        "Unpacking good\\.zip failed \\(tar\\.exe exit -1\\): this needs Windows 10 \\(1803 or "
        "later\\) or 11\\.\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    // Also shows that the copy of the archive is removed when the unpacker cannot be started.
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(Bootstrap, UnpacksFoldersAndKeepsWhatIsThere) {
    fs::path target = root_ / "target";
    write(target / "before.txt", "kept");
    // The archive has an entry for the folder "a/" itself, but none for "a/b", which has to be
    // created for c.txt.
    write(root_ / "good.zip", make_zip({{"a/", "", 040755}, {"a/b/c.txt", "c"}, {"d.txt", "d"}}));
    EXPECT_TRUE(unpack_zip(root_ / "good.zip", target, unpack_program()));
    EXPECT_EQ(slurp(target / "a" / "b" / "c.txt"), "c");
    EXPECT_EQ(slurp(target / "d.txt"), "d");
    EXPECT_EQ(slurp(target / "before.txt"), "kept");
    EXPECT_FALSE(platform::exists(target / "vorrin_unpack.zip"));
}

// [SECTION] The ._pth patch

TEST(PthPatch, Lines) {
    struct Row {
        const char* what;
        const char* in;
        const char* out;
    };
    // A line changes when blanks, one hash and more blanks are followed by "import site"; all
    // before the word import is then dropped. This tests only the beginning, so "import
    // sitecustomize" is switched on too, while a second hash or "import sit" leaves the line as it
    // is. Lines end at "\n" alone, so a carriage return is ordinary text.
    const Row rows[] = {
        {"hash", "#import site\n", "import site\n"},
        {"hash and blanks", "#  import site\n", "import site\n"},
        {"hash and a tab", "#\timport site\n", "import site\n"},
        {"blanks before the hash", "  \t# import site\n", "import site\n"},
        {"already on", "import site\n", "import site\n"},
        {"longer name", "# import sitecustomize\n", "import sitecustomize\n"},
        {"other comment", "# Uncomment to run site.main() automatically\n",
         "# Uncomment to run site.main() automatically\n"},
        {"too short", "#import sit\n", "#import sit\n"},
        {"two hashes", "##import site\n", "##import site\n"},
        {"carriage returns kept", "python313.zip\r\n.\r\n#import site\r\n",
         "python313.zip\r\n.\r\nimport site\r\n"},
        {"carriage return inside", "#import site\rx\n", "import site\rx\n"},
        {"no final line feed", "a\n#import site", "a\nimport site"},
        {"empty lines", "\n\n#import site\n\n", "\n\nimport site\n\n"},
        {"empty", "", ""},
        {"blank only", "   \n", "   \n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(patch_pth_text(row.in), row.out);
    }
}

// [SECTION] Finding the interpreter, the log and the environment

TEST_F(Bootstrap, FindInstallerPython) {
    // With neither an interpreter in the deps folder nor a recorded path, the answer is an empty
    // path.
    EXPECT_EQ(find_installer_python(), fs::path());
    struct Row {
        const char* what;
        std::string file;
        std::string found;
    };
    // Only the first line is used, without its trailing spaces and carriage return; a tab is kept
    // as part of the path. The recorded path is returned without checking that it exists.
    const Row rows[] = {
        {"carriage return and line feed", "/opt/py/python.exe\r\n", "/opt/py/python.exe"},
        {"trailing spaces", "/opt/py/python.exe  \r\n\r\n", "/opt/py/python.exe"},
        {"a trailing tab stays", "/opt/py/python.exe\t\r\n", "/opt/py/python.exe\t"},
        {"first line only", "/opt/a.exe\n/opt/b.exe\n", "/opt/a.exe"},
        {"blank", " \r\n", ""},
        {"empty", "", ""},
        {"UTF-8", "/opt/p\xc3\xbf/python.exe\r\n", "/opt/p\xc3\xbf/python.exe"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write(build_ / "python_path.txt", row.file);
        EXPECT_EQ(find_installer_python(), platform::utf8_to_path(row.found));
    }
    // Of a longer line the first 1023 bytes are kept and the rest is dropped without an error.
    write(build_ / "python_path.txt", std::string(2000, 'x') + "\r\n");
    EXPECT_EQ(find_installer_python(), platform::utf8_to_path(std::string(1023, 'x')));

    // The interpreter of the deps folder comes first; a folder of that name does not count.
    fs::create_directories(python_ / "python.exe");
    EXPECT_EQ(find_installer_python(), platform::utf8_to_path(std::string(1023, 'x')));
    // The folder has to go first, as a file cannot be created under its name.
    fs::remove(python_ / "python.exe");
    // An empty file is enough: the search looks for a regular file and does not start it. The
    // recorded path is still there, so this also shows which of the two wins.
    write(python_ / "python.exe", "");
    EXPECT_EQ(find_installer_python(), python_ / "python.exe");
}

TEST_F(Bootstrap, ImportCheckNeedsARegularFile) {
    EXPECT_FALSE(python_import_check(python_ / "python.exe"));
    // A folder of the right name exists but cannot be started, so it is answered like a missing
    // file.
    fs::create_directories(python_ / "python.exe");
    EXPECT_FALSE(python_import_check(python_ / "python.exe"));
}

TEST_F(Bootstrap, LogPathAndEnvironment) {
    EXPECT_EQ(install_log_path(), build_ / "logs" / "launcher_install.log");
    // Sets the variables in this process, from which a Python started later inherits them: UTF-8
    // for its output and file names, and no buffering, so its lines arrive as they are printed.
    set_installer_environment();
    EXPECT_EQ(platform::get_env("PYTHONIOENCODING"), "utf-8");
    EXPECT_EQ(platform::get_env("PYTHONUNBUFFERED"), "1");
    EXPECT_EQ(platform::get_env("PYTHONUTF8"), "1");
}

}  // namespace
