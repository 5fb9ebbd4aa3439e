#!/bin/sh
# Runs crcwords and crccalc under address-space limits from 24 MB up: each
# run ends with status 0 or 1, never by an abort, and every file gets either
# its exact result line or a message that names it; and an image's records
# in falling address order take memory about their bytes.
# Usage: memory_limits.sh CRCWORDS CRCCALC
set -u
crcwords=$1 crccalc=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
head -c 12582912 /dev/urandom > big.bin
head -c 3145728 /dev/urandom | od -An -tx4 -v | tr -s ' \n' '\n\n' | sed -n 's/^./x&/p' > big.txt
printf '\170\126\064\022\360\336\274\232' > small.bin
printf 'xFFFFFFFF x12345678 x9ABCDEF0\n' > small.txt
printf '3\n1\nbig.txt\n1\n2\n1\nsmall.txt\n2\n' > answers.txt
# hex_pairs ORDER: a megabyte of one-byte HEX records, each 64 KiB block
# after its extended linear address record, in pairs: rising, or falling,
# where each pair's first record stands apart from the run above it and
# its second joins the two.
hex_pairs() {
    awk -v order="$1" 'BEGIN {
        for (step = 0; step < 16; step++) {
            block = order == "rising" ? step : 15 - step
            printf ":02000004%04X%02X\n", block, (256 - (6 + block) % 256) % 256
            for (pair = 0; pair < 32768; pair++) {
                low = 2 * (order == "rising" ? pair : 32767 - pair)
                for (address = low; address <= low + 1; address++) {
                    byte = address * 7 % 256
                    sum = 1 + int(address / 256) + address % 256 + byte
                    printf ":01%04X00%02X%02X\n", address, byte, (256 - sum % 256) % 256
                }
            }
        }
        print ":00000001FF"
    }'
}
hex_pairs rising > rising.hex
hex_pairs falling > falling.hex

failed=0
fail() { echo "FAILED at $limit KB: $*"; failed=1; }
# run COMMAND: the command under the limit, its output in out and err.
run() {
    (ulimit -v "$limit" && sh -c "$1") > out 2> err
    status=$?
    if [ "$status" -gt 1 ] || grep -q -e terminate -e Abort err; then
        fail "$1: status $status: $(head -c 300 err)"
    fi
}
# result LINE NAME: the exact line is out, or a message names the file.
result() {
    grep -qxF "$1" out || grep -qF "crcwords: $2: " err || fail "no line and no message for $2: $(cat out err)"
}

big_bin=$("$crcwords" -j 1 -s xFFFFFFFF -B big.bin)
big_txt=$("$crcwords" -j 1 -f big.txt)
big_pipe="${big_bin%  *}  -"
# Records in falling order take memory and time about their bytes, as in
# rising order.
limit=48000
rising=$("$crcwords" -I rising.hex)
(ulimit -v "$limit" && ulimit -t 20 && exec "$crcwords" -I falling.hex) > out 2> err
[ "$(cat out)" = "${rising%  *}  falling.hex" ] || fail "records in falling order: $(head -c 300 err)"
# The explanation of the longest message it takes, a million words, holds
# their 4 MB and no piece of its own for each, and chains the unshown ones
# on the bulk kernel.
limit=32000
head -c 4194304 big.bin > million.bin
(ulimit -v "$limit" && ulimit -t 20 && exec "$crcwords" --explain -B million.bin) > out 2> err
[ "$(tail -n 1 out)" = "$("$crcwords" -j 1 -B million.bin)" ] || fail "--explain of a million words: $(head -c 300 err)"
limit=24000
while [ "$limit" -le 160000 ]; do
    run "'$crcwords' -s xFFFFFFFF -B small.bin big.bin"
    result 'x2846BE9E  small.bin' small.bin
    result "$big_bin" big.bin
    run "'$crcwords' -f small.txt big.txt"
    result 'x2846BE9E  small.txt' small.txt
    result "$big_txt" big.txt
    run "cat big.bin | '$crcwords' -s xFFFFFFFF -B -"
    result "$big_pipe" -
    # Blocks of a stream beyond what memory holds only mean fewer in flight.
    run "cat big.bin | '$crcwords' -j 128 -s xFFFFFFFF -B -"
    grep -qxF "$big_pipe" out || fail "a pipe with -j 128: $(cat out err | head -c 300)"
    run "printf 'x0 1 2 3' | '$crcwords' -j 4096 -f"
    result 'x3F27ACD3  -' -
    run "'$crccalc' < answers.txt"
    grep -q -e "CRC:${big_txt%  *}" -e 'Soubor nenalezen big.txt' out || fail "crccalc: no result for big.txt"
    grep -q -e 'CRC:xBB63' out || fail "crccalc: no result for small.txt"
    [ "$failed" -eq 0 ] || exit 1
    limit=$((limit + 8000))
done
exit $failed
