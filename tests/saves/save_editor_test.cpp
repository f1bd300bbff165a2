/*
 * Checks that importing an avatar into a save changes the bytes it should and no others, first on
 * buffers in memory, then on files in a folder. Small helpers replay an import on the fixture's
 * sections, so a test can build the expected save itself and compare whole files. One table of
 * cases drives edit_save_with_pimlet through slots, avatar versions and face paint, and a second
 * damages the section index and the lengths. The folder tests run write_pimlet_into_save, in one
 * of them with a counting writer that fails a chosen write, and look at the folder before and
 * after.
 */
#include "saves/save_editor.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <functional>
#include <set>
#include <tuple>

#include "platform/fs.h"
#include "platform/tree.h"
#include "save_fixtures.h"
#include "saves/pimlet_file.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Avatar;
using fixtures::Bytes;
using fixtures::SaveFixture;
namespace keys = fixtures::keys;

// --- what an import changes, stated on the fixture's sections ---------------------------------

void wrote_record(SaveFixture& f, uint32_t slot, const Avatar& a, bool face_paint) {
    Bytes r = a.record;
    // Byte 43 of the record in the save says whether the resident has face paint. The import sets
    // it itself, so the expected record differs from the avatar's own in this one byte.
    if (face_paint) r[43] = 1;
    f.set_record(slot, r);
}

// Replays what version 2 and later carry beyond the record. `flag_bits` is false where the slot's
// gate keeps the old bits, or where a case states the bits by hand.
void wrote_fields(SaveFixture& f, uint32_t slot, const Avatar& a, bool flag_bits) {
    for (size_t i = 0; i < a.values.size(); ++i)
        f.set_value(i, slot, a.values[i]);
    f.set_name(slot, fixtures::name_units(a.name));
    f.set_extra(slot, a.extra);
    if (flag_bits) {
        // Three bits per slot, packed with no padding: slot 2 owns bits 6, 7 and 8, so a slot's
        // bits can lie in two bytes.
        for (size_t k = 0; k < 3; ++k)
            f.set_flag_bit(3 * slot + k, a.flags[k] != 0);
    }
}

// The slot's number and the table row it names change together: the number sits in Pimlet.sav, the
// row in Player.sav.
void put_in_place(SaveFixture& f, uint32_t slot, uint8_t number) {
    f.set_paint_number(slot, number);
    auto row = fixtures::kPutInPlace;
    // The fifth value of the row depends on the number, so number 12 adds 12 to the template's
    // value. `row` is a copy and the template stays as it is.
    row[4] += number;
    f.set_paint_row(number, row);
}

// The reverse of put_in_place: 0xFFFFFFFF in the slot means no face paint, and the row of the
// number it held is reset. The caller passes that old number, since it is overwritten here.
void taken_away(SaveFixture& f, uint32_t slot, uint8_t number) {
    f.set_paint_number(slot, 0xFFFFFFFF);
    f.set_paint_row(number, fixtures::kTakenAway);
}

// Face paint handed over beside the avatar. Its bytes differ from those of the sample avatars, so
// a test can tell which source was used.
const FacePaintData kSide = {fixtures::pattern(91, 40), fixtures::pattern(92, 70)};

// The usual outcome with face paint: the record (face paint byte set), number `number` put in
// place, and the version-2 fields with the flag bits.
std::function<void(SaveFixture&, const Avatar&)> painted(uint32_t slot, uint8_t number) {
    // Captured by value: the function is called long after painted() has returned, when references
    // to `slot` and `number` would dangle.
    return [=](SaveFixture& f, const Avatar& a) {
        wrote_record(f, slot, a, true);
        put_in_place(f, slot, number);
        wrote_fields(f, slot, a, true);
    };
}

// One import and its outcome. The rows fill it by position, so a new field in the middle shifts
// the values of every row; add one at the end or revise them all.
struct Case {
    const char* what;
    uint32_t slot;
    Avatar avatar;
    std::function<void(SaveFixture&)> arrange;  // the save before the import
    std::function<void(Bytes&)> tweak;          // the avatar's bytes after layout()
    // When true, kSide is passed to the edit as the side files' content.
    bool side = false;
    PimletWrite result = PimletWrite::Ok;
    // The changes on top of `arrange` (Ok only) and the face paint number they use.
    std::function<void(SaveFixture&, const Avatar&)> expect;
    // Empty means that the edit must report no number; `face_paint` is then not compared.
    std::optional<uint8_t> number;
    FacePaintData face_paint;
};

// Do-nothing steps for rows that change nothing. The test calls `arrange` and `tweak` on every
// row, and an empty std::function would throw there.
void nothing(SaveFixture&) {}
void no_tweak(Bytes&) {}

