#!/bin/sh
# Runs the dispatcher's test with CRCCALC_KERNEL naming each kernel of the
# build, and a name that is none; each run must pass its one test.
# Usage: forced_by_name.sh KERNEL_NAMES KERNELS_TESTS
# With CRCCALC_WINDOWS set (a Windows build), the programs run under Wine.
set -u
kernel_names=$1 kernels_tests=$2
run=""
[ -z "${CRCCALC_WINDOWS:-}" ] || run=wine
failed=0
for kernel in $($run "$kernel_names" | sed 's/ .*//') no-such-kernel; do
    if ! CRCCALC_KERNEL=$kernel $run "$kernels_tests" --gtest_filter=CrcKernels.TheDispatcherTakesTheForcedOrTheFastestKernel |
        grep -q '^\[  PASSED  \] 1 test\.'; then
        echo "FAILED: the dispatcher with CRCCALC_KERNEL=$kernel"
        failed=1
    fi
done
exit $failed
