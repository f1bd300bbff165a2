/*
 * Checks what the launcher concludes from the files on disk: whether a build and the scripts are
 * there, whether an update is due and which main.elf the game starts from. Each test gets its own
 * temporary tree from the fixture, writes files into it and asks again after each change. Most of
 * the functions under test take no path, so the tree has to be in place before they are called.
 */
#include "install/install_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/paths.h"
#include "base/state.h"
#include "support/temp_tree.h"
#include "support/test_tree.h"

namespace {

namespace fs = std::filesystem;

// A temporary installation: <root>/port/build/work/VorrinLauncher.exe, resolved as the launcher.
class InstallTree : public testing::Test {
  protected:
    // Creates missing parent folders and replaces an existing file. Binary mode keeps line ends
    // such as "\r\n" byte for byte, which the version tests depend on.
    void write(const fs::path& rel, const std::string& bytes) {
        fs::path p = port_ / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    // Must stay declared before root_ and port_: members are initialised in order of declaration,
    // and both are copied from it.
    TestTree tree_{"vorrin_state_"};
    fs::path root_ = tree_.root;
    fs::path port_ = tree_.port;
};

TEST_F(InstallTree, BuildPresentNeedsBothFiles) {
    EXPECT_FALSE(build_present());
    write("build/work/vorrin_native.exe", "x");
    EXPECT_FALSE(build_present());
    fs::create_directories(port_ / "build/work/vorrin_game.dll");  // a folder is not the file
    EXPECT_FALSE(build_present());
    // The folder has to go first, because a file can't be created under a name that a folder
    // holds.
    fs::remove(port_ / "build/work/vorrin_game.dll");
    write("build/work/vorrin_game.dll", "x");
    EXPECT_TRUE(build_present());
}

TEST_F(InstallTree, ScriptsAndUnfinishedInstall) {
    EXPECT_FALSE(scripts_present());
    EXPECT_FALSE(install_unfinished());
    write("scripts/install.py", "");
    // This is state.json, not the install_state.json that the update check reads; its presence
    // marks an install as unfinished.
    write("build/state.json", "{}");
    EXPECT_TRUE(scripts_present());
    EXPECT_TRUE(install_unfinished());
}

TEST_F(InstallTree, NeedsUpdate) {
    struct Row {
        const char* name;
        const char* version_txt;  // nullptr: no file
        const char* state_json;   // nullptr: no file
        bool scripts;
        bool needs_update;
    };
    // An update is due only with scripts, a version line that isn't empty and a state file that
    // isn't empty. Given those, whatever isn't the same version string counts as different, even a
    // missing member or broken JSON. In "trailing blanks" the first line "1.2.3 \t" is trimmed to
    // "1.2.3" and the second line is ignored.
    const Row rows[] = {
        {"same version", "1.2.3\r\n", R"({"version": "1.2.3"})", true, false},
        {"trailing blanks", "1.2.3 \t\n2.0\n", R"({"version":"1.2.3"})", true, false},
        {"other version", "1.2.4\n", R"({"version": "1.2.3"})", true, true},
        {"no version member", "1.2.3", R"({"built": true})", true, true},
        {"version not a string", "1", R"({"version": 1})", true, true},
        {"not json", "1.2.3", "garbage", true, true},
        {"no version.txt", nullptr, R"({"version": "1.2.3"})", true, false},
        {"empty first line", "\n1.2.3\n", R"({"version": "1.2.3"})", true, false},
        {"no state file", "1.2.3", nullptr, true, false},
        {"empty state file", "1.2.3", "", true, false},
        {"no scripts", "1.2.3", R"({"version": "9"})", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows with nullptr rely on the file being absent, so nothing of the previous row may stay
        // behind.
        fs::remove_all(port_);
        fs::create_directories(port_ / "build" / "work");
        if (row.version_txt) write("version.txt", row.version_txt);
        if (row.state_json) write("build/install_state.json", row.state_json);
        if (row.scripts) write("scripts/install.py", "");
        EXPECT_EQ(install_needs_update(), row.needs_update);
    }
}

TEST_F(InstallTree, VersionTextIsTheFirstLineCut) {
    write("version.txt", std::string(5000, '7'));  // one long line without an end
    EXPECT_EQ(read_scripts_version(), std::string(63, '7'));
    // The length is given because a plain literal would end at the NUL: 3 + 1 + 4 = 8 bytes. The
    // version read back stops at that NUL.
    write("version.txt", std::string("1.0\0junk", 8));
    EXPECT_EQ(read_scripts_version(), "1.0");
    fs::remove(port_ / "version.txt");
    // A folder in place of version.txt reads as an empty version, and that never asks for an
    // update.
    fs::create_directories(port_ / "version.txt");
    EXPECT_EQ(read_scripts_version(), "");
    EXPECT_FALSE(install_needs_update());
}

TEST_F(InstallTree, LocateGameMain) {
    LauncherState state;
    state.game_folder = root_ / "dump";
    fs::path direct = state.game_folder / "exefs" / "main.elf";
    // weakly_canonical also accepts paths that don't exist, which the missing direct path needs,
    // and evens out different spellings of one path.
    auto same = [](const fs::path& a, const fs::path& b) {
        return fs::weakly_canonical(a) == fs::weakly_canonical(b);
    };

    // Nothing there: the (missing) direct path, not usable.
    EXPECT_TRUE(same(locate_game_main(state), direct));
    EXPECT_FALSE(game_folder_usable(state));

    // Only the console's own program, and two converted builds: the later one wins.
    fs::create_directories(state.game_folder / "exefs");
    std::ofstream(state.game_folder / "exefs" / "main") << "x";
    write("build/binaries/a/main.elf", "a");
    write("build/binaries/b/main.elf", "b");
    // Just created, this folder is newer than both files dated below, so it would win if folders
    // counted.
    fs::create_directories(port_ / "build/binaries/c/main.elf");  // a folder named main.elf
    // The times are set by hand because files written in quick succession may carry the same one.
    // First b is an hour newer than a, then a is moved to now and wins.
    auto now = fs::file_time_type::clock::now();
    fs::last_write_time(port_ / "build/binaries/a/main.elf", now - std::chrono::hours(2));
    fs::last_write_time(port_ / "build/binaries/b/main.elf", now - std::chrono::hours(1));
    EXPECT_TRUE(same(locate_game_main(state), port_ / "build/binaries/b/main.elf"));
    fs::last_write_time(port_ / "build/binaries/a/main.elf", now);
    EXPECT_TRUE(same(locate_game_main(state), port_ / "build/binaries/a/main.elf"));
    EXPECT_FALSE(game_folder_usable(state));  // no romfs yet
    fs::create_directories(state.game_folder / "romfs");
    EXPECT_TRUE(game_folder_usable(state));

    // A main.elf in exefs is taken without looking at binaries.
    std::ofstream(direct) << "elf";
    EXPECT_TRUE(same(locate_game_main(state), direct));

    // Converted folders without main.elf: the direct path again.
    fs::remove(direct);
    fs::remove_all(port_ / "build/binaries");
    for (int i = 0; i < 1000; ++i)
        fs::create_directories(port_ / "build/binaries" / std::to_string(i));
    EXPECT_TRUE(same(locate_game_main(state), direct));
    // romfs is still there, so the missing main.elf alone makes the folder unusable.
    EXPECT_FALSE(game_folder_usable(state));
}

}  // namespace
