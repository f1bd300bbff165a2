/*
 * Builds small archives in memory and checks the verdict that check_zip_members gives them. Inside
 * is expected when the members are plain and stay in the folder, Outside for a name or link that
 * leads out of it, NotPlain for the likes of devices and setuid files, and Unreadable for damage
 * or headers that disagree. The name rule is also tested by itself through
 * zip_member_stays_inside, and one test runs bsdtar to show that a link can really come from an
 * extra field. Each test makes its own archives, so their order does not matter.
 */
#include "install/zip_members.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

#include "install/zip_maker.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "support/temp_tree.h"

namespace {

TEST(ZipMemberName, InsideOrOutside) {
    struct Row {
        const char* name;
        bool inside;
    };
    // Names that merely contain two dots, as a..b and ..x, stay inside, while a part that is just
    // ".." is refused even in a/.., which ends at the folder itself. Other rows follow Windows
    // path rules: a backslash separates parts, a colon marks a drive or a stream, and trailing
    // dots and spaces are dropped from a part, so that ".. " can become "..".
    const Row rows[] = {
        {"python.exe", true},
        {"Lib/site-packages/PIL/__init__.py", true},
        {"zstandard-0.25.0.dist-info/", true},
        {"./a", true},
        {"a/./b", true},
        {"a..b/c", true},
        {"..x", true},
        {"", false},
        {"../x", false},
        {"..", false},
        {"a/../../x", false},
        {"a/..", false},
        {"..\\x", false},
        {"a\\..\\..\\x", false},
        {"/etc/x", false},
        {"\\x", false},
        {"C:/x", false},
        {"C:x", false},
        {"a:stream", false},
        {".../x", false},
        {". ./x", false},
        {"a/.. /x", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(zip_member_stays_inside(row.name), row.inside);
    }
    // The length is given because the text holds a NUL: taken as a C string, as Row would keep it,
    // it would end after "a" and the way out behind the NUL would not be tested.
    EXPECT_FALSE(zip_member_stays_inside(std::string_view("a\0/../x", 7)));
}

TEST(ZipMembers, ListsEveryMemberBeforeSayingInside) {
    std::string good = make_zip({{"python.exe", "x", 0100755},
                                 {"Lib/", "", 040755},
                                 {"Lib/site-packages/a.py", "print(1)"}});
    EXPECT_EQ(check_zip_members(good).verdict, ZipVerdict::Inside);

    // The bad member stands last, so a check that answered after the first or second member would
    // say Inside.
    std::string last_bad = make_zip({{"a.py", "1"}, {"b.py", "2"}, {"../c.py", "3"}});
    ZipCheck check = check_zip_members(last_bad);
    EXPECT_EQ(check.verdict, ZipVerdict::Outside);
    EXPECT_EQ(check.member, "../c.py");
}

TEST(ZipMembers, RefusesHiddenWaysOut) {
    struct Row {
        const char* what;
        ZipMember member;
        ZipVerdict verdict;
        const char* refused;
    };
    // The central names here are plain, so the refusal has to come from the mode, the extra field
    // or the local name. The unicode path row expects the field's own ../a.py to be reported, not
    // a.py. When the two headers disagree on the name, the archive is Unreadable and no member is
    // named.
    const Row rows[] = {
        {"symbolic link", {"lib", "../../outside", 0120777}, ZipVerdict::Outside, "lib"},
        {"unicode path extra",
         {"a.py", "1", 0100644, "", unicode_path_extra("../a.py")},
         ZipVerdict::Outside,
         "../a.py"},
        {"local name differs", {"a.py", "1", 0100644, "../a.py"}, ZipVerdict::Unreadable, ""},
        {"absolute local name", {"a.py", "1", 0100644, "/tmp/a.py"}, ZipVerdict::Unreadable, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ZipCheck check = check_zip_members(make_zip({{"ok.txt", "fine"}, row.member}));
        EXPECT_EQ(check.verdict, row.verdict);
        EXPECT_EQ(check.member, row.refused);
    }
}

// Fields an unpacker takes a member's type from besides the central directory's attributes:
// each that would make a link, a device, a FIFO or a setuid file is refused, in either header;
// the ones that carry only times and owners pass.
TEST(ZipMembers, RefusesLinksAndModesFromExtraFields) {
    // Packs each value little-endian into size bytes and joins them: bytes({1000}, 4) is E8 03 00
    // 00.
    auto bytes = [](std::initializer_list<uint64_t> values, int size) {
        std::string out;
        for (uint64_t v : values)
            zip_put(out, v, size);
        return out;
    };
    // Bits 0x07 add the internal attributes, which moves the mode's field from byte 3 of the body
    // to byte 5, so a reader has to go by the bitmap and not by a fixed place.
    auto xl = [](uint32_t mode, uint8_t bits = 0x05) {
        return libarchive_attributes_extra(mode, bits);
    };
    const std::string times_and_owner =
        zip_extra(0x5855, bytes({0, 0}, 4) + bytes({1000, 1000}, 2));
    // Each 4 is the byte length of the id 1000 after it; the body is 2 + 4 + 1 + 4 = 11 bytes.
    const std::string owner =
        zip_extra(0x7875, bytes({1, 4}, 1) + bytes({1000}, 4) + bytes({4}, 1) + bytes({1000}, 4));
    // The fixed part is 12 bytes and a link target is whatever follows it, so the field's length
    // tells whether there is one: 12 without, 20 with /outside.
    auto pkware = [&](const std::string& target = "") {
        return zip_extra(0x000d, bytes({0, 0}, 4) + bytes({0, 0}, 2) + target);
    };
    // The mode sits at bytes 4 and 5 of the body: 0120777 is 0xA1FF, stored as FF A1. The link
    // text starts at byte 14.
    auto asi = [&](uint32_t mode, const std::string& link = "") {
        return zip_extra(
            0x756e, bytes({0}, 4) + bytes({mode}, 2) + bytes({0}, 4) + bytes({0, 0}, 2) + link);
    };
    struct Row {
        const char* what;
        ZipMember member;
        ZipVerdict verdict;
    };
    // The fourth value of a member is its local name, empty for the same name in both headers; the
    // fifth is an extra field in both headers, the sixth one in the local header alone. Rows with
    // an xl, PKWARE or ASi field keep the plain central mode 0100644, so a refusal has to come
    // from the field. An xl field is refused even when it repeats that mode, while the other two
    // pass when they describe a plain file.
    const Row rows[] = {
        {"xl in the local header makes a link",
         {"escape", "/outside", 0100644, "", "", xl(0120777)},
         ZipVerdict::Outside},
        {"xl with internal attributes too",
         {"escape", "/outside", 0100644, "", "", xl(0120777, 0x07)},
         ZipVerdict::Outside},
        {"xl makes a FIFO", {"fifo", "", 0100644, "", "", xl(0010644)}, ZipVerdict::NotPlain},
        {"xl that repeats a plain mode",
         {"a.py", "1", 0100644, "", "", xl(0100644)},
         ZipVerdict::NotPlain},
        {"xl in both headers", {"a.py", "1", 0100644, "", xl(0100644)}, ZipVerdict::NotPlain},
        {"PKWARE Unix field with a link target",
         {"escape", "x", 0100644, "", pkware("/outside")},
         ZipVerdict::Outside},
        {"ASi Unix field making a link",
         {"escape", "x", 0100644, "", asi(0120777, "/outside")},
         ZipVerdict::Outside},
        {"ASi Unix field making a device",
         {"dev", "x", 0100644, "", asi(0020644)},
         ZipVerdict::NotPlain},
        {"Unix mode: a link beside times and owner",
         {"escape", "/outside", 0120777, "", times_and_owner + owner},
         ZipVerdict::Outside},
        {"Unix mode: a FIFO", {"fifo", "", 0010644}, ZipVerdict::NotPlain},
        {"Unix mode: a character device", {"zero", "", 0020666}, ZipVerdict::NotPlain},
        {"Unix mode: a socket", {"sock", "", 0140755}, ZipVerdict::NotPlain},
        {"Unix mode: setuid", {"run", "x", 0104755}, ZipVerdict::NotPlain},
        {"Unix mode: setgid folder", {"lib/", "", 042755}, ZipVerdict::NotPlain},
        {"times and owner only",
         {"a.py", "1", 0100644, "", times_and_owner + owner},
         ZipVerdict::Inside},
        {"PKWARE Unix field without a target",
         {"a.py", "1", 0100644, "", pkware()},
         ZipVerdict::Inside},
        {"ASi Unix field of a plain file",
         {"a.py", "1", 0100644, "", asi(0100644)},
         ZipVerdict::Inside},
        {"no type bits", {"a.py", "1", 0644}, ZipVerdict::Inside},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ZipCheck check = check_zip_members(make_zip({{"ok.txt", "fine"}, row.member}));
        EXPECT_EQ(check.verdict, row.verdict);
        EXPECT_EQ(check.member, row.verdict == ZipVerdict::Inside ? "" : row.member.name);
    }
}

// The fault is real: the unpacker the launcher runs makes a link out of a member whose central
// directory says it is a plain file, from the local "xl" field alone.
TEST(ZipMembers, TheUnpackerTakesALinkFromALocalXlField) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows build has no tar.exe here";
#else
    if (!std::filesystem::exists("/usr/bin/bsdtar")) GTEST_SKIP() << "no bsdtar";
    test_support::TempFolder folder("vorrin_zip_xl_");
    test_support::write_file(
        folder / "x.zip",
        make_zip({{"escape", "/outside", 0100644, "", "", libarchive_attributes_extra(0120777)}}));
    int code = -1;
    ASSERT_TRUE(platform::run_and_wait(L"/usr/bin/bsdtar -xf x.zip", folder.path(), code));
    // is_symlink looks at the entry itself, so the link's target need not exist.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "escape"));
    EXPECT_EQ(check_zip_members(platform::read_file(folder / "x.zip").value()).verdict,
              ZipVerdict::Outside);
#endif
}

TEST(ZipMembers, DamagedArchivesAreUnreadable) {
    std::string good = make_zip({{"a.py", "1"}, {"b.py", "22"}});
    std::string central_offset_wrong = good;
    // The last 22 bytes are the end record, with the directory offset 6 bytes from the end. The
    // members take 35 + 36 = 71 bytes (30 of header, 4 of name, then the data), and this turns the
    // offset 71 into 127.
    central_offset_wrong[central_offset_wrong.size() - 6] = '\x7f';
    std::string entry_count_too_high = good;
    // Both entry counts go from 2 to 9, so they still agree with each other and the mismatch shows
    // only in the directory, which ends after two entries.
    entry_count_too_high[entry_count_too_high.size() - 12] = 9;
    entry_count_too_high[entry_count_too_high.size() - 14] = 9;
    struct Row {
        const char* what;
        std::string bytes;
    };
    // Cutting 10 bytes leaves 12 of the end record's 22. The tail alone is a whole end record, but
    // its directory offset of 71 lies beyond the bytes that are there.
    const Row rows[] = {
        {"empty", ""},
        {"not a zip", "just some text that is long enough to hold an end record"},
        {"cut short", good.substr(0, good.size() - 10)},
        {"only the tail", good.substr(good.size() - 22)},
        {"directory offset wrong", central_offset_wrong},
        {"more entries than the directory holds", entry_count_too_high},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(check_zip_members(row.bytes).verdict, ZipVerdict::Unreadable);
    }
}

TEST(ZipMembers, ReadsAnArchiveWithACommentAndNoMembers) {
    std::string empty = make_zip({});
    EXPECT_EQ(check_zip_members(empty).verdict, ZipVerdict::Inside);
    std::string commented = make_zip({{"a.py", "1"}});
    // The comment length becomes 5 to match "hello". The end record then no longer fills the last
    // 22 bytes, so the reader has to look further back for it.
    commented[commented.size() - 2] = 5;
    commented += "hello";
    EXPECT_EQ(check_zip_members(commented).verdict, ZipVerdict::Inside);
}

}  // namespace
