#!/bin/sh
# --force over small images of every format, in many unit configurations:
# the line crcwords prints is the value forced, byte for byte; the image it
# writes, read back over the same range, gives that value, and the range's
# words around the stored one give what they gave before; the refusals,
# with their messages and exit statuses, leave no output file.
# Usage: force.sh CRCWORDS
set -u
crcwords=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
try='Try '\''crcwords --help'\'' for more information.\n'

# "12345678" at x08000000 and "ABCD" at x08000010, a gap between them.
printf ':020000040800F2\n:0400100041424344E2\n:08000000313233343536373854\n:00000001FF\n' > app.hex
printf 'S005000066771D\nS30D08000000313233343536373846\nS3090800001041424344D4\nS70508000000F2\n' > app.srec
# An ELF of one loadable segment, "12345678" and a reserved word of xFF at
# the load address x08000000 (run address x20000000), the segment's bytes
# at file offset 84.
printf '\177\105\114\106\001\001\001\000\000\000\000\000\000\000\000\000\002\000\050\000\001\000\000\000\000\000\000\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\050\000\000\000\000\000\001\000\000\000\124\000\000\000\000\000\000\040\000\000\000\010\014\000\000\000\034\000\000\000\005\000\000\000\004\000\000\000\061\062\063\064\065\066\067\070\377\377\377\377' > app.elf
printf 0123456789ABCDEF > fw.bin

# expect WHAT STATUS STDOUT STDERR ACTUAL_STATUS: STDOUT and STDERR are
# printf formats, compared with actual.out and actual.err.
# shellcheck disable=SC2059
expect() {
    printf -- "$3" > expected.out
    printf -- "$4" > expected.err
    if [ "$5" -ne "$2" ] || ! cmp -s actual.out expected.out || ! cmp -s actual.err expected.err; then
        echo "FAILED: $1: exit status $5, expected $2"
        diff -u expected.out actual.out
        diff -u expected.err actual.err
        failed=1
    fi
}

# The CRC of the addresses from $2 up to $3 of the image $1, read as $4
# (word-split) with the options after it: empty where there are none.
piece() {
    image=$1 begin=$2 end=$3 mode=$4
    shift 4
    [ "$((begin))" -lt "$((end))" ] || return 0
    # shellcheck disable=SC2086
    "$crcwords" "$@" $mode -n --range="$begin-$end" "$image" 2>&1
}

# force_case NAME PRINTED FORCE STORE BEGIN END INPUT INPUT_MODE OUTPUT
# OUTPUT_MODE OPTION...: --force=FORCE at --store=STORE over the range from
# BEGIN to END (given by the options, or the image's own) of INPUT, read as
# INPUT_MODE, prints PRINTED; OUTPUT, read back as OUTPUT_MODE, gives it
# too, and the words around the stored one are as they were.
force_case() {
    name=$1 printed=$2 force=$3 store=$4 begin=$5 end=$6 input=$7 input_mode=$8 output=$9
    shift 9
    output_mode=$1
    shift
    # shellcheck disable=SC2086
    "$crcwords" "$@" $input_mode --store="$store" --force="$force" --output="$output" "$input" > actual.out 2> actual.err
    expect "$name (crcwords $* $input_mode --store=$store --force=$force)" 0 "$printed  $input\n" '' $?
    # shellcheck disable=SC2086
    "$crcwords" "$@" $output_mode "$output" > actual.out 2> actual.err
    expect "$name: $output read back" 0 "$printed  $output\n" '' $?
    after=$((store + 4))
    if [ "$(piece "$input" "$begin" "$store" "$input_mode" "$@")" != "$(piece "$output" "$begin" "$store" "$output_mode" "$@")" ] ||
        [ "$(piece "$input" "$after" "$end" "$input_mode" "$@")" != "$(piece "$output" "$after" "$end" "$output_mode" "$@")" ]; then
        echo "FAILED: $name: the words around the stored one changed"
        failed=1
    fi
}

force_case "HEX, its first word" x12345678 x12345678 0x08000000 0x08000000 0x08000014 \
    app.hex -I first.hex -I --model=WORD/MPEG-2
