#!/usr/bin/python3
"""Draws the sample show's pictures as PNG sources: make_pictures.py OUTDIR.

Everything is procedural and seeded, so every build draws the same pictures. The build encodes
each PNG into the show's wavelet format with tovexa-img.
"""
import struct
import sys
import zlib

import numpy as np

RNG = np.random.default_rng(343)


def write_png(path, pixels):
    """Writes an 8-bit grey (H x W) or RGB (H x W x 3) array."""
    pixels = np.clip(np.rint(pixels), 0, 255).astype(np.uint8)
    height, width = pixels.shape[:2]
    colour = pixels.ndim == 3
    rows = pixels.reshape(height, -1)
    raw = b"".join(b"\x00" + row.tobytes() for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2 if colour else 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def grid(width, height):
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    return x / width, y / height


def value_noise(width, height, cells, wrap=True):
    """Smooth noise from a random lattice of cells x cells, tiling when wrap is set."""
    lattice = RNG.random((cells + 1, cells + 1))
    if wrap:
        lattice[-1, :] = lattice[0, :]
        lattice[:, -1] = lattice[:, 0]
    u, v = grid(width, height)
    fx, fy = u * cells, v * cells
    ix, iy = fx.astype(int), fy.astype(int)
    tx, ty = fx - ix, fy - iy
    sx, sy = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    a = lattice[iy, ix] * (1 - sx) + lattice[iy, ix + 1] * sx
    b = lattice[iy + 1, ix] * (1 - sx) + lattice[iy + 1, ix + 1] * sx
    return a * (1 - sy) + b * sy


def fbm(width, height, octaves, base=4):
    total = np.zeros((height, width))
    amplitude, weight = 1.0, 0.0
    for o in range(octaves):
        total += amplitude * value_noise(width, height, base << o)
        weight += amplitude
        amplitude *= 0.5
    return total / weight


def blend(colours, t):
    """Maps t in 0..1 through a list of (position, (r, g, b)) stops."""
    t = np.clip(t, 0, 1)
    out = np.zeros(t.shape + (3,))
    for (p0, c0), (p1, c1) in zip(colours, colours[1:]):
        inside = (t >= p0) & (t <= p1)
        k = ((t - p0) / max(p1 - p0, 1e-9))[..., None]
        out[inside] = (np.array(c0) * (1 - k) + np.array(c1) * k)[inside]
    return out


def nebula():
    n = fbm(512, 512, 6, 3)
    clouds = blend([(0, (2, 2, 12)), (0.45, (20, 10, 60)), (0.6, (140, 40, 120)), (0.75, (250, 160, 90)),
                    (1, (255, 250, 230))], (n - 0.25) * 1.6)
    stars = RNG.random((512, 512)) > 0.997
    clouds[stars] = 255
    return clouds


def metal():
    x, y = grid(256, 256)
    streaks = value_noise(256, 256, 64)[:, :1] * 0.5 + value_noise(256, 256, 8) * 0.5
    base = 120 + 60 * streaks + 25 * np.sin(2 * np.pi * x)
    out = np.repeat(base[..., None], 3, axis=2) * np.array([0.95, 0.98, 1.05])
    for cx in (0.125, 0.875):
        for cy in (0.125, 0.875):
            r = np.hypot(x - cx, y - cy)
            rivet = np.clip(1 - r / 0.04, 0, 1)
            out += (rivet * 90)[..., None] * (1 - 2 * (y - cy)[..., None] / 0.04).clip(-1, 1)
    return out


def tiles():
    x, y = grid(256, 256)
    cell = ((x * 4).astype(int) + (y * 4).astype(int)) % 2
    grout = (np.minimum((x * 4) % 1, (y * 4) % 1) < 0.04)
    dirt = fbm(256, 256, 5, 4)
    out = np.where(cell[..., None] == 1, np.array([200, 190, 170]), np.array([60, 70, 90])) * (0.75 + 0.5 * dirt)[
        ..., None]
    out[grout] = 35
    return out


def flare():
    x, y = grid(128, 128)
    dx, dy = x - 0.5 + 0.5 / 128, y - 0.5 + 0.5 / 128
    r = np.hypot(dx, dy)
    angle = np.arctan2(dy, dx)
    glow = np.exp(-r * r / 0.012) + 0.35 * np.exp(-r / 0.12) * (0.5 + 0.5 * np.cos(angle * 8)) ** 8
    return np.clip(glow, 0, 1) * 255


# A 5 x 7 pixel font for the few letters the logo needs.
FONT = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
}


