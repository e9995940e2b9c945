#!/bin/sh
# Keys and toolbar clicks sent by xdotool to the main window on a real X display; run under
# xvfb-run. Skips itself (77) when xdotool is missing or the window's focus cannot be confirmed.
# usage: input_x11_test.sh PROBE
set -u
probe=$1
command -v xdotool >/dev/null 2>&1 || { echo "no xdotool"; exit 77; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
SDL_VIDEODRIVER=x11 "$probe" >"$out" 2>&1 &
pid=$!
wid=$(timeout 10 xdotool search --sync --name '^orvi-input-probe$' | head -n 1)
if [ -z "$wid" ]; then
  kill "$pid" 2>/dev/null; wait "$pid"; cat "$out"; echo "the window did not appear"; exit 1
fi
skip() { kill "$pid" 2>/dev/null; wait "$pid"; cat "$out"; echo "skipped: $1"; exit 77; }
timeout 10 xdotool windowfocus --sync "$wid" || skip "windowfocus failed"
[ "$(xdotool getwindowfocus)" = "$wid" ] || skip "the focus is elsewhere"
i=0
until grep -q '^focus$' "$out"; do
  i=$((i + 1)); [ "$i" -gt 50 ] && skip "the window saw no focus"; sleep 0.1
done
xdotool key --delay 50 a Return F5
xdotool mousemove --window "$wid" 10 10 click 1
xdotool mousemove --window "$wid" 80 10 click 1
# A click on the panel is no toolbar click.
xdotool mousemove --window "$wid" 300 300 click 1
xdotool key Escape
wait "$pid"
status=$?
[ "$status" = 0 ] || echo "the window's program ended with $status"
for line in "key 65" "key 13" "key 116" "click 0" "click 1" "key 27"; do
  grep -qx "$line" "$out" || { echo "missing: $line"; status=1; }
done
[ "$(grep -c '^click' "$out")" = 2 ] || { echo "a click too many"; status=1; }
cat "$out"
exit $status
