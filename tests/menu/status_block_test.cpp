/*
 * Fills a launcher state by hand, asks for the status block's content at a chosen time and
 * compares headline, colour, icon, subline and bar with what a player should read. The three
 * table-driven tests walk the pages row by row through content(), which passes the fixture's
 * shared state and a tick count to status_block_content(). The install and other-page tables reuse
 * one state for all their rows, so the loop body sets again each field that a row varies; the home
 * page also depends on files on disk, so it starts each row from an emptied folder and a new
 * state. The drawing test lays out a frame first and then checks pixels, and the last test
 * measures the close warning against real fonts.
 */
#include "menu/status_block.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "draw/font.h"
#include "draw/render_fixture.h"
#include "menu/frame_layout.h"
#include "menu_fixture.h"
#include "platform/system.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// The install page's subline whenever the player still has to choose files or press INSTALL. It is
// the same whether the headline says ready, asks for a file or reports a refusal.
const char* kFromYourConsole =
    "From your own Tessel. The game is built on this PC: about 40 minutes, once.";

// Tells the good colour from the others by red and green alone; blue is not compared. The tables
// can then state the colour as a plain yes or no.
bool is_good(const StatusBlockContent& c) {
    return c.colour.r == kGood.r && c.colour.g == kGood.g;
}

class StatusBlock : public MenuTest {
  protected:
    // The time defaults to 0, which suits the pages without a progress estimate. Tests of the
    // install bar pass their own tick count so that the elapsed time is known exactly.
    StatusBlockContent content(uint64_t now = 0) { return status_block_content(*state, now); }

    // Writes the least that the home page accepts as a dump: exefs with a main.elf in it, and a
    // romfs folder that may be empty. The default name has a space in it and must stay the one
    // HomePage puts in game_folder, or its usable rows would point at a folder that does not
    // exist.
    fs::path make_game_folder(const std::string& name = "my dump") {
        fs::path folder = tree.root / name;
        TestTree::write(folder / "exefs" / "main.elf", "ELF");
        fs::create_directories(folder / "romfs");
        return folder;
    }
};

