#!/bin/sh
# --find, on random configurations and random files: the configuration that
# gave a value is among those that --find prints for it; and a random value
# of a one-word message matches nothing (by chance one of the hundred or so
# configurations could give it: about 1 in 40 million for CRC-32); and the
# last file's lines come the same from a pipe, standard input and a FIFO.
# Each line found, pasted after crcwords with the operands, gives the value.
# Usage: find.sh CRCWORDS
set -u
crcwords=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
pick() { shift "$(( $(od -An -N2 -tu2 /dev/urandom) % $# ))"; echo "$1"; }

for round in $(seq 40); do
    width=$(pick 8 16 32)
    case $width in
        8) ones=xFF polys="x1D x7 x31" ;;
        16) ones=xFFFF polys="x1021 x8005" ;;
        *) ones=xFFFFFFFF polys="x4C11DB7 x1EDC6F41" ;;
    esac
    # shellcheck disable=SC2086
    poly=$(pick $polys)
    words=$(( $(od -An -N2 -tu2 /dev/urandom) % 3000 + 1 ))
    head -c $(( 4 * words )) /dev/urandom > data.bin
    options="-w $width"
    [ "$poly" = x1D ] || [ "$poly" = x1021 ] || [ "$poly" = x4C11DB7 ] || options="$options --poly=$poly"
    reversal=$(pick word none byte half)
    [ "$reversal" = word ] || options="$options --reverse-in=$reversal"
    [ "$(pick 0 1)" = 0 ] || options="$options --big-endian"
    [ "$(pick 0 1)" = 0 ] || options="$options -s $ones"
    [ "$(pick 0 1)" = 0 ] || options="$options --reverse-out"
    [ "$(pick 0 1)" = 0 ] || options="$options --xor-out=$ones"
    # shellcheck disable=SC2086
    value=$("$crcwords" $options -B -n data.bin)
    "$crcwords" --find="$value" -B data.bin > found.txt
    status=$?
    if [ $status -ne 0 ] || ! grep -qE -- "^$options(  .*)?\$" found.txt; then
        echo "FAILED: round $round, $options over $words words gives $value, but --find printed (status $status):"
        cat found.txt
        failed=1
    fi
    # Every line is options that, put after crcwords with the same operands,
    # give the value.
    while IFS= read -r line; do
        # shellcheck disable=SC2086
        pasted=$("$crcwords" $line -B -n data.bin)
        [ "$pasted" = "$value" ] || { echo "FAILED: round $round, '$line' gives $pasted, not $value"; failed=1; }
    done < found.txt
done

# Two or three samples of a generator outside the catalogue, of any width:
# the generator that gave the values is solved for, and every line printed
# gives every sample's value.
for round in $(seq 12); do
    width=$(pick 5 9 12 16 20 24 27 31 32)
    mask=$(( (1 << width) - 1 ))
    poly=$(printf 'x%X' $(( ($(od -An -N4 -tu4 /dev/urandom) & mask) | 1 )))
    options="-w $width --poly=$poly"
    reversal=$(pick word none byte half)
    [ "$reversal" = word ] || options="$options --reverse-in=$reversal"
    [ "$(pick 0 1)" = 0 ] || options="$options --big-endian"
    # Files of any length, their last bytes padded.
    tail_bytes=$(pick 0 0 1 2 3)
    [ "$tail_bytes" = 0 ] || options="$options --pad=xFF"
    [ "$(pick 0 1)" = 0 ] || options="$options -s $(printf 'x%X' $mask)"
    [ "$(pick 0 1)" = 0 ] || options="$options --reverse-out"
    samples=$(pick 2 3)
    finds="" files=""
    for sample in $(seq "$samples"); do
        head -c $(( 4 * ($(od -An -N2 -tu2 /dev/urandom) % 300 + 20) + tail_bytes )) /dev/urandom > "sample$sample.bin"
        # shellcheck disable=SC2086
        finds="$finds --find=$("$crcwords" $options -B -n "sample$sample.bin")"
        files="$files sample$sample.bin"
    done
    # shellcheck disable=SC2086
    pad=""
    [ "$tail_bytes" = 0 ] || pad=--pad=xFF
    # shellcheck disable=SC2086
    "$crcwords" -w "$width" $pad $finds -B $files > found.txt
    status=$?
    if [ $status -ne 0 ] || ! grep -qE -- "^$options\$" found.txt; then
        echo "FAILED: solving round $round, $options over $samples samples ($finds), --find printed (status $status):"
        cat found.txt
        failed=1
    fi
    while IFS= read -r line; do
        # shellcheck disable=SC2086
        pasted=$(for file in $files; do printf ' --find=%s' "$("$crcwords" $line -B -n "$file")"; done)
        [ "$pasted" = "$finds" ] || { echo "FAILED: solving round $round, '$line' gives$pasted, not$finds"; failed=1; }
    done < found.txt
done

# A file that can be read only once, from a pipe, standard input or a named
# FIFO, gives the lines that the file itself gives.
"$crcwords" --find="$value" -B data.bin > expected.txt
cat data.bin | "$crcwords" --find="$value" -B > piped.txt
"$crcwords" --find="$value" -B - < data.bin > redirected.txt
for copy in piped.txt redirected.txt; do
    cmp -s expected.txt "$copy" || { echo "FAILED: --find over $copy"; diff expected.txt "$copy"; failed=1; }
done
if [ -z "${CRCCALC_WINDOWS:-}" ] && mkfifo fifo; then
    cat data.bin > fifo &
    "$crcwords" --find="$value" -B fifo > fifo.txt
    wait
    cmp -s expected.txt fifo.txt || { echo "FAILED: --find over a FIFO"; diff expected.txt fifo.txt; failed=1; }
fi

value=$(printf 'x%X' "$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')")
"$crcwords" --find="$value" -w 32 x12345678 > found.txt 2> message.txt
if [ $? -ne 1 ] || [ -s found.txt ] || [ "$(cat message.txt)" != "crcwords: no configuration gives $value" ]; then
    echo "FAILED: a random value $value of one word:"; cat found.txt message.txt
    failed=1
fi
exit $failed
