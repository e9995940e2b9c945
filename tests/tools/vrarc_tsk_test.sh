#!/usr/bin/env bash
# vrarc pack asks the layered image reader which ".tsk" files keep raw planes: a record-format
# file of version 103 or later with CompType 1 is compressed in the archive (storage type 0);
# CompType 0, version 102 and the XML-headed format are stored as they are (storage type 1).
set -u
vrarc="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
tree="$scratch/tree"
mkdir -p "$tree"
# "Tesk103", the record size 40, then the 40-byte header record whose byte 22 is CompType.
record() {
  printf 'Tesk103\x28\x00\x00\x00'
  head -c 22 /dev/zero
  printf "\\x$1"
  head -c 17 /dev/zero
  head -c 500 /dev/zero
}
record 01 > "$tree/raw.tsk"
record 00 > "$tree/zlib.tsk"
{ printf 'Tesk102'; head -c 540 /dev/zero; } > "$tree/old.tsk"
{ printf 'TeskX200'; head -c 540 /dev/zero; } > "$tree/xml.tsk"
"$vrarc" pack "$scratch/game.dat" "$tree" || { echo "FAIL: pack"; exit 1; }
"$vrarc" list "$scratch/game.dat" > "$scratch/list"
for expect in "raw.tsk 0" "zlib.tsk 1" "old.tsk 1" "xml.tsk 1"; do
  set -- $expect
  got=$(awk -F '\t' -v n="$1" '$1 == n { print $2 }' "$scratch/list")
  [ "$got" = "$2" ] || { echo "FAIL: $1 has storage type '$got', not $2"; failures=$((failures + 1)); }
  "$vrarc" cat "$scratch/game.dat" "$1" | cmp -s - "$tree/$1" || {
    echo "FAIL: cat $1 differs"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] && echo "vrarc .tsk storage: all passed"
exit $((failures > 0))
