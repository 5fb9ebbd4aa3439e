#!/usr/bin/env bash
# Times `crcwords -B -w 32` on a file of random bytes against `cksum -a crc`
# on the same file, alternating the runs, for each number of workers; reports
# the median times, crcwords' throughput and its ratio to cksum, and its peak
# resident memory.
# Usage: bench/binary.sh [CRCWORDS] [MEGABYTES] [ROUNDS] [JOBS...]
# OPTIONS in the environment are more options of crcwords (a unit's
# configuration: OPTIONS='--poly=x1EDC6F41').
set -euo pipefail
crcwords=$(realpath "${1:-build/crcwords}")
megabytes=${2:-400}
rounds=${3:-5}
shift $(( $# < 3 ? $# : 3 ))
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(1 2 4 8 "$(nproc)")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/random.bin
head -c "${megabytes}M" /dev/urandom > "$data"

# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"

: > "$work/cksum"
for j in "${jobs[@]}"; do : > "$work/j$j"; done
for _ in $(seq "$rounds"); do
    micros cksum -a crc "$data" >> "$work/cksum"
    for j in "${jobs[@]}"; do
        # shellcheck disable=SC2086
        micros "$crcwords" -B -w 32 ${OPTIONS:-} -j "$j" "$data" >> "$work/j$j"
    done
done

bytes=$(stat -c %s "$data")
cksum_median=$(median < "$work/cksum")
echo "file: $megabytes MB of random bytes; $rounds rounds; cksum -a crc median $(awk -v t="$cksum_median" 'BEGIN { printf "%.3f", t / 1e6 }') s"
# shellcheck disable=SC2086
echo "CRC: $("$crcwords" -B -w 32 ${OPTIONS:-} "$data" | cut -d ' ' -f 1)${OPTIONS:+ with $OPTIONS}"
for j in "${jobs[@]}"; do
    m=$(median < "$work/j$j")
    # shellcheck disable=SC2086
    peak=$(/usr/bin/time -f '%M' "$crcwords" -B -w 32 ${OPTIONS:-} -j "$j" "$data" 2>&1 > /dev/null | tail -n 1)
    awk -v j="$j" -v m="$m" -v c="$cksum_median" -v b="$bytes" -v p="$peak" 'BEGIN {
        printf "-j %-3s %7.3f s  %8.1f MB/s  %6.2f x cksum  peak %s KB\n", j, m / 1e6, b / m, m / c, p
    }'
done
