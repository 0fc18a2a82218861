#!/usr/bin/python3
"""Packs a folder with Python's zipfile, as a second ZIP producer for the pack tests.

usage: make_zip.py OUT DIR MODE
  MODE deflated   every file deflated (level 9), names with "/"
  MODE mixed      ".bin" files stored, the rest deflated
  MODE stream     deflated, written to a non-seekable stream (sizes in data descriptors);
                  OUT "-" writes to standard output
  MODE stream64   as stream, with Zip64 records (8-byte sizes in the data descriptors)
"""
import os
import sys
import zipfile


def members(root):
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            yield path, os.path.relpath(path, root)


def main():
    out, root, mode = sys.argv[1:4]
    target = sys.stdout.buffer if out == "-" else open(out, "wb")
    with zipfile.ZipFile(target, "w") as z:
        for path, arc in members(root):
            method = zipfile.ZIP_STORED if mode == "mixed" and arc.lower().endswith(".bin") else zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                data = f.read()
            info = zipfile.ZipInfo(arc, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            if mode.startswith("stream"):
                with z.open(info, "w", force_zip64=mode == "stream64") as w:  # unknown size up front: a data descriptor follows
                    w.write(data)
            else:
                z.writestr(info, data, compress_type=method, compresslevel=9)


if __name__ == "__main__":
    main()
