#!/bin/sh
# ELF files that the system's assembler and linker make, read as crcwords
# reads them beside objcopy's HEX, S-record and binary output of them: the
# fill between sections and its warning, --sections; the linker's symbols
# for addresses, an ELF's own or lent by --symbols; the length word. Where
# the ARM embedded binutils are installed, a Cortex-M firmware of theirs
# and the manual's recipe as well.
# Skipped (77) where as, ld or objcopy for the host is missing.
# Usage: linked_images.sh CRCWORDS
set -u
crcwords=$1
for tool in as ld objcopy; do
    command -v $tool > /dev/null || exit 77
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
try='Try '\''crcwords --help'\'' for more information.\n'

# expect WHAT STATUS STDOUT STDERR ARGUMENT...: crcwords run with the
# arguments; STDOUT and STDERR are printf formats, compared byte for byte.
# shellcheck disable=SC2059
expect() {
    what=$1 status=$2 stdout=$3 stderr=$4
    shift 4
    "$crcwords" "$@" > actual.out 2> actual.err < /dev/null
    actual=$?
    printf -- "$stdout" > expected.out
    printf -- "$stderr" > expected.err
    if [ "$actual" -ne "$status" ] || ! cmp -s actual.out expected.out || ! cmp -s actual.err expected.err; then
        echo "FAILED: $what (crcwords $*): exit status $actual, expected $status"
        diff -u expected.out actual.out
        diff -u expected.err actual.err
        failed=1
    fi
}

# same WHAT ARGUMENTS... -- ARGUMENTS...: both runs print the same value.
same() {
    what=$1
    shift
    first=
    while [ "$1" != -- ]; do
        first="$first $1"
        shift
    done
    shift
    # shellcheck disable=SC2086
    a=$("$crcwords" -n $first 2> /dev/null)
    b=$("$crcwords" -n "$@" 2> /dev/null)
    if [ -z "$a" ] || [ "$a" != "$b" ]; then
        echo "FAILED: $what: crcwords$first gives '$a', crcwords $* gives '$b'"
        failed=1
    fi
}

# A firmware for the host's 32-bit ELF: .text and .rodata in one segment,
# the linker's fill (20 zeros) between them; .data run at x20000000 and
# loaded after .rodata; the CRC's length and value reserved at the end.
cat > fw.s << 'END'
    .text
    .globl reset
reset:
    .long 0x01020304, 0x05060708, 0x090A0B0C
    .section .rodata
    .globl table
table:
    .long 0x11111111, 0x22222222
    .data
    .globl data_word
data_word:
    .long 0x44332211, 0x88776655
END
cat > fw.ld << 'END'
PHDRS { flash PT_LOAD; ram PT_LOAD; crc PT_LOAD; }
SECTIONS
{
    __flash_start = 0x08000000;
    .text 0x08000000 : { *(.text) } :flash
    .rodata ALIGN(0x20) : { *(.rodata) } :flash
    .data 0x20000000 : AT(ADDR(.rodata) + SIZEOF(.rodata)) { *(.data) } :ram
    .crc (LOADADDR(.data) + SIZEOF(.data)) : { _crc_size = .; LONG(0xFFFFFFFF); _crc_val = .; LONG(0xFFFFFFFF); } :crc
    /DISCARD/ : { *(.note*) }
}
END
as --32 fw.s -o fw.o 2> /dev/null && ld -m elf_i386 -T fw.ld -e reset fw.o -o fw.elf 2> /dev/null || exit 77
# objcopy's binary output fills the gaps between sections with zeros, or
# with the --gap-fill byte.
objcopy -O ihex fw.elf fw.hex && objcopy -O srec fw.elf fw.srec && objcopy -O binary fw.elf fw.bin &&
    objcopy --gap-fill=0xFF -O binary fw.elf erased.bin || exit 77

fill_warning() {
    printf 'crcwords: %s: warning: the range %s holds %s bytes of a loadable segment that no section holds (the linker'\''s fill, or headers loaded with the code), the first at %s; objcopy'\''s HEX, S-record and binary output of this ELF leave them out, to be read there as --fill, and --sections reads the ELF as that output holds it\n' "$@"
}
expect "the fill between sections, warned of" 0 'xA76F181D  fw.elf\n' "$(fill_warning fw.elf x08000000-x08000038 20 x0800000C)\n" \
    --model=WORD/MPEG-2 -I fw.elf
