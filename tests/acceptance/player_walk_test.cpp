// One installation tree walked in order as a player meets it: the first start, an install from
// the menu that is stopped, the unattended install, the home page in its states, game runs and
// their verdicts, the saves, the controllers file, a room code, a shortcut and both starters.
// The built launcher runs where a player runs it (its pictures, printed lines and files are
// checked); what its window would show in between is read from a launcher state on the same
// tree, driven through its rows. Only the choosers and the editor are recorded, not shown.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "draw/font.h"
#include "draw/render_fixture.h"
#include "game/launch.h"
#include "install/pipeline.h"
#include "menu/chooser_recorder.h"
#include "menu/controllers.h"
#include "menu/outcome.h"
#include "menu/refresh.h"
#include "menu/status_block.h"
#include "platform/fs.h"
#include "platform/local_time.h"
#include "saves/backups.h"
#include "shell/input.h"
#include "support/elf_image.h"
#include "support/menu_rows.h"
#include "support/shell_link_read.h"
#include "support/system.h"
#include "support/trash.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using test_support::ProgramRun;
using test_support::ScopedEnv;

// 5 January 2026, 21:30:07 UTC; the in-process clock runs from here, one minute a step.
constexpr int64_t kMoment = 1767648607;

const Rgba kGoodPixel{204, 230, 117, 255};
const Rgba kProblemPixel{255, 128, 107, 255};
const Rgba kGreyPixel{204, 209, 219, 255};

std::string utf8(const fs::path& path) {
    return platform::path_to_utf8(path);
}

std::string read_bytes(const fs::path& file) {
    return platform::read_file(file).value_or("<unreadable " + utf8(file) + ">");
}

