#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. With no display it runs the
# program under Xvfb, saves a screenshot of the main window and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh

program=build/bin/brenmoor-racing
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi

shot="$PWD/build/screenshot.png"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
    "$1" & pid=$!
    sleep "${BRENMOOR_SHOT_DELAY:-6}"
    import -window root "$2"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
' _ "$program" "$shot"
echo "No display: the program ran under Xvfb; screenshot of the main window saved to $shot"
