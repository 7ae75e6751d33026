#!/bin/bash
# Plays levels on the frame clock and keeps a checksum of every frame shown,
# so that two builds' frames can be compared byte for byte (diff the lists):
#   bench/game/level_frame_hashes.sh GAME TREE OUT LEVEL...
# GAME is the game program (build/release/game/krovane), TREE a world written
# by krv_make_demo_data, OUT the folder that receives LEVEL.md5; LEVEL is
# prairie, tunnel, water, chicago or canyon. Each run plays on a fresh copy of
# the tree (the game keeps its options and hall of fame there) and its frames
# are removed once summed. Run it in a network namespace of its own.
set -euo pipefail
game=$(realpath "$1") tree=$(realpath "$2") out=$(realpath "$3")
shift 3
top=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$out"
for level in "$@"; do
  case $level in
    prairie) script=demo-game-input.txt frames=861 ;;
    tunnel) script=demo-tunnel-input.txt frames=1091 ;;
    water) script=demo-water-input.txt frames=1091 ;;
    chicago) script=demo-chicago-input.txt frames=1131 ;;
    canyon) script=demo-canyon-input.txt frames=1091 ;;
    *) echo "unknown level: $level" >&2; exit 2 ;;
  esac
  work=$(mktemp -d)
  cp -a "$tree/." "$work/tree"
  rm -f "$work/tree/junk/hof.dat" "$work/tree/junk/options.dat"
  mkdir "$work/frames"
  (cd "$work/tree/run" && env KROVANE_DISPLAY=0 KROVANE_SWAP_INTERVAL=0 KROVANE_FRAME_CLOCK=50 \
     KROVANE_INPUT_SCRIPT="$top/scripts/$script" KROVANE_MAX_FRAMES=$frames \
     KROVANE_FRAME_DUMP="$work/frames" "$game" >"$work/output.txt" 2>&1) ||
    { echo "$level: the run failed; see $work/output.txt" >&2; exit 1; }
  (cd "$work/frames" && md5sum -- *) >"$out/$level.md5"
  echo "$level: $(wc -l <"$out/$level.md5") frames in $out/$level.md5"
  rm -rf "$work"
done
