// The unpacked package's VorrinStart starts the launcher beside it: the starter ends at once with
// 0 and the launcher it started runs (its window, on the dummy video driver) until ended here.
//   start_check <VorrinStart> <build/work/VorrinLauncher.exe>   (CMake paths)
#include <chrono>
#include <cstdio>

#include "support/system.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: start_check <starter> <launcher>\n");
        return 2;
    }
    std::filesystem::path starter = test_support::build_file(argv[1]);
    std::filesystem::path launcher = test_support::build_file(argv[2]);
    test_support::hold_desktop();
    // A launcher left by an earlier, interrupted run would pass the check on its own.
    test_support::end_processes_of(launcher);

    test_support::ProgramRun run =
        test_support::run_program(starter, {}, starter.parent_path(), std::chrono::seconds(30));
    if (!run.finished || run.exit_code != 0) {
        std::fprintf(stderr, "the starter ended with %d (finished: %d): %s%s\n", run.exit_code,
                     run.finished ? 1 : 0, run.out.c_str(), run.err.c_str());
        return 1;
    }
    bool started = test_support::wait_for_process_of(launcher, std::chrono::seconds(30));
    int ended = test_support::end_processes_of(launcher);
    if (!started || ended != 1) {
        std::fprintf(stderr, "the launcher %s did not run (ended %d)\n", launcher.string().c_str(),
                     ended);
        return 1;
    }
    std::printf("the starter started %s\n", launcher.string().c_str());
    return 0;
}
