#!/bin/sh
# crcwords started with a standard descriptor closed: no file it opens takes
# that descriptor's place, so a `-` in a check list reads standard input, or
# fails with the reason, instead of reading the list, and output that cannot
# be written is a failure.
# Usage: standard_streams.sh CRCWORDS
set -u
crcwords=$1
# Closing a Windows program's descriptors is beyond the shell that starts it.
if [ -n "${CRCCALC_WINDOWS:-}" ]; then
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf '\170\126\064\022' > word.bin
printf 'x0  -\n' > stdin.sum
# A list longer than what its reader takes at once, whose first line names
# standard input: every line after it is still checked.
printf 'x0  -\n' > long.sum
oks=''
line=0
while [ "$line" -lt 300 ]; do
    printf 'x731A9471  word.bin\n' >> long.sum
    oks="${oks}word.bin: OK\n"
    line=$((line + 1))
done

failed=0
# check NAME STATUS STDOUT ERROR_LINE COMMAND: the shell command's exact
# standard output (a printf format) and exit status, and ERROR_LINE among
# the lines of its standard error.
check() {
    name=$1 status=$2 stdout=$3 error_line=$4
    sh -c "$5" > actual.out 2> actual.err
    actual=$?
    printf -- "$stdout" > expected.out
    if [ "$actual" -ne "$status" ] || ! cmp -s actual.out expected.out || ! grep -qxF -e "$error_line" actual.err; then
        echo "FAILED: $name ($5): exit status $actual, expected $status"
        diff -u expected.out actual.out
        cat actual.err
        failed=1
    fi
}
c=$crcwords
check "a list naming a closed standard input" 1 '-: FAILED open or read\n' 'crcwords: -: Bad file descriptor' \
    "'$c' -c stdin.sum <&-"
check "the lines after it" 1 "-: FAILED open or read\n$oks" 'crcwords: -: Bad file descriptor' \
    "'$c' -c long.sum <&-"
check "a closed standard output" 1 '' 'crcwords: cannot write to standard output' "'$c' x1 >&-"
exit $failed