// A picture the launcher saved, read back as RGBA bytes.
class Picture {
  public:
    explicit Picture(const fs::path& bmp) {
        SDL_Surface* raw = SDL_LoadBMP(utf8(bmp).c_str());
        if (raw) {
            surface_ = SDL_ConvertSurface(raw, SDL_PIXELFORMAT_ABGR8888);
            SDL_DestroySurface(raw);
        }
    }
    ~Picture() {
        if (surface_) SDL_DestroySurface(surface_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool ok() const { return surface_ && surface_->w == 1600 && surface_->h == 900; }
    Rgba pixel(int x, int y) const {
        const auto* p = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
        return {p[0], p[1], p[2], 255};
    }
    int count(int x0, int y0, int x1, int y1, Rgba want) const {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                n += near(pixel(x, y), want, 40) ? 1 : 0;
        }
        return n;
    }
    // The rightmost column of the headline's line that holds its colour; -1 when none does.
    int headline_right(Rgba colour) const {
        for (int x = 1599; x >= 136; --x) {
            for (int y = 762; y < 796; ++y) {
                if (near(pixel(x, y), colour, 40)) return x;
            }
        }
        return -1;
    }

  private:
    SDL_Surface* surface_ = nullptr;
};

class Acceptance : public RecordedMenuTest {
  protected:
    void SetUp() override {
        RecordedMenuTest::SetUp();
        test_support::hold_desktop();
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window_ = SDL_CreateWindow("Vorrin", 640, 360, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        renderer_ = SDL_CreateRenderer(window_, SDL_SOFTWARE_RENDERER);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();

        fs::path built = test_support::build_file(VORRIN_LAUNCHER_EXE);
        launcher_ = tree.work / built.filename();
        fs::copy_file(built, launcher_);
        fs::create_directories(tree.work / "fonts");
        fs::copy_file(test_file("font.ttf"), tree.work / "fonts" / "launcher.ttf");
        ASSERT_TRUE(load_launcher_font(font_, paths().work_dir));
        restart();
    }

    void TearDown() override {
        if (state->game_process.running()) wait_for_game();
        test_support::end_processes_of(launcher_);
        platform::set_clock_for_tests(std::nullopt, std::nullopt);
        state.reset();
        font_ = Font();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        // Under Wine a file that a finished program held may stay locked a moment.
        test_support::wait_until(
            [&] {
                std::error_code ec;
                fs::remove_all(tree.root, ec);
                return !ec;
            },
            10s);
        RecordedMenuTest::TearDown();
    }

    // The launcher state as a window start-up leaves it: the two INI files and the refresh.
    void restart() {
        state = std::make_unique<LauncherState>();
        state->window = window_;
        state->graphics_ini.load(paths().graphics_ini);
        state->launcher_ini.load(paths().launcher_ini);
        refresh_state(*state);
    }

    std::vector<std::string> values() const {
        std::vector<std::string> out;
        for (const MenuRow& row : state->rows)
            out.push_back(row.value);
        return out;
    }

    // The player moves to the row with this action (and item) and presses it.
    void press(RowAction action, int32_t item = -1) {
        const int32_t row = test_support::row_of(*state, action, item);
        ASSERT_GE(row, 0) << "no row with action " << action << " on page " << state->page;
        state->focused_row = row;
        activate_row(*state);
    }

    StatusBlockContent status() const { return status_block_content(*state, SDL_GetTicks()); }

    ProgramRun launcher(const std::vector<std::string>& args) {
        ProgramRun run = test_support::run_program(launcher_, args, tree.root, 60s);
        // Wine's desktop, made again by programs starting at once, now and then makes SDL's
        // start fail: exit code 1 before anything is printed. That run is tried once more.
        if (test_support::on_windows() && run.exit_code == 1 && run.out.empty()) {
            std::fprintf(stderr, "exit code 1 with no output under Wine: trying once more\n");
            run = test_support::run_program(launcher_, args, tree.root, 60s);
        }
        return run;
    }

    // The launcher's home page picture, saved by the launcher itself.
    std::unique_ptr<Picture> shot(const std::string& name) {
        ProgramRun run = launcher({"--shot", name});
        EXPECT_EQ(run.out, "saved " + name + "\n") << run.err;
        EXPECT_EQ(run.exit_code, 0);
        auto picture = std::make_unique<Picture>(tree.root / name);
        EXPECT_TRUE(picture->ok()) << name;
        return picture;
    }

    // The picture shows this headline in its colour beside its icon, over a grey subline. The
    // headline's width is that of the text as the launcher's font sets it.
    void expect_home_picture(const Picture& picture, const std::string& headline, bool good,
                             const char* what) {
        SCOPED_TRACE(what);
        if (!picture.ok()) return;
        Rgba colour = good ? kGoodPixel : kProblemPixel;
        EXPECT_GE(picture.count(95, 760, 126, 791, colour), 10) << "no icon in the headline colour";
        EXPECT_GE(picture.count(136, 762, 1100, 796, colour), 150) << "no headline";
        EXPECT_EQ(picture.count(136, 762, 1100, 796, good ? kProblemPixel : kGoodPixel), 0);
        EXPECT_GE(picture.count(136, 810, 1100, 842, kGreyPixel), 100) << "no subline";
        const GlyphAtlas* atlas = atlas_for_size(font_, renderer_, 0.033f * 900);
        ASSERT_NE(atlas, nullptr);
        float width = text_width(atlas, text_fit(atlas, headline, 0.6f * 1600));
        EXPECT_NEAR(picture.headline_right(colour), 136 + width, 8) << headline;
    }

    void expect_home(const std::string& headline, bool good, StatusIcon icon,
                     const std::string& subline) {
        StatusBlockContent c = status();
        EXPECT_EQ(c.headline, headline);
        EXPECT_EQ(c.colour.r, (good ? kGood : kProblem).r);
        EXPECT_EQ(c.icon, icon);
        EXPECT_EQ(c.subline, subline);
        EXPECT_FALSE(c.bar);
    }

    // Polls the game as the frame loop does, at most 30 s.
    bool wait_for_game() {
        auto until = std::chrono::steady_clock::now() + 30s;
        while (state->game_process.running() && std::chrono::steady_clock::now() < until) {
            apply_outcome(*state, on_game_exit(*state));
            if (state->game_process.running()) SDL_Delay(5);
        }
        return !state->game_process.running();
    }

    void set_clock(int64_t minutes_after) {
        platform::set_clock_for_tests(kMoment + 60 * minutes_after, 0);
    }

    fs::path logs() const { return tree.build / "logs"; }
    fs::path scripts() const { return tree.port / "scripts"; }
    fs::path python() const { return tree.port / "deps" / "python" / "python.exe"; }
    fs::path dump() const { return tree.root / "My Vorrin dump"; }

    // The four bullets of a ready home page.
    static std::string ready_subline(const std::string& save) {
        const std::string dot = " \x7f ";
        return "Quintor Tessel" + dot + "Sunmere" + dot + save + dot + "1080p";
    }

  public:
    // The steps of the walk, in order.
    void first_start();
    void install_from_the_menu();
    void auto_install();
    void game_folder_states();
    void play_runs();
    void saves();
    void controllers_file();
    void room_code();
    void shortcut();
    void starters();

  protected:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    Font font_;
    fs::path launcher_;
    ScopedEnv no_control_{"FAKE_GAME_CONTROL", std::nullopt};
    ScopedEnv no_hitch_{"VESK_HITCH", std::nullopt};
    ScopedEnv no_test_exit_{"LAUNCHER_TEST_EXIT", std::nullopt};
};

const char kNotPartOfIt[] = "This folder is not the game, only a part its installer downloads.";
const char kReleasePage[] = "Press PLAY and download Vorrin PC Setup.exe from the release page.";
const char kBuildsOnThisPc[] =
    "It builds the game on this PC from your own game files and keys: about 40 minutes, once.";
// The dump's two folders, written as this system writes folders.
const std::string kDumpParts =
    std::string("exefs") + kPathSeparator + " and romfs" + kPathSeparator;
const std::string kNeedsDump = "Needs your own dump of the game: " + kDumpParts + " in one folder";

// [SECTION] The first start, before and after the installation's own files are there.

void Acceptance::first_start() {
    auto picture = shot("first.bmp");
    expect_home_picture(*picture, kNotPartOfIt, false, "nothing at all");
    if (picture->ok()) {
        EXPECT_TRUE(near(picture->pixel(0, 0), {3, 12, 20, 255}, 4));  // the gradient's corner
    }
    restart();
    expect_home(kNotPartOfIt, false, StatusIcon::Cross, kReleasePage);
    EXPECT_EQ(state->rows.at(1).value, "Not installed");

    // What a setup program puts beside the launcher: the scripts, their version, the
    // installer's Python (here the stand-in, answering from the scenario beside each script).
    TestTree::write(scripts() / "find_inputs.py", "# stand-in\n");
    TestTree::write(scripts() / "install.py", "# stand-in\n");
    TestTree::write(tree.port / "version.txt", "1.0.3\r\n");
    fs::create_directories(python().parent_path());
    fs::copy_file(platform::utf8_to_path(FAKE_PYTHON_EXE), python());
    TestTree::write(dump() / "exefs" / "main.elf",
                    test_support::elf_image({{1, test_support::kVersion104Size}}));
    TestTree::write(dump() / "romfs" / "Pack" / "Field.pack", "field");

    picture = shot("not_installed.bmp");
    expect_home_picture(*picture, "Not installed yet: press PLAY to install.", false, "scripts");
    restart();
    expect_home("Not installed yet: press PLAY to install.", false, StatusIcon::Cross,
                kBuildsOnThisPc);
}

const char kFound[] =
    R"({"best": {"base": "D:/Downloads/vorrin.gpa", "prod_keys": "D:/Downloads/prod.keys", )"
    R"("firmware": "D:/Firmware"}})";
const char kPlan[] =
    R"(##vesk {"ev":"plan","steps":[{"id":"check","title":"Checking your files","est_s":600},)"
    R"({"id":"build","title":"Building the game","est_s":1800}]})";
const std::string kImportCheckCall = "-c\timport zstandard, PIL, Crypto, lz4\n";
const char kFromYourConsole[] =
    "From your own Tessel. The game is built on this PC: about 40 minutes, once.";

// [SECTION] PLAY before anything is built: the install page, stopped half-way.

void Acceptance::install_from_the_menu() {
    TestTree::write(scripts() / "find_inputs.scenario", std::string("out ") + kFound + "\n");
    std::string scenario;
    for (const std::string& line :
         {"file build/state.json {\"step\": \"check\"}"s, "out Checking your files"s,
          "out "s + kPlan, R"(out ##vesk {"ev":"step","id":"check","state":"start"})"s,
          R"(out ##vesk {"ev":"progress","done":1,"total":2})"s,
          "wait-file " + utf8(tree.root / "never")}) {
        scenario += line + "\n";
    }
    TestTree::write(scripts() / "install.scenario", scenario);
    restart();
    press(RowAction::Play);  // PLAY: the installer's Python works, so the search starts at once
    ASSERT_EQ(state->page, MenuPage::Install);
    ASSERT_EQ(state->install_phase, InstallPhase::FindingInputs) << state->install_error;
    EXPECT_EQ(labels(), (std::vector<std::string>{"GETTING READY", "BACK"}));
    StatusBlockContent c = status();
    EXPECT_EQ(c.headline, "Looking for your game files and keys on this PC...");
    EXPECT_EQ(c.icon, StatusIcon::Spinner);
    EXPECT_EQ(c.subline, "Downloads, Desktop, Documents and emulator folders.");

    ASSERT_TRUE(test_support::wait_until(
        [&] {
            apply_outcome(*state, step_installer_child(*state));
            return state->install_phase != InstallPhase::FindingInputs;
        },
        30s));
    ASSERT_EQ(state->install_phase, InstallPhase::InputsReady) << state->install_error;
    // The player adds the update the search did not find.
    press(RowAction::ChooseUpdateFile);
    ASSERT_EQ(shown().back().kind, ChooserKind::UpdateFile);
    answer("D:/Downloads/vorrin-update-1.0.4.gpz");
    EXPECT_EQ(values(),
              (std::vector<std::string>{"Found: vorrin.gpa", "Chosen: vorrin-update-1.0.4.gpz",
                                        "Found: prod.keys", "Choose...", "About 40 minutes", ""}));
    c = status();
    EXPECT_EQ(c.headline, "Ready: press INSTALL.");
    EXPECT_EQ(c.icon, StatusIcon::CheckMark);
    EXPECT_EQ(c.subline, kFromYourConsole);

    press(RowAction::Install);  // INSTALL
    ASSERT_EQ(state->install_phase, InstallPhase::Installing) << state->install_error;
    ASSERT_TRUE(test_support::wait_until(
        [&] {
            apply_outcome(*state, step_installer_child(*state));
            return state->step_total == 2 || state->install_phase != InstallPhase::Installing;
        },
        30s));
    EXPECT_EQ(labels(), std::vector<std::string>{"STOP THE INSTALL"});
    EXPECT_EQ(value(0), "You can go on later");
    c = status();
    // The first step (600 s of 2400) half done: 12 %, and 35 minutes left.
    EXPECT_EQ(c.headline, "Checking your files  -  12 %  -  about 35 minutes left");
    EXPECT_TRUE(c.bar);
    EXPECT_EQ(c.subline, "Checking your files");
    EXPECT_EQ(read_bytes(python().parent_path() / "fake_python_calls.txt"),
              kImportCheckCall + "-u\t" + utf8(scripts() / "find_inputs.py") + "\t--json\n" +
                  "-u\t" + utf8(scripts() / "install.py") +
                  "\t--no-gui\t--progress-json\t--base\tD:/Downloads/vorrin.gpa\t--update\t"
                  "D:/Downloads/vorrin-update-1.0.4.gpz\t--keys\tD:/Downloads/prod.keys\t"
                  "--firmware\tD:/Firmware\n");

    // A close of the window only warns while the install runs.
    SDL_Event close{};
    close.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    handle_event(*state, close);
    EXPECT_FALSE(state->quit_requested);
    EXPECT_TRUE(state->installer_child.running());
    c = status();
    // The warning takes the step's words; the bar, the percent and the time left stay, and
    // what to do ends the subline.
    EXPECT_TRUE(c.headline.starts_with("Closing stops the install  -  ")) << c.headline;
    EXPECT_TRUE(c.headline.ends_with(" left")) << c.headline;
    EXPECT_EQ(c.subline,
              "(it goes on where it was when you press PLAY again). Close again to stop.");
    EXPECT_EQ(c.colour.r, kProblem.r);
    EXPECT_TRUE(c.bar);

    press(RowAction::StopInstall);
    EXPECT_EQ(value(0), "Press again");
    EXPECT_TRUE(state->installer_child.running());
    press(RowAction::StopInstall);
    EXPECT_FALSE(state->installer_child.running());
    EXPECT_EQ(state->page, MenuPage::Home);
    EXPECT_EQ(state->install_phase, InstallPhase::Idle);
    expect_home("The install stopped. Press PLAY to go on where it was.", false, StatusIcon::Cross,
                kBuildsOnThisPc);

    // The next start finds the install begun and not finished.
    const char* unfinished = "The install is not finished: press PLAY to go on.";
    auto picture = shot("unfinished.bmp");
    expect_home_picture(*picture, unfinished, false, "unfinished");
    restart();
    expect_home(unfinished, false, StatusIcon::Cross, kBuildsOnThisPc);
}

// [SECTION] --auto-install: one attempt that fails, then one that goes on and finishes.

void Acceptance::auto_install() {
    TestTree::write(scripts() / "find_inputs.scenario", std::string("out ") + kFound + "\n");
    const std::string plan = kPlan;
    struct Attempt {
        const char* name;
        std::vector<std::string> lines;  // printed by install.py, each echoed
        std::string actions;             // what else the script does
        int exit_code;
        std::string last_line;
    };
    const Attempt attempts[] = {
        {"out of space",
         {"Checking free space", plan, R"(##vesk {"ev":"step","id":"check","state":"start"})",
          R"(##vesk {"ev":"error","msg":"There is not enough free space on this drive.",)"
          R"("hint":"Free 20 GB and press PLAY again."})",
          R"(##vesk {"ev":"step","id":"check","state":"fail"})"},
         "file build/state.json {\"step\": \"check\"}\nexit 1\n",
         1,
         "FAILED: There is not enough free space on this drive. Free 20 GB and press PLAY again."},
        {"resumed",
         {"Going on where the last install stopped", plan,
          R"(##vesk {"ev":"step","id":"build","state":"start"})",
          R"(##vesk {"ev":"progress","done":1,"total":2})",
          R"(##vesk {"ev":"step","id":"build","state":"ok"})",
          R"(##vesk {"ev":"done","ok":true,"msg":"Installed"})"},
         std::string("copy build/work/vorrin_native.exe ") + FAKE_GAME_EXE +
             "\nfile build/work/vorrin_game.dll dll\n"
             "file build/install_state.json {\"version\": \"1.0.3\"}\n"
             "remove build/state.json\n",
         0,
         "INSTALLED"},
    };
    // Both files already hold what the install from the menu left.
    std::string calls = read_bytes(python().parent_path() / "fake_python_calls.txt");
    std::string install_log = read_bytes(logs() / "launcher_install.log");
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.name);
        std::string scenario;
        std::string printed;
        for (const std::string& line : attempt.lines) {
            scenario += "out " + line + "\n";
            printed += line + "\n";
        }
        // The script's own actions come after its lines (an exit ends it).
        TestTree::write(scripts() / "install.scenario", scenario + attempt.actions);

