#!/usr/bin/env bash
# Times `crcwords --find` solving for a generator outside the catalogue from
# two samples, for each sample size: random bytes of a 32-bit generator
# (x12345679, --reverse-in=half, -s xFFFFFFFF) with -w 32, and samples
# whose values are small (every width from 1 to 32 fits them) with every
# width tried; wall and processor time (user + system), medians, whether
# the generator was found, and the processor time's growth per doubling.
# With EARLIER set to another crcwords, times it too on the same samples,
# and the ratios of this one's times to it. First, where gcd_bench was built
# beside CRCWORDS (make build && cmake --build build --target gcd_bench), the
# table of one GCD by the half-GCD, by Euclid and by NTL's GCD.
# Usage: bench/solve.sh [CRCWORDS] [KILOBYTES...] (default 16 32 64 128 256)
# with ROUNDS (default 3) and EARLIER (none; its sizes up to EARLIER_UP_TO
# KiB, default 64) in the environment.
set -euo pipefail
crcwords=$(realpath "${1:-build/crcwords}")
shift $(( $# < 1 ? $# : 1 ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(16 32 64 128 256)
rounds=${ROUNDS:-3}
earlier=${EARLIER:+$(realpath "$EARLIER")}
earlier_up_to=${EARLIER_UP_TO:-64}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"

gcd_bench=$(dirname "$crcwords")/gcd_bench
if [ -x "$gcd_bench" ]; then
    echo "one greatest common divisor of two random polynomials; $rounds rounds, medians"
    ROUNDS=$rounds "$gcd_bench" "${sizes[-1]}" 64
    echo
fi

# `seconds PROGRAM ARGS...`: "wall processor" of one run, in seconds.
seconds() {
    /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" > /dev/null 2>&1 || true
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time"
}

# `timed ROUNDS PROGRAM ARGS...`: the medians of the rounds, "wall processor".
timed() {
    local count=$1
    shift
    : > "$work/walls"
    : > "$work/cpus"
    for _ in $(seq "$count"); do
        read -r wall cpu < <(seconds "$@")
        echo "$wall" >> "$work/walls"
        echo "$cpu" >> "$work/cpus"
    done
    echo "$(median < "$work/walls") $(median < "$work/cpus")"
}

unit=(-w 32 --poly=x12345679 -s xFFFFFFFF --reverse-in=half)
echo "--find over two samples; $rounds rounds, medians; $(nproc) cores; times wall (processor)"
echo "| samples | -w 32, random bytes | every width, small values | generator found | processor time per doubling |${earlier:+ earlier -w 32 | earlier every width | ratio -w 32 | ratio every width |}"
echo "| ---: | ---: | ---: | :---: | ---: |${earlier:+ ---: | ---: | ---: | ---: |}"
seq 1 200000 > "$work/counting1"
seq 200001 400000 > "$work/counting2"
previous=""
for kilobytes in "${sizes[@]}"; do
    head -c "${kilobytes}K" /dev/urandom > "$work/random1.bin"
    head -c "${kilobytes}K" /dev/urandom > "$work/random2.bin"
    random=("--find=$("$crcwords" "${unit[@]}" -n -B "$work/random1.bin")"
            "--find=$("$crcwords" "${unit[@]}" -n -B "$work/random2.bin")" -B "$work/random1.bin" "$work/random2.bin")
    head -c "${kilobytes}K" "$work/counting1" > "$work/small1.bin"
    head -c "${kilobytes}K" "$work/counting2" > "$work/small2.bin"
    small=(--find=1 --find=2 -B "$work/small1.bin" "$work/small2.bin")
    read -r w32_wall w32_cpu < <(timed "$rounds" "$crcwords" -w 32 "${random[@]}")
    read -r all_wall all_cpu < <(timed "$rounds" "$crcwords" "${small[@]}")
    found=$("$crcwords" -w 32 "${random[@]}" | grep -c -- '--poly=x12345679 --reverse-in=half -s xFFFFFFFF$' || true)
    growth=$(awk -v p="$previous" -v c="$w32_cpu" 'BEGIN { print (p == "" ? "-" : sprintf("%.2fx", c / p)) }')
    previous=$w32_cpu
    row="| 2 x $kilobytes KiB | $w32_wall s ($w32_cpu s) | $all_wall s ($all_cpu s) | $([ "$found" -gt 0 ] && echo yes || echo NO) | $growth |"
    if [ -n "$earlier" ] && [ "$kilobytes" -le "$earlier_up_to" ]; then
        read -r old_w32_wall old_w32_cpu < <(timed 1 "$earlier" -w 32 "${random[@]}")
        read -r old_all_wall old_all_cpu < <(timed 1 "$earlier" "${small[@]}")
        row="$row $old_w32_wall s ($old_w32_cpu s) | $old_all_wall s ($old_all_cpu s) |"
        row="$row $(awk -v a="$w32_wall" -v b="$old_w32_wall" -v c="$all_wall" -v d="$old_all_wall" 'BEGIN { printf "%.3f | %.3f |", a / b, c / d }')"
    fi
    echo "$row"
done
