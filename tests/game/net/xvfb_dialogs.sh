#!/usr/bin/env bash
# The network set-up dialogs in the game's window on Xvfb, driven by the
# mouse and keys through xdotool: the connection dialog shows in the window
# (its dumped picture is the dialog over the set-up's backdrop, not a plain
# colour); Backspace and typing change the player's name; Return presses
# "Start New Game", and Return again the new game's OK; in the multiplayer
# dialog clicks set the mode to team play and the area to Chicago, tick
# Nuke off, a chat line is typed and sent with the mouse and Play clicked;
# Return answers the lone-team question, a message box on the display,
# with Yes. net.dat then holds the choices (team play, Chicago, the
# weapons without Nuke, the name) and the chat line was shown.
# Skipped (status 77) where Xvfb, xdotool or ImageMagick is missing, unless
# CI is set: then that is a failure.
#   xvfb_dialogs.sh GAME DEMO_DATA_WRITER
set -uo pipefail
game=$1
writer=$2
test_name=xvfb_dialogs
fail() {
  echo "xvfb_dialogs: $*"
  echo "--- game output (end)"; tail -n 30 "$work/out.txt" 2>/dev/null
  echo "--- game errors (end)"; grep -v '^ALSA' "$work/err.txt" 2>/dev/null | tail -n 30
  echo "--- frames"; ls "$work/frames" 2>/dev/null | grep dialog | tail -n 5
  exit 1
}
. "$(dirname "$0")/../../support/xvfb_common.sh"
need Xvfb
need xdotool
need convert

"$writer" "$work/data" >/dev/null || fail "the demo data could not be written"

start_xvfb
export KROVANE_DPLAY_PORTS=${KROVANE_DPLAY_PORTS:-47320-47329}

mkdir -p "$work/frames"
# "-lobby" goes straight to the network set-up; without KROVANE_LOBBY that
# is the connection dialog.
(cd "$work/data/run" && exec env KROVANE_FRAME_DUMP="$work/frames" "$game" -lobby) \
  >"$work/out.txt" 2>"$work/err.txt" &
app_pid=$!

# The first dialog picture, once it is written whole: however long a busy
# machine takes, as long as the game runs.
first=
until [ -n "$first" ] && png_whole "$work/frames/$first"; do
  kill -0 "$app_pid" 2>/dev/null || fail "the game ended before its dialogs"
  sleep 0.1
  first=$(ls "$work/frames" | grep '^dialog_frame' | sort | head -1)
done

# The connection dialog (400 x 272) in the middle of the 640 x 480 window:
# many colours, and its caption band at its top.
colours=$(convert "$work/frames/$first" -format '%k' info:) || fail "$first cannot be read"
[ "$colours" -gt 8 ] || fail "$first has only $colours colours: no dialog"
caption=$(convert "$work/frames/$first" -format '%[hex:p{500,108}]' info:)
case "$caption" in 18528C*) ;; *) fail "no caption band at (500, 108) in $first: $caption" ;; esac
# Behind it the main window paints the set-up's bitmap, not a plain colour.
corner=$(convert "$work/frames/$first" -format '%[hex:p{20,460}]' info:)
case "$corner" in 0C0E16*) fail "no backdrop behind the dialog in $first" ;; esac

find_board_window
xdotool windowfocus --sync "$win" || fail "cannot focus the game window"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "the window is ${WIDTH}x$HEIGHT, not 640x480"

# Events are handled in order by whichever dialog is open then, so the
# whole set-up can be sent at once. The name edit has the focus.
for _ in $(seq 12); do xdotool key BackSpace; done
xdotool type xvfb
xdotool key Return   # Start New Game (the default button)
xdotool key Return   # OK on "My Game"
# The multiplayer dialog fills the window. Session Mode's combo box at
# (140, 32), 176 x 22: its list opens below it, team play the second row;
# Area's at (140, 84), Chicago the third row of its list.
xdotool mousemove --window "$win" 228 43 click 1
xdotool mousemove --window "$win" 200 78 click 1
xdotool mousemove --window "$win" 228 95 click 1
xdotool mousemove --window "$win" 200 145 click 1
xdotool mousemove --window "$win" 14 244 click 1    # Nuke off
xdotool mousemove --window "$win" 100 424 click 1   # the chat edit
xdotool type "hello there"
xdotool mousemove --window "$win" 344 424 click 1   # Send
xdotool mousemove --window "$win" 480 457 click 1   # Play
xdotool key Return   # Yes: play with one team

# net.dat is written whole at once (a rename), after the lone-team question
# and the chat line were written out.
dat="$work/data/junk/net.dat"
until [ -s "$dat" ]; do
  kill -0 "$app_pid" 2>/dev/null || fail "the game ended before Play: net.dat was not written"
  sleep 0.1
done
bytes=$(od -An -tx1 -v "$dat" | tr -d ' \n')
[ "${#bytes}" = 864 ] || fail "net.dat is $((${#bytes} / 2)) bytes"
[ "${bytes:2:2}" = 0f ] || fail "the area is choice 0x${bytes:2:2}, not Chicago (0x0f)"
[ "${bytes:4:2}" = 05 ] || fail "the mode is choice 0x${bytes:4:2}, not team play (0x05)"
[ "${bytes:16:4}" = 5d00 ] || fail "the weapon bits are ${bytes:16:4}, not 5d00 (every one but Nuke)"
[ "${bytes:848:10}" = 5856464200 ] || fail "the saved name is ${bytes:848:16}, not XVFB"
grep -q "dialog chat: <XVFB> hello there" "$work/out.txt" || fail "the chat line was not sent"
grep -q "^MessageBox: .* -> 6$" "$work/err.txt" || fail "the lone-team question was not answered Yes"
[ -n "${XVFB_DIALOGS_KEEP:-}" ] && cp "$work"/frames/dialog_frame* "$XVFB_DIALOGS_KEEP"/
last=$(ls "$work/frames" | grep '^dialog_frame' | sort | tail -1)
[ "$last" != "$first" ] || fail "the dialogs were never painted again"
echo "xvfb_dialogs: passed"
