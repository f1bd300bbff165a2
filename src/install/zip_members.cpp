#include "install/zip_members.h"

#include <cstdint>

namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndRecord = 0x06054b50;
constexpr uint32_t kEnd64Locator = 0x07064b50;
constexpr uint32_t kEnd64Record = 0x06064b50;
constexpr uint16_t kZip64Extra = 0x0001;
constexpr uint16_t kUnicodePathExtra = 0x7075;  // Info-ZIP: a name that unpackers may prefer
// Extra fields that carry a file's type or a link: libarchive's "xl" (the central directory's
// attributes repeated in the local header, where bsdtar takes them from), PKWARE's Unix field
// (its data after the fixed 12 bytes is a link's target) and the ASi Unix field (a mode and a
// link's target).
constexpr uint16_t kLibarchiveExtra = 0x6c78;
constexpr uint16_t kPkwareUnixExtra = 0x000d;
constexpr uint16_t kAsiUnixExtra = 0x756e;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr unsigned kUnixHost = 3;

// Little-endian reads that fail instead of running past the end.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool has(uint64_t offset, uint64_t size) const {
        return offset <= bytes_.size() && size <= bytes_.size() - offset;
    }
    uint64_t get(uint64_t offset, int size) const {
        uint64_t v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(bytes_[offset + static_cast<uint64_t>(i)]);
        return v;
    }
    std::string_view slice(uint64_t offset, uint64_t size) const {
        return bytes_.substr(offset, size);
    }
    uint64_t size() const { return bytes_.size(); }

  private:
    std::string_view bytes_;
};

struct Directory {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t entries = 0;
};

bool find_directory(const Reader& r, Directory& dir) {
    if (r.size() < kEndRecordSize) return false;
    // The end record is the last thing in the file but for a comment of at most 65535 bytes.
    uint64_t lowest = r.size() > kEndRecordSize + 0xFFFF ? r.size() - kEndRecordSize - 0xFFFF : 0;
    uint64_t end = r.size() - kEndRecordSize;
    while (true) {
        if (r.get(end, 4) == kEndRecord && end + kEndRecordSize + r.get(end + 20, 2) <= r.size())
            break;
        if (end == lowest) return false;
        --end;
    }
    if (r.get(end + 4, 2) != 0 || r.get(end + 6, 2) != 0) return false;  // several disks
    dir.entries = r.get(end + 10, 2);
    dir.size = r.get(end + 12, 4);
    dir.offset = r.get(end + 16, 4);
    if (r.get(end + 8, 2) != dir.entries) return false;

    if (end >= 20 && r.get(end - 20, 4) == kEnd64Locator) {
        uint64_t at = r.get(end - 20 + 8, 8);
        if (r.get(end - 20 + 16, 4) > 1 || !r.has(at, 56) || r.get(at, 4) != kEnd64Record)
            return false;
        if (r.get(at + 16, 4) != 0 || r.get(at + 20, 4) != 0) return false;
        dir.entries = r.get(at + 32, 8);
        dir.size = r.get(at + 40, 8);
        dir.offset = r.get(at + 48, 8);
        if (r.get(at + 24, 8) != dir.entries) return false;
    }
    return r.has(dir.offset, dir.size);
}

// What a Unix mode makes of a member: a link, a plain file or folder, or something else.
ZipVerdict mode_verdict(uint32_t mode) {
    const uint32_t type = mode & 0170000;
    if (type == 0120000) return ZipVerdict::Outside;
    if (type != 0 && type != 0100000 && type != 0040000) return ZipVerdict::NotPlain;
    if ((mode & 06000) != 0) return ZipVerdict::NotPlain;
    return ZipVerdict::Inside;
}

