# Sourced by the tests that run a program in an X window on Xvfb. The test
# sets `test_name` and defines fail (MESSAGE) before sourcing; it gets
#   need COMMAND   skip (status 77) where COMMAND is missing, unless CI is
#                  set: then that is a failure;
#   $work          a scratch folder, removed at exit, with the program whose
#                  process id the test keeps in $app_pid and Xvfb stopped;
#   start_xvfb     Xvfb on a display number it picks itself, exported as
#                  DISPLAY, without key autorepeat in any test's time (a
#                  tap stays one press), with the environment that would keep the
#                  program headless or scripted unset;
#   png_whole FILE whether a dumped frame is written to its end (its last
#                  chunk, IEND, is there): the program may still be writing
#                  the newest one;
#   find_board_window  sets win to the program's board window once it is
#                  shown, however long a busy machine takes, while the
#                  program runs.
need() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "$test_name: $1 is not installed"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
}

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  if [ -n "$app_pid" ]; then
    # At once: a SIGTERM would close the program as its close button does,
    # which a dialog still open on the display may hold up.
    kill -9 "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb() {
  exec 3> "$work/display"
  # The longest autorepeat delay the server takes (65535 ms): on a busy
  # machine the server may run the release of a tap long after its press,
  # and a repeat between them would be a second press (a second "p" ends
  # the pause it began).
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -ardelay 65535 >"$work/xvfb.txt" 2>&1 &
  xvfb_pid=$!
  # However long a busy machine takes, while Xvfb runs.
  until [ -s "$work/display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.txt")"
    sleep 0.1
  done
  export DISPLAY=":$(head -1 "$work/display")"
  unset KROVANE_DISPLAY KROVANE_INPUT_SCRIPT KROVANE_DIALOG_SCRIPT KROVANE_LOBBY \
    KROVANE_MAX_FRAMES WAYLAND_DISPLAY
}

png_whole() {
  [ "$(tail -c 8 "$1" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 49454e44ae426082 ]
}

find_board_window() {
  win=
  until [ -n "$win" ]; do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before its window"
    sleep 0.1
    win=$(xdotool search --onlyvisible --name "Krovane \(board 0\)" 2>/dev/null | tail -1)
  done
}
