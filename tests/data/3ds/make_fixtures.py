#!/usr/bin/python3
"""Writes the 3DS fixtures of the reader tests with Debian's assimp (package assimp-utils).

The sources are written here as OBJ and glTF and turned into 3DS by `assimp export`, so the
fixtures come from an outside producer: meshes split per material, mapping coordinates, local
axes and keyframer node headers with real parent indices.  Run from this folder:
    /usr/bin/python3 make_fixtures.py
"""
import base64
import json
import math
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

CUBE_OBJ = """mtllib cube.mtl
o Cube
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vt 0.25 0.75
usemtl red
f 1/1 4/4 3/3 2/2
f 5/1 6/2 7/3 8/5
usemtl blue
f 1/1 2/2 6/3 5/4
f 2/1 3/2 7/3 6/4
f 3/1 4/2 8/3 7/4
f 4/1 1/2 5/3 8/4
"""

CUBE_MTL = """newmtl red
Kd 1 0 0
newmtl blue
Kd 0 0 1
"""


def gltf_hierarchy():
    """Three nested nodes (BASE > ARM > HAND) plus a sibling (LAMPPOST), each with a small mesh."""
    pos = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]
    uv = [(0, 0), (1, 0), (0, 1), (0.5, 0.5)]
    idx = [0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3]
    data = b"".join(struct.pack("<3f", *p) for p in pos)
    data += b"".join(struct.pack("<2f", *t) for t in uv)
    data += b"".join(struct.pack("<H", i) for i in idx)
    uri = "data:application/octet-stream;base64," + base64.b64encode(data).decode()
    half = math.sqrt(0.5)
    doc = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0, 3]}],
        "nodes": [
            {"name": "BASE", "mesh": 0, "translation": [0, 0, 0], "children": [1]},
            {"name": "ARM", "mesh": 0, "translation": [2, 0, 0], "rotation": [0, 0, half, half],
             "children": [2]},
            {"name": "HAND", "mesh": 0, "translation": [0, 3, 0], "scale": [0.5, 0.5, 0.5]},
            {"name": "LAMPPOST", "mesh": 0, "translation": [-4, 0, 0]},
        ],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "indices": 2}]}],
        "buffers": [{"byteLength": len(data), "uri": uri}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": 48},
            {"buffer": 0, "byteOffset": 48, "byteLength": 32},
            {"buffer": 0, "byteOffset": 80, "byteLength": 24},
        ],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
             "min": [0, 0, 0], "max": [1, 1, 1]},
            {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC2"},
            {"bufferView": 2, "componentType": 5123, "count": 12, "type": "SCALAR"},
        ],
    }
    return json.dumps(doc, indent=1)


def export(src_dir, name, out_name):
    subprocess.run(["assimp", "export", os.path.join(src_dir, name), os.path.join(HERE, out_name)],
                   check=True, stdout=subprocess.DEVNULL)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "cube.obj"), "w") as f:
            f.write(CUBE_OBJ)
        with open(os.path.join(tmp, "cube.mtl"), "w") as f:
            f.write(CUBE_MTL)
        with open(os.path.join(tmp, "hierarchy.gltf"), "w") as f:
            f.write(gltf_hierarchy())
        export(tmp, "cube.obj", "assimp_cube.3ds")
        export(tmp, "hierarchy.gltf", "assimp_hierarchy.3ds")


if __name__ == "__main__":
    main()
