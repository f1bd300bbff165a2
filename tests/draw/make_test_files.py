"""Writes the pictures and font files that the drawing tests and the e2e runs read.

Usage: make_test_files.py <output folder> <a TrueType font> <stamp file>
Colours here are the ones the tests expect; change both together.
"""
import os
import sys

from PIL import Image

out, font, stamp = sys.argv[1], sys.argv[2], sys.argv[3]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


def read(name):
    with open(path(name), "rb") as f:
        return f.read()


# Solid pictures: a JPEG background, a PNG background (of another size, so that tests can tell
# which was loaded), a logo.
Image.new("RGB", (192, 108), (220, 40, 160)).save(path("red.jpg"), quality=95)
Image.new("RGB", (160, 90), (40, 200, 90)).save(path("green.png"))
Image.new("RGB", (200, 100), (250, 220, 0)).save(path("logo.png"))

# A logo whose left half is see-through and whose right half is opaque blue.
alpha = Image.new("RGBA", (40, 20), (0, 0, 0, 0))
alpha.paste((30, 60, 250, 255), (20, 0, 40, 20))
alpha.save(path("alpha.png"))

# A background whose left half is red and right half blue: the border shows the drift.
halves = Image.new("RGB", (1600, 900), (255, 0, 0))
halves.paste((0, 0, 255), (800, 0, 1600, 900))
halves.save(path("halves.png"))

# Four known pixels in a 2 x 2 PNG: red, green / blue, white.
quad = Image.new("RGB", (2, 2))
quad.putdata([(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)])
quad.save(path("quad.png"))

Image.new("RGB", (1, 1), (10, 20, 30)).save(path("one.png"))
# 8000 x 8000 in one bit per pixel: a small file that decodes to 256 MB of RGBA.
Image.new("1", (8000, 8000), 1).save(path("huge.png"))

# Broken files.
write("empty.png", b"")
write("empty.jpg", b"")
png = read("green.png")
write("truncated.png", png[: len(png) // 2])
write("corrupt.png", png[:8] + bytes((i * 37 + 11) % 256 for i in range(600)))
jpg = read("red.jpg")
write("truncated.jpg", jpg[:200])
write("corrupt.jpg", jpg[:2] + bytes((i * 53 + 7) % 256 for i in range(600)))

# Fonts: the real one, one that is not a font, one cut short, one whose header claims more
# tables than the file holds.
with open(font, "rb") as f:
    ttf = f.read()
write("font.ttf", ttf)
write("notafont.ttf", b"This is a text file, not a font.\n" * 20)
write("truncated.ttf", ttf[:4096])
write("header-only.ttf", ttf[:4] + b"\x00\x40" + b"\x00" * 10)

with open(stamp, "w") as f:
    f.write("ok\n")
