#!/bin/sh
# Makes the runtime tests' soundtrack: 2 seconds of a 440 Hz tone, stereo, 44100 Hz, by lame.
set -e
cd "$(dirname "$0")"
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=2:sample_rate=44100" -ac 2 -f wav tone.wav
lame --quiet -b 64 tone.wav short.mp3
rm tone.wav
