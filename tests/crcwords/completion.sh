#!/usr/bin/env bash
# The completion offers nothing after -w or --width=, which take any width,
# the notations after -o, the options after a dash, and file names in the
# file modes and after an option that takes a FILE: whole names
# with blanks, and folders as file names (bash then adds their slash). Each
# reply is compared item by item, so that a name split at a blank shows.
# Usage: completion.sh COMPLETION_FILE CRCWORDS
set -u
# Outside a completion bash has no compopt; this one notes what was asked.
compopt() { compopt_asked="$*"; }
# The completion asks the program for its options, their values and the
# model names.
program=$2
crcwords() { "$program" "$@"; }
source "$1"
failed=0
# expect EXPECTED_ITEMS_JOINED_BY_| WORD...
expect() {
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    compopt_asked=""
    _crcwords
    local actual
    actual=$(IFS='|'; echo "${COMPREPLY[*]}")
    if [ "$actual" != "$expected" ]; then
        echo "crcwords ${COMP_WORDS[*]}: offered ${#COMPREPLY[@]} '$actual', expected '$expected'"
        failed=1
    fi
}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch image.bin "my fw.bin" fw_1.bin
mkdir sub
expect "" crcwords -w ""
expect "" crcwords --width = 1
expect "x|b|d|c" crcwords --notation ""
expect "--width|--with-options" crcwords --wi
expect "--value-only" crcwords --va
expect "image.bin" crcwords -B ima
expect "my fw.bin" crcwords -B my
[ "$compopt_asked" = "-o filenames" ] || { echo "file names without -o filenames"; failed=1; }
expect "sub" crcwords --binary su
expect "fw_1.bin" crcwords -eB fw_
expect "image.bin" crcwords -I ima
expect "image.bin" crcwords -nI ima
expect "image.bin" crcwords --image ima
expect "image.bin" crcwords -I --output = ima
expect "image.bin" crcwords -I --symbols ima
expect "fw_1.bin" crcwords --check fw_
expect "--check" crcwords --che
expect "word|none|byte|half" crcwords --reverse-in = ""
expect "none" crcwords --reverse-in = n
expect "list|$(crcwords --model=list | cut -d ' ' -f 1 | paste -sd '|')" crcwords --model = ""
expect "CRC-16/MAXIM-DOW|CRC-16/MCRF4XX|CRC-16/MODBUS" crcwords --model = CRC-16/M
expect "--width|--with-options" crcwords --wi
expect "-j" crcwords -j
expect "" crcwords -j ""
expect "word|none|byte|half" crcwords --reverse-in ""
expect "--reverse-in|--reverse-out" crcwords --rev
expect "--little-endian" crcwords --lit
expect "--with-options" crcwords --with
expect "" crcwords --poly = ""
expect "" crcwords x1 ima
expect "" crcwords -s x1 ima
complete -p crcwords > /dev/null || { echo "crcwords has no completion"; failed=1; }
exit $failed
