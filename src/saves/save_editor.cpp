#include "saves/save_editor.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/fs.h"
#include "saves/pimlet_file.h"
#include "saves/save_container.h"

namespace {

namespace fs = std::filesystem;

struct SectionSpec {
    uint32_t key;
    size_t bytes;  // for all 70 entries
};

constexpr size_t kEntry = 4;
constexpr size_t kAllEntries = kResidentSlots * kEntry;
constexpr size_t kExtraBlockBytes = 128;
constexpr size_t kFlagBitsBytes = (3 * kResidentSlots + 7) / 8;

// Pimlet.sav: the six named sections, then the eighteen value sections in avatar order.
enum PimletSection { kRecords, kNames, kExtra, kPaintNumbers, kFlagBits, kFlagGate, kValues };
constexpr size_t kValueSections = 18;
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
    std::array<std::pair<size_t, size_t>, N> spans{};
    size_t index_end = 0;
    for (size_t i = 0; i < N; ++i) {
        auto found = locate_section(file, specs[i].key);
        if (!found || !fits_in(file, found->offset, specs[i].bytes)) return false;
        offsets[i] = found->offset;
        spans[i] = {found->offset, found->offset + specs[i].bytes};
        index_end = std::max(index_end, found->index_end);
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 0; i < N; ++i) {
        if (spans[i].first < index_end) return false;
        if (i > 0 && spans[i].first < spans[i - 1].second) return false;
    }
    return true;
}

void write_face_paint_table(std::span<uint8_t> player, const std::array<size_t, 5>& columns,
                            uint8_t number, const std::array<uint32_t, 5>& values) {
    for (size_t c = 0; c < columns.size(); ++c) {
        write_u32le(player, columns[c] + number * kEntry, values[c]);
    }
}

std::string face_paint_name(uint8_t number, const char* suffix) {
    char buffer[32];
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
        case PimletWrite::SaveLeftChanged:
            return "The save could not be written and is now partly changed: restore the backup "
                   "made before the import.";
    }
    return "The save could not be written.";
}

std::string pimlet_write_failure_status(PimletWrite result) {
    std::string line(pimlet_write_message(result));
    if (result != PimletWrite::SaveLeftChanged) line += " Your save is unchanged (and backed up).";
    return line;
}

