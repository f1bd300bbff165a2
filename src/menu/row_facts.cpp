#include "menu/row_facts.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "base/paths.h"
#include "base/state.h"
#include "install/install_state.h"
#include "platform/fs.h"
#include "saves/backups.h"

namespace fs = std::filesystem;

namespace {

uint64_t little_endian(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// File size of the first loadable segment (type 1) of an ELF64 image; 0 when there is none.
uint64_t first_load_segment_size(std::ifstream& in, uint64_t file_size, uint64_t table,
                                 uint64_t count) {
    constexpr uint64_t kEntry = 56;
    for (uint64_t i = 0; i < count; ++i) {
        // Past the end every further header is unreadable too; also no offset overflow.
        if (table > file_size || i > (file_size - table) / kEntry) return 0;
        uint64_t at = table + i * kEntry;
        if (file_size - at < kEntry) return 0;
        unsigned char header[kEntry];
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(header), kEntry)) continue;
        if (header[0] != 1) continue;
        uint64_t size = little_endian(header + 32, 8);
        if (size != 0) return size;
    }
    return 0;
}

}  // namespace

std::string game_version_text(const fs::path& elf) {
    if (!platform::is_file(elf)) return {};
    std::ifstream in(elf, std::ios::binary);
    if (!in) return {};
    unsigned char header[64];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return "Unknown version";
    uint64_t count = little_endian(header + 56, 2);
    if (count == 0) return "Unknown version";
    in.seekg(0, std::ios::end);
    auto end = in.tellg();
    uint64_t file_size = end < 0 ? 0 : static_cast<uint64_t>(end);
    uint64_t size = first_load_segment_size(in, file_size, little_endian(header + 32, 8), count);
    if (size == 39244368) return "1.0.4";
    if (size == 39642784) return "1.0.0";
    return "Unknown version";
}

void read_row_facts(LauncherState& state) {
    state.graphics_ini.load(state.graphics_ini.path);
    RowFacts& f = state.row_facts;
    f.game_installed = game_installed();
    f.install_needs_update = install_needs_update();
    f.build_present = build_present();
    f.game_folder_usable = game_folder_usable(state);
    // The version is shown only for a usable folder of an installed game.
    f.game_version = f.game_installed && f.game_folder_usable
                         ? game_version_text(locate_game_main(state))
                         : std::string();
    // The two that walk whole trees (a backup can hold tens of thousands of files) are read
    // only for the page that shows them: opening it reads them.
    if (state.page == MenuPage::More) {
        const fs::path& cache = paths().shader_cache_dir;
        f.shader_cache_bytes = platform::is_directory(cache) ? measure_folder(cache).bytes : 0;
    }
    if (state.page == MenuPage::Saves) {
        f.backup_newest.clear();
        for (size_t i = 0; i < std::min<size_t>(state.backups.size(), 4); ++i) {
            f.backup_newest.push_back(
                {state.backups[i], measure_folder(state.backups[i]).newest_write_time});
        }
    }
}
