// Files named like the devices Windows keeps (CON, NUL, aux.txt, com1.dat, LPT1): the file calls
// the launcher makes for the player's files reach the file, never the device, on both builds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/tree.h"
#ifdef _WIN32
#include "platform/long_path_win32.h"
#endif

namespace {

namespace fs = std::filesystem;

// Every test gets its own folder under the system's temporary one, with a random number in its
// name so that runs side by side do not share files. TearDown goes through platform::remove_tree,
// since a failed test can leave files here whose names a plain Windows path would take for
// devices.
class DeviceNames : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vorrin_device_names_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { platform::remove_tree(dir_); }
    fs::path dir_;
};

// Takes each name through write, query, read, copy and removal, so that each step works on what
// the one before left.
TEST_F(DeviceNames, EachFileCallReachesTheFile) {
    const char* const names[] = {"CON", "NUL", "aux.txt", "com1.dat", "LPT1", "con .txt", "Prn"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const fs::path file = dir_ / name;
        const std::string text = std::string("bytes of ") + name;
        const auto* data = reinterpret_cast<const uint8_t*>(text.data());
        ASSERT_TRUE(platform::write_new_file(file, {data, text.size()}));
        const platform::EntryInfo info = platform::entry_info(file);
        EXPECT_EQ(info.kind, platform::EntryKind::File);
        EXPECT_EQ(info.size, text.size());
        std::vector<uint8_t> read;
        ASSERT_TRUE(platform::read_file(file, 1024, read));
        // The text holds the name itself, so bytes from another row's file would not match.
        EXPECT_EQ(std::string(read.begin(), read.end()), text);
        // A copy to another such name, and over it again.
        const fs::path copy = dir_ / (std::string(name) + "-folder") / "COM2.bin";
        ASSERT_TRUE(platform::make_folder(copy.parent_path()));
        std::string why;
        EXPECT_TRUE(platform::copy_file_replacing(file, copy, &why)) << why;
        // The copy exists by now, so this second call has to replace it where the first created
        // it.
        EXPECT_TRUE(platform::copy_file_replacing(file, copy, &why)) << why;
        ASSERT_TRUE(platform::read_file(copy, 1024, read));
        EXPECT_EQ(std::string(read.begin(), read.end()), text);
        EXPECT_TRUE(platform::file_info(copy).has_value());
        EXPECT_TRUE(platform::remove_tree(copy.parent_path()));
        // remove_tree is given a folder holding such a name above, and here the named file itself.
        EXPECT_TRUE(platform::remove_tree(file));
        EXPECT_EQ(platform::entry_info(file).kind, platform::EntryKind::Missing);
    }
    auto left = platform::list_folder(dir_);
    ASSERT_TRUE(left.has_value());
    EXPECT_TRUE(left->empty());
}

#ifdef _WIN32
// A device name counts in any part of the path, in either case, and with an extension or a space
// after it; COM10 and CONSOLE merely begin like one.
TEST(DeviceNamePaths, TakeTheFormThatReachesTheFile) {
    const struct {
        const wchar_t* path;
        bool long_form;
    } rows[] = {
        {L"C:\\saves\\Ugc\\CON", true},        {L"C:\\saves\\Ugc\\nul", true},
        {L"C:\\saves\\Ugc\\aux.txt", true},    {L"C:\\saves\\Ugc\\com1.dat", true},
        {L"C:\\saves\\Ugc\\LPT1", true},       {L"C:\\saves\\CON.vkp", true},
        {L"C:\\saves\\CON\\x.bin", true},      {L"C:\\saves\\Ugc\\NUL .txt", true},
        {L"C:\\saves\\Ugc\\COM\u00B9", true},  {L"C:\\saves\\Ugc\\CONSOLE", false},
        {L"C:\\saves\\Ugc\\COM10", false},     {L"C:\\saves\\Ugc\\xCON", false},
        {L"C:\\saves\\Ugc\\photo.jpg", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(platform::path_to_utf8(row.path));
        const std::wstring got = platform::win32_path(fs::path(row.path));
        EXPECT_EQ(got, row.long_form ? L"\\\\?\\" + std::wstring(row.path) : row.path);
    }
    // A relative path is joined to the current folder, not turned into the device.
    const std::wstring relative = platform::win32_path(fs::path(L"Ugc\\CON"));
    // Windows does not resolve relative paths behind \\?\, so the folder has to be joined first:
    // from C:\t this gives \\?\C:\t\Ugc\CON.
    EXPECT_EQ(relative, L"\\\\?\\" + (fs::current_path() / L"Ugc\\CON").native());
}
#endif

}  // namespace
