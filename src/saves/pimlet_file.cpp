/*
 * Turns avatar files of three versions into one byte layout and lists the occupied resident slots
 * of a save. read_pimlet_file loads the bytes, convert_pimlet_bytes shifts older versions into
 * place, and check_pimlet_layout then tests the result, so the minimum sizes apply after
 * conversion. list_residents finds two parallel tables by key and pairs records with names by slot
 * number.
 */
#include "saves/pimlet_file.h"

#include <algorithm>
#include <optional>

#include "platform/error.h"
#include "platform/fs.h"
#include "saves/save_container.h"

namespace {

constexpr size_t kV2ZeroByteOffset = 427;

// Version 2 lacks byte 427 and marks the face paint parts with three A3 bytes each.
void widen_version2(std::vector<uint8_t>& bytes) {
    // Byte 4 is already gone when this runs, so offsets are those of the version-3 layout. With
    // 427 bytes or fewer there is no byte at 427 to push back, and the bytes stay as they are.
    if (bytes.size() < kV2ZeroByteOffset + 1) return;
    bytes.insert(bytes.begin() + kV2ZeroByteOffset, 0);
    auto first = find_byte_run(bytes, 0xA3, 3, false);
    auto last = find_byte_run(bytes, 0xA3, 3, true);
    if (!first || !last) return;
    // With marks at 428 and 1000, this insert moves the second run to 1001-1003; those bytes
    // become A4, and the last insert, at 1003, makes that run 1001-1004.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(*first + 3), 0xA3);
    // `last` is where the run began before that insert; the run itself now starts one later
    // when it came after `first`.
    for (size_t k = 1; k <= 3; ++k) {
        if (*last + k < bytes.size()) bytes[*last + k] = 0xA4;
    }
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(*last + 3, bytes.size())),
                 0xA4);
}

}  // namespace

std::optional<size_t> find_byte_run(std::span<const uint8_t> bytes, uint8_t value, size_t length,
                                    bool last) {
    // A zero length would make an empty run, for which std::search and std::find_end report
    // opposite ends.
    if (length == 0 || bytes.size() < length) return std::nullopt;
    const std::vector<uint8_t> run(length, value);
    // A run longer than `length` matches at several offsets: four A3 at 428 with length 3 give 428
    // as the first and 429 as the last.
    auto found = last ? std::find_end(bytes.begin(), bytes.end(), run.begin(), run.end())
                      : std::search(bytes.begin(), bytes.end(), run.begin(), run.end());
    if (found == bytes.end()) return std::nullopt;
    return static_cast<size_t>(found - bytes.begin());
}

std::string_view pimlet_read_message(PimletRead result) {
    switch (result) {
        case PimletRead::Ok:
            return {};
        case PimletRead::Unreadable:
            return "That file is empty or cannot be read.";
        case PimletRead::NotPimlet:
            return "Not a Pimlet file (.vkp versions 1 to 3).";
        case PimletRead::CutShort:
            return "That Pimlet file is cut short.";
        case PimletRead::TooLarge:
            return "That file is too large to be a Pimlet file.";
    }
    return "That file is empty or cannot be read.";
}

PimletRead check_pimlet_layout(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return PimletRead::Unreadable;
    uint8_t version = bytes[0];
    if (version < 1 || version > 3) return PimletRead::NotPimlet;
    if (bytes.size() < kPimletV1MinBytes) return PimletRead::CutShort;
    // Version 1 needs 160 bytes, up to the end of the resident record (4 + 156); later versions
    // need 427, through the flag bytes at 424-426, so the face paint may be absent.
    if (version >= 2 && bytes.size() < kPimletV2MinBytes) return PimletRead::CutShort;
    return PimletRead::Ok;
}

PimletRead convert_pimlet_bytes(std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return PimletRead::Unreadable;
    uint8_t version = bytes[0];
    if (version < 1 || version > 3) return PimletRead::NotPimlet;
    // Must come before widen_version2, whose offset 427 counts without this byte. A version 1 file
    // thus needs 161 bytes on disk to pass the check below. Byte 0 keeps its version, so a second
    // conversion of the same bytes would remove one more.
    if (version <= 2 && bytes.size() > 4) bytes.erase(bytes.begin() + 4);
    if (version == 2) widen_version2(bytes);
    return check_pimlet_layout(bytes);
}

PimletRead read_pimlet_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
    if (!platform::read_file(path, kMaxPimletFileBytes, bytes)) {
        return platform::last_failure().kind == platform::FailureKind::TooLarge
                   ? PimletRead::TooLarge
                   : PimletRead::Unreadable;
    }
    PimletRead result = convert_pimlet_bytes(bytes);
    if (result != PimletRead::Ok) bytes.clear();
    return result;
}

std::string utf16_to_utf8(std::span<const uint8_t> units_le, size_t max_units) {
    // The division drops an odd last byte, so unit() stays within the span.
    size_t count = std::min(max_units, units_le.size() / 2);
    auto unit = [&](size_t i) -> char32_t {
        return static_cast<char32_t>(units_le[2 * i] | units_le[2 * i + 1] << 8);
    };
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        char32_t c = unit(i);
        if (c == 0) break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
            // written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool resident_record_is_empty(std::span<const uint8_t> record) {
    unsigned sum = 0;
    for (uint8_t b : record)
        sum += b;
    return sum == kEmptyRecordSum;
}

std::vector<ResidentEntry> list_residents(std::span<const uint8_t> pimlet_sav) {
    std::vector<ResidentEntry> residents;
    auto records = find_section(pimlet_sav, kResidentRecordsKey);
    auto names = find_section(pimlet_sav, kResidentNamesKey);
    // The loop takes its subspans without further checks, so both whole tables, 70 * 156 = 10920
    // and 70 * 64 = 4480 bytes, are tested first.
    if (!records || !names ||
        !fits_in(pimlet_sav, *records, kResidentSlots * kResidentRecordBytes) ||
        !fits_in(pimlet_sav, *names, kResidentSlots * kResidentNameBytes)) {
        return residents;
    }
    for (size_t slot = 0; slot < kResidentSlots; ++slot) {
        auto record =
            pimlet_sav.subspan(*records + slot * kResidentRecordBytes, kResidentRecordBytes);
        if (resident_record_is_empty(record)) continue;
        auto name_units =
            pimlet_sav.subspan(*names + slot * kResidentNameBytes, kResidentNameBytes);
        std::string name = utf16_to_utf8(name_units, kResidentNameBytes / 2);
        // Slots count from 0 but the substitute name from 1: a nameless resident in slot 0 is
        // listed as Pimlet 1.
        if (name.empty()) name = "Pimlet " + std::to_string(slot + 1);
        residents.push_back({static_cast<int32_t>(slot), std::move(name)});
    }
    return residents;
}

std::vector<ResidentEntry> list_residents(const std::filesystem::path& save_folder) {
    std::vector<uint8_t> bytes;
    if (!read_save_file(save_folder / "Pimlet.sav", bytes)) return {};
    return list_residents(bytes);
}