expect "a range of the fill's last bytes" 0 'xD4B7F4B2  fw.elf\n' "$(fill_warning fw.elf x0800001C-x08000024 4 x0800001C)\n" \
    --model=WORD/MPEG-2 -I --range=x0800001C-x08000024 fw.elf
# Once per image in the modes that read it by address.
for mode in --find=xA76F181D --explain; do
    warnings=$("$crcwords" -I $mode fw.elf 2>&1 > /dev/null | grep -c "warning: the range")
    [ "$warnings" = 1 ] || { echo "FAILED: $mode warns of the fill $warnings times"; failed=1; }
done
expect "a range without the fill" 0 'x8469EB89  fw.elf\n' '' --model=WORD/MPEG-2 -I --range=x08000020+24 fw.elf
expect "by its sections, no fill" 0 'x6443C77B  fw.elf\n' '' --model=WORD/MPEG-2 -I --sections fw.elf
for output in fw.hex fw.srec; do
    same "--sections as objcopy's $output" --model=WORD/MPEG-2 -I --range=x08000000+x38 $output -- \
        --model=WORD/MPEG-2 -I --sections --range=x08000000+x38 fw.elf
done
same "--sections as objcopy's binary" --model=WORD/MPEG-2 -B erased.bin -- \
    --model=WORD/MPEG-2 -I --sections fw.elf
same "the segments as objcopy's binary filled with zeros" --model=WORD/MPEG-2 -B fw.bin -- \
    --model=WORD/MPEG-2 -I fw.elf
# The warning's way out: objcopy's HEX read with the linker's fill.
same "objcopy's HEX with --fill=0 as the ELF" --model=WORD/MPEG-2 -I --fill=0 fw.hex -- --model=WORD/MPEG-2 -I fw.elf

# --store under --sections patches the ELF file's bytes: the same file
# but for the stored word, which objcopy's HEX of it holds.
expect "--store under --sections" 0 'x83BCC4DD  fw.elf\n' '' \
    --model=WORD/MPEG-2 -I --sections --range=x08000000-x08000034 --store=x08000034 --output=stored.elf fw.elf
changed=$(cmp -l fw.elf stored.elf | wc -l)
[ "$changed" -ge 1 ] && [ "$changed" -le 4 ] && [ "$(wc -c < stored.elf)" = "$(wc -c < fw.elf)" ] ||
    { echo "FAILED: --store under --sections changed $changed bytes of the ELF file"; failed=1; }
objcopy -O ihex stored.elf stored.hex
expect "objcopy's HEX of the stored ELF checks itself" 0 'x0  stored.hex\n' '' \
    --model=WORD/MPEG-2 -I --range=x08000000-x08000038 stored.hex

# Refusals.
expect "--store under --sections into the fill" 1 '' \
    "crcwords: fw.elf: --store: x08000010 lies in no allocated section's file bytes, so the ELF file cannot hold it; an --output ending in .hex, .srec or .bin writes the image in that format\n" \
    -I --sections --range=x08000020+8 --store=x08000010 --output=refused.elf fw.elf
expect "--sections over a HEX file" 1 'x793737CD  fw.elf\n' \
    "crcwords: fw.hex: --sections reads an ELF by its sections, and this is an Intel HEX file, which has none; without --sections it is read as it is\n" \
    --model=WORD/MPEG-2 -I --sections fw.hex fw.elf --range=x08000000+4
expect "--sections without -I" 2 '' "crcwords: --sections goes with -I\n$try" -B --sections fw.bin
printf '\177\105\114\106\001\001\001\000\000\000\000\000\000\000\000\000\002\000\050\000\001\000\000\000\000\000\000\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\050\000\000\000\000\000\001\000\000\000\124\000\000\000\000\000\000\040\000\000\000\010\014\000\000\000\034\000\000\000\005\000\000\000\004\000\000\000\061\062\063\064\065\066\067\070\377\377\377\377' > headers_only.elf
expect "--sections over an ELF without section headers" 1 '' \
    'crcwords: headers_only.elf: no section headers, by which the sections are read\n' -I --sections headers_only.elf
