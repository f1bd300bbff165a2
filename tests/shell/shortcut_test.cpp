// The --shortcut mode of the built launcher, run as a setup program runs it; the link it saves
// is read back through the system (the shell's link object on Windows, the .desktop entry on
// POSIX).
#include <gtest/gtest.h>

#include <fstream>

#include "base/paths.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "support/shell_link_read.h"
#include "support/system.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using test_support::LinkFields;
using test_support::TempFolder;

std::string utf8(const fs::path& path) {
    return platform::path_to_utf8(path);
}

// Every test gets its own temporary folder, which is also the launcher's working directory. A
// relative folder in the arguments therefore ends up inside the tree.
class ShortcutRun : public ::testing::Test {
  protected:
    TempFolder tree{"shortcut"};
    fs::path launcher = test_support::build_file(VORRIN_LAUNCHER_EXE);
    // The link file name a setup program passes on each system.
    std::string link_name = test_support::on_windows() ? "Vorrin.lnk" : "Vorrin.desktop";

    // The mode takes six arguments in a fixed order: folder, link name, target, working folder,
    // description and icon. An empty string stands for a field left out, so the count stays at
    // six.
    test_support::ProgramRun shortcut(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--shortcut"};
        all.insert(all.end(), args.begin(), args.end());
        return test_support::run_program(launcher, all, tree.path());
    }
};

TEST_F(ShortcutRun, SavesTheLinkAndReadsBack) {
    struct Row {
        const char* name;
        std::string link_name;
        LinkFields fields;
    };
    // The test creates neither this program nor its folder: a link is saved whether or not its
    // target exists yet.
    const std::string program = utf8(tree / "Vorrin PC" / "VorrinPlay.exe");
    const std::string folder = utf8(tree / "Vorrin PC");
    const std::string ext = test_support::on_windows() ? ".lnk" : ".desktop";
    // Characters a shell or a desktop entry would read; Windows names cannot hold '"'.
    const std::string awkward_folder =
        test_support::on_windows() ? "a $HOME `x` 100%" : "a $HOME `x` \"q\" 100%";
    // An empty icon has to read back as empty rather than as the target's path. The escaped bytes
    // are UTF-8, so names outside ASCII are checked on their way through the command line, the
    // file name and the fields.
    const Row rows[] = {
        {"with an icon", "Vorrin" + ext, {program, folder, "Play Vorrin", program}},
        {"without an icon", "Vorrin Launcher" + ext, {program, folder, "Open the launcher", ""}},
        {"other scripts",
         "Vorrin \xC3\x84 \xE2\x98\xBA" + ext,
         {utf8(tree / "Spiele \xC3\x84" / "VorrinStart.exe"), utf8(tree / "Spiele \xC3\x84"),
          "Spielen \xE2\x80\x93 Vorrin", ""}},
        // Nothing in a field may turn into another field or a second program.
        {"awkward text",
         "Vorrin awkward" + ext,
         {utf8(tree / awkward_folder / "VorrinPlay.exe"), folder, "Play\nExec=/bin/false %u\\n",
          ""}},
    };
    // A folder with parents still to make.
    const std::string where = utf8(tree / "links" / "deep");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto run = shortcut({where, row.link_name, row.fields.target, row.fields.working_dir,
                             row.fields.description, row.fields.icon});
        ASSERT_TRUE(run.finished);
        std::string link = join_path(where, row.link_name);
        // The launcher reports the path joined from the folder and name as they were passed, so a
        // setup program can match the line against its own arguments.
        EXPECT_EQ(run.out, "created " + link + "\n");
        EXPECT_EQ(run.exit_code, 0);
        auto read = test_support::read_link(platform::utf8_to_path(link));
        ASSERT_TRUE(read) << link << " is not a readable link";
        EXPECT_EQ(read->target, row.fields.target);
        EXPECT_EQ(read->working_dir, row.fields.working_dir);
        // The awkward description holds a real newline and ends in a backslash followed by the
        // letter n. Escaping that confused the two would show up here.
        EXPECT_EQ(read->description, row.fields.description);
        EXPECT_EQ(read->icon, row.fields.icon);
    }
}

