#!/usr/bin/env bash
# Times crcwords on pipes (`cat FILE | crcwords -j N ... -`), where the
# reading thread cuts the stream into blocks for the others, with one worker
# and with every core, against `cat FILE | LC_ALL=C wc -w` in the same round:
# a binary file, a data file of short tokens and one of 65536-character
# tokens. Also the peak resident memory of -j 4096 on a pipe of four tokens.
# Usage: bench/pipes.sh [BUILD_DIR] [MEGABYTES] [ROUNDS]
set -euo pipefail
build=$(realpath "${1:-build}")
crcwords=$build/crcwords
megabytes=${2:-200}
rounds=${3:-7}
cores=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c "$((megabytes << 20))" /dev/urandom > "$work/binary"
# Each 4 bytes become a token of 10 characters: x, 8 digits and a line end.
head -c "$(((megabytes << 20) * 2 / 5))" "$work/binary" | od -An -tx4 -v | tr -s ' ' '\n' | sed -n 's/^./x&/p' > "$work/short"
awk -v n="$(( (megabytes << 20) / 65537 ))" 'BEGIN {
    token = "x"; while (length(token) < 65536) token = token "0123456789ABCDEF"
    token = substr(token, 1, 65536); print "xFFFFFFFF"
    for (i = 0; i < n; i++) print token
}' > "$work/long"

# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"
piped() { local file=$1; shift; cat "$file" | "$@"; }

cases=(binary:-B short:-f long:-f)
for c in "${cases[@]}"; do
    file=${c%%:*}
    : > "$work/$file.wc"; : > "$work/$file.1"; : > "$work/$file.all"
done
for _ in $(seq "$rounds"); do
    for c in "${cases[@]}"; do
        file=${c%%:*} mode=${c##*:}
        micros piped "$work/$file" env LC_ALL=C wc -w >> "$work/$file.wc"
        micros piped "$work/$file" "$crcwords" -j 1 "$mode" - >> "$work/$file.1"
        micros piped "$work/$file" "$crcwords" -j "$cores" "$mode" - >> "$work/$file.all"
    done
done
echo "pipes of $megabytes MB; $rounds rounds, medians; $cores cores"
for c in "${cases[@]}"; do
    file=${c%%:*}
    awk -v name="$file" -v w="$(median < "$work/$file.wc")" -v one="$(median < "$work/$file.1")" \
        -v all="$(median < "$work/$file.all")" 'BEGIN {
        printf "%-7s wc -w %.3f s   -j 1 %.3f s (%.2f of wc)   -j all %.3f s (%.2f of wc, %.2f of -j 1)\n",
            name, w / 1e6, one / 1e6, one / w, all / 1e6, all / w, all / one }'
done
printf 'x0 1 2 3' > "$work/four"
echo "-j 4096 on a pipe of four tokens: $(/usr/bin/time -f '%M KB %e s' sh -c 'cat "$1" | "$2" -j 4096 -f - > /dev/null' sh "$work/four" "$crcwords" 2>&1)"
