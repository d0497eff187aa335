#!/usr/bin/env bash
# make run's steps, kept here so that a test can run them without a display.
#   run-sample.sh --check-display     ends with a clear message when there is no display
#   run-sample.sh BUILD SAMPLE        writes the sample folder if needed, then starts Korvex on it
set -euo pipefail

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "make run: Korvex is a desktop program and no display was found (DISPLAY is not set)." >&2
  echo "Run it from a desktop session, or on a virtual display: xvfb-run -a make run" >&2
  exit 1
fi
[ "${1:-}" = "--check-display" ] && exit 0

build=$1 sample=$2
mkdir -p "$sample"
# Three generated seasons, kept between runs (remove the folder for fresh ones).
ls "$sample"/*.kvx >/dev/null 2>&1 || "$build/bin/kvx-gen-seasons" "$sample" 1999 3
[ -f "$sample/Korvex.ini" ] || printf '[Korvex]\r\nYear to Load=3\r\n' >"$sample/Korvex.ini"
# A formula to start from, so that a first prediction is not 0.0 to 0.0; a
# user's own formulas are left as they are.
ls "$sample"/*.fla >/dev/null 2>&1 ||
  printf '3,1,20,1,50,50,4,60,40,1,4,0,0,0,0,0,0,0,0,0,0\r\n' >"$sample/default.fla"
KORVEX_HOME=$(cd "$sample" && pwd) exec "$build/bin/Korvex"
