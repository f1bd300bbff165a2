// Builders for save containers and avatar files, so that each test states only what it changes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// Deterministic filler: different seeds give different bytes, so a byte written to the wrong
// place never happens to match.
Bytes pattern(uint32_t seed, size_t size);

uint32_t get_u32(const Bytes& bytes, size_t offset);
void set_u32(Bytes& bytes, size_t offset, uint32_t value);
// 32 UTF-16LE units (64 bytes), padded with zero units.
Bytes name_units(std::u16string_view name);

struct Section {
    uint32_t key;
    Bytes data;
};

// A save container: magic, declared length (the built size unless set), an index with one
// entry per section, then each section's data behind a 4-byte prefix, in the listed order.
struct Container {
    std::vector<Section> sections;
    std::optional<uint32_t> declared_length;
    // Index entries placed before the real ones: (key, value) as written.
    std::vector<std::pair<uint32_t, uint32_t>> leading_entries;

    Bytes build() const;
    Bytes& operator[](uint32_t key);
    // Where the section's data starts in build().
    size_t data_offset(uint32_t key) const;
    // Where the section's index entry starts in build().
    size_t index_entry_offset(uint32_t key) const;
};

// Section keys of Pimlet.sav and Player.sav, in the order the save editor names them.
namespace keys {
inline constexpr uint32_t records = 0x881CA27A;
inline constexpr uint32_t names = 0x2499BFDA;
inline constexpr uint32_t extra = 0x3A5EDA05;
inline constexpr uint32_t paint_numbers = 0x5E32ADF4;
inline constexpr uint32_t flag_bits = 0xDFC82223;
inline constexpr uint32_t flag_gate = 0x9999B7D9;
inline constexpr std::array<uint32_t, 18> values = {
    0x43CD364F, 0xCD8DBAF8, 0x25B48224, 0x607BA160, 0x68E1134E, 0x4913AE1A,
    0x141EE086, 0x07B9D175, 0x81CF470A, 0x4D78E262, 0xFBC3FFB0, 0x236E2D73,
    0xF3C3DE59, 0x660C5247, 0x5D7D3F45, 0xAB8AE08B, 0x2545E583, 0x6CF484F4};
inline constexpr std::array<uint32_t, 5> paint_table = {0x4C9819E4, 0xDECC8954, 0x23135BC5,
                                                        0xFFC750B6, 0xA56E42EC};
inline constexpr uint32_t foreign = 0x0BADF00D;
}  // namespace keys

// A save with residents in slots 0, 1, 2, 3, 5, 8, 12, 20, 40 and 69 (the others empty), every
// section filled with its own pattern and a foreign section of another key that nothing may
// touch. Residents 1 and 3 wear face paint 12 and 3; every other number entry is 0xFFFFFFFF.
// Flag gates are 0, except slot 20 (2) and slot 40 (0x101).
struct SaveFixture {
    Container pimlet;
    Container player;

    Bytes record(uint32_t slot);
    void set_record(uint32_t slot, const Bytes& record);
    void set_paint_number(uint32_t slot, uint32_t value);
    uint32_t paint_number(uint32_t slot);
    void set_gate(uint32_t slot, uint32_t value);
    void set_value(size_t i, uint32_t slot, uint32_t value);
    void set_name(uint32_t slot, const Bytes& units);
    void set_extra(uint32_t slot, const Bytes& block);
    void set_flag_bit(size_t bit, bool on);
    void set_paint_row(uint8_t number, const std::array<uint32_t, 5>& row);
};
SaveFixture standard_save();
inline const std::array<uint32_t, 10> kOccupiedSlots = {0, 1, 2, 3, 5, 8, 12, 20, 40, 69};

Bytes empty_record();
Bytes resident_record(uint32_t seed);

// An avatar described field by field; layout() gives the version-3 layout the reader makes,
// file() the bytes a file of `version` holds.
struct Avatar {
    uint8_t version = 3;
    bool face_paint_flags = false;
    Bytes record;
    std::array<uint32_t, 18> values{};
    std::u16string name;
    Bytes extra;
    std::array<uint8_t, 3> flags{};
    std::optional<Bytes> canvas;  // with `texture`: the face paint after the markers
    Bytes texture;

    Bytes layout() const;
    Bytes file() const;
};
Avatar sample_avatar(uint8_t version, bool face_paint);

inline const std::array<uint32_t, 5> kPutInPlace = {500, 0x56934941, 0x1D7FADF4, 0x8000, 0x80000};
inline const std::array<uint32_t, 5> kTakenAway = {0, 0xB6EEDE09, 0xAFFF8AA5, 0, 0};

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);
// Every file below `folder` (by relative path, '/' separated) with its contents; folders as
// entries with the value "<dir>".
std::map<std::string, Bytes> snapshot(const std::filesystem::path& folder);

}  // namespace fixtures
