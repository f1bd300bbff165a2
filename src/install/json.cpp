#include "install/json.h"

#include <cstdlib>

namespace {

constexpr int kMaxDepth = 65;

struct Parser {
    const char* p;
    const char* end;  // the text is NUL-terminated here, which strtod relies on

    bool at_end() const { return p >= end; }

    void skip_whitespace() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hexadecimal digits; -1 when they are not.
    long read_hex4(const char* at) const {
        long v = 0;
        for (int i = 0; i < 4; ++i) {
            int d = hex_digit(at[i]);
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        return v;
    }

    static void put_utf8(std::string& out, long cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp <= 0xFFFF) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // After the opening quote.
    bool parse_string(std::string& out) {
        while (true) {
            if (at_end()) return false;
            char c = *p++;
            if (c == '"') return true;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at_end()) return false;
            char e = *p++;
            switch (e) {
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    if (end - p < 4) return false;
                    long cp = read_hex4(p);
                    if (cp < 0) return false;  // malformed escape: the text is not accepted
                    p += 4;
                    if (cp >= 0xD800 && cp <= 0xDBFF && end - p >= 6 && p[0] == '\\' &&
                        p[1] == 'u') {
                        long low = read_hex4(p + 2);
                        // Only a real low half joins; anything else is left for its own escape.
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            cp = cp * 1024 + low - 0x35FDC00;
                            p += 6;
                        }
                    }
                    put_utf8(out, cp);
                    break;
                }
                default:
                    out.push_back(e);
                    break;
            }
        }
    }

    bool parse_value(JsonValue& v, int depth) {
        if (depth >= kMaxDepth) return false;
        skip_whitespace();
        if (at_end()) return false;
        char c = *p;
        if (c == '"') {
            ++p;
            v.kind = JsonValue::Kind::String;
            return parse_string(v.text);
        }
        if (c == '[') {
            ++p;
            v.kind = JsonValue::Kind::Array;
            skip_whitespace();
            if (!at_end() && *p == ']') {
                ++p;
                return true;
            }
            while (true) {
                v.items.emplace_back();
                if (!parse_value(v.items.back(), depth + 1)) return false;
                skip_whitespace();
                if (at_end()) return false;
                if (*p != ',') break;
                ++p;
            }
            if (*p != ']') return false;
            ++p;
            return true;
        }
        if (c == '{') {
            ++p;
            v.kind = JsonValue::Kind::Object;
            skip_whitespace();
            if (!at_end() && *p == '}') {
                ++p;
                return true;
            }
            while (true) {
                skip_whitespace();
                if (at_end() || *p != '"') return false;
                ++p;
                std::string key;
                if (!parse_string(key)) return false;
                skip_whitespace();
                if (at_end() || *p != ':') return false;
                ++p;
                v.members.emplace_back(std::move(key), JsonValue());
                if (!parse_value(v.members.back().second, depth + 1)) return false;
                skip_whitespace();
                if (at_end()) return false;
                if (*p == ',') {
                    ++p;
                    continue;
                }
                if (*p == '}') {
                    ++p;
                    return true;
                }
                return false;
            }
        }
        size_t left = static_cast<size_t>(end - p);
        if (left >= 4) {
            std::string_view four(p, 4);
            if (four == "true") {
                v.kind = JsonValue::Kind::Boolean;
                v.boolean = true;
                p += 4;
                return true;
            }
            if (left > 4 && std::string_view(p, 5) == "false") {
                v.kind = JsonValue::Kind::Boolean;
                p += 5;
                return true;
            }
            if (four == "null") {
                p += 4;
                return true;
            }
        }
        char* stop = nullptr;
        double d = std::strtod(p, &stop);
        if (stop == p) return false;
        v.kind = JsonValue::Kind::Number;
        v.number = d;
        p = stop;
        return true;
    }
};

}  // namespace

const JsonValue& json_null() {
    static const JsonValue null_value;
    return null_value;
}

const JsonValue& JsonValue::member(std::string_view name) const {
    for (const auto& [key, value] : members) {
        if (key == name) return value;
    }
    return json_null();
}

JsonValue parse_json(std::string_view text) {
    std::string copy(text);
    Parser parser{copy.c_str(), copy.c_str() + copy.size()};
    JsonValue root;
    if (!parser.parse_value(root, 0)) return JsonValue();
    return root;
}
