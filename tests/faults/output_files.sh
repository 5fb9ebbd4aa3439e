#!/bin/sh
# What --output leaves behind: a new file's mode, a replaced file's mode,
# owner and links, and, with faults injected by a preloaded library, a disk
# that cannot keep the bytes.
# Usage: output_files.sh CRCWORDS [FAULT_LIBRARY]
# Without FAULT_LIBRARY (sanitizer builds, whose runtime must come first)
# only the cases that need no injected fault are run.
set -u
crcwords=$1 faults=${2:-}
. "$(dirname "$0")/temporary_files.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

printf '\170\126\064\022\360\336\274\232' > eight.bin
store="--model=WORD/MPEG-2 -B --store=end"
# shellcheck disable=SC2086
"$crcwords" $store --output=stored.bin eight.bin > /dev/null || exit 1

failed=0
fail() { echo "FAILED: $*"; failed=1; }
# out_is FILE WHAT: FILE holds the stored image.
out_is() { cmp -s "$1" stored.bin || fail "$2: $1 does not hold the stored image"; }
# shellcheck disable=SC2086
store_into() { "$crcwords" $store --output="$1" eight.bin > /dev/null; }

# A new output is a file as any other the user makes: 0666 less the umask.
for mask in 022 077 002; do
    rm -f new.bin
    (umask $mask && store_into new.bin) || fail "a new output under umask $mask not written"
    expected=$(printf '%o' $((0666 & ~0$mask)))
    [ "$(stat -c %a new.bin)" = "$expected" ] || fail "a new output under umask $mask: mode $(stat -c %a new.bin), expected $expected"
done

# A replaced output keeps its mode: the exec bit of an ELF file written over
# itself, a file for its owner alone, a read-only one.
for mode in 755 600 444 640; do
    rm -f kept.bin
    echo old > kept.bin
    chmod "$mode" kept.bin
    store_into kept.bin || fail "a replaced output of mode $mode not written"
    out_is kept.bin "mode $mode"
    [ "$(stat -c %a kept.bin)" = "$mode" ] || fail "a replaced output of mode $mode became $(stat -c %a kept.bin)"
done

# And its owner and group, where the system lets them be given away.
if [ "$(id -u)" -eq 0 ]; then
    echo old > owned.bin
    chown 4321:4322 owned.bin
    store_into owned.bin || fail "an output of another owner not written"
    out_is owned.bin "another owner"
    [ "$(stat -c %u:%g owned.bin)" = 4321:4322 ] || fail "an output of 4321:4322 became $(stat -c %u:%g owned.bin)'s"
fi

# A hard link is replaced: the name gets a new file, the other links keep the old.
echo old > linked.bin
ln linked.bin other_link.bin
store_into linked.bin || fail "a hard-linked output not written"
out_is linked.bin "a hard link"
[ "$(cat other_link.bin)" = old ] || fail "the output's other link changed"
[ "$(stat -c %h linked.bin)" = 1 ] || fail "the output is still linked"

if [ -z "$faults" ]; then
    exit $failed
fi

# A disk that cannot keep the bytes fails the store with nothing written.
echo old > synced.bin
# shellcheck disable=SC2086
LD_PRELOAD=$faults CRCCALC_FAULT_FSYNC_EIO=1 "$crcwords" $store --output=synced.bin eight.bin > actual.out 2> actual.err
status=$?
[ $status -eq 1 ] || fail "a failed fsync: exit status $status, expected 1"
printf 'crcwords: eight.bin: synced.bin: Input/output error; nothing was written\n' > expected.err
cmp -s actual.err expected.err || fail "a failed fsync said '$(cat actual.err)'"
[ ! -s actual.out ] || fail "a failed fsync printed '$(cat actual.out)'"
[ "$(cat synced.bin)" = old ] || fail "a failed fsync changed the output"
left=$(temporary_in .)
[ -z "$left" ] || fail "a failed fsync left $left"

exit $failed
