#!/bin/sh
# Runs crcwords and crccalc on files large enough to be read on every core,
# with the faults of a loaded or changing system injected by a preloaded
# library, and compares their output and exit status with what reading the
# file in order on one thread gives.
# Usage: run_faults.sh CRCWORDS CRCCALC [FAULT_LIBRARY]
# Without FAULT_LIBRARY (sanitizer builds, whose runtime must come first)
# only the cases that need no injected fault are run.
set -u
crcwords=$1 crccalc=$2 faults=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# 12 MB of words, and a data file of 786432 tokens (7 MB): both are cut into
# ranges by default. medium.bin is small enough to be read in tiny pieces.
head -c 12582912 /dev/urandom > big.bin
head -c 3145728 /dev/urandom | od -An -tx4 -v | tr -s ' \n' '\n\n' | sed -n 's/^./x&/p' > big.txt
head -c 200000 /dev/urandom > medium.bin
{ cat big.bin; printf '\001\002'; } > tailed.bin
printf '\170\126\064\022\360\336\274\232' > small.bin
printf 'xFFFFFFFF x12345678 x9ABCDEF0\n' > small.txt
big_bin=$("$crcwords" -j 1 -s xFFFFFFFF -B big.bin) || exit 1
big_txt=$("$crcwords" -j 1 -f big.txt) || exit 1
big_txt16=$("$crcwords" -j 1 -w 16 -f big.txt) || exit 1
medium=$("$crcwords" -j 1 -B medium.bin) || exit 1
tailed=$("$crcwords" -j 1 --pad=xFF -B tailed.bin) || exit 1

failed=0
# check NAME STATUS STDOUT STDERR COMMAND...: STDOUT and STDERR are printf
# formats, compared byte for byte with what the shell command prints.
check() {
    name=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    sh -c "$*" > actual.out 2> actual.err < /dev/null
    actual=$?
    printf -- "$stdout" > expected.out
    printf -- "$stderr" > expected.err
    if [ "$actual" -ne "$status" ] || ! cmp -s actual.out expected.out || ! cmp -s actual.err expected.err; then
        echo "FAILED: $name ($*): exit status $actual, expected $status"
        diff -u expected.out actual.out | head -20
        diff -u expected.err actual.err | head -20
        failed=1
    fi
}
c=$crcwords

# After a reading in ranges, standard input stands at the file's end, as
# after a reading in order.
check "a file on standard input read twice" 0 "${big_bin%  *}  -\nxFFFFFFFF  -\n" '' \
    "'$c' -s xFFFFFFFF -B - - < big.bin"
check "standard input left at its end" 0 '0\n' '' "{ '$c' -B - > /dev/null; wc -c; } < big.bin"
check "a data file on standard input read twice" 1 "${big_txt%  *}  -\n" \
    'crcwords: -: fewer than two tokens: a data file holds a state and at least one word\n' \
    "'$c' -f - - < big.txt"

# A file whose length says 0, as those of /proc do, is read to its end.
from_proc=$("$c" -w 16 -n -f /proc/cpuinfo) && [ "$from_proc" = "$(cat /proc/cpuinfo | "$c" -w 16 -n -f -)" ] ||
    { echo "FAILED: /proc/cpuinfo read as a file: '$from_proc'"; failed=1; }

if [ -z "$faults" ]; then
    exit $failed
fi
f="LD_PRELOAD=$faults"

# A file cut short or grown while its ranges are read gives no CRC.
changed() { printf 'crcwords: %s: file changed while being read\\n' "$1"; }
check "binary file cut short" 1 '' "$(changed big.bin)" "$f CRCCALC_FAULT_PREAD_END=5000001 '$c' -B big.bin"
check "data file cut short" 1 '' "$(changed big.txt)" "$f CRCCALC_FAULT_PREAD_END=5000001 '$c' -f big.txt"
check "binary file cut at a range's border" 1 '' "$(changed big.bin)" "$f CRCCALC_FAULT_PREAD_END=6291456 '$c' -j 2 -B big.bin"
# Few workers read ranges, many (16) one mapping of the file, whose pages
# past the cut raise SIGBUS on the thread that reads them.
for jobs in 4 16; do
    check "binary file cut short, -j $jobs" 1 '' "$(changed big.bin)" \
        "$f CRCCALC_FAULT_PREAD_END=5000001 '$c' -j $jobs -B big.bin"
    check "binary file cut at a unit's border, -j $jobs" 1 '' "$(changed big.bin)" \
        "$f CRCCALC_FAULT_PREAD_END=4194304 '$c' -j $jobs -B big.bin"
    check "binary file cut in its last page, -j $jobs" 1 '' "$(changed tailed.bin)" \
        "$f CRCCALC_FAULT_PREAD_END=12582000 '$c' -j $jobs --pad=xFF -B tailed.bin"
