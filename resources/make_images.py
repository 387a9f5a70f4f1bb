#!/usr/bin/env python3
"""Draws the Windows program's pictures: the icon group and the splash bitmap.

    python3 resources/make_images.py      # rewrites harrowmere.ico and splash.bmp

Both files are committed; run this only to change the pictures. Standard
library only, and deterministic: the same script always writes the same bytes.

- harrowmere.ico: eight square images, 128, 96, 72, 64, 48, 32, 24 and 16 px,
  32-bit BGRA with an AND mask (icon group 161).
- splash.bmp: 500 x 300 px, 8 bits per pixel with a 256-colour palette
  (bitmap 159), a twilight over a mountain lake with the product name.
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

ICON_SIZES = (128, 96, 72, 64, 48, 32, 24, 16)
ICON_SUPERSAMPLE = 4  # samples per pixel side, for smooth edges
SPLASH_WIDTH, SPLASH_HEIGHT = 500, 300
PALETTE_SIZE = 256
HORIZON = 188  # splash row where the lake begins

# ---------------------------------------------------------------- shared art


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def ramp(stops, t):
    """Colour at t along (position, colour) stops sorted by position."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0))
    return stops[-1][1]


SKY = (
    (0.00, (10, 13, 40)),
    (0.45, (46, 38, 92)),
    (0.80, (150, 86, 110)),
    (1.00, (236, 150, 92)),
)
MOON = (246, 238, 208)
FAR_RIDGE = (66, 52, 98)
NEAR_RIDGE = (24, 20, 44)
TITLE = (244, 230, 196)


def far_ridge(x):
    """Height of the far mountains above the horizon, x in [0, 1]."""
    return (
        0.20
        + 0.09 * math.sin(x * 7.1 + 0.4)
        + 0.05 * math.sin(x * 17.3 + 1.9)
        + 0.025 * math.sin(x * 41.0)
    )


def near_ridge(x):
    return 0.07 + 0.04 * math.sin(x * 5.3 + 2.2) + 0.02 * math.sin(x * 23.0 + 0.7)


# ---------------------------------------------------------------- the icon


