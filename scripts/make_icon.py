#!/usr/bin/env python3
"""Draws Tesmora's 32 x 32, 16-colour disc icon and writes res/tesmora.ico."""
import math
import struct
import sys

SIZE = 32
# The 16-colour VGA palette, as (blue, green, red, 0) quads.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_GREY, LIGHT_GREY, WHITE, CYAN, BLUE, YELLOW = 0, 8, 7, 15, 14, 12, 11


def pixel(x, y):
    """Colour index and transparency of one pixel, top row first."""
    dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
    r = math.hypot(dx, dy)
    if r > 15.5:
        return 0, True
    if r > 14.5:
        return DARK_GREY, False
    if r < 2.5:
        return 0, True          # the spindle hole
    if r < 4.0:
        return DARK_GREY, False
    if r < 6.5:
        return LIGHT_GREY, False
    angle = math.degrees(math.atan2(dy, dx)) % 360
    if 200 < angle < 250:
        return WHITE, False     # a glint
    if 20 < angle < 60:
        return CYAN, False
    if r > 11.5 and 290 < angle < 330:
        return YELLOW, False
    return BLUE if r > 9 else LIGHT_GREY, False


def image():
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    xor, mask = bytearray(), bytearray()
    for y in reversed(range(SIZE)):         # DIB rows go bottom-up
        bits = 0
        for x in range(0, SIZE, 2):
            (a, ta), (b, tb) = pixel(x, y), pixel(x + 1, y)
            xor.append((a << 4) | b)
            bits = (bits << 2) | (ta << 1) | tb
        mask += bits.to_bytes(4, "big")
    data = header + palette + bytes(xor) + bytes(mask)
    assert len(data) == 744, len(data)
    return data


def main(path):
    data = image()
    ico = struct.pack("<HHH", 0, 1, 1)
    ico += struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(data), 6 + 16)
    with open(path, "wb") as f:
        f.write(ico + data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "res/tesmora.ico")
