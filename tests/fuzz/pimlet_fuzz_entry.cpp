/*
 * Turns one byte string into a slot, options, two save files and an avatar, runs them through the
 * readers and the editor, and returns the first broken rule as text. Input that runs out reads as
 * zeros, so a short string is still a complete case. The resident list is checked first, then the
 * conversion, and a converted avatar goes on to the editor. Rejected input is no problem in
 * itself: a refusal only has to come with a message and, from the editor, without bytes. The
 * built-in save is shared between calls and copied before it is edited.
 */
#include "pimlet_fuzz_entry.h"

#include <algorithm>
#include <vector>

#include "save_fixtures.h"
#include "saves/pimlet_file.h"
#include "saves/save_container.h"
#include "saves/save_editor.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A cursor over the input that does not own the bytes: the span must outlive it.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> data) : data_(data) {}
    uint8_t byte() { return at_ < data_.size() ? data_[at_++] : 0; }
    uint32_t u16() { return byte() | uint32_t{byte()} << 8; }
    uint32_t u32() { return u16() | u16() << 16; }
    Bytes take(size_t n) {
        // The position stays at or below the size, so the subtraction cannot wrap, and a length
        // larger than what is left gives a shorter block.
        n = std::min(n, data_.size() - at_);
        Bytes out(data_.begin() + static_cast<std::ptrdiff_t>(at_),
                  data_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return out;
    }
    Bytes rest() { return take(data_.size() - at_); }

  private:
    std::span<const uint8_t> data_;
    size_t at_ = 0;
};

void apply_edit(Bytes& file, uint8_t kind, uint32_t offset, uint32_t value) {
    // Besides having nothing to change, an empty file would make the modulo below divide by zero.
    if (file.empty()) return;
    switch (kind % 5) {
        case 0:
            file[offset % file.size()] = static_cast<uint8_t>(value);
            break;
        case 1:
            // The modulo leaves room for four bytes: in a 10-byte file the offset is 0 to 6, and a
            // write at 6 ends with byte 9.
            if (file.size() >= 4) write_u32le(file, offset % (file.size() - 3), value);
            break;
        case 2:
            // Can shorten a file but not lengthen it. Offset 0 empties it, and later edits of that
            // file then do nothing.
            file.resize(std::min<size_t>(file.size(), offset));
            break;
        case 3: {  // the value of one index entry
            // Entries are 8 bytes with the value in the second half: offset 3 gives 8 * 3 + 4 = 28
            // bytes past the start of the index. An earlier cut may have removed that place, hence
            // the size test.
            size_t at = kSectionIndexOffset + 8 * (offset % 64) + 4;
            if (at + 4 <= file.size()) write_u32le(file, at, value);
            break;
        }
        case 4:  // the declared length
            if (file.size() >= 12) write_u32le(file, 8, value);
            break;
    }
}

// Checks the shape only: the lead byte gives the length and the rest must be continuation bytes.
// 0xE9 shifted right by 4 is 14, so two more bytes of the form 10xxxxxx must follow.
bool valid_utf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

std::string check_residents(std::span<const uint8_t> pimlet_sav) {
    // Starting at -1 lets slot 0 pass, and the strict comparison also refuses a slot listed twice.
    int last = -1;
    for (const ResidentEntry& r : list_residents(pimlet_sav)) {
        if (r.slot <= last || r.slot >= 70) return "resident slots out of order or range";
        if (r.name.empty() || !valid_utf8(r.name)) return "resident name empty or not UTF-8";
        last = r.slot;
    }
    return {};
}

// Holds the editor to all or nothing: a failure gives two empty files and a message, a success
// gives two files of the old sizes.
std::string check_edit(const Bytes& pimlet, const Bytes& player, uint32_t slot,
                       std::span<const uint8_t> avatar, const FacePaintData* side) {
    SaveEdit edit;
    PimletWrite result = edit_save_with_pimlet(pimlet, player, slot, avatar, side, edit);
    if (result != PimletWrite::Ok) {
        if (!edit.pimlet_sav.empty() || !edit.player_sav.empty()) return "failed edit gave bytes";
        if (pimlet_write_message(result).empty()) return "failure without a message";
        return {};
    }
    if (edit.pimlet_sav.size() != pimlet.size() || edit.player_sav.size() != player.size()) {
        return "edit changed a file's size";
    }
    if (edit.face_paint_number && *edit.face_paint_number >= kFacePaintNumbers) {
        return "face paint number past the table";
    }
    // The header and the section index are never written.
    size_t head = std::min<size_t>(pimlet.size(), kSectionIndexOffset + 8);
    // The sizes were found equal above, so the edited file is long enough for this comparison.
    if (!std::equal(pimlet.begin(), pimlet.begin() + static_cast<std::ptrdiff_t>(head),
                    edit.pimlet_sav.begin())) {
        return "edit wrote into the header";
    }
    // The edited save must still give a valid resident list, not just the one that came in.
    return check_residents(edit.pimlet_sav);
}

}  // namespace

std::string run_pimlet_fuzz_input(std::span<const uint8_t> data) {
    // Built on the first call and kept, since building a save for each input would slow the
    // fuzzer.
    static const fixtures::SaveFixture base = fixtures::standard_save();
    static const Bytes base_pimlet = base.pimlet.build();
    static const Bytes base_player = base.player.build();

    Reader in(data);
    uint8_t slot_byte = in.byte();
    // Modulo 72 leaves 70 and 71 possible, two slots just past the last valid one; 255 tests the
    // largest 32-bit value.
    uint32_t slot = slot_byte == 255 ? 0xFFFFFFFF : slot_byte % 72u;
    uint8_t options = in.byte();
    Bytes pimlet;
    Bytes player;
    if (options & 1) {
        size_t pimlet_size = in.u16();
        size_t player_size = in.u16();
        pimlet = in.take(pimlet_size);
        player = in.take(player_size);
    } else {
        pimlet = base_pimlet;
        player = base_player;
        // With a count above 32 the edits left over are not skipped: their bytes become the start
        // of the avatar file.
        uint8_t edits = std::min<uint8_t>(in.byte(), 32);
        for (uint8_t i = 0; i < edits; ++i) {
            uint8_t target = in.byte();
            uint8_t kind = in.byte();
            uint32_t offset = in.u16();
            uint32_t value = in.u32();
            apply_edit(target & 1 ? player : pimlet, kind, offset, value);
        }
    }
    const Bytes file = in.rest();

    if (std::string e = check_residents(pimlet); !e.empty()) return e;

    // The conversion works in place, so the bytes as given stay in file for the version comparison
    // and the unconverted run.
    Bytes avatar = file;
    PimletRead read = convert_pimlet_bytes(avatar);
    if (read == PimletRead::Ok) {
        if (check_pimlet_layout(avatar) != PimletRead::Ok)
            return "converted avatar fails its check";
        if (avatar[0] != file[0]) return "conversion changed the version";
    } else if (pimlet_read_message(read).empty()) {
        return "read failure without a message";
    }
    const FacePaintData side = {
        Bytes(file.begin(), file.begin() + std::min<size_t>(file.size(), 9)), {7, 7}};
    const FacePaintData* side_given = options & 2 ? &side : nullptr;
    if (read == PimletRead::Ok) {
        if (std::string e = check_edit(pimlet, player, slot, avatar, side_given); !e.empty()) {
            return e;
        }
    }
    // Runs even when the conversion refused the avatar, so the editor has to cope with such bytes
    // itself.
    if (options & 4) return check_edit(pimlet, player, slot, file, side_given);
    return {};
}