// Each row is one phase with the inputs that matter in it. No install steps are set here, so the
// installing rows show how the bar's headline reads without any: "Starting", or the warning's
// words, then 0 % and about a minute left.
TEST_F(StatusBlock, InstallPageByPhase) {
    struct Row {
        const char* name;
        InstallPhase phase;
        const char* status;
        const char* game_file;
        const char* keys_file;
        const char* dump_folder;
        const char* headline;
        bool good;
        StatusIcon icon;
        const char* subline;
        bool bar;
        // Last and with a default, so that only the rows about closing have to name it.
        bool close_requested = false;
    };
    // Two sets of inputs count as ready: a dump folder alone, or a game file together with a keys
    // file. With one of the pair missing, the headline asks for that one. InputsReady and Idle
    // both appear among these rows because the choice rests on the inputs in either phase.
    const Row rows[] = {
        {"installing, a status line", InstallPhase::Installing, "Close again to stop.", "", "", "",
         "Close again to stop.", false, StatusIcon::None, "detail", false},
        // The close warning takes the step's words only: the bar, the percent and the time left
        // stay; what to do ends the subline.
        {"installing, the close warning", InstallPhase::Installing,
         "Closing stops the install (it goes on where it was when you press PLAY again). Close "
         "again to stop.",
         "", "", "", "Closing stops the install  -  0 %  -  about a minute left", false,
         StatusIcon::Spinner,
         "(it goes on where it was when you press PLAY again). Close again to stop.", true, true},
        // The warning comes from the close itself, not from a line that reads like it.
        {"installing, the warning's words without a close", InstallPhase::Installing,
         "Closing stops the install (it goes on where it was when you press PLAY again). Close "
         "again to stop.",
         "", "", "",
         "Closing stops the install (it goes on where it was when you press PLAY again). Close "
         "again to stop.",
         false, StatusIcon::None, "detail", false},
        {"installing, closed once, another line since", InstallPhase::Installing, "Backup made.",
         "", "", "", "Closing stops the install  -  0 %  -  about a minute left", false,
         StatusIcon::Spinner,
         "(it goes on where it was when you press PLAY again). Close again to stop.", true, true},
        {"failed after a close", InstallPhase::Failed, "", "", "", "", "It broke.", false,
         StatusIcon::Cross, "Try this.", false, true},
        {"preparing", InstallPhase::PreparingRuntime, "", "", "", "",
         "Getting the installer ready (a minute or two, once)...", true, StatusIcon::Spinner,
         "detail", false},
        {"searching", InstallPhase::FindingInputs, "ignored", "", "", "",
         "Looking for your game files and keys on this PC...", true, StatusIcon::Spinner,
         "Downloads, Desktop, Documents and emulator folders.", false},
        {"installing", InstallPhase::Installing, "", "", "", "",
         "Starting  -  0 %  -  about a minute left", true, StatusIcon::Spinner, "detail", true},
        {"failed", InstallPhase::Failed, "", "", "", "", "It broke.", false, StatusIcon::Cross,
         "Try this.", false},
        {"ready with a dump", InstallPhase::InputsReady, "", "", "", "D:/dump",
         "Ready: press INSTALL.", true, StatusIcon::CheckMark, kFromYourConsole, false},
        {"ready with game and keys", InstallPhase::Idle, "", "g.gpa", "prod.keys", "",
         "Ready: press INSTALL.", true, StatusIcon::CheckMark, kFromYourConsole, false},
        {"no keys", InstallPhase::InputsReady, "", "g.gpa", "", "",
         "Choose your console's prod.keys.", false, StatusIcon::Cross, kFromYourConsole, false},
        {"no game file", InstallPhase::Idle, "", "", "prod.keys", "",
         "Choose your Vorrin game file (.gpa, .gpz or .crd).", false, StatusIcon::Cross,
         kFromYourConsole, false},
        // A row's refusal (no chooser here) is said, not hidden under what to choose.
        {"a refusal while choosing", InstallPhase::InputsReady, "No file chooser can be opened.",
         "", "", "", "No file chooser can be opened.", false, StatusIcon::Cross, kFromYourConsole,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        state->page = MenuPage::Install;
        state->install_phase = row.phase;
        state->status_text = row.status;
        // Held at false for all rows, so a status line shown as the headline is expected in the
        // problem colour, while the phases' own good headlines must stay good regardless.
        state->status_ok = false;
        state->close_requested = row.close_requested;
        state->game_file = row.game_file;
        state->keys_file = row.keys_file;
        state->dump_folder = row.dump_folder;
        // Detail, error and hint are filled in for every row, including those that must not show
        // them. The searching row, for example, has to give its own list of folders although
        // "detail" is there, and only the failed rows may show the error and the hint.
        state->install_detail = "detail";
        state->install_error = "It broke.";
        state->install_hint = "Try this.";
        StatusBlockContent c = content();
        EXPECT_EQ(c.headline, row.headline);
        EXPECT_EQ(is_good(c), row.good);
        EXPECT_EQ(c.icon, row.icon);
        EXPECT_EQ(c.subline, row.subline);
        EXPECT_EQ(c.bar, row.bar);
    }
}

// Checks both ends of the progress estimate, then the length limit of the headline and what a
// close request does to it.
TEST_F(StatusBlock, InstallBarAtNoneAndAllDone) {
    state->page = MenuPage::Install;
    state->install_phase = InstallPhase::Installing;
    // Two steps of 600 seconds each make 1200 in total. Asked at tick 1000, the very moment the
    // first step starts, nothing has elapsed: the fraction is 0 and 1200 / 60 gives 20 minutes.
    state->install_steps = {{"a", "Unpacking", 600, InstallStep::Status::Running},
                            {"b", "Building", 600, InstallStep::Status::Pending}};
    state->current_step = 0;
    state->step_start_ticks = 1000;
    StatusBlockContent c = content(1000);
    EXPECT_TRUE(c.bar);
    EXPECT_EQ(c.fraction, 0);
    EXPECT_EQ(c.minutes_left, 20);
    EXPECT_EQ(c.headline, "Unpacking  -  0 %  -  about 20 minutes left");

    // With both steps ended the fraction is exactly 1 and no minutes remain, but the headline
    // still says "about a minute left": the wording does not go below one minute. The step's name
    // comes from current_step, hence "Building".
    state->install_steps[0].status = InstallStep::Status::Ended;
    state->install_steps[1].status = InstallStep::Status::Ended;
    state->current_step = 1;
    c = content(5000);
    EXPECT_EQ(c.fraction, 1);
    EXPECT_EQ(c.minutes_left, 0);
    EXPECT_EQ(c.headline, "Building  -  100 %  -  about a minute left");

    // A step name far too long is cut with the whole line at 159 bytes.
    state->install_steps[1].title = std::string(400, 'x');
    // The name alone overruns the limit, so the percent and the time left are lost with the rest
    // of it. The close request below shows the opposite case, where a short lead leaves room for
    // them.
    EXPECT_EQ(content(5000).headline, std::string(159, 'x'));

    // After a close request the warning takes the step's words, whatever their length; the
    // bar, the percent and the time left stay, and they are what a narrow window keeps.
    state->close_requested = true;
    c = content(5000);
    EXPECT_EQ(c.headline, "Closing stops the install  -  100 %  -  about a minute left");
    // headline_keep is a byte count taken from the end of the headline. Here the tail from the
    // first separator on is 34 bytes of the 59, so the 25 bytes of "Closing stops the install" are
    // what may be shortened.
    EXPECT_EQ(c.headline_keep, std::string_view("  -  100 %  -  about a minute left").size());
    EXPECT_TRUE(c.bar);
    EXPECT_EQ(c.fraction, 1);
    EXPECT_EQ(c.icon, StatusIcon::Spinner);
}

// Covers the pages whose block is only text: a status line replaces the page's own headline and
// takes its colour from status_ok, while the subline stays as it was.
TEST_F(StatusBlock, OtherPages) {
    struct Row {
        MenuPage page;
        const char* status;
        bool ok;
        bool save;
        const char* controller;
        std::string headline;
        bool good;
        std::string subline;
    };
    // The expected path is put together with the system's separator, so the same row holds on
    // Windows and on Linux.
    const std::string saves_sub = std::string("Backups go to build") + kPathSeparator +
                                  "saves. Restoring or importing backs up your current save first.";
    const std::string avatar_sub =
        "The resident's look, name, voice and personality become the imported Pimlet's. Your "
        "save is backed up first.";
    // The More page has no headline of its own and shows where the build folder is, so this text
    // depends on the temporary tree and can't be a literal.
    const std::string more_sub = platform::path_to_utf8(join_path(tree.port, "build"));
    const Row rows[] = {
        {MenuPage::Settings, "", true, false, "", "", true,
         "Saved to graphics.ini as you change it. The game reads it when it starts."},
        {MenuPage::Settings, "Could not write graphics.ini.", false, false, "",
         "Could not write graphics.ini.", false,
         "Saved to graphics.ini as you change it. The game reads it when it starts."},
        {MenuPage::Saves, "", true, true, "", "Your island, saved 2026-01-05 21:30.", true,
         saves_sub},
        {MenuPage::Saves, "", true, false, "", "No save yet: the game starts a new island.", true,
         saves_sub},
        {MenuPage::Saves, "Backup made.", true, true, "", "Backup made.", true, saves_sub},
        {MenuPage::Controls, "", true, false, "Pad", "Controller ready.", true,
         "Change any button or key in the game: F1, then Controls."},
        {MenuPage::Controls, "", true, false, "", "Plug in a controller at any time.", true,
         "Change any button or key in the game: F1, then Controls."},
        {MenuPage::More, "", true, false, "", "", true, more_sub},
        {MenuPage::AvatarTarget, "", true, false, "", "Which resident does Bramble replace?", true,
         avatar_sub},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.page << " " << row.headline);
        state->page = row.page;
        state->status_text = row.status;
        state->status_ok = row.ok;
        // A size other than zero is what says there is a save; 1234 has no further meaning. The
        // date is cleared together with it, so a row without a save can't inherit the date of the
        // row before.
        state->save_bytes = row.save ? 1234 : 0;
        state->save_date_text = row.save ? "2026-01-05 21:30" : "";
        state->controller_name = row.controller;
        // Set for every page, although only the AvatarTarget headline is expected to use the name.
        state->pimlet_name = "Bramble";
        StatusBlockContent c = content();
        EXPECT_EQ(c.headline, row.headline);
        EXPECT_EQ(is_good(c), row.good);
        // These pages have no icon even when the status is a failure, as in the row where
        // graphics.ini could not be written; there the colour alone tells.
        EXPECT_EQ(c.icon, StatusIcon::None);
        EXPECT_FALSE(c.bar);
        EXPECT_EQ(c.subline, row.subline);
    }
}