// The slots are chosen for what standard_save() puts in them: slot 1 holds face paint 12, slot 3
// holds face paint 3, slot 4 is empty, slot 20 has flag gate 2 and slot 40 has 0x101. A change to
// that fixture can turn a row into a different case without any error here.
std::vector<Case> cases() {
    const Avatar v3 = fixtures::sample_avatar(3, false);
    const Avatar v3p = fixtures::sample_avatar(3, true);
    const Avatar v2p = fixtures::sample_avatar(2, true);
    const Avatar v1 = fixtures::sample_avatar(1, false);
    const Avatar v1p = fixtures::sample_avatar(1, true);
    const FacePaintData v3_paint = {*v3p.canvas, v3p.texture};
    std::vector<Case> c;

    c.push_back({"face paint over face paint 12 reuses 12", 1, v3p, nothing, no_tweak, false,
                 PimletWrite::Ok, painted(1, 12), 12, v3_paint});
    // Slot 3 brings number 3 from the fixture, and the lines below add 0, 1, 2, 4 and 6. Slot 1
    // loses its 12 to number 1. The lowest number not in use is then 5.
    c.push_back({"numbers 0-4 and 6 in use: 5 is taken", 12, v3p,
                 [](SaveFixture& f) {
                     f.set_paint_number(0, 0);
                     f.set_paint_number(1, 1);
                     f.set_paint_number(2, 2);
                     f.set_paint_number(5, 4);
                     f.set_paint_number(8, 0xFFFFFF06);  // only the low byte names the number
                 },
                 no_tweak, false, PimletWrite::Ok, painted(12, 5), 5, v3_paint});
    // The last slot: its flag bits are 207 to 209, the end of the 210 bits that 70 slots take. The
    // slot has no number yet, and 0 is the lowest free one.
    c.push_back({"version 2 face paint, slot 69",
                 69,
                 v2p,
                 nothing,
                 no_tweak,
                 false,
                 PimletWrite::Ok,
                 painted(69, 0),
                 0,
                 {*v2p.canvas, v2p.texture}});
    // An avatar without face paint does not leave the old one standing: the slot's number goes to
    // 0xFFFFFFFF and row 3 is reset.
    c.push_back({"no face paint over face paint 3 takes it away", 3, v3, nothing, no_tweak, false,
                 PimletWrite::Ok, [](SaveFixture& f, const Avatar& a) {
                     wrote_record(f, 3, a, false);
                     taken_away(f, 3, 3);
                     wrote_fields(f, 3, a, true);
                 }});
    // Version 1 has no name, values, extra data or flags to give, so the resident keeps those from
    // the save.
    c.push_back({"version 1 changes only the record", 0, v1, nothing, no_tweak, false,
                 PimletWrite::Ok,
                 [](SaveFixture& f, const Avatar& a) { wrote_record(f, 0, a, false); }});
    // Taking face paint away does not depend on the avatar's version: the slot loses number 3
    // although the other fields stay.
    c.push_back({"version 1 over face paint 3", 3, v1, nothing, no_tweak, false, PimletWrite::Ok,
                 [](SaveFixture& f, const Avatar& a) {
                     wrote_record(f, 3, a, false);
                     taken_away(f, 3, 3);
                 }});
    c.push_back({"version 1 with face paint",
                 0,
                 v1p,
                 nothing,
                 no_tweak,
                 false,
                 PimletWrite::Ok,
                 [](SaveFixture& f, const Avatar& a) {
                     wrote_record(f, 0, a, true);
                     put_in_place(f, 0, 0);
                 },
                 0,
                 {*v1p.canvas, v1p.texture}});
    // The gate holds back the flag bits alone; the values, the name and the extra data are still
    // written.
    c.push_back({"flag gate 2 keeps the flag bits", 20, v3, nothing, no_tweak, false,
                 PimletWrite::Ok, [](SaveFixture& f, const Avatar& a) {
                     wrote_record(f, 20, a, false);
                     wrote_fields(f, 20, a, false);
                 }});
    // Comparing the whole gate value with 1 would fail this row, as 0x101 is 257; only its low
    // byte counts.
    c.push_back({"flag gate 0x101 (low byte 1) writes them", 40, v3, nothing, no_tweak, false,
                 PimletWrite::Ok, [](SaveFixture& f, const Avatar& a) {
                     wrote_record(f, 40, a, false);
                     wrote_fields(f, 40, a, true);
                 }});
    c.push_back({"flag bits across a byte: set, clear, set", 2, v3,
                 [](SaveFixture& f) {
                     // Slot 2 owns bits 6 to 8: two in the first byte, one in the next. Each
                     // starts as the opposite of what the avatar brings, so a bit that is not
                     // written shows up.
                     f.set_flag_bit(6, false);
                     f.set_flag_bit(7, true);
                     f.set_flag_bit(8, false);
                 },
                 no_tweak, false, PimletWrite::Ok,
                 [](SaveFixture& f, const Avatar& a) {
                     wrote_record(f, 2, a, false);
                     // The helper leaves the flag bits out here, and the three lines below give
                     // them as plain positions, which also checks the 3 * slot + k rule from
                     // outside the helper.
                     wrote_fields(f, 2, a, false);
                     f.set_flag_bit(6, true);
                     f.set_flag_bit(7, false);
                     f.set_flag_bit(8, true);
                 }});
    // Number 100 lies past the table's 0 to 69, so it cannot be reused like 12 in the first row.
    // The slot counts as having none and gets the lowest free number, 0.
    c.push_back({"number past the table, with face paint: a free one", 5, v3p,
                 [](SaveFixture& f) { f.set_paint_number(5, 100); }, no_tweak, false,
                 PimletWrite::Ok, painted(5, 0), 0, v3_paint});
    c.push_back({"number past the table, no face paint: cleared, no table row", 5, v3,
                 [](SaveFixture& f) { f.set_paint_number(5, 100); }, no_tweak, false,
                 PimletWrite::Ok,
                 [](SaveFixture& f, const Avatar& a) {
                     wrote_record(f, 5, a, false);
                     // taken_away() does not fit here, because there is no row 100 to reset: only
                     // the slot's number changes and Player.sav stays byte for byte the same.
                     f.set_paint_number(5, 0xFFFFFFFF);
                     wrote_fields(f, 5, a, true);
                 }});
    // The avatar itself has no face paint, yet the record's face paint byte must be set, since the
    // side files supply it.
    c.push_back({"side files are the face paint", 0, v3, nothing, no_tweak, true, PimletWrite::Ok,
                 painted(0, 0), 0, kSide});
    c.push_back({"face paint in the file wins over side files", 0, v3p, nothing, no_tweak, true,
                 PimletWrite::Ok, painted(0, 0), 0, v3_paint});
    // One flag alone: the marked data is not face paint, and the resident's is taken away.
    c.push_back({"one face paint flag only", 1, v3p, nothing, [](Bytes& b) { b[2] = 0; }, false,
                 PimletWrite::Ok,
                 [](SaveFixture& f, const Avatar& a) {
                     wrote_record(f, 1, a, false);
                     taken_away(f, 1, 12);
                     wrote_fields(f, 1, a, true);
                 }});
    // A canvas of no bytes is still a canvas: the A3 run is followed at once by the A4 run, and
    // the import goes on as face paint instead of calling it damaged.
    Avatar empty_canvas = v3p;
    empty_canvas.canvas = Bytes{};
    c.push_back({"markers side by side: an empty canvas",
                 1,
                 empty_canvas,
                 nothing,
                 no_tweak,
                 false,
                 PimletWrite::Ok,
                 painted(1, 12),
                 12,
                 {{}, v3p.texture}});
    Avatar two_a4 = v3p;
    two_a4.texture = {1, 0xA4, 0xA4, 0xA4, 0xA4, 2};
    c.push_back({"the last A4 run splits canvas from texture", 1, two_a4, nothing, no_tweak, false,
                 PimletWrite::Ok, painted(1, 12), 12, [&] {
                     // The data reads canvas, A4 run, 1, A4 run, 2. Splitting at the last run
                     // gives the canvas everything before it, the first run and the 1 included,
                     // and leaves the texture just {2}.
                     Bytes canvas = *v3p.canvas;
                     canvas.insert(canvas.end(), {0xA4, 0xA4, 0xA4, 0xA4, 1});
                     return FacePaintData{canvas, {2}};
                 }()});

    auto failure = [&](const char* what, uint32_t slot, Avatar a,
                       std::function<void(SaveFixture&)> arrange, std::function<void(Bytes&)> tweak,
                       PimletWrite result) {
        // `expect`, `number` and `face_paint` keep their defaults. The empty `expect` is never
        // called, as the test moves on to the next row after a refusal.
        c.push_back(
            {what, slot, std::move(a), std::move(arrange), std::move(tweak), false, result});
    };
    failure(
        "slot 70, even with longer sections", 70, v3,
        [](SaveFixture& f) {
            // Gives slot 70 a valid record and room in the other sections, so the slot limit
            // itself has to refuse it, not a short section or an empty record. The value sections
            // grow to 284 bytes, which is 71 times 4.
            Bytes extra_slot = fixtures::resident_record(5);
            f.pimlet[keys::records].insert(f.pimlet[keys::records].end(), extra_slot.begin(),
                                           extra_slot.end());
            for (uint32_t key : {keys::names, keys::extra, keys::paint_numbers, keys::flag_gate,
                                 keys::flag_bits}) {
                f.pimlet[key].resize(f.pimlet[key].size() + 128, 0);
            }
            for (uint32_t key : keys::values)
                f.pimlet[key].resize(284, 0);
        },
        no_tweak, PimletWrite::NoPimletInSlot);
    // The largest 32-bit slot: an offset worked out in 32 bits would wrap, 3 * slot for example to
    // 0xFFFFFFFD, so the slot must be refused before it is used as an index.
    failure("slot far above 69", 0xFFFFFFFF, v3, nothing, no_tweak, PimletWrite::NoPimletInSlot);
    failure("empty slot", 4, v3p, nothing, no_tweak, PimletWrite::NoPimletInSlot);
    // Only bytes from 428 on are replaced, so the fields before them keep any A4 of their own and
    // the avatar is damaged in its face paint alone.
    failure(
        "A4 run missing", 1, v3p, nothing,
        [](Bytes& b) { std::replace(b.begin() + 428, b.end(), uint8_t{0xA4}, uint8_t{0x44}); },
        PimletWrite::FacePaintDamaged);
    // One changed byte is enough: three A3 bytes do not make a marker.
    failure(
        "A3 run missing", 1, v3p, nothing, [](Bytes& b) { b[429] = 0; },
        PimletWrite::FacePaintDamaged);
    failure(
        "markers reversed", 1, v3, nothing,
        [](Bytes& b) {
            // This avatar has no face paint, so both flags are set by hand and the runs are added
            // in the wrong order. Each marker is present; only the order makes the data damaged.
            b[1] = b[2] = 1;
            b.insert(b.end(), {0xA4, 0xA4, 0xA4, 0xA4, 9, 0xA3, 0xA3, 0xA3, 0xA3, 8});
        },
        PimletWrite::FacePaintDamaged);
    failure(
        "avatar version 0", 1, v3, nothing, [](Bytes& b) { b[0] = 0; }, PimletWrite::NotPimlet);
    failure(
        "avatar cut short", 1, v3, nothing, [](Bytes& b) { b.resize(300); }, PimletWrite::CutShort);
    return c;
}

