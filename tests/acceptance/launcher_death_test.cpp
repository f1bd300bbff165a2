// A launcher killed outright during an install (SIGKILL, TerminateProcess) takes its installer
// child and everything that child started with it, as a Windows job does.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/child_process.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/system.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads the decimal number after the first occurrence of key: "pid 4120\n" with the key "pid "
// gives 4120, as stoul stops at the newline. An absent key gives 0; a key with no number after it
// makes stoul throw.
uint32_t number_after(const std::string& text, const std::string& key) {
    size_t at = text.find(key);
    return at == std::string::npos
               ? 0
               : static_cast<uint32_t>(std::stoul(text.substr(at + key.size())));
}

// Builds a throwaway installation around the built launcher and a fake Python, waits until the log
// shows that the whole process tree is up, kills the launcher and polls until each process is
// gone.
TEST(LauncherDeath, TheInstallerAndWhatItStartedEndWithTheLauncher) {
    test_support::TempFolder tree("launcher-death");
    const fs::path port = tree.path() / "port";
    const fs::path work = port / "build" / "work";
    fs::create_directories(work);
    fs::create_directories(port / "deps" / "python");
    fs::create_directories(port / "scripts");
    const fs::path built = test_support::build_file(VORRIN_LAUNCHER_EXE);
    // The copy must sit in build/work: the launcher takes its own folder's grandparent as the
    // installation, so it finds this port folder and not the build tree.
    const fs::path launcher = work / built.filename();
    fs::copy_file(built, launcher);
    // The fake takes the name python.exe on POSIX too.
    fs::copy_file(test_support::build_file(FAKE_PYTHON_EXE),
                  port / "deps" / "python" / "python.exe");
    // The scripts hold nothing but a comment; what each run does is written in the .scenario file
    // beside it.
    for (const char* name : {"find_inputs.py", "install.py"})
        std::ofstream(port / "scripts" / name) << "# stand-in\n";
    std::ofstream(port / "scripts" / "find_inputs.scenario") << "out {}\n";
    // The installer tells its pid, starts a child of its own, and both sleep a minute. On POSIX
    // it also starts a daemon (two forks and setsid) that has left its group and session.
#ifdef _WIN32
    const char* daemon = "";
#else
    const char* daemon = "daemon 60000\n";
#endif
    // "ready" is printed after the pid, spawn and daemon steps, so once it shows, their numbers
    // can be read. The sleeps far outlast the 10 s waits below, so a process that vanishes in time
    // was ended and did not just finish.
    std::ofstream(port / "scripts" / "install.scenario") << "pid\nspawn 60000\n"
                                                         << daemon << "out ready\nsleep 60000\n";
    fs::create_directories(tree.path() / "dump");

    std::wstring command =
        quote_argument(launcher) + L" --auto-install " + quote_argument(tree.path() / "dump");
    uint32_t launcher_pid = 0;
    ASSERT_TRUE(platform::start_detached(command, tree.path(), launcher_pid));
    const fs::path log = port / "build" / "logs" / "launcher_install.log";
    // A log that does not exist yet reads as empty text, so the polling goes on. The newline in
    // the searched text means the line was written whole.
    ASSERT_TRUE(test_support::wait_until(
        [&] { return platform::read_file(log).value_or("").find("ready\n") != std::string::npos; },
        60s))
        << platform::read_file(log).value_or("<no log>");
    const std::string text = platform::read_file(log).value_or("");
    const uint32_t installer = number_after(text, "pid ");
    const uint32_t grandchild = number_after(text, "spawned ");
    // Both must be alive before the kill, or the checks after it would pass for processes that
    // never ran.
    ASSERT_TRUE(platform::process_exists(installer));
    ASSERT_TRUE(platform::process_exists(grandchild));
    // On Windows the scenario has no daemon step, so this is 0 and the last check is skipped.
    const uint32_t setsid_daemon = number_after(text, "daemon ");
#ifndef _WIN32
    ASSERT_TRUE(platform::process_exists(setsid_daemon));
#endif

#ifdef _WIN32
    // The process is picked by its path, which lies in this test's own temporary folder.
    ASSERT_EQ(test_support::end_processes_of(launcher), 1);  // TerminateProcess
#else
    // The launcher alone: its watcher runs the same program and must see it die.
    ASSERT_EQ(::kill(static_cast<pid_t>(launcher_pid), SIGKILL), 0);
#endif
    // Polled, because the processes may end a little after the launcher does. EXPECT lets the
    // later checks run too, so one failure does not hide another survivor.
    EXPECT_TRUE(
        test_support::wait_until([&] { return !platform::process_exists(installer); }, 10s));
    EXPECT_TRUE(
        test_support::wait_until([&] { return !platform::process_exists(grandchild); }, 10s))
        << "the installer's own child outlived the launcher";
    if (setsid_daemon != 0) {
        EXPECT_TRUE(
            test_support::wait_until([&] { return !platform::process_exists(setsid_daemon); }, 10s))
            << "a daemon of the installer outlived the launcher";
    }
}

