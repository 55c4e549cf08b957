#!/bin/sh
# make run's guide: made again only when the program or its text changed,
# and then with the colours that F3 saved into the one before.
source_dir=$1
mirald=$2
program=$3
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/program" || exit 1
ln -s "$mirald" "$scratch/mirald" || exit 1
cp "$program" "$scratch/program/program.com" || exit 1
printf 'Le guide\n' > "$scratch/guide.txt"
guide() { make -s -C "$source_dir" BUILD="$scratch" GUIDE="$scratch/guide.txt" "$scratch/MIRALD.COM"; }
colours() { od -An -tx1 -j3 -N6 "$scratch/MIRALD.COM" | tr -d ' \n'; }
fail() { echo "$1"; exit 1; }

guide || fail "the guide was not made"
stored=$(colours)
# F7 then F3, as the reader of the guide does it, in the copy's directory
# (shot without --dir would run in a scratch directory of its own).
"$mirald" shot "$scratch/MIRALD.COM" --dir "$scratch" --keys "F7 F3" >/dev/null ||
  fail "shot failed"
saved=$(colours)
[ "$saved" != "$stored" ] || fail "F3 saved nothing ($stored)"

guide || fail "the second make failed"
[ "$(colours)" = "$saved" ] || fail "a second make run lost the colours: $(colours), not $saved"

# The program and then the text changed: made again, the colours kept.
touch -d '+1 minute' "$scratch/program/program.com"
guide || fail "the remake for the program failed"
[ "$(colours)" = "$saved" ] || fail "a new program lost the colours: $(colours), not $saved"
printf 'Le guide, revu\n' > "$scratch/guide.txt"
touch -d '+2 minutes' "$scratch/guide.txt"
guide || fail "the remake for the text failed"
[ "$(colours)" = "$saved" ] || fail "a new text lost the colours: $(colours), not $saved"
"$mirald" text "$scratch/MIRALD.COM" | grep -q 'revu' || fail "the new text is not in the guide"
exit 0
