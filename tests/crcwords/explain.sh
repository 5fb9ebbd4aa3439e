#!/bin/sh
# crcwords --explain: each worked example of the manual's LEARNING section
# is the program's whole output for its command line, byte for byte, and
# each example in the manual is an excerpt of one, its lines in order; and
# the refusals of options that cannot go with it.
# Usage: explain.sh CRCWORDS FIXTURES_DIR MANUAL_PAGE
set -u
crcwords=$1 fixtures=$2 manual=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf '123456789' > c.txt
failed=0

# example FIXTURE ARGUMENT...: the output is the fixture, status 0.
example() {
    fixture=$1
    shift
    "$crcwords" "$@" > actual.out 2> actual.err
    status=$?
    if [ $status -ne 0 ] || [ -s actual.err ] || ! cmp -s "$fixtures/$fixture" actual.out; then
        echo "FAILED: crcwords $* (status $status) differs from $fixture:"
        diff "$fixtures/$fixture" actual.out | head -20
        cat actual.err
        failed=1
    fi
}
example crc8_word.txt -w 8 --explain x1
example crc16_file.txt --model=CRC-16/XMODEM --explain -B c.txt
example crc32_verify.txt --model=CRC-32/ISO-HDLC --explain --verify x34333231
example crc5_register.txt -w 5 --poly=x05 -s x1F --reverse-out --explain=register --verify x34333231

# The last line is what the command prints without --explain.
for arguments in "-w 8 x1" "--model=CRC-16/XMODEM -B c.txt" "--model=CRC-32/ISO-HDLC x34333231"; do
    # shellcheck disable=SC2086
    plain=$("$crcwords" $arguments)
    # shellcheck disable=SC2086
    explained=$("$crcwords" --explain $arguments | tail -n 1)
    [ "$plain" = "$explained" ] || { echo "FAILED: --explain $arguments ends in '$explained', not '$plain'"; failed=1; }
done

# Every example block of the LEARNING section, its roff escapes undone and
# without its command line and the elisions, is found line by line, in
# order, in one of the fixtures.
sed -n '/^\.SH LEARNING/,/^\.SH /p' "$manual" | awk '
    /^\.EX/ { block++; inside = 1; next }
    /^\.EE/ { inside = 0; next }
    inside && !/^\$ / && $0 != "[...]" { gsub(/\\-/, "-"); gsub(/\\e/, "\\"); print > ("block" block ".txt") }'
blocks=$(ls block*.txt 2> /dev/null | wc -l)
[ "$blocks" -ge 4 ] || { echo "FAILED: the manual's LEARNING section has $blocks examples"; failed=1; }
for block in block*.txt; do
    [ -f "$block" ] || continue
    in_a_fixture=1
    for fixture in "$fixtures"/*.txt; do
        # The block's lines, each found after the one before.
        if awk 'NR == FNR { want[++wanted] = $0; next } at < wanted && $0 == want[at + 1] { at++ } END { exit at == wanted ? 0 : 1 }' "$block" "$fixture"; then
            in_a_fixture=0
            break
        fi
    done
    [ $in_a_fixture -eq 0 ] || { echo "FAILED: a LEARNING example is in no fixture:"; cat "$block"; failed=1; }
done

# case_ STATUS STDERR ARGUMENT...: a refusal.
try='Try '\''crcwords --help'\'' for more information.'
refused() {
    expected_status=$1 expected_err=$2
    shift 2
    "$crcwords" "$@" > actual.out 2> actual.err
    status=$?
    printf '%s\n%s\n' "$expected_err" "$try" > expected.err
    if [ $status -ne "$expected_status" ] || [ -s actual.out ] || ! cmp -s expected.err actual.err; then
        echo "FAILED: crcwords $* (status $status):"
        cat actual.err
        failed=1
    fi
}
refused 2 "crcwords: invalid view 'bits': division or register" --explain=bits x1
refused 2 "crcwords: --verify goes with --explain" --verify x1
refused 2 "crcwords: --explain goes with the words, -f or -B, without -c, -e, -t, --expect, --find or --store" --explain -t x1
refused 2 "crcwords: --explain goes with the words, -f or -B, without -c, -e, -t, --expect, --find or --store" --explain --find=x1 x1
exit $failed
