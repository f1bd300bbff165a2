/*
 * Feeds literal and generated texts to parse_json and checks the tree of JsonValue that comes
 * back. A text that cannot be parsed gives a value of kind Null, the same kind as the word null,
 * so the tests tell success by kind and then look at number, boolean, text, items or members. The
 * tables fix where the reader is looser than JSON, in numbers, unknown escapes and trailing text,
 * and where it refuses, by depth and tree size. Lookups are tested to stay usable on values that
 * failed.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The inner text sits one level below the last bracket: nested_arrays(2, "1") is [[1]].
std::string nested_arrays(int depth, const std::string& inner = "") {
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

TEST(Json, AcceptedOrNot) {
    struct Row {
        std::string text;
        // Since both cases share Null, the row for "null" cannot show whether the word was read or
        // refused.
        JsonValue::Kind kind;  // Null also for a failed parse
    };
    // Reading stops after the first complete value, so "{} trailing" is an Object and "trueX" a
    // Boolean. Depth counts scalars too: 65 levels pass, as 65 arrays or as 64 arrays around a 1,
    // and a 66th level of either sort gives Null. The last row passes its length, 7, because a
    // string built from the bare literal would end at the zero byte.
    const Row rows[] = {
        {"", JsonValue::Kind::Null},
        {" \t\r\n", JsonValue::Kind::Null},
        {"[]", JsonValue::Kind::Array},
        {"[ \n ]", JsonValue::Kind::Array},
        {"{}", JsonValue::Kind::Object},
        {" { \t } ", JsonValue::Kind::Object},
        {"[1,]", JsonValue::Kind::Null},
        {"{\"a\":1,}", JsonValue::Kind::Null},
        {"[1 2]", JsonValue::Kind::Null},
        {"[1", JsonValue::Kind::Null},
        {"{\"a\" 1}", JsonValue::Kind::Null},
        {"{\"a\":}", JsonValue::Kind::Null},
        {"{a:1}", JsonValue::Kind::Null},
        {"{\"a\":1", JsonValue::Kind::Null},
        {"\"unterminated", JsonValue::Kind::Null},
        {"\"ends in backslash\\", JsonValue::Kind::Null},
        {"\"\\u12\"", JsonValue::Kind::Null},
        {"\"\\uZZZZ\"", JsonValue::Kind::Null},
        {"{} trailing", JsonValue::Kind::Object},
        {"trueX", JsonValue::Kind::Boolean},
        {"nul", JsonValue::Kind::Null},
        {"null", JsonValue::Kind::Null},
        {"fals", JsonValue::Kind::Null},
        {"x", JsonValue::Kind::Null},
        {nested_arrays(65), JsonValue::Kind::Array},
        {nested_arrays(66), JsonValue::Kind::Null},
        {nested_arrays(65, "1"), JsonValue::Kind::Null},
        {nested_arrays(64, "1"), JsonValue::Kind::Array},
        {nested_arrays(100000), JsonValue::Kind::Null},
        {std::string("[1,\0 2]", 7), JsonValue::Kind::Null},
    };
    for (const Row& row : rows) {
        // The deepest row is 200,000 characters long, so the trace shows just its start.
        SCOPED_TRACE(row.text.substr(0, 80));
        JsonValue v = parse_json(row.text);
        EXPECT_EQ(v.kind, row.kind);
    }
}

TEST(Json, ScalarValues) {
    struct Row {
        const char* text;
        double number;
    };
    // Several of these are not JSON numbers: a leading plus, a missing integer part and
    // hexadecimal are accepted here. The values are all exact in binary, so plain equality is
    // enough.
    const Row rows[] = {
        {"1e3", 1000}, {"-0.5", -0.5}, {"+1", 1}, {".5", 0.5}, {"0x10", 16}, {" 42 ", 42},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        JsonValue v = parse_json(row.text);
        EXPECT_EQ(v.kind, JsonValue::Kind::Number);
        EXPECT_EQ(v.number, row.number);
    }
    EXPECT_TRUE(std::isinf(parse_json("inf").number));
    EXPECT_TRUE(parse_json("true").boolean);
    JsonValue f = parse_json("false");
    EXPECT_EQ(f.kind, JsonValue::Kind::Boolean);
    EXPECT_FALSE(f.boolean);
}

// Numbers are read as strtod reads them, whatever their length.
TEST(Json, NumbersOfAnyLength) {
    const std::string million(1000000, '1');
    struct Row {
        std::string text;
        JsonValue::Kind kind;
        double number;  // NaN: only the sign and the class are checked below
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Digits and exponent have to be weighed together: a million ones is about 1.11e999999, which
    // alone overflows to infinity, but with e-999990 it is about 1.11e9. Where the number stops
    // early the rest counts as trailing text, so "0x" reads as 0 and "1e" as 1. Inside an array
    // the leftover e is neither a comma nor a bracket, so "[1e]" fails.
    const Row rows[] = {
        {"0." + million, JsonValue::Kind::Number, 0.1111111111111111},
        {million, JsonValue::Kind::Number, inf},
        {"-" + million + "e-999990", JsonValue::Kind::Number, -1.1111111111111111e9},
        {"0." + std::string(1000000, '0') + "1", JsonValue::Kind::Number, 0},
        {"1e999999999999", JsonValue::Kind::Number, inf},
        {"-1e400", JsonValue::Kind::Number, -inf},
        {"1e-400", JsonValue::Kind::Number, 0},
        {"0x1p4", JsonValue::Kind::Number, 16},
        {"-0x10", JsonValue::Kind::Number, -16},
        {"0x", JsonValue::Kind::Number, 0},
        {"0x-1", JsonValue::Kind::Number, 0},
        {"+-1", JsonValue::Kind::Null, 0},
        {"--1", JsonValue::Kind::Null, 0},
        {"- 1", JsonValue::Kind::Null, 0},
        {"1e", JsonValue::Kind::Number, 1},
        {"[1e]", JsonValue::Kind::Null, 0},
        {"-Infinity", JsonValue::Kind::Number, -inf},
        {"[0x10, 1.5]", JsonValue::Kind::Array, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        JsonValue v = parse_json(row.text);
        EXPECT_EQ(v.kind, row.kind);
        // For other kinds the number in the row is a filler and is not compared.
        if (row.kind == JsonValue::Kind::Number) {
            // Zero and infinity are compared exactly, because EXPECT_DOUBLE_EQ allows 4 units in
            // the last place and would take a denormal for 0 or the largest finite double for
            // infinity.
            if (std::isinf(row.number) || row.number == 0) {
                EXPECT_EQ(v.number, row.number);
            } else {
                EXPECT_DOUBLE_EQ(v.number, row.number);
            }
        }
    }
    // strtod skips a vertical tab or form feed before a number, as the reader did.
    EXPECT_EQ(parse_json("\v7").number, 7);
    EXPECT_EQ(parse_json("[\f7]").items.at(0).number, 7);
    EXPECT_TRUE(std::isnan(parse_json("nan").number));
}

// A line of millions of tiny values is not accepted (it would take hundreds of megabytes as a
// tree); a plan of 100,000 steps, as large as a script may print, still is.
TEST(Json, TreeSizeIsBounded) {
    // The text is well formed and just one array deep, 4,000,001 zeros in all, so a Null can come
    // only from its size.
    std::string zeros = "[";
    for (int i = 0; i < 4000000; ++i)
        zeros += "0,";
    // The last element carries no comma, since "[0,]" is refused for its syntax and would hide
    // what is tested here.
    zeros += "0]";
    EXPECT_EQ(parse_json(zeros).kind, JsonValue::Kind::Null);
    // The same bound reached with 1,500,001 empty objects, held in a member instead of at the top.
    std::string objects = "{\"ev\":\"plan\",\"steps\":[";
    for (int i = 0; i < 1500000; ++i)
        objects += "{},";
    objects += "{}]}";
    EXPECT_EQ(parse_json(objects).kind, JsonValue::Kind::Null);

    std::string plan = "{\"ev\":\"plan\",\"steps\":[";
    for (int i = 0; i < 100000; ++i) {
        if (i > 0) plan += ',';
        plan += "{\"id\":\"s" + std::to_string(i) + "\",\"title\":\"Step " + std::to_string(i) +
                "\",\"est_s\":" + std::to_string(i % 7) + "}";
    }
    plan += "]}";
    JsonValue v = parse_json(plan);
    ASSERT_EQ(v.kind, JsonValue::Kind::Object);
    const auto& steps = v.member("steps").items;
    // Stops the test here if steps are missing, as the lines below index the last one.
    ASSERT_EQ(steps.size(), 100000u);
    EXPECT_EQ(steps[99999].member("id").as_string(), "s99999");
    EXPECT_EQ(steps[99999].member("title").as_string(), "Step 99999");
    // The last step shows that nothing was cut off; its est_s is 99999 % 7 = 4.
    EXPECT_EQ(steps[99999].member("est_s").number, 99999 % 7);
    // Nested lists are each made at their own size.
    JsonValue nested = parse_json(R"([[1,2,3],[],[[4],{"a":[5,6]}]])");
    ASSERT_EQ(nested.items.size(), 3u);
    EXPECT_EQ(nested.items[0].items.size(), 3u);
    EXPECT_EQ(nested.items[1].items.size(), 0u);
    // Goes through the third list to its second element, the object, and takes the second number
    // of its "a".
    EXPECT_EQ(nested.items[2].items[1].member("a").items[1].number, 6);
}

TEST(Json, StringEscapes) {
    struct Row {
        std::string text;
        std::string bytes;
    };
    // Raw literals keep the backslashes for the parser. A pair of halves joins into one code
    // point: D83D and DE00 give 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, four bytes of UTF-8. A
    // lone half is written as its own three bytes. An unknown escape such as \q yields the
    // character after the backslash, and raw control or non-UTF-8 bytes pass unchanged.
    const Row rows[] = {
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\ud83d")", "\xED\xA0\xBD"},
        {R"("\ude00")", "\xED\xB8\x80"},
        // A high half followed by an escape that is not a low half: each is written on its own.
        {R"("\ud83d\u0041")",
         "\xED\xA0\xBD"
         "A"},
        {R"("\u0000")", std::string("\0", 1)},
        {R"("\q\/\"\\")", "q/\"\\"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u00E9x")", "\xC3\xA9x"},
        {"\"raw \x01 \xFF bytes\"", "raw \x01 \xFF bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        JsonValue v = parse_json(row.text);
        ASSERT_EQ(v.kind, JsonValue::Kind::String);
        EXPECT_EQ(v.text, row.bytes);
        EXPECT_EQ(v.as_string(), row.bytes);
    }
    // One string of 10 MiB is a single value, and it must come back at full length.
    std::string big = "\"" + std::string(10 * 1024 * 1024, 'a') + "\"";
    EXPECT_EQ(parse_json(big).text.size(), 10u * 1024 * 1024);
}

TEST(Json, MemberLookupNeverFails) {
    JsonValue v = parse_json(R"({"a": 1, "b": {"c": "deep"}, "a": 2, "list": [true]})");
    ASSERT_EQ(v.kind, JsonValue::Kind::Object);
    // Both entries named "a" are kept in members; only the lookup by name prefers the first.
    ASSERT_EQ(v.members.size(), 4u);
    EXPECT_EQ(v.member("a").number, 1);  // the first of two
    EXPECT_EQ(v.member("b").member("c").as_string(), "deep");
    // Addresses are compared, not kinds: a miss returns the one shared null value, whether the
    // name is absent or the value is a list or a string. That is what lets lookups be chained
    // without checks.
    EXPECT_EQ(&v.member("missing"), &json_null());
    EXPECT_EQ(&v.member("list").member("x"), &json_null());
    EXPECT_EQ(&v.member("b").member("c").member("x"), &json_null());
    EXPECT_EQ(v.member("list").items.size(), 1u);
    // The text breaks off after the colon, so the parse fails, and lookups on the result still end
    // at the shared null with 0, false and empty text.
    JsonValue failed = parse_json("{\"a\":");
    EXPECT_EQ(&failed.member("a"), &json_null());
    EXPECT_EQ(failed.member("a").member("b").number, 0);
    EXPECT_FALSE(failed.member("a").boolean);
    EXPECT_EQ(failed.member("a").as_string(), "");
    EXPECT_EQ(v.member("a").as_string(), "");  // a number has no text
}

}  // namespace