// Walks an extra-field block; false when it is malformed or a name in it is refused, with the
// refused name in `refused` (empty: the member's own) and the verdict in `verdict`.
bool check_extras(std::string_view extra, bool need_offset, uint64_t& local_offset, uint32_t csize,
                  uint32_t usize, std::string& refused, ZipVerdict& verdict) {
    Reader r(extra);
    uint64_t at = 0;
    while (at + 4 <= r.size()) {
        auto id = static_cast<uint16_t>(r.get(at, 2));
        uint64_t len = r.get(at + 2, 2);
        if (!r.has(at + 4, len)) return false;
        uint64_t body = at + 4;
        if (id == kZip64Extra && need_offset) {
            // The zip64 fields come in a fixed order, each only when its short field is full.
            uint64_t skip = (usize == 0xFFFFFFFF ? 8 : 0) + (csize == 0xFFFFFFFF ? 8 : 0);
            if (len < skip + 8) return false;
            local_offset = r.get(body + skip, 8);
            need_offset = false;
        } else if (id == kUnicodePathExtra && len >= 5) {
            std::string_view name = r.slice(body + 5, len - 5);
            if (!zip_member_stays_inside(name)) {
                refused = std::string(name);
                verdict = ZipVerdict::Outside;
                return false;
            }
        } else if (id == kLibarchiveExtra) {
            // Whatever it holds, the member's attributes would not be the ones checked here.
            verdict = ZipVerdict::NotPlain;
            // Its one-byte bitmap: bit 0 "version made by" (2 bytes), bit 1 the internal (2)
            // and bit 2 the external attributes (4), in that order.
            const auto bits = static_cast<unsigned>(len >= 1 ? r.get(body, 1) : 0);
            const uint64_t external = 1 + (bits & 1 ? 2 : 0) + (bits & 2 ? 2 : 0);
            if ((bits & 0x84) == 0x04 && external + 4 <= len &&
                mode_verdict(static_cast<uint32_t>(r.get(body + external, 4) >> 16)) ==
                    ZipVerdict::Outside) {
                verdict = ZipVerdict::Outside;
            }
            return false;
        } else if (id == kPkwareUnixExtra && len > 12) {
            verdict = ZipVerdict::Outside;
            return false;
        } else if (id == kAsiUnixExtra && len >= 14) {
            verdict = len > 14 ? ZipVerdict::Outside
                               : mode_verdict(static_cast<uint32_t>(r.get(body + 4, 2)));
            if (verdict != ZipVerdict::Inside) return false;
        }
        at = body + len;
    }
    return !need_offset;
}

}  // namespace

bool zip_member_stays_inside(std::string_view name) {
    if (name.empty()) return false;
    if (name.front() == '/' || name.front() == '\\') return false;
    // A colon is a drive ("C:x") or an alternate data stream on Windows; neither belongs here.
    for (char c : name) {
        if (c == ':' || c == '\0') return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        // Windows drops trailing dots and spaces from a name, so ". ." and "..." act as "..".
        bool only_dots = !part.empty() && part.find_first_not_of(". ") == std::string_view::npos;
        if (only_dots && part != ".") return false;
        start = end + 1;
    }
    return true;
}

ZipCheck check_zip_members(std::string_view archive) {
    Reader r(archive);
    ZipCheck result;
    Directory dir;
    if (!find_directory(r, dir)) return result;

    uint64_t at = dir.offset;
    uint64_t dir_end = dir.offset + dir.size;
    for (uint64_t i = 0; i < dir.entries; ++i) {
        if (at + kCentralHeaderSize > dir_end || r.get(at, 4) != kCentralHeader) return result;
        unsigned host = static_cast<unsigned>(r.get(at + 5, 1));
        auto csize = static_cast<uint32_t>(r.get(at + 20, 4));
        auto usize = static_cast<uint32_t>(r.get(at + 24, 4));
        uint64_t name_len = r.get(at + 28, 2);
        uint64_t extra_len = r.get(at + 30, 2);
        uint64_t comment_len = r.get(at + 32, 2);
        auto mode = static_cast<uint32_t>(r.get(at + 38, 4) >> 16);
        uint64_t local = r.get(at + 42, 4);
        uint64_t next = at + kCentralHeaderSize + name_len + extra_len + comment_len;
        if (next > dir_end) return result;
        std::string_view name = r.slice(at + kCentralHeaderSize, name_len);
        std::string_view extra = r.slice(at + kCentralHeaderSize + name_len, extra_len);

        const ZipVerdict by_mode = host == kUnixHost ? mode_verdict(mode) : ZipVerdict::Inside;
        if (!zip_member_stays_inside(name) || by_mode != ZipVerdict::Inside) {
            result.verdict = by_mode == ZipVerdict::NotPlain ? by_mode : ZipVerdict::Outside;
            result.member = std::string(name);
            return result;
        }
        std::string refused;
        ZipVerdict verdict = ZipVerdict::Unreadable;
        auto refuse = [&] {
            if (verdict != ZipVerdict::Unreadable) {
                result.verdict = verdict;
                result.member = refused.empty() ? std::string(name) : refused;
            }
            return result;
        };
        if (!check_extras(extra, local == 0xFFFFFFFF, local, csize, usize, refused, verdict))
            return refuse();

        if (!r.has(local, kLocalHeaderSize) || r.get(local, 4) != kLocalHeader) return result;
        uint64_t local_name_len = r.get(local + 26, 2);
        uint64_t local_extra_len = r.get(local + 28, 2);
        if (!r.has(local + kLocalHeaderSize, local_name_len + local_extra_len)) return result;
        if (r.slice(local + kLocalHeaderSize, local_name_len) != name) return result;
        uint64_t ignored = 0;
        std::string_view local_extra =
            r.slice(local + kLocalHeaderSize + local_name_len, local_extra_len);
        if (!check_extras(local_extra, false, ignored, csize, usize, refused, verdict))
            return refuse();
        at = next;
    }
    result.verdict = ZipVerdict::Inside;
    return result;
}
