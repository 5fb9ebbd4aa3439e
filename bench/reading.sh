#!/usr/bin/env bash
# The readings of a binary file against their floors: `crcwords -B` with one
# worker against a plain read() loop on the same kernel (read_loop_bench)
# and `cksum -a crc`; with every worker in ranges of positioned reads and,
# from 16 workers on, in units of one mapping of the file; each in the
# default configuration and two others. Reports medians and the largest
# anonymous memory (RssAnon in /proc/PID/status) seen while each runs: a
# mapping's pages are the page cache's, counted in the resident set but
# not in RssAnon.
# Usage: bench/reading.sh [BUILD_DIR] [MEGABYTES] [ROUNDS]
set -euo pipefail
build=$(realpath "${1:-build}")
megabytes=${2:-400}
rounds=${3:-7}
crcwords=$build/crcwords
cmake --build "$build" --target read_loop_bench > /dev/null
read_loop=$build/read_loop_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$work/random.bin
head -c "${megabytes}M" /dev/urandom > "$data"
# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"
all=$(nproc)

# name|command: each timed in every round, in this order.
runs=(
    "cksum -a crc|cksum -a crc $data"
    "read() loop|$read_loop $data"
    "-j 1|$crcwords -B -j 1 $data"
    "-j 1 --poly=x1EDC6F41|$crcwords -B -j 1 --poly=x1EDC6F41 $data"
    "-j 1 --reverse-in=none --big-endian|$crcwords -B -j 1 --reverse-in=none --big-endian $data"
    "-j 8|$crcwords -B -j 8 $data"
    "-j $all|$crcwords -B -j $all $data"
    "-j $all --poly=x1EDC6F41|$crcwords -B -j $all --poly=x1EDC6F41 $data"
    "-j $all --reverse-in=none --big-endian|$crcwords -B -j $all --reverse-in=none --big-endian $data"
    "-j 16 (mapped)|$crcwords -B -j 16 $data"
)
for at in "${!runs[@]}"; do : > "$work/t$at"; done
for _ in $(seq "$rounds"); do
    for at in "${!runs[@]}"; do
        # shellcheck disable=SC2086
        micros ${runs[$at]#*|} >> "$work/t$at"
    done
done

# The largest RssAnon seen while COMMAND runs, in KB, over a few runs.
anonymous_peak() {
    local peak=0 pid value
    for _ in 1 2 3; do
        "$@" > /dev/null &
        pid=$!
        while value=$(awk '/^RssAnon/ { print $2 }' "/proc/$pid/status" 2> /dev/null) && [ -n "$value" ]; do
            [ "$value" -le "$peak" ] || peak=$value
        done
        wait "$pid"
    done
    echo "$peak"
}

cksum_median=$(median < "$work/t0")
loop_median=$(median < "$work/t1")
echo "file: $megabytes MB of random bytes; $rounds rounds, medians; $all cores"
for at in "${!runs[@]}"; do
    name=${runs[$at]%%|*}
    m=$(median < "$work/t$at")
    anon=-
    # shellcheck disable=SC2086
    [[ $name != -j* ]] || anon="$(anonymous_peak ${runs[$at]#*|}) KB"
    awk -v n="$name" -v m="$m" -v c="$cksum_median" -v l="$loop_median" -v a="$anon" 'BEGIN {
        printf "%-40s %7.1f ms  %5.2f x cksum  %5.2f x read() loop  RssAnon %s\n", n, m / 1000, m / c, m / l, a
    }'
done