force_case "HEX, a word of its gap, the range past its end" x2144DF1C residue 0x0800000C 0x08000000 0x08000020 \
    app.hex -I gap.hex -I --model=CRC-32/ISO-HDLC --range=x08000000+x20
force_case "HEX, a range that begins off a word's boundary" x5A5A5A5A x5A5A5A5A 0x08000005 0x08000001 0x08000011 \
    app.hex -I unaligned.hex -I --reverse-in=none --fill=0 --range=x08000001+x10
force_case "HEX, a range of one word" x0 0 0x08000004 0x08000004 0x08000008 \
    app.hex -I one.hex -I -s xFFFFFFFF --reverse-out --xor-out=xFFFFFFFF --range=x08000004+4
force_case "S-records, their last word, CRC-16" x0 x0 0x08000010 0x08000000 0x08000014 \
    app.srec -I last.srec -I -w 16 --reverse-in=byte -s xFFFF --reverse-out --xor-out=x1234
force_case "S-records, the residue of CRC-16/KERMIT" x0 residue 0x08000008 0x08000000 0x08000014 \
    app.srec -I kermit.srec -I --model=CRC-16/KERMIT
force_case "an ELF's reserved word" x38FB2284 residue 0x08000008 0x08000000 0x0800000C \
    app.elf -I slot.elf -I --model=CRC-32/BZIP2 --range=x08000000+xC
force_case "an ELF's word outside its segment, written as HEX, CRC-8" x5A x5A 0x0800000C 0x08000000 0x08000010 \
    app.elf -I outside.hex -I -w 8 --reverse-in=half --xor-out=xA5 --range=x08000000+x10
force_case "an ELF written as raw bytes" xCAFEF00D xCAFEF00D 0x08000004 0x08000000 0x08000010 \
    app.elf -I elf.bin "-B --base=x08000000" --poly=x1EDC6F41 --reverse-in=none --range=x08000000+x10
force_case "a binary file, an offset into it" x0 residue 8 0 16 \
    fw.bin -B offset.bin -B --model=CRC-16/ARC
force_case "a binary file at a base, the range past its end" x1 1 0x20000014 0x20000000 0x20000018 \
    fw.bin "-B --base=x20000000" based.bin "-B --base=x20000000" --big-endian -w 16 -s x1D0F --range=x20000000+x18

# The ELF copy and the raw file differ from the input in the stored word
# alone: bytes 85 to 88 of the ELF are the load address's.
cmp -l app.elf slot.elf | awk '$1 < 93 || $1 > 96 { bad = 1 } END { exit bad }' ||
    { echo "FAILED: the ELF copy differs outside its stored word"; failed=1; }
cmp -l fw.bin offset.bin | awk '$1 < 9 || $1 > 12 { bad = 1 } END { exit bad }' ||
    { echo "FAILED: the raw file differs outside its stored word"; failed=1; }

# An image on standard input.
"$crcwords" --model=WORD/MPEG-2 -I --store=x08000010 --force=xFFFFFFFF --output=piped.hex - < app.hex > actual.out 2> actual.err
expect "a HEX file on standard input" 0 'xFFFFFFFF  -\n' '' $?
"$crcwords" --model=WORD/MPEG-2 -I piped.hex > actual.out 2> actual.err
expect "a HEX file from standard input read back" 0 'xFFFFFFFF  piped.hex\n' '' $?

# Random units over random binary files, the word anywhere in the file but
# the first: the file begins with a zero byte, so that it looks like no image
# (which would add a warning).
pick() { shift "$(( $(od -An -N2 -tu2 /dev/urandom) % $# ))"; echo "$1"; }
for round in $(seq 12); do
    width=$(pick 8 16 32)
    mask=$(( (1 << width) - 1 ))
    words=$(( $(od -An -N1 -tu1 /dev/urandom) % 64 + 2 ))
    { printf '\0'; head -c $(( 4 * words - 1 )) /dev/urandom; } > random.bin
    options="-w $width --reverse-in=$(pick word none byte half) -s $(( $(od -An -N4 -tu4 /dev/urandom) & mask ))"
    [ "$(pick 0 1)" = 0 ] || options="$options --big-endian"
    [ "$(pick 0 1)" = 0 ] || options="$options --reverse-out"
    [ "$(pick 0 1)" = 0 ] || options="$options --xor-out=$(( $(od -An -N4 -tu4 /dev/urandom) & mask ))"
    value=$(( $(od -An -N4 -tu4 /dev/urandom) & mask ))
    store=$(( 4 * ($(od -An -N1 -tu1 /dev/urandom) % (words - 1) + 1) ))
    # shellcheck disable=SC2086
    force_case "random round $round" "$(printf 'x%X' "$value")" "$value" "$store" 0 "$((4 * words))" \
        random.bin -B forced.bin -B $options
