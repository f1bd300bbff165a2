// A small lenient JSON reader for the installer scripts' output and state file. No writer.
// Limits: containers nest at most 65 deep; numbers are read as strtod reads them, in time
// linear in their length; the tree of one text takes at most about kMaxJsonTreeBytes (a text
// that would need more is not accepted); bytes after the root value are ignored; a text that
// is not accepted parses as null, with no reason given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
    enum class Kind : int32_t {
        Null = 0,
        Boolean = 1,
        Number = 2,
        String = 3,
        Array = 4,
        Object = 5
    };

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    // The first member with exactly this key; the shared null value when there is none or this
    // is not an object, so lookups can be chained without checks.
    const JsonValue& member(std::string_view name) const;
    std::string as_string() const { return kind == Kind::String ? text : std::string(); }
};

const JsonValue& json_null();

// Room for a plan of 100,000 steps; a line of millions of tiny values is refused before any
// of it is built.
inline constexpr size_t kMaxJsonTreeBytes = 64u << 20;

JsonValue parse_json(std::string_view text);