// The home page, one row per headline and subline rule; the first rule that matches wins.
TEST_F(StatusBlock, HomePage) {
    // The defaults describe an empty folder with nothing installed, so a row names only what
    // differs. Designated initializers must follow the order of declaration, so a new field has to
    // go where the rows can still list theirs in order. The icon defaults to the cross, which
    // means that only good rows have to give one.
    struct Row {
        const char* name;
        bool running = false;
        const char* launch_error = "";
        uint32_t exit_code = 0;
        bool built = false;
        bool usable_folder = false;
        const char* ini_game = "";
        const char* status = "";
        bool scripts = false;
        bool unfinished = false;
        int32_t focused = 0;
        // Minus one means no session yet. Zero is a real session of less than a minute and must be
        // shown as "0 min."
        int32_t minutes = -1;
        bool save = false;
        // Null leaves graphics.ini without a resolution line, and the subline is then expected to
        // say 1080p.
        const char* scale = nullptr;
        std::string headline;
        StatusIcon icon = StatusIcon::Cross;
        std::string subline;
    };
    const std::string not_built_sub =
        "It builds the game on this PC from your own game files and keys: about 40 minutes, once.";
    const std::string nothing_sub =
        "Press PLAY and download Vorrin PC Setup.exe from the release page.";
    // The separator is the byte 0x7F between spaces, not a printable character. The space after it
    // also ends the hex escape; a hex digit in that place would be read as part of it.
    const std::string dot = " \x7F ";
    // Ends in a separator because each row adds its own resolution text. It holds "New island", so
    // the row with a save spells out its whole subline instead.
    const std::string ready_sub = "Quintor Tessel" + dot + "Sunmere" + dot + "New island" + dot;
    const std::string folder_text = platform::path_to_utf8(tree.root / "my dump");
    // Texts that name folders write them as this system does: "exefs/" on Linux.
    const std::string parts = std::string("exefs") + kPathSeparator + " and romfs" + kPathSeparator;
    std::vector<Row> rows;
    auto add = [&](Row r) { rows.push_back(r); };
    // A launch error and an exit code are set as well, to show that a running game hides both.
    add({.name = "running",
         .running = true,
         .launch_error = "x",
         .exit_code = 4,
         .built = true,
         .usable_folder = true,
         .headline = "Vorrin is running...",
         .icon = StatusIcon::Spinner,
         .subline = ready_sub + "1080p"});
    // The launch error comes before the exit code 4 that is also set, and the headline adds the
    // full stop after the error text.
    add({.name = "launch error",
         .launch_error = "Windows error 2",
         .exit_code = 4,
         .built = true,
         .usable_folder = true,
         .headline = "The game did not start: Windows error 2.",
         .subline = "the verdict"});
    // The code is written as eight hex digits, the form in which Windows error codes are usually
    // looked up.
    add({.name = "exit code",
         .exit_code = 0xC0000005u,
         .built = true,
         .usable_folder = true,
         .headline = "The game closed with an error (0xC0000005).",
         .subline = "the verdict"});
    add({.name = "ready, no session",
         .built = true,
         .usable_folder = true,
         .headline = "Game ready.",
         .icon = StatusIcon::CheckMark,
         .subline = ready_sub + "1080p"});
    // A scale of 2.0 is named "4K", since twice 1080 lines is 2160. A scale such as 1.5 has no
    // name of that kind and is shown as "1.5x" in the next row.
    add({.name = "ready after a session",
         .built = true,
         .usable_folder = true,
         .minutes = 0,
         .save = true,
         .scale = "2.0",
         .headline = "Game ready. Last session: 0 min.",
         .icon = StatusIcon::CheckMark,
         .subline = "Quintor Tessel" + dot + "Sunmere" + dot + "Island saved 2026-01-05 21:30" +
                    dot + "4K"});
    add({.name = "ready, other scale",
         .built = true,
         .usable_folder = true,
         .minutes = 12,
         .scale = "1.5",
         .headline = "Game ready. Last session: 12 min.",
         .icon = StatusIcon::CheckMark,
         .subline = ready_sub + "1.5x"});
    // With the GAME row focused, the subline gives way to the path of the game folder; the
    // headline does not change.
    add({.name = "ready, GAME row focused",
         .built = true,
         .usable_folder = true,
         .focused = 1,
         .headline = "Game ready.",
         .icon = StatusIcon::CheckMark,
         .subline = folder_text});
    // A line an action leaves on the home page is not hidden by the steady headline.
    add({.name = "installed, then the home page",
         .built = true,
         .usable_folder = true,
         .status = "Installed. Press PLAY.",
         .headline = "Installed. Press PLAY.",
         .icon = StatusIcon::CheckMark,
         .subline = ready_sub + "1080p"});
    // The line in the launcher's ini is what makes this a wrong folder rather than none chosen:
    // without it, and with the same folder absent on disk, the headline asks for a folder instead.
    add({.name = "folder not usable",
         .built = true,
         .ini_game = "D:/x",
         .headline = "That folder is not Vorrin (" + parts + ").",
         .subline = "Needs your own dump of the game: " + parts + " in one folder"});
    // The path shown is the state's game_folder, not the "D:/x" of the ini line.
    add({.name = "folder not usable, GAME row focused",
         .built = true,
         .ini_game = "D:/x",
         .focused = 1,
         .headline = "That folder is not Vorrin (" + parts + ").",
         .subline = folder_text});
    add({.name = "no folder chosen",
         .built = true,
         .headline = "Choose the game folder.",
         .subline = "Needs your own dump of the game: " + parts + " in one folder"});
    // The status text takes the headline here too, but the game is not ready, so the icon stays a
    // cross. The same kind of line over a ready game gets a check mark.
    add({.name = "status",
         .status = "Backup made.",
         .scripts = true,
         .headline = "Backup made.",
         .subline = not_built_sub});
    add({.name = "install unfinished",
         .scripts = true,
         .unfinished = true,
         .headline = "The install is not finished: press PLAY to go on.",
         .subline = not_built_sub});
    // A build step stopped halfway leaves the game's files; the installer's record still says
    // unfinished, and that wins over them.
    add({.name = "built, install unfinished",
         .built = true,
         .usable_folder = true,
         .scripts = true,
         .unfinished = true,
         .headline = "The install is not finished: press PLAY to go on.",
         .subline = not_built_sub});
    add({.name = "built, install unfinished, a status line",
         .built = true,
         .usable_folder = true,
         .status = "Backup made.",
         .scripts = true,
         .unfinished = true,
         .headline = "Backup made.",
         .subline = not_built_sub});
    add({.name = "not installed",
         .scripts = true,
         .headline = "Not installed yet: press PLAY to install.",
         .subline = not_built_sub});
    // Neither a build nor the install script is there, so pressing PLAY has nothing to install
    // from. Row 1 is focused to show that the folder path does not replace this subline.
    add({.name = "not the game",
         .focused = 1,
         .headline = "This folder is not the game, only a part its installer downloads.",
         .subline = nothing_sub});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ec;
        // Files of the row before would change the outcome: a leftover build or state.json would
        // turn "not installed" into something else. The error code overload keeps a failed removal
        // from throwing.
        fs::remove_all(tree.root, ec);
        fs::create_directories(tree.work);
        state = std::make_unique<LauncherState>();
        state->page = MenuPage::Home;
        // A value other than zero stands for a running game; no process is started.
        state->game_process = platform::ProcessRecord::not_owning(row.running ? 1 : 0);
        state->launch_error = row.launch_error;
        state->last_exit_code = row.exit_code;
        // Given to every row, but expected only after a launch error or a bad exit code.
        state->exit_verdict = "the verdict";
        if (row.built) make_build();
        // Set whether or not the folder exists. Only make_game_folder on the next line makes it
        // usable.
        state->game_folder = tree.root / "my dump";
        if (row.usable_folder) make_game_folder();
        if (*row.ini_game) state->launcher_ini.lines = {std::string("game = ") + row.ini_game};
        state->status_text = row.status;
        // The script's presence is what separates a folder that can install the game from one that
        // can't; its content is empty because nothing runs it.
        if (row.scripts) TestTree::write(tree.port / "scripts" / "install.py", "");
        if (row.unfinished) TestTree::write(tree.build / "state.json", "{}");
        // Called once the row's files and ini line are in place, and before the focus is set on
        // the rows it has built.
        rebuild_rows(*state);
        state->focused_row = row.focused;
        state->last_session_minutes = row.minutes;
        state->save_bytes = row.save ? 1 : 0;
        state->save_date_text = row.save ? "2026-01-05 21:30" : "";
        if (row.scale)
            state->graphics_ini.lines = {"[video]", std::string("resolution_scale = ") + row.scale};
        StatusBlockContent c = content();
        EXPECT_EQ(c.headline, row.headline);
        // On this page the colour follows the icon: spinner and check mark are good, the cross is
        // not. The rows therefore need no column for it.
        EXPECT_EQ(is_good(c), row.icon == StatusIcon::Spinner || row.icon == StatusIcon::CheckMark);
        EXPECT_EQ(c.icon, row.icon);
        EXPECT_EQ(c.subline, row.subline);
        EXPECT_FALSE(c.bar);
    }
}