done

# refused NAME STATUS STDERR OPTION...: the refusal, and no output file.
refused() {
    name=$1 status=$2 stderr=$3
    shift 3
    rm -f refused.out
    "$crcwords" "$@" > actual.out 2> actual.err
    expect "$name (crcwords $*)" "$status" '' "$stderr" $?
    [ ! -e refused.out ] || { echo "FAILED: $name: an output file was written"; failed=1; }
}
refused "without --store and --output" 2 "crcwords: --force goes with --store and --output, with -I or -B, without -c, --find, -e or -t\n$try" \
    -I --force=x1 app.hex
refused "without --store" 2 "crcwords: --output goes with --store or --store-length, with -I or -B, without -c or --find, or with --explain=html\n$try" \
    -I --force=x1 --output=refused.out app.hex
refused "without --output" 2 "crcwords: --store and --output go together, with -I or -B, without -c or --find\n$try" \
    -I --force=x1 --store=x08000000 app.hex
refused "with -e" 2 "crcwords: --force goes with --store and --output, with -I or -B, without -c, --find, -e or -t\n$try" \
    -B -e --force=x1 --store=0 --output=refused.out fw.bin
refused "at the range's end" 2 "crcwords: --store=end is the range's end, outside it: --force stores its word inside the range\n$try" \
    -I --force=x1 --store=end --output=refused.out app.hex
refused "outside the range" 1 "crcwords: app.hex: --store: x08000014 is not wholly inside the range x08000000-x08000014, where --force stores its word\n" \
    -I --force=x1 --store=x08000014 --output=refused.out app.hex
refused "before the range" 1 "crcwords: fw.bin: --store: x00000000 is not wholly inside the range x00000004-x00000010, where --force stores its word\n" \
    -B --force=x1 --store=0 --range=4-16 --output=refused.out fw.bin
refused "across the range's end" 1 "crcwords: app.hex: --store: x08000012 is not wholly inside the range x08000000-x08000014, where --force stores its word\n" \
    -I --force=x1 --store=x08000012 --output=refused.out app.hex
refused "off a word's boundary" 1 "crcwords: app.hex: --store: x08000006 does not begin a 32-bit word of the range x08000000-x08000014\n" \
    -I --force=x1 --store=x08000006 --output=refused.out app.hex
refused "off a word's boundary of an unaligned range" 1 "crcwords: app.hex: --store: x08000004 does not begin a 32-bit word of the range x08000001-x08000011\n" \
    -I --force=x1 --store=x08000004 --range=x08000001+x10 --output=refused.out app.hex
refused "a residue of a CRC-16 fed top bit first" 2 "crcwords: --force=residue: the unit has no residue, since its CRC stored as a 32-bit word does not enter its register as the register leaves it\n$try" \
    --model=CRC-16/XMODEM -I --force=residue --store=x08000000 --output=refused.out app.hex
refused "a residue of bytes reversed" 2 "crcwords: --force=residue: the unit has no residue, since its CRC stored as a 32-bit word does not enter its register as the register leaves it\n$try" \
    --reverse-in=byte -B --force=residue --store=0 --output=refused.out fw.bin
refused "a value too wide" 2 "crcwords: invalid --force value: does not fit 8 bits\n$try" \
    -w 8 -I --force=x100 --store=x08000000 --output=refused.out app.hex
refused "a value that is no number" 2 "crcwords: invalid value to force 'FF': a number or residue\n$try" \
    -I --force=FF --store=x08000000 --output=refused.out app.hex