done
check "a mapped file read whole, -j 16" 0 "$tailed\n" '' "'$c' -j 16 --pad=xFF -B tailed.bin"
check "a mapped file read twice on standard input" 0 "${big_bin%  *}  -\nxFFFFFFFF  -\n" '' \
    "'$c' -j 16 -s xFFFFFFFF -B - - < big.bin"
cp big.bin grown.bin && cp big.txt grown.txt
check "binary file grown" 1 '' "$(changed grown.bin)" "$f CRCCALC_FAULT_PREAD_APPEND=abcd '$c' -B grown.bin"
check "data file grown" 1 '' "$(changed grown.txt)" "$f CRCCALC_FAULT_PREAD_APPEND=' x1' '$c' -f grown.txt"
# Times that stand still, as those of a coarse clock, do not hide a file that grew.
cp big.txt frozen.txt
check "data file grown, its times still" 1 '' "$(changed frozen.txt)" \
    "$f CRCCALC_FAULT_FROZEN_TIMES=1 CRCCALC_FAULT_PREAD_APPEND=' x1' '$c' -f frozen.txt"
# A file written between the reading of its CRC and its copy into --output
# is refused, nothing written: by its times, or, where they stay still, by
# its range chained again. The ELF holds "12345678" and a reserved word at
# x08000000, its segment's bytes at file offset 84.
printf '\177\105\114\106\001\001\001\000\000\000\000\000\000\000\000\000\002\000\050\000\001\000\000\000\000\000\000\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\050\000\000\000\000\000\001\000\000\000\124\000\000\000\000\000\000\040\000\000\000\010\014\000\000\000\034\000\000\000\005\000\000\000\004\000\000\000\061\062\063\064\065\066\067\070\377\377\377\377' > written.elf
cp written.elf frozen.elf
cp written.elf untouched.elf
overwrite="CRCCALC_FAULT_PREAD_OVERWRITE=86:ab"
store="--model=WORD/MPEG-2 -I --range=x08000000+8 --store=end"
for frozen in 0 1; do
    name=written.elf times=""
    [ "$frozen" -eq 0 ] || name=frozen.elf times="CRCCALC_FAULT_FROZEN_TIMES=1"
    check "an ELF written before its copy${times:+, its times still}" 1 '' \
        "crcwords: $name: file changed while being read; nothing was written\n" \
        "$f $times $overwrite '$c' $store --output=out_$name $name"
    [ ! -e "out_$name" ] || { echo "FAILED: $name written before its copy was copied"; failed=1; }
done
printf 12345678 > written.bin
check "a binary file written before its copy, its times still" 1 '' \
    'crcwords: written.bin: file changed while being read; nothing was written\n' \
    "$f CRCCALC_FAULT_FROZEN_TIMES=1 CRCCALC_FAULT_PREAD_OVERWRITE=2:ab '$c' --model=WORD/MPEG-2 -B --store=end --output=written_out.bin written.bin"
[ ! -e written_out.bin ] || { echo "FAILED: written.bin written before its copy was copied"; failed=1; }
# Untouched, the same store is written and checks itself.
check "an ELF stored into" 0 'xFEFC54F9  untouched.elf\n' '' "'$c' $store --output=out_untouched.elf untouched.elf"
check "the ELF read back" 0 'x0  out_untouched.elf\n' '' "'$c' --model=WORD/MPEG-2 -I out_untouched.elf"
dialogue() { printf '%s\n1\nbig.txt\n2\n' "$1" > answers.txt; echo "$f CRCCALC_FAULT_PREAD_END=5000001 '$crccalc' < answers.txt | grep -a -o -e 'CRC:.*' -e 'ERROR.*' -e 'Soubor.*'"; }
check "the dialogue's CRC-32 file cut short" 0 'Soubor nenalezen big.txt !!!\n' '' "$(dialogue 3)"
check "the dialogue's CRC-16 file cut short" 0 'ERROR 1: File doesnt exist !!!\n' '' "$(dialogue 2)"

# A read that fails in the middle of one range fails the file.
# The last bytes of a file read in ranges are read on their own.
check "a padded file in ranges" 0 "$tailed\n" '' "'$c' -j 4 --pad=xFF -B tailed.bin"
check "a read error in the last bytes" 1 '' 'crcwords: tailed.bin: Input/output error\n' \
    "$f CRCCALC_FAULT_PREAD_EIO=12582913 '$c' -j 4 --pad=xFF -B tailed.bin"
check "a file cut in its last bytes" 1 '' "$(changed tailed.bin)" \
    "$f CRCCALC_FAULT_PREAD_END=12582913 '$c' -j 4 --pad=xFF -B tailed.bin"
check "a read interrupted by a signal" 0 "$big_bin\n" '' \
    "$f CRCCALC_FAULT_PREAD_EINTR=7000000 '$c' -s xFFFFFFFF -B big.bin"
