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

#include "install/child_process.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/system.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

uint32_t number_after(const std::string& text, const std::string& key) {
    size_t at = text.find(key);
    return at == std::string::npos
               ? 0
               : static_cast<uint32_t>(std::stoul(text.substr(at + key.size())));
}

TEST(LauncherDeath, TheInstallerAndWhatItStartedEndWithTheLauncher) {
    test_support::TempFolder tree("launcher-death");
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
    // The installer tells its pid, starts a child of its own, and both sleep a minute.
    std::ofstream(port / "scripts" / "install.scenario")
        << "pid\nspawn 60000\nout ready\nsleep 60000\n";
    fs::create_directories(tree.path() / "dump");

    std::wstring command =
        quote_argument(launcher) + L" --auto-install " + quote_argument(tree.path() / "dump");
    uint32_t launcher_pid = 0;
    ASSERT_TRUE(platform::start_detached(command, tree.path(), launcher_pid));
    const fs::path log = port / "build" / "logs" / "launcher_install.log";
    ASSERT_TRUE(test_support::wait_until(
        [&] { return platform::read_file(log).value_or("").find("ready\n") != std::string::npos; },
        60s))
        << platform::read_file(log).value_or("<no log>");
    const std::string text = platform::read_file(log).value_or("");
    const uint32_t installer = number_after(text, "pid ");
    const uint32_t grandchild = number_after(text, "spawned ");
    ASSERT_TRUE(platform::process_exists(installer));
    ASSERT_TRUE(platform::process_exists(grandchild));

#ifdef _WIN32
    ASSERT_EQ(test_support::end_processes_of(launcher), 1);  // TerminateProcess
#else
    // The launcher alone: its watcher runs the same program and must see it die.
    ASSERT_EQ(::kill(static_cast<pid_t>(launcher_pid), SIGKILL), 0);
#endif
    EXPECT_TRUE(
        test_support::wait_until([&] { return !platform::process_exists(installer); }, 10s));
    EXPECT_TRUE(
        test_support::wait_until([&] { return !platform::process_exists(grandchild); }, 10s))
        << "the installer's own child outlived the launcher";
}

}  // namespace
