#!/usr/bin/env python3
"""Draws the launcher's application icon: a handheld with a download arrow on
its screen, at 16, 32 and 48 pixels in 4-, 8- and 32-bit colour (nine images).

The output is the same byte for byte on every run, so the committed .ico can be
checked against this script:
    make_icon.py [OUT.ico]          write (default: setuplauncher.ico beside this script)
    make_icon.py --check FILE.ico   exit 1 unless FILE.ico is what this script writes
"""
import os
import struct
import sys

SIZES = (16, 32, 48)
DEPTHS = (4, 8, 32)

# Colour slots of the drawing; 0 is transparent.
TRANSPARENT, OUTLINE, BODY, SCREEN, ARROW, BUTTON, SHINE = range(7)
TRUE_COLOURS = {
    OUTLINE: (24, 24, 32),
    BODY: (72, 78, 92),
    SCREEN: (96, 176, 240),
    ARROW: (40, 200, 72),
    BUTTON: (160, 164, 172),
    SHINE: (232, 244, 255),
}
# The sixteen standard colours that every 4-bit icon is drawn with.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
    (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
VGA_SLOT = {TRANSPARENT: 0, OUTLINE: 0, BODY: 8, SCREEN: 6, ARROW: 10, BUTTON: 7, SHINE: 15}


def inside_body(u, v):
    """The handheld's rounded outline in unit coordinates."""
    x0, x1, y0, y1, r = 0.2, 0.8, 0.04, 0.96, 0.1
    if not (x0 <= u <= x1 and y0 <= v <= y1):
        return False
    cx = min(max(u, x0 + r), x1 - r)
    cy = min(max(v, y0 + r), y1 - r)
    return (u - cx) ** 2 + (v - cy) ** 2 <= r * r


def shape(u, v):
    """The slot seen at the unit point (u, v), v growing downwards."""
    if not inside_body(u, v):
        return TRANSPARENT
    # The arrow: a shaft, then a head that narrows to a point.
    if 0.43 <= u <= 0.57 and 0.18 <= v <= 0.40:
        return ARROW
    if 0.38 <= v <= 0.58:
        half = 0.17 * (0.58 - v) / 0.20
        if abs(u - 0.5) <= half:
            return ARROW
    if 0.28 <= u <= 0.72 and 0.12 <= v <= 0.64:
        if 0.30 <= u <= 0.40 and 0.14 <= v <= 0.20:
            return SHINE
        return SCREEN
    if (u - 0.5) ** 2 + (v - 0.79) ** 2 <= 0.075 ** 2:
        return BUTTON
    return BODY


def draw(size):
    """Rows of slots, top row first, sampled at pixel centres, outlined."""
    grid = [[shape((x + 0.5) / size, (y + 0.5) / size) for x in range(size)] for y in range(size)]
    out = [row[:] for row in grid]
    for y in range(size):
        for x in range(size):
            if grid[y][x] == TRANSPARENT:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if not (0 <= nx < size and 0 <= ny < size) or grid[ny][nx] == TRANSPARENT:
                    out[y][x] = OUTLINE
                    break
    return out


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def and_mask(opaque_rows, size):
    rows = []
    for row in reversed(opaque_rows):
        bits = bytearray((size + 7) // 8)
        for x, opaque in enumerate(row):
            if not opaque:
                bits[x // 8] |= 0x80 >> (x % 8)
        rows.append(padded(bytes(bits)))
    return b"".join(rows)


def image(size, depth):
    """One icon image: BITMAPINFOHEADER, palette, colour bitmap and mask."""
    slots = draw(size)
    shadow = [[False] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if slots[y][x] == TRANSPARENT and x > 0 and y > 0 and slots[y - 1][x - 1] != TRANSPARENT:
                shadow[y][x] = True
    palette = b""
    if depth == 4:
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA)
        rows = []
        for row in reversed(slots):
            nibbles = [VGA_SLOT[s] for s in row]
            rows.append(padded(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))))
        pixels = b"".join(rows)
        opaque = [[s != TRANSPARENT for s in row] for row in slots]
    elif depth == 8:
        entries = [(0, 0, 0)] + [TRUE_COLOURS[s] for s in range(OUTLINE, SHINE + 1)]
        entries += [(0, 0, 0)] * (256 - len(entries))
        palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in entries)
        pixels = b"".join(padded(bytes(row)) for row in reversed(slots))
        opaque = [[s != TRANSPARENT for s in row] for row in slots]
    else:
        rows = []
        for y in reversed(range(size)):
            row = bytearray()
            for x in range(size):
                s = slots[y][x]
                if s != TRANSPARENT:
                    r, g, b = TRUE_COLOURS[s]
                    row += struct.pack("<BBBB", b, g, r, 255)
                elif shadow[y][x]:
                    row += struct.pack("<BBBB", 0, 0, 0, 72)
                else:
                    row += b"\0\0\0\0"
            rows.append(bytes(row))
        pixels = b"".join(rows)
        opaque = [[slots[y][x] != TRANSPARENT or shadow[y][x] for x in range(size)] for y in range(size)]
    mask = and_mask(opaque, size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, depth, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + palette + pixels + mask


def icon_bytes():
    images = [(size, depth, image(size, depth)) for size in SIZES for depth in DEPTHS]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, depth, data in images:
        colours = 16 if depth == 4 else 0
        out += struct.pack("<BBBBHHII", size, size, colours, 0, 1, depth, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def main(argv):
    data = icon_bytes()
    if len(argv) == 3 and argv[1] == "--check":
        with open(argv[2], "rb") as f:
            if f.read() != data:
                print(f"{argv[2]} differs from what {os.path.basename(argv[0])} draws", file=sys.stderr)
                return 1
        return 0
    target = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(argv[0])), "setuplauncher.ico")
    with open(target, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
