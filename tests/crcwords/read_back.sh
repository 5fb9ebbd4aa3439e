#!/bin/sh
# Every image crcwords writes as records, read back by the system's objcopy
# and srec_cat, where it has them, gives the bytes of the raw file that
# crcwords stores the same word into: HEX and S-records of each type, from
# HEX files with lines ended in LF and in CR LF, S-records of short records
# and an ELF file, at a low address and at x08000000. Skipped (77) where
# neither tool is installed.
# Usage: read_back.sh CRCWORDS
set -u
crcwords=$1
have_objcopy=false have_srec_cat=false
command -v objcopy > /dev/null && have_objcopy=true
command -v srec_cat > /dev/null && have_srec_cat=true
$have_objcopy || $have_srec_cat || exit 77
command -v ld > /dev/null || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
head -c 1000 /dev/urandom > raw.bin

# The bytes of `image` (ihex or srec) from `base` on, as each tool reads them.
read_back() {
    image=$1 format=$2 base=$3
    if $have_objcopy; then
        objcopy -I "$format" -O binary "$image" objcopy.bin && cmp -s objcopy.bin expected.bin ||
            { echo "FAILED: objcopy reads $image otherwise"; failed=1; }
    fi
    if $have_srec_cat; then
        option=; [ "$format" = ihex ] && option=-intel
        srec_cat "$image" $option -offset "-$base" -o srec_cat.bin -binary && cmp -s srec_cat.bin expected.bin ||
            { echo "FAILED: srec_cat reads $image otherwise"; failed=1; }
    fi
}

failed=0
for base in 0x1000 0x08000000; do
    "$crcwords" -B --store=end --output=expected.bin raw.bin > /dev/null || exit 1
    objcopy -I binary -O ihex --change-addresses $base raw.bin lf.hex || exit 77
    tr -d '\r' < lf.hex > lf_only.hex
    sed 's/$/\r/' lf_only.hex > crlf.hex
    objcopy -I binary -O srec --srec-len=7 --change-addresses $base raw.bin short.srec || exit 77
    # -N: a segment of the bytes alone, the headers left out of it.
    ld -N -m elf_i386 -b binary -Tdata=$base -e 0 raw.bin -o app.elf 2> /dev/null || exit 77
    names="out.hex out.srec out.s37"
    [ $base = 0x1000 ] && names="$names out.s19 out.s28"
    for input in lf_only.hex crlf.hex short.srec app.elf; do
        for name in $names; do
            rm -f "$name"
            "$crcwords" -I --store=$((base + 1000)) --output="$name" "$input" > /dev/null ||
                { echo "FAILED: $input stored into $name"; failed=1; continue; }
            format=srec; [ "$name" = out.hex ] && format=ihex
            read_back "$name" $format $base
        done
    done
done
exit $failed
