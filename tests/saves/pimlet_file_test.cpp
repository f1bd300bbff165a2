/*
 * Tables of hand-made inputs go through four functions: converting avatar bytes in place, reading
 * them from disk, decoding UTF-16 names and listing the residents of a save. Conversion takes
 * versions 1 to 3 and leaves the version 3 layout, so the expected bytes come from the avatar
 * fixture's layout() while the input comes from its file(). The disk tests add what conversion
 * alone cannot show: missing files, folders, sizes, and an output buffer that must end up empty on
 * failure. The resident tests start from one standard save and change one thing per case, so an
 * empty list can be traced to that change.
 */
#include "saves/pimlet_file.h"

#include <gtest/gtest.h>

#include <chrono>

#include "save_fixtures.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

// Fills the file with a pattern and then overwrites the first byte, where the version is read. The
// guard keeps size 0 from writing into an empty vector.
Bytes sized(uint8_t version, size_t size) {
    Bytes b = fixtures::pattern(9, size);
    if (!b.empty()) b[0] = version;
    return b;
}

TEST(ConvertPimlet, VersionsAndSizes) {
    struct Row {
        const char* what;
        Bytes file;
        PimletRead result;
        size_t size_after;  // when Ok
    };
    // The version is judged before the length: one byte of version 4 is NotPimlet, while three
    // bytes of version 1 are CutShort. Sizes sit on both sides of each limit. Version 1 needs 161
    // bytes and loses one, version 3 needs 427 and keeps them all. Version 2 loses one byte and
    // gains one only if more than 427 are left, so 429 goes to 428 and back to 429.
    const Row rows[] = {
        {"empty", {}, PimletRead::Unreadable, 0},
        {"version 0", sized(0, 2000), PimletRead::NotPimlet, 0},
        {"version 4", sized(4, 2000), PimletRead::NotPimlet, 0},
        {"version 4, one byte", sized(4, 1), PimletRead::NotPimlet, 0},
        {"version 1 of 161 bytes", sized(1, 161), PimletRead::Ok, 160},
        {"version 1 of 160 bytes", sized(1, 160), PimletRead::CutShort, 0},
        {"version 1 of 3 bytes", sized(1, 3), PimletRead::CutShort, 0},
        {"version 3 of 426 bytes", sized(3, 426), PimletRead::CutShort, 0},
        {"version 3 of 427 bytes", sized(3, 427), PimletRead::Ok, 427},
        {"version 3 of 160 bytes", sized(3, 160), PimletRead::CutShort, 0},
        {"version 2 of 427 bytes", sized(2, 427), PimletRead::CutShort, 0},
        // 427 after dropping byte 4: too short for the inserted byte, long enough to be read.
        {"version 2 of 428 bytes", sized(2, 428), PimletRead::Ok, 427},
        {"version 2 of 429 bytes", sized(2, 429), PimletRead::Ok, 429},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Conversion works in place, so each row's constant input is copied first.
        Bytes bytes = row.file;
        EXPECT_EQ(convert_pimlet_bytes(bytes), row.result);
        if (row.result == PimletRead::Ok) {
            EXPECT_EQ(bytes.size(), row.size_after);
        }
    }
}

