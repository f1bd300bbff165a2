/*
 * Checks what the install page says about its inputs and how the output of the file search becomes
 * launcher state. One test passes single paths to the text function, one builds the page's rows
 * from states filled by hand, and one hands raw output to take_discovery_result and compares the
 * fields it leaves behind. The row test needs a temporary tree, because its time estimate also
 * depends on whether build files exist on disk.
 */
#include "menu/install_inputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/paths.h"
#include "base/state.h"
#include "install/pipeline.h"
#include "menu/row_facts.h"
#include "support/temp_tree.h"
#include "support/test_tree.h"

namespace {

namespace fs = std::filesystem;

// An empty path gives the placeholder even when `found` is true; otherwise the flag picks "Found:
// " or "Chosen: ". The name is what follows the last slash or backslash, so a path that ends in a
// separator leaves nothing after the prefix.
TEST(InputValueText, Rows) {
    struct Row {
        const char* path;
        bool found;
        const char* text;
    };
    const Row rows[] = {
        {"", true, "Choose..."},
        {"C:\\Users\\me\\Downloads\\Vorrin.gpa", true, "Found: Vorrin.gpa"},
        {"C:/Users/me/Vorrin.gpz", false, "Chosen: Vorrin.gpz"},
        {"/home/me/keys/prod.keys", false, "Chosen: prod.keys"},
        {"D:\\Dumps\\Vorrin\\", true, "Found: "},
        {"prod.keys", true, "Found: prod.keys"},
        {"C:\\Spiele\\Größe.crd", false, "Chosen: Größe.crd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(input_value_text(row.path, "Choose...", row.found), row.text);
    }
}

class InstallPage : public testing::Test {
  protected:
    // Joins each row as label|value, so one comparison covers the wording, the number and the
    // order of the rows. An empty value still leaves the bar, as in "BACK|".
    static std::vector<std::string> texts(const std::vector<MenuRow>& rows) {
        std::vector<std::string> out;
        for (const MenuRow& r : rows)
            out.push_back(r.label + "|" + r.value);
        return out;
    }

    TestTree tree_;
    // Copied from `tree_`, which must stay declared above it: members are initialised in
    // declaration order.
    fs::path root_ = tree_.root;
};

TEST_F(InstallPage, RowsForFilesAndForADumpFolder) {
    LauncherState s;
    EXPECT_EQ(texts(install_input_rows(s)),
              (std::vector<std::string>{"GAME|Choose...", "UPDATE 1.0.4|Optional: Choose...",
                                        "PROD.KEYS|Choose...", "OR A DUMP FOLDER|Choose...",
                                        "INSTALL|Choose the game and keys first", "BACK|"}));
    s.game_file = "C:\\d\\Vorrin.gpa";
    s.game_file_found = true;
    // Index 4 is the INSTALL row. The game alone does not unlock the estimate; the keys set below
    // do, while the update may stay unset.
    EXPECT_EQ(install_input_rows(s)[4].value, "Choose the game and keys first");
    s.keys_file = "C:\\k\\prod.keys";
    EXPECT_EQ(
        texts(install_input_rows(s)),
        (std::vector<std::string>{"GAME|Found: Vorrin.gpa", "UPDATE 1.0.4|Optional: Choose...",
                                  "PROD.KEYS|Chosen: prod.keys", "OR A DUMP FOLDER|Choose...",
                                  "INSTALL|About 40 minutes", "BACK|"}));

    // A dump folder shows the estimate even without keys; an existing build is an update.
    LauncherState d;
    d.dump_folder = "D:\\Dumps\\Vorrin";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before read_row_facts runs.
    std::ofstream(root_ / "port/build/work/vorrin_native.exe") << "x";
    std::ofstream(root_ / "port/build/work/vorrin_game.dll") << "x";
    read_row_facts(d);
    EXPECT_EQ(
        texts(install_input_rows(d)),
        (std::vector<std::string>{"GAME FOLDER|Chosen: Vorrin", "USE GAME FILES INSTEAD|Choose...",
                                  "INSTALL|About 20 minutes (update)", "BACK|"}));
}

// The JSON document must come first: text after it is ignored, while text before it makes the
// whole output count as no result. Values of the wrong kind read as empty.
TEST(Discovery, ResultFillsTheInputs) {
    struct Row {
        const char* name;
        const char* output;
        const char* base;
        const char* dump;
        const char* firmware;
    };
    const Row rows[] = {
        {"all found",
         R"({"best":{"base":"C:\\d\\V.gpa","update":"C:\\d\\U.gpa","prod_keys":"k","firmware":"fw","dump":""}})"
         "\n",
         "C:\\d\\V.gpa", "", "fw"},
        {"only dump", R"({"best":{"dump":"D:\\Dump"}})", "", "D:\\Dump", ""},
        {"text before the document", "searching...\n{\"best\":{\"base\":\"x\"}}", "", "", ""},
        {"text after the document", "{\"best\":{\"base\":\"x\"}}\ndone\n", "x", "", ""},
        {"wrong kinds", R"({"best":{"base":5,"dump":["x"],"firmware":null}})", "", "", ""},
        {"best not an object", R"({"best":"C:\\x"})", "", "", ""},
        {"empty", "", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LauncherState s;
        // A stale path, which must go even when the output holds no result.
        s.game_file = "old";
        s.focused_row = 3;
        s.discovery_output = row.output;
        take_discovery_result(s);
        EXPECT_EQ(s.game_file, row.base);
        // The found flag has to follow the path: true for "x", false for an empty one.
        EXPECT_EQ(s.game_file_found, !std::string(row.base).empty());
        EXPECT_EQ(s.dump_folder, row.dump);
        EXPECT_EQ(s.dump_folder_found, !std::string(row.dump).empty());
        EXPECT_EQ(s.firmware_path, row.firmware);
        EXPECT_EQ(s.install_phase, InstallPhase::InputsReady);
        EXPECT_EQ(s.focused_row, 0);
    }
}

}  // namespace
