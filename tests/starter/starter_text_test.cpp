/*
 * Checks the starters' text handling on strings alone, without running a starter or touching the
 * file system. It follows the way a location takes: the bytes of build_location.txt are cut to a
 * first line and trimmed, variables are expanded through a lookup the test supplies, and folder
 * names are joined into the launcher's path and command line. The results land in Text buffers of
 * fixed capacity, so several tests fill these to the last character and check that longer input is
 * reported as not fitting. The messages shown to the user are built and checked in the same way.
 */
#include "starter/starter_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using starter::Char;
using starter::Text;
using NativeString = std::basic_string<Char>;

// ASCII test text in the starters' own character type.
NativeString native(const std::string& ascii) {
    // Copies unit by unit without decoding: where Char is wider than char, a UTF-8 sequence would
    // become several units, not one character.
    return NativeString(ascii.begin(), ascii.end());
}

// What the starter takes from build_location.txt when the file holds these bytes.
std::string location_from_file(const std::string& file) {
    // Zeroed, and filled with at most kLineCap - 1 bytes, so a NUL always follows the copied text.
    char line[starter::kLineCap] = {};
    size_t count = std::min(file.size(), starter::kLineCap - 1);  // what one read of fgets takes
    std::memcpy(line, file.data(), count);
    size_t size = starter::first_line(line, count);
    starter::Span text = starter::location_text(line, size);
    // Copied before line goes out of scope, as the span may point into it.
    return std::string(text.data, text.size);
}

