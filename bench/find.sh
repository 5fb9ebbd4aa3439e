#!/usr/bin/env bash
# Times `crcwords --find` over a binary file of random bytes, read as a named
# file and through a pipe, with one worker and with every core, against
# `cksum -a crc` on the same file, alternating the runs; reports the medians
# and the ratios to cksum. The search reads the file once and chains every
# configuration's words on the cores.
# Usage: bench/find.sh [CRCWORDS] [MEGABYTES...] (default 8 40) with ROUNDS
# in the environment (default 5).
set -euo pipefail
crcwords=$(realpath "${1:-build/crcwords}")
shift $(( $# < 1 ? $# : 1 ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(8 40)
rounds=${ROUNDS:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"

piped() { "$crcwords" "$@" < "$data"; }
for megabytes in "${sizes[@]}"; do
    data=$work/random.bin
    head -c "${megabytes}M" /dev/urandom > "$data"
    value=$("$crcwords" -B -n --reverse-in=none -s xFFFFFFFF "$data")
    for run in cksum file_j1 file_all pipe_all; do : > "$work/$run"; done
    for _ in $(seq "$rounds"); do
        micros cksum -a crc "$data" >> "$work/cksum"
        micros "$crcwords" --find="$value" -j 1 -B "$data" >> "$work/file_j1"
        micros "$crcwords" --find="$value" -B "$data" >> "$work/file_all"
        micros piped --find="$value" -B - >> "$work/pipe_all"
    done
    c=$(median < "$work/cksum")
    echo "$megabytes MB, $rounds rounds, cksum -a crc $(awk -v t="$c" 'BEGIN { printf "%.3f", t / 1e6 }') s"
    for run in file_j1 file_all pipe_all; do
        m=$(median < "$work/$run")
        awk -v r="$run" -v m="$m" -v c="$c" 'BEGIN { printf "  --find %-9s %7.3f s  %6.1f x cksum\n", r, m / 1e6, m / c }'
    done
done