        ProgramRun run = launcher({"--auto-install", utf8(dump())});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.out, printed + attempt.last_line + "\n") << run.err;
        EXPECT_EQ(run.exit_code, attempt.exit_code);

        // The interpreter: the import check, the search, the install with the dump given (not
        // the game file found) and the firmware found.
        calls += kImportCheckCall + "-u\t" + utf8(scripts() / "find_inputs.py") + "\t--json\n" +
                 "-u\t" + utf8(scripts() / "install.py") + "\t--no-gui\t--progress-json\t--dump\t" +
                 utf8(dump()) + "\t--firmware\tD:/Firmware\n";
        EXPECT_EQ(read_bytes(python().parent_path() / "fake_python_calls.txt"), calls);
        // Every child's raw output, appended.
        install_log += kFound + "\n"s + printed;
        EXPECT_EQ(read_bytes(logs() / "launcher_install.log"), install_log);
        if (attempt.exit_code != 0) {
            EXPECT_TRUE(platform::is_file(tree.build / "state.json"));
            EXPECT_FALSE(platform::exists(paths().native_exe));
        }
    }
    EXPECT_EQ(read_bytes(paths().native_exe), read_bytes(platform::utf8_to_path(FAKE_GAME_EXE)));
    EXPECT_EQ(read_bytes(tree.work / "vorrin_game.dll"), "dll");
    EXPECT_EQ(read_bytes(tree.build / "install_state.json"), "{\"version\": \"1.0.3\"}");
    EXPECT_FALSE(platform::exists(tree.build / "state.json"));
}

