// The four operations on the player's data (backup, restore, save import, avatar import), each
// through every fault the world has thrown at them: a file another program holds, an unreadable
// file, a write that fails half-way, a dangling link, a link to a folder outside, no trash, a
// path of over 300 characters. Each case checks the line and every file afterwards: the save is
// untouched, or replaced with the old one whole in a backup, and nothing outside is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/installation_lock.h"
#include "menu/actions.h"
#include "menu/outcome.h"
#include "menu/pages.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/tree.h"
#include "save_fixtures.h"
#include "saves/backups.h"
#include "saves/pimlet_import.h"
#include "saves/restore.h"
#include "saves/save_import.h"
#include "saves/save_tree.h"
#include "support/held_file.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using test_support::kStamp;
using test_support::read_text;
using test_support::write_file;

enum class Fault {
    HeldFile,
    Unreadable,
    WriteFailsHalfWay,
    DanglingLink,
    LinkOutside,
    NoTrash,
    LongPath
};
enum class Operation { Backup, Restore, SaveImport, AvatarImport };

// What the files must show afterwards.
enum class Outcome {
    Kept,     // the save as it was, no new backup
    Done,     // the operation's change, with the previous save whole in its backup
    HalfWay,  // a failure after the backup: the previous save is whole in it (and, for an import
              // or a restore, still in place)
};

const char kNotBackedUp[] = "The save could not be backed up: nothing was changed.";
const char kBackupNotMade[] = "The backup could not be made: the save is as it was.";
const char kRestoreFailed[] = "The restore failed: your previous save is in the backups.";
const char kRestoreNotCleared[] =
    "The restore failed: the current save could not be removed. It is in the backups.";
const char kImportFailed[] = "The import failed: your previous save is in the backups.";

struct Expected {
    std::string line;  // empty for the avatar import's success line, which names the residents
    Outcome outcome;
};

// Every entry below `root` as it is, links not followed: the bytes of a file, "<folder>",
// "<link>".
std::map<std::string, std::string> entries(const fs::path& root) {
    std::map<std::string, std::string> out;
    std::function<void(const fs::path&, const std::string&)> walk = [&](const fs::path& folder,
                                                                        const std::string& at) {
        auto names = platform::list_folder(folder);
        if (!names) return;
        for (const fs::path& name : *names) {
            const fs::path full = folder / name;
            const std::string relative = at + platform::path_to_utf8(name);
            switch (platform::entry_info(full).kind) {
                case platform::EntryKind::Folder:
                    out[relative] = "<folder>";
                    walk(full, relative + "/");
                    break;
                case platform::EntryKind::File:
                    out[relative] = read_text(full);
                    break;
                case platform::EntryKind::Link:
                    out[relative] = "<link>";
                    break;
                default:
                    out[relative] = "<other>";
            }
        }
    };
    walk(root, "");
    return out;
}

// The names whose entries differ between two trees, for a short failure message; empty when
// the trees are the same.
std::string differences(const std::map<std::string, std::string>& got,
                        const std::map<std::string, std::string>& want) {
    std::string out;
    for (const auto& [name, what] : want) {
        auto it = got.find(name);
        if (it == got.end()) {
            out += " missing " + name + ";";
        } else if (it->second != what) {
            out += " changed " + name + " (" + std::to_string(it->second.size()) + " bytes);";
        }
    }
    for (const auto& [name, what] : got) {
        if (!want.contains(name)) out += " extra " + name + ";";
    }
    return out;
}

// The tree without its links and without what a copy that went through one would hold: the
// Windows shell copies what a link names.
std::map<std::string, std::string> without_links(std::map<std::string, std::string> tree,
                                                 const std::map<std::string, std::string>& like) {
    for (const auto& [name, what] : like) {
        if (what != "<link>") continue;
        std::erase_if(tree, [&](const auto& entry) {
            return entry.first == name || entry.first.starts_with(name + "/");
        });
    }
    return tree;
}