// Compares whole files, not just the fields of the slot, so a stray write into another slot or
// section fails the row too.
TEST(EditSaveWithPimlet, WritesExactlyTheSlotsBytes) {
    for (const Case& row : cases()) {
        SCOPED_TRACE(row.what);
        SaveFixture before = fixtures::standard_save();
        row.arrange(before);
        Bytes avatar = row.avatar.layout();
        row.tweak(avatar);
        SaveEdit edit;
        PimletWrite result =
            edit_save_with_pimlet(before.pimlet.build(), before.player.build(), row.slot, avatar,
                                  row.side ? &kSide : nullptr, edit);
        ASSERT_EQ(result, row.result);
        if (result != PimletWrite::Ok) {
            // A refused import must not hand out half an edit that a caller could write to disk.
            EXPECT_TRUE(edit.pimlet_sav.empty() && edit.player_sav.empty());
            continue;
        }
        // The expected save starts from the arranged one, and `expect` adds only the import's
        // changes.
        SaveFixture after = before;
        row.expect(after, row.avatar);
        EXPECT_EQ(edit.pimlet_sav, after.pimlet.build());
        EXPECT_EQ(edit.player_sav, after.player.build());
        EXPECT_EQ(edit.face_paint_number, row.number);
        if (row.number) {
            EXPECT_EQ(edit.face_paint.canvas, row.face_paint.canvas);
            EXPECT_EQ(edit.face_paint.texture, row.face_paint.texture);
        }
    }
}

