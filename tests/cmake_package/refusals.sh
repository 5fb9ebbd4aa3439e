#!/bin/sh
# crcwords_add_crc() refuses at configure time what crcwords would refuse
# after the link, each case with its message; and find_package() finds the
# installed package's program. The package is installed from the build tree
# into a temporary prefix.
#
# refusals.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$1" --prefix "$work/prefix" > /dev/null

configure() {
    rm -rf "$work/build"
    cmake -S "$here/configure_only" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" "$@" > "$work/log" 2>&1
}

configure
[ "$(cat "$work/build/crcwords_location.txt")" = "$work/prefix/bin/crcwords" ] ||
    { echo "FAIL: crcwords::crcwords is $(cat "$work/build/crcwords_location.txt")"; exit 1; }
configure -DCMAKE_FIND_PACKAGE_PREFER_CONFIG=ON -Dcrcwords_DIR="$work/prefix/share/cmake/crcwords"
[ "$(cat "$work/build/crcwords_location.txt")" = "$work/prefix/bin/crcwords" ] ||
    { echo "FAIL: from share/, crcwords::crcwords is $(cat "$work/build/crcwords_location.txt")"; exit 1; }

failures=0
# Each case: the target, the arguments (a CMake list), and the message.
while IFS='|' read -r target arguments message; do
    [ -n "$target" ] || continue
    if configure -DCRC_TARGET="$target" -DCRC_ARGUMENTS="$arguments"; then
        echo "FAIL: crcwords_add_crc($target $arguments) was taken"
        failures=$((failures + 1))
    elif ! tr -s ' \n' '  ' < "$work/log" | grep -qF "crcwords_add_crc($target): $message"; then
        echo "FAIL: crcwords_add_crc($target $arguments) did not say: $message"
        cat "$work/log"
        failures=$((failures + 1))
    fi
done <<'CASES'
firmware|MODEL;WORD/MPEG-2;RANGES;x0-x10|unknown argument "RANGES", the keywords are MODEL, OPTIONS, RANGE, STORE, STORE_LENGTH, FORCE, SECTIONS and OUTPUTS
firmware|RANGE|RANGE needs a value
firmware|OPTIONS;-s;x1;--output=fw.hex|OPTIONS may not hold --output
firmware|OPTIONS;-B|OPTIONS may not hold -B
firmware|STORE;x08003FFC|STORE x08003FFC needs RANGE
firmware|STORE;end|STORE end needs RANGE
firmware|RANGE;x0-x10;FORCE;residue|FORCE needs STORE
firmware|RANGE;x0-x10;STORE;end;FORCE;residue|FORCE needs a STORE inside the range, not its end
firmware|RANGE;x0-x10;OUTPUTS;fw.hex|OUTPUTS need STORE or STORE_LENGTH
firmware|RANGE;x0-x10;STORE;x10|there is no target firmware
imported_firmware|RANGE;x0-x10;STORE;x10|imported_firmware is not an executable linked in this build
twice_firmware|RANGE;x0-x14;STORE;x14|called for twice_firmware already: one call gives all the keywords
CASES
[ "$failures" -eq 0 ] || exit 1
echo "ok: every refusal with its message"
