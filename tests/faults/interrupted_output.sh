#!/bin/sh
# A run ended mid-write by a hang-up, an interrupt or a termination signal
# (and under Wine by a kill too) leaves neither its temporary file, which
# lies beside the output, nor the output; on POSIX systems it ends as the
# signal ends a program, with status 128+N, and a signal ignored when it
# starts, as nohup ignores SIGHUP, stays ignored.
# With FAULT_LIBRARY preloaded the output's writes wait for the signal.
# Without it (sanitizer builds, Windows) the output is a gigabyte of fill,
# seconds of writing, and a run that ends before its signal is skipped (77).
# Usage: interrupted_output.sh CRCWORDS [FAULT_LIBRARY]
set -u
crcwords=$1 faults=${2:-}
. "$(dirname "$0")/temporary_files.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

printf '\170\126\064\022\360\336\274\232' > eight.bin
if [ -n "$faults" ]; then
    slowly="LD_PRELOAD=$faults CRCCALC_FAULT_WRITE_STALL=1" address=end
else
    slowly="" address=x40000000
fi
failed=0 finished=0
fail() { echo "FAILED: $*"; failed=1; }
# within_ten_seconds COMMAND...: polls until COMMAND succeeds.
within_ten_seconds() {
    tries=0
    until "$@"; do
        [ $tries -lt 200 ] || return 1
        sleep 0.05
        tries=$((tries + 1))
    done
}
holds_temporary() { [ -n "$(temporary_in "$1")" ]; }
holds_none() { [ -z "$(temporary_in "$1")" ]; }

# interrupted SIGNAL STATUS [SIGNAL2]: sends SIGNAL, and then SIGNAL2, to a
# run whose temporary file is in sub/; STATUS is what it ends with (- for
# any). A shell starts its background jobs with SIGINT ignored; env gives
# it back.
interrupted() {
    mkdir sub
    # shellcheck disable=SC2086
    env --default-signal=INT $slowly "$crcwords" --model=WORD/MPEG-2 -B --store=$address \
        --output=sub/out.bin eight.bin > /dev/null 2>&1 &
    run=$!
    within_ten_seconds holds_temporary sub || [ -e sub/out.bin ] ||
        fail "SIG$1: no temporary file beside the output in sub/"
    kill -s "$1" $run
    [ $# -lt 3 ] || { sleep 0.2; kill -s "$3" $run; }
    wait $run
    status=$?
    if [ -e sub/out.bin ]; then
        finished=1
    else
        [ "$2" = - ] || [ $status -eq "$2" ] || fail "SIG$1 $*: exit status $status, expected $2"
        within_ten_seconds holds_none sub || fail "SIG$1 left $(temporary_in sub)"
    fi
    rm -rf sub
}
if [ -n "${CRCCALC_WINDOWS:-}" ]; then
    # Wine's own exit statuses; a process's files are closed however it ends.
    for signal in HUP INT TERM KILL; do
        interrupted $signal -
    done
else
    interrupted HUP 129
    interrupted INT 130
    interrupted TERM 143
    (trap '' HUP && interrupted HUP 143 TERM && exit $failed) || failed=1
fi
[ $failed -ne 0 ] || [ $finished -eq 0 ] || { echo "a run ended before its signal"; exit 77; }
exit $failed