// [SECTION] The home page once built: no game folder, a wrong one, the dump.

void Acceptance::game_folder_states() {
    struct Choice {
        const char* name;
        std::optional<fs::path> chosen;  // none: as installed, no folder chosen yet
        std::string headline;
        bool good;
        StatusIcon icon;
        std::string subline;
        std::string game_value;
    };
    const fs::path downloads = tree.root / "Downloads";
    fs::create_directories(downloads / "romfs");
    const Choice choices[] = {
        {"installed", std::nullopt, "Choose the game folder.", false, StatusIcon::Cross, kNeedsDump,
         "Choose..."},
        {"a wrong folder", downloads, "That folder is not Vorrin (" + kDumpParts + ").", false,
         StatusIcon::Cross, kNeedsDump, "Wrong folder"},
        {"the dump", dump(), "Game ready.", true, StatusIcon::CheckMark,
         ready_subline("New island"), "1.0.4"},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.name);
        if (choice.chosen) {
            // GAME opens the folder chooser at the current game folder; the answer is kept.
            shown().clear();
            press(RowAction::ChooseGameFolder);
            ASSERT_EQ(shown().size(), 1u);
            EXPECT_EQ(shown()[0].kind, ChooserKind::GameFolder);
            EXPECT_TRUE(shown()[0].folder);
            EXPECT_EQ(shown()[0].default_location, utf8(state->game_folder));
            answer(utf8(*choice.chosen).c_str());
            EXPECT_EQ(read_bytes(paths().launcher_ini), "game = " + utf8(*choice.chosen) + "\r\n");
            EXPECT_FALSE(state->game_process.running());  // GAME only chooses
        }
        auto picture = shot(std::string(choice.name) + ".bmp");
        expect_home_picture(*picture, choice.headline, choice.good, choice.name);
        restart();
        expect_home(choice.headline, choice.good, choice.icon, choice.subline);
        EXPECT_EQ(state->rows.at(0).value, "");
        EXPECT_EQ(state->rows.at(1).value, choice.game_value);
    }
}

