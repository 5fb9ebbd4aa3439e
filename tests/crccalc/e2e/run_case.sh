#!/bin/sh
# Runs crccalc with CASE.in as standard input, in the folder of the data-file
# fixtures, and compares its whole standard output with CASE.expected, byte
# for byte. The exit status must be 0. The same input with its final line end
# taken away (or added, where it has none), and with CR LF line ends, must
# give the same output. With CRCCALC_WINDOWS set (a Windows build), the output is expected with
# CR LF line ends, as a Windows build writes them.
# Usage: run_case.sh CRCCALC CASE_PATH_WITHOUT_EXTENSION FIXTURES_DIR
set -u
crccalc=$1 case=$2 fixtures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$case.in" "$work/as_written"
if [ -n "$(tail -c 1 "$case.in")" ]; then
    { cat "$case.in"; echo; } > "$work/other_ending"
else
    head -c -1 "$case.in" > "$work/other_ending"
fi
perl -pe 's/\n/\r\n/' "$case.in" > "$work/crlf_lines"
if [ -n "${CRCCALC_WINDOWS:-}" ]; then
    perl -pe 's/\n/\r\n/' "$case.expected" > "$work/expected"
else
    cp "$case.expected" "$work/expected"
fi
failed=0
for input in as_written other_ending crlf_lines; do
    (cd "$fixtures" && "$crccalc" < "$work/$input" > "$work/output")
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "$input: exit status $status, expected 0"
        failed=1
    elif ! cmp -s "$work/output" "$work/expected"; then
        echo "$input: the output differs"
        diff -u "$work/expected" "$work/output" | cat -A | head -n 60
        failed=1
    fi
done
exit $failed
