#!/usr/bin/env bash
# make run without a display says so; with one it starts Korvex on a sample
# folder holding seasons, settings and a formula with weights, and keeps a
# user's own formula. Korvex itself is stood in for by a script.
# Usage: run-sample_test.sh <kvx-gen-seasons>
set -uo pipefail
script="$(dirname "$0")/run-sample.sh"
gen=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/bin"
ln -s "$gen" "$work/build/bin/kvx-gen-seasons"
cat >"$work/build/bin/Korvex" <<'STUB'
#!/usr/bin/env bash
ls "$KORVEX_HOME" >"$KORVEX_HOME/../started"
STUB
chmod +x "$work/build/bin/Korvex"
fail=0
check() { if ! eval "$1"; then echo "FAILED: $2" >&2; fail=1; fi; }

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$script" "$work/build" "$work/sample" 2>"$work/err"
status=$?
check '[ $status -eq 1 ]' "no display ends with status 1 (got $status)"
check 'grep -q "no display was found" "$work/err"' "no display names the reason: $(cat "$work/err")"
check '[ ! -e "$work/started" ] && [ ! -e "$work/sample" ]' "no display starts nothing and writes nothing"

QT_QPA_PLATFORM=offscreen bash "$script" "$work/build" "$work/sample" >/dev/null
check '[ -e "$work/started" ]' "Korvex is started"
check '[ "$(ls "$work/sample"/*.kvx | wc -l)" -eq 3 ]' "three seasons are written"
check 'grep -q "Year to Load=3" "$work/sample/Korvex.ini"' "the settings load the three seasons"
check 'cut -d, -f4-9 "$work/sample/default.fla" | grep -q "[1-9]"' "the sample formula has weights"

printf 'mine\r\n' >"$work/sample/default.fla"
QT_QPA_PLATFORM=offscreen bash "$script" "$work/build" "$work/sample" >/dev/null
check '[ "$(cat "$work/sample/default.fla")" = "$(printf "mine\r\n")" ]' "a user's formula is kept"
exit $fail
