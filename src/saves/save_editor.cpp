/*
 * Puts an avatar into one resident slot of a save. edit_save_with_pimlet works in memory: it edits
 * copies of Pimlet.sav and Player.sav and hands them over only when the whole edit has succeeded.
 * write_pimlet_into_save reads the files for it, then stages the results and commits them as one
 * set. Sections are located and checked together first, because the slot arithmetic that follows
 * has no bounds checks of its own. A face paint number ties together the slot's entry in
 * Pimlet.sav, a table row in Player.sav and two file names in Ugc, so these have to change
 * together.
 */
#include "saves/save_editor.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/fs.h"
#include "platform/tree.h"
#include "saves/pimlet_file.h"
#include "saves/save_container.h"
#include "saves/save_writes.h"

namespace {

namespace fs = std::filesystem;

// The container's index gives only where a section begins, not how long it is, so the length to
// check against the file has to be stated here.
struct SectionSpec {
    uint32_t key;
    size_t bytes;  // for all 70 entries
};

constexpr size_t kEntry = 4;
constexpr size_t kAllEntries = kResidentSlots * kEntry;
constexpr size_t kExtraBlockBytes = 128;
// Three flag bits for each slot, packed without gaps and rounded up to whole bytes: 70 slots need
// 210 bits, so 27 bytes.
constexpr size_t kFlagBitsBytes = (3 * kResidentSlots + 7) / 8;

// Pimlet.sav: the six named sections, then the eighteen value sections in avatar order.
enum PimletSection { kRecords, kNames, kExtra, kPaintNumbers, kFlagBits, kFlagGate, kValues };
constexpr size_t kValueSections = 18;
// Rows 0 to 5 are picked by PimletSection and the rest by kValues + i, so the row order must match
// both the enum and the order of the values in the avatar. A row that is moved or added alone
// sends data to the wrong section, and a missing one still compiles, as a zero-filled row at the
// end.
constexpr std::array<SectionSpec, kValues + kValueSections> kPimletSections = {{
    {kResidentRecordsKey, kResidentSlots* kResidentRecordBytes},
    {kResidentNamesKey, kResidentSlots* kResidentNameBytes},
    {0x3A5EDA05, kResidentSlots* kExtraBlockBytes},
    {0x5E32ADF4, kAllEntries},
    {0xDFC82223, kFlagBitsBytes},
    {0x9999B7D9, kAllEntries},
    {0x43CD364F, kAllEntries},
    {0xCD8DBAF8, kAllEntries},
    {0x25B48224, kAllEntries},
    {0x607BA160, kAllEntries},
    {0x68E1134E, kAllEntries},
    {0x4913AE1A, kAllEntries},
    {0x141EE086, kAllEntries},
    {0x07B9D175, kAllEntries},
    {0x81CF470A, kAllEntries},
    {0x4D78E262, kAllEntries},
    {0xFBC3FFB0, kAllEntries},
    {0x236E2D73, kAllEntries},
    {0xF3C3DE59, kAllEntries},
    {0x660C5247, kAllEntries},
    {0x5D7D3F45, kAllEntries},
    {0xAB8AE08B, kAllEntries},
    {0x2545E583, kAllEntries},
    {0x6CF484F4, kAllEntries},
}};

// Player.sav: the five columns of the face paint table, one entry per face paint number.
constexpr std::array<SectionSpec, 5> kFacePaintTable = {{
    {0x4C9819E4, kAllEntries},
    {0xDECC8954, kAllEntries},
    {0x23135BC5, kAllEntries},
    {0xFFC750B6, kAllEntries},
    {0xA56E42EC, kAllEntries},
}};
// One value for each column of kFacePaintTable, in the same order: this row for a number in use,
// kTakenAway for one given up. The last value here is only a base, to which the face paint number
// is added.
constexpr std::array<uint32_t, 5> kPutInPlace = {500, 0x56934941, 0x1D7FADF4, 0x8000, 0x80000};
constexpr std::array<uint32_t, 5> kTakenAway = {0, 0xB6EEDE09, 0xAFFF8AA5, 0, 0};

constexpr size_t kAvatarValuesOffset = 160;
constexpr size_t kAvatarExtraOffset = 296;
constexpr size_t kAvatarFlagsOffset = 424;
// Byte 47 of the avatar (43 of the record) tells the game the resident wears face paint.
constexpr size_t kRecordFacePaintByte = 43;

// Every section found, wholly inside the file, and clear of the header, of the index entries
// that named the sections and of each other: writing one slot must never touch another section.
template <size_t N>
bool locate_layout(std::span<const uint8_t> file, const std::array<SectionSpec, N>& specs,
                   std::array<size_t, N>& offsets) {
    // Holds each section as begin and end, the end being one past its last byte. Sorting these
    // leaves `offsets` in the order of `specs`, which callers index by.
    std::array<std::pair<size_t, size_t>, N> spans{};
    size_t index_end = 0;
    for (size_t i = 0; i < N; ++i) {
        auto found = locate_section(file, specs[i].key);
        if (!found || !fits_in(file, found->offset, specs[i].bytes)) return false;
        offsets[i] = found->offset;
        spans[i] = {found->offset, found->offset + specs[i].bytes};
        // The entries can stand anywhere in the index, so the furthest one found sets the bound.
        // The index starts after the header, so a section past this bound is clear of the header
        // too.
        index_end = std::max(index_end, found->index_end);
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 0; i < N; ++i) {
        if (spans[i].first < index_end) return false;
        // After sorting, comparing neighbours is enough to find an overlap. With one section at
        // 1000 to 1280, the next may start at 1280 but not at 1279; two keys that lead to the same
        // data are refused here as well.
        if (i > 0 && spans[i].first < spans[i - 1].second) return false;
    }
    return true;
}

// `number` must be below kFacePaintNumbers, as nothing is checked here: a larger one would write
// past the column into other data. Number 3 changes bytes 12 to 15 of each column.
void write_face_paint_table(std::span<uint8_t> player, const std::array<size_t, 5>& columns,
                            uint8_t number, const std::array<uint32_t, 5>& values) {
    for (size_t c = 0; c < columns.size(); ++c) {
        write_u32le(player, columns[c] + number * kEntry, values[c]);
    }
}

std::string face_paint_name(uint8_t number, const char* suffix) {
    char buffer[32];
    // Padded to three digits, so 7 with ".canvas.zs" gives "UgcFacePaint007.canvas.zs". That is 25
    // characters, and a uint8_t never needs a fourth digit, so both suffixes used here fit the
    // buffer.
    std::snprintf(buffer, sizeof buffer, "UgcFacePaint%03d%s", number, suffix);
    return buffer;
}

}  // namespace

