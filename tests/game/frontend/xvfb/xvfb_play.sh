#!/usr/bin/env bash
# A player's first minutes in the game's window on Xvfb, driven by the keys
# and the mouse through xdotool, every key a tap far shorter than a frame:
# escape skips the films; in the main menu a tap moves the cursor and the
# mouse chooses SINGLE GAME; escape leaves the difficulty screen; taps of
# enter and a click on Prairie choose the level; keypad 0 (fire) starts
# "PRESS FIRE TO START" and the mission text; the countdown runs into play;
# "p" pauses and the screen says PAUSED; escape opens the menu over the
# level and again the quit question, which enter answers (cancel), and
# then, after Left, quits: the game ends with status 0. The frames the
# game dumps are checked at each step. Every wait is bounded by frames
# (the game's own frame count), not by the clock.
# Skipped (status 77) where Xvfb, xdotool or ImageMagick is missing, unless
# CI is set: then that is a failure.
#   xvfb_play.sh GAME DEMO_DATA_WRITER
set -uo pipefail
game=$1
writer=$2
test_name=xvfb_play
fail() {
  echo "xvfb_play: $*"
  echo "--- game output (end)"; tail -n 20 "$work/out.txt" 2>/dev/null
  echo "--- frames"; ls "$work/frames" 2>/dev/null | tail -n 3
  [ -n "${XVFB_PLAY_KEEP:-}" ] && cp "$work"/frames/$(ls "$work/frames" | tail -1) "$XVFB_PLAY_KEEP"/
  exit 1
}
. "$(dirname "$0")/../../../support/xvfb_common.sh"
need Xvfb
need xdotool
need convert

"$writer" "$work/data" >/dev/null || fail "the demo data could not be written"
start_xvfb
mkdir -p "$work/frames"
max_frames=20000
(cd "$work/data/run" && exec env KROVANE_FRAME_DUMP="$work/frames" KROVANE_MAX_FRAMES=$max_frames \
   "$game") >"$work/out.txt" 2>&1 &
app_pid=$!

# The newest frame's number and file.
frame_no() { ls "$work/frames" | grep '^glide_board0_frame' | sort | tail -1 | tr -dc 0-9 | sed 's/^0*//'; }
frame_file() { echo "$work/frames/$(ls "$work/frames" | grep '^glide_board0_frame' | sort | tail -1)"; }
# Pixel (x, y) of a file as RRGGBB.
pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null | cut -c1-6; }
# Pixels in a box (x, y, w, h) whose colour passes an fx test (0..1 channels).
count() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -fx "$6" -format '%[fx:mean*w*h]' info: 2>/dev/null |
    cut -d. -f1
}
# seen_within FRAMES TEST...: true once TEST passes on the newest frame (its
# file as $f), false once FRAMES further frames of the game have passed.
seen_within() {
  local limit=$1 start n
  shift
  start=$(frame_no); start=${start:-0}
  while :; do
    kill -0 "$app_pid" 2>/dev/null || fail "the game ended"
    n=$(frame_no); n=${n:-0}
    f=$(frame_file)
    sleep 0.05  # the newest PNG is written whole
    if [ -s "$f" ] && "$@"; then
      shot=$f
      return 0
    fi
    [ "$n" -gt $((start + limit)) ] && return 1
    sleep 0.05
  done
}
# wait_for FRAMES WHAT TEST...: runs TEST on the newest frame (its file as
# $f) until it passes, for at most FRAMES further frames of the game.
wait_for() {
  local limit=$1 what=$2
  shift 2
  seen_within "$limit" "$@" || fail "no $what within $limit frames (frame $(frame_no))"
  echo "xvfb_play: $what (frame $(frame_no))"
}
# The frames a tap must outlive before the next check: the game reads it
# on the next frame.
settle() {
  local s n
  s=$(frame_no); s=${s:-0}
  while n=$(frame_no) && [ "${n:-0}" -lt $((s + ${1:-6})) ]; do
    kill -0 "$app_pid" 2>/dev/null || fail "the game ended"
    sleep 0.02
  done
}

find_board_window
xdotool windowfocus --sync "$win" 2>/dev/null
# The window is made again when the films end: found anew for each click.
click() {
  win=$(xdotool search --onlyvisible --name "Krovane \(board 0\)" 2>/dev/null | tail -1)
  xdotool mousemove --window "$win" "$1" "$2" click 1
}

