#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/fs.h"
#include "platform/tree.h"
#include "support/held_file.h"
#include "support/odd_entries.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

class FsFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vorrin_fs_files_" + std::to_string(std::random_device{}()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void put(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    size_t entries() {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }

    fs::path dir_;
};

TEST_F(FsFiles, ReadFileChecksTheSizeFirst) {
    put(dir_ / "ten", "0123456789");
    put(dir_ / "empty", "");
    fs::create_directories(dir_ / "folder");
    struct Row {
        const char* name;
        size_t max;
        platform::FailureKind failure;  // None: read
        std::string bytes;
    };
    using F = platform::FailureKind;
    const Row rows[] = {
        {"ten", 10, F::None, "0123456789"}, {"ten", 9, F::TooLarge, ""},
        {"empty", 0, F::None, ""},          {"missing", 100, F::System, ""},
        {"folder", 100, F::System, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> out = {9, 9};
        platform::fail(F::None);
        EXPECT_EQ(platform::read_file(dir_ / row.name, row.max, out), row.failure == F::None);
        EXPECT_EQ(platform::last_failure().kind, row.failure);
        if (row.failure == F::System) {
            EXPECT_NE(platform::last_failure().code, 0u);  // the system said why
        }
        EXPECT_EQ(std::string(out.begin(), out.end()), row.bytes);
    }
}

TEST_F(FsFiles, ReplaceFileAtomically) {
    const std::string text = "new contents";
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // A new file, then one that replaces it; no temporary file is left beside them.
    ASSERT_TRUE(platform::replace_file_atomically(dir_ / "a.sav", bytes));
    EXPECT_EQ(get(dir_ / "a.sav"), text);
    put(dir_ / "b.sav", "old contents that are longer");
    ASSERT_TRUE(platform::replace_file_atomically(dir_ / "b.sav", bytes.first(3)));
    EXPECT_EQ(get(dir_ / "b.sav"), "new");
    ASSERT_TRUE(platform::replace_file_atomically(dir_ / "b.sav", {}));
    EXPECT_EQ(get(dir_ / "b.sav"), "");
    EXPECT_EQ(entries(), 2u);
    // No folder to write into, and a folder in the file's place: false, nothing left behind.
    EXPECT_FALSE(platform::replace_file_atomically(dir_ / "missing" / "c.sav", bytes));
    fs::create_directories(dir_ / "d.sav" / "inside");
    EXPECT_FALSE(platform::replace_file_atomically(dir_ / "d.sav", bytes));
    EXPECT_TRUE(fs::is_directory(dir_ / "d.sav" / "inside"));
    EXPECT_EQ(entries(), 3u);
}

// The permission bits are the user's: a replaced file keeps them (a new one gets the umask).
TEST_F(FsFiles, ReplaceKeepsThePermissionBits) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits";
#else
    const std::string text = "new";
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                           fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read}) {
        SCOPED_TRACE(static_cast<int>(mode));
        put(dir_ / "p.ini", "old");
        fs::permissions(dir_ / "p.ini", mode);
        ASSERT_TRUE(platform::replace_file_atomically(dir_ / "p.ini", bytes));
        EXPECT_EQ(get(dir_ / "p.ini"), text);
        EXPECT_EQ(fs::status(dir_ / "p.ini").permissions(), mode);
    }
#endif
}

// A reader that holds the file for a moment (another launcher, a virus scanner) does not cut a
// replace short: it goes through once the file is let go. One held throughout is refused, and
// the old bytes stay with no temporary file beside them.
TEST_F(FsFiles, ReplaceWaitsOutAFileHeldForAMoment) {
    const std::string text = "new";
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    put(dir_ / "h.sav", "old");
    {
        auto held = std::make_unique<test_support::HeldFile>(dir_ / "h.sav");
        if (!held->held()) GTEST_SKIP() << "nothing keeps a POSIX file from being replaced";
        std::thread release([&held] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            held.reset();
        });
        EXPECT_TRUE(platform::replace_file_atomically(dir_ / "h.sav", bytes));
        release.join();
    }
    EXPECT_EQ(get(dir_ / "h.sav"), text);
    {
        test_support::HeldFile held(dir_ / "h.sav");
        EXPECT_FALSE(platform::replace_file_atomically(dir_ / "h.sav", bytes.first(1)));
    }
    EXPECT_EQ(get(dir_ / "h.sav"), text);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FsFiles, RemoveFile) {
    put(dir_ / "x", "1");
    EXPECT_TRUE(platform::remove_file(dir_ / "x"));
    EXPECT_FALSE(fs::exists(dir_ / "x"));
    EXPECT_TRUE(platform::remove_file(dir_ / "never-there"));
}

