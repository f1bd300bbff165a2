#include "base/json.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/text.h"

namespace {

constexpr int kMaxDepth = 65;

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// For a decimal number too large or too small for a double: true when it is too large. The
// magnitude is where its first non-zero digit stands, moved by the exponent.
bool decimal_overflows(const char* s, const char* end) {
    int64_t magnitude = 0;
    bool seen_digit = false;
    while (s < end && is_digit(*s)) {
        if (*s != '0') seen_digit = true;
        if (seen_digit) ++magnitude;
        ++s;
    }
    if (s < end && *s == '.') {
        ++s;
        while (!seen_digit && s < end && *s == '0') {
            --magnitude;
            ++s;
        }
        while (s < end && is_digit(*s))
            ++s;
    }
    int64_t exponent = 0;
    if (s < end && (*s == 'e' || *s == 'E')) {
        ++s;
        bool negative = s < end && *s == '-';
        if (s < end && (*s == '-' || *s == '+')) ++s;
        while (s < end && is_digit(*s)) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (*s - '0');
            ++s;
        }
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

// A number read as the C library's strtod reads one (leading blanks, a sign, "0x" hexadecimal,
// inf and nan), in time linear in its length: strtod itself is quadratic in the digit count
// on Windows. False when no number starts here.
bool read_number(const char*& p, const char* end, double& out) {
    const char* s = p;
    while (s < end && is_c_space(*s))
        ++s;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) {
        negative = *s == '-';
        ++s;
    }
    // from_chars takes a minus sign of its own; strtod has one sign at most.
    if (s >= end || *s == '-' || *s == '+') return false;
    double value = 0;
    const char* stop = nullptr;
    if (end - s >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        std::from_chars_result r{s + 1, std::errc()};
        if (end - s > 2 && s[2] != '-' && s[2] != '+') {
            r = std::from_chars(s + 2, end, value, std::chars_format::hex);
        } else {
            r.ec = std::errc::invalid_argument;
        }
        if (r.ec == std::errc::invalid_argument) {
            value = 0;  // "0x" without hexadecimal digits: the 0 alone
            stop = s + 1;
        } else {
            if (r.ec == std::errc::result_out_of_range)
                value = std::numeric_limits<double>::infinity();
            stop = r.ptr;
        }
    } else {
        auto r = std::from_chars(s, end, value, std::chars_format::general);
        if (r.ec == std::errc::invalid_argument) return false;
        if (r.ec == std::errc::result_out_of_range) {
            value = decimal_overflows(s, r.ptr) ? std::numeric_limits<double>::infinity() : 0.0;
        }
        stop = r.ptr;
    }
    out = negative ? -value : value;
    p = stop;
    return true;
}

// The parse runs twice over the text: first only to check it and to count what the tree will
// hold, then, when that fits, to build the tree with every list made at its final size. So a
// line of millions of tiny values costs no memory before it is refused, and no list is grown
// by doubling.
template <bool Build>
struct Parser {
    const char* p;
    const char* end;
    // Element counts of the containers in the order they open: written by the first pass,
    // read by the second.
    std::vector<uint32_t>* counts;
    size_t next_count = 0;
    size_t tree_bytes = 0;  // first pass: what the tree will take, roughly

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
        platform::append_utf8(out, static_cast<char32_t>(cp));
    }

    void put(std::string& out, char c) {
        if constexpr (Build) out.push_back(c);
    }

    // After the opening quote.
    bool parse_string(std::string& out) {
        const char* start = p;
        while (true) {
            // Plain bytes go over in one piece.
            const char* run = p;
            while (p < end && *p != '"' && *p != '\\')
                ++p;
            if constexpr (Build) out.append(run, static_cast<size_t>(p - run));
            if (at_end()) return false;
            if (*p++ == '"') break;
            if (at_end()) return false;
            char e = *p++;
            switch (e) {
                case 'b':
                    put(out, '\b');
                    break;
                case 'f':
                    put(out, '\f');
                    break;
                case 'n':
                    put(out, '\n');
                    break;
                case 'r':
                    put(out, '\r');
                    break;
                case 't':
                    put(out, '\t');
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
                    if constexpr (Build) put_utf8(out, cp);
                    break;
                }
                default:
                    put(out, e);
                    break;
            }
        }
        // A short text lives inside the string itself; a longer one takes about its length.
        const size_t length = static_cast<size_t>(p - start);
        if (length > 16) tree_bytes += length;
        return true;
    }

    // At an opening bracket, the second pass makes the list at the size the first one counted.
    uint32_t counted_size() {
        if constexpr (Build) {
            return next_count < counts->size() ? (*counts)[next_count++] : 0;
        } else {
            counts->push_back(0);
            return static_cast<uint32_t>(counts->size() - 1);
        }
    }

    bool over_budget() const { return !Build && tree_bytes > kMaxJsonTreeBytes; }

    bool parse_array(JsonValue& v, int depth) {
        v.kind = JsonValue::Kind::Array;
        const uint32_t slot = counted_size();
        if constexpr (Build) v.items.reserve(slot);
        uint32_t n = 0;
        skip_whitespace();
        if (!at_end() && *p == ']') {
            ++p;
            return true;
        }
        JsonValue scratch;
        while (true) {
            JsonValue* item = &scratch;
            if constexpr (Build) item = &v.items.emplace_back();
            tree_bytes += sizeof(JsonValue);
            if (over_budget()) return false;
            if (!parse_value(*item, depth + 1)) return false;
            if constexpr (!Build) scratch = JsonValue();
            ++n;
            skip_whitespace();
            if (at_end()) return false;
            if (*p != ',') break;
            ++p;
        }
        if (*p != ']') return false;
        ++p;
        if constexpr (!Build) (*counts)[slot] = n;
        return true;
    }

    bool parse_object(JsonValue& v, int depth) {
        v.kind = JsonValue::Kind::Object;
        const uint32_t slot = counted_size();
        if constexpr (Build) v.members.reserve(slot);
        uint32_t n = 0;
        skip_whitespace();
        if (!at_end() && *p == '}') {
            ++p;
            return true;
        }
        std::pair<std::string, JsonValue> scratch;
        while (true) {
            skip_whitespace();
            if (at_end() || *p != '"') return false;
            ++p;
            auto* member = &scratch;
            if constexpr (Build) member = &v.members.emplace_back();
            tree_bytes += sizeof(scratch);
            if (over_budget()) return false;
            if (!parse_string(member->first)) return false;
            skip_whitespace();
            if (at_end() || *p != ':') return false;
            ++p;
            if (!parse_value(member->second, depth + 1)) return false;
            if constexpr (!Build) scratch.second = JsonValue();
            ++n;
            skip_whitespace();
            if (at_end()) return false;
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p == '}') {
                ++p;
                if constexpr (!Build) (*counts)[slot] = n;
                return true;
            }
            return false;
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
            return parse_array(v, depth);
        }
        if (c == '{') {
            ++p;
            return parse_object(v, depth);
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
        double d = 0;
        if (!read_number(p, end, d)) return false;
        v.kind = JsonValue::Kind::Number;
        v.number = d;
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
    std::vector<uint32_t> counts;
    {
        Parser<false> check{text.data(), text.data() + text.size(), &counts};
        JsonValue root;
        if (!check.parse_value(root, 0)) return JsonValue();
    }
    Parser<true> build{text.data(), text.data() + text.size(), &counts};
    JsonValue root;
    if (!build.parse_value(root, 0)) return JsonValue();
    return root;
}
