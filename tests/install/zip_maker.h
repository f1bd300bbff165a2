// Writes small zip archives for tests: stored members (no compression), Unix modes, and the
// odd shapes a hostile archive may take (a local name that differs, extra fields).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZipMember {
    std::string name;
    std::string data;
    uint32_t unix_mode = 0100644;  // 0120777 makes a symbolic link whose target is data
    std::string local_name;        // when set, the local header carries this name instead
    std::string extra;             // raw extra fields, in both headers
    std::string local_extra;       // raw extra fields of the local header alone, after `extra`
};

inline uint32_t zip_crc32(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void zip_put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string make_zip(const std::vector<ZipMember>& members) {
    std::string out;
    std::string directory;
    for (const ZipMember& m : members) {
        const std::string& local_name = m.local_name.empty() ? m.name : m.local_name;
        uint32_t crc = zip_crc32(m.data);
        uint64_t offset = out.size();
        zip_put(out, 0x04034b50, 4);
        zip_put(out, 20, 2);      // version needed
        zip_put(out, 0x0800, 2);  // names are UTF-8
        zip_put(out, 0, 2);       // stored
        zip_put(out, 0, 2);       // time
        zip_put(out, 0x21, 2);    // date: 1980-01-01
        zip_put(out, crc, 4);
        zip_put(out, m.data.size(), 4);
        zip_put(out, m.data.size(), 4);
        zip_put(out, local_name.size(), 2);
        zip_put(out, m.extra.size() + m.local_extra.size(), 2);
        out += local_name;
        out += m.extra;
        out += m.local_extra;
        out += m.data;

        zip_put(directory, 0x02014b50, 4);
        zip_put(directory, (3 << 8) | 20, 2);  // made on Unix, so the mode counts
        zip_put(directory, 20, 2);
        zip_put(directory, 0x0800, 2);
        zip_put(directory, 0, 2);
        zip_put(directory, 0, 2);
        zip_put(directory, 0x21, 2);
        zip_put(directory, crc, 4);
        zip_put(directory, m.data.size(), 4);
        zip_put(directory, m.data.size(), 4);
        zip_put(directory, m.name.size(), 2);
        zip_put(directory, m.extra.size(), 2);
        zip_put(directory, 0, 2);  // comment
        zip_put(directory, 0, 2);  // disk
        zip_put(directory, 0, 2);  // internal attributes
        zip_put(directory, static_cast<uint64_t>(m.unix_mode) << 16, 4);
        zip_put(directory, offset, 4);
        directory += m.name;
        directory += m.extra;
    }
    uint64_t directory_offset = out.size();
    out += directory;
    zip_put(out, 0x06054b50, 4);
    zip_put(out, 0, 2);
    zip_put(out, 0, 2);
    zip_put(out, members.size(), 2);
    zip_put(out, members.size(), 2);
    zip_put(out, directory.size(), 4);
    zip_put(out, directory_offset, 4);
    zip_put(out, 0, 2);
    return out;
}

// An Info-ZIP Unicode Path extra field (0x7075) naming the member otherwise.
inline std::string unicode_path_extra(const std::string& name) {
    std::string body;
    zip_put(body, 1, 1);
    zip_put(body, 0, 4);
    body += name;
    std::string extra;
    zip_put(extra, 0x7075, 2);
    zip_put(extra, body.size(), 2);
    return extra + body;
}

// One extra field: its id, its length and the body.
inline std::string zip_extra(uint16_t id, const std::string& body) {
    std::string extra;
    zip_put(extra, id, 2);
    zip_put(extra, body.size(), 2);
    return extra + body;
}

// libarchive's "xl" field: a bitmap (bit 0 "version made by", bit 1 internal, bit 2 external
// attributes), then those fields; made on Unix, so its mode counts for bsdtar.
inline std::string libarchive_attributes_extra(uint32_t mode, uint8_t bits = 0x05) {
    std::string body;
    zip_put(body, bits, 1);
    if (bits & 1) zip_put(body, (3u << 8) | 20, 2);
    if (bits & 2) zip_put(body, 0, 2);
    if (bits & 4) zip_put(body, static_cast<uint64_t>(mode) << 16, 4);
    return zip_extra(0x6c78, body);
}