// [SECTION] PLAY: the game's end in one line, each run with its own log.

void Acceptance::play_runs() {
    struct Run {
        const char* control;  // the stand-in game's script
        uint32_t code;
        std::string log_name;
        std::string log;
        std::string verdict;
    };
    const Run runs[] = {
        {"check\nout island loaded\nsave Map.sav map 1\nsave Pimlet.sav pimlet 1\n"
         "save Player.sav player 1\nexit 0\n",
         0, "play_20260105_213007.log", "environment as agreed\nisland loaded\n", ""},
        {"out loading the island\nexit 1\n", 1, "play_20260105_213107.log", "loading the island\n",
         "It could not start, or Task Manager or an antivirus ended it (log: see MORE)."},
        {"out HOST EXCEPTION in main thread at (game.dll + 0x1f3a)\nexit 4\n", 4,
         "play_20260105_213207.log", "HOST EXCEPTION in main thread at (game.dll + 0x1f3a)\n",
         "The game crashed in game.dll. Please report it with its log (see MORE)."},
        // The memory shortage wins over the unreadable file of the same line.
        {"out romfs: cannot open Pack/Field.pack (out of memory)\nexit 1\n", 1,
         "play_20260105_213307.log", "romfs: cannot open Pack/Field.pack (out of memory)\n",
         "Not enough memory: close other programs or enlarge Windows' page file."},
    };
    int64_t minute = 0;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.log_name);
        set_clock(minute++);
        TestTree::write(tree.work / "fake_game_control.txt", run.control);
        press(RowAction::Play);  // PLAY
        ASSERT_TRUE(state->game_process.running()) << state->launch_error;
        EXPECT_EQ(state->rows.at(0).value, "Running");
        expect_home("Vorrin is running...", true, StatusIcon::Spinner,
                    ready_subline(state->save_bytes ? "Island saved " + state->save_date_text
                                                    : "New island"));
        EXPECT_TRUE(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN);
        ASSERT_TRUE(wait_for_game());
        EXPECT_FALSE(SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN);
        EXPECT_EQ(state->last_exit_code, run.code);
        EXPECT_EQ(state->exit_verdict, run.verdict);
        EXPECT_EQ(state->last_session_minutes, 0);
        EXPECT_EQ(state->game_log_path, logs() / run.log_name);
        EXPECT_EQ(read_bytes(logs() / run.log_name), run.log);
        if (run.code == 0) {
            // The game saved: the home page says when, after the refresh of the run's end.
            const auto moment = fs::file_time_type::clock::now() +
                                (std::chrono::system_clock::from_time_t(kMoment) -
                                 std::chrono::system_clock::now());
            for (const char* name : {"Map.sav", "Pimlet.sav", "Player.sav"})
                fs::last_write_time(paths().userdata_dir / "save" / name, moment);
            refresh_state(*state);
            expect_home("Game ready. Last session: 0 min.", true, StatusIcon::CheckMark,
                        ready_subline("Island saved Jan 05, 21:30"));
            EXPECT_EQ(state->rows.at(3).value, "Saved Jan 05, 21:30");
        } else {
            char headline[64];
            std::snprintf(headline, sizeof headline, "The game closed with an error (0x%08X).",
                          run.code);
            expect_home(headline, false, StatusIcon::Cross, run.verdict);
        }
    }
    // The crash as the launcher's own picture shows it at start-up.
    {
        ScopedEnv crashed("LAUNCHER_TEST_EXIT", "4:" + utf8(logs() / runs[2].log_name));
        auto picture = shot("crashed.bmp");
        expect_home_picture(*picture, "The game closed with an error (0x00000004).", false,
                            "crashed");
    }

    // A game program that cannot be copied, with no copy left from before.
    fs::remove(paths().play_exe);
    fs::create_directories(paths().play_exe / "in the way");
    press(RowAction::Play);
    EXPECT_FALSE(state->game_process.running());
    expect_home("The game did not start: could not copy the game's exe.", false, StatusIcon::Cross,
                runs[3].verdict);
    fs::remove_all(paths().play_exe);
}