expect "no warning without section headers" 0 'xFEFC54F9  headers_only.elf\n' '' \
    --model=WORD/MPEG-2 -I --range=x08000000+8 headers_only.elf

# Symbols for addresses: the script's and the code's, a .data symbol at its
# load address, x08000028, where the image holds its bytes.
same "a range by symbols" --model=WORD/MPEG-2 -I --range=x08000000-x08000030 fw.elf -- \
    --model=WORD/MPEG-2 -I --range=__flash_start-_crc_size fw.elf
same "a range by a start and a length" --model=WORD/MPEG-2 -I --range=x08000020+8 fw.elf -- \
    --model=WORD/MPEG-2 -I --range=table+8 fw.elf
printf '\021\042\063\104\125\146\167\210' > data.bin
same "a .data symbol at its load address" --model=WORD/MPEG-2 -B data.bin -- \
    --model=WORD/MPEG-2 -I --range=data_word+8 fw.elf
same "a .data symbol of a lent table" --model=WORD/MPEG-2 -B data.bin -- \
    --model=WORD/MPEG-2 -I --symbols=fw.elf --range=data_word+8 fw.hex
same "a lent table over a binary file" --model=WORD/MPEG-2 -B data.bin -- \
    --model=WORD/MPEG-2 -B --symbols=fw.elf --base=__flash_start --range=data_word+8 fw.bin
"$crcwords" --model=WORD/MPEG-2 -I --range=x08000000-x08000030 --store=x08000034 --output=by_number.elf fw.elf \
    > /dev/null 2>&1
"$crcwords" --model=WORD/MPEG-2 -I --range=__flash_start-_crc_size --store=_crc_val --output=by_symbol.elf fw.elf \
    > /dev/null 2>&1
cmp -s by_number.elf by_symbol.elf || { echo "FAILED: --store=_crc_val into the ELF"; failed=1; }
"$crcwords" --model=WORD/MPEG-2 -I --range=x08000000-x08000030 --store=x08000034 --output=by_number.hex fw.hex \
    > /dev/null 2>&1
"$crcwords" --model=WORD/MPEG-2 -I --symbols=fw.elf --range=__flash_start-_crc_size --store=_crc_val \
    --output=by_symbol.hex fw.hex > /dev/null 2>&1
cmp -s by_number.hex by_symbol.hex || { echo "FAILED: --store=_crc_val into the HEX, by a lent table"; failed=1; }

# A check list keeps --sections and a range of names, which each image's
# own table resolves again.
"$crcwords" --with-options --model=WORD/MPEG-2 -I --sections --range=__flash_start-_crc_size fw.elf > list.crc
[ "$(head -n 1 list.crc)" = '# crcwords -I --model=WORD/MPEG-2 --range=__flash_start-_crc_size --sections' ] ||
    { echo "FAILED: the check list's configuration: $(head -n 1 list.crc)"; failed=1; }
expect "a check list of --sections and a range of names" 0 'fw.elf: OK\n' '' -c list.crc
# --find's lines keep them too: each gives the value before the same operand.
expect "--find's lines of --sections and a range of names" 0 \
    '-I -w 32 --reverse-in=none -s xFFFFFFFF --range=__flash_start-_crc_size --sections\n-I --model=WORD/MPEG-2 --range=__flash_start-_crc_size --sections\n' \
    '' --find=xE60DF58 -I --sections --range=__flash_start-_crc_size fw.elf
while read -r line; do
    # shellcheck disable=SC2086
    same "--find's line $line" --model=WORD/MPEG-2 -I --sections --range=__flash_start-_crc_size fw.elf -- $line fw.elf
done < actual.out

# A name that two objects' local symbols give different addresses.
printf '    .text\ndup:\n    .long 1\n' > one.s
printf '    .text\ndup:\n    .long 2\n' > two.s
as --32 one.s -o one.o && as --32 two.s -o two.o &&
    ld -m elf_i386 -Ttext=0x08000000 -e 0 one.o two.o -o dup.elf 2> /dev/null || exit 77

