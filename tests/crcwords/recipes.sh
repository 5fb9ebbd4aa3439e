#!/bin/sh
# Runs the README's sessions of crcwords' unit configuration and recipes as
# they are written, each command's standard output and error against the
# lines shown under it, and the Makefile rule that the README and the manual
# page give, with crcwords first on the PATH. fw.bin holds the bytes
# "12345678", whose CRC a shift register fed bit by bit (written apart from
# the tool) gives as xFEFC54F9 in the usual unit's reset configuration.
# Usage: recipes.sh CRCWORDS README MANUAL_PAGE
set -u
crcwords=$1 readme=$2 manual=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/run"
printf '#!/bin/sh\nexec "%s" "$@"\n' "$crcwords" > "$work/bin/crcwords"
chmod +x "$work/bin/crcwords"
PATH=$work/bin:$PATH
export PATH
cd "$work/run" || exit 1
printf 12345678 > fw.bin
# "12345678" at x08000000 and "ABCD" at x08000010, whose range a shift
# register over the bytes written out in full gives as xFD3280E7.
printf ':020000040800F2\n:0400100041424344E2\n:08000000313233343536373854\n:00000001FF\n' > fw.hex

failed=0
# The sessions: every fenced block of lines beginning with "$ " from the
# unit configuration's heading to the Windows section, split into commands
# and the lines they print.
awk '
    /^### Any word-fed CRC unit/ { inside = 1 }
    /^## Windows/ { inside = 0 }
    inside && /^```/ { fenced = !fenced; session = 0; next }
    inside && fenced && /^\$ / { session = 1; print "command " substr($0, 3); next }
    inside && session { print "output " $0 }
' "$readme" > sessions.txt
grep -q '^command ' sessions.txt || { echo "FAILED: no sessions found in $readme"; exit 1; }

run_command() {
    [ -n "$command" ] || return 0
    sh -c "$command" > actual.txt 2>&1
    if ! cmp -s actual.txt expected.txt; then
        echo "FAILED: \$ $command"
        diff -u expected.txt actual.txt
        failed=1
    fi
}
command=''
: > expected.txt
while IFS= read -r line; do
    case $line in
    command\ *)
        run_command
        command=${line#command }
        : > expected.txt
        ;;
    output\ *) printf '%s\n' "${line#output }" >> expected.txt ;;
    esac
done < sessions.txt
run_command

# The Makefile rule, as both documents give it.
awk '/^```make/ { fenced = 1; next } fenced && /^```/ { exit } fenced { print }' "$readme" > Makefile
sed -n '/^fw_crc.h: fw.bin/,/^\.EE/p' "$manual" | sed '$d' | sed 's/\\-/-/g; s/\\e/\\/g' > manual.mk
if ! cmp -s Makefile manual.mk; then
    echo "FAILED: the README's and the manual page's Makefile rules differ"
    diff -u Makefile manual.mk
    failed=1
fi
# The CMake recipe's call, as both documents give it, is the one that the
# firmware of tests/cmake_package builds with the linker script's symbols.
call_of() { sed -n '/^ *crcwords_add_crc(firmware/,/)$/p' "$1" | sed 's/^ *//; s/\\-/-/g' | tr -s ' \n' '  '; }
sed -n '/if(FIRMWARE_CRC STREQUAL "symbols")/,/^elseif/p' "$(dirname "$0")/../cmake_package/firmware/CMakeLists.txt" \
    > firmware_call.txt
for document in "$readme" "$manual"; do
    if [ -z "$(call_of "$document")" ] || [ "$(call_of "$document")" != "$(call_of firmware_call.txt)" ]; then
        echo "FAILED: the crcwords_add_crc() call of $document is not the firmware test's"
        printf '%s\n%s\n' "$(call_of "$document")" "$(call_of firmware_call.txt)"
        failed=1
    fi
done
if ! make -s fw_crc.h > make.out 2>&1 || [ "$(cat fw_crc.h)" != '#define FW_CRC 0xFEFC54F9U' ]; then
    echo "FAILED: the Makefile rule"; cat make.out fw_crc.h
    failed=1
fi
exit $failed