check "binary read error in a range" 1 '' 'crcwords: big.bin: Input/output error\n' "$f CRCCALC_FAULT_PREAD_EIO=7000000 '$c' -B big.bin"
check "data read error in a range" 1 '' 'crcwords: big.txt: Input/output error\n' "$f CRCCALC_FAULT_PREAD_EIO=7000000 '$c' -f big.txt"

# Threads the system refuses only cost time: the readings', and those of
# --find's solving for a generator from two samples.
head -c 4096 /dev/urandom > sample1.bin
head -c 4096 /dev/urandom > sample2.bin
unit="-w 32 --poly=x12345679"
# shellcheck disable=SC2086
finds="--find=$("$crcwords" $unit -n -B sample1.bin) --find=$("$crcwords" $unit -n -B sample2.bin)"
solved=$("$crcwords" -w 32 $finds -B sample1.bin sample2.bin)
for threads in 0 2; do
    t="$f CRCCALC_FAULT_THREADS=$threads"
    check "solving, $threads threads" 0 "$solved\n" '' "$t '$c' -w 32 $finds -B sample1.bin sample2.bin"
    check "binary ranges, $threads threads" 0 "$big_bin\n" '' "$t '$c' -s xFFFFFFFF -B big.bin"
    check "data ranges, $threads threads" 0 "$big_txt\n" '' "$t '$c' -f big.txt"
    check "binary pipe, $threads threads" 0 "${big_bin%  *}  -\n" '' "cat big.bin | $t '$c' -s xFFFFFFFF -B -"
    check "data pipe, $threads threads" 0 "${big_txt%  *}  -\n" '' "cat big.txt | $t '$c' -f -"
done

# Memory that runs out fails the file it was needed for, and no other; a
# helper's buffer that cannot be had only costs its thread.
nomem() { printf 'crcwords: %s: Cannot allocate memory\\n' "$1"; }
# Few workers read ranges into buffers; many read one mapping and need none.
check "no range buffer" 1 'x2846BE9E  small.bin\n' "$(nomem big.bin)" \
    "$f CRCCALC_FAULT_MALLOC_FROM=131072 '$c' -j 4 -s xFFFFFFFF -B small.bin big.bin"
check "no range buffer, none needed by a mapping" 0 "x2846BE9E  small.bin\n$big_bin\n" '' \
    "$f CRCCALC_FAULT_MALLOC_FROM=131072 '$c' -j 16 -s xFFFFFFFF -B small.bin big.bin"
check "a helper without its buffer" 0 "$big_bin\n" '' \
    "$f CRCCALC_FAULT_MALLOC_FROM=131072 CRCCALC_FAULT_MALLOC_SKIP=1 '$c' -s xFFFFFFFF -B big.bin"
check "a data helper without its buffer" 0 "$big_txt\n" '' \
    "$f CRCCALC_FAULT_MALLOC_FROM=131072 CRCCALC_FAULT_MALLOC_SKIP=3 '$c' -f big.txt"
check "no stream block" 1 '' "$(nomem -)" \
    "cat big.bin | $f CRCCALC_FAULT_MALLOC_FROM=65536 '$c' -j 4 -B -"
check "no data stream block" 1 '' "$(nomem -)" \
    "cat big.txt | $f CRCCALC_FAULT_MALLOC_FROM=65536 '$c' -j 4 -f -"
# A further block that cannot be had only means fewer blocks in flight.
check "a further stream block refused" 0 "${big_bin%  *}  -\n" '' \
    "cat big.bin | $f CRCCALC_FAULT_MALLOC_FROM=65536 CRCCALC_FAULT_MALLOC_SKIP=3 '$c' -s xFFFFFFFF -j 4 -B -"
check "a further data stream block refused" 0 "${big_txt%  *}  -\n" '' \
    "cat big.txt | $f CRCCALC_FAULT_MALLOC_FROM=65536 CRCCALC_FAULT_MALLOC_SKIP=3 '$c' -j 4 -f -"
check "the dialogue without memory" 0 'Soubor nenalezen big.txt !!!\nCRC:x2846BE9E\n' '' \
    "printf '3\n1\nbig.txt\n1\n3\n1\nsmall.txt\n2\n' | $f CRCCALC_FAULT_MALLOC_FROM=131072 '$crccalc' | grep -a -o -e 'CRC:.*' -e 'Soubor.*'"

# Reads that bring odd pieces: words split across reads, blocks filled by
# several reads.
for pieces in 5,3 3,5 1,4093; do
    for jobs in 1 4; do
        check "pieces $pieces, -j $jobs" 0 "${medium%  *}  -\n" '' \
            "cat medium.bin | $f CRCCALC_FAULT_READ_PIECES=$pieces '$c' -j $jobs -B -"
    done
done
exit $failed
