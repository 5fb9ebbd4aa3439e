#!/bin/sh
# The CMake package as a firmware project uses it: installed into a
# temporary prefix from the build tree (or given as a prefix, an unpacked
# Debian package), found by a Cortex-M project cross-built with its
# toolchain file, its CRC stored after the link and checked by
# check_firmware.py; built again after a source changes, with a new CRC.
# With numeric addresses always; with the linker script's symbols, the
# length word and the ELF's sections where crcwords takes them; with the
# length word alone.
#
# firmware.sh --build BUILD_DIR|--prefix PREFIX GENERATOR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 3 ] || { echo "usage: firmware.sh --build BUILD_DIR|--prefix PREFIX GENERATOR" >&2; exit 2; }
given=$1 from=$2 generator=$3

for tool in arm-none-eabi-gcc arm-none-eabi-objcopy python3; do
    command -v "$tool" > /dev/null ||
        { echo "skipped: $tool is not installed (apt-get install gcc-arm-none-eabi binutils-arm-none-eabi python3)"; exit 77; }
done
case $generator in
    Ninja*) command -v ninja > /dev/null ;;
esac ||
    { echo "skipped: ninja is not installed (apt-get install ninja-build)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$given" = --build ]; then
    cmake --install "$from" --prefix "$work/prefix" > /dev/null
    prefix=$work/prefix
else
    prefix=$from
fi
for file in crcwordsConfig.cmake crcwordsConfigVersion.cmake crcwordsTargets.cmake crcwordsAddCrc.cmake; do
    for dir in lib/cmake/crcwords share/cmake/crcwords; do
        [ -f "$prefix/$dir/$file" ] || { echo "FAIL: $dir/$file is not installed"; exit 1; }
    done
done

# Standard error, since a failure inside $(...) would be taken as its value.
fail() {
    echo "FAIL ($generator, $case): $*" >&2
    cat "$work/log" >&2
    exit 1
}

# Builds the firmware's Release; the CRC line printed must name the ELF and
# agree with the checks, whose CRC goes to standard output. A generator of
# several configurations builds each in a folder of its name.
build_and_check() {
    cmake --build "$build" --config Release > "$work/log" 2>&1 || fail "the build failed"
    printed=$(sed -n 's/^\(x[0-9A-F]*\)  .*firmware\.elf$/\1/p' "$work/log")
    images=$build
    [ ! -d "$build/Release" ] || images=$build/Release
    checked=$(python3 "$here/check_firmware.py" arm-none-eabi- "$images" "$@") || fail "the checks failed"
    [ "$printed" = "$checked" ] || fail "the build printed \"$printed\", the slot holds $checked"
    echo "$checked"
}

configure() {
    case=$1
    source=$work/$case-source build=$work/$case-build
    cp -R "$here/firmware" "$source"
    cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_TOOLCHAIN_FILE="$source/arm-none-eabi.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" -DFIRMWARE_CRC="$case" > "$work/log" 2>&1 ||
        fail "configuring failed"
}

run_case() {
    configure "$1"
    shift
    first=$(build_and_check "$@")
    sed 's/blink_period = 250;/blink_period = 500;/' "$source/main.c" > "$source/main.c.new"
    mv "$source/main.c.new" "$source/main.c"
    second=$(build_and_check "$@")
    [ "$first" != "$second" ] || fail "the CRC $first stayed the same once the source changed"
    echo "ok ($generator, $case): $first, then $second once the source changed"
}

# A store that crcwords refuses after the link fails the build and leaves
# no ELF without its CRC, so that the next build fails as well rather than
# take it as up to date.
store_refused() {
    configure past_the_flash
    for attempt in first second; do
        ! cmake --build "$build" --config Release > "$work/log" 2>&1 || fail "the $attempt build passed"
        tr -s ' \n' '  ' < "$work/log" | grep -q "firmware.elf is removed, so that the next build links it again" ||
            fail "the $attempt build did not say that the ELF is removed"
        [ ! -e "$build/firmware.elf" ] && [ ! -e "$build/Release/firmware.elf" ] ||
            fail "the $attempt build left the ELF without its CRC"
    done
    echo "ok ($generator, $case): refused after the link, the ELF removed"
}

store_refused
# The keywords of the symbols' case as the options of the step that the
# build runs.
configure symbols
grep -qF 'set(options [==[-I]==] [==[--model=WORD/MPEG-2]==] [==[--range=__flash_start-_crc_val]==] [==[--store=_crc_val]==] [==[--store-length=_crc_size]==] [==[--sections]==])' \
    "$build"/crcwords_add_crc/firmware-*.cmake || fail "the step's options are not the keywords'"
rm -rf "$source" "$build"

run_case numbers __flash_start _crc_val _crc_val
run_case symbols __flash_start _crc_val _crc_val _crc_size
run_case length_only __flash_start _crc_val - _crc_size
