#!/bin/sh
# Makes the seed inputs of fuzz_sound_bank and fuzz_cd_track: small WAV
# files from sox, and banks packed from them (a directory of 32-bit offsets,
# then each sound's 14-byte name field and WAVE image).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bank="$here/corpus/sound_bank"
cd_dir="$here/corpus/cd_track"
mkdir -p "$bank" "$cd_dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 8000 -b 16 -c 1 "$tmp/a.wav" synth 0.01 sine 440
sox -n -r 11025 -b 8 -c 2 "$tmp/b.wav" synth 0.01 sine 660
sox -n -r 22050 -b 16 -c 2 "$tmp/c.wav" synth 0.005 square 300
cp "$tmp/a.wav" "$cd_dir/mono16.wav"
cp "$tmp/b.wav" "$cd_dir/stereo8.wav"
cp "$tmp/c.wav" "$cd_dir/stereo16.wav"
python3 - "$tmp" "$bank" <<'PY'
import struct, sys
tmp, out = sys.argv[1], sys.argv[2]
def bank(sounds):
    n = len(sounds)
    at = 4 * n
    offs, body = [], b""
    for name, wav in sounds:
        offs.append(at)
        field = name.encode().ljust(14, b"\0")
        body += field + wav
        at += len(field) + len(wav)
    return b"".join(struct.pack("<I", o) for o in offs) + body
w = {k: open(f"{tmp}/{k}.wav", "rb").read() for k in "abc"}
open(f"{out}/one.s97", "wb").write(bank([("TONE.WAV", w["a"])]))
open(f"{out}/three.s97", "wb").write(bank([("MGUN02.WAV", w["a"]), ("B.WAV", w["b"]), ("SQUARE.WAV", w["c"])]))
# a format tag across the first two 1024-byte blocks
pad = b"JUNK" + struct.pack("<I", 1002) + b"\0" * 1002
split = w["a"][:12] + pad + w["a"][12:]
open(f"{out}/split.s97", "wb").write(bank([("SPLIT.WAV", split)]))
PY
