#!/bin/sh
# Images written by the system's own tools, where the machine has them: a
# HEX file by objcopy and an ELF file by ld, each over random bytes at
# x08000000, give with -I the CRC of the raw bytes with -B. Skipped (77)
# where objcopy or ld is missing; nothing else needs them.
# Usage: objcopy.sh CRCWORDS
set -u
crcwords=$1
command -v objcopy > /dev/null && command -v ld > /dev/null || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
head -c 100000 /dev/urandom > raw.bin
objcopy -I binary -O ihex --change-addresses 0x08000000 raw.bin app.hex || exit 77
objcopy -I binary -O srec --change-addresses 0x08000000 raw.bin app.srec || exit 77
ld -m elf_i386 -b binary -Tdata=0x08000000 -e 0 raw.bin -o app.elf 2> /dev/null || exit 77
expected=$("$crcwords" --model=WORD/MPEG-2 -n -B raw.bin)
failed=0
for image in app.hex app.srec app.elf; do
    actual=$("$crcwords" --model=WORD/MPEG-2 -n -I --range=x08000000+100000 "$image")
    [ "$actual" = "$expected" ] || { echo "FAILED: $image gives $actual, the raw bytes $expected"; failed=1; }
done
exit $failed
