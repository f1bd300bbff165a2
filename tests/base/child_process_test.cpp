#include "base/child_process.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/temp_tree.h"
#include "support/test_tree.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using test_support::wait_until;

std::string read_bytes(const fs::path& path) {
    return platform::read_file(path).value_or("");
}

// A temporary installation with the stand-in Python as its interpreter:
// <root>/port/build/work/VorrinLauncher.exe, <root>/port/deps/python/python.exe and scripts.
class ChildTree : public testing::Test {
  protected:
    void SetUp() override { fs::create_directories(port_ / "scripts"); }

    // scripts/<name>.py with its scenario beside it; the command line that runs it.
    std::wstring script(const std::string& name, const std::string& scenario,
                        const std::wstring& arguments = L"") {
        fs::path py = port_ / "scripts" / (name + ".py");
        std::ofstream(py, std::ios::binary) << "# stand-in\n";
        std::ofstream(port_ / "scripts" / (name + ".scenario"), std::ios::binary) << scenario;
        return quote_argument(python_) + L" -u " + quote_argument(py) + arguments;
    }

    // Waits for the end as the frame loop does: lines while running, then finish and the rest.
    uint32_t run_to_end(ChildProcess& child, Lines& lines, bool take_while_running = true) {
        EXPECT_TRUE(wait_until([&] {
            if (take_while_running) append(lines, child.take_lines().to_strings());
            return child.ended();
        }));
        uint32_t code = child.finish();
        append(lines, child.take_lines().to_strings());
        return code;
    }

    // The same, keeping each entry's flag: true for a piece of a line that goes on.
    std::vector<std::pair<std::string, bool>> pieces_to_end(ChildProcess& child) {
        std::vector<std::pair<std::string, bool>> entries;
        auto take = [&] {
            LineBatch batch = child.take_lines();
            for (size_t i = 0; i < batch.size(); ++i)
                entries.emplace_back(std::string(batch[i]), batch.continues(i));
        };
        EXPECT_TRUE(wait_until([&] {
            take();
            return child.ended();
        }));
        EXPECT_EQ(child.finish(), 0u);
        take();
        return entries;
    }

    static void append(Lines& to, Lines more) {
        for (auto& line : more)
            to.push_back(std::move(line));
    }

    TestTree tree_{"vorrin_child_"};
    fs::path root_ = tree_.root;
    fs::path port_ = tree_.port;
    fs::path python_ = tree_.add_fake_python();
    fs::path log_ = port_ / "build" / "logs" / "launcher_install.log";
};

// On POSIX a quote or a trailing backslash of a name is carried as its raw byte (U+DC00 + the
// byte), which no splitting rule reads; on Windows they are escaped by the Windows rules.
#ifdef _WIN32
#define RAW_OR(windows, posix) windows
#else
#define RAW_OR(windows, posix) posix
#endif

