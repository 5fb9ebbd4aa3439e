#!/bin/sh
# An output on another file system than the current folder is written: its
# temporary file lies beside it, so that the rename stays within one file
# system. Skipped (77) where /dev/shm is missing or on the same one.
# Usage: output_on_another_file_system.sh CRCWORDS
set -u
crcwords=$1
work=$(mktemp -d)
[ -d /dev/shm ] && elsewhere=$(mktemp -d /dev/shm/crcwords.XXXXXX) || exit 77
trap 'rm -rf "$work" "$elsewhere"' EXIT
cd "$work" || exit 1
[ "$(stat -c %d .)" != "$(stat -c %d "$elsewhere")" ] || exit 77

printf '\170\126\064\022\360\336\274\232' > eight.bin
store="--model=WORD/MPEG-2 -B --store=end"
# shellcheck disable=SC2086
"$crcwords" $store --output=here.bin eight.bin > /dev/null || exit 1
# shellcheck disable=SC2086
if ! "$crcwords" $store --output="$elsewhere/there.bin" eight.bin > /dev/null || ! cmp -s here.bin "$elsewhere/there.bin"; then
    echo "FAILED: an output on another file system"
    exit 1
fi
