#!/usr/bin/env bash
# Korvex itself, as a user starts it, on a program folder whose seasons hold
# what real ones do (a first week of 67 games, a team number outside the
# table) and with a per-user settings file of 64 MB: every message of the
# start is answered with the Return key, and the frame must come up and the
# program keep running, without reading that file (it is set aside and kept)
# and so without the memory it would take. On a display of its own.
# Usage: korvex-start_test.sh <Korvex> <kvx-gen-seasons>
set -uo pipefail
korvex=$1 gen=$2
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is missing; tools/install-deps.sh installs it" >&2; exit 1; }
done
work=$(mktemp -d)
kpid= xpid=
cleanup() {
  [ -n "$kpid" ] && kill "$kpid" 2>/dev/null && wait "$kpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; echo "--- Korvex's output:" >&2; cat "$work/korvex.log" >&2 2>/dev/null; exit 1; }

"$gen" "$work/home" 2000 2 --week1-games 67 --bad-team >/dev/null || fail "the seasons could not be written"
printf '[Korvex]\r\nYear to Load=2\r\n' >"$work/home/Korvex.ini"
settings="$work/config/Korvex/Korvex.ini"
mkdir -p "$(dirname "$settings")"
awk 'BEGIN { print "[Preference]"; for (i = 0; i < 1048576; i++) printf "Key%07d=%053d\n", i, i }' >"$settings"
[ "$(stat -c %s "$settings")" -ge $((64 << 20)) ] || fail "the settings file is not 64 MB"

# Xvfb picks a free display and writes its number, so parallel runs never meet.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(tr -d '\n' <"$work/display")"

mkdir -m 700 "$work/runtime"
env QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" KORVEX_HOME="$work/home" \
  "$korvex" >"$work/korvex.log" 2>&1 &
kpid=$!
started=$SECONDS

# Until the frame shows: a window of Korvex that has the focus while the
# splash is not alone on the screen is a message box, and gets Return.
declare -A answered=()
frame=
deadline=$((SECONDS + 90))
while [ $SECONDS -lt $deadline ]; do
  kill -0 "$kpid" 2>/dev/null || { wait "$kpid"; fail "Korvex ended (status $?) after ${#answered[@]} answered messages"; }
  frame=$(xdotool search --all --onlyvisible --pid "$kpid" --name '^Korvex - \[' 2>/dev/null | head -1)
  [ -n "$frame" ] && break
  shown=$(xdotool search --all --onlyvisible --pid "$kpid" --name . 2>/dev/null | wc -l)
  focus=$(xdotool getwindowfocus 2>/dev/null)
  if [ "$shown" -ge 2 ] && [ -n "$focus" ] && [ "$(xdotool getwindowpid "$focus" 2>/dev/null)" = "$kpid" ]; then
    xdotool key Return
    answered[$focus]=1
  fi
  sleep 0.3
done
[ -n "$frame" ] || fail "no frame within 90 seconds (${#answered[@]} messages answered)"
echo "frame after $((SECONDS - started)) s"
# The settings file set aside, the seasons' crowded first weeks (in one
# message) and the team number out of range are told.
[ "${#answered[@]}" -ge 3 ] || fail "the settings file and the seasons' faults were not told (${#answered[@]} messages answered)"
[ "$(stat -c %s "$settings.too-large" 2>/dev/null)" -ge $((64 << 20)) ] || fail "the settings file was not kept"

sleep 3
kill -0 "$kpid" 2>/dev/null || { wait "$kpid"; fail "Korvex ended (status $?) after showing its frame"; }
xdotool search --all --onlyvisible --pid "$kpid" --name '^Korvex - \[' >/dev/null 2>&1 || fail "the frame went away"
# A settings file read whole took well over a gigabyte.
peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$kpid/status")
[ -n "$peak" ] && [ "$peak" -lt $((300 * 1024)) ] || fail "Korvex's peak memory was ${peak:-?} KB, over 300 MB"
echo "peak memory ${peak} KB"
echo "frame shown after ${#answered[@]} messages; Korvex still running"
exit 0