TEST(StarterLocation, FirstLineTrimmed) {
    using namespace std::string_literals;
    struct Row {
        const char* name;
        // A std::string and not a const char*, so that the rows with NUL bytes keep what follows
        // the NUL; their literals need the s suffix for the same reason.
        std::string file;
        std::string location;
    };
    // The 1039 in the last two rows is kLineCap - 1, the most that location_from_file copies. A
    // new capacity needs new numbers here.
    const Row rows[] = {
        {"bare", "D:\\Games\\Vorrin\\build", "D:\\Games\\Vorrin\\build"},
        {"BOM, quotes, CRLF", "\xEF\xBB\xBF\"D:\\Games\\Vorrin\\build\"\r\n",
         "D:\\Games\\Vorrin\\build"},
        {"tabs and spaces", "\xEF\xBB\xBF \t\"D:\\Vorrin\" \t \r\n", "D:\\Vorrin"},
        {"inner spaces stay", "C:\\Program Files\\Vorrin PC\\build\n",
         "C:\\Program Files\\Vorrin PC\\build"},
        {"only the first line", "D:\\first\r\nD:\\second\r\n", "D:\\first"},
        {"an empty first line", "\r\nD:\\second\r\n", ""},
        {"LF only", "D:\\first\nD:\\second", "D:\\first"},
        {"empty file", "", ""},
        {"only a BOM", "\xEF\xBB\xBF", ""},
        {"only quotes and blanks", "\" \t\"\r\n", ""},
        {"unmatched opening quote", "\"D:\\Vorrin\r\n", "D:\\Vorrin"},
        {"unmatched closing quote", "D:\\Vorrin\"", "D:\\Vorrin"},
        {"inner quote stays", "D:\\Vor\"rin", "D:\\Vor\"rin"},
        {"a NUL byte ends the text", "D:\\Vorrin\0junk\r\nmore"s, "D:\\Vorrin"},
        {"a NUL byte first", "\0D:\\Vorrin"s, ""},
        // Only the file's first three bytes can be the mark.
        {"BOM later stays",
         " \xEF\xBB\xBF"
         "D:\\x",
         "\xEF\xBB\xBF"
         "D:\\x"},
        {"half a BOM stays",
         "\xEF\xBB"
         "D:\\x",
         "\xEF\xBB"
         "D:\\x"},
        {"environment reference", "%LOCALAPPDATA%\\Vorrin\\build\r\n",
         "%LOCALAPPDATA%\\Vorrin\\build"},
        {"5000 bytes, no line end", std::string(5000, 'a'), std::string(1039, 'a')},
        {"line end past the buffer", std::string(1200, 'b') + "\n", std::string(1039, 'b')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(location_from_file(row.file), row.location);
    }
}

TEST(StarterLocation, ExpandsVariablesAsWindowsDoes) {
    // EMPTY is set but has no text, which differs from a name that is not in the map: "a%EMPTY%b"
    // becomes "ab", while "%NO_SUCH_VARIABLE%" stays as written.
    const std::map<NativeString, NativeString> env = {
        {native("LOCALAPPDATA"), native("C:\\Users\\Ana\\AppData\\Local")},
        {native("EMPTY"), NativeString()},
        {native("LONG"), native(std::string(255, 'x'))},
    };
    // The name comes with a length because it is a piece of a longer text, not a string that ends
    // there. The returned pointer stays valid since env outlives the calls and does not change.
    auto lookup = [&](const Char* name, size_t length) -> const Char* {
        auto it = env.find(NativeString(name, length));
        return it == env.end() ? nullptr : it->second.c_str();
    };
    struct Row {
        const char* text;
        const char* expanded;  // nullptr: does not fit
    };
    // A percent sign without a known name between it and the next one is ordinary text: in "100%
    // and %LOCALAPPDATA" the pair encloses " and ", which is no variable. "%LONG%\\build" expands
    // to 255 + 6 = 261 characters, more than the buffer takes.
    const Row rows[] = {
        {"%LOCALAPPDATA%\\Vorrin\\build", "C:\\Users\\Ana\\AppData\\Local\\Vorrin\\build"},
        {"D:\\plain", "D:\\plain"},
        {"%NO_SUCH_VARIABLE%\\build", "%NO_SUCH_VARIABLE%\\build"},
        {"a%EMPTY%b", "ab"},
        {"%%", "%%"},
        {"100%", "100%"},
        {"100% and %LOCALAPPDATA", "100% and %LOCALAPPDATA"},
        {"%LOCALAPPDATA%%EMPTY%!", "C:\\Users\\Ana\\AppData\\Local!"},
        {"%LONG%\\build", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Text<Char, starter::kBuildCap> out;
        bool fits = starter::expand_variables(native(row.text).c_str(), out, lookup);
        if (row.expanded) {
            EXPECT_TRUE(fits);
            EXPECT_EQ(NativeString(out.c_str()), native(row.expanded));
        } else {
            // Just the result is checked; what a failed expansion leaves in out is not something
            // to rely on.
            EXPECT_FALSE(fits);
        }
    }
}

TEST(StarterPaths, WorkFolderLauncherAndCommandLine) {
    // The separator is a parameter of join_names, so both kinds are tested on each platform.
    for (Char sep : {static_cast<Char>('\\'), static_cast<Char>('/')}) {
        // Rewrites the backslashes of the literals to the separator of this round, so one set of
        // paths serves for both.
        auto s = [sep](std::string text) {
            for (char& c : text) {
                if (c == '\\') c = static_cast<char>(sep);
            }
            return native(text);
        };
        SCOPED_TRACE(static_cast<char>(sep));
        Text<Char, starter::kWorkCap> work;
        ASSERT_TRUE(starter::join_names(work, s("D:\\Games\\build").c_str(), sep, "work"));
        EXPECT_EQ(NativeString(work.c_str()), s("D:\\Games\\build\\work"));

        Text<Char, starter::kWorkCap> fallback;
        ASSERT_TRUE(
            starter::join_names(fallback, s("D:\\Vorrin PC").c_str(), sep, "build", "work"));
        EXPECT_EQ(NativeString(fallback.c_str()), s("D:\\Vorrin PC\\build\\work"));

        Text<Char, starter::kLauncherCap> launcher;
        ASSERT_TRUE(starter::join_names(launcher, fallback.c_str(), sep, "VorrinLauncher.exe"));
        EXPECT_EQ(NativeString(launcher.c_str()),
                  s("D:\\Vorrin PC\\build\\work\\VorrinLauncher.exe"));
    }

    // The path contains a space and has to come out in quotes. The argument text brings its own
    // leading space; the function adds none.
    Text<Char, starter::kCommandCap> play, start;
    starter::launcher_command_line(play, native("D:\\V PC\\VorrinLauncher.exe").c_str(),
                                   native(" --play").c_str());
    starter::launcher_command_line(start, native("D:\\V PC\\VorrinLauncher.exe").c_str(),
                                   native("").c_str());
    EXPECT_EQ(NativeString(play.c_str()), native("\"D:\\V PC\\VorrinLauncher.exe\" --play"));
    EXPECT_EQ(NativeString(start.c_str()), native("\"D:\\V PC\\VorrinLauncher.exe\""));
}

TEST(StarterPaths, LongestFoldersStillFit) {
    // The longest own folder and build folder the starter can hold give paths that fit.
    NativeString own(starter::kOwnPathCap - 1, static_cast<Char>('o'));
    // A capacity includes the terminating NUL, so capacity - 1 characters is the longest text a
    // buffer holds.
    NativeString build(starter::kBuildCap - 1, static_cast<Char>('b'));
    // Two chains share these capacities. The own folder grows by 11 characters for "build" and
    // "work" with their separators, the build folder by 5 for "work"; the launcher's name then
    // adds 19 to either. Raising kOwnPathCap or kBuildCap may therefore mean raising kWorkCap and
    // kLauncherCap too.
    Text<Char, starter::kWorkCap> fallback, work;
    Text<Char, starter::kLauncherCap> launcher_a, launcher_b;
    EXPECT_TRUE(starter::join_names(fallback, own.c_str(), starter::kSeparator, "build", "work"));
    EXPECT_TRUE(starter::join_names(launcher_a, fallback.c_str(), starter::kSeparator,
                                    "VorrinLauncher.exe"));
    EXPECT_TRUE(starter::join_names(work, build.c_str(), starter::kSeparator, "work"));
    EXPECT_TRUE(
        starter::join_names(launcher_b, work.c_str(), starter::kSeparator, "VorrinLauncher.exe"));

    // A folder past that is refused, not cut.
    NativeString too_long(starter::kWorkCap, static_cast<Char>('x'));
    Text<Char, starter::kWorkCap> refused;
    EXPECT_FALSE(starter::join_names(refused, too_long.c_str(), starter::kSeparator, "work"));
}

// The limits count characters, not bytes: a folder of 200 characters with names that are not
// ASCII (more bytes than characters on POSIX) fits as it does on Windows; one character past a
// limit does not, whatever its bytes.
TEST(StarterPaths, LimitsCountCharacters) {
    auto count = [](const NativeString& text) {
        size_t n = 0;
        for (Char c : text)
            n += starter::starts_character(c) ? 1 : 0;
        return n;
    };
    // Three "ü" and a slash in turn. Where "ü" counts as one character, the loop stops after 199
    // rounds: 200 characters in 350 bytes.
    std::string folder = "/";
    for (int i = 0; count(native(folder)) < 200; ++i)
        folder += i % 4 == 3 ? "/" : "\xC3\xBC";  // "ü"
    NativeString text = native(folder);
    const size_t characters = count(text);
    Text<Char, starter::kLocationCap> location;
    location.add(text.c_str());
    EXPECT_TRUE(location.fits());
    EXPECT_EQ(location.characters(), characters);

    Text<Char, starter::kLocationCap> at_limit, past;
    NativeString full = native(std::string(starter::kLocationCap - 1, 'x'));
    at_limit.add(full.c_str());
    EXPECT_TRUE(at_limit.fits());
    past.add(full.c_str()).add(native("\xC3\xBC").c_str());
    EXPECT_FALSE(past.fits());
    // The character that did not fit is not counted.
    EXPECT_EQ(past.characters(), starter::kLocationCap - 1);
}

TEST(StarterPaths, OwnFolderIsCutAtTheLastSeparator) {
    Text<Char, starter::kOwnPathCap> own;
    own.add(native("D:\\Games\\Vorrin PC\\VorrinPlay.exe").c_str());
    own.cut_at_last(static_cast<Char>('\\'));
    // The separator goes as well, since join_names puts one in again.
    EXPECT_EQ(NativeString(own.c_str()), native("D:\\Games\\Vorrin PC"));

    Text<Char, starter::kOwnPathCap> bare;
    bare.add(native("VorrinPlay.exe").c_str());
    bare.cut_at_last(static_cast<Char>('\\'));
    // Without a separator there is nothing to cut at, and the text stays whole.
    EXPECT_EQ(NativeString(bare.c_str()), native("VorrinPlay.exe"));
}

TEST(StarterMessages, MissingLauncher) {
    const std::string begins =
        "The launcher (build\\work\\VorrinLauncher.exe) is not in this folder. Run "
        "Vorrin PC Setup.exe again (";
    const std::string ends = " and choose this folder.";
    for (const char* page : {"", "https://example.org/vorrin/releases"}) {
        SCOPED_TRACE(page);
        Text<Char, starter::kMessageCap> message;
        starter::missing_launcher_message(message, page);
        EXPECT_TRUE(message.fits());
        NativeString text(message.c_str());
        EXPECT_EQ(text.substr(0, begins.size()), native(begins));
        // Makes sure that the beginning and the end do not overlap, and that the subtraction below
        // cannot wrap around.
        ASSERT_GE(text.size(), begins.size() + ends.size());
        EXPECT_EQ(text.substr(text.size() - ends.size()), native(ends));
        if (*page) {
            EXPECT_NE(text.find(native(page)), NativeString::npos);
        }
    }
}

TEST(StarterMessages, StartFailed) {
    Text<Char, starter::kMessageCap> message;
    starter::start_failed_message(message, native("D:\\V\\build\\work\\VorrinLauncher.exe").c_str(),
                                  193);
    EXPECT_EQ(
        NativeString(message.c_str()),
        native("Windows could not start D:\\V\\build\\work\\VorrinLauncher.exe (error 193)."));

    // The ends of the 32-bit range: zero must still give one digit, and the largest value needs
    // ten.
    Text<Char, starter::kMessageCap> zero, largest;
    starter::start_failed_message(zero, native("x").c_str(), 0);
    starter::start_failed_message(largest, native("x").c_str(), 4294967295u);
    EXPECT_EQ(NativeString(zero.c_str()), native("Windows could not start x (error 0)."));
    EXPECT_EQ(NativeString(largest.c_str()),
              native("Windows could not start x (error 4294967295)."));

    // Even the longest launcher path leaves the whole message in its buffer.
    NativeString path(starter::kLauncherCap - 1, static_cast<Char>('p'));
    Text<Char, starter::kMessageCap> longest;
    starter::start_failed_message(longest, path.c_str(), 4294967295u);
    EXPECT_TRUE(longest.fits());
    // The tail is 20 characters long, ten of them digits; finding it whole shows that nothing was
    // cut off after the longest path.
    EXPECT_EQ(NativeString(longest.c_str()).substr(longest.size() - 20),
              native(" (error 4294967295)."));
}

}  // namespace
