#!/usr/bin/env bash
# vrarc pack, then vrarc cat, gives back every file of a generated tree byte for byte, with and
# without scrambling; append makes the trailer form.
set -u
vrarc="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
tree="$scratch/tree"
mkdir -p "$tree/bg" "$tree/画像/表" "$tree/se"
printf 'title' > "$tree/bg/Title.png"
: > "$tree/empty.txt"
head -c 300000 /dev/urandom > "$tree/se/noise.wav"
yes 'ソースの表示' | head -c 200000 > "$tree/画像/表/text.txt"
head -c 6000000 /dev/zero > "$tree/big.bin"

for mode in "" "--scramble"; do
  out="$scratch/game$mode.dat"
  if ! "$vrarc" pack $mode "$out" "$tree"; then
    echo "FAIL: pack $mode"; failures=$((failures + 1)); continue
  fi
  while IFS= read -r -d '' file; do
    rel=${file#"$tree/"}
    name=${rel//\//\\}
    if ! "$vrarc" cat "$out" "$name" | cmp -s - "$file"; then
      echo "FAIL: cat $mode $rel differs"; failures=$((failures + 1))
    fi
  done < <(find "$tree" -type f -print0)
  count=$("$vrarc" list "$out" | wc -l)
  [ "$count" -eq 5 ] || { echo "FAIL: list $mode shows $count members"; failures=$((failures + 1)); }
done
# Names are found in any case.
"$vrarc" cat "$scratch/game.dat" 'BG\TITLE.PNG' | cmp -s - "$tree/bg/Title.png" || {
  echo "FAIL: case-insensitive name"; failures=$((failures + 1)); }
# The trailer form on a copy of a real program.
"$vrarc" append /usr/bin/true "$scratch/game.dat" "$scratch/game.exe" &&
  "$vrarc" cat "$scratch/game.exe" 'se\noise.wav' | cmp -s - "$tree/se/noise.wav" || {
  echo "FAIL: append"; failures=$((failures + 1)); }
"$vrarc" cat "$scratch/game.dat" 'none.txt' > /dev/null 2>&1 && { echo "FAIL: a missing member"; failures=$((failures + 1)); }

if [ $failures -ne 0 ]; then echo "$failures vrarc case(s) failed"; exit 1; fi
echo "vrarc: every file came back"
