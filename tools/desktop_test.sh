#!/usr/bin/env bash
# Runs a test program's OnADesktop tests on an X server of its own, of the
# given screen size, with a window manager (openbox) that frames every window
# with a title bar and borders, as a user's desktop does.
# Usage: desktop_test.sh <test program> <width>x<height>
set -uo pipefail
program=$1 size=$2
for tool in Xvfb openbox xprop xwininfo xdotool; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is missing; tools/install-deps.sh installs it" >&2; exit 1; }
done
work=$(mktemp -d)
xpid= wpid=
cleanup() {
  [ -n "$wpid" ] && kill "$wpid" 2>/dev/null && wait "$wpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# Xvfb picks a free display and writes its number, so parallel runs never meet.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(tr -d '\n' <"$work/display")"

# openbox with its stock settings; it is ready once it names itself on the root.
mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wpid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wpid" 2>/dev/null || fail "openbox ended: $(cat "$work/openbox.log")"
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start"

mkdir -m 700 "$work/runtime"
# In a sanitized build the leak checker reports at exit; the X11 platform's
# system libraries keep a little memory of their own for good.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/desktop-lsan.supp"
env QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" KVX_DESKTOP_SIZE="$size" \
  "$program" --gtest_filter='OnADesktop.*' 2>&1 | tee "$work/run.log"
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] || exit "$status"
# Here the tests have all they need: one that skipped itself, or none run at
# all, is a failure, not a pass.
grep -q '^\[  SKIPPED \]' "$work/run.log" && fail "a desktop test skipped itself on a desktop"
grep -Eq '^\[  PASSED  \] [1-9][0-9]* test' "$work/run.log" || fail "no desktop test ran"
exit 0