std::string_view pimlet_write_message(PimletWrite result) {
    switch (result) {
        case PimletWrite::Ok:
            return {};
        case PimletWrite::NoSave:
            return "No save to import into (Pimlet.sav, Player.sav).";
        case PimletWrite::UnknownLayout:
            return "This save's layout is not the one Pimlet files are made for.";
        case PimletWrite::NoPimletInSlot:
            return "There is no Pimlet in that slot.";
        case PimletWrite::NotPimlet:
            return pimlet_read_message(PimletRead::NotPimlet);
        case PimletWrite::CutShort:
            return pimlet_read_message(PimletRead::CutShort);
        case PimletWrite::FacePaintDamaged:
            return "The Pimlet file's face paint is damaged.";
        case PimletWrite::FacePaintSlotsFull:
            return "Every face paint slot is in use.";
        case PimletWrite::FacePaintNotWritten:
            return "The face paint could not be written.";
        case PimletWrite::SaveNotWritten:
            return "The save could not be written.";
        case PimletWrite::SaveUnfinished:
            return "The save is written only in part: the launcher finishes it before the save is "
                   "next used.";
        case PimletWrite::SaveTooLarge:
            return "That save is too large to edit (Pimlet.sav or Player.sav is over 256 MiB).";
        case PimletWrite::FacePaintTooLarge:
            return "The Pimlet's face paint file is too large (over 64 MiB).";
        case PimletWrite::FacePaintUnreadable:
            return pimlet_read_message(PimletRead::Unreadable);
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new result lacks its message.
    return "The save could not be written.";
}

std::string pimlet_write_failure_status(PimletWrite result) {
    std::string line(pimlet_write_message(result));
    // After SaveUnfinished part of the new save may be in place, so "unchanged" would be untrue.
    // The words "backed up" rely on the caller having made a backup first, as pimlet_work does.
    if (result != PimletWrite::SaveUnfinished) line += " Your save is unchanged (and backed up).";
    return line;
}

bool pimlet_carries_face_paint(std::span<const uint8_t> avatar) {
    // Both bytes must be 1. An avatar too short to hold them counts as carrying none, so this can
    // be called before the layout is checked.
    return avatar.size() > 2 && avatar[1] == 1 && avatar[2] == 1;
}

std::string face_paint_canvas_name(uint8_t number) {
    return face_paint_name(number, ".canvas.zs");
}
std::string face_paint_texture_name(uint8_t number) {
    return face_paint_name(number, ".ugctex.zs");
}

PimletWrite edit_save_with_pimlet(std::span<const uint8_t> pimlet_sav,
                                  std::span<const uint8_t> player_sav, uint32_t slot,
                                  std::span<const uint8_t> avatar,
                                  const FacePaintData* side_face_paint, SaveEdit& out) {
    // The reads at fixed avatar offsets further down rest on this check, so it has to come first.
    switch (check_pimlet_layout(avatar)) {
        case PimletRead::Ok:
            break;
        case PimletRead::CutShort:
            return PimletWrite::CutShort;
        case PimletRead::Unreadable:
        case PimletRead::NotPimlet:
        case PimletRead::TooLarge:
            return PimletWrite::NotPimlet;
    }
    std::array<size_t, kPimletSections.size()> at{};
    std::array<size_t, kFacePaintTable.size()> table{};
    if (!locate_layout(pimlet_sav, kPimletSections, at) ||
        !locate_layout(player_sav, kFacePaintTable, table)) {
        return PimletWrite::UnknownLayout;
    }
    // Checked before the slot is multiplied into any offset: a slot past the last would land in
    // whatever follows the section.
    if (slot >= kResidentSlots) return PimletWrite::NoPimletInSlot;
    const size_t record_at = at[kRecords] + slot * kResidentRecordBytes;
    if (resident_record_is_empty(pimlet_sav.subspan(record_at, kResidentRecordBytes))) {
        return PimletWrite::NoPimletInSlot;
    }

    FacePaintData face_paint;
    bool has_face_paint = false;
    if (pimlet_carries_face_paint(avatar)) {
        auto start = find_byte_run(avatar, 0xA3, 4, false);
        auto middle = find_byte_run(avatar, 0xA4, 4, true);
        // The canvas lies between the two four-byte markers and the texture runs from the second
        // marker to the end. With markers at 500 and 900, the canvas is bytes 504 to 899 and the
        // texture starts at 904. Markers that overlap would give the canvas a negative length, so
        // they are refused.
        if (!start || !middle || *middle < *start + 4) return PimletWrite::FacePaintDamaged;
        face_paint.canvas.assign(avatar.begin() + static_cast<std::ptrdiff_t>(*start + 4),
                                 avatar.begin() + static_cast<std::ptrdiff_t>(*middle));
        face_paint.texture.assign(avatar.begin() + static_cast<std::ptrdiff_t>(*middle + 4),
                                  avatar.end());
        has_face_paint = true;
    } else if (side_face_paint) {
        face_paint = *side_face_paint;
        has_face_paint = true;
    }

    // All changes go into this local copy. A return further down, such as FacePaintSlotsFull,
    // therefore leaves `out` as the caller passed it.
    SaveEdit edit;
    edit.pimlet_sav.assign(pimlet_sav.begin(), pimlet_sav.end());
    edit.player_sav.assign(player_sav.begin(), player_sav.end());
    std::span<uint8_t> pimlet(edit.pimlet_sav);
    std::span<uint8_t> player(edit.player_sav);

    std::copy_n(avatar.begin() + kPimletRecordOffset, kResidentRecordBytes,
                pimlet.begin() + static_cast<std::ptrdiff_t>(record_at));
    const size_t number_at = at[kPaintNumbers] + slot * kEntry;
    // Only the low byte of the four-byte entry is looked at; the 0xFFFFFFFF written below for
    // "none" reads back as 255.
    uint8_t number = pimlet[number_at];
    // A number past the table cannot name face paint files or table rows: treat it as none.
    bool number_known = number < kFacePaintNumbers;
    if (has_face_paint) {
        // Has to follow the copy of the record, which would overwrite it. Face paint from side
        // files needs it, since the avatar's own record may not have the byte set.
        pimlet[record_at + kRecordFacePaintByte] = 1;
        // A resident who already has a usable number keeps it, and the new files take the names of
        // the old. Otherwise the lowest number that no slot uses is taken: with 0, 1 and 3 in use,
        // that is 2.
        if (!number_known) {
            std::array<bool, kFacePaintNumbers> used{};
            for (size_t s = 0; s < kResidentSlots; ++s) {
                uint8_t n = pimlet[at[kPaintNumbers] + s * kEntry];
                if (n < kFacePaintNumbers) used[n] = true;
            }
            auto free = std::find(used.begin(), used.end(), false);
            if (free == used.end()) return PimletWrite::FacePaintSlotsFull;
            number = static_cast<uint8_t>(free - used.begin());
        }
        write_u32le(pimlet, number_at, number);
        auto values = kPutInPlace;
        // Number 3 stores 0x80003 in the fifth column; the other four columns hold the same values
        // for every number.
        values[4] += number;
        write_face_paint_table(player, table, number, values);
        edit.face_paint_number = number;
        edit.face_paint = std::move(face_paint);
    } else if (number != kNoFacePaint) {
        // The avatar brings no face paint, so the slot gives up its number. A number outside the
        // table is cleared from the slot too, but has no row to reset.
        write_u32le(pimlet, number_at, 0xFFFFFFFF);
        if (number_known) write_face_paint_table(player, table, number, kTakenAway);
    }

    // An avatar whose first byte is below 2 changes only the record and the face paint: the slot
    // keeps its former name, values, extra block and flags.
    if (avatar[0] >= 2) {
        for (size_t i = 0; i < kValueSections; ++i) {
            // For slot 5 and i = 2, avatar bytes 168 to 171 go to bytes 20 to 23 of the third
            // value section.
            write_u32le(pimlet, at[kValues + i] + slot * kEntry,
                        read_u32le(avatar, kAvatarValuesOffset + kEntry * i));
        }
        std::copy_n(
            avatar.begin() + kPimletNameOffset, kResidentNameBytes,
            pimlet.begin() + static_cast<std::ptrdiff_t>(at[kNames] + slot * kResidentNameBytes));
        std::copy_n(
            avatar.begin() + kAvatarExtraOffset, kExtraBlockBytes,
            pimlet.begin() + static_cast<std::ptrdiff_t>(at[kExtra] + slot * kExtraBlockBytes));
        uint8_t gate = pimlet[at[kFlagGate] + slot * kEntry];
        // With any other gate value the slot's flag bits stay as they were.
        if (gate == 0 || gate == 1) {
            for (size_t k = 0; k < 3; ++k) {
                // A slot's bits can straddle two bytes: slot 5 owns bits 15, 16 and 17, which are
                // the top bit of byte 1 and the lowest two of byte 2. The mask keeps the
                // neighbouring slots' bits.
                size_t bit = 3 * slot + k;
                uint8_t& byte = pimlet[at[kFlagBits] + bit / 8];
                uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
                byte = avatar[kAvatarFlagsOffset + k] != 0 ? byte | mask : byte & ~mask;
            }
        }
    }
    out = std::move(edit);
    return PimletWrite::Ok;
}

namespace {

// Both side files, read whole. A side file over the limit is reported, not taken as missing:
// the resident would lose their face paint without a word.
enum class Read { Ok, Unreadable, TooLarge };

Read read_limited(const fs::path& path, size_t max_bytes, std::vector<uint8_t>& out) {
    if (platform::read_file(path, max_bytes, out)) return Read::Ok;
    // Asked straight after the failed read, so that the failure is the one from this file.
    return platform::last_failure().kind == platform::FailureKind::TooLarge ? Read::TooLarge
                                                                            : Read::Unreadable;
}

Read read_side_face_paint(const fs::path& avatar_path, FacePaintData& out) {
    fs::path canvas = avatar_path;
    // Appends to the whole file name, extension included: "a.vkp" leads to "a.vkp.canvas.zs".
    canvas += ".canvas.zs";
    fs::path texture = avatar_path;
    texture += ".ugctex.zs";
    Read a = read_limited(canvas, kMaxPimletFileBytes, out.canvas);
    Read b = read_limited(texture, kMaxPimletFileBytes, out.texture);
    if (a == Read::TooLarge || b == Read::TooLarge) return Read::TooLarge;
    // Face paint needs both halves. If only one can be read the result is Unreadable, which
    // write_pimlet_into_save takes as no side face paint, so a half-filled `out` is not used.
    return a == Read::Ok && b == Read::Ok ? Read::Ok : Read::Unreadable;
}

Read read_save(const fs::path& path, std::vector<uint8_t>& out) {
    return read_limited(path, kMaxSaveFileBytes, out);
}

}  // namespace

// Looks at file information only and reads no contents, so it is cheap enough to run before the
// backup and again before the write. Files with no information pass: a missing save is reported as
// NoSave by the later read. Side files matter only when the avatar has no face paint inside it.
PimletWrite check_pimlet_write_sizes(const fs::path& save_folder, std::span<const uint8_t> avatar,
                                     const fs::path& avatar_path) {
    for (const char* name : {"Pimlet.sav", "Player.sav"}) {
        std::optional<platform::FileInfo> info = platform::file_info(save_folder / name);
        if (info && info->is_regular && info->size > kMaxSaveFileBytes) {
            return PimletWrite::SaveTooLarge;
        }
    }
    if (!pimlet_carries_face_paint(avatar)) {
        for (const char* suffix : {".canvas.zs", ".ugctex.zs"}) {
            fs::path side = avatar_path;
            side += suffix;
            std::optional<platform::FileInfo> info = platform::file_info(side);
            // Something there that is not a file (a FIFO would block the read) is refused now,
            // before the backup, rather than taken for no face paint.
            if (info && !info->is_regular) return PimletWrite::FacePaintUnreadable;
            if (info && info->is_regular && info->size > kMaxPimletFileBytes) {
                return PimletWrite::FacePaintTooLarge;
            }
        }
    }
    return PimletWrite::Ok;
}

PimletWrite write_pimlet_into_save(const fs::path& save_folder, uint32_t slot,
                                   std::span<const uint8_t> avatar, const fs::path& avatar_path,
                                   const FileWriter& writer) {
    // A record that cannot be carried out now would later be, over this write.
    if (!settle_save_writes(save_folder)) return PimletWrite::SaveNotWritten;
    const fs::path pimlet_path = save_folder / "Pimlet.sav";
    const fs::path player_path = save_folder / "Player.sav";
    std::vector<uint8_t> pimlet_sav;
    std::vector<uint8_t> player_sav;
    Read pimlet_read = read_save(pimlet_path, pimlet_sav);
    Read player_read = read_save(player_path, player_sav);
    if (pimlet_read == Read::TooLarge || player_read == Read::TooLarge) {
        return PimletWrite::SaveTooLarge;
    }
    if (pimlet_read != Read::Ok || player_read != Read::Ok) return PimletWrite::NoSave;
    FacePaintData side;
    bool have_side = false;
    if (!pimlet_carries_face_paint(avatar)) {
        // Repeated just before the side files are opened, as they may have changed since the check
        // made before the backup. Only FacePaintUnreadable is acted on, because the reads enforce
        // the size limits themselves.
        if (PimletWrite found = check_pimlet_write_sizes(save_folder, avatar, avatar_path);
            found == PimletWrite::FacePaintUnreadable) {
            return found;
        }
        Read sides = read_side_face_paint(avatar_path, side);
        if (sides == Read::TooLarge) return PimletWrite::FacePaintTooLarge;
        have_side = sides == Read::Ok;
    }
    SaveEdit edit;
    PimletWrite result = edit_save_with_pimlet(pimlet_sav, player_sav, slot, avatar,
                                               have_side ? &side : nullptr, edit);
    if (result != PimletWrite::Ok) return result;

    // Every new file is written before any is put in place, so a failure or a crash never
    // leaves a resident with another's face paint.
    SaveWriteSet writes(save_folder, writer);
    const fs::path ugc = save_folder / "Ugc";
    // Remembers whether this call made the folder, so that giving up does not remove an Ugc that
    // was already there.
    bool created_ugc = false;
    auto give_up = [&](PimletWrite failure) {
        // Discarding comes first, since a staged file still inside Ugc would keep the folder from
        // being removed.
        writes.discard();
        std::error_code ec;
        if (created_ugc) fs::remove(ugc, ec);  // only while it is empty
        return failure;
    };
    // Set only when the avatar brings face paint; otherwise Ugc is not touched and just the two
    // save files are staged.
    if (edit.face_paint_number) {
        const fs::path canvas = ugc / face_paint_canvas_name(*edit.face_paint_number);
        const fs::path texture = ugc / face_paint_texture_name(*edit.face_paint_number);
        // A failure to create the folder shows in the writes below.
        created_ugc = !platform::is_directory(ugc) && platform::create_directories(ugc);
        if (!writes.stage(canvas, edit.face_paint.canvas) ||
            !writes.stage(texture, edit.face_paint.texture)) {
            return give_up(PimletWrite::FacePaintNotWritten);
        }
    }
    if (!writes.stage(pimlet_path, edit.pimlet_sav) ||
        !writes.stage(player_path, edit.player_sav)) {
        return give_up(PimletWrite::SaveNotWritten);
    }
    switch (writes.commit()) {
        case SaveWriteSet::Commit::Done:
            return PimletWrite::Ok;
        case SaveWriteSet::Commit::NotWritten:
            return give_up(PimletWrite::SaveNotWritten);
        case SaveWriteSet::Commit::Unfinished:
            // Does not go through give_up: part of the set may already be in place and the rest is
            // to be finished later, so nothing may be discarded here.
            return PimletWrite::SaveUnfinished;
    }
    return PimletWrite::SaveNotWritten;
}

PimletWrite write_pimlet_into_save(const fs::path& save_folder, uint32_t slot,
                                   std::span<const uint8_t> avatar, const fs::path& avatar_path) {
    return write_pimlet_into_save(save_folder, slot, avatar, avatar_path, platform::write_new_file);
}
