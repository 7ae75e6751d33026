#!/usr/bin/env bash
# The toolkit demo in a real X window on Xvfb, driven by xdotool: a click in
# the window reaches the raw key hook as (103, 1) and (103, 0), a key as its
# code, a screenshot of the window with the camera stopped equals the frame
# dumped for it, and Escape ends the demo through its shutdown with status 0.
# Skipped (status 77) where Xvfb, xdotool or ImageMagick is missing, unless
# CI is set: then that is a failure.
#   xvfb_demo.sh DEMO_PROGRAM
set -uo pipefail
demo=$1
test_name=xvfb_demo
fail() {
  echo "xvfb_demo: $*"
  echo "--- demo output"; cat "$work/out.txt" 2>/dev/null
  echo "--- demo errors"; cat "$work/err.txt" 2>/dev/null
  exit 1
}
. "$(dirname "$0")/../../support/xvfb_common.sh"
need Xvfb
need xdotool
need import
need compare

start_xvfb

mkdir -p "$work/frames"
# Without the effects, which would change the picture between the
# screenshot and the frame dumped for it.
KROVANE_FRAME_DUMP="$work/frames" "$demo" --no-effects >"$work/out.txt" 2>"$work/err.txt" &
app_pid=$!

wait_for() {  # a line in the demo's output, while the demo runs
  until grep -q -- "$1" "$work/out.txt"; do
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.1
  done
}
wait_for "toolkit demo ready" || fail "the demo did not start"
# The board's window (the one shown once the toolkit is ready).
find_board_window
xdotool windowfocus --sync "$win" || fail "cannot focus the demo window"

# Keys go to the focused window through the XTEST extension, as typed.
# Space stops the camera.
xdotool key space
wait_for "key table 32" || fail "Space did not reach the key table"
# A click in the window.
xdotool mousemove --window "$win" 100 100 click 1
wait_for "hook 103 1" || fail "the button press did not reach the hook"
wait_for "hook 103 0" || fail "the button release did not reach the hook"
# A key: B is toolkit key 36, its character 98.
xdotool key b
wait_for "hook 36 1" || fail "B did not reach the hook"
wait_for "key table 98" || fail "b did not reach the key table"

# The camera stands still: once the window shows a frame drawn after the
# stop, it shows the last frame dumped. A loaded machine may draw slowly, so
# the screenshot is taken again, while the demo draws its next 600 frames,
# until a frame after the stop is on the screen. The frame compared is the newest
# one written whole (the demo goes on dumping frames).
# Both show the board's RGB 565 pixels; the window and the PNG writer widen
# 5 and 6 bits to 8 each their own way (v * 255 / 31 against v << 3 | v >> 2),
# which differ by at most 1: every pixel must match within that.
diff=none
dumped() { ls "$work/frames" | wc -l; }
stop_frames=$(dumped)
while [ "$(dumped)" -le $((stop_frames + 600)) ]; do
  kill -0 "$app_pid" 2>/dev/null || fail "the demo ended before its screenshot"
  sleep 0.5
  import -window "$win" "$work/shot.png" || fail "no screenshot"
  sleep 0.5
  last=
  for f in $(ls "$work/frames" | sort -r | head -n 3); do
    if png_whole "$work/frames/$f"; then last=$f; break; fi
  done
  [ -n "$last" ] || fail "no frame dumped"
  diff=$(compare -metric AE -fuzz 1% "$work/shot.png" "$work/frames/$last" null: 2>&1)
  [ "$diff" = "0" ] && break
done
[ -n "${XVFB_DEMO_KEEP:-}" ] && cp "$work/shot.png" "$work/frames/$last" "$XVFB_DEMO_KEEP"/
[ "$diff" = "0" ] || fail "screenshot differs from $last in $diff pixels"

xdotool key Escape
wait "$app_pid"
status=$?
app_pid=
[ "$status" = "0" ] || fail "the demo ended with status $status"
grep -q "shutdown" "$work/out.txt" || fail "no shutdown"
grep -q "hook 7 1" "$work/out.txt" || fail "Escape did not reach the hook"
echo "xvfb_demo: passed"