// The shapes need no font: the cross at its place in the problem colour, the bar's track and
// fill at their widths, and the subline's separator dots.
TEST_F(StatusBlock, DrawsIconAndBarInPlace) {
    SoftwareCanvas canvas{1600, 900};
    ASSERT_TRUE(canvas.ok());
    state->renderer = canvas.renderer();
    state->draw_renderer = canvas.renderer();
    state->page = MenuPage::Install;
    state->install_phase = InstallPhase::Installing;
    // Two steps of equal length with one ended put the fraction at one half.
    state->install_steps = {{"a", "Unpacking", 100, InstallStep::Status::Ended},
                            {"b", "Building", 100, InstallStep::Status::Pending}};
    // Past the end of the two steps, so none of them counts as the current one. The fill is
    // expected at exactly half whatever SDL_GetTicks returns.
    state->current_step = 5;
    lay_out_frame(*state, 1600, 900);  // the frame's layout, which the drawing reads
    canvas.clear(0, 0, 0);
    draw_status_block(*state, status_block_content(*state, SDL_GetTicks()));
    canvas.read();
    // Track top 693, height 14.4 from x 136, width 945; the fill covers half of it.
    canvas.expect_pixels({{300, 700, {250, 178, 76, 255}},
                          {900, 700, {46, 46, 46, 255}},
                          {1100, 700, {0, 0, 0, 255}},
                          {300, 690, {0, 0, 0, 255}}},
                         4);

    state->install_phase = InstallPhase::Failed;
    state->install_error = "x";
    // The layout is kept from the first drawing, but the picture must be wiped: the bar's old
    // pixels would still be at (300, 700), where the failed phase has to leave black.
    canvas.clear(0, 0, 0);
    draw_status_block(*state, status_block_content(*state, SDL_GetTicks()));
    canvas.read();
    // The cross from (101.5, 766.7), size 17.8: its middle is problem-coloured.
    canvas.expect_pixels({{110, 776, {255, 128, 107, 255}}, {300, 700, {0, 0, 0, 255}}}, 8);
}

}  // namespace