TEST(QuoteArgument, QuotesAndKeepsTheClosingQuote) {
    struct Row {
        const char* path;
        std::wstring quoted;
    } rows[] = {
        {"C:\\Games\\Vorrin", L"\"C:\\Games\\Vorrin\""},
        {"C:\\Games\\Vorrin\\",
         RAW_OR(L"\"C:\\Games\\Vorrin\\\\\"", L"\"C:\\Games\\Vorrin\xDC5C\"")},
        {"", L"\"\""},
        {"D:\\My Dumps\\a\\b", L"\"D:\\My Dumps\\a\\b\""},
        {"x\\\\", RAW_OR(L"\"x\\\\\\\\\"", L"\"x\xDC5C\xDC5C\"")},
        {"a\"b", RAW_OR(L"\"a\\\"b\"",
                        L"\"a\xDC22"
                        L"b\"")},
        {"Jörg 島", L"\"Jörg 島\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        std::wstring quoted = quote_argument(platform::utf8_to_path(row.path));
        EXPECT_EQ(quoted, row.quoted);
        // Read back by the Windows rules, the argument is the path again.
        auto args = platform::split_command_line(L"p.exe " + quoted + L" next");
        ASSERT_EQ(args.size(), 3u);
        EXPECT_EQ(platform::wide_to_utf8(args[1]), row.path);
        EXPECT_EQ(args[2], L"next");
    }
}

// Names with every character the rules or a shell treat specially, quoted and split again: the
// same bytes come back as an argument and, where the system allows such a program name, in the
// program's place, whose rule knows no escapes.
TEST(QuoteArgument, QuotingAndSplittingAgreeOnEveryCharacter) {
    struct Row {
        const char* name;
        bool program_on_windows;  // a Windows file name can hold no quote and end in no backslash
    } rows[] = {
        {"a\"b", false},       {"\"", false},        {"a b\"", false},
        {"\"\"", false},       {"a\\\"b", false},    {"\\\\\"", false},
        {"x\\", false},        {"x\\\\", false},     {"a b\\", false},
        {"\\", false},         {"C:\\a b\\c", true}, {"a\\\\b", true},
        {"%PATH% 100%", true}, {"a^b ^^", true},     {"a&b && c", true},
        {"!x! !", true},       {"tab\there", true},  {" lead and trail ", true},
        {"Jörg 島", true},     {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::wstring quoted = quote_argument(platform::utf8_to_path(row.name));
        auto args = platform::split_command_line(L"p.exe " + quoted + L" " + quoted);
        ASSERT_EQ(args.size(), 3u);
        EXPECT_EQ(platform::wide_to_utf8(args[1]), row.name);
        EXPECT_EQ(platform::wide_to_utf8(args[2]), row.name);
#ifdef _WIN32
        if (!row.program_on_windows) continue;
#endif
        args = platform::split_command_line(quoted + L" next");
        ASSERT_EQ(args.size(), 2u);
        EXPECT_EQ(platform::wide_to_utf8(args[0]), row.name);
        EXPECT_EQ(args[1], L"next");
    }
}

TEST(SplitCommandLine, WindowsRules) {
    struct Row {
        const wchar_t* line;
        std::vector<std::wstring> args;
    } rows[] = {
        {L"prog a b", {L"prog", L"a", L"b"}},
        {L"\"C:\\Program Files\\p.exe\" -u x", {L"C:\\Program Files\\p.exe", L"-u", L"x"}},
        {L"\"C:\\a\\\" b", {L"C:\\a\\", L"b"}},  // no escapes in the program name
        {L"p \"a b\"\tc", {L"p", L"a b", L"c"}},
        {L"p a\\\\\\\"b", {L"p", L"a\\\"b"}},
        {L"p \"a\\\\\" b", {L"p", L"a\\", L"b"}},
        {L"p a\\\\b", {L"p", L"a\\\\b"}},
        {L"p \"\"", {L"p", L""}},
        {L"p   ", {L"p"}},
        {L"p \"a\"\"b\"", {L"p", L"a\"b"}},
        {L"p a\"b c\"d", {L"p", L"ab cd"}},
        {L"p \"open", {L"p", L"open"}},
        {L"", {L""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(platform::wide_to_utf8(row.line));
        EXPECT_EQ(platform::split_command_line(row.line), row.args);
    }
}

// How the reader cuts output into lines, and that the log holds the bytes as they came.
TEST_F(ChildTree, OutputBecomesLinesAndTheLogKeepsTheBytes) {
    struct Row {
        const char* name;
        std::string scenario;
        std::string bytes;
        Lines lines;
    } rows[] = {
        {"no final line feed", "raw one\\ntwo", "one\ntwo", {"one", "two"}},
        {"carriage return and line feed", "crlf a\nraw b\\r\\n", "a\r\nb\r\n", {"a", "b"}},
        {"lone carriage return stays", "raw a\\rb\\nc\\r", "a\rb\nc\r", {"a\rb", "c\r"}},
        {"empty lines", "raw \\n\\n\\na\\n\\n", "\n\n\na\n\n", {"", "", "", "a", ""}},
        {"many lines in one block",
         "raw 1\\n2\\n3\\n4\\n5",
         "1\n2\n3\n4\n5",
         {"1", "2", "3", "4", "5"}},
        {"NUL bytes",
         "raw a\\0b\\n\\0\\n\\0",
         std::string("a\0b\n\0\n\0", 7),
         {std::string("a\0b", 3), std::string(1, '\0'), std::string(1, '\0')}},
        {"standard error in the same order", "out a\nerr b\nout c", "a\nb\nc\n", {"a", "b", "c"}},
        {"carriage return and line feed across read blocks",
         "raw " + std::string(4095, 'q') + "\\r\\nz\\n",
         std::string(4095, 'q') + "\r\nz\n",
         {std::string(4095, 'q'), "z"}},
        {"nothing", "", "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(log_);
        ChildProcess child;
        ASSERT_TRUE(child.start(script("lines", row.scenario), log_));
        EXPECT_TRUE(child.running());
        Lines lines;
        EXPECT_EQ(run_to_end(child, lines), 0u);
        EXPECT_FALSE(child.running());
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(read_bytes(log_), row.bytes);
    }
}

TEST_F(ChildTree, ExitCodeAndAppendedLog) {
    platform::create_directories(log_.parent_path());
    std::ofstream(log_, std::ios::binary) << "earlier run\n";
    for (uint32_t code : {0u, 1u, 7u, 255u}) {
        SCOPED_TRACE(code);
        ChildProcess child;
        ASSERT_TRUE(child.start(script("code", "out ending\nexit " + std::to_string(code)), log_));
        Lines lines;
        EXPECT_EQ(run_to_end(child, lines), code);
        EXPECT_EQ(lines, Lines{"ending"});
    }
    EXPECT_EQ(read_bytes(log_), "earlier run\nending\nending\nending\nending\n");
}

// The child's output is all there even when nobody read it before the child ended.
TEST_F(ChildTree, ChildThatEndsBeforeItsOutputIsRead) {
    ChildProcess child;
    ASSERT_TRUE(child.start(script("quick", "out a\nout b\nraw c"), log_));
    ASSERT_TRUE(wait_until([&] { return child.ended(); }));
    EXPECT_EQ(child.finish(), 0u);
    EXPECT_EQ(child.take_lines().to_strings(), (Lines{"a", "b", "c"}));
    EXPECT_TRUE(child.take_lines().to_strings().empty());
}

TEST_F(ChildTree, LinesArriveWhileTheChildRuns) {
    fs::path release = root_ / "release";
    ChildProcess child;
    ASSERT_TRUE(child.start(
        script("live", "out first\nwait-file " + platform::path_to_utf8(release) + "\nout second"),
        log_));
    Lines early;
    ASSERT_TRUE(wait_until([&] {
        append(early, child.take_lines().to_strings());
        return !early.empty();
    }));
    EXPECT_EQ(early, Lines{"first"});
    EXPECT_FALSE(child.ended());
    std::ofstream(release) << "";
    Lines rest;
    EXPECT_EQ(run_to_end(child, rest), 0u);
    EXPECT_EQ(rest, Lines{"second"});
}

// The child runs in the port folder, with the launcher's environment and the arguments quoted.
TEST_F(ChildTree, FolderEnvironmentAndArguments) {
    ASSERT_TRUE(platform::set_env("VORRIN_CHILD_TEST", "inherited ü"));
    std::vector<std::string> paths = {"C:\\Dumps\\Vorrin\\", "",       "with space", "x\\\\",
                                      "tab\there",           "Jörg 島"};
    std::wstring arguments;
    for (const auto& p : paths)
        arguments += L" " + quote_argument(platform::utf8_to_path(p));
    ChildProcess child;
    ASSERT_TRUE(child.start(script("where", "cwd\nenv VORRIN_CHILD_TEST\nargs", arguments), log_));
    Lines lines;
    EXPECT_EQ(run_to_end(child, lines), 0u);
    ASSERT_EQ(lines.size(), 2 + paths.size());
    ASSERT_EQ(lines[0].rfind("cwd ", 0), 0u);
    EXPECT_TRUE(fs::equivalent(platform::utf8_to_path(lines[0].substr(4)), port_));
    EXPECT_EQ(lines[1], "env VORRIN_CHILD_TEST=inherited ü");
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(lines[2 + i], "arg " + paths[i]);

    // The stand-in's record of its call: the arguments after the program, tab-separated.
    std::string expected = "-u\t" + platform::path_to_utf8(port_ / "scripts" / "where.py");
    for (const auto& p : paths)
        expected += "\t" + p;
    EXPECT_EQ(read_bytes(python_.parent_path() / "fake_python_calls.txt"), expected + "\n");
    platform::unset_env("VORRIN_CHILD_TEST");
}

// A program in a folder whose name holds what the rules and shells treat specially, given
// arguments of the same kind (and, on POSIX, bytes that are not UTF-8): the real child starts and
// records its arguments byte for byte.
TEST_F(ChildTree, HostileNamesReachARealChildByteForByte) {
#ifdef _WIN32
    const std::string folder = "py %PATH% ^&! 100% ü";
#else
    const std::string folder = "py \"q\" a\\ %PATH% ^&! end\\";
#endif
    fs::path program = port_ / platform::utf8_to_path(folder) / "python.exe";
    fs::create_directories(program.parent_path());
    fs::copy_file(python_, program);
    fs::path py = program.parent_path() / "args.py";
    std::ofstream(py, std::ios::binary) << "# stand-in\n";
    std::ofstream(program.parent_path() / "args.scenario", std::ios::binary) << "args\n";

    std::vector<std::string> names = {
        "a\"b",   "\"",       "a b\"", "\"\"",   "a\\\"b",     "\\\\\"",
        "x\\",    "x\\\\",    "a b\\", "\\",     "C:\\a b\\c", "%PATH% 100%",
        "a^b ^^", "a&b && c", "!x! !", " lead ", "",           "Jörg 島"};
#ifndef _WIN32
    // What a loose decoder would change: into U+FFFD, into "..", into a cut name.
    for (const char* bytes : {"dump\xe9", "x/\xc0\xae\xc0\xae", "n\xc0\x80t", "\xff"})
        names.push_back(bytes);
#endif
    std::wstring line = quote_argument(program) + L" -u " + quote_argument(py);
    for (const auto& name : names)
        line += L" " + quote_argument(platform::utf8_to_path(name));
    ChildProcess child;
    ASSERT_TRUE(child.start(line, log_)) << platform::last_failure().code;
    Lines lines;
    EXPECT_EQ(run_to_end(child, lines), 0u);
    std::string expected_calls = "-u\t" + platform::path_to_utf8(py);
    Lines expected_lines;
    for (const auto& name : names) {
        expected_calls += "\t" + name;
        expected_lines.push_back("arg " + name);
    }
    EXPECT_EQ(lines, expected_lines);
    EXPECT_EQ(read_bytes(program.parent_path() / "fake_python_calls.txt"), expected_calls + "\n");
}

// Nobody takes the lines for a while: the reader stops at its limit (the log, written as it
// reads, stops growing there and the child waits on the full pipe), and the rest follows once
// the lines are taken, every line of it.
TEST_F(ChildTree, AFloodNobodyTakesWaitsInThePipe) {
    constexpr size_t kBytes = 50u << 20;
    ChildProcess child;
    ASSERT_TRUE(child.start(script("burst", "burst " + std::to_string(kBytes) + " 100"), log_));
    auto log_size = [&] {
        std::error_code ec;
        auto size = fs::file_size(log_, ec);
        return ec ? 0 : static_cast<size_t>(size);
    };
    // Until the log has stood still for a quarter of a second.
    size_t last = 0;
    auto still_since = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_until([&] {
        size_t now = log_size();
        if (now != last) {
            last = now;
            still_since = std::chrono::steady_clock::now();
        }
        return now > 0 &&
               std::chrono::steady_clock::now() - still_since > std::chrono::milliseconds(250);
    }));
    EXPECT_LT(last, kBytes / 2);
    EXPECT_FALSE(child.ended());
    LineBatch first = child.take_lines();
    EXPECT_LE(first.byte_count(), ChildProcess::kMaxWaitingBytes + ChildProcess::kMaxLineBytes);
    Lines lines = first.to_strings();
    EXPECT_EQ(run_to_end(child, lines), 0u);
    EXPECT_EQ(lines.size(), kBytes / 100);
    EXPECT_EQ(log_size(), kBytes);
}

TEST_F(ChildTree, BurstOfFiftyMegabytesWhileTakingLines) {
    constexpr size_t kBytes = 50u << 20;
    constexpr size_t kLength = 100;
    ChildProcess child;
    ASSERT_TRUE(child.start(
        script("burst", "burst " + std::to_string(kBytes) + " " + std::to_string(kLength)), log_));
    Lines lines;
    EXPECT_EQ(run_to_end(child, lines), 0u);
    ASSERT_EQ(lines.size(), kBytes / kLength);
    std::string expected;
    for (size_t c = 0; c + 1 < kLength; ++c)
        expected.push_back(static_cast<char>('a' + c % 26));
    size_t wrong = 0;
    for (const auto& line : lines)
        wrong += line != expected;
    EXPECT_EQ(wrong, 0u);
    std::error_code ec;
    EXPECT_EQ(fs::file_size(log_, ec), kBytes);
}

// A line up to the piece size comes whole; a longer one in pieces flagged as continued, which
// together hold every byte, so no line costs more memory than one piece.
TEST_F(ChildTree, LongLinesComeWholeOrInPiecesThatHoldEveryByte) {
    for (size_t bytes : {ChildProcess::kMaxLineBytes - 1, 2 * ChildProcess::kMaxLineBytes + 5}) {
        SCOPED_TRACE(bytes);
        ChildProcess child;
        ASSERT_TRUE(child.start(
            script("bigline", "bigline " + std::to_string(bytes) + "\nraw \\n\\0tail"), log_));
        const auto entries = pieces_to_end(child);
        std::string line;
        size_t pieces = 0;
        while (pieces < entries.size() && entries[pieces].second) {
            EXPECT_EQ(entries[pieces].first.size(), ChildProcess::kMaxLineBytes);
            line += entries[pieces++].first;
        }
        ASSERT_EQ(entries.size(), pieces + 2);
        line += entries[pieces].first;
        EXPECT_EQ(pieces, bytes / ChildProcess::kMaxLineBytes);
        EXPECT_EQ(line.size(), bytes);
        EXPECT_EQ(line.find_first_not_of('x'), std::string::npos);
        EXPECT_EQ(entries.back(), std::make_pair(std::string("\0tail", 5), false));
    }
}

// A piece of a long line ends between characters: a letter across the piece size goes whole into
// the next piece, so an echo of the pieces shows it as the letter, not as two bad bytes.
TEST_F(ChildTree, LongLinePiecesEndBetweenCharacters) {
    ChildProcess child;
    ASSERT_TRUE(
        child.start(script("bigline", "bigline " + std::to_string(ChildProcess::kMaxLineBytes - 1) +
                                          "\nraw \xC3\xA9\nbigline 131072\nraw \\n"),
                    log_));
    const auto entries = pieces_to_end(child);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].second);
    EXPECT_EQ(entries[0].first, std::string(ChildProcess::kMaxLineBytes - 1, 'x'));
    // (The line feed comes two read blocks after the letter, so the line cannot come whole.)
    EXPECT_EQ(entries[1], std::make_pair("\xC3\xA9" + std::string(131072, 'x'), false));
}

// A running child that started a child of its own, both sleeping for a minute.
class RunningFamily : public ChildTree {
  protected:
    std::wstring family() {
        return script("family", "spawn 60000\npid\nout ready\nout unread\nsleep 60000");
    }

    // Reads the two ids from the log once the child has written all it will.
    void wait_until_ready() {
        ASSERT_TRUE(
            wait_until([&] { return read_bytes(log_).find("unread\n") != std::string::npos; }));
        std::string log = read_bytes(log_);
        grandchild_ = static_cast<uint32_t>(std::stoul(log.substr(log.find("spawned ") + 8)));
        child_ = static_cast<uint32_t>(std::stoul(log.substr(log.find("pid ") + 4)));
        ASSERT_NE(grandchild_, 0u);
        ASSERT_TRUE(platform::process_exists(grandchild_));
        ASSERT_TRUE(platform::process_exists(child_));
    }

    // Starts a child whose scenario leaves something behind that holds the output pipe for a
    // minute, ends with 5 after a line, and checks that finish neither waits for the pipe nor
    // loses the lines; returns the child's log.
    std::string finish_beside_a_held_pipe(const char* name, const char* leave) {
        ChildProcess child;
        EXPECT_TRUE(
            child.start(script(name, std::string(leave) + " 60000\nout bye\nexit 5"), log_));
        EXPECT_TRUE(wait_until([&] { return child.ended(); }));
        auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(child.finish(), 5u);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
        std::vector<std::string> lines = child.take_lines().to_strings();
        EXPECT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines.empty() ? "" : lines.back(), "bye");
        return read_bytes(log_);
    }

    void expect_family_gone() {
        EXPECT_TRUE(wait_until([&] { return !platform::process_exists(child_); },
                               std::chrono::seconds(10)));
        EXPECT_TRUE(wait_until([&] { return !platform::process_exists(grandchild_); },
                               std::chrono::seconds(10)));
    }

    uint32_t child_ = 0;
    uint32_t grandchild_ = 0;
};

TEST_F(RunningFamily, FinishDoesNotWaitForWhatTheChildLeftBehind) {
    // The child ends at once; the process it started keeps the output pipe open for a minute.
    std::string log = finish_beside_a_held_pipe("leaves", "spawn");
    grandchild_ = static_cast<uint32_t>(std::stoul(log.substr(log.find("spawned ") + 8)));
    EXPECT_TRUE(wait_until([&] { return !platform::process_exists(grandchild_); },
                           std::chrono::seconds(10)));
}

#ifndef _WIN32
// A process that left the child's group (setsid) and holds the pipe for a minute: the child's
// end is still noticed and its lines handed over, and finish ends that process too, as a
// Windows job would.
TEST_F(RunningFamily, FinishEndsAProcessThatLeftTheGroup) {
    std::string log = finish_beside_a_held_pipe("holds", "hold");
    const pid_t holder = static_cast<pid_t>(std::stol(log.substr(log.find("held ") + 5)));
    EXPECT_FALSE(platform::process_exists(static_cast<uint32_t>(holder)));
}

// Daemons that moved to a session or a group of their own, whose parent is gone: every way the
// job ends takes them too.
TEST_F(ChildTree, DaemonsEndWithTheJob) {
    enum End { Finish, Stop, Destroy };
    struct Row {
        const char* command;
        End end;
    };
    const Row rows[] = {
        {"daemon", Finish},       {"daemon", Stop},       {"daemon", Destroy},
        {"daemon-group", Finish}, {"daemon-group", Stop}, {"daemon-group", Destroy},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " " + std::to_string(row.end));
        const std::string name = "daemons" + std::to_string(++n);
        const bool ends_itself = row.end == Finish;
        uint32_t daemon = 0;
        fs::remove(log_);
        {
            ChildProcess child;
            ASSERT_TRUE(
                child.start(script(name.c_str(), std::string(row.command) + " 60000\nout ready\n" +
                                                     (ends_itself ? "exit 3" : "sleep 60000")),
                            log_));
            ASSERT_TRUE(
                wait_until([&] { return read_bytes(log_).find("ready\n") != std::string::npos; }));
            std::string log = read_bytes(log_);
            daemon = static_cast<uint32_t>(std::stoul(log.substr(log.rfind("daemon ") + 7)));
            ASSERT_TRUE(platform::process_exists(daemon));
            if (row.end == Finish) {
                ASSERT_TRUE(wait_until([&] { return child.ended(); }));
                EXPECT_EQ(child.finish(), 3u);
            } else if (row.end == Stop) {
                child.stop();
            }
        }
        EXPECT_TRUE(
            wait_until([&] { return !platform::process_exists(daemon); }, std::chrono::seconds(10)))
            << "the daemon outlived the job";
    }
}
#endif

