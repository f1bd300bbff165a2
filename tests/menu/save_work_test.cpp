// Backups, restores and imports on the worker while the window goes on: frames keep coming
// while a copy is held midway, a second change of the save is refused, and a close waits for
// the work so that nothing is left half-made.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chooser_recorder.h"
#include "draw/render_fixture.h"
#include "install/installation_wait.h"
#include "install/pipeline.h"
#include "menu/outcome.h"
#include "menu/refresh.h"
#include "menu/save_work.h"
#include "menu/status_block.h"
#include "platform/tree.h"
#include "saves/backups.h"
#include "saves/save_progress.h"
#include "shell/frame_loop.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;

constexpr char kBackupRuns[] =
    "Wait for the backup to finish: nothing else can change the save while it runs.";

// Holds every file the save work copies until it is opened.
class CopyGate {
  public:
    void pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
    }
    bool wait_entered() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return entered_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

class SaveWorkTest : public RecordedMenuTest {
  protected:
    void SetUp() override {
        RecordedMenuTest::SetUp();
        for (int i = 0; i < 12; ++i) {
            TestTree::write(save() / ("Ugc" + std::to_string(i % 3)) / ("part" + std::to_string(i)),
                            std::string(1000 + i, static_cast<char>('a' + i)));
        }
        TestTree::write(save() / "Map.sav", "the map");
    }
    void TearDown() override {
        gate.open();
        if (state->save_worker) state->save_worker->wait_for_end(60000);
        set_save_copy_seam({});
        RecordedMenuTest::TearDown();
    }
    static fs::path save() { return paths().userdata_dir / "save"; }
    // From now on the save work's copies wait at the gate.
    void hold_copies() {
        set_save_copy_seam([this] { gate.pass(); });
    }

    // A backup started from its row on the worker, held at its first copied file.
    void start_held_backup() {
        hold_copies();
        use_save_worker(*state);
        activate(MenuPage::Saves, RowAction::BackUpNow);
        ASSERT_TRUE(gate.wait_entered());
        ASSERT_TRUE(state->save_worker->busy());
    }
    // Lets the held work go and takes its outcome as the frame would.
    void finish() {
        gate.open();
        ASSERT_TRUE(state->save_worker->wait_for_end(60000));
        step_save_work(*state);
        EXPECT_FALSE(state->save_worker->busy());
    }
    static std::set<std::string> names_in(const fs::path& folder) {
        std::set<std::string> names;
        for (const fs::path& name : platform::list_folder(folder).value_or(std::vector<fs::path>{}))
            names.insert(platform::path_to_utf8(name));
        return names;
    }
    // Every folder under saves is a listed backup that holds all of `what`, or the order record.
    static void expect_only_whole_backups(const fs::path& what) {
        for (const std::string& name : names_in(paths().saves_dir)) {
            if (name == ".backup_order") continue;
            EXPECT_TRUE(name.starts_with("backup_")) << name;
            EXPECT_TRUE(copy_holds_everything(what, paths().saves_dir / name)) << name;
        }
    }

    CopyGate gate;
};

// The frame loop draws while the worker sits in the middle of a copy; the window's close waits
// for the copy, and the backup it leaves is whole and listed.
TEST_F(SaveWorkTest, FramesGoOnWhileABackupCopiesAndACloseWaitsForIt) {
    SoftwareCanvas canvas{640, 360};
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    state->window = canvas.window();
    state->renderer = state->draw_renderer = canvas.renderer();
    SDL_ShowWindow(canvas.window());
    start_held_backup();

    // What the status block says meanwhile: the work, what is done of how many, and the bar.
    const StatusBlockContent shown = status_block_content(*state, SDL_GetTicks());
    EXPECT_TRUE(shown.headline.starts_with("Backing up the save: ")) << shown.headline;
    EXPECT_NE(shown.headline.find(" of 13 files, "), std::string::npos) << shown.headline;
    EXPECT_TRUE(shown.bar);
    EXPECT_LT(shown.fraction, 1.0);

    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&quit));
    // Frames counted while the copy is held; then the copy goes on.
    std::atomic<uint64_t> frames_while_held{0};
    std::atomic<bool> still_held_after_frames{false};
    std::thread watcher([&] {
        const uint64_t first = state->frames_shown.load();
        test_support::wait_until([&] { return state->frames_shown.load() >= first + 20; });
        frames_while_held = state->frames_shown.load() - first;
        still_held_after_frames = state->save_worker->busy();
        gate.open();
    });
    run_frame_loop(*state, LoopOptions{canvas.target(), std::nullopt, false});
    watcher.join();

    EXPECT_GE(frames_while_held.load(), 20u);
    EXPECT_TRUE(still_held_after_frames.load());
    EXPECT_TRUE(state->quit_requested);  // the close, once the backup was done
    EXPECT_EQ(state->status_text, "Backup made.");
    ASSERT_EQ(list_backups(paths().saves_dir).size(), 1u);
    expect_only_whole_backups(paths().userdata_dir);
    // The layers the frames made go with the renderer they were made on.
    state = std::make_unique<LauncherState>();
}

