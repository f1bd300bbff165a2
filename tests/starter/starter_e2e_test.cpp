// The built starters run as a user runs them, in a temporary installation tree, with a stand-in
// launcher that records how it was started.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "platform/fs.h"
#include "platform/text.h"
#include "starter/starter_config.h"
#include "starter/starter_text.h"
#include "support/system.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using test_support::build_file;
using test_support::ScopedEnv;
using test_support::TempFolder;

struct Record {
    std::string cwd;
    std::string cmdline;  // Windows only
    std::vector<std::string> args;
};

std::string utf8(const fs::path& path) {
    return platform::path_to_utf8(path);
}

// The launcher path in double quotes, as the starter's command line begins.
std::string quoted_launcher(const fs::path& work) {
    std::string text = "\"";
    text += utf8(work / "VorrinLauncher.exe");
    text += '"';
    return text;
}

// One installation: the starter at the top of <top>, stand-in launchers where a case puts them.
class Installation {
  public:
    // The copy keeps the built file's name. copy_file throws when the target exists, so each
    // installation needs a top folder that holds no starter yet.
    Installation(fs::path top, const char* starter_cmake_path) : top_(std::move(top)) {
        fs::create_directories(top_);
        fs::path source = build_file(starter_cmake_path);
        starter_ = top_ / source.filename();
        fs::copy_file(source, starter_);
    }

    const fs::path& top() const { return top_; }
    const fs::path& starter() const { return starter_; }
    fs::path operator/(const std::string& relative) const {
        return top_ / platform::utf8_to_path(relative);
    }

    // A stand-in launcher in <build>/work; returns that work folder.
    fs::path place_launcher(const fs::path& build) const {
        fs::path work = build / "work";
        fs::create_directories(work);
        fs::copy_file(build_file(VORRIN_STAND_IN_LAUNCHER), work / "VorrinLauncher.exe");
        return work;
    }

    void write_location(const std::string& bytes) const {
        // Binary mode keeps the bytes as the case gives them; in text mode Windows would turn each
        // "\n" into "\r\n" and change what the line-end cases test.
        std::ofstream(top_ / "build_location.txt", std::ios::binary) << bytes;
    }

  private:
    fs::path top_;
    fs::path starter_;
};

std::optional<Record> wait_record(const fs::path& work) {
    fs::path file = work / "launcher_record.txt";
    if (!test_support::wait_for_file(file, std::chrono::seconds(30))) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    Record record;
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 matches at the start of the line and nowhere else, so a folder or
        // argument that contains "arg " further in is not mistaken for a key.
        if (line.rfind("cwd ", 0) == 0) record.cwd = line.substr(4);
        if (line.rfind("cmdline ", 0) == 0) record.cmdline = line.substr(8);
        if (line.rfind("arg ", 0) == 0) record.args.push_back(line.substr(4));
    }
    return record;
}

// Asks the file system whether both are the same folder, because the recorded path may be spelled
// differently from the expected one, for example through a symbolic link. An error, such as a
// folder that does not exist, counts as not the same.
bool same_folder(const std::string& recorded, const fs::path& expected) {
    std::error_code ec;
    return fs::equivalent(platform::utf8_to_path(recorded), expected, ec);
}

class StarterRun : public ::testing::Test {
  protected:
    TempFolder tree{"starter"};
};

