#include "install/zip_members.h"

#include <gtest/gtest.h>

#include "install/zip_maker.h"

namespace {

TEST(ZipMemberName, InsideOrOutside) {
    struct Row {
        const char* name;
        bool inside;
    };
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
    EXPECT_FALSE(zip_member_stays_inside(std::string_view("a\0/../x", 7)));
}

TEST(ZipMembers, ListsEveryMemberBeforeSayingInside) {
    std::string good = make_zip({{"python.exe", "x", 0100755},
                                 {"Lib/", "", 040755},
                                 {"Lib/site-packages/a.py", "print(1)"}});
    EXPECT_EQ(check_zip_members(good).verdict, ZipVerdict::Inside);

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

TEST(ZipMembers, DamagedArchivesAreUnreadable) {
    std::string good = make_zip({{"a.py", "1"}, {"b.py", "22"}});
    std::string central_offset_wrong = good;
    central_offset_wrong[central_offset_wrong.size() - 6] = '\x7f';
    std::string entry_count_too_high = good;
    entry_count_too_high[entry_count_too_high.size() - 12] = 9;
    entry_count_too_high[entry_count_too_high.size() - 14] = 9;
    struct Row {
        const char* what;
        std::string bytes;
    };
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
    commented[commented.size() - 2] = 5;
    commented += "hello";
    EXPECT_EQ(check_zip_members(commented).verdict, ZipVerdict::Inside);
}

}  // namespace