def icon_sample(u, v):
    """RGBA (0..255, alpha 0..1) of the icon at u, v in [0, 1), v downwards."""
    # Rounded square tile.
    r = 0.17
    dx = max(abs(u - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(v - 0.5) - (0.5 - r), 0.0)
    if dx * dx + dy * dy > r * r or not (0 <= u < 1 and 0 <= v < 1):
        return (0, 0, 0, 0.0)
    horizon = 0.66
    if v < horizon:
        colour = ramp(SKY, v / horizon)
        md = math.hypot(u - 0.64, v - 0.28)
        if md < 0.15:
            colour = MOON
        elif md < 0.22:
            colour = mix(colour, MOON, (0.22 - md) / 0.07 * 0.35)
        if horizon - v < 0.30 * far_ridge(u * 0.6 + 0.1) / 0.2 * 0.9:
            colour = FAR_RIDGE
        if horizon - v < 0.10 + 0.06 * math.sin(u * 6.0 + 2.0):
            colour = NEAR_RIDGE
    else:
        depth = (v - horizon) / (1 - horizon)
        colour = mix(ramp(SKY, 1 - depth * 0.5), (20, 24, 60), 0.55 + 0.35 * depth)
        if abs(u - 0.64) < 0.07 * (1 - depth * 0.6) and int(v * 40) % 2 == 0:
            colour = mix(colour, MOON, 0.6)
    return (colour[0], colour[1], colour[2], 1.0)


def icon_image(size):
    """BGRA rows, top row first, and the alpha of each pixel."""
    n = ICON_SUPERSAMPLE
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = icon_sample((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3] > 0:
                rgb = [c / acc[3] for c in acc[:3]]
            else:
                rgb = [0, 0, 0]
            row.append(tuple(int(round(c)) for c in (rgb[2], rgb[1], rgb[0])) + (int(round(alpha * 255)),))
        rows.append(row)
    return rows


def icon_entry(size):
    """One icon image: BITMAPINFOHEADER, BGRA bottom-up, then the AND mask."""
    rows = icon_image(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(c for px in row for c in px) for row in reversed(rows))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, px in enumerate(row):
            if px[3] == 0:  # fully transparent: set for systems that ignore alpha
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + pixels + bytes(mask)


def write_icon(path):
    images = [icon_entry(s) for s in ICON_SIZES]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in zip(ICON_SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


# ---------------------------------------------------------------- the splash

# 5 x 7 block letters for the title, one string per row.
GLYPHS = {
    "H": ("X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"),
    "A": (".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"),
    "R": ("XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"),
    "O": (".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."),
    "W": ("X...X", "X...X", "X...X", "X.X.X", "X.X.X", "XX.XX", "X...X"),
    "M": ("X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"),
    "E": ("XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"),
}
TITLE_TEXT = "HARROWMERE"
TITLE_SCALE = 4
TITLE_TOP = 222


def title_mask():
    """Set of (x, y) pixels covered by the title, centred."""
    advance = 6 * TITLE_SCALE
    width = advance * len(TITLE_TEXT) - TITLE_SCALE
    left = (SPLASH_WIDTH - width) // 2
    cells = set()
    for i, ch in enumerate(TITLE_TEXT):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, cell in enumerate(line):
                if cell == "X":
                    for sy in range(TITLE_SCALE):
                        for sx in range(TITLE_SCALE):
                            cells.add((left + i * advance + gx * TITLE_SCALE + sx,
                                       TITLE_TOP + gy * TITLE_SCALE + sy))
    return cells


def stars():
    """Deterministic star field: a small linear congruential generator."""
    seed = 20240611
    out = {}
    for _ in range(140):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = seed % SPLASH_WIDTH
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        y = seed % 120
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        out[(x, y)] = 0.35 + (seed % 100) / 160.0
    return out


MOON_X, MOON_Y, MOON_R = 372, 66, 26


def sky_pixel(x, y, star_field):
    colour = ramp(SKY, y / HORIZON)
    d = math.hypot(x - MOON_X, y - MOON_Y)
    if d < MOON_R:
        shade = 1 - 0.08 * math.hypot(x - MOON_X + 8, y - MOON_Y + 6) / MOON_R
        return mix((150, 140, 130), MOON, shade)
    if d < MOON_R * 3:
        colour = mix(colour, MOON, 0.28 * ((MOON_R * 3 - d) / (MOON_R * 2)) ** 2)
    if (x, y) in star_field:
        colour = mix(colour, (255, 250, 235), star_field[(x, y)])
    return colour


def splash_rgb():
    star_field = stars()
    title = title_mask()
    shadow = {(x + 2, y + 2) for x, y in title}
    pixels = []
    for y in range(SPLASH_HEIGHT):
        for x in range(SPLASH_WIDTH):
            u = x / SPLASH_WIDTH
            if y < HORIZON:
                colour = sky_pixel(x, y, star_field)
                if HORIZON - y < far_ridge(u) * HORIZON * 0.55:
                    haze = (HORIZON - y) / (HORIZON * 0.3)
                    colour = mix((92, 70, 112), FAR_RIDGE, haze)
                if HORIZON - y < near_ridge(u) * HORIZON * 0.55:
                    colour = NEAR_RIDGE
            else:
                # The lake mirrors the sky and the ridges, darker with depth
                # and broken by ripples.
                depth = y - HORIZON
                ripple = int(3 * math.sin(depth * 0.9 + x * 0.045) * min(1, depth / 20))
                my = max(0, HORIZON - 1 - (depth + ripple))
                mx = min(SPLASH_WIDTH - 1, max(0, x + ripple))
                colour = sky_pixel(mx, my, {})
                mu = mx / SPLASH_WIDTH
                if HORIZON - my < far_ridge(mu) * HORIZON * 0.55:
                    colour = FAR_RIDGE
                if HORIZON - my < near_ridge(mu) * HORIZON * 0.55:
                    colour = NEAR_RIDGE
                colour = mix(colour, (8, 10, 30), 0.35 + 0.5 * depth / (SPLASH_HEIGHT - HORIZON))
                if (depth // 3) % 4 == 0 and abs(x - MOON_X) < 30 - depth * 0.15:
                    colour = mix(colour, MOON, 0.35)
            if (x, y) in title:
                colour = TITLE
            elif (x, y) in shadow:
                colour = mix(colour, (0, 0, 0), 0.6)
            pixels.append(tuple(int(round(c)) for c in colour))
    return pixels


def median_cut(colours, count):
    """Palette of at most `count` colours for the {colour: weight} table."""
    boxes = [list(colours.items())]
    while len(boxes) < count:
        # Split the box with the widest channel range, weighted by pixels.
        best, best_score = None, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            spread = max(max(c[0][k] for c in box) - min(c[0][k] for c in box) for k in range(3))
            score = spread * sum(w for _, w in box) ** 0.5
            if score > best_score:
                best, best_score = i, score
        if best is None:
            break
        box = boxes.pop(best)
        channel = max(range(3), key=lambda k: max(c[0][k] for c in box) - min(c[0][k] for c in box))
        box.sort(key=lambda c: (c[0][channel], c[0]))
        total = sum(w for _, w in box)
        running, cut = 0, 1
        for i, (_, w) in enumerate(box):
            running += w
            if running * 2 >= total:
                cut = max(1, min(len(box) - 1, i + 1))
                break
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(w for _, w in box)
        palette.append(tuple(int(round(sum(c[k] * w for c, w in box) / total)) for k in range(3)))
    return sorted(set(palette))


def write_splash(path):
    pixels = splash_rgb()
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    palette = median_cut(counts, PALETTE_SIZE)
    nearest = {}
    for colour in counts:
        nearest[colour] = min(
            range(len(palette)),
            key=lambda i: sum((palette[i][k] - colour[k]) ** 2 for k in range(3)),
        )
    palette += [(0, 0, 0)] * (PALETTE_SIZE - len(palette))
    stride = (SPLASH_WIDTH + 3) // 4 * 4
    image = bytearray()
    for y in reversed(range(SPLASH_HEIGHT)):
        row = bytes(nearest[pixels[y * SPLASH_WIDTH + x]] for x in range(SPLASH_WIDTH))
        image += row + bytes(stride - SPLASH_WIDTH)
    colour_table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(colour_table)
    info = struct.pack("<IiiHHIIiiII", 40, SPLASH_WIDTH, SPLASH_HEIGHT, 1, 8, 0, len(image),
                       2835, 2835, PALETTE_SIZE, 0)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(file_header + info + colour_table + image)


if __name__ == "__main__":
    write_icon(os.path.join(HERE, "harrowmere.ico"))
    write_splash(os.path.join(HERE, "splash.bmp"))
