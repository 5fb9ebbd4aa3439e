#!/usr/bin/env bash
# Times crccalc's CRC-32 and CRC-16 file mode on a data file of random
# hexadecimal tokens against `LC_ALL=C wc -w` on the same file, alternating
# the runs, on every core and on one (taskset), and crcwords -f with 1, 2, 4,
# 8 and every worker; reports the median ratios to wc -w and the peak
# resident memory.
# Usage: bench/file_mode.sh [BUILD_DIR] [TOKENS] [ROUNDS]
set -euo pipefail
build=$(realpath "${1:-build}")
crccalc=$build/crccalc
crcwords=$build/crcwords
tokens=${2:-10000000}
rounds=${3:-7}
cores=$(nproc)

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

# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"
dialogue() { "$crccalc" < "$1"; }
one_core() { taskset -c 0 "$crccalc" < "$1"; }

runs=(crc32 crc16 crc32_one crc16_one)
jobs=(1 2 4 8 "$cores")
: > "$work/wc"
for r in "${runs[@]}"; do : > "$work/$r"; done
for j in "${jobs[@]}"; do : > "$work/j$j"; done
for _ in $(seq "$rounds"); do
    micros env LC_ALL=C wc -w "$data" >> "$work/wc"
    micros dialogue "$work/crc32.in" >> "$work/crc32"
    micros dialogue "$work/crc16.in" >> "$work/crc16"
    micros one_core "$work/crc32.in" >> "$work/crc32_one"
    micros one_core "$work/crc16.in" >> "$work/crc16_one"
    for j in "${jobs[@]}"; do
        micros "$crcwords" -f -j "$j" "$data" >> "$work/j$j"
    done
done

wc_median=$(median < "$work/wc")
ratio() { awk -v c="$(median < "$work/$1")" -v w="$wc_median" 'BEGIN { printf "%.3f (%.3f s)", c / w, c / 1e6 }'; }
peak() { /usr/bin/time -f '%M' "$crccalc" < "$1" 2>&1 > /dev/null | tail -n 1; }
echo "file: $tokens tokens, $(stat -c %s "$data") bytes; $rounds rounds, medians; $cores cores"
echo "wc -w: $(awk -v w="$wc_median" 'BEGIN { printf "%.3f s", w / 1e6 }')"
echo "CRC-32: $("$crccalc" < "$work/crc32.in" | grep -o 'CRC:x[0-9A-F]*')"
echo "time ratio to wc -w, every core: CRC-32 $(ratio crc32), CRC-16 $(ratio crc16)"
echo "time ratio to wc -w, one core:   CRC-32 $(ratio crc32_one), CRC-16 $(ratio crc16_one)"
echo "peak resident memory: CRC-32 $(peak "$work/crc32.in") KB, CRC-16 $(peak "$work/crc16.in") KB"
echo "crcwords -f (CRC-32) by workers:"
for j in "${jobs[@]}"; do
    echo "  -j $j: $(ratio "j$j") of wc -w"
done
