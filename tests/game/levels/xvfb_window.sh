#!/usr/bin/env bash
# One window from the main menu through a level and back, on Xvfb: the
# options ask for the SCREEN mode 800 x 600, the game's input script goes
# from the main menu to Prairie's mission intro (which waits for fire), and
# xdotool sends Escape there for the main menu over the level. The frame
# dump tells which screen the board shows (its pictures' size: 640 x 480 in
# the menus, 800 x 600 in the level). The test checks with xwininfo that the
# window keeps its id, size and place through the three; that a grab of the
# window (ImageMagick's import) during the level is the level's frame
# scaled to fill the 4:3 window (no border but for the aspect's bars: none
# here); and that a window resized by hand shows the picture scaled to its
# new size, with black bars beside a picture narrower than the window.
# Skipped (status 77) where Xvfb, xdotool, xwininfo or ImageMagick is
# missing, unless CI is set: then that is a failure. With XVFB_WINDOW_KEEP
# naming a folder, each grab and the picture it is compared with are kept
# there for a person to look at.
#   xvfb_window.sh GAME DEMO_DATA_WRITER
set -uo pipefail
game=$(realpath "$1")
writer=$(realpath "$2")
test_name=xvfb_window
fail() {
  echo "xvfb_window: $*"
  echo "--- game output (end)"; tail -n 30 "$work/out.txt" 2>/dev/null
  echo "--- game errors (end)"; grep -v '^ALSA' "$work/err.txt" 2>/dev/null | tail -n 30
  exit 1
}
. "$(dirname "$0")/../../support/xvfb_common.sh"
need Xvfb
need xdotool
need xwininfo
need convert
need import
need compare

"$writer" "$work/data" >/dev/null || fail "the demo data could not be written"

# The options as the game writes them, with the SCREEN mode (byte 178) set
# to 2, 800 x 600: a first headless run of a few frames saves them.
(cd "$work/data/run" && env KROVANE_DISPLAY=0 KROVANE_MAX_FRAMES=20 "$game") >/dev/null 2>&1 \
  || fail "the headless run that writes the options failed"
opts="$work/data/junk/options.dat"
[ -s "$opts" ] || fail "no options file was written"
printf '\002' | dd of="$opts" bs=1 seek=178 conv=notrunc status=none

start_xvfb
# The main menu, SINGLE GAME, the difficulty (medium), Prairie, the start
# screen; then the mission intro waits for fire. Frames are counted on the
# game's clock, so the script is the same on a busy machine.
cat >"$work/input.txt" <<'EOF'
30 focus in
40 move 320 240
120 key down Return
122 key up Return
150 key down Return
152 key up Return
200 key down Return
202 key up Return
230 key down Return
232 key up Return
EOF
mkdir -p "$work/frames"
(cd "$work/data/run" && exec env KROVANE_FRAME_CLOCK=50 KROVANE_MAX_FRAMES=20000 \
   KROVANE_INPUT_SCRIPT="$work/input.txt" KROVANE_FRAME_DUMP="$work/frames" "$game") \
  >"$work/out.txt" 2>"$work/err.txt" &
app_pid=$!

