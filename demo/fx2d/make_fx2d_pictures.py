#!/usr/bin/python3
"""Draws the pictures of the show's 2D section as PNG sources: make_fx2d_pictures.py OUTDIR.

star.png      256 x 256 colour: a soft five-pointed star on black, for sprites.
rings.png     256 x 256 colour: concentric rainbow rings, the kaleidoscope's texture.
stamp.png     64 x 64 colour: a bright emblem on pure black, a CHROMA stamp for move lists.
glow.png      64 x 64 colour: a soft round glow, an ADD stamp.

Everything is computed, so every build draws the same pictures.
"""
import struct
import sys
import zlib

import numpy as np


def write_png(path, pixels):
    pixels = np.clip(np.rint(pixels), 0, 255).astype(np.uint8)
    height, width = pixels.shape[:2]
    raw = b"".join(b"\x00" + row.tobytes() for row in pixels.reshape(height, -1))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def polar(size):
    y, x = np.mgrid[0:size, 0:size].astype(np.float64)
    x = (x + 0.5) / size * 2 - 1
    y = (y + 0.5) / size * 2 - 1
    return np.hypot(x, y), np.arctan2(y, x)


def star():
    r, a = polar(256)
    edge = 0.55 + 0.3 * np.cos(5 * (a + np.pi / 2))
    inside = np.clip((edge - r) * 12, 0, 1)
    core = np.exp(-(r / 0.35) ** 2)
    rgb = np.stack([255 * inside, 200 * inside + 55 * core, 80 * inside + 175 * core], axis=-1)
    return rgb


def rings():
    r, a = polar(256)
    phase = r * 9 + np.sin(a * 6) * 0.4
    rgb = np.stack([np.sin(phase) * 0.5 + 0.5, np.sin(phase + 2.1) * 0.5 + 0.5,
                    np.sin(phase + 4.2) * 0.5 + 0.5], axis=-1) * 255
    return rgb


def stamp():
    r, a = polar(64)
    ring = (np.abs(r - 0.6) < 0.12) | ((r < 0.3) & (np.cos(4 * a) > 0))
    rgb = np.zeros((64, 64, 3))
    rgb[ring] = (255, 230, 90)
    return rgb


def glow():
    r, _ = polar(64)
    g = np.clip(1 - r, 0, 1) ** 2
    return np.stack([90 * g, 60 * g, 140 * g], axis=-1)


def main():
    out = sys.argv[1]
    for name, pixels in {"star": star(), "rings": rings(), "stamp": stamp(), "glow": glow()}.items():
        write_png(f"{out}/{name}.png", pixels)


if __name__ == "__main__":
    main()
