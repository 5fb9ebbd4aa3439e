#!/bin/sh
# --find's progress on a terminal: a solve that runs past two seconds shows
# a line on standard error that updates itself and is blanked at the end,
# the results on standard output as ever; --quiet shows none. Run under
# script(1) for the terminal; skipped (77) where there is none. (Off a
# terminal nothing is shown: find.sh holds standard error empty there.)
# Usage: find_progress.sh CRCWORDS
set -u
crcwords=$(realpath "$1")
# Wine's console redraws the line in escape sequences of its own: there the
# line is seen by eye (and the results and status below by the other tests).
[ -z "${CRCCALC_WINDOWS:-}" ] || exit 77
command -v script > /dev/null 2>&1 || exit 77
script -qec true /dev/null > /dev/null 2>&1 || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0

# One thread and two samples of 64 KiB: some ten seconds of solving.
seq 1 20000 | head -c 65536 > first.bin
seq 20001 40000 | head -c 65536 > second.bin
search="-j 1 -w 32 --find=1 --find=2 -B first.bin second.bin"
for quiet in "" --quiet; do
    # Standard error is the terminal; its screen is the typescript.
    script -qec "'$crcwords' $quiet $search > found.txt; echo \$? > status.txt" screen.txt > /dev/null 2>&1
    shown=$(tr '\r' '\n' < screen.txt | grep -c '^crcwords: solving: [0-9]* of [0-9]* GCDs of 524288 bits, about [0-9]* s left')
    blanked=$(tr '\r' '\n' < screen.txt | grep -c '^ *$')
    if [ -z "$quiet" ] && { [ "$shown" -lt 1 ] || [ "$blanked" -lt 1 ]; }; then
        echo "FAILED: no progress shown and blanked on the terminal; it showed:"; cat -A screen.txt
        failed=1
    fi
    if [ -n "$quiet" ] && [ "$shown" -ne 0 ]; then
        echo "FAILED: --quiet showed progress:"; cat -A screen.txt
        failed=1
    fi
    if [ "$(cat status.txt)" != 1 ] || [ -s found.txt ]; then
        echo "FAILED: $quiet the search ended with status $(cat status.txt) and printed:"; cat found.txt
        failed=1
    fi
done

[ $failed -eq 0 ] && echo "--find progress: all passed"
exit $failed
