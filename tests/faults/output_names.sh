#!/bin/sh
# An output whose name holds something other than a regular file, which the
# output would replace, is refused with that reason and nothing is written:
# a folder, named with or without a separator at its end, a device, on
# Windows by its reserved name in any folder (force.sh has a link and a
# pipe). A name that holds nothing is written.
# Usage: output_names.sh CRCWORDS
set -u
crcwords=$1
. "$(dirname "$0")/temporary_files.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

printf '\170\126\064\022\360\336\274\232' > eight.bin
mkdir folder
failed=0
# refused NAME: the output NAME is not a regular file.
refused() {
    "$crcwords" --model=WORD/MPEG-2 -B --store=end --output="$1" eight.bin > actual.out 2> actual.err
    status=$?
    printf 'crcwords: eight.bin: %s: not a regular file; nothing was written\n' "$1" > expected.err
    if [ $status -ne 1 ] || [ -s actual.out ] || ! cmp -s actual.err expected.err; then
        echo "FAILED: --output=$1: exit status $status, expected 1; it said:"
        cat actual.out actual.err
        failed=1
    fi
    left=$(temporary_in .; temporary_in folder)
    [ -z "$left" ] || { echo "FAILED: --output=$1 left $left"; failed=1; }
}
refused folder
refused folder/
if [ -n "${CRCCALC_WINDOWS:-}" ]; then
    refused 'folder\'
    refused NUL
    refused CON
    refused 'folder\NUL'
else
    refused /dev/null
fi
if ! "$crcwords" --model=WORD/MPEG-2 -B --store=end --output=folder/new.bin eight.bin > /dev/null ||
    [ ! -s folder/new.bin ]; then
    echo "FAILED: a new output in a folder"
    failed=1
fi
exit $failed
