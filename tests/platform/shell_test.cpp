/*
 * Runs the shell's copy and delete on real folders under a temporary folder and compares what is
 * on disk before and after. A copy source ending in * means what is inside the folder, while a
 * bare folder is copied under its own name. The delete test follows its items into the trash
 * folder that test_trash gives, and takes them out again at the end.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/files.h"
#include "support/temp_tree.h"
#include "support/trash.h"

namespace {

namespace fs = std::filesystem;
using platform::ShellOperation;
using test_support::read_text;
using test_support::tree;
using test_support::write_file;

class ShellFileOperation : public ::testing::Test {
  protected:
    test_support::TempFolder tmp;

    void make_nested_tree(const fs::path& root) {
        write_file(root / "top.sav", "top");
        // The length is given because the text begins with a NUL, where a plain C string would
        // end. The CR LF would show up a copy that converts line ends.
        write_file(root / "a" / "one.bin", std::string("\0\1\2\r\n", 5));
        write_file(root / "a" / "b" / "c" / "deep.txt", "deep");
        write_file(root / platform::utf8_to_path("Sauvegarde é島") / "x.txt", "x");
        // A copy that walks files alone would lose this folder.
        fs::create_directories(root / "empty");
    }
};

TEST_F(ShellFileOperation, CopiesNestedTreeIntoNewFolder) {
    make_nested_tree(tmp / "src");
    // Set 50 hours back, so that a copy stamped with the time of copying cannot pass by chance.
    fs::last_write_time(tmp / "src/a/b/c/deep.txt",
                        fs::last_write_time(tmp / "src/top.sav") - std::chrono::hours(50));

    ASSERT_TRUE(
        platform::shell_file_operation(ShellOperation::Copy, tmp / "src" / "*", tmp / "dst"));

    EXPECT_EQ(tree(tmp / "dst"), tree(tmp / "src"));
    // The copy keeps the write time, which the save date shown is made of.
    EXPECT_EQ(platform::file_info(tmp / "dst/a/b/c/deep.txt")->write_time,
              platform::file_info(tmp / "src/a/b/c/deep.txt")->write_time);
    // Four files and five folders: a, a/b, a/b/c, the accented one and empty.
    EXPECT_EQ(tree(tmp / "src").size(), 9u);  // the source is untouched
}

TEST_F(ShellFileOperation, CopyReplacesFilesAndKeepsOthers) {
    write_file(tmp / "src/Map.sav", "new map");
    write_file(tmp / "src/sub/f", "new f");
    // Longer than its replacement, so that a copy which overwrites without truncating would leave
    // a tail of old text.
    write_file(tmp / "dst/Map.sav", "old map, longer than the new one");
    write_file(tmp / "dst/sub/f", "old f");
    write_file(tmp / "dst/sub/only_here", "kept");
    write_file(tmp / "dst/extra", "kept too");

    ASSERT_TRUE(
        platform::shell_file_operation(ShellOperation::Copy, tmp / "src" / "*", tmp / "dst"));

    EXPECT_EQ(read_text(tmp / "dst/Map.sav"), "new map");
    EXPECT_EQ(read_text(tmp / "dst/sub/f"), "new f");
    EXPECT_EQ(read_text(tmp / "dst/sub/only_here"), "kept");
    EXPECT_EQ(read_text(tmp / "dst/extra"), "kept too");
}

TEST_F(ShellFileOperation, CopyOfOneFolderGoesIntoAnExistingFolder) {
    make_nested_tree(tmp / "src");
    fs::create_directories(tmp / "dst");
    ASSERT_TRUE(platform::shell_file_operation(ShellOperation::Copy, tmp / "src", tmp / "dst"));
    EXPECT_EQ(tree(tmp / "dst/src"), tree(tmp / "src"));
}

TEST_F(ShellFileOperation, MissingItemsFail) {
    EXPECT_FALSE(
        platform::shell_file_operation(ShellOperation::Copy, tmp / "missing", tmp / "dst"));
    EXPECT_FALSE(platform::shell_file_operation(ShellOperation::Delete, tmp / "missing", {}));
}

TEST_F(ShellFileOperation, DeleteMovesFoldersToTheTrash) {
    fs::path trash = test_support::test_trash(tmp);
    // A name of this run only, so that the trash of earlier runs does not count.
    std::string name = tmp.path().filename().string() + "_victim";
    make_nested_tree(tmp / name);
    auto contents = tree(tmp / name);

    ASSERT_TRUE(platform::shell_file_operation(ShellOperation::Delete, tmp / name, {}));
    EXPECT_FALSE(fs::exists(tmp / name));
    EXPECT_EQ(tree(trash / "files" / name), contents);
    std::string info = read_text(trash / "info" / (name + ".trashinfo"));
    // rfind with position 0 can match at the very start alone, so the header and the Path key must
    // open the file.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    EXPECT_NE(info.find(name), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;

    // A second item of the same name gets a name of its own; the first stays as it was.
    write_file(tmp / name / "second", "2");
    ASSERT_TRUE(platform::shell_file_operation(ShellOperation::Delete, tmp / name, {}));
    int same_name = 0;
    for (const auto& entry : fs::directory_iterator(trash / "files")) {
        std::string trashed = entry.path().filename().string();
        // Matched by prefix because the test does not fix how the second name is made, just that
        // it begins with the first.
        if (trashed.rfind(name, 0) != 0) continue;
        ++same_name;
        if (trashed != name) {
            EXPECT_EQ(read_text(entry.path() / "second"), "2");
        }
    }
    EXPECT_EQ(same_name, 2);
    // Had the second item been merged into the first, "second" would appear in this tree.
    EXPECT_EQ(tree(trash / "files" / name), contents);

    for (const auto& entry : fs::directory_iterator(trash / "files")) {
        if (entry.path().filename().string().rfind(name, 0) == 0) fs::remove_all(entry.path());
    }
    // The info files carry the item's name as a prefix too, so the same match clears both records.
    for (const auto& entry : fs::directory_iterator(trash / "info")) {
        if (entry.path().filename().string().rfind(name, 0) == 0) fs::remove(entry.path());
    }
}

}  // namespace
