#!/usr/bin/env bash
# Times `crcwords -B -s xFFFFFFFF` on a file of random bytes with the default
# configuration, another generator and words stored most significant byte
# first fed bit 31 first, against `cksum -a crc` on the same file, all in
# one round after the other; reports the medians and each one's ratio to the
# default and to cksum, for each number of workers.
# Usage: bench/configurations.sh [CRCWORDS] [MEGABYTES] [ROUNDS] [JOBS...]
set -euo pipefail
crcwords=$(realpath "${1:-build/crcwords}")
megabytes=${2:-400}
rounds=${3:-9}
shift $(( $# < 3 ? $# : 3 ))
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(1 "$(nproc)")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/random.bin
head -c "${megabytes}M" /dev/urandom > "$data"

# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"

configurations=("" "--poly=x1EDC6F41" "--reverse-in=none --big-endian")
: > "$work/cksum"
for _ in $(seq "$rounds"); do
    micros cksum -a crc "$data" >> "$work/cksum"
    for j in "${jobs[@]}"; do
        for c in "${!configurations[@]}"; do
            # shellcheck disable=SC2086
            micros "$crcwords" -B -s xFFFFFFFF ${configurations[$c]} -j "$j" "$data" >> "$work/j$j.c$c"
        done
    done
done

cksum_median=$(median < "$work/cksum")
echo "file: $megabytes MB of random bytes; $rounds rounds; cksum -a crc median $(awk -v t="$cksum_median" 'BEGIN { printf "%.3f", t / 1e6 }') s"
for j in "${jobs[@]}"; do
    default=$(median < "$work/j$j.c0")
    for c in "${!configurations[@]}"; do
        m=$(median < "$work/j$j.c$c")
        awk -v j="$j" -v m="$m" -v d="$default" -v k="$cksum_median" -v name="${configurations[$c]:-default}" 'BEGIN {
            printf "-j %-3s %-32s %7.3f s  %5.2f x default  %5.2f x cksum\n", j, name, m / 1e6, m / d, m / k
        }'
    done
done