# Refusals: of the command line (2), before any operand is read, nothing
# printed for the first; of an image whose own table lacks a name (1).
expect "a name that the image's table lacks" 1 '' \
    "crcwords: fw.elf: --range: no symbol '_crc_sise' in the symbol table\n" -I --range=__flash_start-_crc_sise fw.elf
expect "a name that stands for two addresses" 1 '' \
    "crcwords: dup.elf: --store: the symbol 'dup' stands for several addresses: 0x08000000 0x08000004\n" \
    -I --range=x08000010+4 --store=dup --output=refused.elf dup.elf
expect "a HEX file with names and no table" 1 '' \
    "crcwords: fw.hex: --store: the image has no symbol table to give '_crc_val' its address; --symbols=FILE.elf lends an ELF's symbol table\n" \
    -I --range=x08000000+4 --store=_crc_val --output=refused.hex fw.hex
expect "a name that the lent table lacks" 2 '' \
    "crcwords: fw.elf: --range: no symbol 'no_such' in the symbol table\n" -I --symbols=fw.elf --range=no_such+4 fw.hex fw.hex
expect "a name that stands for two addresses in the lent table" 2 '' \
    "crcwords: dup.elf: --range: the symbol 'dup' stands for several addresses: 0x08000000 0x08000004\n" \
    -I --symbols=dup.elf --range=dup+4 fw.hex
expect "a range by symbols that holds no word" 2 '' \
    "crcwords: fw.elf: invalid range '_crc_val-_crc_size': it holds no address\n" -I --symbols=fw.elf --range=_crc_val-_crc_size fw.hex
expect "names over a binary file without a table" 2 '' \
    "crcwords: --range: 'data_word' is a symbol's name, and a binary file has no symbol table: --symbols=FILE.elf lends an ELF's symbol table\n$try" \
    -B --range=data_word+8 fw.bin
expect "a HEX file lent as a table" 2 '' \
    "crcwords: fw.hex: --symbols: an Intel HEX file, where an ELF's symbol table is wanted\n" -I --symbols=fw.hex --range=table+8 fw.hex
expect "an ELF without a symbol table lent" 2 '' \
    "crcwords: headers_only.elf: --symbols: an ELF file without a symbol table, where an ELF's symbol table is wanted\n" \
    -I --symbols=headers_only.elf --range=table+8 fw.hex
expect "--symbols without -I or -B" 2 '' "crcwords: --symbols goes with -I or -B\n$try" --symbols=fw.elf x1
[ ! -e refused.elf ] && [ ! -e refused.hex ] || { echo "FAILED: a refused store left a file"; failed=1; }

# bytes_at FILE OFFSET: the four bytes at OFFSET, in hexadecimal.
bytes_at() {
    od -An -tx1 -j "$2" -N4 "$1" | tr -d ' \n'
}

# The length word inside the range, written first: the CRC covers it, and
# the image with the CRC after it checks itself.
expect "the length inside the range" 0 'x7C977A88  fw.elf\n' "$(fill_warning fw.elf x08000000-x08000034 20 x0800000C)\n" \
    --model=WORD/MPEG-2 -I --range=__flash_start-_crc_val --store-length=_crc_size --store=_crc_val --output=l.elf fw.elf
objcopy -O binary l.elf l.bin
[ "$(bytes_at l.bin 48)" = 34000000 ] || { echo "FAILED: the length word inside the range: $(bytes_at l.bin 48)"; failed=1; }
same "the CRC over the length word" --model=WORD/MPEG-2 -B --base=x08000000 --range=x08000000+x34 l.bin -- \
    --model=WORD/MPEG-2 -I --range=__flash_start-_crc_val l.elf
expect "the stored ELF with its length checks itself" 0 'x0  l.elf\n' '' --model=WORD/MPEG-2 -I --sections --fill=0 l.elf
# Outside the range, alone with --output, in the unit's byte order: the
# CRC printed is the range's as it was.
expect "the length alone, outside the range" 0 'x856E13E9  fw.hex\n' '' --model=WORD/MPEG-2 --big-endian -I \
    --symbols=fw.elf --range=__flash_start-_crc_size --store-length=_crc_size --output=alone.hex fw.hex
