"""Packs a staged installation into a zip that is the same, byte for byte, for the same files.

    pack_zip.py <staging folder> <zip file> <epoch seconds>

Entries are the regular files only (unpacking makes the folders), sorted by their path; every
entry is dated by the epoch (UTC) and made by Unix with mode 755 (programs) or 644 (the rest),
whatever the umask and the clock said when the files were staged; no extra fields. Windows
programs get the epoch as their PE time stamp too: the linker and strip write the time they ran.
"""

import os
import stat
import struct
import sys
import time
import zipfile


def pe_header_offset(data):
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    (offset,) = struct.unpack_from("<I", data, 0x3C)
    if offset + 24 > len(data) or data[offset : offset + 4] != b"PE\0\0":
        return None
    return offset


def pe_checksum(data, checksum_at):
    # The image checksum: 16-bit words summed with end-around carry, the field itself as zero,
    # plus the file's length.
    padded = data + b"\0" * (len(data) % 2)
    total = 0
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    for i in range(2):
        (word,) = struct.unpack_from("<H", padded, checksum_at + 2 * i)
        total -= word
        if total < 0:
            total += 0xFFFF
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def fix_pe_stamp(data, epoch):
    offset = pe_header_offset(data)
    if offset is None:
        return data
    # The COFF header follows the signature: machine (2), section count (2), time stamp (4).
    stamp_at = offset + 8
    if struct.unpack_from("<I", data, stamp_at)[0] == epoch & 0xFFFFFFFF:
        return data
    out = bytearray(data)
    struct.pack_into("<I", out, stamp_at, epoch & 0xFFFFFFFF)
    # A checksum the linker wrote must still match (the optional header's field at 64).
    checksum_at = offset + 24 + 64
    if checksum_at + 4 <= len(out) and struct.unpack_from("<I", out, checksum_at)[0] != 0:
        struct.pack_into("<I", out, checksum_at, pe_checksum(bytes(out), checksum_at))
    return bytes(out)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: pack_zip.py <staging folder> <zip file> <epoch seconds>")
    staging, zip_path, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    # Zip times are local-time fields without a zone; the epoch's UTC date is written, and they
    # cannot go before 1980.
    date_time = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
    names = []
    for folder, dirs, files in os.walk(staging):
        for name in files:
            full = os.path.join(folder, name)
            if stat.S_ISREG(os.lstat(full).st_mode):
                names.append(os.path.relpath(full, staging).replace(os.sep, "/"))
    names.sort(key=lambda n: n.encode("utf-8"))
    partial = zip_path + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in names:
            full = os.path.join(staging, name)
            with open(full, "rb") as source:
                data = fix_pe_stamp(source.read(), epoch)
            mode = 0o755 if os.stat(full).st_mode & stat.S_IXUSR else 0o644
            info = zipfile.ZipInfo(name, date_time=date_time)
            info.create_system = 3
            info.external_attr = (stat.S_IFREG | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data, compresslevel=9)
    os.replace(partial, zip_path)


if __name__ == "__main__":
    main()
