#!/bin/sh
# Runs crccalc with CASE.in as standard input, in the folder of the data-file
# fixtures, and compares its whole standard output with CASE.expected, byte
# for byte. The exit status must be 0.
# Usage: run_case.sh CRCCALC CASE_PATH_WITHOUT_EXTENSION FIXTURES_DIR
set -u
crccalc=$1 case=$2 fixtures=$3
actual=$(mktemp)
trap 'rm -f "$actual"' EXIT
(cd "$fixtures" && "$crccalc" < "$case.in" > "$actual")
status=$?
if [ "$status" -ne 0 ]; then
    echo "exit status $status, expected 0"
    exit 1
fi
if ! cmp -s "$actual" "$case.expected"; then
    diff -u "$case.expected" "$actual" | cat -A | head -n 60
    exit 1
fi