TEST_F(RunningFamily, StopEndsTheChildAndWhatItStarted) {
    ChildProcess child;
    ASSERT_TRUE(child.start(family(), log_));
    wait_until_ready();
    EXPECT_EQ(child.process_id(), child_);
    child.stop();
    EXPECT_FALSE(child.running());
    EXPECT_TRUE(child.ended());
    // Unread lines are dropped; the log keeps what was read.
    EXPECT_TRUE(child.take_lines().to_strings().empty());
    EXPECT_NE(read_bytes(log_).find("ready\nunread\n"), std::string::npos);
    expect_family_gone();
}

TEST_F(RunningFamily, DestroyingARunningChildEndsItsJob) {
    {
        ChildProcess child;
        ASSERT_TRUE(child.start(family(), log_));
        wait_until_ready();
    }
    expect_family_gone();
}

TEST_F(RunningFamily, StartingAgainStopsThePreviousChild) {
    ChildProcess child;
    ASSERT_TRUE(child.start(family(), log_));
    wait_until_ready();
    ASSERT_TRUE(child.start(script("next", "out next"), log_));
    expect_family_gone();
    Lines lines;
    EXPECT_EQ(run_to_end(child, lines), 0u);
    EXPECT_EQ(lines, Lines{"next"});
}

TEST_F(ChildTree, ProgramThatCannotStart) {
    ChildProcess child;
    EXPECT_FALSE(child.start(quote_argument(port_ / "missing.exe") + L" -u x", log_));
    EXPECT_EQ(platform::last_failure().kind, platform::FailureKind::System);
    EXPECT_FALSE(child.running());
    EXPECT_TRUE(child.ended());
    EXPECT_EQ(child.finish(), 1u);
    EXPECT_TRUE(child.take_lines().to_strings().empty());
    child.stop();  // idle: nothing to do
    // It can be used again afterwards.
    ASSERT_TRUE(child.start(script("again", "out again"), log_));
    Lines lines;
    EXPECT_EQ(run_to_end(child, lines), 0u);
    EXPECT_EQ(lines, Lines{"again"});
}

