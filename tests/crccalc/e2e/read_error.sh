#!/bin/sh
# A standard input that cannot be read (a folder, or closed) ends the
# dialogue as its end does, with the reason on standard error and exit
# status 1.
# Usage: read_error.sh CRCCALC
set -u
crccalc=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n%s\n%s\n%s\n%s\n' \
    '=================================================================' \
    '=                Welcome to CRC calculator                      =' \
    '=================================================================' \
    'Which CRC do you want to count?' \
    ' 1 - 8bit CRC, 2 - 16 bit CRC, 3 - 32 bit CRC :' > "$work/expected"
failed=0
check() {
    name=$1 status=$2 reason=$3
    if [ "$status" -ne 1 ]; then
        echo "$name: exit status $status, expected 1"
        failed=1
    fi
    if ! cmp -s "$work/output" "$work/expected"; then
        echo "$name: standard output differs"
        diff -u "$work/expected" "$work/output" | cat -A
        failed=1
    fi
    if [ "$(cat "$work/errors")" != "crccalc: cannot read standard input: $reason" ]; then
        echo "$name: standard error is: $(cat "$work/errors")"
        failed=1
    fi
}
"$crccalc" < / > "$work/output" 2> "$work/errors"
check "a folder" $? "Is a directory"
"$crccalc" <&- > "$work/output" 2> "$work/errors"
check "closed" $? "Bad file descriptor"
exit $failed