class SaveFaults : public test_support::SaveTree,
                   public ::testing::WithParamInterface<std::tuple<Operation, Fault>> {
  protected:
    void TearDown() override {
        lift_faults();
        SaveTree::TearDown();
    }

    // Limits and held files go before the files are read.
    void lift_faults() {
#ifndef _WIN32
        if (limited_) {
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_DFL);
            limited_ = false;
        }
        if (!unreadable_.empty()) fs::permissions(unreadable_, fs::perms::owner_all);
        unreadable_.clear();
#endif
        held_.reset();
        no_trash_.reset();
    }

    void make_installation() {
        fixtures::SaveFixture save = fixtures::standard_save();
        fs::create_directories(userdata("save"));
        fixtures::write_file(userdata("save/Pimlet.sav"), save.pimlet.build());
        fixtures::write_file(userdata("save/Player.sav"), save.player.build());
        write_file(userdata("save/Map.sav"), "map");
        write_file(userdata("save/houses/h1.bin"), "house");
        write_file(userdata("save.journal.1"), "journal");
        write_file(userdata("settings.dat"), "settings");
        // A backup to restore, a save to import, an avatar to import.
        write_file(saves("backup_20251224_080000/save/Map.sav"), "old map");
        write_file(saves("backup_20251224_080000/save/Pimlet.sav"), "old pimlet");
        write_file(saves("backup_20251224_080000/save/Player.sav"), "old player");
        for (const char* name : {"Map", "Pimlet", "Player"})
            write_file(tmp / "chosen" / (std::string(name) + ".sav"), std::string("new ") + name);
        write_file(tmp / "chosen" / "sub" / "x", "new sub");
        fixtures::Avatar avatar = fixtures::sample_avatar(3, true);
        fixtures::write_file(tmp / "Avatar.vkp", avatar.file());
        write_file(tmp / "outside" / "precious.txt", "not the save's");
    }

    // Holds or hides a file, once the tree's picture is taken.
    std::optional<std::string> engage(Fault fault) {
        if (fault == Fault::HeldFile) {
#ifdef _WIN32
            held_.emplace(userdata("save/Player.sav"));
            if (!held_->held()) return "the file could not be held";
#else
            return "nothing holds a file against other readers on POSIX";
#endif
        }
        if (fault == Fault::Unreadable) {
#ifdef _WIN32
            return "no POSIX permission bits on Windows";
#else
            if (geteuid() == 0) return "root reads every file";
            unreadable_ = userdata("save/Player.sav");
            fs::permissions(unreadable_, fs::perms::none);
#endif
        }
        return std::nullopt;
    }

    // Puts the fault's files in place; a reason when it cannot be made on this system.
    std::optional<std::string> apply(Fault fault, Operation op) {
        switch (fault) {
            case Fault::HeldFile:
            case Fault::Unreadable:
                return std::nullopt;  // engaged later
            case Fault::WriteFailsHalfWay: {
#ifdef _WIN32
                (void)op;
                return "no file-size limit for a process on Windows (the held file stands in)";
#else
                // Every file already there fits under the limit; one new one does not. Where it
                // goes decides where the write fails: the backup's copy, or the change after it.
                constexpr size_t kLimit = 1 << 20;
                const std::string big(2 * kLimit, 'b');
                if (op == Operation::Restore) {
                    write_file(saves("backup_20251224_080000/save/big.bin"), big);
                } else if (op == Operation::SaveImport) {
                    write_file(tmp / "chosen" / "sub" / "big.bin", big);
                } else {
                    write_file(userdata("save/big.bin"), big);
                }
                signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = kLimit;
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no file-size limit here";
                limited_ = true;
                return std::nullopt;
#endif
            }
            case Fault::DanglingLink: {
                std::error_code ec;
                fs::create_symlink(tmp / "nothing", userdata("save/dangling"), ec);
                if (ec) return "no links here: " + ec.message();
                return std::nullopt;
            }
            case Fault::LinkOutside: {
                std::error_code ec;
                fs::create_directory_symlink(tmp / "outside", userdata("save/linked"), ec);
                if (ec) return "no folder links here: " + ec.message();
                return std::nullopt;
            }
            case Fault::NoTrash:
                no_trash_.emplace(tmp / "no trash");
                return std::nullopt;
            case Fault::LongPath:
                return std::nullopt;  // made before the installation
        }
        return std::nullopt;
    }

    void run(Operation op) {
        switch (op) {
            case Operation::Backup:
                state->page = MenuPage::Saves;
                rebuild_rows(*state);
                state->focused_row = 0;
                activate_row(*state);
                break;
            case Operation::Restore:
                apply_outcome(*state, restore_backup(*state, saves("backup_20251224_080000")));
                break;
            case Operation::SaveImport:
                apply_outcome(*state, import_save(*state, tmp / "chosen"));
                break;
            case Operation::AvatarImport:
                apply_outcome(*state, begin_pimlet_import(*state, tmp / "Avatar.vkp"));
                ASSERT_EQ(state->page, MenuPage::AvatarTarget) << state->status_text;
                apply_outcome(*state, import_pimlet(*state, 0, state->residents.at(0).name));
                break;
        }
    }

    std::optional<test_support::HeldFile> held_;
    std::optional<test_support::ScopedNoTrash> no_trash_;
    fs::path unreadable_;
    bool limited_ = false;
};

