// The save's copies against the system's: BACK UP NOW, a save import and a restore of a userdata
// folder, each against `cp -a` of the same folders followed by `sync` (the launcher's copies
// are on the disk when they end; a reference that does not flush would not be the same work).
// A backup makes one copy; an import two (the backup before it, then the imported save) and
// removes the save it replaced; a restore two (the backup before it, then the restored one), and
// moves the old userdata to the trash (a rename): the reference makes the same copies and the
// same removal. On a file system that discards freed blocks as it goes (ext4 mounted with
// `discard`), that removal costs about as much as a copy. Runs alternate, reference and launcher in
// pairs (which goes first changes each round), and the medians are compared. Target: each at
// most 1.3 times its reference.
//   cmake --preset linux-release && cmake --build --preset linux-release --target save_copy_ratio
//   build/linux-release/bench/save_copy_ratio [files, default 5000] [MB, default 500] [rounds, 5]
//     [backup|import|restore: that case only]
// The last line says whether every figure met its target.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/state.h"
#include "menu/outcome.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "saves/backups.h"
#include "saves/restore.h"
#include "saves/save_import.h"

namespace fs = std::filesystem;

namespace {

// Files of several sizes, as a grown save has: most small, a few large.
void make_save(const fs::path& save, int files, uint64_t total_bytes) {
    fs::create_directories(save);
    const uint64_t mean = total_bytes / static_cast<uint64_t>(files);
    std::string block(4u << 20, '\0');
    uint32_t x = 2463534242u;
    for (char& c : block) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    for (const char* name : {"Map.sav", "Pimlet.sav", "Player.sav"})
        std::ofstream(save / name, std::ios::binary) << block.substr(0, 1u << 20);
    for (int i = 0; i < files; ++i) {
        // Sizes from a tenth of the mean to about twice it, on average the mean.
        const uint64_t size = std::min<uint64_t>(
            block.size() - 4096, mean / 10 + (mean * 19 / 10) * static_cast<uint64_t>(i % 11) / 10);
        fs::path folder =
            save / ("Ugc" + std::to_string(i / 500)) / ("part" + std::to_string(i / 50));
        if (i % 50 == 0) fs::create_directories(folder);
        std::ofstream(folder / ("file" + std::to_string(i) + ".bin"), std::ios::binary)
            .write(block.data() + (i * 4099) % 4096, static_cast<std::streamsize>(size));
    }
}

fs::path g_root;  // the bench's tree, removed also when a run fails

double seconds_of(const std::function<bool()>& run) {
    const auto start = std::chrono::steady_clock::now();
    if (!run()) {
        std::printf("a run failed\n");
        fs::remove_all(g_root);
        std::exit(2);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

std::string quoted(const fs::path& p) {
    std::string text(1, '\'');
    text.append(p.string());
    text.push_back('\'');
    return text;
}

std::string cp_a(const fs::path& from, const fs::path& to) {
    return "mkdir -p " + quoted(to) + " && cp -a " + quoted(from) + "/. " + quoted(to);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Case {
    const char* name;
    const char* reference_text;
    std::function<bool()> reference;
    std::function<bool()> launcher;
    std::function<void()> clean;  // after each run, not timed
    std::vector<double> reference_s, launcher_s;
};

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 5000;
    const uint64_t mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 500;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string only = argc > 4 ? argv[4] : "";  // one case by its name
    const fs::path root = fs::temp_directory_path() /
                          ("vorrin_save_copy_" + std::to_string(platform::current_process_id()));
    g_root = root;
    fs::remove_all(root);
    // A restore moves the old userdata to the trash: this tree's own, never the user's.
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    resolve_paths_from(root / "port/build/work/VorrinLauncher.exe");
    const PathSet& p = paths();
    const fs::path save = p.userdata_dir / "save";
    const fs::path import_from = root / "import/my save";
    const fs::path refs = root / "refs";
    std::printf("a save of %d files, %llu MB, in %s; %d rounds\n", files,
                static_cast<unsigned long long>(mb), root.c_str(), rounds);
    make_save(save, files, mb << 20);
    make_save(import_from, files, mb << 20);
    shell("sync");
    // The backup a restore puts back: made once, kept.
    platform::set_clock_for_tests(1767648607, 0);
    if (!make_backup("kept")) {
        fs::remove_all(root);
        return 2;
    }
    const fs::path kept = list_backups(p.saves_dir).front();
    int64_t second = 1767648700;
    auto state = std::make_unique<LauncherState>();
    const auto drop_new_backups = [&] {
        for (const fs::path& b : list_backups(p.saves_dir))
            if (b != kept) fs::remove_all(b);
        fs::remove_all(refs);
    };

    std::vector<Case> cases;
    cases.push_back({"backup",
                     "cp -a userdata + sync",
                     [&] { return shell(cp_a(p.userdata_dir, refs / "a") + " && sync"); },
                     [&] {
                         platform::set_clock_for_tests(++second, 0);
                         return make_backup("");
                     },
                     drop_new_backups,
                     {},
                     {}});
    cases.push_back({"import",
                     "cp -a userdata, cp -a the imported save + sync, rm -rf the old save",
                     [&] {
                         // The import removes the save it replaced (the backup holds it), after
                         // the flush: the reference removes a copy of it, just written, the
                         // same way.
                         return shell(cp_a(p.userdata_dir, refs / "a") + " && " +
                                      cp_a(import_from, refs / "b") + " && sync && rm -rf " +
                                      quoted(refs / "a/save"));
                     },
                     [&] {
                         platform::set_clock_for_tests(++second, 0);
                         apply_outcome(*state, import_save(*state, import_from));
                         if (!state->status_ok) std::printf("%s\n", state->status_text.c_str());
                         return state->status_ok;
                     },
                     drop_new_backups,
                     {},
                     {}});
    cases.push_back({"restore",
                     "cp -a userdata, cp -a the backup + sync",
                     [&] {
                         return shell(cp_a(p.userdata_dir, refs / "a") + " && " +
                                      cp_a(kept, refs / "b") + " && sync");
                     },
                     [&] {
                         platform::set_clock_for_tests(++second, 0);
                         apply_outcome(*state, restore_backup(*state, kept));
                         if (!state->status_ok) std::printf("%s\n", state->status_text.c_str());
                         return state->status_ok;
                     },
                     drop_new_backups,
                     {},
                     {}});

    if (!only.empty()) std::erase_if(cases, [&](const Case& c) { return c.name != only; });
    for (int round = 0; round < rounds; ++round) {
        for (Case& c : cases) {
            for (int half = 0; half < 2; ++half) {
                const bool reference = (half == 0) == (round % 2 == 0);
                shell("sync");
                const double s = seconds_of(reference ? c.reference : c.launcher);
                (reference ? c.reference_s : c.launcher_s).push_back(s);
                c.clean();
            }
        }
    }
    bool all = true;
    std::string missed;
    for (const Case& c : cases) {
        const double ref = median(c.reference_s);
        const double own = median(c.launcher_s);
        const double ratio = own / ref;
        std::printf("%-8s %7.3f s against %7.3f s (%s): %.2fx (target at most 1.3x)\n", c.name, own,
                    ref, c.reference_text, ratio);
        if (ratio > 1.3) {
            all = false;
            missed += std::string(missed.empty() ? "" : ", ") + c.name;
        }
    }
    fs::remove_all(root);
    if (all) {
        std::printf("every copy within 1.3x of cp -a + sync\n");
        return 0;
    }
    std::printf("MISSED the target: %s\n", missed.c_str());
    return 1;
}
