#!/usr/bin/python3
"""Writes the starting corpora of the 3D fuzz targets into tests/data/fuzz-seeds/<target>/.

usage: make_seeds.py   (run from anywhere; the scene and timeline seeds come from demo/)
"""
import os
import random
import re
import struct

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.normpath(os.path.join(here, "..", "..", ".."))
random.seed(11)


def put(target, name, data):
    folder = os.path.join(here, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.replace("\r\n", "\n").replace("\n", "\r\n").encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# Scene scripts: the sample show's scene sections (terrains cut to the 64-sample edges the target
# keeps to) and a few hand-made lines for the keys the show does not use.
for name in ["30-scenes.ini", "40-shadows.ini", "50-jelly.ini", "60-landscape.ini"]:
    with open(os.path.join(root, "demo", "script", name)) as f:
        text = f.read()
    text = re.sub(r"PARAM = (\w+), 256, 256", r"PARAM = \1, 32, 16", text)
    put("scene3d_sections", name, text)
put("scene3d_sections", "keys.ini",
    "[3DS]\nSCENENAME = ONE.3DS\nAMBIENT = 0.5, 0.5, 0.5\nFOG = 1, 2, 3, 4, 5, 6\nSHADOW = 1\n"
    "ADDSHADOW = 1\nSHADOWSTRENGTH = 0.7\nMORPH = 100, 2, 2, 2\n"
    "[OBJS]\nCURRENTOBJ = BALL\nSHADOW = 1\nFLEX = 2000, 4, 0.6, 1, 1, 0, 0, -0.5, 0.06, 1, 3\n"
    "CURRENTOBJ = JELLY\nFLEX = 2000, 4, 0.9, 1, 1, 0, 0, -0.25, 0.08, 1, 5\nBUMPMAP = STONE\n"
    "[LIGHTS]\nCURRENTLIGHT = LAMP\nPULSATE = 0.1, 0, 0.25\nTEXTUREMAP = PIC_FLARE, PIC_FLARE\nSIZE = 0.1\n"
    "[LODTERRAIN]\nPARAM = HILLS, 16, 8, 1, 0.5, 0.8, 0.3, 0.6, 2, 1, 40, 40, 5, 2, REPLACE\n"
    "PARAM = ROCKY, 8, 8, 1, 0, 0, 0, 0, 9, STONE, 10, 10, 2, 1, MODELS\\ROCKS.3DS\n"
    "[3DS]\nSCENENAME = TWO.3DS\nLODTERRAIN = HILLS\n"
    "PARSYS = E, PIC_FLARE, ?, ?, ?, 0, 0, 0, 0, 0, -0.05, 0, 0, 0.003, 30, 40, 30, 0.14, 0.15, 0.04, 0, 1\n")

# Timelines: the sample show's, one file per part, each with the header.
timeline = os.path.join(root, "demo", "timeline")
with open(os.path.join(timeline, "00-header.txt")) as f:
    header = f.read()
for name in sorted(os.listdir(timeline)):
    if name[0].isdigit() and name.endswith(".txt") and name != "00-header.txt":
        with open(os.path.join(timeline, name)) as f:
            put("sequence_check", name, header + f.read())

# FLEX: each shape with plain values, then a few random ones.
plain = bytes([96] * 11)  # every value at its typical size
for shape in range(5):
    put("flex_sim", "shape%d" % shape, bytes([shape, 12, 20, 3]) + plain + bytes([0x21, 0, 0, 32, 3, 3, 3]))
for k in range(6):
    put("flex_sim", "random%d" % k, bytes(random.randrange(256) for _ in range(80)))

# Terrain: sizes, scatter settings and views, with random heights.
for k, (w, h) in enumerate([(6, 6), (5, 3), (1, 6), (4, 4)]):
    head = bytes([w, h, 2, 150, 150, 150, 2, 1, 1, 5, 1, 150, 150, 120, 0])
    put("terrain_mesh", "terrain%d" % k, head + bytes(random.randrange(256) for _ in range(200)))

# Distortions: each style on a small object with stored frames.
for style in range(3):
    body = bytes([8]) + bytes(random.randrange(240) for _ in range(48)) + bytes([124, 124, 124, 1, 0, 4])
    body += bytes(random.randrange(20) for _ in range(12)) + bytes([0, 140, 130, 120, 130, 124, 110, style])
    put("distort", "style%d" % style, body)