refused "an ELF that cannot hold the word" 1 "crcwords: app.elf: --store: x0800000C lies in no loadable segment's file bytes, so the ELF file cannot hold it; an --output ending in .hex, .srec or .bin writes the image in that format\n" \
    -I --force=x1 --store=x0800000C --range=x08000000+x10 --output=refused.out app.elf
# A binary file whose range is a part of it keeps every byte outside the
# range, and reads back at its base.
{ printf '\0'; head -c 2303 /dev/urandom; } > long.bin
"$crcwords" --model=WORD/MPEG-2 -B --base=x1000 --range=x1008-x1030 --store=x1010 --force=x12345678 \
    --output=long_forced.bin long.bin > actual.out 2> actual.err
expect "a part of a binary file forced" 0 'x12345678  long.bin\n' '' $?
"$crcwords" --model=WORD/MPEG-2 -B --base=x1000 --range=x1008-x1030 long_forced.bin > actual.out 2> actual.err
expect "a part of a binary file read back at its base" 0 'x12345678  long_forced.bin\n' '' $?
if [ "$(wc -c < long_forced.bin)" -ne 2304 ] || ! cmp -s -n 16 long.bin long_forced.bin ||
    [ "$(cmp -l long.bin long_forced.bin | wc -l)" -gt 4 ]; then
    echo "FAILED: the forced binary file lost or changed bytes outside its word"
    failed=1
fi

# 64-bit ELF files: a segment at 4 GiB is read as it is, and one that
# ends at 2^64 where a range names other words, but no HEX or S-record file
# can hold such addresses, nor an entry point past 4 GiB.
le() {
    count=$1 value=$2 at=0
    while [ "$at" -lt "$count" ]; do
        # shellcheck disable=SC2059
        printf "\\$(printf %o $(( (value >> (8 * at)) & 255 )))"
        at=$((at + 1))
    done
}
# elf64 ENTRY ADDRESS...: a 64-bit ELF of a loadable segment of "12345678"
# at each address, a negative one counted down from 2^64.
elf64() {
    entry=$1
    shift
    segments=$# offset=$((64 + 56 * $#))
    printf '\177ELF\002\001\001\000\000\000\000\000\000\000\000\000'
    le 2 2; le 2 62; le 4 1; le 8 "$entry"; le 8 64; le 8 0; le 4 0; le 2 64; le 2 56; le 2 "$segments"; le 2 0; le 2 0; le 2 0
    for address in "$@"; do
        le 4 1; le 4 5; le 8 "$offset"; le 8 "$address"; le 8 "$address"; le 8 8; le 8 8; le 8 0
        offset=$((offset + 8))
    done
    for address in "$@"; do
        printf '12345678'
    done
}
elf64 0 4294967296 > high.elf
elf64 0 134217728 -8 > top.elf
elf64 4886718345 134217728 > entry.elf
"$crcwords" --model=WORD/MPEG-2 -I -n high.elf > actual.out 2> actual.err
expect "a 64-bit ELF at 4 GiB" 0 'xFEFC54F9\n' '' $?
"$crcwords" --model=WORD/MPEG-2 -I -n --range=x08000000+8 top.elf > actual.out 2> actual.err
expect "a 64-bit ELF to 2^64, a range of its other words" 0 'xFEFC54F9\n' '' $?
"$crcwords" --model=WORD/MPEG-2 -I top.elf > actual.out 2> actual.err
expect "a 64-bit ELF to 2^64 without a range" 1 '' "crcwords: top.elf: the image's words run to the last 64-bit address, where no range can end; --range names the words to read\n" $?
# unwritable INPUT OUTPUT REASON OPTION...: the image written into OUTPUT
# is refused for REASON, and OUTPUT is not made.
unwritable() {
    input=$1 output=$2 reason=$3
    shift 3
    rm -f "$output"
    "$crcwords" -I "$@" --store=end --output="$output" "$input" > actual.out 2> actual.err
    expect "$input into $output" 1 '' "crcwords: $input: $reason; nothing was written\n" $?
    [ ! -e "$output" ] || { echo "FAILED: $output was written"; failed=1; }
}
past="the image holds addresses past 0xFFFFFFFF, which a HEX or S-record file cannot"
wide="the start address 0x123456789 is past 0xFFFFFFFF, which no HEX or S-record start record holds"
unwritable high.elf high.hex "$past"
unwritable high.elf high.srec "$past"
unwritable top.elf top.hex "$past" --range=x08000000+8
unwritable entry.elf entry.hex "$wide"
unwritable entry.elf entry.srec "$wide"
"$crcwords" -I --store=end --output=high_out.elf high.elf > actual.out 2> actual.err
expect "a store past 4 GiB outside the segment" 1 '' "crcwords: high.elf: --store: x100000008 lies in no loadable segment's file bytes, so the ELF file cannot hold it; an --output ending in .hex, .srec or .bin writes the image in that format\n" $?