# The size of a dumped PNG, "WxH", from its header.
png_size() {
  local hex
  hex=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
  echo "$((16#${hex:0:8}))x$((16#${hex:8:8}))"
}
# Waits for the board to show a picture of a size, then for `settle` more
# frames; keeps only the newest dumped frames (a frame a file).
wait_for_size() {
  local want=$1 settle=$2 seen=0 first=
  while :; do
    kill -0 "$app_pid" 2>/dev/null || fail "the game ended waiting for a $want picture"
    sleep 0.1
    local list
    list=$(ls "$work/frames" | grep '^glide_board0_frame' | sort)
    [ -n "$list" ] || continue
    # Every frame but the last two is written whole.
    local whole
    whole=$(echo "$list" | head -n -1 | tail -1)
    [ -n "$whole" ] && png_whole "$work/frames/$whole" || continue
    local number=${whole//[!0-9]/}
    number=$((10#$number))
    if [ "$(png_size "$work/frames/$whole")" = "$want" ]; then
      [ -n "$first" ] || first=$number
      [ $((number - first)) -ge "$settle" ] && return 0
    else
      first=
    fi
    # Older frames are not needed.
    echo "$list" | head -n -3 | (cd "$work/frames" && xargs -r rm -f)
  done
}
# The window's id, place and size: "ID X Y W H".
geometry() {
  local info
  info=$(xwininfo -id "$win") || fail "xwininfo cannot read window $win"
  local x y w h
  x=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
  w=$(echo "$info" | sed -n 's/.*Width: *//p')
  h=$(echo "$info" | sed -n 's/.*Height: *//p')
  echo "$win $x $y $w $h"
}
# How far a grab of the window lies from a dumped frame scaled to SIZE and
# centred on a black canvas of the window's size (ImageMagick's normalised
# root mean square error, 0 for the same picture). Both are compared at a
# quarter of the window's size: the layout counts (a border, a picture
# drawn at another place or size), not how the two scalers filter.
grab_error() {
  local size=$1 canvas=$2
  import -window "$win" "$work/grab.png" 2>/dev/null || fail "the window could not be grabbed"
  # The newest frame written whole, the nearest to the grab.
  local frame
  frame="$work/frames/$(ls "$work/frames" | grep '^glide_board0_frame' | sort | tail -2 | head -1)"
  convert "$frame" -resize "$size!" -background black -gravity center -extent "$canvas" "$work/want.png" \
    || fail "the frame could not be scaled"
  if [ -n "${XVFB_WINDOW_KEEP:-}" ]; then
    cp "$work/grab.png" "$XVFB_WINDOW_KEEP/grab-$canvas.png"
    cp "$work/want.png" "$XVFB_WINDOW_KEEP/want-$canvas.png"
  fi
  convert "$work/grab.png" -resize 25% "$work/grab-small.png" &&
    convert "$work/want.png" -resize 25% "$work/want-small.png" || fail "the grab could not be scaled"
  compare -metric RMSE "$work/grab-small.png" "$work/want-small.png" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'
}
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# The main menu: the board at 640 x 480, in a window of that size.
wait_for_size 640x480 40
find_board_window
menu=$(geometry)
echo "xvfb_window: main menu: window $menu"
set -- $menu
[ "$4x$5" = 640x480 ] || fail "the menu's window is $4x$5, not 640x480"

# The level's intro at 800 x 600, once its text is written out (10 s on
# the game's clock): the same window, filled by the level.
wait_for_size 800x600 200
level=$(geometry)
echo "xvfb_window: level: window $level"
[ "$level" = "$menu" ] || fail "the window changed from the menu ($menu) to the level ($level)"
[ "$(xdotool search --onlyvisible --name 'Krovane' | wc -l)" = 1 ] || fail "more than one window is shown"
# The level moves (its units, a flickering field): the best of three grabs.
err=1
for _ in 1 2 3; do
  e=$(grab_error 640x480 640x480)
  [ -n "$e" ] && below "$e" "$err" && err=$e
done
echo "xvfb_window: the level's grab against its frame scaled to the window: $err"
[ -n "$err" ] && below "$err" 0.12 || fail "the window does not show the level's frame filling it (error $err)"
[ "$(png_size "$work/grab.png")" = 640x480 ] || fail "the grab is $(png_size "$work/grab.png")"

# Escape: the main menu over the level, back at 640 x 480, in the same window.
xdotool windowfocus --sync "$win" || fail "cannot focus the game window"
xdotool key Escape
wait_for_size 640x480 20
back=$(geometry)
echo "xvfb_window: back in the menu: window $back"
[ "$back" = "$menu" ] || fail "the window changed from the level ($level) to the menu ($back)"

# Resized by hand to 800 x 600, the menu fills it; at 800 x 480 it is
# 640 x 480 between two black bars (the window stays on Xvfb's screen).
for want in 800x600:800x600 800x480:640x480; do
  canvas=${want%%:*} shown=${want##*:}
  xdotool windowsize --sync "$win" "${canvas%x*}" "${canvas#*x}" || fail "cannot resize the window"
  wait_for_size 640x480 10
  err=$(grab_error "$shown" "$canvas")
  echo "xvfb_window: resized to $canvas, the grab against the menu scaled to $shown: $err"
  [ "$(png_size "$work/grab.png")" = "$canvas" ] || fail "the grab is $(png_size "$work/grab.png"), not $canvas"
  [ -n "$err" ] && below "$err" 0.12 || fail "the window at $canvas does not show the menu scaled to $shown"
done
echo "xvfb_window: passed"