Expected expected(Operation op, Fault fault) {
    const bool windows =
#ifdef _WIN32
        true;
#else
        false;
#endif
    const bool backup_fails = fault == Fault::HeldFile || fault == Fault::Unreadable ||
                              (fault == Fault::WriteFailsHalfWay &&
                               (op == Operation::Backup || op == Operation::AvatarImport));
    if (backup_fails) {
        return {op == Operation::Backup ? kBackupNotMade : kNotBackedUp, Outcome::Kept};
    }
    switch (op) {
        case Operation::Backup:
            return {"Backup made.", Outcome::Done};
        case Operation::Restore:
            if (fault == Fault::WriteFailsHalfWay) return {kRestoreFailed, Outcome::HalfWay};
            // Wine cannot remove a POSIX folder link: the restore stops before it copies.
            if (fault == Fault::LinkOutside && windows) {
                return {kRestoreNotCleared, Outcome::HalfWay};
            }
            return {"Save restored. Your previous save is in the backups.", Outcome::Done};
        case Operation::SaveImport:
            // The file that did not fit is named.
            if (fault == Fault::WriteFailsHalfWay) {
                return {
                    "The import failed: sub/big.bin could not be copied. Your previous save "
                    "is in the backups.",
                    Outcome::HalfWay};
            }
            if (fault == Fault::LinkOutside && windows) return {kImportFailed, Outcome::HalfWay};
            return {"Save imported. Your previous save is in the backups.", Outcome::Done};
        case Operation::AvatarImport:
            return {"", Outcome::Done};  // "<avatar> replaced <resident>. ..."
    }
    return {};
}

