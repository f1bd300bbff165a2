#!/usr/bin/env python3
"""Writes a small island save with residents and avatar files to import into it.

Usage: make_pimlet_files.py <folder>

<folder>/save/      Map.sav, Pimlet.sav and Player.sav: residents in slots 0-3, 5 and 6
                    (slot 6 without a name), the other slots empty; nobody wears face paint.
<folder>/Pimlets/   Juniper.vkp (version 3 with face paint), Tansy.vkp (version 2 with face
                    paint), Old friend.vkp (version 1: named after its file).
<folder>/bad/       cut_short.vkp (version 3, 426 bytes) and version4.vkp.
<folder>/expected/  the face paint of Juniper.vkp as the save's Ugc files must hold it.

Everything is made from fixed seeds, so two runs write the same bytes.
"""
import os
import random
import struct
import sys

SLOTS = 70
RECORDS = 0x881CA27A
NAMES = 0x2499BFDA
EXTRA = 0x3A5EDA05
PAINT_NUMBERS = 0x5E32ADF4
FLAG_BITS = 0xDFC82223
FLAG_GATE = 0x9999B7D9
VALUES = [0x43CD364F, 0xCD8DBAF8, 0x25B48224, 0x607BA160, 0x68E1134E, 0x4913AE1A,
          0x141EE086, 0x07B9D175, 0x81CF470A, 0x4D78E262, 0xFBC3FFB0, 0x236E2D73,
          0xF3C3DE59, 0x660C5247, 0x5D7D3F45, 0xAB8AE08B, 0x2545E583, 0x6CF484F4]
PAINT_TABLE = [0x4C9819E4, 0xDECC8954, 0x23135BC5, 0xFFC750B6, 0xA56E42EC]
RESIDENTS = {0: "Bramble", 1: "Clover", 2: "Marigold", 3: "Rowan", 5: "Sorrel", 6: ""}


def container(sections):
    """Magic, declared length, the index, then each section's data behind a 4-byte prefix."""
    index_end = 32 + 8 * len(sections)
    index = b""
    body = b""
    for key, data in sections:
        index += struct.pack("<II", key, index_end + len(body))
        body += struct.pack("<I", len(data)) + data
    total = index_end + len(body)
    header = struct.pack("<III", 0x01020304, 1, total) + bytes(20)
    return header + index + body


def name_units(name):
    units = name.encode("utf-16-le")[:64]
    return units + bytes(64 - len(units))


def resident_record(rng):
    while True:
        record = bytes(rng.randrange(256) for _ in range(156))
        if sum(record) != 152:  # 152 marks an empty slot
            return record


def empty_record():
    record = bytearray(156)
    record[10], record[20] = 100, 52
    return bytes(record)


def pimlet_sav(rng):
    records = b"".join(resident_record(rng) if s in RESIDENTS else empty_record()
                       for s in range(SLOTS))
    names = b"".join(name_units(RESIDENTS.get(s, "")) for s in range(SLOTS))
    sections = [(RECORDS, records), (NAMES, names),
                (EXTRA, bytes(rng.randrange(256) for _ in range(SLOTS * 128))),
                (PAINT_NUMBERS, b"\xff" * (SLOTS * 4)),
                (FLAG_BITS, bytes(27)), (FLAG_GATE, bytes(SLOTS * 4))]
    for key in VALUES:
        sections.append((key, bytes(rng.randrange(256) for _ in range(SLOTS * 4))))
    return container(sections)


def player_sav():
    return container([(key, bytes(SLOTS * 4)) for key in PAINT_TABLE])


def avatar_v3(rng, name, face_paint=None):
    """The version-3 layout; face_paint is (canvas, texture)."""
    out = bytearray(428)
    out[0] = 3
    if face_paint:
        out[1] = out[2] = 1
    out[4:160] = resident_record(rng)
    for i in range(18):
        out[160 + 4 * i:164 + 4 * i] = struct.pack("<I", rng.randrange(1 << 32))
    out[232:296] = name_units(name)
    out[296:424] = bytes(rng.randrange(256) for _ in range(128))
    out[424:427] = bytes([1, 0, 1])
    if face_paint:
        canvas, texture = face_paint
        out += b"\xa3" * 4 + canvas + b"\xa4" * 4 + texture
    return bytes(out)


def as_version2(layout, face_paint):
    """Version 2 has one more byte before the record, lacks byte 427 and marks the face paint
    parts with three A3 bytes each."""
    out = bytearray(layout[:427])
    out[0] = 2
    out[4:4] = b"\xee"
    if face_paint:
        canvas, texture = face_paint
        out += b"\xa3" * 3 + canvas + b"\xa3" * 3 + texture
    return bytes(out)


def as_version1(layout):
    out = bytearray(layout[:160])
    out[0] = 1
    out[1] = out[2] = 0
    out[4:4] = b"\xee"
    return bytes(out)


def paint(rng, size):
    # Never the marker bytes, so the markers are found where they were put.
    return bytes(rng.choice([b for b in range(256) if b not in (0xA3, 0xA4)]) for _ in range(size))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_pimlet_files.py <folder>")
    root = sys.argv[1]
    rng = random.Random(1205)
    write(os.path.join(root, "save", "Map.sav"), container([(0x11111111, b"island map")]))
    write(os.path.join(root, "save", "Pimlet.sav"), pimlet_sav(rng))
    write(os.path.join(root, "save", "Player.sav"), player_sav())

    juniper_paint = (paint(rng, 300), paint(rng, 500))
    write(os.path.join(root, "Pimlets", "Juniper.vkp"), avatar_v3(rng, "Juniper", juniper_paint))
    write(os.path.join(root, "expected", "canvas.zs"), juniper_paint[0])
    write(os.path.join(root, "expected", "ugctex.zs"), juniper_paint[1])
    tansy_paint = (paint(rng, 200), paint(rng, 240))
    write(os.path.join(root, "Pimlets", "Tansy.vkp"),
          as_version2(avatar_v3(rng, "Tansy", tansy_paint), tansy_paint))
    write(os.path.join(root, "Pimlets", "Old friend.vkp"), as_version1(avatar_v3(rng, "")))

    write(os.path.join(root, "bad", "cut_short.vkp"), avatar_v3(rng, "Short")[:426])
    version4 = bytearray(avatar_v3(rng, "Future"))
    version4[0] = 4
    write(os.path.join(root, "bad", "version4.vkp"), bytes(version4))


if __name__ == "__main__":
    main()