# An ELF whose one loadable segment holds the whole file, as a linker script
# that puts FILEHDR and PHDRS in it makes it: the ELF header at x08000000,
# the program header table at x08000034, "12345678" and a reserved word at
# x08000054, the section header table at x08000060. A copy keeps every
# header as it is; HEX takes any word.
{
    printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000'
    le 2 2; le 2 40; le 4 1; le 4 134217728; le 4 52; le 4 96; le 4 0; le 2 52; le 2 32; le 2 1; le 2 40; le 2 1; le 2 0
    le 4 1; le 4 0; le 4 134217728; le 4 134217728; le 4 136; le 4 136; le 4 5; le 4 4
    printf '12345678\377\377\377\377'
    head -c 40 /dev/zero
} > headers.elf
for header in "x08000000 the ELF header (the file's bytes x0-x34)" \
    "x08000050 the program header table (the file's bytes x34-x54)" \
    "x08000060 the section header table (the file's bytes x60-x88)"; do
    address=${header%% *}
    refused "a word on $address" 1 "crcwords: headers.elf: --store: $address lies on ${header#* }, which a copy of the file keeps as it is; an --output ending in .hex, .srec or .bin writes the image in that format\n" \
        -I --store="$address" --force=x1 --output=refused.out headers.elf
done
force_case "an ELF's headers, written as HEX" x12345678 x12345678 0x08000000 0x08000000 0x08000088 \
    headers.elf -I headers.hex -I --model=WORD/MPEG-2
force_case "an ELF whose segment holds its headers" x0 residue 0x0800005C 0x08000000 0x08000088 \
    headers.elf -I headers_forced.elf -I --model=WORD/MPEG-2
cmp -l headers.elf headers_forced.elf | awk '$1 < 93 || $1 > 96 { bad = 1 } END { exit bad }' ||
    { echo "FAILED: the copy of an ELF that holds its headers differs outside its stored word"; failed=1; }

# An ELF on standard input that begins past a prefix is copied from where
# it begins.
{ head -c 100 /dev/zero; cat app.elf; } > prefixed.elf
"$crcwords" --model=WORD/MPEG-2 -I --range=x08000000+8 --store=end --output=plain.elf app.elf > /dev/null
{ dd bs=100 count=1 of=/dev/null 2> /dev/null
    "$crcwords" --model=WORD/MPEG-2 -I --range=x08000000+8 --store=end --output=unprefixed.elf -; } < prefixed.elf > actual.out 2> actual.err
expect "an ELF past a prefix of standard input" 0 'xFEFC54F9  -\n' '' $?
cmp -s plain.elf unprefixed.elf || { echo "FAILED: an ELF past a prefix copied with the prefix"; failed=1; }

# A name held by something other than a regular file is left as it is.
if [ -z "${CRCCALC_WINDOWS:-}" ]; then
    mkfifo pipe.out
    ln -s app.hex link.out
    for held in pipe.out link.out; do
        "$crcwords" -I --force=x1 --store=x08000000 --output=$held app.hex > actual.out 2> actual.err
        expect "an output named by a $held" 1 '' "crcwords: app.hex: $held: not a regular file; nothing was written\n" $?
    done
    [ -p pipe.out ] && [ -L link.out ] || { echo "FAILED: a FIFO or a link was replaced"; failed=1; }
fi
exit $failed
