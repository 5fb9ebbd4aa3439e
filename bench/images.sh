#!/usr/bin/env bash
# Times `crcwords -I` over an Intel HEX file of 16 MB of data and an ELF
# file of 100 MB, against the same CRC the long way: `objcopy -O binary`
# and then `crcwords -B` on the raw bytes; reports the medians, the ratio,
# and the peak resident memory of each. objcopy and ld write the images;
# the benchmark needs them, the programs never do.
# Usage: bench/images.sh [CRCWORDS] [ROUNDS]
set -euo pipefail
crcwords=$(realpath "${1:-build/crcwords}")
rounds=${2:-5}
command -v objcopy > /dev/null && command -v ld > /dev/null || { echo "objcopy and ld are needed"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/timing.sh
source "$(dirname "$0")/timing.sh"
cd "$work"
head -c 16M /dev/urandom > hex.bin
objcopy -I binary -O ihex --change-addresses 0x08000000 hex.bin app.hex
head -c 100M /dev/urandom > elf.bin
ld -m elf_i386 -b binary -Tdata=0x08000000 -e 0 elf.bin -o app.elf

long_way() {
    local input=()
    [[ $1 == *.hex ]] && input=(-I ihex)
    objcopy "${input[@]}" -O binary "$1" raw.bin && "$crcwords" --model=WORD/MPEG-2 -B raw.bin
}
peak() { /usr/bin/time -f '%M' "$@" 2>&1 > /dev/null | tail -n 1; }
for image in app.hex app.elf; do
    : > direct; : > long
    for _ in $(seq "$rounds"); do
        micros "$crcwords" --model=WORD/MPEG-2 -I "$image" >> direct
        micros long_way "$image" >> long
    done
    d=$(median < direct) l=$(median < long)
    awk -v i="$image" -v s="$(stat -c %s "$image")" -v d="$d" -v l="$l" \
        -v p="$(peak "$crcwords" --model=WORD/MPEG-2 -I "$image")" 'BEGIN {
        printf "%s (%.0f MB): -I %.3f s, peak %s KB; objcopy then -B %.3f s; ratio %.2f\n", i, s / 1e6, d / 1e6, p, l / 1e6, d / l
    }'
done
echo "values: $("$crcwords" --model=WORD/MPEG-2 -I app.elf --range=0x08000000+0x6400000 | cut -d ' ' -f 1)" \
     "$("$crcwords" --model=WORD/MPEG-2 -B elf.bin | cut -d ' ' -f 1) (the ELF's data range, and its raw bytes)"
