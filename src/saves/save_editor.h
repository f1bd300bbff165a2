// Puts one avatar (already in the version-3 layout) into an occupied resident slot of a save:
// the slot's sections of Pimlet.sav, the face paint table of Player.sav and the face paint
// files in the save's Ugc folder. Every other byte of both files stays as it was.
//
// Two layers: edit_save_with_pimlet works on bytes and decides everything; the file-level
// write_pimlet_into_save reads the files, calls it and replaces the files so that a failure
// part way leaves the save as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "saves/save_writes.h"

enum class PimletWrite {
    Ok,
    NoSave,
    UnknownLayout,
    NoPimletInSlot,
    NotPimlet,  // avatar bytes with a version other than 1-3
    CutShort,   // avatar bytes too short for their version
    FacePaintDamaged,
    FacePaintSlotsFull,
    FacePaintNotWritten,
    SaveNotWritten,
    // The new files are all written and committed, but not all are in place yet: the next
    // settle_save_writes puts the rest in place.
    SaveUnfinished,
    SaveTooLarge,         // Pimlet.sav or Player.sav over kMaxSaveFileBytes
    FacePaintTooLarge,    // a side face paint file over kMaxPimletFileBytes
    FacePaintUnreadable,  // a side face paint name held by a FIFO, a device or a folder
};

// The line for a result, empty for Ok.
std::string_view pimlet_write_message(PimletWrite result);

// The status line after a failed import: the result's line followed by the note that the save
// is unchanged, except when it did change.
std::string pimlet_write_failure_status(PimletWrite result);

inline constexpr size_t kFacePaintNumbers = 70;
inline constexpr uint8_t kNoFacePaint = 255;

struct FacePaintData {
    std::vector<uint8_t> canvas;
    std::vector<uint8_t> texture;
};

struct SaveEdit {
    std::vector<uint8_t> pimlet_sav;
    std::vector<uint8_t> player_sav;
    // Set when the avatar brings face paint: the number and the two files' contents.
    std::optional<uint8_t> face_paint_number;
    FacePaintData face_paint;
};

// True when the avatar says it carries its face paint after the markers (bytes 1 and 2 are 1).
bool pimlet_carries_face_paint(std::span<const uint8_t> avatar);

// "UgcFacePaint007.canvas.zs" and "UgcFacePaint007.ugctex.zs" for number 7.
std::string face_paint_canvas_name(uint8_t number);
std::string face_paint_texture_name(uint8_t number);

// The new bytes of both files for `avatar` put into `slot`. `side_face_paint` holds the two
// side files when both could be read; it is used only when the avatar carries no face paint
// of its own. `out` is filled only on Ok.
PimletWrite edit_save_with_pimlet(std::span<const uint8_t> pimlet_sav,
                                  std::span<const uint8_t> player_sav, uint32_t slot,
                                  std::span<const uint8_t> avatar,
                                  const FacePaintData* side_face_paint, SaveEdit& out);

// Checks, before anything is backed up or read whole, that the save files and the avatar's side
// face paint files are within the sizes the editor reads. Ok, SaveTooLarge or FacePaintTooLarge.
PimletWrite check_pimlet_write_sizes(const std::filesystem::path& save_folder,
                                     std::span<const uint8_t> avatar,
                                     const std::filesystem::path& avatar_path);

// Reads Pimlet.sav and Player.sav of `save_folder` (and the avatar's side files
// `<avatar_path>.canvas.zs` / `.ugctex.zs` when needed), edits them, and replaces the face paint
// files, Pimlet.sav and Player.sav as one change that a crash cannot split (save_writes.h).
// A change that an earlier crash left half done is finished first.
PimletWrite write_pimlet_into_save(const std::filesystem::path& save_folder, uint32_t slot,
                                   std::span<const uint8_t> avatar,
                                   const std::filesystem::path& avatar_path);
// The same with the writer of the new files given (tests make it fail at a chosen step).
PimletWrite write_pimlet_into_save(const std::filesystem::path& save_folder, uint32_t slot,
                                   std::span<const uint8_t> avatar,
                                   const std::filesystem::path& avatar_path,
                                   const FileWriter& writer);
