// Imports two avatar files into one slot of a save by turns, the way the launcher writes an
// import, until it is killed or has done `count` imports:
//   pimlet_writer_child <save folder> <slot> <avatar A> <avatar B> <count>
// Settles what an earlier run left first, as the launcher does before it touches a save.
// Prints "ready" before the first write and "done" at the end.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/entry.h"
#include "platform/text.h"
#include "saves/pimlet_file.h"
#include "saves/save_editor.h"
#include "saves/save_writes.h"

namespace {

int child_main(int argc, char** argv) {
    if (argc != 6) {
        std::puts("usage: pimlet_writer_child <save folder> <slot> <avatar A> <avatar B> <count>");
        return 2;
    }
    const auto save = platform::utf8_to_path(argv[1]);
    const auto slot = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const long count = std::strtol(argv[5], nullptr, 10);
    std::vector<uint8_t> avatars[2];
    std::filesystem::path paths[2] = {platform::utf8_to_path(argv[3]),
                                      platform::utf8_to_path(argv[4])};
    for (int i = 0; i < 2; ++i) {
        if (read_pimlet_file(paths[i], avatars[i]) != PimletRead::Ok) {
            std::printf("cannot read %s\n", argv[3 + i]);
            return 2;
        }
    }
    if (!settle_save_writes(save)) {
        std::puts("cannot settle");
        return 2;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (long n = 0; n < count; ++n) {
        PimletWrite result = write_pimlet_into_save(save, slot, avatars[n % 2], paths[n % 2]);
        if (result != PimletWrite::Ok) {
            std::printf("%s\n", std::string(pimlet_write_message(result)).c_str());
            return 1;
        }
    }
    std::puts("done");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return platform::run_app(argc, argv, child_main);
}