// Damages one thing at a time in an otherwise good pair of saves. The avatar has face paint and
// slot 1 holds a resident, so a refusal can only come from the layout.
TEST(EditSaveWithPimlet, LayoutChecks) {
    const Bytes avatar = fixtures::sample_avatar(3, true).layout();
    struct Row {
        std::string what;
        Bytes pimlet;
        Bytes player;
        PimletWrite result;
    };
    std::vector<Row> rows;
    const SaveFixture base = fixtures::standard_save();
    // `change` gets the fixture as well as the built bytes: it can look up offsets in the fixture,
    // or alter it and build again. Each call works on its own copy, so the rows do not affect each
    // other.
    auto add = [&](std::string what, auto change, PimletWrite result) {
        SaveFixture f = base;
        Bytes pimlet = f.pimlet.build();
        Bytes player = f.player.build();
        change(f, pimlet, player);
        rows.push_back({std::move(what), pimlet, player, result});
    };
    std::vector<uint32_t> pimlet_keys = {keys::records,       keys::names,     keys::extra,
                                         keys::paint_numbers, keys::flag_bits, keys::flag_gate};
    pimlet_keys.insert(pimlet_keys.end(), keys::values.begin(), keys::values.end());
    for (uint32_t key : pimlet_keys) {
        add(
            "Pimlet.sav without " + std::to_string(key),
            [key](SaveFixture& f, Bytes& pimlet, Bytes&) {
                // Overwrites the key in the section's index entry, so a search for the real key
                // finds nothing while the data stays in place.
                fixtures::set_u32(pimlet, f.pimlet.index_entry_offset(key), 0x5555AAAA);
            },
            PimletWrite::UnknownLayout);
        add(
            "Pimlet.sav with " + std::to_string(key) + " one byte short",
            [key](SaveFixture& f, Bytes& pimlet, Bytes&) {
                auto& s = f.pimlet.sections;
                auto it = std::find_if(s.begin(), s.end(), [&](auto& x) { return x.key == key; });
                // Moves the section to the end of the file and keeps the order of the rest. The
                // byte cut off after the rebuild is then the last one of this very section.
                std::rotate(it, it + 1, s.end());
                pimlet = f.pimlet.build();
                pimlet.pop_back();
            },
            PimletWrite::UnknownLayout);
    }
    for (uint32_t key : keys::paint_table) {
        add(
            "Player.sav without " + std::to_string(key),
            [key](SaveFixture& f, Bytes&, Bytes& player) {
                fixtures::set_u32(player, f.player.index_entry_offset(key), 0x5555AAAA);
            },
            PimletWrite::UnknownLayout);
    }
    add(
        "Player.sav one byte short", [](SaveFixture&, Bytes&, Bytes& player) { player.pop_back(); },
        PimletWrite::UnknownLayout);
    add(
        "Player.sav empty", [](SaveFixture&, Bytes&, Bytes& player) { player.clear(); },
        PimletWrite::UnknownLayout);
    // Sections whose data is moved to start at `data` (the index value is data - 4).
    const auto at = [&](uint32_t key) { return base.pimlet.data_offset(key); };
    // The data position is 64 bits wide because one row needs 0x100000003. Its index value is
    // 0xFFFFFFFF, and adding 4 in 32 bits would wrap to 3, inside the file. The flag bits take 70
    // * 3 = 210 bits, so 27 bytes: starting 27 before the records they end exactly at them,
    // starting 26 before they cover one byte.
    const std::tuple<const char*, uint32_t, uint64_t, PimletWrite> moved[] = {
        {"names over the records", keys::names, at(keys::records) + 156,
         PimletWrite::UnknownLayout},
        {"two value sections on the same bytes", keys::values[3], at(keys::values[9]),
         PimletWrite::UnknownLayout},
        // Ending right where the records' data begins: touching is fine, one byte more is not.
        {"flag bits touching the records", keys::flag_bits, at(keys::records) - 27,
         PimletWrite::Ok},
        {"flag bits one byte into the records", keys::flag_bits, at(keys::records) - 26,
         PimletWrite::UnknownLayout},
        {"flag bits over the section index", keys::flag_bits, 40, PimletWrite::UnknownLayout},
        {"flag gate over the header", keys::flag_gate, 4, PimletWrite::UnknownLayout},
        {"records pointing past the end", keys::records, 0x100000003, PimletWrite::UnknownLayout},
    };
    for (auto [what, key, data, result] : moved) {
        add(
            what,
            [key, data](SaveFixture& f, Bytes& pimlet, Bytes&) {
                // An index entry is the key followed by the position, four bytes each, hence the +
                // 4 here; the position points four bytes before the data.
                fixtures::set_u32(pimlet, f.pimlet.index_entry_offset(key) + 4,
                                  static_cast<uint32_t>(data - 4));
            },
            result);
    }
    add(
        "face paint columns overlapping by one byte",
        [](SaveFixture& f, Bytes&, Bytes& player) {
            // The second column's data normally starts four bytes after the first column's end.
            // Moving it back by 4 would make them touch, so 5 makes them share one byte.
            size_t entry = f.player.index_entry_offset(keys::paint_table[1]) + 4;
            fixtures::set_u32(player, entry, fixtures::get_u32(player, entry) - 5);
        },
        PimletWrite::UnknownLayout);
    // The length at byte 8 may exceed the real size: that alone is no reason to refuse, even at
    // 0xFFFFFFFF.
    add(
        "declared length larger than the file",
        [](SaveFixture&, Bytes& pimlet, Bytes& player) {
            fixtures::set_u32(pimlet, 8, 0xFFFFFFFF);
            fixtures::set_u32(player, 8, static_cast<uint32_t>(player.size() + 1));
        },
        PimletWrite::Ok);
    add(
        "declared length ending with the index",
        [](SaveFixture& f, Bytes& pimlet, Bytes&) {
            // The position of the first section, which is where the index ends. Every section then
            // lies past the declared length, and the import still works: the length has to cover
            // the index, not the data.
            fixtures::set_u32(pimlet, 8,
                              static_cast<uint32_t>(f.pimlet.data_offset(keys::foreign) - 4));
        },
        PimletWrite::Ok);
    add(
        "declared length cutting the index",
        [](SaveFixture& f, Bytes& pimlet, Bytes&) {
            // The length stops right before the entry for the paint numbers, so that section
            // counts as missing although its bytes are in the file.
            fixtures::set_u32(
                pimlet, 8, static_cast<uint32_t>(f.pimlet.index_entry_offset(keys::paint_numbers)));
        },
        PimletWrite::UnknownLayout);
    add(
        "Pimlet.sav and Player.sav swapped",
        [](SaveFixture&, Bytes& pimlet, Bytes& player) { std::swap(pimlet, player); },
        PimletWrite::UnknownLayout);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SaveEdit edit;
        EXPECT_EQ(edit_save_with_pimlet(row.pimlet, row.player, 1, avatar, nullptr, edit),
                  row.result);
    }
}

