// The font check: every damage that made stb_truetype read outside a font is refused (the font
// is passed over for the next candidate), and the fonts of Debian's font packages, TrueType,
// CFF-flavoured OpenType and collections, are all still taken and packed.
#include "draw/font_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "draw/font.h"
#include "draw/render_fixture.h"
#include "font_fuzz_entry.h"
#include "platform/fs.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes read_all(const fs::path& path) {
    auto text = platform::read_file(path);
    return text ? Bytes(text->begin(), text->end()) : Bytes{};
}

uint32_t be32(const Bytes& d, size_t at) {
    return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) |
           d[at + 3];
}
uint32_t be16(const Bytes& d, size_t at) {
    return (uint32_t{d[at]} << 8) | d[at + 1];
}
void put16(Bytes& d, size_t at, uint32_t v) {
    d[at] = static_cast<uint8_t>(v >> 8);
    d[at + 1] = static_cast<uint8_t>(v);
}
void put32(Bytes& d, size_t at, uint32_t v) {
    put16(d, at, v >> 16);
    put16(d, at + 2, v & 0xFFFF);
}

// The directory record of a table of a plain (not collection) font: its offset in the file.
size_t record_of(const Bytes& d, const char* tag) {
    const uint32_t tables = be16(d, 4);
    for (uint32_t i = 0; i < tables; ++i) {
        if (std::memcmp(&d[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
    }
    return 0;
}
size_t table_of(const Bytes& d, const char* tag) {
    return be32(d, record_of(d, tag) + 8);
}
size_t length_of(const Bytes& d, const char* tag) {
    return be32(d, record_of(d, tag) + 12);
}

// Packs the ASCII glyphs at two sizes, as the launcher's atlases do.
bool packs(const stbtt_fontinfo& info) {
    for (float size : {13.0f, 48.0f}) {
        std::vector<uint8_t> bitmap(1024 * 1024);
        stbtt_packedchar glyphs[95];
        if (!pack_checked_font(info, size, size < 40 ? 2 : 1, bitmap.data(), 1024, 32, 95, glyphs))
            return false;
    }
    return true;
}

TEST(FontCheck, DamagesThatMadeStbReadOutsideTheFontAreRefused) {
    const Bytes good = read_all(test_file("font.ttf"));
    ASSERT_GT(good.size(), 1000u);
    {
        stbtt_fontinfo info;
        ASSERT_TRUE(init_checked_font(good, info));
        EXPECT_TRUE(packs(info));
    }
    std::mt19937 random(7);
    const struct {
        const char* name;
        std::function<void(Bytes&)> damage;
    } rows[] = {
        {"head.indexToLocFormat flipped", [](Bytes& d) { d[table_of(d, "head") + 51] ^= 1; }},
        {"cmap subtables past the end",
         [](Bytes& d) {
             const size_t cmap = table_of(d, "cmap");
             for (uint32_t i = 0; i < be16(d, cmap + 2); ++i)
                 put32(d, cmap + 4 + 8 * i + 4, 0xFFFFFF00u);
         }},
        {"glyf of random bytes",
         [&](Bytes& d) {
             const size_t glyf = table_of(d, "glyf");
             for (size_t i = 0; i < length_of(d, "glyf"); ++i)
                 d[glyf + i] = static_cast<uint8_t>(random());
         }},
        {"loca past glyf",
         [](Bytes& d) {
             const size_t loca = table_of(d, "loca");
             for (size_t i = 0; i + 4 <= length_of(d, "loca"); i += 4)
                 put32(d, loca + i, 0xFFFFFFF0u);
             put16(d, loca, 0xFFFF);
             put16(d, loca + 2, 0xFFFF);
         }},
        {"no long horizontal metrics", [](Bytes& d) { put16(d, table_of(d, "hhea") + 34, 0); }},
        {"the cmap names glyphs beyond the glyph count",
         [](Bytes& d) { put16(d, table_of(d, "maxp") + 4, 1); }},
        {"a table past the end", [](Bytes& d) { put32(d, record_of(d, "hmtx") + 12, 0x7FFFFFFF); }},
        {"no line height",
         [](Bytes& d) {
             const size_t hhea = table_of(d, "hhea");
             put16(d, hhea + 6, be16(d, hhea + 4));
         }},
        {"cut in the middle", [](Bytes& d) { d.resize(d.size() / 2); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes damaged = good;
        row.damage(damaged);
        stbtt_fontinfo info;
        EXPECT_FALSE(init_checked_font(damaged, info));
    }
}

// A glyph beyond ASCII is checked when it is first asked for: a damaged one is refused (it
// draws the replacement mark), the font and its other glyphs are still taken.
TEST(FontCheck, ADamagedGlyphBeyondAsciiIsRefusedAlone) {
    const Bytes good = read_all(test_file("font.ttf"));
    stbtt_fontinfo plain;
    ASSERT_TRUE(init_checked_font(good, plain));
    const uint32_t e_acute = 0xE9;
    const int g = stbtt_FindGlyphIndex(&plain, static_cast<int>(e_acute));
    ASSERT_GT(g, 0);
    const bool long_loca = be16(good, table_of(good, "head") + 50) == 1;
    // Where the glyph's bytes start in glyf.
    auto glyph_at = [&](const Bytes& d) -> size_t {
        const size_t loca = table_of(d, "loca");
        return table_of(d, "glyf") +
               (long_loca ? be32(d, loca + 4 * g) : 2 * be16(d, loca + 2 * g));
    };
    const struct {
        const char* name;
        std::function<void(Bytes&)> damage;
    } rows[] = {
        {"its loca entry past glyf",
         [&](Bytes& d) {
             const size_t loca = table_of(d, "loca");
             if (long_loca) {
                 put32(d, loca + 4 * (g + 1), 0x7FFFFFF0u);
             } else {
                 put16(d, loca + 2 * (g + 1), 0xFFFF);
             }
         }},
        {"more contours than its bytes hold", [&](Bytes& d) { put16(d, glyph_at(d), 0x7FFF); }},
        {"a box inside out",
         [&](Bytes& d) {
             put16(d, glyph_at(d) + 2, 0x7000);
             put16(d, glyph_at(d) + 6, 0x0001);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes damaged = good;
        row.damage(damaged);
        FontCheck check;
        stbtt_fontinfo info;
        ASSERT_TRUE(check.init(damaged, info));
        EXPECT_EQ(check.glyph(e_acute), 0);
        EXPECT_GT(check.glyph('A'), 0);
        EXPECT_GT(check.glyph(0x416), 0);  // Ж
    }
    FontCheck check;
    stbtt_fontinfo info;
    ASSERT_TRUE(check.init(good, info));
    EXPECT_EQ(check.glyph(e_acute), g);
    EXPECT_EQ(check.glyph(0x10FFFD), 0);  // not in the font
    EXPECT_EQ(check.glyph(0x110000), 0);
}

// A damaged file among the candidates is passed over for the next one; a folder, an empty
// file or a file too large to be a menu font too.
TEST(FontCheck, ABadCandidateGoesToTheNextOne) {
    TempFolder dir;
    Bytes damaged = read_all(test_file("font.ttf"));
    damaged[table_of(damaged, "head") + 51] ^= 1;
    std::ofstream(dir.path() / "damaged.ttf", std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()),
               static_cast<std::streamsize>(damaged.size()));
    std::ofstream(dir.path() / "empty.ttf").flush();
    fs::create_directories(dir.path() / "folder.ttf");
    {
        std::ofstream huge(dir.path() / "huge.ttf", std::ios::binary);
        huge.write(reinterpret_cast<const char*>(damaged.data()), 1024);
    }
    fs::resize_file(dir.path() / "huge.ttf", kMaxFontFileBytes + 1);  // sparse
    Font font;
    const std::vector<fs::path> candidates = {dir.path() / "damaged.ttf", dir.path() / "empty.ttf",
                                              dir.path() / "folder.ttf", dir.path() / "huge.ttf",
                                              test_file("font.ttf")};
    ASSERT_TRUE(load_font(font, candidates));
    EXPECT_EQ(font.data.size(), fs::file_size(test_file("font.ttf")));
}

// Every font of the installed font packages that stb itself can open is taken and packs.
TEST(FontCheck, TheFontsOfDebiansPackagesAreTaken) {
#ifdef _WIN32
    const fs::path root = "Z:\\usr\\share\\fonts";
#else
    const fs::path root = "/usr/share/fonts";
#endif
    std::error_code ec;
    int taken = 0;
    std::set<std::string> kinds;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        if (ext != ".ttf" && ext != ".otf" && ext != ".ttc") continue;
        SCOPED_TRACE(it->path().string());
        const Bytes data = read_all(it->path());
        const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
        stbtt_fontinfo plain;
        // CFF2 (variable) fonts are beyond stb: it refuses them itself.
        if (offset < 0 || !stbtt_InitFont(&plain, data.data(), offset)) continue;
        stbtt_fontinfo info;
        FontCheck check;
        ASSERT_TRUE(check.init(data, info));
        EXPECT_TRUE(packs(info));
        // Glyphs beyond ASCII render from every kind of font (the CFF ones too).
        for (uint32_t cp : {0xE9u, 0x416u, 0x5CF6u}) {
            if (const int glyph = check.glyph(cp)) {
                const RenderedGlyph r = render_checked_glyph(info, glyph, 24, 2);
                EXPECT_GT(r.placed.xadvance, 0) << "U+" << std::hex << cp;
            }
        }
        ++taken;
        kinds.insert(ext);
    }
    EXPECT_GT(taken, 0) << "no fonts under " << root.string();
    std::printf("%d fonts taken, of the kinds:", taken);
    for (const std::string& kind : kinds)
        std::printf(" %s", kind.c_str());
    std::printf("\n");
}

// Every input the font fuzzer kept, run again through its entry (under this build's
// sanitizers): none may crash or read outside its font, and the seeds are taken.
TEST(FontCheck, TheFuzzCorpusRunsClean) {
    size_t inputs = 0, taken = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(VORRIN_FONT_FUZZ_CORPUS, ec)) {
        SCOPED_TRACE(entry.path().filename().string());
        const Bytes data = read_all(entry.path());
        taken += run_font_fuzz_input(data) ? 1 : 0;
        ++inputs;
    }
    EXPECT_GT(inputs, 0u) << "no corpus in " << VORRIN_FONT_FUZZ_CORPUS;
    EXPECT_GT(taken, 0u);
}

}  // namespace