TEST_F(StarterRun, BuildLocationCases) {
    using namespace std::string_literals;
    const std::string sep(1, static_cast<char>(starter::kSeparator));
    // Build folders of an installation: beside the starter (the fallback) and elsewhere.
    enum Place { Fallback, Other, Second, AppData, Empty, Refused };
    // Relative to the top of an installation. Refused has no entry, so places.at(Refused) would
    // throw; the loop below has to leave a refused row before it looks up the expected folder.
    const std::map<Place, std::string> places = {
        {Fallback, "build"},
        {Other, "Vorrin PC \xC3\x84" + sep + "build"},  // "Ä", UTF-8 in the file
        {Second, "second" + sep + "build"},
        {AppData, "appdata" + sep + "Vorrin" + sep + "build"},
        {Empty, "empty" + sep + "build"},
    };
    // The location is a function because the absolute folders differ per row and are known once
    // that row's installation exists.
    struct Row {
        const char* name;
        // build_location.txt from the installation's folders; none: no file
        std::function<std::optional<std::string>(const std::map<Place, std::string>&)> location;
        std::vector<Place> launchers;
        Place expected;  // the build folder whose launcher starts; Refused: none, and said
    };
    using Folders = const std::map<Place, std::string>&;
    // Each row puts a launcher into Fallback, even where another one is expected. A starter that
    // wrongly falls back therefore leaves a record there instead of merely failing to start
    // something.
    const Row rows[] = {
        {"BOM, quotes and CRLF",
         [](Folders f) { return "\xEF\xBB\xBF\"" + f.at(Other) + "\"\r\n"; },
         {Other, Fallback},
         Other},
        {"environment variable",
         [&](Folders) { return "%LOCALAPPDATA%" + sep + "Vorrin" + sep + "build\r\n"; },
         {AppData, Fallback},
         AppData},
        {"build folder without the launcher",
         [](Folders f) { return f.at(Empty); },
         {Fallback},
         Fallback},
        {"extra lines",
         [](Folders f) { return f.at(Other) + "\r\n" + f.at(Second) + "\r\n"; },
         {Other, Second, Fallback},
         Other},
        {"empty first line",
         [](Folders f) { return "\r\n" + f.at(Second) + "\r\n"; },
         {Second, Fallback},
         Fallback},
        {"no build_location.txt",
         [](Folders) { return std::nullopt; },
         {Other, Fallback},
         Fallback},
        // A line that names no usable folder is said: the launcher beside the starter may be
        // another installation's.
        {"5000 bytes, no line end",
         [](Folders) { return std::string(5000, 'a'); },
         {Fallback},
         Refused},
        {"a folder of 300 characters",
         [&](Folders f) { return f.at(Second) + sep + std::string(300, 'b') + "\r\n"; },
         {Fallback},
         Refused},
        {"NUL bytes",
         [](Folders f) { return f.at(Other) + "\0\0junk\r\n"s; },
         {Other, Fallback},
         Other},
        {"unmatched quote",
         [](Folders f) { return "\"" + f.at(Other) + "\r\n"; },
         {Other, Fallback},
         Other},
        {"unknown variable",
         [&](Folders) { return "%VORRIN_NO_SUCH_VARIABLE%" + sep + "build"; },
         {Fallback},
         Fallback},
    };

    // The "unknown variable" row relies on this name having no value, whatever environment the
    // tests were started from.
    ScopedEnv unknown("VORRIN_NO_SUCH_VARIABLE", std::nullopt);
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The index gives each row its own folder, so a record left by an earlier row cannot
        // satisfy or spoil a later one.
        Installation install(tree / ("case " + std::to_string(index++)), VORRIN_PLAY_EXE);
        std::map<Place, std::string> absolute;
        for (const auto& [place, relative] : places) {
            absolute[place] = utf8(install / relative);
        }
        // Has to be set before the starter runs, as the starter expands it. It makes
        // "%LOCALAPPDATA%/Vorrin/build" the same folder as the AppData place of this row's
        // installation.
        ScopedEnv appdata("LOCALAPPDATA", utf8(install / "appdata"));
        // Needed in each row, not just in the one that names it: it is also the folder the starter
        // is run from.
        fs::create_directories(install / places.at(Empty));
        for (Place place : row.launchers)
            install.place_launcher(install / places.at(place));
        // nullopt leaves the file out altogether, which is a different case from a file whose
        // first line is empty.
        if (auto location = row.location(absolute)) install.write_location(*location);

        // Started from another folder than its own, as a shortcut does.
        auto run = test_support::run_program(install.starter(), {}, install / places.at(Empty));
        ASSERT_TRUE(run.finished);
        if (row.expected == Refused) {
            EXPECT_EQ(run.exit_code, 1);
            if (!test_support::on_windows()) {
                starter::Text<char, starter::kMessageCap> message;
                starter::unusable_location_message(message);
                EXPECT_EQ(run.err, std::string(message.c_str()) + "\n");
            }
            // A refused location must not lead to the launcher beside the starter, which is there
            // and could have been started.
            for (Place place : row.launchers) {
                EXPECT_FALSE(
                    platform::exists(install / places.at(place) / "work" / "launcher_record.txt"));
            }
            continue;
        }
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");

        fs::path work = install / places.at(row.expected) / "work";
        auto record = wait_record(work);
        ASSERT_TRUE(record) << "the launcher in " << utf8(work) << " did not start";
        // The starter was run from the Empty place, so this holds only if it sets the launcher's
        // current folder itself.
        EXPECT_TRUE(same_folder(record->cwd, work)) << record->cwd;
        EXPECT_EQ(record->args, std::vector<std::string>{"--play"});
        if (test_support::on_windows()) {
            // The parsed arguments cannot show the quotes around the program path; the raw command
            // line does.
            EXPECT_EQ(record->cmdline, quoted_launcher(work) + " --play");
        }
        // The expected launcher has reported by now, and no second one may have started beside it.
        // In "extra lines" that means no record in Second or in Fallback.
        for (Place place : row.launchers) {
            fs::path other_work = install / places.at(place) / "work";
            if (place != row.expected) {
                EXPECT_FALSE(platform::exists(other_work / "launcher_record.txt"))
                    << utf8(other_work);
            }
        }
    }
}

