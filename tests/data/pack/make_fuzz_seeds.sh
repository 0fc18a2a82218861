#!/bin/sh
# Makes the starting corpus of the pack fuzz target in tests/data/pack/fuzz-seeds/.
# usage: make_fuzz_seeds.sh BIN_DIR   (the folder holding tovexa-pack)
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$here/fuzz-seeds
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out" "$tmp/tree/scripts" "$tmp/tree/textures"
/usr/bin/python3 - "$tmp/tree" <<'PY'
import random, sys
random.seed(5)
root = sys.argv[1]
words = [b"MATERIAL ", b"wood.tex ", b"0.125 ", b"\r\n", b"LIGHT "]
with open(root + "/scripts/script.ini", "wb") as f:
    f.write(b"".join(random.choice(words) for _ in range(600)))
with open(root + "/textures/raw.bin", "wb") as f:
    f.write(bytes(random.randrange(256) for _ in range(300)))
PY
"$1/tovexa-pack" build "$out/built.dat" "$tmp/tree" --store '*.bin' --checkpoint-every 512 >/dev/null
/usr/bin/python3 "$here/make_zip.py" - "$tmp/tree" stream > "$out/descriptors.zip"
# A comment checkpoint with window runs (the decoder gets nonsense history: damage on purpose).
/usr/bin/python3 - "$tmp/tree" "$out/window.zip" <<'PY'
import struct, sys, zipfile
root, target = sys.argv[1:3]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
    z.write(root + "/scripts/script.ini", "SCRIPTS/SCRIPT.INI")
    runs = struct.pack("<HH", 100, 4) + b"WOOD" + struct.pack("<HH", 32766, 4) + b"EDGE"
    record = struct.pack("<IIIHH", 40, 1000, 3 << 16 | 5, 200, len(runs)) + runs
    z.comment = b"ZIZ" + b"scripts\\script.ini\0" + record + b"\xff"
PY