same "the length alone leaves the range's CRC" --model=WORD/MPEG-2 --big-endian -I --range=x08000000-x08000030 fw.hex -- \
    --model=WORD/MPEG-2 --big-endian -I --range=x08000000-x08000030 alone.hex
objcopy -I ihex -O binary alone.hex alone.bin
[ "$(bytes_at alone.bin 48)" = 00000030 ] && [ "$(bytes_at alone.bin 52)" = ffffffff ] ||
    { echo "FAILED: the length word alone: $(bytes_at alone.bin 48) $(bytes_at alone.bin 52)"; failed=1; }
# With --force, the forced word is found with the length in place.
expect "--force with the length word" 0 'x12345678  fw.elf\n' '' --model=WORD/MPEG-2 -I --sections \
    --range=__flash_start-_crc_val --store-length=_crc_size --store=x0800002C --force=x12345678 --output=forced.elf fw.elf
expect "--force with the length word, read back" 0 'x12345678  forced.elf\n' '' \
    --model=WORD/MPEG-2 -I --sections --range=__flash_start-_crc_val forced.elf
objcopy -O binary forced.elf forced.bin
[ "$(bytes_at forced.bin 48)" = 34000000 ] || { echo "FAILED: the length word with --force"; failed=1; }
# A binary file written raw, the length and the CRC after its bytes.
head -c 48 fw.bin > head.bin
expect "the length and the CRC of a binary file" 0 'x7C977A88  head.bin\n' '' --model=WORD/MPEG-2 -B --base=x08000000 \
    --range=x08000000+x34 --store-length=x08000030 --store=x08000034 --output=stored.bin head.bin
cmp -s stored.bin l.bin || { echo "FAILED: the binary file with its length and CRC"; failed=1; }

expect "the length over the CRC's word" 1 '' \
    "crcwords: fw.elf: --store-length: x08000034 overlaps the CRC's word at --store=x08000034\n" \
    -I --range=x08000000+x30 --store-length=x08000034 --store=_crc_val --output=refused.elf fw.elf
expect "the length outside the ELF's file bytes" 1 '' \
    "crcwords: fw.elf: --store-length: x08000100 lies in no loadable segment's file bytes, so the ELF file cannot hold it; an --output ending in .hex, .srec or .bin writes the image in that format\n" \
    -I --range=x08000000+x30 --store-length=x08000100 --output=refused.elf fw.elf
expect "a length word named, that the table lacks" 1 '' \
    "crcwords: fw.elf: --store-length: no symbol '_crc_len' in the symbol table\n" \
    -I --range=x08000000+x30 --store-length=_crc_len --output=refused.elf fw.elf
expect "--store-length without --output" 2 '' \
    "crcwords: --store-length goes with --output, with -I or -B, without -c or --find\n$try" -I --store-length=x0 fw.elf
expect "--force with the length word alone" 2 '' \
    "crcwords: --force goes with --store and --output, with -I or -B, without -c, --find, -e or -t\n$try" \
    -I --store-length=x08000030 --force=x1 --output=refused.elf fw.elf
expect "an invalid length word's address" 2 '' \
    "crcwords: invalid address to store the length at '8x': a 32-bit address or a symbol's name\n$try" \
    -I --store-length=8x --output=refused.elf fw.elf
[ ! -e refused.elf ] || { echo "FAILED: a refused length word left a file"; failed=1; }

# A Cortex-M firmware of the ARM embedded binutils: vectors and code in
# flash, constants aligned after them, .data loaded after the constants.
if command -v arm-none-eabi-as > /dev/null && command -v arm-none-eabi-ld > /dev/null &&
    command -v arm-none-eabi-objcopy > /dev/null; then
    cat > arm.s << 'END'
    .syntax unified
    .thumb
    .section .vectors, "a"
    .word 0x20001000, reset + 1
    .text
    .thumb_func
reset:
    ldr r0, =value
    ldr r1, [r0]
    b reset
    .section .rodata
    .balign 64