TEST(EditSaveWithPimlet, AFullFacePaintTableRefuses) {
    // Every number 0-69 is marked only when the slot itself holds a number past the table:
    // impossible with 70 slots, so "in use" needs a number the table cannot hold as well.
    SaveFixture f = fixtures::standard_save();
    // Slot s holds number s, so no number from 0 to 69 is free and an import can succeed only by
    // keeping the slot's own.
    for (uint32_t s = 0; s < 70; ++s)
        f.set_paint_number(s, s);
    SaveEdit edit;
    // Slot 1 holds number 1: reused, never refused.
    EXPECT_EQ(edit_save_with_pimlet(f.pimlet.build(), f.player.build(), 1,
                                    fixtures::sample_avatar(3, true).layout(), nullptr, edit),
              PimletWrite::Ok);
    EXPECT_EQ(edit.face_paint_number, 1);
}

// The numbers are padded with zeros to three digits; the folder tests below spell these names out.
TEST(FacePaintNames, ThreeDigits) {
    EXPECT_EQ(face_paint_canvas_name(7), "UgcFacePaint007.canvas.zs");
    EXPECT_EQ(face_paint_texture_name(7), "UgcFacePaint007.ugctex.zs");
    EXPECT_EQ(face_paint_canvas_name(69), "UgcFacePaint069.canvas.zs");
}

