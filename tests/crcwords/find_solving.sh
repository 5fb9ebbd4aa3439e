#!/bin/sh
# --find solving for the state and the final XOR, on random configurations
# of every width from 1 to 32 with random states and final XORs: from two
# samples of different lengths with a catalogue generator, and from three
# samples of one length and a fourth of another with a generator outside
# it. The configuration that gave the values is among the lines printed,
# and every line, pasted after crcwords, gives every sample its value (a
# note after two blanks and '#' aside). And every catalogue model is named
# from its check value over "123456789" alone.
# Usage: find_solving.sh CRCWORDS
set -u
crcwords=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
random() { od -An -N4 -tu4 /dev/urandom | tr -d ' '; }
pick() { shift "$(( $(random) % $# ))"; echo "$1"; }
hex() { printf 'x%X' "$1"; }

# Options of a configuration of `width` and `poly`, with a random layout,
# state, output reversal and final XOR, written as --find prints them.
random_options() {
    width=$1 poly=$2
    mask=$(( (1 << width) - 1 ))
    options="-w $width"
    case "$width:$poly" in 8:x1D | 16:x1021 | 32:x4C11DB7) ;; *) options="$options --poly=$poly" ;; esac
    reversal=$(pick word none byte half)
    [ "$reversal" = word ] || options="$options --reverse-in=$reversal"
    [ "$(pick 0 1)" = 0 ] || options="$options --big-endian"
    state=$(( $(random) & mask ))
    [ "$state" = 0 ] || options="$options -s $(hex "$state")"
    [ "$(pick 0 1)" = 0 ] || options="$options --reverse-out"
    xor_out=$(( $(random) & mask ))
    [ "$xor_out" = 0 ] || options="$options --xor-out=$(hex "$xor_out")"
    echo "$options"
}

# A random generator of `width` with an odd number of terms, so without the
# factor x + 1 (but x + 1 itself, of width 1).
odd_weight_poly() {
    poly=$(( ($(random) & ((1 << $1) - 1)) | 1 ))
    terms=0 rest=$poly
    while [ "$rest" -ne 0 ]; do terms=$(( terms + (rest & 1) )) rest=$(( rest >> 1 )); done
    [ $(( terms % 2 )) = 0 ] || [ "$1" = 1 ] || poly=$(( poly ^ 2 ))
    echo "$poly"
}

# The reversal and byte order of the options, as options.
layout_of() {
    reversal=word order=--little-endian
    for option in $1; do
        case $option in
            --reverse-in=*) reversal=${option#--reverse-in=} ;;
            --big-endian) order=--big-endian ;;
        esac
    done
    echo "--reverse-in=$reversal $order"
}

# Writes `words` random words to each named file.
random_words() {
    words=$1
    shift
    for file in "$@"; do head -c $(( 4 * words )) /dev/urandom > "$file"; done
}

# Runs --find, narrowed by `narrowing`, over the files with the values that
# `options` gives them and checks the lines printed; `what` names the round.
check_found() {
    what=$1 options=$2 narrowing=$3
    shift 3
    finds=""
    for file in "$@"; do
        # shellcheck disable=SC2086
        finds="$finds --find=$("$crcwords" $options -B -n "$file")"
    done
    # shellcheck disable=SC2086
    "$crcwords" -w "$width" $narrowing $finds -B "$@" > found.txt
    status=$?
    if [ $status -ne 0 ] || ! grep -qxe "-B $options" found.txt; then
        echo "FAILED: $what: $options over $* ($finds), --find printed (status $status):"
        cat found.txt
        failed=1
    fi
    while IFS= read -r line; do
        line=${line%%  #*}
        # shellcheck disable=SC2086
        pasted=$(for file in "$@"; do printf ' --find=%s' "$("$crcwords" $line -n "$file")"; done)
        [ "$pasted" = "$finds" ] || { echo "FAILED: $what: '$line' gives$pasted, not$finds"; failed=1; }
    done < found.txt
}

# Lengths that differ by a power of two of words leave only the factors
# x + 1 of the generator unsolved, two solutions for each (no catalogue
# generator has more than two of them). Two samples fit every generator
# with some state and final XOR, so there the layout is given, which keeps
# the lines to paste few.
"$crcwords" --model=list > models.txt
for width in $(seq 32); do
    polys=$(awk -v w="width=$width" '$2 == w { sub("poly=0x0*", "x", $3); print $3 }' models.txt | sort -u)
    if [ -n "$polys" ]; then
        # shellcheck disable=SC2086
        options=$(random_options "$width" "$(pick $polys)")
        length=$(( $(random) % 200 + 4 ))
        random_words "$length" first.bin
        random_words $(( length + $(pick 1 2 4 8) )) second.bin
        check_found "two samples of width $width" "$options" "$(layout_of "$options")" first.bin second.bin
    fi
    options=$(random_options "$width" "$(hex "$(odd_weight_poly "$width")")")
    length=$(( $(random) % 200 + 4 ))
    random_words "$length" one.bin two.bin three.bin
    random_words $(( length + $(pick 1 2 4 8) )) four.bin
    check_found "four samples of width $width" "$options" "" one.bin two.bin three.bin four.bin
done

printf 123456789 > check.txt
while read -r name _ _ _ _ _ _ check _; do
    check=x${check#check=0x}
    "$crcwords" --find="$check" -B check.txt > found.txt
    if ! grep -qxe "-B --model=$name" found.txt; then
        echo "FAILED: $name is not named from its check value $check; --find printed:"
        cat found.txt
        failed=1
    fi
done < models.txt

[ $failed -eq 0 ] && echo "--find solving: all passed"
exit $failed
