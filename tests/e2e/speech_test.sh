#!/usr/bin/env bash
# The window reads the story aloud through a real speech-dispatcher: started with --speak, the
# game's first line is said, the next one once the space bar moves on, and the reply to a typed
# command; when the server goes away the game plays on. The server is one of the test's own, whose output module writes each line it is given
# to a file instead of a sound card. Skipped (exit 77) when speech-dispatcher is not installed.
# usage: speech_test.sh BRACKENMOOR_BINARY FIXTURES_DIR
set -euo pipefail
binary=$1
fixtures=$2
step_timeout=${WINDOW_TEST_STEP_TIMEOUT:-60}
# The window links no speech library: it is loaded only when speech is turned on, so the game
# plays where it is not installed.
window_module="$(dirname "$binary")/brackenmoor-window.so"
if readelf -d "$window_module" | grep -q 'NEEDED.*libspeechd'; then
  echo "FAIL: $window_module links libspeechd"
  exit 1
fi
module=/usr/lib/speech-dispatcher-modules/sd_generic
if ! command -v speech-dispatcher >/dev/null || [ ! -x "$module" ]; then
  echo "SKIP: speech-dispatcher is not installed"
  exit 77
fi
work=$(mktemp -d)
game_pid=""
xvfb_pid=""
speech_pid=""
. "$(dirname "$0")/xvfb.sh"
trap 'finish $speech_pid' EXIT

fail() {
  echo "FAIL: $*"
  if [ -f "$work/spoken.txt" ]; then echo "--- said"; cat "$work/spoken.txt"; fi
  if [ -f "$work/game.log" ]; then echo "--- last log lines"; tail -20 "$work/game.log"; fi
  exit 1
}

# The server: every line goes to the recording module (the generic one, running a command per
# line), whose sound goes to ALSA's null device.
mkdir -p "$work/speech/modules" "$work/speech-log" "$work/assets"
cat > "$work/speech/speechd.conf" <<CONF
AddModule "record" "sd_generic" "record.conf"
DefaultModule record
LanguageDefaultModule "en" "record"
AudioOutputMethod "alsa"
AudioALSADevice "null"
CONF
cat > "$work/speech/modules/record.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' \'\$DATA\' >> $work/spoken.txt"
AddVoice "en" "MALE1" "default"
CONF
# Its own pid file too: the default one, in the user's cache, lets one server run at a time, and
# a test run beside another (or beside the player's own server) would find it taken.
speech-dispatcher -s -t 0 -C "$work/speech" -S "$work/speech.sock" -P "$work/speech.pid" -L "$work/speech-log" -l 3 \
  > "$work/speech-log/server.out" 2>&1 &
speech_pid=$!
export SPEECHD_ADDRESS="unix_socket:$work/speech.sock"
wait_for "speech-dispatcher did not start" test -S "$work/speech.sock"

cp "$fixtures/story.json" "$work/assets/raw.json"
printf '{\n    "FREE": false,\n    "STAY": false\n}\n' > "$work/assets/save.json"
start_xvfb
cd "$work"
SDL_VIDEODRIVER=x11 XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" "$binary" --speak -v \
  > "$work/game.log" 2>&1 &
game_pid=$!

said() { [ -f "$work/spoken.txt" ] && grep -qxF "$1" "$work/spoken.txt"; }
wait_for "the first line was not said" said "You wake in a cold cave."
said "Light comes from the north." && fail "the second line was said before the space bar moved on"

window=""
find_window() { window=$(xdotool search --name '^Brackenmoor$' 2>/dev/null | head -1) && [ -n "$window" ]; }
wait_for "the window did not appear" find_window
# The first line's reveal is long past: the second waits for the space bar.
sleep 1
said "Light comes from the north." && fail "the second line was said before the space bar moved on"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool keydown space
wait_for "the second line was not said" said "Light comes from the north."
xdotool keyup space
# The typed command is not said back; its reply is.
xdotool type --delay 50 "look"
xdotool key Return
wait_for "the reply to look was not said" said "Drips fall from the roof."
grep -qxE '>?look' "$work/spoken.txt" && fail "the typed line was said back"

# The server goes away: the game plays on without speech, and says so in its log.
kill "$speech_pid"
wait "$speech_pid" 2>/dev/null || true
speech_pid=""
xdotool type --delay 50 "think"
xdotool key Return
logged() { grep -q "did not take a line to say" "$work/game.log"; }
wait_for "losing the speech server was not noticed" logged
xdotool key Escape
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with status $status after the speech server went away"
echo "PASS"
