#include "base/installation_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/paths.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "support/test_tree.h"

namespace {

namespace fs = std::filesystem;

// A lock refused says the true reason, and taking it changes nothing on disk: an installation
// removed while the window is up is not made again, empty, by the lock.
TEST(InstallationLock, RefusalsSayWhyAndMakeNothing) {
    TestTree tree("vorrin_lock_");
    const fs::path launcher = tree.work / "VorrinLauncher.exe";
    struct Row {
        const char* what;
        fs::path launcher;  // the installation, found from it
        std::string refusal;
    };
    // A place no one may write to, root included (under Wine through drive Z:).
#ifdef _WIN32
    const fs::path unwritable = "Z:\\sys\\kernel";
#else
    const fs::path unwritable = "/sys/kernel";
#endif
    const Row rows[] = {
        {"the build folder is gone", launcher, kInstallationMissing},
        {"a folder in the lock file's place", launcher, kInstallationLockFailed},
        {"the build folder cannot be written", unwritable / "work" / "VorrinLauncher.exe",
         kInstallationReadOnly},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.launcher != launcher && !platform::is_directory(unwritable)) continue;
        resolve_paths_from(row.launcher);
        if (row.refusal == kInstallationMissing) fs::remove_all(tree.build);
        if (row.refusal == kInstallationLockFailed) {
            fs::create_directories(tree.build / kInstallationLockName / "inside");
        }
        InstallationLock lock(0);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(lock.refusal(), row.refusal);
        if (row.refusal == kInstallationMissing) {
            EXPECT_FALSE(platform::exists(tree.build));
        }
    }
    resolve_paths_from(launcher);
    fs::remove_all(tree.build);
    fs::create_directories(tree.work);
    InstallationLock lock(0);
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(platform::is_file(tree.build / kInstallationLockName));
}

}  // namespace