// --- the files on disk --------------------------------------------------------------------

struct SaveFolder {
    // The order of the members matters: `save` is built from `dir`, which must exist first.
    test_support::TempFolder dir;
    fs::path save = dir.path() / "save";
    SaveFixture fixture = fixtures::standard_save();

    // Map.sav has no part in an import; it is there so that a change to it would show in the
    // snapshots. There is no Ugc folder yet, so a test can also see whether one is made.
    SaveFolder() {
        fs::create_directories(save);
        fixtures::write_file(save / "Pimlet.sav", fixture.pimlet.build());
        fixtures::write_file(save / "Player.sav", fixture.player.build());
        fixtures::write_file(save / "Map.sav", fixtures::pattern(5, 50));
    }
    // Puts the avatar beside the save folder, not in it, so that it does not appear in snapshots
    // of the save.
    fs::path avatar(const std::string& name, const Bytes& file_bytes) {
        fs::path p = dir.path() / name;
        fixtures::write_file(p, file_bytes);
        return p;
    }
};

TEST(WritePimletIntoSave, WritesSavesAndFacePaintFiles) {
    SaveFolder f;
    Avatar a = fixtures::sample_avatar(3, true);
    fs::path path = f.avatar("Bob.vkp", a.file());
    auto before = fixtures::snapshot(f.save);
    ASSERT_EQ(write_pimlet_into_save(f.save, 0, a.layout(), path), PimletWrite::Ok);

    SaveFixture after = f.fixture;
    wrote_record(after, 0, a, true);
    put_in_place(after, 0, 0);
    wrote_fields(after, 0, a, true);
    // Starts from all that was there before, so Map.sav must be unchanged and no extra file, such
    // as a temporary one, may remain.
    auto expected = before;
    expected["Pimlet.sav"] = after.pimlet.build();
    expected["Player.sav"] = after.player.build();
    expected["Ugc"] = Bytes{'<', 'd', 'i', 'r', '>'};
    expected["Ugc/UgcFacePaint000.canvas.zs"] = *a.canvas;
    expected["Ugc/UgcFacePaint000.ugctex.zs"] = a.texture;
    EXPECT_EQ(fixtures::snapshot(f.save), expected);
    // Reads the name back from disk. The emoji takes two UTF-16 units, so this also covers a
    // surrogate pair on its way to UTF-8.
    EXPECT_EQ(list_residents(f.save).front().name, "Émile 🎮");
}

TEST(WritePimletIntoSave, ReusedNumberOverwritesItsFiles) {
    SaveFolder f;
    // Slot 1 holds number 12, so the 012 files are its own and get replaced. The 003 file belongs
    // to another number and must survive.
    fs::create_directories(f.save / "Ugc");
    fixtures::write_file(f.save / "Ugc" / "UgcFacePaint012.canvas.zs", {1, 1});
    fixtures::write_file(f.save / "Ugc" / "UgcFacePaint012.ugctex.zs", {2, 2});
    fixtures::write_file(f.save / "Ugc" / "UgcFacePaint003.canvas.zs", {3, 3});
    Avatar a = fixtures::sample_avatar(3, true);
    auto before = fixtures::snapshot(f.save);
    ASSERT_EQ(write_pimlet_into_save(f.save, 1, a.layout(), f.avatar("A.vkp", a.file())),
              PimletWrite::Ok);
    auto now = fixtures::snapshot(f.save);
    EXPECT_EQ(now["Ugc/UgcFacePaint012.canvas.zs"], *a.canvas);
    EXPECT_EQ(now["Ugc/UgcFacePaint012.ugctex.zs"], a.texture);
    EXPECT_EQ(now["Ugc/UgcFacePaint003.canvas.zs"], before["Ugc/UgcFacePaint003.canvas.zs"]);
    // The same number of entries as before: files were replaced, none added or left behind.
    EXPECT_EQ(now.size(), before.size());
}

