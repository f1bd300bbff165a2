/*
 * Checks the path rules of the launcher as text, then the set of folders and files built from
 * them. join_path and parent_path are tested with Windows and POSIX spellings alike, so the same
 * rows hold on either platform. make_path_set derives its fields from a given launcher path, while
 * resolve_paths fills the set that paths() returns from the running executable. That last test
 * changes the current folder of the process for a moment.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs.h"
#include "platform/text.h"

namespace {

TEST(JoinPath, Rules) {
    struct Row {
        const char* left;
        const char* right;
        const char* back;   // written with '\'
        const char* slash;  // written with '/'
    };
    // A separator is added only when left needs one: not after an existing separator, an empty
    // left or a bare drive. "C:" with "config" stays "C:config", which on Windows is relative to
    // the current folder of that drive, unlike "C:\config". Separators already in either side are
    // kept as written, so results can mix both kinds.
    const Row rows[] = {
        {"D:\\Games", "", "D:\\Games", "D:\\Games"},
        {"D:\\Games", "Port", "D:\\Games\\Port", "D:\\Games/Port"},
        {"D:\\Games\\", "Port", "D:\\Games\\Port", "D:\\Games\\Port"},
        {"D:/Games/", "Port", "D:/Games/Port", "D:/Games/Port"},
        {"", "Port", "Port", "Port"},
        {"C:", "config", "C:config", "C:config"},
        {"C:\\", "config", "C:\\config", "C:\\config"},
        {"D:\\Games", "config\\graphics.ini", "D:\\Games\\config\\graphics.ini",
         "D:\\Games/config\\graphics.ini"},
        // Rooted right side: replaces left but keeps its drive.
        {"D:\\Games", "\\Other", "D:\\Other", "D:\\Other"},
        {"D:\\Games", "/Other", "D:/Other", "D:/Other"},
        {"Games", "\\Other", "\\Other", "\\Other"},
        // A right side with a drive stands alone.
        {"D:\\Games", "E:\\Other", "E:\\Other", "E:\\Other"},
        {"D:\\Games", "E:Other", "E:Other", "E:Other"},
        {"D:\\Games", "d:Other", "d:Other", "d:Other"},
        {"/home/u", "x", "/home/u\\x", "/home/u/x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.left) + " + " + row.right);
        EXPECT_EQ(join_path(row.left, row.right, '\\'), row.back);
        EXPECT_EQ(join_path(row.left, row.right, '/'), row.slash);
    }
}

TEST(ParentPath, Rules) {
    // A trailing separator does not count as a level and a doubled one is dropped whole, so both
    // "D:\Games\Port\" and "D:\Games\\Port" give "D:\Games". A bare name has an empty parent, and
    // a root or bare drive is its own parent.
    const std::pair<const char*, const char*> rows[] = {
        {"D:\\Games\\Port\\build\\work\\VorrinLauncher.exe", "D:\\Games\\Port\\build\\work"},
        {"D:/Games/Port/build/work/VorrinLauncher.exe", "D:/Games/Port/build/work"},
        {"D:\\Games\\\\Port", "D:\\Games"},
        {"D:\\Games\\Port\\", "D:\\Games"},
        {"D:\\Games/Port", "D:\\Games"},
        {"Port", ""},
        {"", ""},
        // The root stays: the parent of a file on the drive's root is the root itself.
        {"C:\\VorrinLauncher.exe", "C:\\"},
        {"C:\\", "C:\\"},
        {"C:", "C:"},
        {"/usr", "/"},
        {"/usr/bin/x", "/usr/bin"},
    };
    for (auto [path, parent] : rows) {
        SCOPED_TRACE(path);
        EXPECT_EQ(parent_path(std::string_view(path)), parent);
    }
}

// Expected paths are written with '|' for the separators of the launcher path as given and '+'
// for the ones join_path writes (this platform's).
std::string expand(const std::string& pattern, char given) {
    std::string out = pattern;
    for (char& c : out) {
        if (c == '|') c = given;
        if (c == '+') c = kPathSeparator;
    }
    return out;
}

TEST(PathSet, FromLauncherPath) {
    // Both spellings run on each platform, since the separators of the given path must survive
    // whatever the platform's own is.
    for (char sep : {'\\', '/'}) {
        std::string exe = expand("D:|Games|Port|build|work|VorrinLauncher.exe", sep);
        SCOPED_TRACE(exe);
        PathSet p = make_path_set(platform::utf8_to_path(exe));
        // The rows point into p, which has to outlive them.
        const std::pair<const std::filesystem::path*, const char*> rows[] = {
            {&p.launcher_exe, "D:|Games|Port|build|work|VorrinLauncher.exe"},
            {&p.work_dir, "D:|Games|Port|build|work"},
            {&p.build_dir, "D:|Games|Port|build"},
            {&p.port_dir, "D:|Games|Port"},
            {&p.graphics_ini, "D:|Games|Port|build+config+graphics.ini"},
            {&p.controllers_ini, "D:|Games|Port|build+config+controllers.ini"},
            {&p.launcher_ini, "D:|Games|Port|build+config+launcher.ini"},
            {&p.userdata_dir, "D:|Games|Port|build+userdata"},
            {&p.saves_dir, "D:|Games|Port|build+saves"},
            {&p.shader_cache_dir, "D:|Games|Port|build+cache+shaders"},
            {&p.native_exe, "D:|Games|Port|build|work+vorrin_native.exe"},
            {&p.play_exe, "D:|Games|Port|build|work+vorrin_play.exe"},
        };
        for (auto [field, pattern] : rows) {
            // Compared as text because std::filesystem::path equality goes by elements, and on
            // Windows would not notice a wrong separator.
            EXPECT_EQ(platform::path_to_utf8(*field), expand(pattern, sep));
        }
    }
}

TEST(PathSet, ResolvedFromOwnLocationWhateverTheCurrentFolder) {
    namespace fs = std::filesystem;
    fs::path own = platform::own_executable_path();
    // Without a real file of its own the test stops here, before it touches the current folder.
    ASSERT_TRUE(platform::is_file(own)) << platform::path_to_utf8(own);
    fs::path before = fs::current_path();
    // A path wrongly taken from the current folder would now land in the temporary folder and fail
    // the checks below.
    fs::current_path(fs::temp_directory_path());
    resolve_paths();
    // The current folder belongs to the whole process, so it is put back before any check.
    fs::current_path(before);
    EXPECT_EQ(paths().launcher_exe, own);
    // equivalent() asks the file system whether both name the same folder, so a different spelling
    // passes; both folders exist because the test runs from there.
    EXPECT_TRUE(fs::equivalent(paths().work_dir, own.parent_path()));
    EXPECT_TRUE(fs::equivalent(paths().build_dir, own.parent_path().parent_path()));
    // Resolving twice gives the same values and creates nothing.
    PathSet first = paths();
    resolve_paths();
    EXPECT_EQ(paths().graphics_ini, first.graphics_ini);
    // Holds only while no config folder lies beside the folder the test executable runs from.
    EXPECT_FALSE(platform::exists(paths().graphics_ini.parent_path()));
}

}  // namespace
