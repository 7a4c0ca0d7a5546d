#!/usr/bin/env python3
"""Draws the installer's pictures from code: the program icon (icon 100, a
parcel with an arrow on a blue tile) and the side picture of the main window
and the license dialog (bitmap 101, the same parcel on a blue gradient).

Usage: draw_pictures.py ICON_PATH BITMAP_PATH
"""
import struct
import sys
import zlib

# Colours (red, green, blue).
TILE_TOP = (37, 99, 235)
TILE_BOTTOM = (30, 58, 138)
SIDE_TOP = (30, 64, 175)
SIDE_BOTTOM = (14, 116, 144)
BOX_TOP = (253, 211, 77)
BOX_LEFT = (217, 119, 6)
BOX_RIGHT = (180, 83, 9)
BOX_TAPE = (254, 243, 199)
ARROW = (34, 197, 94)
ARROW_EDGE = (255, 255, 255)

# The parcel in a unit square: faces, tape across the top, an arrow that
# points into it.
BOX_SHAPES = [
    ([(0.5, 0.30), (0.88, 0.47), (0.5, 0.64), (0.12, 0.47)], BOX_TOP),
    ([(0.12, 0.47), (0.5, 0.64), (0.5, 0.97), (0.12, 0.80)], BOX_LEFT),
    ([(0.5, 0.64), (0.88, 0.47), (0.88, 0.80), (0.5, 0.97)], BOX_RIGHT),
    ([(0.29, 0.39), (0.36, 0.36), (0.74, 0.53), (0.67, 0.56)], BOX_TAPE),
    ([(0.38, 0.02), (0.62, 0.02), (0.62, 0.24), (0.76, 0.24), (0.5, 0.50), (0.24, 0.24), (0.38, 0.24)],
     ARROW_EDGE),
    ([(0.42, 0.05), (0.58, 0.05), (0.58, 0.27), (0.69, 0.27), (0.5, 0.46), (0.31, 0.27), (0.42, 0.27)],
     ARROW),
]


def inside(polygon, x, y):
    result = False
    j = len(polygon) - 1
    for i in range(len(polygon)):
        xi, yi = polygon[i]
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def mix(a, b, t):
    return tuple(a[k] + (b[k] - a[k]) * t for k in range(3))


def render(width, height, background, shapes, samples=3):
    """Returns rows of (r, g, b, alpha) pixels; `background(x, y)` gives a
    colour with alpha for a point in pixel units, shapes are in pixel units."""
    boxes = []
    for polygon, colour in shapes:
        xs = [p[0] for p in polygon]
        ys = [p[1] for p in polygon]
        boxes.append((min(xs), max(xs), min(ys), max(ys), polygon, colour))
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x = px + (sx + 0.5) / samples
                    y = py + (sy + 0.5) / samples
                    colour = background(x, y)
                    for x0, x1, y0, y1, polygon, fill in boxes:
                        if x0 <= x <= x1 and y0 <= y <= y1 and inside(polygon, x, y):
                            colour = fill + (1.0,)
                    alpha = colour[3]
                    for k in range(3):
                        total[k] += colour[k] * alpha
                    total[3] += alpha
            n = samples * samples
            alpha = total[3] / n
            if total[3] > 0:
                rgb = [total[k] / total[3] for k in range(3)]
            else:
                rgb = [0, 0, 0]
            row.append((int(rgb[0] + 0.5), int(rgb[1] + 0.5), int(rgb[2] + 0.5), int(alpha * 255 + 0.5)))
        rows.append(row)
    return rows


def place(shapes, left, top, size):
    return [([(left + x * size, top + y * size) for x, y in polygon], colour) for polygon, colour in shapes]


def tile_background(size):
    radius = size * 0.2

    def background(x, y):
        # A rounded square with a vertical gradient; transparent outside.
        cx = min(max(x, radius), size - radius)
        cy = min(max(y, radius), size - radius)
        if (x - cx) ** 2 + (y - cy) ** 2 > radius ** 2:
            return (0, 0, 0, 0.0)
        return mix(TILE_TOP, TILE_BOTTOM, y / size) + (1.0,)

    return background