TEST(WritePimletIntoSave, SideFilesNeedBothParts) {
    Avatar a = fixtures::sample_avatar(3, false);
    for (bool both : {true, false}) {
        SCOPED_TRACE(both ? "both side files" : "canvas only");
        SaveFolder f;
        fs::path path = f.avatar("X.vkp", a.file());
        // The side files' names are the avatar's full file name, extension included, with the
        // part's ending added.
        fixtures::write_file(f.dir.path() / "X.vkp.canvas.zs", kSide.canvas);
        if (both) fixtures::write_file(f.dir.path() / "X.vkp.ugctex.zs", kSide.texture);
        ASSERT_EQ(write_pimlet_into_save(f.save, 0, a.layout(), path), PimletWrite::Ok);
        SaveFixture after = f.fixture;
        // With the canvas alone the import still succeeds, but as one without face paint: the
        // record's byte stays as the avatar has it and no Ugc folder is made.
        wrote_record(after, 0, a, both);
        if (both) put_in_place(after, 0, 0);
        wrote_fields(after, 0, a, true);
        EXPECT_EQ(fixtures::read_file(f.save / "Pimlet.sav"), after.pimlet.build());
        EXPECT_EQ(fixtures::read_file(f.save / "Player.sav"), after.player.build());
        EXPECT_EQ(platform::is_directory(f.save / "Ugc"), both);
        if (both) {
            EXPECT_EQ(fixtures::read_file(f.save / "Ugc" / "UgcFacePaint000.canvas.zs"),
                      kSide.canvas);
            EXPECT_EQ(fixtures::read_file(f.save / "Ugc" / "UgcFacePaint000.ugctex.zs"),
                      kSide.texture);
        }
    }
}

// Whatever goes wrong, and at whichever write, the folder must end as it began, folders included.
TEST(WritePimletIntoSave, FailuresLeaveEveryFileAsItWas) {
    const Avatar a = fixtures::sample_avatar(3, true);
    struct Row {
        const char* what;
        uint32_t slot;
        std::function<void(SaveFolder&)> arrange;
        // The order of the writes is canvas, texture, Pimlet.sav, Player.sav. So 1 and 2 give
        // FacePaintNotWritten, 3 and 4 SaveNotWritten; a new order would need new rows.
        std::set<int> failing_calls;  // writes of new files (1-based) that fail
        PimletWrite result;
    };
    // Files for number 12, which slot 1 reuses: their old bytes must survive a failure. The rows
    // with slot 0 cover the other side, where the Ugc folder did not exist and must be gone again.
    auto old_paint = [](SaveFolder& f) {
        fs::create_directories(f.save / "Ugc");
        fixtures::write_file(f.save / "Ugc" / "UgcFacePaint012.canvas.zs", {1, 1});
        fixtures::write_file(f.save / "Ugc" / "UgcFacePaint012.ugctex.zs", {2, 2});
    };
    auto none = [](SaveFolder&) {};
    const Row rows[] = {
        {"no Player.sav",
         1,
         [](SaveFolder& f) { fs::remove(f.save / "Player.sav"); },
         {},
         PimletWrite::NoSave},
        {"no Pimlet.sav",
         1,
         [](SaveFolder& f) { fs::remove(f.save / "Pimlet.sav"); },
         {},
         PimletWrite::NoSave},
        {"Pimlet.sav is a folder",
         1,
         [](SaveFolder& f) {
             // The file has to go first, as a folder cannot be created under a name that a file
             // holds.
             fs::remove(f.save / "Pimlet.sav");
             fs::create_directories(f.save / "Pimlet.sav");
         },
         {},
         PimletWrite::NoSave},
        {"a file where the Ugc folder goes",
         1,
         [](SaveFolder& f) { fixtures::write_file(f.save / "Ugc", {7}); },
         {},
         PimletWrite::FacePaintNotWritten},
        {"a folder where the canvas file goes",
         1,
         [](SaveFolder& f) {
             // Slot 1 reuses number 12, so this folder has exactly the name that the canvas file
             // needs.
             fs::create_directories(f.save / "Ugc" / "UgcFacePaint012.canvas.zs");
         },
         {},
         PimletWrite::FacePaintNotWritten},
        {"empty slot", 4, none, {}, PimletWrite::NoPimletInSlot},
        {"canvas fails, new number", 0, none, {1}, PimletWrite::FacePaintNotWritten},
        {"texture fails, new number", 0, none, {2}, PimletWrite::FacePaintNotWritten},
        {"Pimlet.sav fails, new number", 0, none, {3}, PimletWrite::SaveNotWritten},
        {"Player.sav fails, new number", 0, none, {4}, PimletWrite::SaveNotWritten},
        {"canvas fails, old files", 1, old_paint, {1}, PimletWrite::FacePaintNotWritten},
        {"texture fails, old files", 1, old_paint, {2}, PimletWrite::FacePaintNotWritten},
        {"Pimlet.sav fails, old files", 1, old_paint, {3}, PimletWrite::SaveNotWritten},
        {"Player.sav fails, old files", 1, old_paint, {4}, PimletWrite::SaveNotWritten},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SaveFolder f;
        row.arrange(f);
        fs::path path = f.avatar("A.vkp", a.file());
        auto before = fixtures::snapshot(f.save);
        int calls = 0;
        FileWriter writer = [&](const fs::path& p, std::span<const uint8_t> bytes) {
            // The count goes up on every call, failing or not. A chosen call returns false before
            // anything is written; the others really write, so there is something to clean up.
            return !row.failing_calls.count(++calls) && platform::write_new_file(p, bytes);
        };
        EXPECT_EQ(write_pimlet_into_save(f.save, row.slot, a.layout(), path, writer), row.result);
        // No temporary file either: every new file is written aside and removed on failure.
        EXPECT_EQ(fixtures::snapshot(f.save), before);
    }
}