// One holder at a time, whichever open of the file asks (two in one process count as two
// holders, as two launchers would); the lock goes with its object, moves with it, and a file
// that cannot be opened is a failure, not a wait.
// A tree goes whole, however deep and wide, and a link in it goes as a link at any depth: what
// it names stays.
TEST_F(FsFiles, RemoveTreeTakesEverythingAndNoLinkTarget) {
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside / "sub");
    put(outside / "sub" / "keep.txt", "not the tree's");
    const fs::path tree = dir_ / "tree";
    fs::path deep = tree;
    for (int level = 0; level < 60; ++level) {
        deep /= std::string(1, static_cast<char>('a' + level % 10));
        fs::create_directories(deep);
        put(deep / "f.bin", std::string(static_cast<size_t>(level), 'x'));
    }
    for (int i = 0; i < 300; ++i)
        put(tree / std::to_string(i), "w");
    std::error_code ec;
    fs::create_directory_symlink(outside, tree / "a" / "b" / "to_outside", ec);
    const bool links = !ec;
    if (links) {
        fs::create_directory_symlink(outside / "sub", deep / "to_sub", ec);
        fs::create_symlink(outside / "sub" / "keep.txt", deep / "to_file", ec);
        fs::create_symlink(dir_ / "nothing", tree / "dangling", ec);
    }
    EXPECT_TRUE(platform::remove_tree(tree));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    std::ifstream in(outside / "sub" / "keep.txt", std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "not the tree's");
    // Nothing there is nothing to remove; a file goes too.
    EXPECT_TRUE(platform::remove_tree(tree));
    put(dir_ / "single", "s");
    EXPECT_TRUE(platform::remove_tree(dir_ / "single"));
    EXPECT_FALSE(fs::exists(dir_ / "single"));
    if (!links) GTEST_SKIP() << "no links here: the tree without them went";
}

TEST_F(FsFiles, AFileLockHasOneHolderAtATime) {
    const fs::path file = dir_ / "launcher.lock";
    platform::FileLock first;
    ASSERT_EQ(first.acquire(file, 0), platform::LockResult::Held);
    EXPECT_TRUE(fs::exists(file));
    {
        platform::FileLock second;
        EXPECT_EQ(second.acquire(file, 50), platform::LockResult::Busy);
        EXPECT_FALSE(second.held());
    }
    platform::FileLock moved = std::move(first);
    EXPECT_FALSE(first.held());
    EXPECT_TRUE(moved.held());
    platform::FileLock third;
    EXPECT_EQ(third.acquire(file, 0), platform::LockResult::Busy);
    moved.release();
    EXPECT_EQ(third.acquire(file, 0), platform::LockResult::Held);

    fs::create_directories(dir_ / "folder.lock");
    platform::FileLock on_folder;
    EXPECT_EQ(on_folder.acquire(dir_ / "folder.lock", 1000), platform::LockResult::Failed);
    EXPECT_EQ(on_folder.acquire(dir_ / "no" / "such" / "folder.lock", 0),
              platform::LockResult::Failed);
}

#ifndef _WIN32
// A FIFO or a device where a file should be is refused at once, never waited on: nothing writes
// into the FIFO here, so an open that blocked would hang the test.
TEST_F(FsFiles, AFifoOrDeviceIsRefusedWithoutBlocking) {
    const fs::path fifo = dir_ / "avatar.vkp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<uint8_t> bytes;
    for (const fs::path& path : {fifo, fs::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(platform::read_file(path, 1 << 20, bytes));
        EXPECT_EQ(platform::last_failure().kind, platform::FailureKind::System);
        EXPECT_FALSE(platform::read_file(path).has_value());
        EXPECT_FALSE(platform::copy_file_replacing(path, dir_ / "copy"));
    }
    EXPECT_FALSE(fs::exists(dir_ / "copy"));
}
#endif

// What a replace finds in the file's place: through a link to a file it writes the file the
// link names, keeping the link and that file's permission bits; a link to a device, a FIFO, a
// folder or a link to nothing is refused and left as it was, never made a file anyone may write.
TEST_F(FsFiles, ReplaceWritesThroughALinkToAFileAndRefusesAnythingElse) {
    using test_support::OddEntry;
    const std::string text = "new";
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    struct Row {
        const char* name;
        std::optional<OddEntry> entry;  // nullopt: a folder
        bool replaced;
    };
    const Row rows[] = {
        {"a link to a file elsewhere", OddEntry::LinkToFile, true},
        {"a link to /dev/zero", OddEntry::LinkToDevice, false},
        {"a FIFO", OddEntry::Fifo, false},
        {"a link to nothing", OddEntry::LinkToNothing, false},
        {"a folder", std::nullopt, false},
    };
    const fs::path place = dir_ / "config" / "settings.ini";
    const fs::path target = dir_ / "synced" / "settings.ini";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test_support::remove_folder(place.parent_path());
        test_support::remove_folder(target.parent_path());
        fs::create_directories(place.parent_path());
        fs::create_directories(target.parent_path());
        put(target, "old");
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        std::optional<test_support::OddEntryHere> odd;
        if (row.entry) {
            odd.emplace(*row.entry, place, target);
            if (odd->why_not()) {
                std::cout << "row not made here: " << row.name << ": " << *odd->why_not() << "\n";
                continue;
            }
        } else {
            fs::create_directories(place / "inside");
        }
        EXPECT_EQ(platform::replace_file_atomically(place, bytes), row.replaced);
        EXPECT_EQ(get(target), row.replaced ? text : "old");
        // Nothing is left beside either name.
        EXPECT_EQ(std::distance(fs::directory_iterator(place.parent_path()), {}), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), {}), 1);
        if (!row.entry) {
            EXPECT_TRUE(fs::is_directory(place / "inside"));
        }
#ifndef _WIN32
        EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        const fs::file_type type = fs::symlink_status(place).type();
        if (row.entry == OddEntry::Fifo) {
            EXPECT_EQ(type, fs::file_type::fifo);
        } else if (row.entry) {
            EXPECT_EQ(type, fs::file_type::symlink);
        }
#else
        if (row.entry != OddEntry::LinkToFile) {
            EXPECT_FALSE(fs::is_regular_file(place));
        }
#endif
    }
}

}  // namespace
