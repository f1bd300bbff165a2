// Writes the starting corpus of the fuzz target: one input per avatar kind and save variant.
//   make_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "save_fixtures.h"

namespace {

using fixtures::Bytes;

struct Edit {
    uint8_t target, kind;
    uint16_t offset;
    uint32_t value;
};

// Writes the bytes out by hand, low byte first, so a seed is the same on any machine: offset
// 0x0384 becomes 84 03. The options must leave bit 0 clear, or the edit count would be read as
// part of a raw file's length. More than 32 edits would not all be applied.
Bytes patch_input(uint8_t slot, uint8_t options, std::initializer_list<Edit> edits,
                  const Bytes& avatar) {
    Bytes out = {slot, options, static_cast<uint8_t>(edits.size())};
    for (const Edit& e : edits) {
        out.insert(out.end(), {e.target, e.kind, static_cast<uint8_t>(e.offset),
                               static_cast<uint8_t>(e.offset >> 8)});
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(e.value >> (8 * i)));
    }
    out.insert(out.end(), avatar.begin(), avatar.end());
    return out;
}

// Cuts the two face paint blocks to 12 bytes each, which keeps the seeds short.
fixtures::Avatar small(uint8_t version, bool face_paint) {
    fixtures::Avatar a = fixtures::sample_avatar(version, face_paint);
    if (face_paint) {
        a.canvas = fixtures::pattern(1, 12);
        a.texture = fixtures::pattern(2, 12);
    }
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    int n = 0;
    // The number follows the order of the calls, so a seed added in the middle renames those after
    // it.
    auto put = [&](const Bytes& b) {
        char name[32];
        std::snprintf(name, sizeof name, "seed-%02d", n++);
        fixtures::write_file(dir / name, b);
    };
    for (uint8_t version : {1, 2, 3}) {
        for (bool paint : {false, true}) {
            Bytes file = small(version, paint).file();
            put(patch_input(0, 0, {}, file));
            // Option 2 hands over side face paint; option 4 below also sends the avatar to the
            // editor unconverted.
            put(patch_input(1, 2, {}, file));
            put(patch_input(3, 4, {}, file));
        }
    }
    Bytes v3p = small(3, true).file();
    // Slot 69 is the last one the resident check accepts.
    put(patch_input(69, 0, {{0, 4, 0, 40}}, v3p));          // declared length 40
    put(patch_input(20, 0, {{0, 3, 3, 0xFFFFFFF0}}, v3p));  // an entry far out
    put(patch_input(40, 0, {{1, 2, 900, 0}}, v3p));         // Player.sav cut short
    put(patch_input(70, 0, {}, v3p));                       // slot 70
    put(patch_input(4, 0, {}, v3p));                        // empty slot
    Bytes reversed = small(3, false).file();
    reversed[1] = reversed[2] = 1;
    reversed.insert(reversed.end(), {0xA4, 0xA4, 0xA4, 0xA4, 0xA3, 0xA3, 0xA3, 0xA3});
    put(patch_input(1, 0, {}, reversed));
    Bytes single = small(2, false).file();
    single.insert(single.end(), {0xA3, 0xA3, 0xA3, 5});
    put(patch_input(1, 0, {}, single));
    // Raw files: a tiny container of each and a version-1 avatar.
    Bytes tiny(48, 0);
    fixtures::set_u32(tiny, 0, 0x01020304);
    fixtures::set_u32(tiny, 8, 48);
    fixtures::set_u32(tiny, 32, 0x881CA27A);
    fixtures::set_u32(tiny, 36, 40);
    // Slot 0, options 1 for raw files, then the length 48 twice as low byte and high byte,
    // matching the two containers that follow.
    Bytes raw = {0, 1, 48, 0, 48, 0};
    raw.insert(raw.end(), tiny.begin(), tiny.end());
    raw.insert(raw.end(), tiny.begin(), tiny.end());
    Bytes v1 = small(1, false).file();
    raw.insert(raw.end(), v1.begin(), v1.end());
    put(raw);
    std::printf("%d seeds in %s\n", n, dir.string().c_str());
    return 0;
}