TEST_P(SaveFaults, TheSaveIsKeptOrWholeInItsBackup) {
    const auto [op, fault] = GetParam();
    if (fault == Fault::LongPath) {
        // Over 300 characters to every file of the save.
        fs::path deep = tmp / std::string(120, 'd') / std::string(120, 'e');
        resolve_paths_from(deep / "port/build/work/VorrinLauncher.exe");
        fs::create_directories(p().build_dir);
        write_file(p().build_dir / kInstallationLockName, "");
        ASSERT_GT(platform::path_to_utf8(userdata("save/Player.sav")).size(), 300u);
    }
    make_installation();
    if (auto reason = apply(fault, op)) GTEST_SKIP() << *reason;
    const auto previous = entries(userdata());
    const auto outside = entries(tmp / "outside");
    const auto backups_before = entries(p().saves_dir);
    if (auto reason = engage(fault)) GTEST_SKIP() << *reason;
    const std::string kind = op == Operation::Backup       ? ""
                             : op == Operation::Restore    ? "_before_restore"
                             : op == Operation::SaveImport ? "_before_import"
                                                           : "_before_pimlet_import";
    const fs::path made = saves(std::string(kStamp) + kind);

    run(op);
    const Expected want = expected(op, fault);
    lift_faults();
    if (want.line.empty()) {
        EXPECT_TRUE(state->status_text.starts_with(state->pimlet_name + " replaced "))
            << state->status_text;
    } else {
        EXPECT_EQ(state->status_text, want.line);
    }
    EXPECT_EQ(state->status_ok, want.outcome == Outcome::Done);
    EXPECT_EQ(differences(entries(tmp / "outside"), outside), "") << "outside the save";
    // No working folder or temporary file is left anywhere.
    for (const auto& [name, what] : entries(p().build_dir)) {
        EXPECT_FALSE(name.find("/.partial_") != std::string::npos) << name;
        EXPECT_FALSE(name.ends_with(".tmp")) << name;
    }

    if (want.outcome == Outcome::Kept) {
        EXPECT_EQ(differences(entries(userdata()), previous), "") << "userdata";
        EXPECT_EQ(differences(entries(p().saves_dir), backups_before), "") << "saves";
        return;
    }
    // The previous save, whole, in the backup the operation made first.
    ASSERT_TRUE(platform::is_directory(made)) << platform::path_to_utf8(made);
    EXPECT_EQ(
        differences(without_links(entries(made), previous), without_links(previous, previous)), "")
        << "the backup";
#ifndef _WIN32
    for (const auto& [name, what] : previous) {
        if (what == "<link>") {
            EXPECT_EQ(entries(made)[name], "<link>") << name;
        }
    }
#endif
    if (want.outcome == Outcome::HalfWay) {
        // An import or a restore that fails is put in place whole or not at all.
        if (op == Operation::Restore || op == Operation::SaveImport) {
            EXPECT_EQ(differences(entries(userdata()), previous), "") << "userdata";
        }
        return;
    }
    const auto now = entries(userdata());
    switch (op) {
        case Operation::Backup:
            EXPECT_EQ(differences(now, previous), "") << "userdata";
            break;
        case Operation::Restore:
            EXPECT_EQ(differences(now, entries(saves("backup_20251224_080000"))), "") << "userdata";
            break;
        case Operation::SaveImport:
            for (const char* name : {"Map", "Pimlet", "Player"}) {
                EXPECT_EQ(now.at("save/" + std::string(name) + ".sav"), std::string("new ") + name);
            }
            EXPECT_EQ(now.at("save/sub/x"), "new sub");
            EXPECT_FALSE(now.contains("save/houses"));
            EXPECT_FALSE(now.contains("save.journal.1"));
            break;
        case Operation::AvatarImport:
            EXPECT_NE(now.at("save/Pimlet.sav"), previous.at("save/Pimlet.sav"));
            EXPECT_EQ(now.at("save/Map.sav"), "map");
            EXPECT_FALSE(now.contains("save.journal.1"));
            break;
    }
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<Operation, Fault>>& info) {
    static const char* ops[] = {"Backup", "Restore", "SaveImport", "AvatarImport"};
    static const char* faults[] = {"HeldFile",    "Unreadable", "WriteFailsHalfWay", "DanglingLink",
                                   "LinkOutside", "NoTrash",    "LongPath"};
    return std::string(ops[static_cast<int>(std::get<0>(info.param))]) + "_" +
           faults[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFaults,
    ::testing::Combine(::testing::Values(Operation::Backup, Operation::Restore,
                                         Operation::SaveImport, Operation::AvatarImport),
                       ::testing::Values(Fault::HeldFile, Fault::Unreadable,
                                         Fault::WriteFailsHalfWay, Fault::DanglingLink,
                                         Fault::LinkOutside, Fault::NoTrash, Fault::LongPath)),
    case_name);

}  // namespace
