// Avatar (.vkp) files of versions 1 to 3, converted on reading to the version-3 layout, and the
// residents of Pimlet.sav that one can replace.
//
// Version-3 layout: 0 version, 1-2 face paint flags, 4-159 resident record, 160-231 eighteen
// 32-bit values, 232-295 name (32 UTF-16LE units), 296-423 extra block, 424-426 flag bytes,
// from 428 the optional face paint: A3 A3 A3 A3, canvas data, A4 A4 A4 A4, texture data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/resident_entry.h"

inline constexpr size_t kResidentSlots = 70;
inline constexpr uint32_t kResidentRecordsKey = 0x881CA27A;
inline constexpr uint32_t kResidentNamesKey = 0x2499BFDA;
inline constexpr size_t kResidentRecordBytes = 156;
inline constexpr size_t kResidentNameBytes = 64;
// An unused slot's record is not all zero: its bytes add up to exactly this.
inline constexpr unsigned kEmptyRecordSum = 152;

inline constexpr size_t kPimletV1MinBytes = 160;
inline constexpr size_t kPimletV2MinBytes = 427;
inline constexpr size_t kPimletRecordOffset = 4;
inline constexpr size_t kPimletNameOffset = 232;
// Far above any real avatar file: a larger one is refused before it is read.
inline constexpr size_t kMaxPimletFileBytes = size_t{64} << 20;

enum class PimletRead { Ok, Unreadable, NotPimlet, CutShort, TooLarge };

// The line the user sees for a reading result; empty for Ok.
std::string_view pimlet_read_message(PimletRead result);

// Converts a file's bytes in place to the version-3 layout (byte 0 keeps the file's version)
// and checks the version and the size.
PimletRead convert_pimlet_bytes(std::vector<uint8_t>& bytes);

// The version and size checks alone, on bytes already in the version-3 layout.
PimletRead check_pimlet_layout(std::span<const uint8_t> bytes);

// Reads and converts an avatar file; `bytes` is empty unless the result is Ok.
PimletRead read_pimlet_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes);

// UTF-8 of at most `max_units` UTF-16LE code units, ending early at a zero unit. A surrogate
// without its partner becomes U+FFFD.
std::string utf16_to_utf8(std::span<const uint8_t> units_le, size_t max_units);

// Start of the first (or the last) run of `length` bytes equal to `value`: the face paint marks.
std::optional<size_t> find_byte_run(std::span<const uint8_t> bytes, uint8_t value, size_t length,
                                    bool last);

bool resident_record_is_empty(std::span<const uint8_t> record);

// The occupied slots of a Pimlet.sav, in slot order; empty when the layout is not known.
std::vector<ResidentEntry> list_residents(std::span<const uint8_t> pimlet_sav);
// The same for the Pimlet.sav in a save folder.
std::vector<ResidentEntry> list_residents(const std::filesystem::path& save_folder);