TEST(ConvertPimlet, OlderLayoutsBecomeVersion3) {
    fixtures::Avatar v2_single = fixtures::sample_avatar(2, false);
    struct Row {
        const char* what;
        Bytes file;
        Bytes expected;
    };
    std::vector<Row> rows;
    for (bool paint : {false, true}) {
        fixtures::Avatar v1 = fixtures::sample_avatar(1, paint);
        rows.push_back({paint ? "version 1, face paint" : "version 1", v1.file(), v1.layout()});
        fixtures::Avatar v3 = fixtures::sample_avatar(3, paint);
        rows.push_back({paint ? "version 3, face paint" : "version 3", v3.file(), v3.layout()});
    }
    // Both three-byte marks widen to four, with the zero byte at 427 put in.
    fixtures::Avatar v2 = fixtures::sample_avatar(2, true);
    rows.push_back({"version 2, face paint", v2.file(), v2.layout()});
    // Without marks only byte 4 goes, and nothing is inserted into a 427-byte result.
    fixtures::Avatar v2_plain = fixtures::sample_avatar(2, false);
    Bytes plain = v2_plain.layout();
    // For version 2, layout() already counts the inserted zero byte, which is its last byte when
    // no data follows. Taking it off gives the 427 bytes expected of a 428-byte file.
    plain.pop_back();
    rows.push_back({"version 2, no face paint", v2_plain.file(), plain});
    // Data behind 427 without marks: the zero byte goes in all the same.
    Bytes tail_file = v2_plain.file();
    tail_file.insert(tail_file.end(), {1, 2, 3});
    Bytes tail = v2_plain.layout();
    tail.insert(tail.end(), {1, 2, 3});
    rows.push_back({"version 2, data without marks", tail_file, tail});
    // One run of three: it is the first and the last, and reads A3 A4 A4 A4 A4 after.
    Bytes single_file = v2_single.file();
    single_file.insert(single_file.end(), {0x10, 0xA3, 0xA3, 0xA3, 0x20});
    Bytes single = v2_single.layout();
    // The run grows by two bytes, from three to five, because it is widened once as the first mark
    // and once as the last. The bytes 0x10 and 0x20 around it must come through untouched.
    single.insert(single.end(), {0x10, 0xA3, 0xA4, 0xA4, 0xA4, 0xA4, 0x20});
    rows.push_back({"version 2, a single run", single_file, single});
    // The run at the very end of the data.
    Bytes end_file = v2_single.file();
    end_file.insert(end_file.end(), {0xA3, 0xA3, 0xA3});
    Bytes end = v2_single.layout();
    // With no byte behind the run, a search that needs a following byte to close it would miss
    // this one.
    end.insert(end.end(), {0xA3, 0xA4, 0xA4, 0xA4, 0xA4});
    rows.push_back({"version 2, a run at the end", end_file, end});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bytes bytes = row.file;
        ASSERT_EQ(convert_pimlet_bytes(bytes), PimletRead::Ok);
        EXPECT_EQ(bytes, row.expected);
    }
}

TEST(ReadPimletFile, FromDisk) {
    test_support::TempFolder dir;
    fixtures::Avatar v2 = fixtures::sample_avatar(2, true);
    fixtures::write_file(dir.path() / "Bob.vkp", v2.file());
    fixtures::write_file(dir.path() / "empty.vkp", {});
    fixtures::write_file(dir.path() / "v4.vkp", sized(4, 600));
    // A folder with the right extension exists but has no bytes to read, so checking for existence
    // is not enough.
    fs::create_directories(dir.path() / "folder.vkp");
    struct Row {
        const char* name;
        PimletRead result;
    };
    const Row rows[] = {
        {"Bob.vkp", PimletRead::Ok},           {"missing.vkp", PimletRead::Unreadable},
        {"empty.vkp", PimletRead::Unreadable}, {"folder.vkp", PimletRead::Unreadable},
        {"v4.vkp", PimletRead::NotPimlet},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts with leftovers on purpose: a failed read has to clear the caller's buffer, and a
        // successful one has to replace its contents, not append to them.
        Bytes bytes = {1, 2, 3};
        EXPECT_EQ(read_pimlet_file(dir.path() / row.name, bytes), row.result);
        if (row.result == PimletRead::Ok) {
            EXPECT_EQ(bytes, v2.layout());
        } else {
            EXPECT_TRUE(bytes.empty());
        }
    }
}

