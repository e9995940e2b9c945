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

# check WHAT CODE PATTERN COMMAND...: the command exits with CODE, and its standard error matches
# the extended regular expression PATTERN (empty: says nothing); a failure (1) says one line.
check() {
  local what=$1 code=$2 pattern=$3
  shift 3
  "$@" > "$scratch/out" 2> "$scratch/err"
  local got=$?
  if [ "$got" -ne "$code" ]; then
    echo "FAIL: $what: exit $got, not $code"; cat "$scratch/err"; failures=$((failures + 1))
  elif [ -z "$pattern" ] && [ -s "$scratch/err" ]; then
    echo "FAIL: $what: unexpected message: $(cat "$scratch/err")"; failures=$((failures + 1))
  elif [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$scratch/err"; then
    echo "FAIL: $what: message '$(cat "$scratch/err")' lacks /$pattern/"; failures=$((failures + 1))
  elif [ "$code" -eq 1 ] && [ "$(wc -l < "$scratch/err")" -ne 1 ]; then
    echo "FAIL: $what: more than one line on standard error"; failures=$((failures + 1))
  fi
}

# Exit codes: --help on standard output with 0; bad usage 2 with the usage on standard error.
check "--help" 0 "" "$vrarc" --help
grep -q 'exit status: 0 success, 1 failure' "$scratch/out" || {
  echo "FAIL: --help lists no exit codes"; failures=$((failures + 1)); }
check "no arguments" 2 "^usage: vrarc pack" "$vrarc"
grep -q . "$scratch/out" && { echo "FAIL: usage on standard output"; failures=$((failures + 1)); }
check "unknown command" 2 "^usage:" "$vrarc" unpack "$scratch/game.dat"
check "pack with a stray option" 2 "^usage:" "$vrarc" pack --shuffle a b
check "list with two archives" 2 "^usage:" "$vrarc" list a b

# A missing archive, or a folder given as one, fails and names it; it is never an empty listing.
check "list of a missing archive" 1 "^vrarc: $scratch/none\.dat: no such file$" \
  "$vrarc" list "$scratch/none.dat"
[ -s "$scratch/out" ] && { echo "FAIL: list of a missing archive printed"; failures=$((failures + 1)); }
check "cat from a missing archive" 1 "none\.dat: no such file" "$vrarc" cat "$scratch/none.dat" a
check "list of a folder" 1 "tree: a folder, not an archive" "$vrarc" list "$tree"
check "pack of a missing folder" 1 "nothing: no such folder" "$vrarc" pack "$scratch/x.dat" "$scratch/nothing"
check "append from a missing program" 1 "nothing" "$vrarc" append "$scratch/nothing" "$scratch/game.dat" "$scratch/x.exe"

# A missing member names the member and the archive.
check "a missing member" 1 "^vrarc: $scratch/game\.dat: none\.txt:ファイルがありません$" \
  "$vrarc" cat "$scratch/game.dat" none.txt

# "/" works between folders as "\" does, in Shift-JIS names too.
check "cat with slashes" 0 "" "$vrarc" cat "$scratch/game.dat" '画像/表/text.txt'
cmp -s "$scratch/out" "$tree/画像/表/text.txt" || { echo "FAIL: cat with /"; failures=$((failures + 1)); }
check "cat with mixed separators" 0 "" "$vrarc" cat "$scratch/game--scramble.dat" 'BG/title.PNG'
cmp -s "$scratch/out" "$tree/bg/Title.png" || { echo "FAIL: cat with / and case"; failures=$((failures + 1)); }

# Names that archive lookups cannot tell apart are refused, naming both; names that only look
# alike (full-width letters of two cases, a trail byte that looks like a capital) are kept.
clash="$scratch/clash"
mkdir -p "$clash/Sub" "$clash/sub"
printf 'upper' > "$clash/Sub/A.txt"
printf 'lower' > "$clash/sub/a.txt"
check "names that differ in case" 1 'clash: "Sub/A\.txt" and "sub/a\.txt" differ only in letter case' \
  "$vrarc" pack "$scratch/clash.dat" "$clash"
[ -e "$scratch/clash.dat" ] && { echo "FAIL: a refused pack wrote its output"; failures=$((failures + 1)); }
alike="$scratch/alike"
mkdir -p "$alike"
printf 'full A' > "$alike/Ａ.txt"
printf 'full a' > "$alike/ａ.txt"
printf 'katakana a' > "$alike/ア.txt"  # 83 41
printf 'katakana di' > "$alike/ヂ.txt"  # 83 61
check "names that only look alike" 0 "" "$vrarc" pack "$scratch/alike.dat" "$alike"
for f in Ａ ａ ア ヂ; do
  "$vrarc" cat "$scratch/alike.dat" "$f.txt" | cmp -s - "$alike/$f.txt" || {
    echo "FAIL: $f.txt did not come back"; failures=$((failures + 1)); }
done

# OUT inside FOLDER is never packed into itself, not even when it is there from an earlier run.
self="$scratch/self"
mkdir -p "$self"
printf 'data' > "$self/data.txt"
check "pack into its own folder" 0 "" "$vrarc" pack "$self/game.dat" "$self"
check "pack into its own folder again" 0 "" "$vrarc" pack "$self/game.dat" "$self/"
"$vrarc" list "$self/game.dat" > "$scratch/self.list"
[ "$(cut -f1 "$scratch/self.list")" = "data.txt" ] || {
  echo "FAIL: pack took its output in: $(cut -f1 "$scratch/self.list" | tr '\n' ' ')"; failures=$((failures + 1)); }

# A damaged compressed member: the message names the member and the archive. The one member's
# zlib stream ends the file; its header check (0x78 0x9C) is broken.
damaged="$scratch/damaged"
mkdir -p "$damaged/文書"
yes 'compressible line' | head -c 4000 > "$damaged/文書/a.txt"
"$vrarc" pack "$scratch/damaged.dat" "$damaged"
size=$("$vrarc" list "$scratch/damaged.dat" | cut -f3)
type=$("$vrarc" list "$scratch/damaged.dat" | cut -f2)
[ "$type" = 0 ] || { echo "FAIL: the member is not compressed (type $type)"; failures=$((failures + 1)); }
at=$(($(stat -c %s "$scratch/damaged.dat") - size + 1))
printf '\x00' | dd of="$scratch/damaged.dat" bs=1 seek="$at" conv=notrunc status=none
check "a damaged compressed member" 1 \
  "^vrarc: $scratch/damaged\.dat: 文書.a\.txt: .*(header|invalid|incorrect)" \
  "$vrarc" cat "$scratch/damaged.dat" '文書/a.txt'

if [ $failures -ne 0 ]; then echo "$failures vrarc case(s) failed"; exit 1; fi
echo "vrarc: every file came back"