// While one change of the save runs, every row that would start another says so and does
// nothing: no second backup, no restore over the save being copied, no chooser, no game.
TEST_F(SaveWorkTest, ASecondChangeOfTheSaveIsRefusedWhileOneRuns) {
    ASSERT_TRUE(make_backup(""));  // one to restore
    refresh_state(*state);
    TestTree::write(save() / "Map.sav", "the map, later");
    start_held_backup();
    struct Row {
        MenuPage page;
        RowAction action;
        int presses;
    };
    const Row rows[] = {
        {MenuPage::Saves, RowAction::BackUpNow, 1},  {MenuPage::Saves, RowAction::RestoreBackup, 2},
        {MenuPage::Saves, RowAction::ImportSave, 1}, {MenuPage::Saves, RowAction::ImportPimlet, 1},
        {MenuPage::Home, RowAction::Play, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.action);
        clear_status(*state);
        show(row.page);
        ASSERT_TRUE(focus(row.action, row.action == RowAction::RestoreBackup ? 0 : -1));
        for (int i = 0; i < row.presses; ++i)
            activate_row(*state);
        EXPECT_EQ(state->status_text, kBackupRuns);
        EXPECT_FALSE(state->status_ok);
    }
    EXPECT_TRUE(shown().empty());  // no chooser opened
    // A save folder chosen before the backup began is refused when it is answered.
    const fs::path other = tree.root / "other save";
    for (const char* name : {"Map.sav", "Pimlet.sav", "Player.sav"})
        TestTree::write(other / name, "other");
    show(MenuPage::Saves);
    clear_status(*state);
    state->folder_dialog_kind = ChooserKind::SaveFolder;
    answer(platform::path_to_utf8(other).c_str());
    EXPECT_EQ(state->status_text, kBackupRuns);
    EXPECT_FALSE(state->game_process.running());
    // An install asks for the installation the backup holds: refused at once with the same
    // line, not waited on as another launcher's, and no step of it started.
    show(MenuPage::Home);
    apply_outcome(*state, start_install_pipeline(*state));
    EXPECT_FALSE(waiting_for_installation(*state));
    EXPECT_EQ(state->page, MenuPage::Install);
    EXPECT_EQ(state->install_error, kBackupRuns);
    EXPECT_EQ(state->install_phase, InstallPhase::Failed);
    EXPECT_FALSE(state->install_lock.has_value());
    show(MenuPage::Saves);

    finish();
    EXPECT_EQ(state->status_text, "Backup made.");
    EXPECT_EQ(list_backups(paths().saves_dir).size(), 2u);
    EXPECT_EQ(TestTree::read(save() / "Map.sav"),
              "the map, later");  // neither restored nor imported
    // Once it is over, the rows act again.
    activate(MenuPage::Saves, RowAction::BackUpNow);
    finish();
    EXPECT_EQ(state->status_text, "Backup made.");
    EXPECT_EQ(list_backups(paths().saves_dir).size(), 3u);
}

// A close asked for in the middle of a restore waits for it and says so; the restore ends whole:
// the save is the backup's, the save before it is in a whole backup, nothing staged is left.
TEST_F(SaveWorkTest, ACloseDuringARestoreWaitsAndLeavesNothingHalfMade) {
    ASSERT_TRUE(make_backup(""));
    refresh_state(*state);
    const fs::path kept = list_backups(paths().saves_dir).front();
    const fs::path before = tree.root / "before";
    ASSERT_TRUE(copy_folder_contents(paths().userdata_dir, before / "restored"));
    TestTree::write(save() / "Map.sav", "the map, later");
    TestTree::write(save() / "Ugc9" / "new", "made after the backup");
    ASSERT_TRUE(copy_folder_contents(paths().userdata_dir, before / "replaced"));
    const std::set<std::string> build_names = names_in(paths().build_dir);

    hold_copies();
    use_save_worker(*state);
    show(MenuPage::Saves);
    ASSERT_TRUE(focus(RowAction::RestoreBackup, 0));
    activate_row(*state);
    activate_row(*state);
    ASSERT_TRUE(gate.wait_entered());

    state->quit_requested = true;  // what a close request does
    step_save_work(*state);
    EXPECT_FALSE(state->quit_requested);
    const StatusBlockContent shown = status_block_content(*state, SDL_GetTicks());
    EXPECT_TRUE(shown.headline.starts_with("Restoring the backup: ")) << shown.headline;
    EXPECT_EQ(shown.subline,
              "The launcher closes when the restore is done: the save is never left "
              "half-copied.");

    finish();
    EXPECT_TRUE(state->quit_requested);
    EXPECT_EQ(state->status_text, "Save restored. Your previous save is in the backups.");
    EXPECT_TRUE(copy_holds_everything(before / "restored", paths().userdata_dir));
    EXPECT_TRUE(copy_holds_everything(paths().userdata_dir, before / "restored"));
    const std::vector<fs::path> backups = list_backups(paths().saves_dir);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backup_name_parts(platform::path_to_utf8(backups.front().filename())).kind,
              "before_restore");
    EXPECT_TRUE(copy_holds_everything(before / "replaced", backups.front()));
    EXPECT_EQ(names_in(paths().build_dir), build_names);  // nothing staged or aside is left
    EXPECT_EQ(names_in(kept), names_in(before / "restored"));
}

}  // namespace