TEST(ReadPimletFile, SeveralGigabytesAreRefusedUnread) {
    test_support::TempFolder dir;
    fs::path big = dir.path() / "huge.vkp";
    // The one real byte is a valid version, so the refusal has to come from the size and not from
    // the version check.
    fixtures::write_file(big, {3});
    std::error_code ec;
    // 5 << 30 is 5,368,709,120, which does not fit in 32 bits: a size cut to 32 bits would read as
    // 1 GiB. The shift is done in uint64_t because it would overflow an int.
    fs::resize_file(big, uint64_t{5} << 30, ec);  // sparse: no disk space used
    if (ec) GTEST_SKIP() << "no sparse 5 GB file here: " << ec.message();
    Bytes bytes;
    EXPECT_EQ(read_pimlet_file(big, bytes), PimletRead::TooLarge);
    EXPECT_TRUE(bytes.empty());
}

// Writes each unit low byte first, as the decoder expects: 0x5CF6 becomes F6 5C.
Bytes units(std::initializer_list<uint16_t> list) {
    Bytes out;
    for (uint16_t u : list) {
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
}

TEST(Utf16ToUtf8, Conversions) {
    struct Row {
        const char* what;
        Bytes units;
        size_t max;
        std::string expected;
    };
    // A high and a low unit combine as 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00), so D83C
    // DFAE gives U+1F3AE. A unit without its partner becomes U+FFFD (EF BF BD) and the unit after
    // it is still decoded by itself: in D800 D83C DFAE only the first is replaced. The limit
    // counts 16-bit units, not bytes or characters, so it can split a pair. A single byte left at
    // the end is dropped.
    const Row rows[] = {
        {"ascii", units({'B', 'o', 'b'}), 32, "Bob"},
        {"two and three bytes", units({0xE9, 0x5CF6}), 32, "é島"},
        {"surrogate pair", units({0xD83C, 0xDFAE}), 32, "🎮"},
        {"stops at zero", units({'A', 0, 'B'}), 32, "A"},
        {"at most max units", units({'A', 'B', 'C'}), 2, "AB"},
        {"lone high at the end", units({'A', 0xD83C}), 32, "A\xEF\xBF\xBD"},
        {"high cut off by max", units({0xD83C, 0xDFAE}), 1, "\xEF\xBF\xBD"},
        {"high before a letter", units({0xD83C, 'x'}), 32, "\xEF\xBF\xBDx"},
        {"two highs then low", units({0xD800, 0xD83C, 0xDFAE}), 32, "\xEF\xBF\xBD🎮"},
        {"lone low", units({0xDFAE, 'y'}), 32, "\xEF\xBF\xBDy"},
        {"high before U+E000", units({0xDBFF, 0xE000}), 32, "\xEF\xBF\xBD\xEE\x80\x80"},
        {"highest pair", units({0xDBFF, 0xDFFF}), 32, "\xF4\x8F\xBF\xBF"},
        {"odd byte count", Bytes{'A', 0, 'B'}, 32, "A"},
        {"U+FFFF", units({0xFFFF}), 32, "\xEF\xBF\xBF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(utf16_to_utf8(row.units, row.max), row.expected);
    }
}

TEST(ListResidents, NamesAndEmptySlots) {
    fixtures::SaveFixture save = fixtures::standard_save();
    save.set_name(0, fixtures::name_units(u"Ada"));
    save.set_name(2, Bytes(64, 0));  // nameless
    save.set_name(3, fixtures::name_units(u"島の子 🎮"));
    // 32 units and no zero unit: all of them, nothing beyond.
    save.set_name(5, fixtures::name_units(std::u16string(32, u'Z')));
    // A lone high unit inside a stored name must cost only that character, not the rest of the
    // name or the resident.
    Bytes names8 = units({'Q', 0xD800, 'q'});
    names8.resize(64, 0);
    save.set_name(8, names8);
    save.set_name(69, Bytes(64, 0));
    // Byte sums of 151 and 153 are residents; only 152 marks an empty slot.
    Bytes r = fixtures::empty_record();
    r[30] = 1;
    save.set_record(30, r);
    // Starts again from an empty record. With both changes in one record the sums would cancel out
    // to 152 and slot 31 would count as empty.
    r = fixtures::empty_record();
    r[10] = 99;
    save.set_record(31, r);

    std::vector<ResidentEntry> got = list_residents(save.pimlet.build());
    // Entries come in slot order with empty slots left out. A resident without a name is called by
    // its slot plus one, so slot 2 is "Pimlet 3", while the slot field itself stays zero-based.
    std::vector<std::pair<int, std::string>> expected = {
        {0, "Ada"},
        {1, "RB"},
        {2, "Pimlet 3"},
        {3, "島の子 🎮"},
        {5, std::string(32, 'Z')},
        {8, "Q\xEF\xBF\xBDq"},
        {12, "RM"},
        {20, "RU"},
        {30, "Pimlet 31"},
        {31, "Pimlet 32"},
        {40, "RO"},
        {69, "Pimlet 70"},
    };
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].slot, expected[i].first);
        EXPECT_EQ(got[i].name, expected[i].second);
    }
}

