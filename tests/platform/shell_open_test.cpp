// Opening files and folders for the user on POSIX: xdg-open and the editor variables, with
// stand-in scripts on PATH that write down the arguments they were given.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/shell.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

#ifdef _WIN32
TEST(ShellOpen, PosixOnly) {
    GTEST_SKIP() << "ShellExecuteW starts Explorer or Notepad, which a test cannot look into";
}
#else

// The environment belongs to the whole process, so SetUp saves the three variables it changes and
// TearDown puts them back for later tests.
class ShellOpen : public testing::Test {
  protected:
    void SetUp() override {
        saved_path = platform::get_env("PATH");
        saved_visual = platform::get_env("VISUAL");
        saved_editor = platform::get_env("EDITOR");
        platform::unset_env("VISUAL");
        platform::unset_env("EDITOR");
        fs::create_directories(folder / "bin");
        platform::set_env("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
    }
    void TearDown() override {
        restore("PATH", saved_path);
        restore("VISUAL", saved_visual);
        restore("EDITOR", saved_editor);
    }
    // An empty optional means the variable was absent, which is not the same as set to empty text,
    // so it is unset.
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            platform::set_env(name, *value);
        } else {
            platform::unset_env(name);
        }
    }

    // A program on PATH that writes its name and each argument on a line of `out`.
    fs::path stand_in(const std::string& name) {
        fs::path program = folder / "bin" / name;
        fs::path out = folder / (name + ".out");
        // The script writes under a .tmp name and renames it when done, so a waiting test never
        // reads half an output. printf repeats its format for each argument, which gives one line
        // per argument.
        test_support::write_file(program, "#!/bin/sh\n{ echo " + name +
                                              "; printf '%s\\n' \"$@\"; } > \"" + out.string() +
                                              ".tmp\" && mv \"" + out.string() + ".tmp\" \"" +
                                              out.string() + "\"\n");
        fs::permissions(program, fs::perms::owner_all);
        return out;
    }
    std::string wait_for(const fs::path& out) {
        EXPECT_TRUE(test_support::wait_until([&] { return platform::is_file(out); }));
        return test_support::read_text(out);
    }

    TempFolder folder;
    std::optional<std::string> saved_path, saved_visual, saved_editor;
};

TEST_F(ShellOpen, FolderGoesToXdgOpenAsOneArgument) {
    fs::path out = stand_in("xdg-open");
    // Passed through a shell unquoted, the space would split the path and $(touch x) would run;
    // one unchanged line in the output rules out both.
    ASSERT_TRUE(platform::open_with_shell("/tmp/a b/$(touch x)"));
    EXPECT_EQ(wait_for(out), "xdg-open\n/tmp/a b/$(touch x)\n");
}

TEST_F(ShellOpen, EditorVariablesInOrder) {
    struct Row {
        const char* visual;
        const char* editor;
        const char* ran;  // the first line the stand-in writes
    };
    // VISUAL goes before EDITOR, an empty VISUAL counts as absent, and xdg-open comes last. Words
    // after the program become arguments of their own: "vis --wait" must write vis, --wait and
    // then the file.
    const Row rows[] = {
        {"vis --wait", "ed", "vis\n--wait\n"},
        {nullptr, "ed -n", "ed\n-n\n"},
        {"", "ed", "ed\n"},
        {nullptr, nullptr, "xdg-open\n"},
    };
    const std::string file = "/tmp/it's \"here\"/graphics.ini";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ran);
        fs::remove_all(folder / "bin");
        fs::path vis = stand_in("vis"), ed = stand_in("ed"), xdg = stand_in("xdg-open");
        // Output left by the row before would end the wait at once: the second and third rows both
        // run ed.
        for (const fs::path& p : {vis, ed, xdg})
            fs::remove(p);
        restore("VISUAL", row.visual ? std::optional<std::string>(row.visual) : std::nullopt);
        restore("EDITOR", row.editor ? std::optional<std::string>(row.editor) : std::nullopt);
        ASSERT_TRUE(platform::open_in_notepad(file));
        std::string first = std::string(row.ran).substr(0, std::string(row.ran).find('\n'));
        fs::path out = first == "vis" ? vis : first == "ed" ? ed : xdg;
        EXPECT_EQ(wait_for(out), row.ran + file + "\n");
    }
}

TEST_F(ShellOpen, NoXdgOpenIsAFailure) {
    // Without the system folders, PATH holds just the empty bin folder, so an installed xdg-open
    // cannot be found.
    platform::set_env("PATH", (folder / "bin").string());
    EXPECT_FALSE(platform::open_with_shell("/tmp"));
}

#endif

}  // namespace
