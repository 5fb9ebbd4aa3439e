#!/bin/sh
# Runs a test with a temporary folder of its own and fails it where the test
# passed but left files there: a test run often must not fill the disk.
# Usage: leaves_nothing_behind.sh COMMAND [ARGUMENT...]
set -u
TMPDIR=$(mktemp -d) || exit 1
export TMPDIR
"$@"
status=$?
left=$(ls -A "$TMPDIR")
rm -rf "$TMPDIR"
if [ $status -eq 0 ] && [ -n "$left" ]; then
    echo "FAILED: $* left in its temporary folder: $left"
    exit 1
fi
exit $status