TEST(ListResidents, UnknownLayoutsListNobody) {
    const fixtures::SaveFixture base = fixtures::standard_save();
    const Bytes good = base.pimlet.build();
    // The unchanged save must list its residents first, or the empty lists below would prove
    // nothing.
    ASSERT_EQ(list_residents(good).size(), fixtures::kOccupiedSlots.size());
    struct Row {
        const char* what;
        Bytes file;
    };
    std::vector<Row> rows;
    // Each case changes a fresh standard save, so changes do not pile up from one row to the next.
    auto changed = [&](const char* what, auto change) {
        fixtures::SaveFixture f = fixtures::standard_save();
        change(f);
        rows.push_back({what, f.pimlet.build()});
    };
    changed("records one byte short", [](fixtures::SaveFixture& f) {
        // Put the records last and cut the file inside them.
        auto& s = f.pimlet.sections;
        std::rotate(s.begin(),
                    std::find_if(s.begin(), s.end(),
                                 [](auto& x) { return x.key == fixtures::keys::records; }) +
                        1,
                    s.end());
    });
    // The section still starts inside the file and lacks only its last byte, so checking the
    // offset alone would let a read run past the end.
    rows.back().file.pop_back();
    changed("names missing", [](fixtures::SaveFixture& f) {
        for (auto& s : f.pimlet.sections) {
            if (s.key == fixtures::keys::names) s.key = 0x77777777;
        }
    });
    // Index entries are 8 bytes and start at 32, so a length of 48 covers the entries at 32 and 40
    // and hides those after them.
    changed("declared length cuts the index",
            [](fixtures::SaveFixture& f) { f.pimlet.declared_length = 48; });
    Bytes bad_magic = good;
    bad_magic[3] = 0;
    rows.push_back({"wrong magic", bad_magic});
    Bytes past_end = good;
    // An entry is a key followed by an offset, four bytes each. Adding 4 reaches the offset and
    // leaves the key findable.
    fixtures::set_u32(past_end, base.pimlet.index_entry_offset(fixtures::keys::names) + 4,
                      0x7FFFFFFF);
    rows.push_back({"names past the end", past_end});
    rows.push_back({"header only", Bytes(good.begin(), good.begin() + 32)});
    rows.push_back({"nothing", {}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(list_residents(row.file).empty());
    }
}

TEST(ListResidents, FromSaveFolder) {
    test_support::TempFolder dir;
    // A folder without Pimlet.sav gives an empty list, not an error.
    EXPECT_TRUE(list_residents(dir.path()).empty());
    fixtures::write_file(dir.path() / "Pimlet.sav", fixtures::standard_save().pimlet.build());
    EXPECT_EQ(list_residents(dir.path()).size(), fixtures::kOccupiedSlots.size());
}

}  // namespace
