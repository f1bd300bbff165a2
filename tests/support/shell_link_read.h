// Reading back a shell link that the launcher wrote (a .lnk through the shell's link object on
// Windows, a .desktop entry on POSIX), and pointing the user's desktop and Start-menu folders
// at a test tree.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace test_support {

struct LinkFields {
    std::string target;
    std::string working_dir;
    std::string description;
    std::string icon;  // empty: none set
};

// nullopt when the file is not a readable link.
std::optional<LinkFields> read_link(const std::filesystem::path& link);

// For its lifetime, the user's desktop folder is <root>/Schreibtisch (made only when
// desktop_exists) and the Start-menu programs folder <root>/share/applications (made), for this
// process and the programs it starts.
class UserFolders {
  public:
    UserFolders(const std::filesystem::path& root, bool desktop_exists);
    ~UserFolders();
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

    std::filesystem::path desktop;
    std::filesystem::path programs;

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

}  // namespace test_support
