#!/bin/sh
# For random states and word lists: crcwords -f FILE prints what the
# calculator's file run prints for FILE, and crcwords -B over the words'
# bytes prints what words mode prints for the words.
# Usage: differential.sh CRCWORDS CRCCALC [ROUNDS]
set -u
crcwords=$1 crccalc=$2 rounds=${3:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
round=0
while [ "$round" -lt "$rounds" ]; do
    round=$((round + 1))
    # Tokens in every notation, lenient ones too, and the same words as
    # strict hexadecimal tokens and as octal escapes of their bytes.
    awk -v seed="$round" 'BEGIN {
        srand(seed)
        words = 1 + int(rand() * 40)
        printf "x%X%04X", int(rand() * 65536), int(rand() * 65536) > "data.txt"
        for (i = 0; i < words; i++) {
            high = int(rand() * 65536); low = int(rand() * 65536)
            kind = int(rand() * 4)
            separator = (rand() < 0.5) ? "\n" : " \t "
            if (kind == 0) printf "%sx%x%04x", separator, high, low > "data.txt"
            else if (kind == 1) printf "%s%d", separator, high * 65536 + low > "data.txt"
            else if (kind == 2) printf "%sX%d", separator, low > "data.txt"
            else printf "%s0x%X", separator, high > "data.txt"
            printf "x%X%04X ", high, low > "words.txt"
            printf "\\%03o\\%03o\\%03o\\%03o", low % 256, int(low / 256), high % 256, int(high / 256) > "bytes.txt"
        }
        printf "%d", int(rand() * 65536) > "state.txt"
    }'
    printf "$(cat bytes.txt)" > words.bin
    for width in 8 16 32; do
        answer=$((width == 8 ? 1 : width == 16 ? 2 : 3))
        # The calculator's value alone, without the CR of its console's line ends.
        dialogue=$(printf '%s\n1\ndata.txt\n2\n' "$answer" | "$crccalc" | grep -o 'CRC:x[0-9A-F]*' | cut -c 5-)
        data_file=$("$crcwords" -w "$width" -f data.txt)
        if [ "$data_file" != "$dialogue  data.txt" ]; then
            echo "round $round, CRC-$width data file: crcwords '$data_file', crccalc '$dialogue'"
            failed=1
        fi
        state=$(($(cat state.txt) % (1 << width)))
        # shellcheck disable=SC2046
        words=$("$crcwords" -w "$width" -s "$state" $(cat words.txt))
        binary=$("$crcwords" -w "$width" -s "$state" -B words.bin)
        if [ "$binary" != "$words  words.bin" ]; then
            echo "round $round, CRC-$width binary: '$binary', words mode '$words'"
            failed=1
        fi
    done
done
exit $failed