TEST_F(ChildTree, LogThatCannotBeOpenedIsNoError) {
    fs::create_directories(log_);  // a folder where the log file should be
    ChildProcess child;
    ASSERT_TRUE(child.start(script("nolog", "out still read"), log_));
    Lines lines;
    EXPECT_EQ(run_to_end(child, lines), 0u);
    EXPECT_EQ(lines, Lines{"still read"});
}

TEST_F(ChildTree, RunAndWait) {
    std::wstring check = quote_argument(python_) + L" -c \"import zstandard, PIL, Crypto, lz4\"";
    EXPECT_EQ(run_and_wait(check, port_), 0);
    std::ofstream(python_.parent_path() / "fake_python_import.txt", std::ios::binary)
        << "3\nModuleNotFoundError: No module named 'lz4'\n";
    EXPECT_EQ(run_and_wait(check, port_), 3);

    // The working folder is the tool's current folder.
    fs::path folder = root_ / "work here";
    fs::create_directories(folder);
    EXPECT_EQ(run_and_wait(script("tool", "file made.txt yes\nexit 5"), folder), 5);
    EXPECT_EQ(read_bytes(folder / "made.txt"), "yes");

    struct Row {
        const char* name;
        std::wstring line;
    } missing[] = {
        {"missing program", quote_argument(root_ / "no such program.exe") + L" -c x"},
        {"a folder", quote_argument(root_)},
        {"empty command line", L""},
    };
    for (const auto& row : missing) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(run_and_wait(row.line, port_), std::nullopt);
    }
}

}  // namespace
