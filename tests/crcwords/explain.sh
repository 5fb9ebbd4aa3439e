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

# The last line is what the command prints without --explain, with or
# without --verify: over the words, a file, and the words of a range of
# addresses, the gaps filled ("0123456789ABCDEF" at 0, or at x100; "12345678"
# at x08000000 and "ABCD" at x08000010).
printf 0123456789ABCDEF > r16.bin
printf ':020000040800F2\n:0400100041424344E2\n:08000000313233343536373854\n:00000001FF\n' > app.hex
for arguments in "-w 8 x1" "--model=CRC-16/XMODEM -B c.txt" "--model=CRC-32/ISO-HDLC x34333231" \
    "-B --range=4+4 r16.bin" "-B --base=x100 --range=xFC+8 --fill=0 r16.bin" "-n -B --range=8-x10 r16.bin" \
    "--model=WORD/MPEG-2 -I app.hex" "--model=WORD/MPEG-2 -I --range=x08000000+x18 --fill=0 app.hex"; do
    # shellcheck disable=SC2086
    plain=$("$crcwords" $arguments)
    for explain in --explain "--explain --verify" --explain=register; do
        # shellcheck disable=SC2086
        explained=$("$crcwords" $explain $arguments | tail -n 1)
        [ "$plain" = "$explained" ] || { echo "FAILED: $explain $arguments ends in '$explained', not '$plain'"; failed=1; }
    done
done
# The words explained are those of the range, each at its address, a gap's
# fill among them.
"$crcwords" --explain -B --base=x100 --range=xFC+8 --fill=0 r16.bin | awk 'NR <= 2 || /^Word/' > headings.txt
cat > expected.txt <<'HEADINGS'
The CRC of 2 words, width 32, from the state x0, the words of the addresses x000000FC to x00000103
(the fill byte x0 where nothing is held) read least significant byte first, each divided from the
Word 1 of 2, x0, at x000000FC the bytes x0 x0 x0 x0
Word 2 of 2, x33323130, at x00000100 the bytes x30 x31 x32 x33
HEADINGS
cmp -s expected.txt headings.txt || { echo "FAILED: the words of a range explained:"; diff expected.txt headings.txt; failed=1; }

# A file or an image that crcwords refuses without --explain, it refuses
# with it, in the same words and with the same status: a partial last word
# that no rule completes, an image that is none, a range that holds none of it.
printf '\170\126\064\022\360' > five.bin
for arguments in "-B five.bin" "-I five.bin" "-I --range=0+4 app.hex"; do
    # shellcheck disable=SC2086
    "$crcwords" $arguments > plain.out 2> plain.err
    plain_status=$?
    # shellcheck disable=SC2086
    "$crcwords" --explain $arguments > explained.out 2> explained.err
    status=$?
    if [ $status -ne $plain_status ] || [ $status -eq 0 ] || [ -s explained.out ] || ! cmp -s plain.err explained.err; then
        echo "FAILED: --explain $arguments (status $status, without --explain $plain_status):"
        cat explained.out explained.err
        failed=1
    fi
done

# At most 1048576 words are explained: a file of that many is, one word
# more is refused, and so is a range of more, however much of it is gap.
head -c 4194304 /dev/zero > most.bin
head -c 4194308 /dev/zero > more.bin
expected_most=$("$crcwords" -B most.bin)
explained_most=$("$crcwords" --explain -B most.bin | tail -n 1)
[ "$explained_most" = "$expected_most" ] || { echo "FAILED: 1048576 words explained end in '$explained_most'"; failed=1; }
for arguments in "-B more.bin" "-B --range=0+x400004 more.bin" "-I --range=x0-xFFFFFFFC app.hex"; do
    name=${arguments##* }
    # shellcheck disable=SC2086
    "$crcwords" --explain $arguments > actual.out 2> actual.err
    status=$?
    if [ $status -ne 1 ] || [ -s actual.out ] || [ "$(cat actual.err)" != "crcwords: $name: --explain takes at most 1048576 words" ]; then
        echo "FAILED: --explain $arguments (status $status):"; cat actual.err; failed=1
    fi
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

# --explain=html --output: the page written whole into the file, the line
# printed without --explain on standard output, for the words and a file;
# nothing written where it cannot be, status 1.
for arguments in "-w 8 x12345678" "--model=CRC-16/XMODEM -B c.txt"; do
    # shellcheck disable=SC2086
    "$crcwords" --explain=html --output=out.html $arguments > result.txt
    # shellcheck disable=SC2086
    "$crcwords" --explain=html $arguments > page.html
    # shellcheck disable=SC2086
    { [ "$(cat result.txt)" = "$("$crcwords" $arguments)" ] && [ -s page.html ] && cmp -s page.html out.html; } ||
        { echo "FAILED: --explain=html --output=out.html $arguments: the page or the result line differs"; failed=1; }
done
"$crcwords" --explain=html --output=none/page.html x1 > actual.out 2> actual.err
status=$?
if [ $status -ne 1 ] || [ -s actual.out ] || [ -e none ] ||
    [ "$(cat actual.err)" != "crcwords: none/page.html: No such file or directory; nothing was written" ]; then
    echo "FAILED: --explain=html --output=none/page.html (status $status):"; cat actual.err; failed=1
fi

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
refused 2 "crcwords: invalid view 'bits': division, register or html" --explain=bits x1
refused 2 "crcwords: --verify goes with --explain or --explain=register" --verify x1
refused 2 "crcwords: --verify goes with --explain or --explain=register" --explain=html --verify x1
refused 2 "crcwords: --explain=html takes the words or one file" --explain=html -B c.txt c.txt
refused 2 "crcwords: --output goes with --store or --store-length, with -I or -B, without -c or --find, or with --explain=html" --output=page.html x1
refused 2 "crcwords: --explain goes with the words, -f, -B or -I, without -c, -e, -t, --expect, --find or --store" --explain=html -I --store=end --output=stored.hex app.hex
refused 2 "crcwords: --explain goes with the words, -f, -B or -I, without -c, -e, -t, --expect, --find or --store" --explain -t x1
refused 2 "crcwords: --explain goes with the words, -f, -B or -I, without -c, -e, -t, --expect, --find or --store" --explain --find=x1 x1
refused 2 "crcwords: --explain goes with the words, -f, -B or -I, without -c, -e, -t, --expect, --find or --store" --explain -I --store=end --output=stored.hex app.hex
exit $failed