# Main menu: the orange cursor beside SINGLE GAME (marker at x 223..257,
# y 102..126), the blue screen.
main_cursor_on() { # ROW-Y
  [ "$(count "$f" 226 $(($1 - 6)) 28 12 'r>0.8&&g>0.3&&g<0.7&&b<0.2')" -gt 150 ]
}
on_main() { main_cursor_on "$1"; }
# The films: escape skips each one (sent only while no menu shows; one
# that lands on the menu opens the quit question, which enter cancels).
blue_menu() { p=$(pixel "$f" 40 400); [ "${p:4:2}" \> "${p:0:2}" ] && [ "${p:4:2}" \> 40 ]; }
skip() { blue_menu && return 0; xdotool key Escape; return 1; }
wait_for 3000 "the main menu after the films" skip
settle 10
question() { [ "$(count "$f" 240 205 160 14 'b>0.4&&r<0.1&&g<0.1')" -gt 500 ]; }
f=$(frame_file)
if question; then xdotool key Return; settle 10; fi
for _ in 1 2 3 4 5 6 7; do
  f=$(frame_file)
  main_cursor_on 116 && break
  xdotool key Up
  settle 6
done
wait_for 60 "the cursor on SINGLE GAME" main_cursor_on 116
xdotool key Down   # a tap: NETWORK GAME
wait_for 60 "the tap moving the cursor" main_cursor_on 158
xdotool key Up
wait_for 60 "the cursor back on SINGLE GAME" main_cursor_on 116
# The mouse: SINGLE GAME clicked. The difficulty screen is green.
green_screen() { p=$(pixel "$f" 40 400); [ "${p:2:2}" \> "${p:0:2}" ] && [ "${p:2:2}" \> "${p:4:2}" ]; }
click 330 116
wait_for 120 "the difficulty screen (mouse)" green_screen
settle
xdotool key Escape
wait_for 120 "the main menu again (escape on the difficulty screen)" on_main 116
settle
xdotool key Return
wait_for 120 "the difficulty screen (enter)" green_screen
settle
xdotool key Return
# The level menu: Prairie's cell at the top left, chosen with the mouse.
level_menu() { [ "$(count "$f" 0 0 640 40 'r>0.3&&r>b')" -gt 4000 ]; }
wait_for 120 "the level menu" level_menu
settle
click 100 200
press_fire() { [ "$(count "$f" 150 440 340 30 'r>0.8&&g<0.3&&b<0.2')" -gt 60 ]; }
wait_for 2000 "PRESS FIRE TO START" press_fire
settle
xdotool key KP_0
# The mission text: light grey strokes on two lines left of the middle.
intro() { [ "$(count "$f" 60 196 400 56 'r>0.5&&g>0.5&&b>0.5&&abs(r-g)<0.12')" -gt 300 ]; }
wait_for 600 "the mission text (fire on the start screen)" intro
settle 30
xdotool key KP_0
# Play: the HUD's left gauge, bright green segments.
hud() { [ "$(count "$f" 40 155 40 95 'g>0.8&&r<0.7&&b<0.3')" -gt 200 ]; }
wait_for 1200 "the countdown and play" hud
settle 300
# PAUSED: white letters over the middle of the picture, far more white
# than the world shows there before the pause.
white_mid() { count "$f" 240 150 160 50 'r>0.85&&g>0.85&&b>0.85'; }
# A frame whose middle is mostly clear of white (no blast or bright wall
# there), so the letters will show against it.
clear_mid() { [ "$(white_mid)" -lt 2000 ]; }
wait_for 600 "the middle of the picture clear of white" clear_mid
before=$(white_mid)
echo "xvfb_play: $before white pixels in the middle before the pause"
paused() { [ "$(white_mid)" -gt $((before + 150)) ]; }
# The pause key is ignored until the countdown, on the real clock, is over:
# a press that shows no PAUSED within 120 frames is made again.
presses=0
until xdotool key p && seen_within 120 paused; do
  presses=$((presses + 1))
  [ "$presses" -lt 5 ] || fail "no PAUSED on the screen after 5 presses of p, 120 frames apart"
done
echo "xvfb_play: PAUSED on the screen"
xdotool key p
not_paused() { [ "$(white_mid)" -lt $((before + 60)) ]; }
wait_for 120 "play again" not_paused
settle
xdotool key Escape
wait_for 240 "the main menu over the level" blue_menu
settle
xdotool key Escape
# The quit question: its grey box and dark blue caption in the middle.
wait_for 120 "the quit question" question
settle
xdotool key Return  # the default button: cancel
no_question() { ! question; }
wait_for 120 "the question answered by enter" no_question
settle
xdotool key Escape
wait_for 120 "the quit question again" question
settle
xdotool key Left
settle
xdotool key Return
wait "$app_pid"
rc=$?
app_pid=
[ "$rc" = 0 ] || fail "the game ended with status $rc"
n=$(frame_no)
[ "${n:-0}" -lt "$max_frames" ] || fail "the quit did not end the game before $max_frames frames"
grep -q "GL error" "$work/out.txt" && fail "a GL error was printed"
echo "xvfb_play: passed"
