#!/usr/bin/python3
"""Writes demo/models/jelly.scene and jelly2.scene: two waves of jelly bodies dropped on a table;
and hall.scene, the crystal hall, where three bodies drop onto a box, a dome and a ghost.

The bodies are icospheres written as raw points and faces, so every point is shared and each
mesh is closed, as a FLEX control mesh must be (the sphere primitive's seam and pole points are
not bit-identical); 42 points each, the smooth surface rounds them. Their heights are staggered
so that, falling at the same speed, they land a beat apart. The camera is rolled half a turn,
so the table is below them on screen. Run it again after changing the shapes:
./demo/models/make_jelly_scene.py
"""
import math
import os

def icosphere(levels):
    t = (1 + math.sqrt(5)) / 2
    pts = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
           (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4),
             (11, 10, 2), (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8),
             (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    unit = lambda p: tuple(c / math.sqrt(sum(x * x for x in p)) for c in p)
    pts = [unit(p) for p in pts]
    for _ in range(levels):
        middles, finer = {}, []
        def middle(a, b):
            key = (min(a, b), max(a, b))
            if key not in middles:
                pts.append(unit(tuple((pts[a][k] + pts[b][k]) / 2 for k in range(3))))
                middles[key] = len(pts) - 1
            return middles[key]
        for a, b, c in faces:
            ab, bc, ca = middle(a, b), middle(b, c), middle(c, a)
            finer += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = finer
    return pts, faces

# name, centre x, y, radii x, y, z, height of the lowest point above the table. A body falls
# about 0.75 units a beat once it has its speed, so heights 0.75 apart land a beat apart.
WAVES = {
    "jelly": {
        "bodies": [
            ("JELLY_A", -4.0, 0.0, 0.75, 0.75, 0.75, 0.9),
            ("JELLY_B", -2.0, 0.2, 0.65, 0.65, 0.9, 1.65),
            ("JELLY_C", 0.0, -0.2, 0.9, 0.9, 0.6, 2.4),
            ("JELLY_D", 2.0, 0.2, 0.7, 0.7, 0.7, 3.15),
            ("JELLY_E", 4.0, 0.0, 0.8, 0.8, 0.65, 3.9),
        ],
        "camera": "camera VIEW 0 -12 2.5 0 0 1.2 180 35",
    },
    "jelly2": {
        "bodies": [
            ("JELLY_F", -3.0, -0.9, 0.7, 0.7, 0.7, 0.9),
            ("JELLY_G", 3.0, 0.9, 0.7, 0.7, 0.7, 0.9),
            ("JELLY_H", 0.0, -0.9, 0.8, 0.8, 0.6, 1.65),
            ("JELLY_I", -1.5, 0.9, 0.6, 0.6, 0.85, 2.4),
            ("JELLY_J", 1.5, 0.9, 0.6, 0.6, 0.85, 2.4),
            ("JELLY_K", 3.0, -0.9, 0.75, 0.75, 0.6, 3.15),
        ],
        "camera": "camera VIEW 7 -9 4.5 0 0 0.8 180 35",
    },
}

def write_scene(name, wave, pts, faces):
    out = ["# Written by make_jelly_scene.py: a table and jelly bodies (closed icospheres of",
           "# 42 points) dropped a beat apart.",
           "frames 0 720", "ambient 0.12 0.1 0.14", "",
           "mesh TABLE", "  origin 0 0 -0.3", "  box 11 4 0.6", ""]
    for body, x, y, rx, ry, rz, low in wave["bodies"]:
        out += body_lines(body, x, y, rx, ry, rz, low, pts, faces)
    out += ["light KEY 4 -6 8 1 0.9 0.8", "light FILL -6 -3 3 0.35 0.45 0.7", wave["camera"], ""]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".scene")
    with open(path, "w") as f:
        f.write("\n".join(out))

def body_lines(body, x, y, rx, ry, rz, low, pts, faces):
    out = ["mesh " + body]
    for px, py, pz in pts:
        u = 0.5 + math.atan2(py, px) / (2 * math.pi)
        v = 0.5 - math.asin(max(-1, min(1, pz))) / math.pi
        out.append("  vertex %.6f %.6f %.6f %.4f %.4f" % (x + px * rx, y + py * ry, low + rz + pz * rz, u, v))
    for a, b, c in faces:
        out.append("  face %d %d %d" % (a, b, c))
    return out + [""]

# The crystal hall: a floor of slabs and a row of pillars (each one object copied by the script's
# COPY), a gem with a toon ring turning over them, a bent serpent, and three targets for the
# bodies: a pedestal they meet by its box (FLEX BBOX), a dome they meet by its surface (VERTEX)
# and a glass ghost they fall through (NONE) onto the floor.
HALL = """frames 0 960
ambient 0.22 0.2 0.26

mesh FLOOR
  origin 0 0 -0.1
  box 4 4 0.2
mesh PILLAR
  origin 0 10 3.5
  box 0.9 0.9 7
mesh PEDESTAL
  origin -4 0 0.6
  box 1.8 1.8 1.2
mesh DOME
  origin 4 0 0
  sphere 1.2 12 8
mesh GHOST
  origin 0 -1 0.8
  box 1.6 1.6 1.6
mesh GEM
  origin 0 3 4.2
  sphere 1.1 8 6
mesh HALO
  origin 0 3 4.2
  torus 1.9 0.22 48 12
mesh SERPENT
  origin 0 6 2
  knot 2 3 1.4 0.5 0.3 200 12
"""

HALL_TAIL = """light KEY 6 -8 10 1 0.85 0.7
light FILL -8 -3 5 0.3 0.45 0.8
light RIM 0 12 7 0.9 0.3 0.8
# Roll 180: the view's up is the scene's +z. The camera sweeps across the hall and in.
camera HALLCAM -10 -13 6 0 1 1.5 180 30
cameranode HALLCAM
  eye 0 -10 -13 6
  eye 320 -3 -12 4
  eye 640 6 -10 3.5
  eye 960 9 -6 5
  target 0 0 1 1.5
  target 480 0 0.5 1.2
  target 960 0 1.5 2.5
"""

def write_hall(pts, faces):
    out = ["# Written by make_jelly_scene.py: the crystal hall.", HALL]
    for body, x, y, low in (("JELLY_P", -4, 0, 3.4), ("JELLY_Q", 4, 0, 2.2), ("JELLY_R", 0, -1, 4.4)):
        out += body_lines(body, x, y, 0.65, 0.65, 0.65, low, pts, faces)
    out.append(HALL_TAIL)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hall.scene")
    with open(path, "w") as f:
        f.write("\n".join(out))

def main():
    pts, faces = icosphere(1)
    for name, wave in WAVES.items():
        write_scene(name, wave, pts, faces)
    write_hall(pts, faces)

if __name__ == "__main__":
    main()
