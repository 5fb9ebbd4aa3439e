#!/bin/sh
# The programs refuse a CRCCALC_KERNEL that names no kernel of the build or
# one this processor cannot run (status 2, a message, no output), and give
# the same result on every kernel that runs.
# Usage: refused_kernels.sh KERNEL_NAMES CRCWORDS CRCCALC
# With CRCCALC_WINDOWS set (a Windows build), the programs run under Wine.
set -u
kernel_names=$1 crcwords=$2 crccalc=$3
run=""
[ -z "${CRCCALC_WINDOWS:-}" ] || run=wine
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
built=$($run "$kernel_names" | tr -d '\r' | awk '{ print $1 }' | tac | paste -sd, - | sed 's/,/, /g')

# expect NAME KERNEL STATUS STDERR COMMAND...: the exact standard error and
# status of COMMAND with CRCCALC_KERNEL=KERNEL, and no standard output where
# it fails.
expect() {
    name=$1 kernel=$2 status=$3 stderr=$4
    shift 4
    CRCCALC_KERNEL=$kernel $run "$@" < /dev/null > "$work/out" 2> "$work/raw.err"
    actual=$?
    # crccalc's messages take the system's line ends, CR LF on Windows.
    tr -d '\r' < "$work/raw.err" > "$work/err"
    printf '%s' "$stderr" > "$work/expected.err"
    if [ "$actual" -ne "$status" ] || ! cmp -s "$work/err" "$work/expected.err" ||
        { [ "$status" -ne 0 ] && [ -s "$work/out" ]; }; then
        echo "FAILED: $name: CRCCALC_KERNEL=$kernel $*: status $actual, expected $status"
        cat "$work/err"
        failed=1
    fi
}

unknown="CRCCALC_KERNEL=fold-1024: no such kernel (this build has $built)"
expect "crcwords, a kernel of no name" fold-1024 2 "crcwords: $unknown
" "$crcwords" x12345678
expect "crccalc, a kernel of no name" fold-1024 2 "crccalc: $unknown
" "$crccalc"
expect "crcwords, an empty name, as if unset" "" 0 "" "$crcwords" x12345678
for kernel in $($run "$kernel_names" | tr -d '\r' | awk '$2 != "runs" { print $1 }'); do
    expect "crcwords, $kernel, which does not run here" "$kernel" 2 \
        "crcwords: CRCCALC_KERNEL=$kernel: this processor cannot run it
" "$crcwords" x12345678
done
for kernel in $($run "$kernel_names" | tr -d '\r' | awk '$2 == "runs" { print $1 }'); do
    expect "crcwords on $kernel" "$kernel" 0 "" "$crcwords" x12345678
    if [ "$(tr -d '\r' < "$work/out")" != x731A9471 ]; then
        echo "FAILED: crcwords on $kernel printed $(cat "$work/out")"
        failed=1
    fi
done
exit $failed