def icon_image(size):
    shapes = place(BOX_SHAPES, size * 0.12, size * 0.08, size * 0.76)
    return render(size, size, tile_background(size), shapes, samples=4 if size <= 48 else 2)


def side_image(width, height):
    glow_x, glow_y, glow_r = width * 0.5, width * 0.62, width * 0.55

    def background(x, y):
        colour = mix(SIDE_TOP, SIDE_BOTTOM, y / height)
        d = ((x - glow_x) ** 2 + (y - glow_y) ** 2) ** 0.5 / glow_r
        if d < 1:
            colour = mix(colour, (96, 165, 250), 0.35 * (1 - d) ** 2)
        # A faint band of light across the lower part.
        band = abs((y - height * 0.78) + (x - width / 2) * 0.5) / (height * 0.08)
        if band < 1:
            colour = mix(colour, (255, 255, 255), 0.06 * (1 - band))
        return colour + (1.0,)

    size = width * 0.74
    shapes = place(BOX_SHAPES, (width - size) / 2, width * 0.2, size)
    return render(width, height, background, shapes, samples=2)


def png(rows):
    height = len(rows)
    width = len(rows[0])
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon_bitmap(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + b"\0" * (mask_row * size)


def write_icon(path):
    images = []
    for size in (16, 24, 32, 48, 256):
        rows = icon_image(size)
        images.append((size, png(rows) if size == 256 else icon_bitmap(rows)))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in images:
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    data += b"".join(image for _, image in images)
    with open(path, "wb") as out:
        out.write(data)


def median_cut(colours, count):
    """Palette of at most `count` colours for a {colour: pixels} table."""
    boxes = [list(colours.items())]
    while len(boxes) < count:
        best = None
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            ranges = [max(c[0][k] for c in box) - min(c[0][k] for c in box) for k in range(3)]
            score = max(ranges) * sum(c[1] for c in box) ** 0.5
            if best is None or score > best[0]:
                best = (score, i, ranges.index(max(ranges)))
        if best is None:
            break
        _, i, channel = best
        box = sorted(boxes.pop(i), key=lambda c: c[0][channel])
        total = sum(c[1] for c in box)
        running = 0
        cut = 1
        for j, c in enumerate(box):
            running += c[1]
            if running >= total / 2:
                cut = max(1, min(len(box) - 1, j + 1))
                break
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        weight = sum(c[1] for c in box)
        palette.append(tuple(int(sum(c[0][k] * c[1] for c in box) / weight + 0.5) for k in range(3)))
    return palette


BI_RLE8 = 1


def rle8(rows):
    """Run-length coded 8-bit rows (bottom row first) as the system draws
    them: a count and a palette index per run, an end-of-line mark after each
    row and an end-of-bitmap mark. The side picture's smooth areas make long
    runs: about a quarter of the plain 8-bit size."""
    data = bytearray()
    for row in rows:
        i = 0
        while i < len(row):
            j = i
            while j < len(row) and row[j] == row[i] and j - i < 255:
                j += 1
            data += bytes((j - i, row[i]))
            i = j
        data += b"\0\0"
    data[-2:] = b"\0\1"
    return bytes(data)


def write_bitmap(path, rows):
    height = len(rows)
    width = len(rows[0])
    colours = {}
    for row in rows:
        for r, g, b, _ in row:
            colours[(r, g, b)] = colours.get((r, g, b), 0) + 1
    palette = median_cut(colours, 256)
    nearest = {}
    for colour in colours:
        nearest[colour] = min(range(len(palette)),
                              key=lambda i: sum((palette[i][k] - colour[k]) ** 2 for k in range(3)))
    pixels = rle8([[nearest[(r, g, b)] for r, g, b, _ in row] for row in reversed(rows)])
    palette_bytes = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, BI_RLE8, len(pixels), 3780, 3780, len(palette), 0)
    offset = 14 + len(info) + len(palette_bytes)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open(path, "wb") as out:
        out.write(header + info + palette_bytes + pixels)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    write_icon(sys.argv[1])
    # The picture column of the dialogs is 92 by 196 dialog units: 138 by
    # 318 pixels with the dialog font at 96 dots per inch.
    write_bitmap(sys.argv[2], side_image(138, 318))


if __name__ == "__main__":
    main()
