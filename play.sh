#!/usr/bin/env bash
# Sets up (only what building and playing needs: scripts/setup.sh --print lists it), builds and
# starts Brackenmoor. Extra arguments go to the game (try --help). It also builds what
# `cmake --install build` installs. The game's detailed log goes to a file in the user's state
# folder, not to the terminal.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target brackenmoor brackenmoor_install_files
state=${XDG_STATE_HOME:-}
case $state in
  /*) ;;
  *) state=$HOME/.local/state ;;  # unset, empty or relative: the default
esac
log=$state/brackenmoor/brackenmoor.log
mkdir -p "$(dirname "$log")"
echo "play.sh: the game's detailed log is in $log"
exec ./build/brackenmoor --log "$log" "$@"
