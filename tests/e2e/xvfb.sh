# Shared by the end-to-end tests (sourced): polling a step until it succeeds, and a virtual X
# server of its own. The sourcing script sets `step_timeout`, `work` and `game_pid` and defines
# `fail MESSAGE`, which reports and exits.

# finish [PID...]: the exit trap. Ends the game, the X server and the processes given if they still
# run, and waits for them, so that nothing writes into `work` any more when it is removed (a
# game slowed down by the sanitizers could still be writing its log there).
finish() {
  local pid
  for pid in $game_pid $xvfb_pid "$@"; do kill "$pid" 2>/dev/null || true; done
  for pid in $game_pid $xvfb_pid "$@"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

# wait_for STEP COMMAND...: runs COMMAND until it succeeds; fails naming STEP after the timeout,
# or at once when the game has exited.
wait_for() {
  local step=$1
  shift
  local deadline=$((SECONDS + step_timeout))
  until "$@"; do
    if [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null; then fail "$step (the game has exited)"; fi
    [ "$SECONDS" -lt "$deadline" ] || fail "$step (waited ${step_timeout} s)"
    sleep 0.1
  done
}

# start_xvfb: an 800 x 600 virtual X server; sets `xvfb_pid` and DISPLAY. The server picks a free
# display itself and names it once it accepts connections, so a server another test or user left
# running is never used by mistake. -noreset: by default the server starts over whenever its last
# client leaves, and a game connecting just as a poll (xdotool, import) disconnects was refused
# ("x11 not available") while it did.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  wait_for "the virtual X server did not start" test -s "$work/display"
  export DISPLAY=":$(head -1 "$work/display")"
}