def soften(a, passes):
    for _ in range(passes):
        a = (a + np.roll(a, 1, 0) + np.roll(a, -1, 0) + np.roll(a, 1, 1) + np.roll(a, -1, 1)) / 5
    return a


def logo():
    """The title lettering in colour and its mask."""
    width, height, scale = 512, 128, 12
    mask = np.zeros((height, width))
    text = "TOVEXA"
    left = (width - len(text) * 6 * scale) // 2
    top = (height - 7 * scale) // 2
    for i, ch in enumerate(text):
        for row, line in enumerate(FONT[ch]):
            for col, bit in enumerate(line):
                if bit == "#":
                    x0 = left + (i * 6 + col) * scale
                    y0 = top + row * scale
                    mask[y0:y0 + scale, x0:x0 + scale] = 1
    mask = soften(mask, 3)
    x, y = grid(width, height)
    colour = blend([(0, (255, 240, 120)), (0.5, (255, 120, 30)), (1, (160, 20, 60))], y)
    colour *= (0.8 + 0.2 * np.sin(x * 40))[..., None]
    return colour, mask * 255


def particle():
    x, y = grid(64, 64)
    r = np.hypot(x - 0.5 + 1 / 128, y - 0.5 + 1 / 128)
    mask = np.clip(1 - r / 0.5, 0, 1) ** 2 * 255
    colour = np.zeros((64, 64, 3)) + np.array([255, 200, 120])
    colour *= np.clip(1.2 - r, 0, 1)[..., None]
    return colour, mask


def bumps():
    return fbm(256, 256, 6, 4) * 255


def landscape():
    """A photograph-like scene: sky, sun, ridges of mountains and a meadow."""
    width = height = 512
    x, y = grid(width, height)
    sky = blend([(0, (40, 80, 170)), (0.6, (150, 190, 230)), (1, (240, 220, 200))], y / 0.55)
    sun = np.exp(-((x - 0.72) ** 2 + (y - 0.22) ** 2) / 0.002)[..., None] * np.array([255, 230, 160])
    out = sky + sun
    for k, (level, colour) in enumerate([(0.42, (90, 100, 130)), (0.52, (60, 80, 70)), (0.64, (40, 70, 35))]):
        ridge = level + 0.12 * (fbm(width, 1, 6, 3 + k)[0] - 0.5) * 2
        below = y > ridge[None, :]
        texture = fbm(width, height, 6, 8 << k)
        shade = np.array(colour) * (0.7 + 0.6 * texture)[..., None]
        out[below] = shade[below]
    grass = RNG.random((height, width)) * 30
    out[y > 0.64] += grass[y > 0.64][..., None] * np.array([0.3, 0.8, 0.2])
    return out


def sky():
    """A dusk sky for the landscapes: deep blue above, a warm glow and thin clouds at the horizon
    (the bottom edge), seen behind the terrain."""
    width, height = 512, 256
    x, y = grid(width, height)
    out = blend([(0, (18, 30, 80)), (0.45, (60, 90, 170)), (0.75, (220, 140, 120)), (1, (255, 200, 130))], y)
    clouds = fbm(width, height, 6, 4)
    bands = np.clip((clouds - 0.45) * 3, 0, 1) * np.clip(1.2 - np.abs(y - 0.62) * 3, 0, 1)
    out = out * (1 - 0.55 * bands[..., None]) + (bands * 0.55)[..., None] * np.array([255, 190, 170])
    sun = np.exp(-((x - 0.3) ** 2 * 4 + (y - 0.93) ** 2 * 20) / 0.01)[..., None] * np.array([255, 220, 150])
    return out + sun


def streaks():
    """The flares' streaks: six thin rays from a bright core, fading out."""
    x, y = grid(128, 128)
    dx, dy = x - 0.5 + 0.5 / 128, y - 0.5 + 0.5 / 128
    r = np.hypot(dx, dy)
    angle = np.arctan2(dy, dx)
    rays = np.abs(np.cos(angle * 3)) ** 60 * np.clip(1 - r / 0.5, 0, 1) ** 1.5
    core = np.exp(-r * r / 0.002)
    return np.clip(rays + core, 0, 1) * 255


def main():
    out = sys.argv[1]
    pictures = {
        "nebula": nebula(),
        "metal": metal(),
        "tiles": tiles(),
        "flare": flare(),
        "bumps": bumps(),
        "landscape": landscape(),
    }
    pictures["logo"], pictures["logo_mask"] = logo()
    pictures["particle"], pictures["particle_mask"] = particle()
    pictures["sky"] = sky()
    pictures["streaks"] = streaks()
    for name, pixels in pictures.items():
        write_png(f"{out}/{name}.png", pixels)


if __name__ == "__main__":
    main()