// [SECTION] The saves: a backup, a restore, a save from the console, avatars.

void Acceptance::saves() {
    const fs::path save = paths().userdata_dir / "save";
    press(RowAction::OpenSaves);  // SAVE DATA
    ASSERT_EQ(state->page, MenuPage::Saves);
    const std::string saves_subline =
        std::string("Backups go to build") + kPathSeparator +
        "saves. Restoring or importing backs up your current save first.";
    EXPECT_EQ(status().headline, "Your island, saved Jan 05, 21:30.");
    EXPECT_EQ(status().subline, saves_subline);

    set_clock(10);
    press(RowAction::BackUpNow);  // BACK UP NOW
    EXPECT_EQ(state->status_text, "Backup made.");
    EXPECT_TRUE(state->status_ok);
    const fs::path first_backup = paths().saves_dir / "backup_20260105_214007";
    EXPECT_EQ(state->backups, std::vector<fs::path>{first_backup});
    EXPECT_EQ(test_support::tree(first_backup), test_support::tree(paths().userdata_dir));
    EXPECT_EQ(state->rows.at(3).label, "BACKUP 1");
    EXPECT_EQ(state->rows.at(3).value, "Jan 05, 21:30  -  Restore");
    EXPECT_EQ(status().headline, "Backup made.");

    // The player plays on and the game saves again; then the backup is put back.
    go_back(*state);
    set_clock(11);
    TestTree::write(tree.work / "fake_game_control.txt", "save Map.sav map 2\nexit 0\n");
    press(RowAction::Play);
    ASSERT_TRUE(wait_for_game());
    ASSERT_EQ(read_bytes(save / "Map.sav"), "map 2");
    const auto before_restore = test_support::tree(paths().userdata_dir);

    test_support::test_trash(tree.folder);
    set_clock(12);
    press(RowAction::OpenSaves);         // SAVE DATA
    press(RowAction::RestoreBackup, 0);  // BACKUP 1
    EXPECT_EQ(state->rows.at(3).value, "Press again");
    EXPECT_EQ(read_bytes(save / "Map.sav"), "map 2");
    press(RowAction::RestoreBackup, 0);
    EXPECT_EQ(state->status_text, "Save restored. Your previous save is in the backups.");
    EXPECT_TRUE(state->status_ok);
    EXPECT_EQ(read_bytes(save / "Map.sav"), "map 1");
    const fs::path restore_backup = paths().saves_dir / "backup_20260105_214207_before_restore";
    EXPECT_EQ(state->backups, (std::vector<fs::path>{restore_backup, first_backup}));
    EXPECT_EQ(test_support::tree(restore_backup), before_restore);

    // The save from the console, two folders down in what the player copied over; imported by
    // the launcher started with --import.
    const fs::path pimlet_files = test_file("pimlet");
    const fs::path console = tree.root / "Console save" / "Vorrin";
    fs::create_directories(console / "save");
    for (const char* name : {"Map.sav", "Pimlet.sav", "Player.sav"})
        fs::copy_file(pimlet_files / "save" / name, console / "save" / name);
    const auto before_import = test_support::tree(paths().userdata_dir);
    ProgramRun run = launcher({"--import", utf8(tree.root / "Console save")});
    EXPECT_EQ(run.out, "Save imported. Your previous save is in the backups.\n") << run.err;
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(test_support::tree(save), test_support::tree(console / "save"));
    auto backup_of = [&](const std::string& kind) {
        std::vector<fs::path> found;
        for (const fs::path& b : list_backups(paths().saves_dir)) {
            std::string name = utf8(b.filename());
            // The kind may be followed by the backup's number within its second.
            if (name.find("_" + kind) != std::string::npos) found.push_back(b);
        }
        return found;
    };
    auto import_backups = backup_of("before_import");
    ASSERT_EQ(import_backups.size(), 1u);
    EXPECT_EQ(test_support::tree(import_backups[0]), before_import);

    // An avatar file into the resident of slot 5, by the launcher started with --import-pimlet.
    fs::copy(pimlet_files / "Pimlets", tree.root / "Pimlets");
    const auto before_pimlet = test_support::tree(paths().userdata_dir);
    run = launcher({"--import-pimlet", "Pimlets/Juniper.vkp", "5"});
    EXPECT_EQ(run.out, "Juniper replaced Sorrel. Your previous save is in the backups.\n")
        << run.err;
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_bytes(save / "Ugc" / "UgcFacePaint000.canvas.zs"),
              read_bytes(pimlet_files / "expected" / "canvas.zs"));
    EXPECT_EQ(read_bytes(save / "Ugc" / "UgcFacePaint000.ugctex.zs"),
              read_bytes(pimlet_files / "expected" / "ugctex.zs"));
    EXPECT_NE(read_bytes(save / "Pimlet.sav"), read_bytes(console / "save" / "Pimlet.sav"));
    auto pimlet_backups = backup_of("before_pimlet_import");
    ASSERT_EQ(pimlet_backups.size(), 1u);
    EXPECT_EQ(test_support::tree(pimlet_backups[0]), before_pimlet);

    // The same from the menu, with another avatar: the window lists the residents, Juniper
    // among them now, and the second press on one replaces it.
    refresh_state(*state);
    std::vector<std::string> backup_rows;
    for (size_t row = 3; row < state->rows.size(); ++row)
        backup_rows.push_back(state->rows[row].label);
    EXPECT_EQ(backup_rows,
              (std::vector<std::string>{"BACKUP 1", "BACKUP 2", "BACKUP 3", "BACKUP 4",
                                        "OPEN SAVE FOLDER", "OPEN BACKUPS FOLDER", "BACK"}));
    shown().clear();
    press(RowAction::ImportPimlet);  // IMPORT A PIMLET
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_STREQ(shown()[0].filter_name, "Pimlet files (.vkp)");
    answer(utf8(tree.root / "Pimlets" / "Tansy.vkp").c_str());
    ASSERT_EQ(state->page, MenuPage::AvatarTarget) << state->status_text;
    EXPECT_EQ(labels(), (std::vector<std::string>{"Bramble", "Clover", "Marigold", "Rowan",
                                                  "Juniper", "Pimlet 7", "BACK"}));
    EXPECT_EQ(status().headline, "Which resident does Tansy replace?");
    EXPECT_EQ(status().subline,
              "The resident's look, name, voice and personality become the imported Pimlet's. "
              "Your save is backed up first.");
    set_clock(13);
    press(RowAction::ReplaceResident, 3);
    EXPECT_EQ(value(3), "Press again to replace");
    press(RowAction::ReplaceResident, 3);
    EXPECT_EQ(state->status_text, "Tansy replaced Rowan. Your previous save is in the backups.");
    EXPECT_TRUE(state->status_ok);
    EXPECT_EQ(labels().at(3), "Tansy");
    EXPECT_TRUE(
        platform::is_directory(paths().saves_dir / "backup_20260105_214307_before_pimlet_import"));
    go_back(*state);
    EXPECT_EQ(state->page, MenuPage::Saves);
    go_back(*state);
}

