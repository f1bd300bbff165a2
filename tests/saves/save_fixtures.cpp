/*
 * Builds save containers and avatar files in memory from seeded filler bytes, and moves byte
 * blocks to and from disk. standard_save fills two containers with sections, the SaveFixture
 * setters patch those sections through Container::operator[], and build() then lays each container
 * out as one block. build() returns a separate copy, so patches belong before it, while
 * data_offset and index_entry_offset find places in the copy afterwards. Avatars go from fields
 * through layout() to file(), which rearranges the bytes for older versions. Numbers are stored
 * low byte first.
 */
#include "save_fixtures.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fixtures {

namespace fs = std::filesystem;

// The same seed gives the same bytes on each run and platform, since unsigned arithmetic wraps.
// The top byte of the state is taken because the low bits of such a generator repeat after short
// cycles.
Bytes pattern(uint32_t seed, size_t size) {
    Bytes out(size);
    uint32_t x = seed * 2654435761u + 0x9E3779B9u;
    for (auto& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

uint32_t get_u32(const Bytes& bytes, size_t offset) {
    // Widened before the shift: a byte of 0x80 or more, promoted to int, would overflow when moved
    // up by 24. at() throws if the four bytes run past the end.
    return static_cast<uint32_t>(bytes.at(offset)) |
           static_cast<uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(offset + 2)) << 16 |
           static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}

void set_u32(Bytes& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

// UTF-16 units in a fixed 64-byte field, zero-padded. A name of 32 units fills it with no
// terminator, and longer ones are cut there, even between the halves of a surrogate pair.
Bytes name_units(std::u16string_view name) {
    Bytes out(64, 0);
    for (size_t i = 0; i < name.size() && i < 32; ++i) {
        out[2 * i] = static_cast<uint8_t>(name[i]);
        out[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
    return out;
}

// --- containers ---------------------------------------------------------------------------

namespace {
constexpr size_t kHeader = 32;

// The first section starts here: one leading entry and two sections give 32 + 8 * 3 = 56. Adding
// either kind of entry moves all section data by 8.
size_t index_end(const Container& c) {
    return kHeader + 8 * (c.leading_entries.size() + c.sections.size());
}
}  // namespace

Bytes Container::build() const {
    Bytes out(index_end(*this), 0);
    size_t entry = kHeader;
    for (auto [key, value] : leading_entries) {
        set_u32(out, entry, key);
        set_u32(out, entry + 4, value);
        entry += 8;
    }
    for (const Section& s : sections) {
        set_u32(out, entry, s.key);
        // Taken before the section is appended, so the index points at the length prefix, four
        // bytes ahead of the data.
        set_u32(out, entry + 4, static_cast<uint32_t>(out.size()));
        entry += 8;
        Bytes prefix(4);
        set_u32(prefix, 0, static_cast<uint32_t>(s.data.size()));
        out.insert(out.end(), prefix.begin(), prefix.end());
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    set_u32(out, 0, 0x01020304);
    set_u32(out, 4, 0x00000001);
    // declared_length replaces only the number in the header; the block keeps its real size, so
    // the two can be made to disagree.
    set_u32(out, 8, declared_length.value_or(static_cast<uint32_t>(out.size())));
    return out;
}

// Unlike a map, an unknown key throws rather than adding a section. With duplicate keys the first
// one wins. The reference lasts until the sections vector reallocates.
Bytes& Container::operator[](uint32_t key) {
    for (Section& s : sections) {
        if (s.key == key) return s.data;
    }
    throw std::out_of_range("no such section");
}

// Repeats the walk build() makes, so resizing an earlier section changes the result. The 4 skips
// the section's own length prefix.
size_t Container::data_offset(uint32_t key) const {
    size_t offset = index_end(*this);
    for (const Section& s : sections) {
        if (s.key == key) return offset + 4;
        offset += 4 + s.data.size();
    }
    throw std::out_of_range("no such section");
}

size_t Container::index_entry_offset(uint32_t key) const {
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].key == key) return kHeader + 8 * (leading_entries.size() + i);
    }
    throw std::out_of_range("no such section");
}

// --- saves --------------------------------------------------------------------------------

Bytes empty_record() {
    Bytes r(156, 0);
    r[10] = 100;
    r[20] = 52;
    return r;
}

Bytes resident_record(uint32_t seed) {
    Bytes r = pattern(seed, 156);
    unsigned sum = 0;
    for (uint8_t b : r)
        sum += b;
    // The bytes of empty_record add up to 100 + 52 = 152. Flipping the lowest bit of the first
    // byte makes the sum 151 or 153, so an occupied record never shares it.
    if (sum == 152) r[0] ^= 1;
    return r;
}

SaveFixture standard_save() {
    SaveFixture f;
    Bytes records;
    Bytes names;
    for (uint32_t slot = 0; slot < 70; ++slot) {
        bool occupied =
            std::find(kOccupiedSlots.begin(), kOccupiedSlots.end(), slot) != kOccupiedSlots.end();
        Bytes r = occupied ? resident_record(1000 + slot) : empty_record();
        records.insert(records.end(), r.begin(), r.end());
        // The letter wraps after 26 slots: slots 1 and 27 would both be "RB", so a name does not
        // identify a slot by itself.
        std::u16string name = u"R" + std::u16string(1, static_cast<char16_t>(u'A' + slot % 26));
        Bytes n = name_units(occupied ? name : u"");
        names.insert(names.end(), n.begin(), n.end());
    }
    // Four bytes for each of 70 slots. Paint numbers start as 0xFFFFFFFF and gates as 0; the
    // setters below change a few once the sections exist, since they look them up by key.
    Bytes numbers(280, 0xFF);
    Bytes gate(280, 0);
    // Sections in an order of their own, a foreign one first: nothing may rely on the order.
    f.pimlet.sections.push_back({keys::foreign, pattern(7, 100)});
    // Counts down without the unsigned index wrapping below zero. Seeds follow i, not the
    // position, so values[0] comes from seed 200 although it is pushed last.
    for (size_t i = keys::values.size(); i-- > 0;) {
        f.pimlet.sections.push_back(
            {keys::values[i], pattern(200 + static_cast<uint32_t>(i), 280)});
    }
    f.pimlet.sections.push_back({keys::flag_gate, gate});
    f.pimlet.sections.push_back({keys::names, names});
    f.pimlet.sections.push_back({keys::flag_bits, pattern(3, 27)});
    f.pimlet.sections.push_back({keys::records, records});
    f.pimlet.sections.push_back({keys::extra, pattern(4, 70 * 128)});
    f.pimlet.sections.push_back({keys::paint_numbers, numbers});
    // An index entry with no section behind it: 40 is written as given, and the first section's
    // entry moves from byte 32 to byte 40.
    f.pimlet.leading_entries.push_back({0x12345678, 40});
    f.set_paint_number(1, 12);
    f.set_paint_number(3, 3);
    f.set_gate(20, 2);
    f.set_gate(40, 0x101);

    f.player.sections.push_back({keys::foreign, pattern(8, 64)});
    for (size_t c = 0; c < keys::paint_table.size(); ++c) {
        f.player.sections.push_back(
            {keys::paint_table[c], pattern(300 + static_cast<uint32_t>(c), 280)});
    }
    return f;
}

Bytes SaveFixture::record(uint32_t slot) {
    Bytes& r = pimlet[keys::records];
    return Bytes(r.begin() + slot * 156, r.begin() + (slot + 1) * 156);
}

// The caller keeps slot below 70 and passes 156 bytes; a longer record would spill into the next
// slot. set_name and set_extra work the same way, with 64 and 128 bytes.
void SaveFixture::set_record(uint32_t slot, const Bytes& record) {
    std::copy(record.begin(), record.end(), pimlet[keys::records].begin() + slot * 156);
}

void SaveFixture::set_paint_number(uint32_t slot, uint32_t value) {
    set_u32(pimlet[keys::paint_numbers], slot * 4, value);
}

uint32_t SaveFixture::paint_number(uint32_t slot) {
    return get_u32(pimlet[keys::paint_numbers], slot * 4);
}

void SaveFixture::set_gate(uint32_t slot, uint32_t value) {
    set_u32(pimlet[keys::flag_gate], slot * 4, value);
}

void SaveFixture::set_value(size_t i, uint32_t slot, uint32_t value) {
    set_u32(pimlet[keys::values.at(i)], slot * 4, value);
}

void SaveFixture::set_name(uint32_t slot, const Bytes& units) {
    std::copy(units.begin(), units.end(), pimlet[keys::names].begin() + slot * 64);
}

void SaveFixture::set_extra(uint32_t slot, const Bytes& block) {
    std::copy(block.begin(), block.end(), pimlet[keys::extra].begin() + slot * 128);
}

// Bits count from the lowest of each byte: bit 10 is mask 0x04 in byte 1. The 27 bytes of
// standard_save end at bit 215, and at() throws beyond that.
void SaveFixture::set_flag_bit(size_t bit, bool on) {
    uint8_t& byte = pimlet[keys::flag_bits].at(bit / 8);
    uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    byte = on ? byte | mask : byte & ~mask;
}

// The table is stored by column, one section each, so a row is spread over five sections at the
// same offset: number 12 lands at byte 48 of each.
void SaveFixture::set_paint_row(uint8_t number, const std::array<uint32_t, 5>& row) {
    for (size_t c = 0; c < row.size(); ++c)
        set_u32(player[keys::paint_table[c]], number * 4u, row[c]);
}

// --- avatars ------------------------------------------------------------------------------

Bytes Avatar::layout() const {
    // Four leading bytes and the 156-byte record make 160. From version 2 come values at 160, name
    // at 232, extra at 296 and flags at 424 to 426; byte 427 stays zero as padding.
    Bytes out(version >= 2 ? 428 : 160, 0);
    out[0] = version;
    out[1] = out[2] = face_paint_flags ? 1 : 0;
    out[3] = 0x5A;
    std::copy(record.begin(), record.end(), out.begin() + 4);
    if (version >= 2) {
        for (size_t i = 0; i < values.size(); ++i)
            set_u32(out, 160 + 4 * i, values[i]);
        Bytes n = name_units(name);
        std::copy(n.begin(), n.end(), out.begin() + 232);
        std::copy(extra.begin(), extra.end(), out.begin() + 296);
        std::copy(flags.begin(), flags.end(), out.begin() + 424);
    }
    if (canvas) {
        out.insert(out.end(), 4, 0xA3);
        out.insert(out.end(), canvas->begin(), canvas->end());
        out.insert(out.end(), 4, 0xA4);
        out.insert(out.end(), texture.begin(), texture.end());
    }
    return out;
}

Bytes Avatar::file() const {
    Bytes l = layout();
    // layout() is already the version 3 file. Older ones gain a byte after the first four, which
    // shifts the record from offset 4 to 5.
    if (version == 3) return l;
    Bytes out(l.begin(), l.begin() + 4);
    out.push_back(0xEE);  // the byte that older versions have before the record
    if (version == 1) {
        out.insert(out.end(), l.begin() + 4, l.end());
        return out;
    }
    // Stops before the padding byte at 427, so the added byte is cancelled out and this part is
    // again 428 bytes long. The markers that follow are three bytes, both 0xA3, instead of four of
    // 0xA3 and four of 0xA4.
    out.insert(out.end(), l.begin() + 4, l.begin() + 427);
    if (canvas) {
        out.insert(out.end(), 3, 0xA3);
        out.insert(out.end(), canvas->begin(), canvas->end());
        out.insert(out.end(), 3, 0xA3);
        out.insert(out.end(), texture.begin(), texture.end());
    }
    return out;
}

Avatar sample_avatar(uint8_t version, bool face_paint) {
    Avatar a;
    a.version = version;
    a.face_paint_flags = face_paint;
    a.record = resident_record(77);
    a.record[43] = 0;
    for (size_t i = 0; i < a.values.size(); ++i)
        a.values[i] = 0xA0000000u + 0x1111u * static_cast<uint32_t>(i);
    // Eight units: a letter outside ASCII and a surrogate pair, so code that treats the name as
    // single bytes or counts characters shows up.
    a.name = u"Émile 🎮";
    a.extra = pattern(55, 128);
    a.flags = {1, 0, 7};
    if (face_paint) {
        a.canvas = pattern(61, 300);
        a.texture = pattern(62, 500);
    }
    return a;
}

// --- files --------------------------------------------------------------------------------

void write_file(const fs::path& path, const Bytes& bytes) {
    // The parent folder must exist already, as opening a stream does not create it. Binary mode
    // keeps Windows from altering newline bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives empty bytes, the same as an empty file.
Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, Bytes> snapshot(const fs::path& folder) {
    std::map<std::string, Bytes> out;
    // Folders get an entry too, so an added or lost empty one shows in a comparison. Links to
    // folders are not entered, and generic_string keeps the keys' separators alike across
    // platforms.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        std::string key = fs::relative(e.path(), folder).generic_string();
        if (e.is_directory()) {
            out[key] = Bytes{'<', 'd', 'i', 'r', '>'};
        } else {
            out[key] = read_file(e.path());
        }
    }
    return out;
}

}  // namespace fixtures