bool pimlet_carries_face_paint(std::span<const uint8_t> avatar) {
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
    switch (check_pimlet_layout(avatar)) {
        case PimletRead::Ok:
            break;
        case PimletRead::CutShort:
            return PimletWrite::CutShort;
        default:
            return PimletWrite::NotPimlet;
    }
    std::array<size_t, kPimletSections.size()> at{};
    std::array<size_t, kFacePaintTable.size()> table{};
    if (!locate_layout(pimlet_sav, kPimletSections, at) ||
        !locate_layout(player_sav, kFacePaintTable, table)) {
        return PimletWrite::UnknownLayout;
    }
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

    SaveEdit edit;
    edit.pimlet_sav.assign(pimlet_sav.begin(), pimlet_sav.end());
    edit.player_sav.assign(player_sav.begin(), player_sav.end());
    std::span<uint8_t> pimlet(edit.pimlet_sav);
    std::span<uint8_t> player(edit.player_sav);

    std::copy_n(avatar.begin() + kPimletRecordOffset, kResidentRecordBytes,
                pimlet.begin() + static_cast<std::ptrdiff_t>(record_at));
    const size_t number_at = at[kPaintNumbers] + slot * kEntry;
    uint8_t number = pimlet[number_at];
    // A number past the table cannot name face paint files or table rows: treat it as none.
    bool number_known = number < kFacePaintNumbers;
    if (has_face_paint) {
        pimlet[record_at + kRecordFacePaintByte] = 1;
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
        values[4] += number;
        write_face_paint_table(player, table, number, values);
        edit.face_paint_number = number;
        edit.face_paint = std::move(face_paint);
    } else if (number != kNoFacePaint) {
        write_u32le(pimlet, number_at, 0xFFFFFFFF);
        if (number_known) write_face_paint_table(player, table, number, kTakenAway);
    }

    if (avatar[0] >= 2) {
        for (size_t i = 0; i < kValueSections; ++i) {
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
        if (gate == 0 || gate == 1) {
            for (size_t k = 0; k < 3; ++k) {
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

// Replaces files one after another and can put back what it replaced, newest first.
class FileSwap {
  public:
    explicit FileSwap(const FileReplacer& replace) : replace_(replace) {}

    // Keeps the present contents of `path` (or that it is absent) for undo. False when the file
    // is there but cannot be read: it then could not be put back, so it is not replaced.
    bool remember(const fs::path& path) {
        Previous previous{path, false, {}};
        std::error_code ec;
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
            if (!read_save_file(path, previous.bytes)) return false;
            previous.existed = true;
        }
        pending_.push_back(std::move(previous));
        return true;
    }
    void remember(const fs::path& path, std::span<const uint8_t> bytes) {
        pending_.push_back({path, true, {bytes.begin(), bytes.end()}});
    }

    bool replace(const fs::path& path, std::span<const uint8_t> bytes) {
        auto it = std::find_if(pending_.begin(), pending_.end(),
                               [&](const Previous& p) { return p.path == path; });
        if (it == pending_.end() || !replace_(path, bytes)) return false;
        done_.push_back(std::move(*it));
        pending_.erase(it);
        return true;
    }

    bool undo() {
        bool ok = true;
        for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
            ok = (it->existed ? replace_(it->path, it->bytes) : platform::remove_file(it->path)) &&
                 ok;
        }
        done_.clear();
        return ok;
    }

  private:
    struct Previous {
        fs::path path;
        bool existed;
        std::vector<uint8_t> bytes;
    };
    const FileReplacer& replace_;
    std::vector<Previous> pending_;
    std::vector<Previous> done_;
};

bool read_side_face_paint(const fs::path& avatar_path, FacePaintData& out) {
    fs::path canvas = avatar_path;
    canvas += ".canvas.zs";
    fs::path texture = avatar_path;
    texture += ".ugctex.zs";
    return platform::read_file(canvas, kMaxPimletFileBytes, out.canvas) ==
               platform::ReadFileResult::Ok &&
           platform::read_file(texture, kMaxPimletFileBytes, out.texture) ==
               platform::ReadFileResult::Ok;
}

}  // namespace

PimletWrite write_pimlet_into_save(const fs::path& save_folder, uint32_t slot,
                                   std::span<const uint8_t> avatar, const fs::path& avatar_path,
                                   const FileReplacer& replace) {
    const fs::path pimlet_path = save_folder / "Pimlet.sav";
    const fs::path player_path = save_folder / "Player.sav";
    std::vector<uint8_t> pimlet_sav;
    std::vector<uint8_t> player_sav;
    if (!read_save_file(pimlet_path, pimlet_sav) || !read_save_file(player_path, player_sav)) {
        return PimletWrite::NoSave;
    }
    FacePaintData side;
    bool have_side = !pimlet_carries_face_paint(avatar) && read_side_face_paint(avatar_path, side);
    SaveEdit edit;
    PimletWrite result = edit_save_with_pimlet(pimlet_sav, player_sav, slot, avatar,
                                               have_side ? &side : nullptr, edit);
    if (result != PimletWrite::Ok) return result;

    FileSwap swap(replace);
    swap.remember(pimlet_path, pimlet_sav);
    swap.remember(player_path, player_sav);
    const fs::path ugc = save_folder / "Ugc";
    bool created_ugc = false;
    auto give_up = [&](PimletWrite failure) {
        bool restored = swap.undo();
        std::error_code ec;
        if (created_ugc) fs::remove(ugc, ec);  // only while it is empty
        return restored ? failure : PimletWrite::SaveLeftChanged;
    };
    if (edit.face_paint_number) {
        const fs::path canvas = ugc / face_paint_canvas_name(*edit.face_paint_number);
        const fs::path texture = ugc / face_paint_texture_name(*edit.face_paint_number);
        // A failure to create the folder shows in the writes below.
        created_ugc = !platform::is_directory(ugc) && platform::create_directories(ugc);
        if (!swap.remember(canvas) || !swap.remember(texture) ||
            !swap.replace(canvas, edit.face_paint.canvas) ||
            !swap.replace(texture, edit.face_paint.texture)) {
            return give_up(PimletWrite::FacePaintNotWritten);
        }
    }
    if (!swap.replace(pimlet_path, edit.pimlet_sav) ||
        !swap.replace(player_path, edit.player_sav)) {
        return give_up(PimletWrite::SaveNotWritten);
    }
    return PimletWrite::Ok;
}

PimletWrite write_pimlet_into_save(const fs::path& save_folder, uint32_t slot,
                                   std::span<const uint8_t> avatar, const fs::path& avatar_path) {
    return write_pimlet_into_save(save_folder, slot, avatar, avatar_path,
                                  platform::replace_file_atomically);
}