// [SECTION] EDIT CONTROLLERS.INI: the template, once.

void Acceptance::controllers_file() {
    press(RowAction::OpenControls);  // CONTROLS
    ASSERT_EQ(state->page, MenuPage::Controls);
    EXPECT_EQ(labels(), (std::vector<std::string>{"CONTROLLER", "EDIT CONTROLLERS.INI", "BACK"}));
    EXPECT_EQ(value(0), "None connected");
    EXPECT_EQ(status().headline, "Plug in a controller at any time.");
    EXPECT_EQ(status().subline, "Change any button or key in the game: F1, then Controls.");
    edited().clear();
    press(RowAction::EditControllersIni);
    EXPECT_EQ(edited(), std::vector<fs::path>{paths().controllers_ini});
    EXPECT_EQ(read_bytes(paths().controllers_ini), controllers_template());

    // The player's own edits stay when the file is opened again.
    const std::string mine = "[general]\r\nlayout = labels\r\n";
    TestTree::write(paths().controllers_ini, mine);
    press(RowAction::EditControllersIni);
    EXPECT_EQ(edited().size(), 2u);
    EXPECT_EQ(read_bytes(paths().controllers_ini), mine);
    press(RowAction::Back);  // BACK
}

// [SECTION] A friend's room code from the clipboard.

