#!/bin/sh
# Runs the dispatcher's test with CRCCALC_KERNEL naming each kernel of the
# build, and a name that is none; each run must pass its one test.
# Usage: forced_by_name.sh KERNEL_NAMES KERNELS_TESTS
set -u
kernel_names=$1 kernels_tests=$2
failed=0
for kernel in $("$kernel_names" | sed 's/ .*//') no-such-kernel; do
    if ! CRCCALC_KERNEL=$kernel "$kernels_tests" --gtest_filter=CrcKernels.TheDispatcherTakesTheForcedOrTheFastestKernel |
        grep -q '^\[  PASSED  \] 1 test\.'; then
        echo "FAILED: the dispatcher with CRCCALC_KERNEL=$kernel"
        failed=1
    fi
done
exit $failed
