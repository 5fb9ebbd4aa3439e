#!/usr/bin/env bash
# Times crccalc's CRC-32 and CRC-16 file mode on a data file of random
# hexadecimal tokens against `LC_ALL=C wc -w` on the same file, alternating
# the runs, and reports the median ratios and crccalc's peak resident memory.
# Usage: bench/file_mode.sh [CRCCALC] [TOKENS] [ROUNDS]
set -euo pipefail
crccalc=$(realpath "${1:-build/crccalc}")
tokens=${2:-10000000}
rounds=${3:-7}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/tokens.txt

# One state token, then TOKENS words such as x1A2B3C4D, one per line.
awk -v n="$tokens" 'BEGIN {
    srand(20261222)
    print "xFFFFFFFF"
    for (i = 0; i < n; i++) printf "x%X%04X\n", int(rand() * 65536), int(rand() * 65536)
}' > "$data"
printf '3\n1\n%s\n2\n' "$data" > "$work/crc32.in"
printf '2\n1\n%s\n2\n' "$data" > "$work/crc16.in"

seconds() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    echo $(( (end - start) / 1000 ))
}
run_crccalc() { "$crccalc" < "$1"; }
run_wc() { LC_ALL=C wc -w "$data"; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$work/wc" ; : > "$work/r32" ; : > "$work/r16"
for _ in $(seq "$rounds"); do
    w=$(seconds run_wc)
    c32=$(seconds run_crccalc "$work/crc32.in")
    c16=$(seconds run_crccalc "$work/crc16.in")
    echo "$w" >> "$work/wc"
    awk -v c="$c32" -v w="$w" 'BEGIN { printf "%.3f\n", c / w }' >> "$work/r32"
    awk -v c="$c16" -v w="$w" 'BEGIN { printf "%.3f\n", c / w }' >> "$work/r16"
    printf 'wc -w %6.3f s   CRC-32 %6.3f s   CRC-16 %6.3f s\n' \
        "$(awk -v t="$w" 'BEGIN { print t / 1e6 }')" \
        "$(awk -v t="$c32" 'BEGIN { print t / 1e6 }')" \
        "$(awk -v t="$c16" 'BEGIN { print t / 1e6 }')"
done

peak() { /usr/bin/time -f '%M' "$crccalc" < "$1" 2>&1 > /dev/null | tail -n 1; }
echo "file: $tokens tokens, $(stat -c %s "$data") bytes; $rounds rounds"
echo "CRC-32: $("$crccalc" < "$work/crc32.in" | grep -o 'CRC:x[0-9A-F]*')"
echo "median time ratio to wc -w: CRC-32 $(median < "$work/r32"), CRC-16 $(median < "$work/r16")"
echo "peak resident memory: CRC-32 $(peak "$work/crc32.in") KB, CRC-16 $(peak "$work/crc16.in") KB"
