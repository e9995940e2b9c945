#!/usr/bin/env bash
# tskconv totsk then topng gives back, for every 8-bit PNG of the test suite, the colours and
# alpha that netpbm's pngtopam decodes from the input; info, the exit codes and the refusals.
set -u
tskconv="$1"
suite="$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The colours as a PPM and the alpha as a PGM of maxval 255 (pngtopam gives a bitmap for an
# opaque picture), in netpbm's own decoding.
decode() {
  pngtopam "$1" 2> /dev/null | ppmtoppm > "$2.ppm" 2> /dev/null &&
    { pngtopam -alpha "$1" | pamdepth 255 | pgmtopgm; } > "$2.alpha" 2> /dev/null
}

if command -v pngtopam > /dev/null && command -v ppmtoppm > /dev/null; then
  count=0
  for png in "$suite"/*08*.png; do
    name=$(basename "$png" .png)
    for comp in 0 1; do
      "$tskconv" totsk "$png" "$scratch/$name.tsk" --comp $comp ||
        { fail "totsk $name --comp $comp"; continue; }
      "$tskconv" topng "$scratch/$name.tsk" "$scratch/$name.out.png" ||
        { fail "topng $name"; continue; }
      decode "$png" "$scratch/in" || { fail "pngtopam refuses $name"; continue; }
      decode "$scratch/$name.out.png" "$scratch/out" || { fail "pngtopam refuses our $name"; continue; }
      cmp -s "$scratch/in.ppm" "$scratch/out.ppm" || fail "$name --comp $comp: colours differ"
      # pngtopam (netpbm 11.01) writes every pixel of an RGB picture with a transparent colour
      # opaque; that alpha is checked against stb_image in the graphics tests instead.
      if [[ "$name" == *2c08* ]] && grep -qa tRNS "$png"; then continue; fi
      cmp -s "$scratch/in.alpha" "$scratch/out.alpha" || fail "$name --comp $comp: alpha differs"
    done
    count=$((count + 1))
  done
  [ "$count" -ge 10 ] || fail "only $count pictures compared"
else
  echo "netpbm is missing: the round trips are skipped"
fi

# info names every frame and layer.
printf 'BM' > "$scratch/bad.bmp"
"$tskconv" totsk "$suite/basn2c08.png" "$scratch/c.tsk" --comp 2 --quality 90 || fail "totsk JPEG"
"$tskconv" info "$scratch/c.tsk" > "$scratch/info" || fail "info"
grep -q '^frames 1$' "$scratch/info" || fail "info: $(cat "$scratch/info")"
grep -q '^frame 0: 32x32, 24 bits, delay 100, key -1, layers 1, alpha no$' "$scratch/info" ||
  fail "info frame line: $(cat "$scratch/info")"
grep -q '^  layer 0: "Layer" 32x32, 24 bits, visible, key -1, opacity 255, alpha none$' \
  "$scratch/info" || fail "info layer line: $(cat "$scratch/info")"

# check WHAT CODE PATTERN COMMAND...: the exit code, and a failure says one line that matches.
check() {
  local what=$1 code=$2 pattern=$3
  shift 3
  "$@" > "$scratch/out" 2> "$scratch/err"
  local got=$?
  if [ "$got" -ne "$code" ]; then
    fail "$what: exit $got, not $code: $(cat "$scratch/err")"
  elif [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$scratch/err"; then
    fail "$what: message '$(cat "$scratch/err")' lacks /$pattern/"
  elif [ "$code" -eq 1 ] && [ "$(wc -l < "$scratch/err")" -ne 1 ]; then
    fail "$what: more than one line on standard error"
  fi
}
check "--help" 0 "" "$tskconv" --help
grep -q "Exit status" "$scratch/out" || fail "--help lists no exit codes"
check "no command" 2 "^usage:" "$tskconv"
check "unknown option" 2 "^usage:" "$tskconv" topng "$scratch/c.tsk" "$scratch/x.png" --size 3
check "repeated option" 2 "^usage:" "$tskconv" topng "$scratch/c.tsk" "$scratch/x.png" --frame 0 --frame 0
check "bad coding" 2 "^usage:" "$tskconv" totsk "$scratch/c.tsk" "$scratch/x.tsk" --comp 3
check "missing input" 1 "^tskconv: $scratch/none\.tsk: no such file$" \
  "$tskconv" info "$scratch/none.tsk"
check "damaged input" 1 "^tskconv: $scratch/bad\.bmp: " "$tskconv" info "$scratch/bad.bmp"
check "no such frame" 1 "no frame 1$" "$tskconv" topng "$scratch/c.tsk" "$scratch/x.png" --frame 1
cp "$scratch/c.tsk" "$scratch/keep.tsk"
check "output is input" 1 "the output is the input" \
  "$tskconv" totsk "$scratch/c.tsk" "$scratch/./c.tsk"
cmp -s "$scratch/c.tsk" "$scratch/keep.tsk" || fail "the input was written over"
# A failed conversion leaves an existing output as it was.
check "failed topng" 1 "" "$tskconv" topng "$scratch/bad.bmp" "$scratch/keep.tsk"
cmp -s "$scratch/c.tsk" "$scratch/keep.tsk" || fail "a failed conversion touched its output"
# Randomized rows need the same code back.
"$tskconv" totsk "$suite/basn2c08.png" "$scratch/r.tsk" --ident 77 || fail "totsk --ident"
"$tskconv" topng "$scratch/r.tsk" "$scratch/r.png" --ident 77 || fail "topng --ident"
decode "$suite/basn2c08.png" "$scratch/in" && decode "$scratch/r.png" "$scratch/out" &&
  { cmp -s "$scratch/in.ppm" "$scratch/out.ppm" || fail "--ident round trip differs"; }

[ "$failures" -eq 0 ] && echo "tskconv: all passed"
exit $((failures > 0))