// Folders of names that are not ASCII, about 200 characters long (far more bytes than that in
// UTF-8): within the limits, which count characters. The starter beside them and the one that
// build_location.txt names are found; the fallback beside the starter is not taken instead.
TEST_F(StarterRun, LongFoldersOfNonAsciiNamesAreNotTooLong) {
    // Each added name has 6 characters in 12 bytes, 7 and 13 with its separator. From an ASCII
    // root of 40 bytes, 23 names are added: 339 bytes, but just 201 characters.
    auto long_folder = [&](const fs::path& from) {
        fs::path folder = from;
        while (platform::path_to_utf8(folder).size() < 330)
            folder /= platform::utf8_to_path("\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6");
        return folder;
    };
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named by build_location.txt" : "beside the starter");
        Installation install(long_folder(tree.path() / (named ? "n" : "b")), VORRIN_PLAY_EXE);
        // Keeps the premise of the test true: if the path were short in bytes as well, the run
        // could not tell a limit in characters from one in bytes.
        ASSERT_GT(utf8(install.starter()).size(), 260u);  // bytes
        // Placed in both rounds. In the named round it is the wrong choice, and its missing record
        // shows that the starter did not give up on the long folder and fall back.
        const fs::path fallback_work = install.place_launcher(install / "build");
        fs::path expected = fallback_work;
        if (named) {
            const fs::path build = long_folder(tree.path() / "other") / "build";
            expected = install.place_launcher(build);
            install.write_location(utf8(build) + "\r\n");
        }
        auto run = test_support::run_program(install.starter(), {}, install.top());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        auto record = wait_record(expected);
        ASSERT_TRUE(record) << "the launcher in " << utf8(expected) << " did not start";
        if (named) {
            EXPECT_FALSE(platform::exists(fallback_work / "launcher_record.txt"));
        }
    }
}

TEST_F(StarterRun, StartPassesNoArgument) {
    Installation install(tree.path(), VORRIN_START_EXE);
    fs::path work = install.place_launcher(install / "build");
    auto run = test_support::run_program(install.starter(), {}, install.top());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0);
    auto record = wait_record(work);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->args.empty());
    if (test_support::on_windows()) {
        // The line must end at the closing quote, with no space left over where an argument would
        // go.
        EXPECT_EQ(record->cmdline, quoted_launcher(work));
    }
}

TEST_F(StarterRun, ReturnsWhileTheLauncherRuns) {
    Installation install(tree.path(), VORRIN_PLAY_EXE);
    fs::path work = install.place_launcher(install / "build");
    fs::path release = install / "release";
    ScopedEnv hold("VORRIN_STAND_IN_HOLD", utf8(release));

    // The stand-in stays until released and then ends with 42: the starter must be done first,
    // with its own code.
    auto run =
        test_support::run_program(install.starter(), {}, install.top(), std::chrono::seconds(20));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0);
    // Waiting for the record comes first: without it, the missing launcher_ended.txt below could
    // just mean that the launcher had not started yet.
    ASSERT_TRUE(wait_record(work));
    EXPECT_FALSE(platform::exists(work / "launcher_ended.txt"));
    std::ofstream(release) << "go";
    EXPECT_TRUE(test_support::wait_for_file(work / "launcher_ended.txt", std::chrono::seconds(30)));
}

TEST_F(StarterRun, MissingLauncherEndsWithOne) {
    Installation install(tree.path(), VORRIN_PLAY_EXE);
    // The folder "nowhere" is never created and no launcher is placed beside the starter either,
    // so both places come up empty. The message is then the one for a missing launcher, not the
    // one for an unusable location.
    install.write_location(utf8(install / "nowhere") + "\r\n");
    auto run = test_support::run_program(install.starter(), {}, install.top());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1);
    if (!test_support::on_windows()) {
        starter::Text<char, starter::kMessageCap> message;
        starter::missing_launcher_message(message, VORRIN_RELEASE_PAGE);
        EXPECT_EQ(run.err, std::string(message.c_str()) + "\n");
    }
}

TEST_F(StarterRun, LauncherThatCannotStartEndsWithOne) {
    Installation install(tree.path(), VORRIN_START_EXE);
    fs::path work = install / "build" / "work";
    fs::create_directories(work);
    std::ofstream(work / "VorrinLauncher.exe") << "not a program\n";
    // With the execute right in place, the start fails because of the file's content. Without it,
    // POSIX would report a permission error instead of the expected number 8.
    fs::permissions(work / "VorrinLauncher.exe", fs::perms::owner_all);
    auto run = test_support::run_program(install.starter(), {}, install.top());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1);
    if (!test_support::on_windows()) {
        EXPECT_EQ(run.err, "Windows could not start " + utf8(work / "VorrinLauncher.exe") +
                               " (error 8).\n");  // ENOEXEC
    }
}

}  // namespace