constants:
    .word 0xCAFEF00D, 0x12345678, 0x9ABCDEF0
    .data
value:
    .word 0x55AA55AA
END
    cat > arm.ld << 'END'
MEMORY { FLASH (rx) : ORIGIN = 0x08000000, LENGTH = 64K
         RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 8K }
SECTIONS
{
    .vectors : { KEEP(*(.vectors)) } > FLASH
    .text : { *(.text*) } > FLASH
    .rodata : { *(.rodata*) } > FLASH
    .data : { *(.data*) } > RAM AT > FLASH
    .bss : { *(.bss*) } > RAM
}
END
    arm-none-eabi-as arm.s -o arm.o && arm-none-eabi-ld -T arm.ld arm.o -o arm.elf &&
        arm-none-eabi-objcopy -O ihex arm.elf arm.hex && arm-none-eabi-objcopy -O srec arm.elf arm.srec &&
        arm-none-eabi-objcopy --gap-fill=0xFF -O binary arm.elf arm.bin ||
        { echo "FAILED: the ARM firmware cannot be built"; failed=1; }
    for output in arm.hex arm.srec; do
        same "--sections as the ARM objcopy's $output" --model=CRC-32/MPEG-2 -I $output -- \
            --model=CRC-32/MPEG-2 -I --sections arm.elf
    done
    same "--sections as the ARM objcopy's binary" --model=CRC-32/MPEG-2 -B arm.bin -- \
        --model=CRC-32/MPEG-2 -I --sections arm.elf
    same "the ARM objcopy's HEX with --fill=0 as the ELF" --model=CRC-32/MPEG-2 -I --fill=0 arm.hex -- \
        --model=CRC-32/MPEG-2 -I arm.elf
    "$crcwords" --model=CRC-32/MPEG-2 -I arm.elf 2>&1 > /dev/null | grep -q "warning: the range" ||
        { echo "FAILED: no warning of the ARM firmware's fill"; failed=1; }

    # The manual's recipe: the linker script that reserves the length and the
    # CRC, and the Makefile rule that fills them; objcopy's HEX of the ELF
    # then checks itself as the ELF does.
    cat > recipe.ld << 'END'
MEMORY { FLASH (rx) : ORIGIN = 0x08000000, LENGTH = 64K
         RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 8K }
SECTIONS
{
    __flash_start = ORIGIN(FLASH);
    .text : { KEEP(*(.vectors)) *(.text*) *(.rodata*) } > FLASH
    .data : { *(.data*) } > RAM AT > FLASH
    .crc : ALIGN(4)
    {
        _crc_size = .; LONG(0xFFFFFFFF)
        _crc_val = .; LONG(0xFFFFFFFF)
    } > FLASH
    .bss : { *(.bss*) } > RAM
}
END
    printf 'app_crc.elf: app.elf\n\t"%s" --model=WORD/MPEG-2 -I --sections \\\n\t    --range=__flash_start-_crc_val --store-length=_crc_size \\\n\t    --store=_crc_val --output=$@ $<\napp_crc.hex: app_crc.elf\n\tarm-none-eabi-objcopy -O ihex $< $@\n' \
        "$crcwords" > Makefile
    if ! command -v make > /dev/null; then
        echo "FAILED: the manual's recipe needs make"; failed=1
    elif arm-none-eabi-ld -T recipe.ld arm.o -o app.elf && make -s app_crc.hex > /dev/null; then
        expect "the recipe's HEX checks itself" 0 'x0  app_crc.hex\n' '' --model=WORD/MPEG-2 -I app_crc.hex
        expect "the recipe's ELF checks itself" 0 'x0  app_crc.elf\n' '' --model=WORD/MPEG-2 -I --sections app_crc.elf
        arm-none-eabi-objcopy -O binary app_crc.elf app_crc.bin
        [ "$(bytes_at app_crc.bin 80)" = 54000000 ] ||
            { echo "FAILED: the recipe's length word: $(bytes_at app_crc.bin 80)"; failed=1; }
    else
        echo "FAILED: the manual's recipe"; failed=1
    fi
fi
exit $failed