// The close warning is seen whole at every 16:9 size, with the test font and with the system
// font the launcher falls back to: neither part is cut to "...".
TEST_F(StatusBlock, TheCloseWarningFitsAt16By9) {
    // Nothing is drawn on this canvas; it is there for its renderer, which the glyph atlases need
    // for their textures. Its size does not matter.
    SoftwareCanvas canvas{16, 16};
    ASSERT_TRUE(canvas.ok());
    std::vector<std::filesystem::path> fonts = {test_file("font.ttf")};
    for (const auto& system_font : platform::system_font_candidates())
        fonts.push_back(system_font);
    const StatusBlockContent c = [&] {
        state->page = MenuPage::Install;
        state->install_phase = InstallPhase::Installing;
        state->close_requested = true;
        // The text comes from the same function that sets the warning for the launcher, so a
        // longer wording is measured here without changing the test.
        set_close_warning_status(*state);
        return status_block_content(*state, 0);
    }();
    for (const auto& file : fonts) {
        Font font;
        // The candidates are places where a system font may be, and not every machine has them
        // all, so one that does not load is passed over.
        if (!load_font(font, {file})) continue;
        for (float H : {540.0f, 756.0f, 900.0f, 1440.0f, 2160.0f}) {
            SCOPED_TRACE(testing::Message() << file << " at height " << H);
            const float W = H * 16 / 9;
            // The sizes and widths are shares of the window. At height 900 the width is 1600, the
            // headline is 29.7 high with 960 to fit in, and the subline is 23.76 high with 992.
            const float e = 0.033f * H;
            const GlyphAtlas* headline = atlas_for_size(font, canvas.renderer(), e);
            const GlyphAtlas* subline = atlas_for_size(font, canvas.renderer(), 0.8f * e);
            ASSERT_NE(headline, nullptr);
            ASSERT_NE(subline, nullptr);
            // text_fit gives back the text unchanged when it fits, so equality means that nothing
            // was cut.
            EXPECT_EQ(text_fit(headline, c.headline, 0.6f * W), c.headline);
            EXPECT_EQ(text_fit(subline, c.subline, 0.62f * W), c.subline);
        }
        // Each size asked for above has left an atlas with its own texture. They are destroyed
        // here, while the canvas's renderer still exists and before the next font is loaded.
        for (auto& [size, atlas] : font.atlases)
            SDL_DestroyTexture(atlas.texture);
    }
}
