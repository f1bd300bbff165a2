/*
 * Checks the sentence a player reads after the game has ended, worked out from the exit code and
 * the text of the log. The table feeds text straight to classify_exit_text and fixes both the
 * wording and which cause wins when several fit. The second test goes through real files, to show
 * that classify_exit looks at the end of the log alone and that a log which cannot be read counts
 * as empty.
 */
#include "game/exit_verdict.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/state.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

const char* kMemory = "Not enough memory: close other programs or enlarge Windows' page file.";
const char* kFile = "A game file could not be read (log: see MORE).";
// The verdict for exit code 1 when the log holds none of the known markers.
const char* kNoStart =
    "It could not start, or Task Manager or an antivirus ended it (log: see MORE).";
// The verdict for codes without a meaning of their own, such as 2, 3 or 0xC0000006, and for 0 when
// the log names no lack of memory.
const char* kInLog = "The reason is in its log: see MORE.";

// The rows fix an order of precedence. A lack of memory wins over the exit code, even over a HOST
// EXCEPTION or an access violation. The file markers count with code 1 but not with 3. With code 4
// the last HOST EXCEPTION line names the module, and the module's name decides between the
// driver's verdict and the game's, unless the log announces a change of renderer.
TEST(ExitVerdict, Table) {
    struct Row {
        uint32_t code;
        const char* log;
        const char* verdict;
    };
    const Row rows[] = {
        {1, "x: cannot map 0x1000\n", kMemory},
        {0, "region could not be committed", kMemory},
        {7, "cannot allocate 5 bytes", kMemory},
        {4, "HOST EXCEPTION (amd.dll + 0x1) (out of memory)", kMemory},
        {1, "cannot map", kNoStart},  // without the trailing space
        {1, "cannot open romfs/x.bin", kFile},
        {1, "short read on main", kFile},
        {1, "main is not an ELF", kFile},
        {1, "", kNoStart},
        {1, "Cannot open x", kNoStart},  // case-sensitive
        {4, "HOST EXCEPTION at (AMDVLK64.dll + 0x10)\n",
         "The graphics driver crashed (AMDVLK64.dll): please update it."},
        {4, "HOST EXCEPTION (nvoglv64.dll + 0x10)",
         "The graphics driver crashed (nvoglv64.dll): please update it."},
        {4, "HOST EXCEPTION (igxelpicd64.dll + 0x2)",
         "The graphics driver crashed (igxelpicd64.dll): please update it."},
        {4, "HOST EXCEPTION (OpenGL32.dll + 0x2)",
         "The graphics driver crashed (OpenGL32.dll): please update it."},
        {4, "HOST EXCEPTION (i + 0x2)",
         "The game crashed in i. Please report it with its log (see MORE)."},
        {4, "HOST EXCEPTION (game.dll + 0x10)",
         "The game crashed in game.dll. Please report it with its log (see MORE)."},
        // Only the last HOST EXCEPTION counts.
        {4, "HOST EXCEPTION (amdx.dll + 0x1)\nHOST EXCEPTION (game.dll + 0x2)",
         "The game crashed in game.dll. Please report it with its log (see MORE)."},
        // " + " before "(": no module.
        {4, "HOST EXCEPTION x + y (game.dll)",
         "The game crashed. Please report it with its log (see MORE)."},
        {4, "HOST EXCEPTION ) no open + x",
         "The game crashed. Please report it with its log (see MORE)."},
        // The module is on the exception's line, not in what the log says after it.
        {4, "HOST EXCEPTION at 0x7ff6\nrenderer (vulkan + opengl)\n",
         "The game crashed. Please report it with its log (see MORE)."},
        {4, "HOST EXCEPTION at 0x7ff6\r\n(game.dll + 0x10)",
         "The game crashed. Please report it with its log (see MORE)."},
        {4, "", "The game crashed. Please report it with its log (see MORE)."},
        {4, "HOST EXCEPTION (game.dll + 0x10)\nthe next start uses Vulkan",
         "The graphics driver crashed (game.dll): the next start uses the other renderer."},
        {4, "the next start uses OpenGL",
         "The graphics driver crashed (): the next start uses the other renderer."},
        {2, "", kInLog},
        {3, "cannot open x", kInLog},
        // Windows' exception codes say what they mean; the log, whatever else it holds, has
        // no reason for them but a lack of memory.
        {0xC0000005u, "",
         "The game crashed (access violation). Please report it with its log (see MORE)."},
        {0xC0000005u, "renderer: vulkan\n",
         "The game crashed (access violation). Please report it with its log (see MORE)."},
        {0xC0000005u, "cannot allocate 5 bytes", kMemory},
        {0xC0000409u, "",
         "The game crashed (stack overrun). Please report it with its log (see MORE)."},
        {0xC00000FDu, "",
         "The game crashed (stack overflow). Please report it with its log (see MORE)."},
        {0x80000003u, "",
         "The game stopped at a breakpoint. Please report it with its log (see MORE)."},
        {0x40010004u, "", "A debugger or the system ended it (log: see MORE)."},
        {0xC0000006u, "", kInLog},
        {0, "", kInLog},
    };
    for (const Row& row : rows) {
        // The code is printed in decimal, so a failure of 0xC0000005 shows as 3221225477.
        SCOPED_TRACE(testing::Message() << row.code << " " << row.log);
        EXPECT_EQ(classify_exit_text(row.log, row.code), row.verdict);
    }
}

// Puts the same marker just outside and just inside the part of the log that is read, so an error
// of one byte at the limit shows.
TEST(ExitVerdict, ReadsOnlyTheLogTail) {
    fs::path dir = test_support::unique_temp_path("vorrin_exit_verdict");
    fs::remove_all(dir);
    fs::create_directories(dir);
    LauncherState state;
    state.game_log_path = dir / "play_20260101_000000.log";

    // A marker before the last 1 MiB is not seen; one inside it is.
    {
        // The dots alone fill the tail, so the marker line ends right before it. The block closes
        // the stream, which puts the bytes on disk before the log is read.
        std::ofstream out(state.game_log_path, std::ios::binary);
        out << "cannot open x\n" << std::string(kLogTailBytes, '.');
    }
    EXPECT_EQ(classify_exit(state.game_log_path, 1), kNoStart);
    {
        std::ofstream out(state.game_log_path, std::ios::binary);
        // The marker has 13 characters, so the file is exactly one tail long and the marker starts
        // at its first byte.
        out << "cannot open x" << std::string(kLogTailBytes - 13, '.');
    }
    EXPECT_EQ(read_log_tail(state.game_log_path).size(), kLogTailBytes);
    EXPECT_EQ(classify_exit(state.game_log_path, 1), kFile);

    // Missing log, or a folder in its place: an empty tail.
    state.game_log_path = dir / "missing.log";
    // With an empty tail the exit code alone decides: 4 is still a crash, and 1 below is a game
    // that did not start.
    EXPECT_EQ(classify_exit(state.game_log_path, 4),
              "The game crashed. Please report it with its log (see MORE).");
    state.game_log_path = dir;
    EXPECT_EQ(read_log_tail(dir), "");
    EXPECT_EQ(classify_exit(state.game_log_path, 1), kNoStart);
    fs::remove_all(dir);
}

}  // namespace
