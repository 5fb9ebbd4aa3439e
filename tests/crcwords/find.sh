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
    if [ $status -ne 0 ] || ! grep -qE -- "^-B $options(  .*)?\$" found.txt; then
        echo "FAILED: round $round, $options over $words words gives $value, but --find printed (status $status):"
        cat found.txt
        failed=1
    fi
    # Every line is options that, put after crcwords before the same
    # operands, give the value: -B among them.
    while IFS= read -r line; do
        # shellcheck disable=SC2086
        pasted=$("$crcwords" $line -n data.bin)
        [ "$pasted" = "$value" ] || { echo "FAILED: round $round, '$line' gives $pasted, not $value"; failed=1; }
    done < found.txt
done

# Two samples of one length or three of any, of a generator outside the
# catalogue, of any width: the generator that gave the values is solved
# for, and every line printed gives every sample's value. (Two samples of
# different lengths fit every generator with a state and final XOR of its
# own: find_solving.sh has them.)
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
    words=$(( $(od -An -N2 -tu2 /dev/urandom) % 300 + 20 ))
    for sample in $(seq "$samples"); do
        [ "$samples" = 2 ] || words=$(( $(od -An -N2 -tu2 /dev/urandom) % 300 + 20 ))
        head -c $(( 4 * words + tail_bytes )) /dev/urandom > "sample$sample.bin"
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
    if [ $status -ne 0 ] || ! grep -qE -- "^-B $options\$" found.txt; then
        echo "FAILED: solving round $round, $options over $samples samples ($finds), --find printed (status $status):"
        cat found.txt
        failed=1
    fi
    while IFS= read -r line; do
        # shellcheck disable=SC2086
        pasted=$(for file in $files; do printf ' --find=%s' "$("$crcwords" $line -n "$file")"; done)
        [ "$pasted" = "$finds" ] || { echo "FAILED: solving round $round, '$line' gives$pasted, not$finds"; failed=1; }
    done < found.txt
done

# Fixed pairs of samples of one generator outside the catalogue, x^16 +
# x2D0F, whose messages share a factor beside it of degree 9 or 16: their
# greatest common divisor is 9 or 16 terms above the width, and the
# generator is still cut out of it; with --pad too, which whole words leave
# as they are.
configuration="-w 16 --poly=x2D0F --reverse-in=none --big-endian"
while read -r name first second pad; do
    # shellcheck disable=SC2059 # the bytes are written as escapes
    printf "$first" > first.bin
    # shellcheck disable=SC2059
    printf "$second" > second.bin
    # shellcheck disable=SC2046,SC2086
    finds=$(printf ' --find=%s' $("$crcwords" $configuration -B -n first.bin second.bin))
    # shellcheck disable=SC2086
    "$crcwords" -w 16 $pad $finds -B first.bin second.bin > found.txt
    status=$?
    if [ $status -ne 0 ] || ! grep -qxe "-B $configuration" found.txt; then
        echo "FAILED: a pair with a common factor of degree $name $pad: --find printed (status $status):"
        cat found.txt
        failed=1
    fi
done <<'PAIRS'
9 \111\367\370\127\142\346\107\244\276\343\030\316 \165\366\307\163\235\042\142\211\316\051\363\235
16 \167\123\055\017\230\267\211\173\037\100\271\166 \120\064\024\207\373\337\332\066\077\130\364\054
16 \167\123\055\017\230\267\211\173\037\100\271\166 \120\064\024\207\373\337\332\066\077\130\364\054 --pad=xFF
PAIRS

# Samples of 256 KiB are solved from; one of a byte more is not, which is
# said, and only the catalogue is tried. The configuration is given but for
# the generator, so that one guess is solved.
seq 1 60000 | head -c 262144 > most.bin
seq 60001 120000 | head -c 262144 > also_most.bin
{ cat also_most.bin; printf x; } > more.bin
narrowed="-w 32 --reverse-in=word --little-endian -s 0 --xor-out=0"
# shellcheck disable=SC2046,SC2086
finds=$(printf ' --find=%s' $("$crcwords" $narrowed --poly=x1234567 -B -n most.bin also_most.bin))
# shellcheck disable=SC2086
"$crcwords" $narrowed $finds -B most.bin also_most.bin > found.txt 2> message.txt
status=$?
if [ $status -ne 0 ] || [ "$(cat found.txt)" != "-B -w 32 --poly=x1234567" ] || [ -s message.txt ]; then
    echo "FAILED: two samples of 262144 bytes, --find printed (status $status):"; cat found.txt message.txt
    failed=1
fi
# shellcheck disable=SC2046,SC2086
finds=$(printf ' --find=%s' $("$crcwords" $narrowed --poly=x1234567 --pad=0 -B -n most.bin more.bin))
# shellcheck disable=SC2086
"$crcwords" $narrowed --pad=0 $finds -B most.bin more.bin > found.txt 2> message.txt
status=$?
if [ $status -ne 1 ] || [ -s found.txt ] ||
    [ "$(head -n 1 message.txt)" != "crcwords: more.bin: over 256 KiB: --find solves for a generator from samples of 256 KiB at most" ]; then
    echo "FAILED: a sample of 262145 bytes, --find printed (status $status):"; cat found.txt message.txt
    failed=1
fi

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