TEST_F(ShortcutRun, ReplacesAnExistingLink) {
    const std::string where = utf8(tree / "links");
    const std::string target = utf8(tree / "VorrinPlay.exe");
    // The first run must succeed, or the second would not meet an existing link and the test would
    // prove nothing.
    ASSERT_EQ(shortcut({where, link_name, target, where, "first", ""}).exit_code, 0);
    auto run = shortcut({where, link_name, target, where, "second", ""});
    EXPECT_EQ(run.exit_code, 0);
    auto read = test_support::read_link(platform::utf8_to_path(join_path(where, link_name)));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->description, "second");
}

TEST_F(ShortcutRun, SpecialFolders) {
    test_support::UserFolders folders(tree / "user", true);
    const std::string target = utf8(tree / "VorrinPlay.exe");
    for (const auto& [word, folder] :
         {std::pair{"@desktop", folders.desktop}, std::pair{"@programs", folders.programs}}) {
        SCOPED_TRACE(word);
        auto run = shortcut({word, link_name, target, utf8(tree.path()), "Play Vorrin", ""});
        // The output names the folder that the word stands for, not the word itself.
        std::string link = join_path(utf8(folder), link_name);
        EXPECT_EQ(run.out, "created " + link + "\n");
        EXPECT_EQ(run.exit_code, 0);
        auto read = test_support::read_link(folder / platform::utf8_to_path(link_name));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->target, target);
    }
}

TEST_F(ShortcutRun, CapitalDesktopIsAFolderName) {
    test_support::UserFolders folders(tree / "user", true);
    // The special words are matched by case, so this one is an ordinary relative folder, made in
    // the working directory and printed as it was passed. The checks below look in both places.
    auto run = shortcut({"@Desktop", link_name, utf8(tree / "VorrinPlay.exe"), "", "", ""});
    EXPECT_EQ(run.out, "created " + join_path("@Desktop", link_name) + "\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(test_support::read_link(tree / "@Desktop" / platform::utf8_to_path(link_name)));
    EXPECT_FALSE(platform::exists(folders.desktop / platform::utf8_to_path(link_name)));
}

TEST_F(ShortcutRun, NoDesktopFolder) {
    test_support::UserFolders folders(tree / "user", false);
    // When the word leads to no folder, the message names the word and the reason, since there is
    // no link path to print.
    auto run = shortcut({"@desktop", link_name, utf8(tree / "VorrinPlay.exe"), "", "", ""});
    EXPECT_EQ(run.out, "fail @desktop (no folder)\n");
    EXPECT_EQ(run.exit_code, 1);
}

TEST_F(ShortcutRun, FolderThatCannotBeMade) {
    // The temporary stream closes at the end of this statement, so the file exists before the
    // launcher runs. A regular file in the place of a parent folder makes creating "links" fail on
    // every system.
    std::ofstream(tree / "a file") << "in the way";
    const std::string where = utf8(tree / "a file" / "links");
    auto run = shortcut({where, link_name, utf8(tree / "VorrinPlay.exe"), "", "", ""});
    EXPECT_EQ(run.out, "fail " + join_path(where, link_name) + "\n");
    EXPECT_EQ(run.exit_code, 1);
}

TEST_F(ShortcutRun, FiveArgumentsOpenTheWindow) {
    // The window mode, in its screenshot form so that it ends by itself.
    test_support::ScopedEnv video("SDL_VIDEO_DRIVER", "dummy");
    test_support::hold_desktop();
    // One argument short of six, so the call is not taken as a shortcut request and the rest is
    // read as ordinary options. The missing "links" folder at the end confirms that no link was
    // attempted.
    auto run = shortcut({"links", link_name, "--shot", "out.bmp", "home"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.out, "saved out.bmp\n") << run.err;
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(platform::is_file(tree / "out.bmp"));
    EXPECT_FALSE(platform::exists(tree / "links"));
}

}  // namespace