#ifndef _WIN32
// Ctrl-C (SIGINT) or SIGTERM during an unattended install: the install stops as STOP THE
// INSTALL stops it, one FAILED line says so, the exit code is 1, and the installer and all it
// started (a setsid daemon too) are gone.
TEST(LauncherDeath, CtrlCStopsAnUnattendedInstallWithOneLine) {
    // Each signal gets a fresh installation, so that nothing the first stopped install leaves
    // behind can affect the second.
    for (int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        test_support::TempFolder tree("launcher-stop");
        const fs::path port = tree.path() / "port";
        const fs::path work = port / "build" / "work";
        fs::create_directories(work);
        fs::create_directories(port / "deps" / "python");
        fs::create_directories(port / "scripts");
        const fs::path built = test_support::build_file(VORRIN_LAUNCHER_EXE);
        const fs::path launcher = work / built.filename();
        fs::copy_file(built, launcher);
        fs::copy_file(test_support::build_file(FAKE_PYTHON_EXE),
                      port / "deps" / "python" / "python.exe");
        for (const char* name : {"find_inputs.py", "install.py"})
            std::ofstream(port / "scripts" / name) << "# stand-in\n";
        std::ofstream(port / "scripts" / "find_inputs.scenario") << "out {}\n";
        std::ofstream(port / "scripts" / "install.scenario")
            << "pid\ndaemon 60000\nout ready\nsleep 60000\n";
        fs::create_directories(tree.path() / "dump");

        // A job child rather than a detached start: this test needs the launcher's output and its
        // exit code.
        platform::JobChild run = platform::start_job_child(
            quote_argument(launcher) + L" --auto-install " + quote_argument(tree.path() / "dump"),
            tree.path());
        ASSERT_TRUE(run.started());
        platform::PipeEnd output = run.take_output();
        std::string text;
        // True at the end of the output.
        auto read_some = [&] {
            char buffer[4096];
            size_t got = 0;
            // Data and "nothing yet" both return false, so wait_until calls again; text keeps what
            // has come so far.
            platform::PipeRead read =
                platform::read_pipe_for(output, buffer, sizeof buffer, 50, got);
            if (read == platform::PipeRead::Data) text.append(buffer, got);
            return read == platform::PipeRead::End;
        };
        ASSERT_TRUE(test_support::wait_until(
            [&] {
                // The result is dropped on purpose: if the output ends early, "ready" never
                // appears and the wait fails with the text shown.
                read_some();
                return text.find("ready\n") != std::string::npos;
            },
            60s))
            << text;
        // Unlike the first test, the numbers come from the launcher's own output and not from the
        // log file.
        const uint32_t installer = number_after(text, "pid ");
        const uint32_t daemon = number_after(text, "daemon ");
        ASSERT_TRUE(platform::process_exists(installer));
        ASSERT_TRUE(platform::process_exists(daemon));

        // A positive pid signals the launcher alone. A terminal's Ctrl-C would reach its whole
        // foreground group; here the launcher itself has to stop the others.
        ASSERT_EQ(::kill(static_cast<pid_t>(run.process_id()), signal_number), 0);
        // Reads to the end of the pipe before the exit is checked, so text is complete for the
        // comparisons below.
        ASSERT_TRUE(test_support::wait_until(read_some, 20s)) << text;
        ASSERT_TRUE(test_support::wait_until([&] { return run.has_ended(); }, 20s));
        EXPECT_TRUE(
            test_support::wait_until([&] { return !platform::process_exists(installer); }, 10s));
        EXPECT_TRUE(
            test_support::wait_until([&] { return !platform::process_exists(daemon); }, 10s));
        EXPECT_EQ(run.finish(), 1u);
        const std::string failed =
            "FAILED: The install was stopped before it ended. The next install goes on where "
            "this one was.\n";
        // Guards the subtraction below: with a shorter text it would wrap around and substr would
        // throw.
        ASSERT_GE(text.size(), failed.size()) << text;
        // Compares the tail only: the FAILED line must come last, whatever was printed before it.
        EXPECT_EQ(text.substr(text.size() - failed.size()), failed) << text;
        // Equal first and last positions mean that the word occurs once; if it were absent, the
        // tail check above would already have failed.
        EXPECT_EQ(text.find("FAILED"), text.rfind("FAILED")) << text;
    }
}
#endif

}  // namespace
