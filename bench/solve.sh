#!/usr/bin/env bash
# Times `crcwords --find` solving for a 32-bit generator outside the
# catalogue from two samples of random bytes, with -w 32 and with every
# width tried, for each sample size; reports the medians and whether the
# generator was found.
# Usage: bench/solve.sh [CRCWORDS] [KILOBYTES...] (default 4 64) with ROUNDS
# in the environment (default 3).
set -euo pipefail
crcwords=$(realpath "${1:-build/crcwords}")
shift $(( $# < 1 ? $# : 1 ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(4 64)
rounds=${ROUNDS:-3}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"

unit=(-w 32 --poly=x12345679 -s xFFFFFFFF --reverse-in=half)
echo "generator x12345679, --reverse-in=half, -s xFFFFFFFF; $rounds rounds, medians; $(nproc) cores"
for kilobytes in "${sizes[@]}"; do
    finds=()
    for sample in 1 2; do
        head -c "${kilobytes}K" /dev/urandom > "$work/sample$sample.bin"
        finds+=("--find=$("$crcwords" "${unit[@]}" -n -B "$work/sample$sample.bin")")
    done
    : > "$work/w32"
    : > "$work/all"
    for _ in $(seq "$rounds"); do
        micros "$crcwords" -w 32 "${finds[@]}" -B "$work/sample1.bin" "$work/sample2.bin" >> "$work/w32"
        micros "$crcwords" "${finds[@]}" -B "$work/sample1.bin" "$work/sample2.bin" >> "$work/all"
    done
    found=$("$crcwords" -w 32 "${finds[@]}" -B "$work/sample1.bin" "$work/sample2.bin" | grep -c -- '--poly=x12345679 --reverse-in=half -s xFFFFFFFF$' || true)
    awk -v k="$kilobytes" -v w="$(median < "$work/w32")" -v a="$(median < "$work/all")" -v f="$found" 'BEGIN {
        printf "two %4d KB samples: -w 32 %7.3f s, every width %7.3f s; the generator %s\n", k, w / 1e6, a / 1e6, (f > 0 ? "found" : "NOT FOUND")
    }'
done
