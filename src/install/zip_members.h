// The member list of a zip archive, checked before anything is unpacked, so that no member can
// land outside the target folder. Takes the archive's bytes; reading the file is one layer up.
//
// Limits: one-disk archives only (zip64 records are read); every central-directory name must be
// repeated unchanged in its local header, because an unpacker may read either.
#pragma once

#include <string>
#include <string_view>

enum class ZipVerdict {
    Inside,      // every member stays inside the target folder
    Unreadable,  // not a zip archive whose member list can be read
    Outside,     // a member is absolute, climbs out with "..", or is a symbolic link
    // A member that would not be a plain file or folder: a FIFO, a device, a socket, setuid or
    // setgid bits, or an extra field that sets its attributes where the central directory
    // does not show them (libarchive's "xl").
    NotPlain,
};

struct ZipCheck {
    ZipVerdict verdict = ZipVerdict::Unreadable;
    std::string member;  // the first member refused (Outside, NotPlain)
};

ZipCheck check_zip_members(std::string_view archive);

// True when a member name is relative and never leaves its folder, with either separator.
bool zip_member_stays_inside(std::string_view name);