TEST(WritePimletIntoSave, SizeLimitsAreRefusedNotSkipped) {
    const Avatar plain = fixtures::sample_avatar(3, false);
    struct Row {
        const char* what;
        const char* file;  // relative to the save folder's parent
        uint64_t size;
        PimletWrite result;
    };
    // Each size is one byte over its limit, 64 MiB for a side file and 256 MiB for a save file.
    const Row rows[] = {
        {"face paint side file", "A.vkp.canvas.zs", (uint64_t{64} << 20) + 1,
         PimletWrite::FacePaintTooLarge},
        {"Pimlet.sav", "save/Pimlet.sav", (uint64_t{256} << 20) + 1, PimletWrite::SaveTooLarge},
        {"Player.sav", "save/Player.sav", (uint64_t{256} << 20) + 1, PimletWrite::SaveTooLarge},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SaveFolder f;
        fs::path path = f.avatar("A.vkp", plain.file());
        // Both side files exist in every row, since with one of them missing the face paint would
        // be passed over and its size would not matter.
        fixtures::write_file(f.save.parent_path() / "A.vkp.ugctex.zs", {5});
        fixtures::write_file(f.save.parent_path() / "A.vkp.canvas.zs", {6});
        // A sparse file: the size is what counts, not the bytes.
        fs::resize_file(f.save.parent_path() / row.file, row.size);
        // Collects names only; a full snapshot would read the huge files into memory.
        auto names = [&] {
            std::set<std::string> out;
            for (const auto& e : fs::recursive_directory_iterator(f.save))
                out.insert(e.path().filename().string());
            return out;
        };
        auto before = names();
        // The check made ahead of time and the write itself must give the same answer.
        EXPECT_EQ(check_pimlet_write_sizes(f.save, plain.layout(), path), row.result);
        EXPECT_EQ(write_pimlet_into_save(f.save, 1, plain.layout(), path), row.result);
        EXPECT_EQ(names(), before);
        EXPECT_EQ(fs::file_size(f.save.parent_path() / row.file), row.size);
    }
}

// Something in a face paint file's place that is not a file is refused with the unreadable
// line, before anything is written; a FIFO there used to block the read for good.
TEST(WritePimletIntoSave, ASideFileThatIsNotAFileIsRefused) {
    const Avatar plain = fixtures::sample_avatar(3, false);
    for (const char* kind : {"folder", "fifo"}) {
        SCOPED_TRACE(kind);
        SaveFolder f;
        fs::path path = f.avatar("A.vkp", plain.file());
        // The texture is a proper file, so the pair is complete and only the canvas can be the
        // reason for the refusal.
        fixtures::write_file(f.save.parent_path() / "A.vkp.ugctex.zs", {5});
        const fs::path canvas = f.save.parent_path() / "A.vkp.canvas.zs";
        if (std::string(kind) == "folder") {
            fs::create_directories(canvas);
        } else {
#ifdef _WIN32
            // Windows has no mkfifo, so the folder is the only kind tried there.
            continue;
#else
            // Opening a FIFO for reading waits until someone opens it for writing, which nobody
            // does here; a test that hangs at this kind means the file type was not checked before
            // the open.
            ASSERT_EQ(mkfifo(canvas.c_str(), 0600), 0);
#endif
        }
        const auto pimlet_before = fixtures::read_file(f.save / "Pimlet.sav");
        EXPECT_EQ(check_pimlet_write_sizes(f.save, plain.layout(), path),
                  PimletWrite::FacePaintUnreadable);
        EXPECT_EQ(write_pimlet_into_save(f.save, 1, plain.layout(), path),
                  PimletWrite::FacePaintUnreadable);
        EXPECT_EQ(pimlet_write_message(PimletWrite::FacePaintUnreadable),
                  "That file is empty or cannot be read.");
        EXPECT_EQ(fixtures::read_file(f.save / "Pimlet.sav"), pimlet_before);
    }
}

}  // namespace
