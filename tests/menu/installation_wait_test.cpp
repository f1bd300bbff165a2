#include "install/installation_wait.h"

#include <gtest/gtest.h>

#include <string>

#include "base/installation_lock.h"
#include "base/paths.h"
#include "menu/menu_fixture.h"
#include "menu/outcome.h"
#include "platform/file_lock.h"

namespace {

// Another launcher's hold on the installation: a lock of its own on the same file.
class InstallationWait : public MenuTest {
  protected:
    void hold() {
        ASSERT_EQ(other_.acquire(join_path(paths().build_dir, kInstallationLockName), 0),
                  platform::LockResult::Held);
    }
    platform::FileLock other_;
};

// While another launcher holds the installation, an action waits frame by frame instead of in
// one call: it runs once the lock is free, or is refused when the wait is over; a page change
// forgets it.
TEST_F(InstallationWait, ActionsWaitFrameByFrame) {
    enum Then { Freed, TimeRunsOut, PageChanged };
    struct Row {
        const char* what;
        Then then;
        int runs;
        std::string status;
    };
    const Row rows[] = {
        {"freed in time", Freed, 1, "ran"},
        {"still held after the wait", TimeRunsOut, 0, kInstallationBusy},
        {"the player left the page", PageChanged, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        show(MenuPage::Saves);
        state->status_text.clear();
        hold();
        int runs = 0;
        auto action = [&](LauncherState&) {
            ++runs;
            // The action's own lock is had at once: the wait held it for the action.
            InstallationLock own(0);
            EXPECT_TRUE(own.held());
            return Outcome::said("ran", true);
        };
        apply_outcome(*state, run_when_installation_free(*state, action));
        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(waiting_for_installation(*state));
        EXPECT_EQ(state->status_text, kWaitingForInstallation);
        const uint64_t since = state->installation_wait.since_ms;
        apply_outcome(*state, step_installation_wait(*state, since + kInstallationLockWaitMs - 1));
        EXPECT_EQ(runs, 0);
        EXPECT_TRUE(waiting_for_installation(*state));
        switch (row.then) {
            case Freed:
                other_.release();
                apply_outcome(*state, step_installation_wait(*state, since + 10));
                break;
            case TimeRunsOut:
                apply_outcome(*state,
                              step_installation_wait(*state, since + kInstallationLockWaitMs));
                other_.release();
                break;
            case PageChanged:
                change_page(*state, MenuPage::Home);
                other_.release();
                apply_outcome(*state, step_installation_wait(*state, since + 10));
                break;
        }
        EXPECT_EQ(runs, row.runs);
        EXPECT_FALSE(waiting_for_installation(*state));
        EXPECT_EQ(state->status_text, row.status);
        // Nothing is left to run later.
        apply_outcome(*state, step_installation_wait(*state, since + 2 * kInstallationLockWaitMs));
        EXPECT_EQ(runs, row.runs);
    }
}

// A free installation: the action runs at once, within the same call.
TEST_F(InstallationWait, AFreeInstallationRunsAtOnce) {
    int runs = 0;
    (void)run_when_installation_free(*state, [&](LauncherState&) {
        ++runs;
        return Outcome{};
    });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(waiting_for_installation(*state));
}

}  // namespace