void Acceptance::room_code() {
    press(RowAction::OpenSettings);  // SETTINGS
    ASSERT_EQ(state->page, MenuPage::Settings);
    ASSERT_EQ(labels().at(12), "ROOM CODE TO JOIN");
    EXPECT_EQ(value(12), "Copy a friend's code, then press");
    EXPECT_EQ(value(11), "Off");
    struct Paste {
        const char* clipboard;
        std::string status;
        bool ok;
        std::string file;  // graphics.ini afterwards
        std::string mode;  // LOCAL PLAY ONLINE
        std::string join;  // ROOM CODE TO JOIN
    };
    const Paste pastes[] = {
        {"12345 abc",
         "No room code on the clipboard: copy the 10-character code your friend sent "
         "(XXXXX-XXXXX).",
         false, "<none>", "Off", "Copy a friend's code, then press"},
        {"\xE2\x86\x92 xk4p2 9qd7m!",
         "Room code XK4P2-9QD7M saved: LOCAL PLAY ONLINE is set to Join. Start the game and "
         "open Local Play.",
         true, "online_join = XK4P2-9QD7M\r\nonline_mode = join\r\n", "Join a friend's code",
         "XK4P2-9QD7M  -  press to paste another"},
    };
    for (const Paste& paste : pastes) {
        SCOPED_TRACE(paste.clipboard);
        ASSERT_TRUE(SDL_SetClipboardText(paste.clipboard)) << SDL_GetError();
        press(RowAction::PasteRoomCode);
        EXPECT_EQ(state->status_text, paste.status);
        EXPECT_EQ(state->status_ok, paste.ok);
        EXPECT_EQ(platform::read_file(paths().graphics_ini).value_or("<none>"), paste.file);
        EXPECT_EQ(value(11), paste.mode);
        EXPECT_EQ(value(12), paste.join);
        StatusBlockContent c = status();
        EXPECT_EQ(c.headline, paste.status);
        EXPECT_EQ(c.colour.r, (paste.ok ? kGood : kProblem).r);
    }
    press(RowAction::Back);  // BACK
}

// [SECTION] The shortcut a setup program makes through the launcher.

void Acceptance::shortcut() {
    test_support::UserFolders folders(tree.root / "user", true);
    const std::string link = test_support::on_windows() ? "Vorrin.lnk" : "Vorrin.desktop";
    const test_support::LinkFields fields{utf8(tree.port / "VorrinPlay.exe"), utf8(tree.port),
                                          "Play Vorrin", utf8(tree.port / "VorrinPlay.exe")};
    ProgramRun run = launcher({"--shortcut", "@desktop", link, fields.target, fields.working_dir,
                               fields.description, fields.icon});
    EXPECT_EQ(run.out, "created " + join_path(utf8(folders.desktop), link) + "\n") << run.err;
    EXPECT_EQ(run.exit_code, 0);
    auto read = test_support::read_link(folders.desktop / link);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->target, fields.target);
    EXPECT_EQ(read->working_dir, fields.working_dir);
    EXPECT_EQ(read->description, fields.description);
    EXPECT_EQ(read->icon, fields.icon);
}

// [SECTION] The starters at the top of the installation.

void Acceptance::starters() {
    fs::path play = test_support::build_file(VORRIN_PLAY_EXE);
    fs::path start = test_support::build_file(VORRIN_START_EXE);
    fs::copy_file(play, tree.port / play.filename());
    fs::copy_file(start, tree.port / start.filename());
    play = tree.port / play.filename();
    start = tree.port / start.filename();
    TestTree::write(tree.port / "build_location.txt", utf8(tree.build) + "\r\n");

    // VorrinPlay: the launcher plays at once, and ends when the game ends well.
    TestTree::write(tree.work / "fake_game_control.txt", "check\nout started by VorrinPlay\n");
    auto logs_now = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(logs())) {
            names.push_back(utf8(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> logs_before = logs_now();
    ProgramRun run = test_support::run_program(play, {}, tree.port, 30s);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string new_log;
    EXPECT_TRUE(test_support::wait_until(
        [&] {
            for (const std::string& name : logs_now()) {
                if (std::find(logs_before.begin(), logs_before.end(), name) == logs_before.end() &&
                    read_bytes(logs() / name) == "environment as agreed\nstarted by VorrinPlay\n") {
                    new_log = name;
                }
            }
            return !new_log.empty();
        },
        30s))
        << "no new run log";
    EXPECT_TRUE(new_log.starts_with("play_") && new_log.ends_with(".log")) << new_log;
    EXPECT_TRUE(test_support::wait_until(
        [&] { return test_support::count_processes_of(launcher_) == 0; }, 30s))
        << "the launcher did not end after the game";

    // VorrinStart: the launcher's window, which stays until it is closed.
    run = test_support::run_program(start, {}, tree.port, 30s);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    ASSERT_TRUE(test_support::wait_for_process_of(launcher_, 30s));
    EXPECT_EQ(test_support::end_processes_of(launcher_), 1);
}

TEST_F(Acceptance, APlayerWalksEveryFlowInOneInstallation) {
    struct Step {
        const char* name;
        void (Acceptance::*run)();
    };
    const Step steps[] = {
        {"first start", &Acceptance::first_start},
        {"install from the menu", &Acceptance::install_from_the_menu},
        {"unattended install", &Acceptance::auto_install},
        {"game folder", &Acceptance::game_folder_states},
        {"play", &Acceptance::play_runs},
        {"saves", &Acceptance::saves},
        {"controllers file", &Acceptance::controllers_file},
        {"room code", &Acceptance::room_code},
        {"shortcut", &Acceptance::shortcut},
        {"starters", &Acceptance::starters},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        (this->*step.run)();
        // A later step stands on what this one left.
        if (HasFailure()) break;
    }
}

}  // namespace
