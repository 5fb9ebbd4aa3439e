#!/bin/sh
# Images written by the system's own tools, where the machine has them: a
# HEX file by objcopy and an ELF file by ld, each over random bytes at
# x08000000, give with -I the CRC of the raw bytes with -B; a word is never
# stored over the headers of an ELF whose segment holds them. Skipped (77)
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

# A linker script that puts the file header and the program headers in the
# flash segment, before the data at x08000054: a word stored over them is
# refused, one stored in the data leaves an ELF that reads back.
cat > flash.ld << 'EOF'
PHDRS { flash PT_LOAD FILEHDR PHDRS; }
SECTIONS
{
    . = 0x08000000 + SIZEOF_HEADERS;
    .data : { *(.data) } :flash
}
EOF
ld -m elf_i386 --oformat elf32-i386 -b binary -T flash.ld -e 0 raw.bin -o headers.elf 2> /dev/null || exit 77
actual=$("$crcwords" --model=WORD/MPEG-2 -n -I --range=x08000054+100000 headers.elf)
[ "$actual" = "$expected" ] || { echo "FAILED: headers.elf gives $actual, the raw bytes $expected"; failed=1; }
for address in x08000000 x08000030 x08000034 x08000050; do
    if "$crcwords" --model=WORD/MPEG-2 -I --store=$address --force=x1 --output=refused.elf headers.elf > /dev/null 2>&1 ||
        [ -e refused.elf ]; then
        echo "FAILED: a word stored over the headers at $address"
        failed=1
    fi
done
"$crcwords" --model=WORD/MPEG-2 -n -I --range=x08000054+99996 --store=end --output=stored.elf headers.elf > /dev/null &&
    [ "$("$crcwords" --model=WORD/MPEG-2 -n -I --range=x08000054+100000 stored.elf)" = x0 ] ||
    { echo "FAILED: a word stored in the data of an ELF that holds its headers"; failed=1; }

# -e over a 64-bit ELF past 4 GiB: every address with all its digits, in any notation.
printf 12345678 > eight.bin
ld -m elf_x86_64 -N -b binary -Tdata=0x100000000 -e 0 eight.bin -o high.elf 2> /dev/null || exit 77
printf 'x100000000 875770417 4261209437\nx100000004 943142453 1671447551\n1671447551  high.elf\n' > expected.txt
"$crcwords" -e -o d -I high.elf | cmp -s - expected.txt ||
    { echo "FAILED: -e past 4 GiB"; "$crcwords" -e -o d -I high.elf; failed=1; }
exit $failed
