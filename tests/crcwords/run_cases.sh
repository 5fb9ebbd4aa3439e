#!/bin/sh
# Runs crcwords on a table of cases and compares, byte for byte, its
# standard output and standard error and its exit status with the expected,
# lines ending in LF alone on every system; with CRCCALC_WINDOWS set (a
# Windows build), with the reasons its system gives.
# Usage: run_cases.sh CRCWORDS FIXTURES_DIR VERSION
set -u
crcwords=$1 fixtures=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$fixtures"/*.txt .
printf 'xffff0000 305419896\r\nx9abcdef0' > lenient.txt
# The words x12345678 and x9ABCDEF0, each least significant byte first.
printf '\170\126\064\022\360\336\274\232' > words.bin
printf '\170\126\064\022\360' > five.bin
: > empty.bin
printf 'x9ABCDEF0\n' > word.txt
printf 'x1 zz x2' > refused.txt
mkdir folder
printf 'x4BE37E65  five.bin\n' > sums.txt

# What the system says of a folder opened as a file, and read as standard input.
folder_reason='Is a directory' folder_input_reason='Is a directory'
if [ -n "${CRCCALC_WINDOWS:-}" ]; then
    folder_reason='Permission denied' folder_input_reason='Invalid argument'
fi

failed=0
# case NAME STATUS STDOUT STDERR STDIN ARGUMENT...: STDOUT and STDERR are
# printf formats; STDIN is a file or empty for none.
case_() {
    name=$1 status=$2 stdout=$3 stderr=$4 stdin=${5:-/dev/null}
    shift 5
    "$crcwords" "$@" < "$stdin" > actual.out 2> actual.err
    actual=$?
    printf -- "$stdout" > expected.out
    printf -- "$stderr" > expected.err
    if [ "$actual" -ne "$status" ] || ! cmp -s actual.out expected.out || ! cmp -s actual.err expected.err; then
        echo "FAILED: $name (crcwords $*): exit status $actual, expected $status"
        diff -u expected.out actual.out | cat -A
        diff -u expected.err actual.err | cat -A
        failed=1
    fi
}
try='Try '\''crcwords --help'\'' for more information.\n'

# Words mode, every width; the standard check values of the bytes "12345678".
case_ "words, CRC-16" 0 'x8A5A\n' '' '' -w 16 -s xFFFF x12345678 b1010
case_ "words, CRC-32 default" 0 'x2846BE9E\n' '' '' -s xFFFFFFFF x12345678 x9ABCDEF0
case_ "words, CRC-8" 0 'xF5\n' '' '' -w 8 -s xFF x12345678 x9ABCDEF0
case_ "check CRC-8" 0 'x1\n' '' '' -w 8 x34333231 x38373635
case_ "check CRC-8 ones" 0 'x17\n' '' '' -w 8 -s b11111111 x34333231 x38373635
case_ "check CRC-16" 0 'x98D1\n' '' '' -w 16 x34333231 x38373635
case_ "check CRC-16 ones" 0 'xA9EF\n' '' '' -w 16 -s 65535 x34333231 x38373635
case_ "check CRC-32" 0 'x63A043FF\n' '' '' --width=32 x34333231 x38373635
case_ "check CRC-32 ones" 0 'xAA4F8A6\n' '' '' --state=xFFFFFFFF x34333231 x38373635
case_ "no words: the state" 0 'x5\n' '' '' -w 8 -s x5
case_ "leading zeros" 0 'x8A5A\n' '' '' -w 16 -s x0000FFFF x012345678 b0001010
case_ "state 2^32-1 decimal" 0 'xB41E490A\n' '' '' -s 4294967295 x12345678
case_ "each" 0 'x12345678 xB41E490A\nx9ABCDEF0 x2846BE9E\nx2846BE9E\n' '' '' -e -s xFFFFFFFF x12345678 x9ABCDEF0
case_ "decimal notation" 0 '305419896 60368\n10 35418\n35418\n' '' '' -w 16 -o d --each -s xFFFF x12345678 b1010
case_ "binary notation" 0 'b1000101001011010\n' '' '' -w 16 --notation=b -s xFFFF x12345678 b1010
case_ "words on standard input" 0 'xBB63\n' '' word.txt -w 16 -s xFFFF x12345678 -
case_ "standard input, no operand" 0 'x8A5D\n' '' word.txt -w 16 -s x6F10

# Traces: CRC-8 of state 0 and word 1 is the calculator's 32 lines.
crc8_trace='i=30 input=e800000 CRC=0\ni=29 input=e800000 CRC=0\ni=28 input=e800000 CRC=0\ni=27 input=e800000 CRC=0\ni=26 input=6680000 CRC=0\ni=25 input=21c0000 CRC=0\ni=24 input=260000 CRC=0\ni=23 input=260000 CRC=0\ni=22 input=260000 CRC=0\ni=21 input=260000 CRC=0\ni=20 input=5a000 CRC=0\ni=19 input=5a000 CRC=0\ni=18 input=5a000 CRC=0\ni=17 input=1d400 CRC=0\ni=16 input=1d400 CRC=0\ni=15 input=c900 CRC=0\ni=14 input=4780 CRC=0\ni=13 input=c0 CRC=0\ni=12 input=c0 CRC=0\ni=11 input=c0 CRC=0\ni=10 input=c0 CRC=0\ni=9 input=c0 CRC=0\ni=8 input=c0 CRC=0\ni=7 input=c0 CRC=0\ni=6 input=4e CRC=80\ni=5 input=9 CRC=c0\ni=4 input=9 CRC=c0\ni=3 input=9 CRC=c0\ni=2 input=1 CRC=28\ni=1 input=1 CRC=28\ni=0 input=1 CRC=28\ni=-1 input=0 CRC=35\n'
case_ "trace CRC-8" 0 "${crc8_trace}x35\n" '' '' -t -w 8 1
case_ "trace CRC-8 with each" 0 "${crc8_trace}x1 x35\nx35\n" '' '' -t -e -w 8 x1
# A word whose dividend is the generator aligned at bit 31 takes one pass.
case_ "trace CRC-16, one pass" 0 'i=30 input=0 CRC=0\nx0\n' '' '' --trace -w 16 x10811
case_ "trace CRC-32, one pass" 0 'i=30 input=0 CRC=80000000\nx80000000\n' '' '' -t xDB710641
case_ "trace CRC-32, generator at bit 0" 0 "$(printf 'i=%d input=1 CRC=0\\n' $(seq 30 -1 0))i=-1 input=0 CRC=4c11db7\nx4C11DB7\n" '' '' -t x80000000

# Data files, read as the calculator reads them.
case_ "data file CRC-16" 0 'xBB63  crc16_example.txt\n' '' '' -w 16 -f crc16_example.txt
case_ "data file CRC-32" 0 'x2846BE9E  crc32_example.txt\n' '' '' -f crc32_example.txt
case_ "data file CRC-8" 0 'xF5  crc8_example.txt\n' '' '' -w 8 --data-file crc8_example.txt
case_ "data file, lenient tokens" 0 'xBB63  lenient.txt\n' '' '' -w 16 -f lenient.txt
case_ "data file on standard input" 0 'xBB63  -\n' '' lenient.txt -w 16 -f
# C literals: 0x and exactly W/4 upper-case digits, words 8.
case_ "C literal, CRC-32" 0 '0x0AA4F8A6\n' '' '' -o c -s xFFFFFFFF x34333231 x38373635
case_ "C literal, CRC-16 file" 0 '0xBB63  crc16_example.txt\n' '' '' -o c -w 16 -f crc16_example.txt
case_ "C literal, CRC-8" 0 '0x01\n' '' '' -o c -w 8 x34333231 x38373635
case_ "C literal, each" 0 '0x12345678 0x6F10\n0x9ABCDEF0 0x8A5D\n0x8A5D  words.bin\n' '' '' -o c -w 16 -e -B words.bin
# The value alone: one line per file, in operand order.
case_ "value only" 0 'x2846BE9E\nx2846BE9E\n' '' '' --value-only -s xFFFFFFFF -B words.bin words.bin
case_ "value only, C literal, a failed file" 1 '0xF5\n' 'crcwords: nosuch.txt: No such file or directory\n' '' -n -o c -w 8 -f crc8_example.txt nosuch.txt
case_ "data file in decimal" 0 '47971  crc16_example.txt\n' '' '' -w 16 -o d -f crc16_example.txt
case_ "data file with each" 0 'x12345678 xEBD0\nx9ABCDEF0 xBB63\nxBB63  crc16_example.txt\n' '' '' -w 16 -e -f crc16_example.txt
case_ "data files, missing and unreadable among good" 1 'xBB63  crc16_example.txt\nxBB63  lenient.txt\n' \
    "crcwords: nosuch.txt: No such file or directory\ncrcwords: folder: $folder_reason\n" '' \
    -w 16 -f crc16_example.txt nosuch.txt folder lenient.txt
case_ "data files too short" 1 '' \
    'crcwords: state_only.txt: fewer than two tokens: a data file holds a state and at least one word\ncrcwords: empty.txt: fewer than two tokens: a data file holds a state and at least one word\n' '' \
    -f state_only.txt empty.txt

# Binary files.
case_ "binary file" 0 'x2846BE9E  words.bin\n' '' '' -s xFFFFFFFF -B words.bin
case_ "binary file CRC-16 each" 0 'x12345678 x6F10\nx9ABCDEF0 x8A5D\nx8A5D  words.bin\n' '' '' -w 16 -e --binary words.bin
case_ "binary standard input" 0 'xE3  -\n' '' words.bin -w 8 -B -
case_ "binary empty: the state" 0 'xFF  empty.bin\n' '' '' -w 8 -s xFF -B empty.bin
case_ "binary length not a multiple of 4" 1 'x2846BE9E  words.bin\n' \
    'crcwords: five.bin: length is not a multiple of 4 bytes: 1 byte left over; --pad=BYTE fills up the last word\n' '' -s xFFFFFFFF -B five.bin words.bin
case_ "binary missing" 1 '' 'crcwords: nosuch.bin: No such file or directory\n' '' -B nosuch.bin
case_ "jobs accepted" 0 'x2846BE9E  words.bin\n' '' '' -j 3 -s xFFFFFFFF -B words.bin

# Check lists, as sha256sum -c reads them: any notation, binary files
# unless -f, a failure counted and summed up on standard error.
printf 'x2846BE9E  words.bin\n' > good.crc
printf '0x2846BE9E  words.bin\nx1  words.bin\n\nzz  words.bin\nx1 words.bin\nx1  nosuch.bin\n' > mixed.crc
printf '47971  crc16_example.txt\r\n' > data.crc
case_ "check passes" 0 'words.bin: OK\n' '' '' -s xFFFFFFFF -c good.crc
case_ "check on standard input" 0 'words.bin: OK\n' '' good.crc -s xFFFFFFFF -c
case_ "check of data files, CR LF" 0 'crc16_example.txt: OK\n' '' '' -w 16 -f --check data.crc
case_ "check without the state fails" 1 'words.bin: FAILED\n' 'crcwords: WARNING: 1 computed checksum did NOT match\n' '' -c good.crc
case_ "check of a mixed list" 1 'words.bin: OK\nwords.bin: FAILED\nnosuch.bin: FAILED open or read\n' \
    'crcwords: mixed.crc: 4: improperly formatted CRC line\ncrcwords: mixed.crc: 5: improperly formatted CRC line\ncrcwords: nosuch.bin: No such file or directory\ncrcwords: WARNING: 2 lines are improperly formatted\ncrcwords: WARNING: 1 listed file could not be read\ncrcwords: WARNING: 1 computed checksum did NOT match\n' \
    '' -s xFFFFFFFF -c mixed.crc
case_ "check quietly" 1 'words.bin: FAILED\n' 'crcwords: WARNING: 1 computed checksum did NOT match\n' '' --quiet -c good.crc
case_ "check by status alone" 1 '' '' '' --status -c good.crc
case_ "check list of nothing" 1 '' 'crcwords: empty.txt: no properly formatted CRC lines found\n' '' -c empty.txt
case_ "check list a folder" 1 '' "crcwords: folder: $folder_reason\n" '' -c folder
case_ "check list missing" 1 '' 'crcwords: nosuch.crc: No such file or directory\n' '' -c nosuch.crc
printf '\nx2846BE9E  words.bin\n\r\n\n' > blank_lines.crc
case_ "blank lines in a list are no lines" 0 'words.bin: OK\n' '' '' -s xFFFFFFFF -c blank_lines.crc
case_ "check with each" 2 '' "crcwords: -e cannot be used with --check or --store\n$try" '' -e -c good.crc
case_ "check with a trace" 2 '' "crcwords: -t cannot be used with --check, -I, --range or --store\n$try" '' -t -c good.crc
case_ "quiet without check" 2 '' "crcwords: --quiet goes with --check or --find, --status with --check\n$try" '' --quiet x1
case_ "expect met" 0 'x2846BE9E\n' '' '' --expect=0x2846BE9E -s xFFFFFFFF x12345678 x9ABCDEF0
case_ "expect missed" 1 'xA6E63D1D\n' 'crcwords: --expect: the result xA6E63D1D is not the expected x1\n' '' --expect x1 x1
case_ "expect of one file" 1 'x8A5D  words.bin\n' 'crcwords: words.bin: --expect: the result x8A5D is not the expected xBB63\n' '' -w 16 --expect=xBB63 -B words.bin
case_ "expect of files, each compared" 1 'x8A5D  words.bin\nx8A5D  words.bin\nx0  empty.bin\n' 'crcwords: empty.bin: --expect: the result x0 is not the expected x8A5D\n' '' -w 16 --expect=x8A5D -B words.bin words.bin empty.bin
case_ "expect of files, each missed" 1 'x0  empty.bin\nx8A5D  words.bin\n' 'crcwords: empty.bin: --expect: the result x0 is not the expected x1\ncrcwords: words.bin: --expect: the result x8A5D is not the expected x1\n' '' -w 16 --expect=x1 -B empty.bin words.bin
case_ "expect of files, all met" 0 'x8A5D  words.bin\nx8A5D  words.bin\n' '' '' -w 16 --expect=x8A5D -B words.bin words.bin
case_ "expect refused" 2 '' "crcwords: invalid expected value 'FFFF'\n$try" '' --expect=FFFF x1

# Refused words: no result line, exit status 2.
# C literals are hexadecimal in every number crcwords reads.
printf '0x12345678\n0Xff\n' > literals.txt
printf '# crcwords -B -w 32 -s 0xFFFFFFFF\n0x2846be9e  words.bin\n' > literal.crc
case_ "0x and 0X words" 0 'x2846BE9E\n' '' '' -s xFFFFFFFF 0x12345678 0X9abcdef0
case_ "0x words on standard input" 0 'xB4C2\n' '' literals.txt -w 16 -s 0xFFFF
case_ "0x in every option" 0 'x4BE37E65\n' '' '' -B -n --pad=0xFF -s 0XFFFFFFFF --expect=0x4BE37E65 five.bin
case_ "0x in a check list and its configuration" 0 'words.bin: OK\n' '' '' -c literal.crc
case_ "0 alone and leading zeros are decimal" 0 'x8A5A\n' '' '' -w 16 -s 0065535 0x12345678 010
case_ "refused 0x alone" 2 '' 'crcwords: 0x: no digits\n' '' 0x
case_ "refused 0x with a non-digit" 2 '' 'crcwords: 0x1G: not a hexadecimal number\n' '' 0x1G
case_ "refused 0b" 2 '' 'crcwords: 0b1: not a decimal number\n' '' 0b1
case_ "refused FFFF" 2 '' 'crcwords: FFFF: not a decimal number\n' '' FFFF
case_ "refused x" 2 '' 'crcwords: x: no digits\n' '' x
case_ "refused -1" 2 '' 'crcwords: -1: not a decimal number\n' '' -1
case_ "refused x123456789" 2 '' 'crcwords: x123456789: does not fit 32 bits\n' '' x123456789
case_ "refused 4294967296" 2 '' 'crcwords: 4294967296: does not fit 32 bits\n' '' 4294967296
case_ "refused binary digit" 2 '' 'crcwords: b102: not a binary number\n' '' x1 b102
case_ "refused empty, quoted" 2 '' "crcwords: '': no digits\n" '' ''
case_ "refused on standard input" 2 '' 'crcwords: zz: not a decimal number\n' refused.txt
case_ "refused after an accepted word, with each" 2 '' 'crcwords: b102: not a binary number\n' '' -e x1 b102
# Words from standard input stream: the lines of the words before a refused
# one are out already.
case_ "refused on standard input, with each" 2 'x1 xA6E63D1D\n' 'crcwords: zz: not a decimal number\n' refused.txt -e
case_ "standard input a folder" 1 '' "crcwords: -: $folder_input_reason\n" folder

# Usage errors.
case_ "bad width" 2 '' "crcwords: invalid width '33': 1 to 32\n$try" '' -w 33 x1
case_ "no width 0" 2 '' "crcwords: invalid width '0': 1 to 32\n$try" '' -w 0 x1
case_ "a width without a generator" 2 '' "crcwords: -w 12 needs a generator: give --poly or --model\n$try" '' -w 12 x1
case_ "a generator too wide for its width" 2 '' "crcwords: invalid generator 'x8': --poly takes the 3 bits below the top term, bit 0 set\n$try" '' -w 3 --poly=x8 x1
case_ "state too wide" 2 '' "crcwords: invalid state 'x1FFFF': does not fit 16 bits\n$try" '' -w 16 -s x1FFFF 1
case_ "state refused" 2 '' "crcwords: invalid state 'FF': not a decimal number\n$try" '' -s FF 1
case_ "state with data files" 2 '' "crcwords: -s cannot be used with -f: a data file's first token is its state\n$try" '' -s 1 -f crc16_example.txt
case_ "data and binary" 2 '' "crcwords: -f and -B cannot be used together\n$try" '' -f -B words.bin
case_ "bad notation" 2 '' "crcwords: invalid notation 'q': x, b, d or c\n$try" '' -o q 1
case_ "bad jobs" 2 '' "crcwords: invalid number of jobs '0': 1 to 4096\n$try" '' -j 0 -B words.bin
case_ "unknown option" 2 '' "crcwords: unrecognized option '--bogus'\n$try" '' --bogus
case_ "ambiguous abbreviation" 2 '' "crcwords: option '--re' is ambiguous; possibilities: '--reverse-in' '--reverse-out'\n$try" '' --re=x x1
case_ "unknown short option" 2 '' "crcwords: invalid option -- 'q'\n$try" '' -eq
case_ "options after operands" 0 'x8A5A\n' '' '' x12345678 b1010 -w 16 --state xFFFF
POSIXLY_CORRECT=1 case_ "options after operands, POSIXLY_CORRECT" 0 'x8A5A\n' '' '' x12345678 -w 16 b1010 --state xFFFF
case_ "refused -12 among options" 2 '' 'crcwords: -12: not a decimal number\n' '' -w 16 -12 x1
case_ "a word after --" 2 '' 'crcwords: -w: not a decimal number\n' '' -- -w
case_ "missing argument" 2 '' "crcwords: option requires an argument -- 'w'\n$try" '' -w
case_ "jobs without its argument" 2 '' "crcwords: option requires an argument -- 'j'\n$try" '' -B words.bin -j
case_ "long option without its argument" 2 '' "crcwords: option '--width' requires an argument\n$try" '' x1 --width
case_ "long-only option without its argument" 2 '' "crcwords: option '--model' requires an argument\n$try" '' x1 --model
case_ "expect without its value" 2 '' "crcwords: option '--expect' requires an argument\n$try" '' x1 --expect
case_ "long option with an argument it does not take" 2 '' "crcwords: option '--each' doesn't allow an argument\n$try" '' --each=3 x1
case_ "abbreviated long option with an argument it does not take" 2 '' "crcwords: option '--help' doesn't allow an argument\n$try" '' --he=1
case_ "notation of two letters" 2 '' "crcwords: invalid notation 'xq': x, b, d or c\n$try" '' -o xq 1
case_ "empty notation" 2 '' "crcwords: invalid notation '': x, b, d or c\n$try" '' -o '' 1
# An argument of - and a digit is a negative number, refused as a word;
# any other letter that is no option is an invalid option.
case_ "refused -0" 2 '' 'crcwords: -0: not a decimal number\n' '' -0
case_ "a digit after an option letter" 2 '' "crcwords: invalid option -- '1'\n$try" '' -e1
case_ "a letter that is no option" 2 '' "crcwords: invalid option -- 'x'\n$try" '' -x1

# A unit's configuration. Expected values from a shift register fed bit by
# bit in each mode's order, written apart from the tool.
case_ "reset configuration of a unit: bit 31 first, all ones" 0 'xFEFC54F9\n' '' '' --reverse-in=none -s xFFFFFFFF x34333231 x38373635
case_ "output reversal and final XOR on every line" 0 'x34333231 xEBD76FBC\nx38373635 x60D5C080\nx60D5C080\n' '' '' -e --reverse-in=none -s xFFFFFFFF --reverse-out --xor-out=xFFFFFFFF x34333231 x38373635
case_ "bytes reversed, CRC-16" 0 'xE28B\n' '' '' -w 16 --reverse-in=byte x12345678 x9ABCDEF0
case_ "halves reversed, another generator" 0 'xAF\n' '' '' -w 8 --poly=7 --reverse-in=half x12345678 x9ABCDEF0
case_ "data file, bytes reversed" 0 'x38E5A09E  lenient.txt\n' '' '' -f --reverse-in=byte lenient.txt
case_ "big-endian words" 0 'x3AD3A5EA  words.bin\n' '' '' -B --big-endian -s xFFFFFFFF words.bin
case_ "big-endian words, each" 0 'x78563412 xE68F6FAD\nxF0DEBC9A x3AD3A5EA\nx3AD3A5EA  words.bin\n' '' '' -e -B --big-endian -s xFFFFFFFF words.bin
case_ "padded last word" 0 'x4BE37E65  five.bin\n' '' '' -B --pad=xFF -s xFFFFFFFF five.bin
case_ "padded last word from a pipe" 0 'x4BE37E65  -\n' '' five.bin -B --pad=255 -s xFFFFFFFF -
case_ "check list of a configuration" 0 'five.bin: OK\n' '' '' -c --pad=xFF -s xFFFFFFFF sums.txt
# A list that carries its configuration: the line pasted after crcwords
# gives the same values, -c uses it, and the command line may only agree.
printf 12345678 > eight.txt
# The same bytes as a HEX image: a model reads them in its byte order too.
printf ':08000000313233343536373854\n:00000001FF\n' > eight.hex
configured='# crcwords -B -w 32 --reverse-in=none --pad=xFF -s xFFFFFFFF --reverse-out'
case_ "with options, spelt out" 0 "$configured\nx7D017D06  five.bin\nxD8C524BE  words.bin\n" '' '' --with-options --reverse-in=none --pad=xFF -s xFFFFFFFF --reverse-out -B five.bin words.bin
# shellcheck disable=SC2086 # the options are words
case_ "the options line pasted back" 0 'x7D017D06  five.bin\nxD8C524BE  words.bin\n' '' '' ${configured#\# crcwords } five.bin words.bin
case_ "with options, a model and what differs from it" 0 '# crcwords -B --model=CRC-32/MPEG-2 --little-endian -s x0\nx97F8EFA0\n' '' '' --with-options -n --model=CRC-32/MPEG-2 -s 0 --little-endian -B eight.txt
case_ "with options, data files" 0 '# crcwords -f -w 16\nxBB63  crc16_example.txt\n' '' '' --with-options -w 16 -f crc16_example.txt
"$crcwords" --with-options --reverse-in=none --pad=xFF -s xFFFFFFFF --reverse-out -B five.bin words.bin > configured.crc
printf '# crcwords -B --model=CRC-16/ARC\r\nxA8FC  five.bin\n' > model.crc
printf '# crcwords -B -s xFFFFFFFF -e\nx1  five.bin\n' > not_configuring.crc
printf '# crcwords -B five.bin\nx1  five.bin\n' > operand.crc
case_ "check with the list's configuration" 0 'five.bin: OK\nwords.bin: OK\n' '' '' -c configured.crc
case_ "check with a model's list, CR LF" 0 'five.bin: OK\n' '' '' -c model.crc
case_ "check with options that agree" 0 'five.bin: OK\nwords.bin: OK\n' '' '' -s 0xFFFFFFFF --reverse-out -w 32 -c configured.crc
case_ "check with a state that contradicts" 2 '' "crcwords: configured.crc: -s x0 contradicts the list's -s xFFFFFFFF\n" '' -s 0 -c configured.crc
case_ "check with a reversal that contradicts" 2 '' "crcwords: configured.crc: --reverse-in=word contradicts the list's --reverse-in=none\n" '' --reverse-in=word -c configured.crc
case_ "check with a width that contradicts a model" 2 '' "crcwords: model.crc: -w 32 contradicts the list's -w 16\n" '' -w 32 -c model.crc
case_ "check with data files against binary" 2 '' "crcwords: configured.crc: -f contradicts the list's -B\n" '' -f -c configured.crc
case_ "a list's line with an option of no configuration" 2 '' "crcwords: not_configuring.crc: 1: '-e' sets no configuration\n" '' -c not_configuring.crc
case_ "a list's line with an operand" 2 '' "crcwords: operand.crc: 1: 'five.bin' sets no configuration\n" '' -c operand.crc
case_ "with options over words" 2 '' "crcwords: --with-options goes with -f, -B or -I, without -c or --find\n$try" '' --with-options x1
case_ "with options in a check" 2 '' "crcwords: --with-options goes with -f, -B or -I, without -c or --find\n$try" '' --with-options -c configured.crc
# The catalogue's check values, the CRCs of "123456789", as it publishes them.
printf 123456789 > check.txt
while read -r model check; do
    case_ "model $model" 0 "$check\n" '' '' --model="$model" -B -o c -n check.txt
done <<'MODELS'
CRC-32/ISO-HDLC 0xCBF43926
CRC-32/BZIP2 0xFC891918
CRC-32/MPEG-2 0x0376E6E7
CRC-32/JAMCRC 0x340BC6D9
CRC-32/CKSUM 0x765E7680
CRC-32/ISCSI 0xE3069283
CRC-16/XMODEM 0x31C3
CRC-16/KERMIT 0x2189
CRC-16/IBM-3740 0x29B1
CRC-16/ARC 0xBB3D
CRC-16/MODBUS 0x4B37
CRC-8/SMBUS 0xF4
CRC-8/SAE-J1850 0x4B
CRC-8/MAXIM-DOW 0xA1
WORD/MPEG-2 0xBF99399C
MODELS
case_ "model by an alias, any case" 0 '0xE3069283\n' '' '' --model=crc-32c -B -o c -n check.txt
case_ "model with explicit options that win" 0 '0xFC891918\n' '' '' --model=CRC-32/MPEG-2 --xor-out=xFFFFFFFF -B -o c -n check.txt
case_ "model with padding instead of bytes" 0 'xAE24E09D\n' '' '' --model=CRC-32/MPEG-2 --pad=0 -B -n check.txt
"$crcwords" --model=list > list.out
if [ $? -ne 0 ] || [ "$(wc -l < list.out)" -ne 102 ] || ! grep -q '^CRC-32/MPEG-2  width=32 poly=0x04C11DB7 init=0xFFFFFFFF refin=false refout=false xorout=0x00000000 check=0x0376E6E7 register-residue=0x00000000 residue=0x00000000 words=big-endian$' list.out ||
    ! grep -q '^CRC-5/USB  width=5 poly=0x05 init=0x1F refin=true refout=true xorout=0x1F check=0x19 register-residue=0x06 residue=0x04 words=little-endian$' list.out ||
    ! grep -q '^CRC-16/XMODEM  width=16 .* check=0x31C3 register-residue=0x0000 residue=none words=big-endian ' list.out ||
    ! grep -q '^WORD/MPEG-2  width=32 poly=0x04C11DB7 init=0xFFFFFFFF refin=false refout=false xorout=0x00000000 check=0xBF99399C register-residue=0x00000000 residue=0x00000000 words=little-endian  (also CRC-32/WORD)$' list.out; then
    echo "FAILED: --model=list"; cat list.out; failed=1
fi
# The list's residue is the value that --force=residue forces, and prints.
case_ "the listed residue forced, CRC-5/USB" 0 'x4  eight.txt\n' '' '' --model=CRC-5/USB -B --range=0+8 --store=4 --force=residue --output=forced.bin eight.txt
case_ "the listed residue forced, CRC-32/ISO-HDLC" 0 'x2144DF1C  eight.txt\n' '' '' --model=CRC-32/ISO-HDLC -B --range=0+8 --store=4 --force=residue --output=forced.bin eight.txt
# A model's bytes in order against words as numbers: "12345678" as the
# words x34333231 x38373635, and as a file, bytes in order or as words.
case_ "a model's file, its bytes in order" 0 'x49E3C2FB\n' '' '' --model=CRC-32/MPEG-2 -B -n eight.txt
case_ "a model's image, its bytes in order" 0 'x9015\n' '' '' --model=CRC-16/XMODEM -I -n eight.hex
case_ "a model's image as little-endian words" 0 'xEA17\n' '' '' --model=CRC-16/XMODEM --little-endian -I -n eight.hex
case_ "a model's file as little-endian words" 0 'xFEFC54F9\n' '' '' --model=CRC-32/MPEG-2 --little-endian -B -n eight.txt
case_ "the unit's reset configuration by name, words" 0 'xFEFC54F9\n' '' '' --model=WORD/MPEG-2 x34333231 x38373635
case_ "the unit's reset configuration by name, a file" 0 'xFEFC54F9\n' '' '' --model=crc-32/word -B -n eight.txt
case_ "a big-endian file names the catalogue's model" 0 '-B -w 32 --reverse-in=none --big-endian -s xFFFFFFFF\n-B --model=CRC-32/MPEG-2\n' '' '' --find=x49E3C2FB --poly=x4C11DB7 -B eight.txt
case_ "a little-endian file names the unit's" 0 '-B -w 32 --reverse-in=none -s xFFFFFFFF\n-B --model=WORD/MPEG-2\n' '' '' --find=xFEFC54F9 --poly=x4C11DB7 -B eight.txt
case_ "find the reset configuration" 0 '-w 32 --reverse-in=none -s xFFFFFFFF\n--model=CRC-32/MPEG-2\n' '' '' --find=xFEFC54F9 x34333231 x38373635
case_ "find a model over a file" 0 '-B -w 16 --poly=x8005 -s xFFFF --reverse-out\n-B --model=CRC-16/MODBUS\n-B -w 16 --poly=x8005 --reverse-in=byte --big-endian -s xFFFF --reverse-out\n' '' '' --find=0x37DD -B eight.txt
case_ "find with padding names no model" 0 '-B -w 32 --reverse-in=none --big-endian --pad=x0 -s xFFFFFFFF\n' '' '' --find=xAE24E09D --poly=x4C11DB7 --pad=x0 -B check.txt
case_ "find with C literals prints what -s reads back" 0 '-w 32 --reverse-in=none -s xFFFFFFFF\n--model=CRC-32/MPEG-2\n' '' '' -o c --find=0xFEFC54F9 x34333231 x38373635
# The search narrowed by the parts of the configuration that are given,
# over a file's last bytes as a model takes them, and each line options only.
case_ "find the output reversal, no model" 0 '-w 32 --reverse-in=none -s xFFFFFFFF --reverse-out\n' '' '' --find=x9F2A3F7F x34333231 x38373635
case_ "find narrowed by the reversal" 1 '' 'crcwords: no configuration gives xFEFC54F9\n' '' --find=xFEFC54F9 --reverse-in=word x34333231 x38373635
case_ "find narrowed by the state" 1 '' 'crcwords: no configuration gives xFEFC54F9\n' '' --find=xFEFC54F9 -s 0 x34333231 x38373635
case_ "find narrowed by the byte order" 0 '-B -w 32 --reverse-in=none --big-endian -s xFFFFFFFF\n-B --model=CRC-32/MPEG-2\n' '' '' --find=x49E3C2FB --big-endian -B eight.txt
case_ "find narrowed by the output" 0 '-w 32 --reverse-in=none -s xFFFFFFFF --reverse-out --xor-out=x1\n' '' '' --find=x9F2A3F7E --reverse-out --xor-out=1 x34333231 x38373635
case_ "find over a model's last bytes" 0 '-B --model=CRC-32/MPEG-2\n' '' '' --find=x376E6E7 -B check.txt
case_ "find over last bytes spelt against a model" 0 '-B --model=CRC-32/MPEG-2 -s x0\n' '' '' --find=x89A1897F -w 32 --reverse-in=none -B check.txt
case_ "find over last bytes that no model spells, with a note" 0 '-B -w 32 --poly=x1EDC6F41 -s xFFFFFFFF --xor-out=xFFFFFFFF  # the last 1 to 3 bytes enter as bytes, which only a model spells, and no model of this generator and output reversal does; --pad tries last words filled up instead\n-B -w 32 --poly=x1EDC6F41 --reverse-in=byte --big-endian -s xFFFFFFFF --xor-out=xFFFFFFFF  # the last 1 to 3 bytes enter as bytes, which only a model spells, and no model of this generator and output reversal does; --pad tries last words filled up instead\n' '' '' --find=xC14960C7 --poly=x1EDC6F41 -B check.txt
case_ "find with padding finds the state" 0 '-B -w 32 --pad=xFF -s xFFFFFFFF\n-B -w 32 --reverse-in=byte --big-endian --pad=xFF -s xFFFFFFFF\n' '' '' --find=x4BE37E65 --pad=xFF -B five.bin
case_ "find over a data file offers no byte order" 0 '-f -w 16\n' '' '' --find=xBB63 -w 16 --poly=x1021 --reverse-in=word -f crc16_example.txt
case_ "find with -n" 2 '' "crcwords: --find cannot be used with --model or -n: it prints the configurations that fit\n$try" '' --find=1 -n x1
case_ "find with a model" 2 '' "crcwords: --find cannot be used with --model or -n: it prints the configurations that fit\n$try" '' --find=1 --model=CRC-32/MPEG-2 x1
case_ "find nothing" 1 '' 'crcwords: no configuration gives x12345\n' '' --find=x12345 -w 32 --poly=x1EDC6F41 x1
case_ "unknown model" 2 '' "crcwords: unknown model 'CRC-99': --model=list lists them\n$try" '' --model=CRC-99 x1
case_ "model and width" 2 '' "crcwords: --model sets the width and the generator: it cannot be used with -w or --poly\n$try" '' --model=CRC-8/SMBUS -w 8 x1
case_ "model and generator" 2 '' "crcwords: --model sets the width and the generator: it cannot be used with -w or --poly\n$try" '' --poly=x1021 --model=MODBUS x1
case_ "generator without its lowest term" 2 '' "crcwords: invalid generator 'x1020': --poly takes the 16 bits below the top term, bit 0 set\n$try" '' -w 16 --poly=x1020 x1
case_ "generator too wide" 2 '' "crcwords: invalid generator 'x107': --poly takes the 8 bits below the top term, bit 0 set\n$try" '' -w 8 --poly=x107 x1
case_ "generator not a number" 2 '' "crcwords: invalid generator 'q'\n$try" '' --poly=q x1
case_ "unknown reversal" 2 '' "crcwords: invalid reversal 'bits': word, none, byte or half\n$try" '' --reverse-in=bits x1
case_ "final XOR too wide" 2 '' "crcwords: invalid --xor-out value: does not fit 8 bits\n$try" '' -w 8 --xor-out=x100 x1
case_ "pad byte too large" 2 '' "crcwords: invalid pad byte 'x100': 0 to xFF\n$try" '' -B --pad=x100 five.bin
case_ "pad without -B" 2 '' "crcwords: --pad goes with -B\n$try" '' --pad=0 x1
case_ "big-endian with -f" 2 '' "crcwords: --big-endian and --little-endian go with -B or -I\n$try" '' -f --big-endian lenient.txt
case_ "little-endian over words" 2 '' "crcwords: --big-endian and --little-endian go with -B or -I\n$try" '' --model=CRC-32/MPEG-2 --little-endian x1
case_ "both byte orders" 2 '' "crcwords: --big-endian and --little-endian cannot be used together\n$try" '' -B --big-endian --little-endian words.bin
case_ "find with each" 2 '' "crcwords: --find cannot be used with -c, -e, -t or --expect\n$try" '' --find=1 -e x1
case_ "find over two files with one value" 2 '' "crcwords: --find takes a value for each file, in order\n$try" '' --find=1 -B words.bin five.bin
case_ "find two values over words" 2 '' "crcwords: --find takes one value for the words, which are one sample\n$try" '' --find=1 --find=2 x1
case_ "find a model from two files and the state" 0 '-B --model=CRC-32/MPEG-2\n' '' '' -s xFFFFFFFF --find=x376E6E7 --find=x49E3C2FB -B check.txt eight.txt
case_ "find a model from three files, its state and final XOR solved" 0 '-B --model=CRC-32/MPEG-2\n' '' '' --find=x376E6E7 --find=x49E3C2FB --find=x7E8A7BD4 -B check.txt eight.txt five.bin
printf 'abcd' > abcd.bin
printf 'efgh' > efgh.bin
case_ "find at a width the catalogue has no generator of" 1 '' 'crcwords: no configuration gives x1, x0\n' '' --find=1 --find=0 -w 9 -B abcd.bin efgh.bin
case_ "find what fits one file but not the other" 1 '' 'crcwords: no configuration gives x376E6E7, x1\n' '' -s xFFFFFFFF --find=x376E6E7 --find=x1 -B check.txt eight.txt
case_ "find what fits two files but not the third" 1 '' 'crcwords: no configuration gives x376E6E7, x1, x7E8A7BD4\n' '' --find=x376E6E7 --find=x1 --find=x7E8A7BD4 -B check.txt eight.txt five.bin
case_ "find over standard input" 0 '-B -w 32 --reverse-in=none -s xFFFFFFFF\n-B --model=WORD/MPEG-2\n' '' eight.txt --find=xFEFC54F9 --poly=x4C11DB7 -B -
case_ "find over a data file on standard input" 0 '-f -w 16\n' '' crc16_example.txt --find=xBB63 -w 16 --poly=x1021 -f

# The printed register, and models beside options.
case_ "XOR after the output reversal" 0 'x8E2958CF\n' '' '' --reverse-out --xor-out=x1 x12345678
case_ "a generator of all ones" 0 'x8\n' '' '' -w 8 --poly=xFF x1
case_ "expect compares the printed register" 0 'x5919C2E2\n' '' '' --xor-out=xFFFFFFFF --expect=x5919C2E2 x1
case_ "a model's words are numbers" 0 'xFEFC54F9\n' '' '' --model=CRC-32/MPEG-2 x34333231 x38373635
case_ "a model with an output reversal added" 0 'xE7676EC0\n' '' '' --model=CRC-32/MPEG-2 --reverse-out -n -B check.txt
"$crcwords" --model=list | while read -r name parameters; do
    check=$(printf '%s\n' "$parameters" | sed -n 's/.* check=\(0x[0-9A-F]*\).*/\1/p')
    actual=$("$crcwords" --model="$name" -o c -n -B check.txt)
    [ "$actual" = "$check" ] || { echo "FAILED: --model=$name gives $actual, --model=list says $check"; exit 1; }
done || failed=1

# Check lists: the lines that are improperly formatted, and what each option prints.
long_name=$(printf '%08193d' 0 | tr 0 n)
printf 'x2846BE9E  %s\n' "$(printf '%08182d' 0 | tr 0 n)" > long_line.crc
printf 'x2846BE9E  words.bin\nx2846BE9E  %s' "$long_name" > long_last.crc
printf 'x1  \n' > no_name.crc
printf 'x100  words.bin\n' > too_wide.crc
printf 'zz  words.bin\nx1\n' > only_bad.crc
printf 'x2846BE9E  nosuch.bin\n' > unreadable.crc
printf 'x2846BE9E  words.bin\nzz  words.bin\n' > good_and_bad.crc
case_ "check line of 8193 characters" 1 '' 'crcwords: long_line.crc: 1: improperly formatted CRC line\ncrcwords: long_line.crc: no properly formatted CRC lines found\ncrcwords: WARNING: 1 line is improperly formatted\n' '' -c long_line.crc
case_ "check last line over 8192 without a line end" 1 'words.bin: OK\n' 'crcwords: long_last.crc: 2: improperly formatted CRC line\ncrcwords: WARNING: 1 line is improperly formatted\n' '' -s xFFFFFFFF -c long_last.crc
case_ "check line without a name" 1 '' 'crcwords: no_name.crc: 1: improperly formatted CRC line\ncrcwords: no_name.crc: no properly formatted CRC lines found\ncrcwords: WARNING: 1 line is improperly formatted\n' '' -c no_name.crc
case_ "check value too wide for the width" 1 '' 'crcwords: too_wide.crc: 1: improperly formatted CRC line\ncrcwords: too_wide.crc: no properly formatted CRC lines found\ncrcwords: WARNING: 1 line is improperly formatted\n' '' -w 8 -c too_wide.crc
case_ "check list of malformed lines only" 1 '' 'crcwords: only_bad.crc: 1: improperly formatted CRC line\ncrcwords: only_bad.crc: 2: improperly formatted CRC line\ncrcwords: only_bad.crc: no properly formatted CRC lines found\ncrcwords: WARNING: 2 lines are improperly formatted\n' '' -c only_bad.crc
case_ "check quietly prints what cannot be read" 1 'nosuch.bin: FAILED open or read\n' 'crcwords: nosuch.bin: No such file or directory\ncrcwords: WARNING: 1 listed file could not be read\n' '' --quiet -c unreadable.crc
case_ "check by status is silent on malformed lines" 1 '' '' '' --status -s xFFFFFFFF -c good_and_bad.crc
case_ "check one good and one malformed line" 1 'words.bin: OK\n' 'crcwords: good_and_bad.crc: 2: improperly formatted CRC line\ncrcwords: WARNING: 1 line is improperly formatted\n' '' -s xFFFFFFFF -c good_and_bad.crc

# Check lists and their options line: a line of 8192 characters is one, a
# longer one is refused and nothing is checked; "# crcwordsX" is no options
# line but a malformed CRC line; the lines after an options line keep their
# own numbers; --quiet holds; the largest value of a width is a value.
options_line='# crcwords -B --pad=xFF -s xFFFFFFFF'
{ printf '%-8192s\n' "$options_line"; printf 'x4BE37E65  five.bin\n'; } > longest_options.crc
{ printf '%-8193s\n' "$options_line"; printf 'x4BE37E65  five.bin\n'; } > too_long_options.crc
printf '# crcwordsX -B\nx4BE37E65  five.bin\n' > not_options.crc
printf '%s\nx4BE37E65  five.bin\nzz  five.bin\n\nx1\n' "$options_line" > numbered.crc
printf '%s\nx4BE37E65  five.bin\nx1  words.bin\n' "$options_line" > quiet.crc
printf 'xFF  empty.bin\n' > mask8.crc
printf '# crcwords -B -w 16 -s xFFFF\nxFFFF  empty.bin\n' > mask16.crc
printf 'xFFFFFFFF  empty.bin\n' > mask32.crc
case_ "an options line of 8192 characters" 0 'five.bin: OK\n' '' '' -c longest_options.crc
case_ "an options line over 8192 characters" 2 '' 'crcwords: too_long_options.crc: 1: the options line is longer than 8192 characters\n' '' -c too_long_options.crc
case_ "# crcwordsX is no options line" 1 'five.bin: OK\n' 'crcwords: not_options.crc: 1: improperly formatted CRC line\ncrcwords: WARNING: 1 line is improperly formatted\n' '' --pad=xFF -s xFFFFFFFF -c not_options.crc
case_ "lines after an options line keep their numbers" 1 'five.bin: OK\n' 'crcwords: numbered.crc: 3: improperly formatted CRC line\ncrcwords: numbered.crc: 5: improperly formatted CRC line\ncrcwords: WARNING: 2 lines are improperly formatted\n' '' -c numbered.crc
case_ "quiet with an options line" 1 'words.bin: FAILED\n' 'crcwords: WARNING: 1 computed checksum did NOT match\n' '' --quiet -c quiet.crc
case_ "the largest CRC-8 value" 0 'empty.bin: OK\n' '' '' -w 8 -s xFF -c mask8.crc
case_ "the largest CRC-16 value, in a list with options" 0 'empty.bin: OK\n' '' '' -c mask16.crc
case_ "the largest CRC-32 value" 0 'empty.bin: OK\n' '' '' -s xFFFFFFFF -c mask32.crc

# Firmware images by address: "12345678" at x08000000 and "ABCD" at
# x08000010, the gap between them filled. Expected values from a shift
# register over the range written out in full, apart from the tool.
printf ':020000040800F2\n:0400100041424344E2\r\n:08000000313233343536373854\n:00000001FF\n' > app.hex
printf 'S005000066771D\nS30D08000000313233343536373846\nS3090800001041424344D4\nS70508000000F2\n' > app.srec
printf ':020000040800F2\n:0400100041424344E3\n' > bad.hex
# No S7 to S9 where the image has no start address, a count record last.
printf 'S005000066771D\nS30D08000000313233343536373846\nS3090800001041424344D4\nS5030002FA\n' > unended.srec
printf ':020000040800F2\n:0400100041424344E2\n:08000000313233343536373854\n' > unended.hex
printf 12345678 > eight.bin
case_ "image: Intel HEX and S-record, the gap filled" 0 'xFD3280E7  app.hex\nxFD3280E7  app.srec\n' '' '' --model=WORD/MPEG-2 -I app.hex app.srec
case_ "image on standard input" 0 'xFD3280E7  -\n' '' app.hex --model=WORD/MPEG-2 --image -
case_ "image: a range past the end, filled with zeros" 0 'x13875131  app.hex\n' '' '' --model=WORD/MPEG-2 -I --range=x08000000+x18 --fill=0 app.hex
case_ "image: the same range as START-END" 0 'x13875131  app.hex\n' '' '' --model=WORD/MPEG-2 -I --range=x08000000-x08000018 --fill=0 app.hex
case_ "binary file at a base address" 0 'xC6033A59  eight.bin\n' '' '' --model=WORD/MPEG-2 -B --base=x08000000 --range=x08000000+x10 eight.bin
case_ "image: a record's checksum" 1 '' 'crcwords: bad.hex:2: checksum 0xE3, expected 0xE2\n' '' -I bad.hex
case_ "image: S-records without an end record" 0 'xFD3280E7  unended.srec\n' '' '' --model=WORD/MPEG-2 -I unended.srec
case_ "image: HEX without an end record" 1 '' 'crcwords: unended.hex: no end-of-file record (type 01): if the file is whole, append the line :00000001FF\n' '' -I unended.hex
case_ "image: no image" 1 '' 'crcwords: eight.bin: not an ELF, Intel HEX or S-record image\n' '' -I eight.bin
case_ "image: a range of no byte of it" 1 '' 'crcwords: app.hex: the range x00000000-x00000010 holds no byte of the image\n' '' -I --range=x0+x10 app.hex
case_ "image: a range of no whole words" 2 '' "crcwords: invalid range 'x08000000+x17': 23 bytes, not a whole number of 32-bit words; make its length x14 or x18\n$try" '' -I --range=x08000000+x17 app.hex
case_ "image: an end of no whole words" 2 '' "crcwords: invalid range 'x08000000-x08000017': 23 bytes, not a whole number of 32-bit words; end it at x08000014 or x08000018\n$try" '' -I --range=x08000000-x08000017 app.hex
case_ "image: an end past the last address" 2 '' "crcwords: invalid range 'xFFFFFFFE-xFFFFFFFF': 1 byte, not a whole number of 32-bit words; give it as START+LENGTH, a whole number of words\n$try" '' -I --range=xFFFFFFFE-xFFFFFFFF app.hex
case_ "image: an empty range" 2 '' "crcwords: invalid range 'x10-x10': it holds no address\n$try" '' -I --range=x10-x10 app.hex
# -e over words read by address: each word's address, the word, the register after it.
case_ "image with each" 0 'x08000000 x34333231 xFDFCE55D\nx08000004 x38373635 x63A043FF\nx08000008 xFFFFFFFF xC99019FA\nx0800000C xFFFFFFFF x8A98CB3C\nx08000010 x44434241 x5BA7F6F8\nx5BA7F6F8  app.hex\n' '' '' -I -e app.hex
case_ "image with each, decimal" 0 '134217728 875770417 4261209437\n134217732 943142453 1671447551\n134217736 4294967295 3381664250\n134217740 4294967295 2325269308\n134217744 1145258561 1537734392\n1537734392  app.hex\n' '' '' -I -e -o d app.hex
case_ "image with a trace" 2 '' "crcwords: -I cannot be used with -t\n$try" '' -I -t app.hex
case_ "image with each and a store" 2 '' "crcwords: -e cannot be used with --check or --store\n$try" '' -I -e --store=end --output=x.hex app.hex
case_ "find over an image" 0 '-I -w 32 --reverse-in=none -s xFFFFFFFF\n-I --model=WORD/MPEG-2\n' '' '' --find=xFD3280E7 --poly=x4C11DB7 -I app.hex
case_ "find over an image's range" 0 '-I -w 32 --reverse-in=none -s xFFFFFFFF --fill=x0 --range=x08000000+x18\n-I --model=WORD/MPEG-2 --fill=x0 --range=x08000000+x18\n' '' '' --find=x13875131 --poly=x4C11DB7 --fill=0 --range=x08000000+x18 -I app.hex
case_ "find over a binary file at a base" 0 '-B -w 16 --fill=x0 --range=x000000FC+x8 --base=x00000100\n' '' '' --find=x4C11 -w 16 --poly=x1021 --reverse-in=word -B --base=x100 --range=xFC+8 --fill=0 eight.txt
# Each line --find prints runs as it stands before the same operands.
for found in "--find=x4C11 -w 16 --poly=x1021 --reverse-in=word -B --base=x100 --range=xFC+8 --fill=0 eight.txt" \
    "--find=x13875131 --poly=x4C11DB7 --fill=0 --range=x08000000+x18 -I app.hex" "--find=xBB63 -w 16 --poly=x1021 -f crc16_example.txt"; do
    value=${found%% *} operand=${found##* }
    # shellcheck disable=SC2086
    "$crcwords" ${found% *} "$operand" | while IFS= read -r line; do
        # shellcheck disable=SC2086
        [ "$("$crcwords" -n $line "$operand")" = "${value#--find=}" ] || echo "FAILED: '$line' before $operand"
    done | grep FAILED && failed=1
done
case_ "image and binary" 2 '' "crcwords: -I cannot be used with -f or -B\n$try" '' -I -B app.hex
case_ "fill over words" 2 '' "crcwords: --fill goes with -I, or with -B and --range or --store, which read by address\n$try" '' --fill=0 x1
case_ "fill over a binary file read whole" 2 '' "crcwords: --fill goes with -I, or with -B and --range or --store, which read by address\n$try" '' -B --fill=0 words.bin
case_ "base over an image" 2 '' "crcwords: --base goes with -B and --range or --store, which read the file by address\n$try" '' -I --base=x1000 app.hex
case_ "base over a binary file read whole" 2 '' "crcwords: --base goes with -B and --range or --store, which read the file by address\n$try" '' -B --base=x1000 words.bin
case_ "a binary file that begins as an image" 0 'xFB5E0260  app.hex\n' 'crcwords: app.hex: warning: begins as an Intel HEX file does, read here as raw words; -I reads it as an image, by address\n' '' -B --pad=0 app.hex
"$crcwords" --with-options --model=WORD/MPEG-2 -I --fill=0 --range=x08000000+x18 app.hex > image.crc
case_ "an image's check list carries its range" 0 'app.hex: OK\n' '' '' -c image.crc
case_ "an image's options line" 0 '# crcwords -I --model=WORD/MPEG-2 --fill=x0 --range=x08000000+x18\nx13875131  app.hex\n' '' '' --with-options --model=WORD/MPEG-2 -I --fill=0 --range=x08000000+x18 app.hex
printf 'xFD3280E7  bad.hex\n' > bad_image.crc
case_ "a check list of a refused image" 1 'bad.hex: FAILED open or read\n' 'crcwords: bad.hex:2: checksum 0xE3, expected 0xE2\ncrcwords: WARNING: 1 listed file could not be read\n' '' -I -c bad_image.crc

# The CRC written into the image, in the input's format, whole or not at
# all: read back over the same range it gives the same CRC, and over the
# whole image the unit's residue, 0 for this unit.
# An ELF of one loadable segment, "12345678" and a reserved word of xFF at
# the load address x08000000 (run address x20000000).
printf '\177\105\114\106\001\001\001\000\000\000\000\000\000\000\000\000\002\000\050\000\001\000\000\000\000\000\000\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\050\000\000\000\000\000\001\000\000\000\124\000\000\000\000\000\000\040\000\000\000\010\014\000\000\000\034\000\000\000\005\000\000\000\004\000\000\000\061\062\063\064\065\066\067\070\377\377\377\377' > app.elf
case_ "store at the range's end of a HEX file" 0 'xFD3280E7  app.hex\n' '' '' --model=WORD/MPEG-2 -I --store=end --output=stored.hex app.hex
printf ':020000040800F2\n:08000000313233343536373854\n:0400100041424344E2\n:04001400E78032FD52\n:00000001FF\n' > expected.hex
cmp -s stored.hex expected.hex || { echo "FAILED: the HEX file written"; cat stored.hex; failed=1; }
case_ "a stored HEX file read back" 0 'xFD3280E7  stored.hex\n' '' '' --model=WORD/MPEG-2 -I --range=x08000000+x14 stored.hex
case_ "a stored HEX file's residue" 0 'x0  stored.hex\n' '' '' --model=WORD/MPEG-2 -I stored.hex
case_ "store into S-records" 0 'xFD3280E7  app.srec\n' '' '' --model=WORD/MPEG-2 -I --store=end --output=stored.srec app.srec
case_ "stored S-records read back" 0 'x0  stored.srec\n' '' '' --model=WORD/MPEG-2 -I stored.srec
case_ "store into a raw file" 0 'xFEFC54F9  eight.bin\n' '' '' --model=WORD/MPEG-2 -B --store=end --output=stored.bin eight.bin
case_ "a stored raw file read back" 0 'x0  stored.bin\n' '' '' --model=WORD/MPEG-2 -B stored.bin
case_ "store into an ELF's reserved word" 0 'xFEFC54F9  app.elf\n' '' '' --model=WORD/MPEG-2 -I --range=x08000000+8 --store=end --output=stored.elf app.elf
case_ "a stored ELF read back" 0 'xFEFC54F9  stored.elf\n' '' '' --model=WORD/MPEG-2 -I --range=x08000000+8 stored.elf
case_ "a stored ELF's residue" 0 'x0  stored.elf\n' '' '' --model=WORD/MPEG-2 -I stored.elf
case_ "store outside an ELF's segments into HEX" 0 'xFEFC54F9  app.elf\n' '' '' --model=WORD/MPEG-2 -I --range=x08000000+8 --store=x08000010 --output=from_elf.hex app.elf
case_ "store into an ELF's slot, written as HEX" 0 'xFEFC54F9  app.elf\n' '' '' --model=WORD/MPEG-2 -I --range=x08000000+8 --store=end --output=slot.hex app.elf
case_ "an ELF's slot written as HEX read back" 0 'x0  slot.hex\n' '' '' --model=WORD/MPEG-2 -I slot.hex
case_ "store outside an ELF's segments" 1 '' "crcwords: app.elf: --store: x08000010 lies in no loadable segment's file bytes, so the ELF file cannot hold it; an --output ending in .hex, .srec or .bin writes the image in that format\n" '' -I --range=x08000000+8 --store=x08000010 --output=refused.elf app.elf
case_ "store off a word's boundary" 1 '' "crcwords: app.hex: --store: x08000016 is not on a 32-bit word's boundary\n" '' -I --store=x08000016 --output=refused.hex app.hex
case_ "store inside the range" 1 '' "crcwords: app.hex: --store: x08000004 lies inside the range x08000000-x08000014 that the CRC covers\n" '' -I --store=x08000004 --output=refused.hex app.hex
case_ "store where nothing can be written" 1 '' "crcwords: app.hex: folder/none/x.hex: No such file or directory; nothing was written\n" '' -I --store=end --output=folder/none/x.hex app.hex
[ ! -e refused.hex ] && [ ! -e refused.elf ] || { echo "FAILED: a refused store left a file"; failed=1; }
printf 'old\n' > kept.hex
case_ "a store that fails leaves the output as it was" 1 '' "crcwords: app.hex: --store: x08000004 lies inside the range x08000000-x08000014 that the CRC covers\n" '' -I --store=x08000004 --output=kept.hex app.hex
[ "$(cat kept.hex)" = old ] || { echo "FAILED: a failed store changed its output"; failed=1; }
# The input is closed before the output takes its name, which Windows
# gives no file over one that is open.
cp app.hex in_place.hex
case_ "store into the input itself" 0 'xFD3280E7  in_place.hex\n' '' '' --model=WORD/MPEG-2 -I --store=end --output=in_place.hex in_place.hex
cmp -s in_place.hex expected.hex || { echo "FAILED: the HEX file written in place"; failed=1; }
# An output that is the input is named once, as the input's message names it.
if [ -z "${CRCCALC_WINDOWS:-}" ]; then
    ln -s app.hex link.hex
    case_ "store into the input, a link" 1 '' 'crcwords: link.hex: --output, the input itself: not a regular file; nothing was written\n' '' -I --store=end --output=link.hex link.hex
fi
case_ "store without an output" 2 '' "crcwords: --store and --output go together, with -I or -B, without -c or --find\n$try" '' -I --store=end app.hex
case_ "store over two images" 2 '' "crcwords: --store takes one image\n$try" '' -I --store=end --output=x.hex app.hex app.srec
# A word stored past the last address that a record holds, after an image that ends there.
printf ':02000004FFFFFC\n:10FFF000000102030405060708090A0B0C0D0E0F89\n:00000001FF\n' > top.hex
case_ "a word stored past 4 GiB" 1 '' "crcwords: top.hex: --store: x100000000 lies past 0xFFFFFFFF, which a HEX or S-record file cannot hold; nothing was written\n" '' -I --store=end --output=top_out.hex top.hex
# No operand is standard input, one image.
case_ "store of an image on standard input" 0 'xFD3280E7  -\n' '' app.hex --model=WORD/MPEG-2 -I --store=end --output=from_input.hex
cmp -s from_input.hex expected.hex || { echo "FAILED: the HEX file written from standard input"; failed=1; }
case_ "a word that begins before the range and overlaps it" 1 '' "crcwords: app.hex: --store: x08000000 overlaps the range x08000001-x08000011 that the CRC covers\n" '' -I --range=x08000001+x10 --store=x08000000 --output=refused.hex app.hex
case_ "a fill byte too wide" 2 '' "crcwords: invalid fill byte 'x100': 0 to xFF\n$try" '' -I --fill=x100 app.hex
# Options that a reading by address does not take are refused, not ignored.
case_ "each over a binary file's range" 0 'x00000000 x12345678 x731A9471\nx00000004 x9ABCDEF0 x414205C7\nx414205C7  words.bin\n' '' '' -e -B --range=0+8 words.bin
case_ "each over a binary file read whole" 0 'x12345678 x731A9471\nx9ABCDEF0 x414205C7\nx414205C7  words.bin\n' '' '' -e -B words.bin
case_ "each over a range at a base, its fill" 0 'x000000FC x0 x0\nx00000100 x12345678 x731A9471\nx731A9471  words.bin\n' '' '' -e -B --base=x100 --range=xFC+8 --fill=0 words.bin
case_ "a trace with a binary file's range" 2 '' "crcwords: -t cannot be used with --check, -I, --range or --store\n$try" '' -t -B --range=0+8 words.bin
case_ "a trace with a binary file's store" 2 '' "crcwords: -t cannot be used with --check, -I, --range or --store\n$try" '' -t -B --store=end --output=x.bin words.bin
case_ "options written over an image" 0 '# crcwords -I --model=WORD/MPEG-2\nxFD3280E7  app.hex\n' '' '' --with-options --model=WORD/MPEG-2 -I app.hex
# Addresses up to 2^32 and past it are printed with all their digits.
case_ "a range that ends at 4 GiB" 0 'x1654254E  eight.bin\n' '' '' --model=WORD/MPEG-2 -B --base=xFFFFFFF8 --range=xFFFFFFFC+4 eight.bin
case_ "a range at 4 GiB of no byte of the image" 1 '' 'crcwords: app.hex: the range xFFFFFFFC-x100000000 holds no byte of the image\n' '' -I --range=xFFFFFFFC+4 app.hex

# The output's name chooses its format, whatever the input's: a raw file
# covers the range and the stored word, gaps and the range's trailing fill
# included, from the lower of the range's start and the word.
case_ "a HEX file stored as raw bytes" 0 'xFD3280E7  app.hex\n' '' '' --model=WORD/MPEG-2 -I --store=end --output=hex_out.bin app.hex
printf '12345678\377\377\377\377\377\377\377\377ABCD\347\200\062\375' > expected.bin
cmp -s hex_out.bin expected.bin || { echo "FAILED: the raw file written from HEX"; od -An -tx1 hex_out.bin; failed=1; }
case_ "S-records stored as raw bytes, the range's fill and a gap after it" 0 'x13875131  app.srec\n' '' '' --model=WORD/MPEG-2 -I --range=x08000000+x18 --fill=0 --store=x0800001C --output=srec_out.bin app.srec
printf '12345678\0\0\0\0\0\0\0\0ABCD\0\0\0\0\0\0\0\0\061\121\207\023' > expected.bin
cmp -s srec_out.bin expected.bin || { echo "FAILED: the raw file written from S-records"; od -An -tx1 srec_out.bin; failed=1; }
case_ "a binary file stored as HEX" 0 'xFEFC54F9  eight.bin\n' '' '' --model=WORD/MPEG-2 -B --base=x08000000 --store=end --output=eight_out.hex eight.bin
case_ "a binary file's HEX read back" 0 'x0  eight_out.hex\n' '' '' --model=WORD/MPEG-2 -I eight_out.hex

# Records written as the input's were: its line ends, the data bytes of its
# longest data record and its S0 header; S-records of an ELF named by its
# file. An output named .s19, .s28 or .s37 has S1, S2 or S3 records, and
# addresses that its type cannot hold are refused, naming the type that can.
printf ':040000003132333432\r\n:04000400353637381E\r\n:02000800414273\r\n:00000001FF\r\n' > low.hex
printf 'S00600006C6F77A7\r\nS1070000313233342E\r\nS1070004353637381A\r\nS9030000FC\r\n' > low.srec
case_ "HEX records kept as they were" 0 'xFEFC54F9  low.hex\n' '' '' --model=WORD/MPEG-2 -I --range=0+8 --store=end --output=low_out.hex low.hex
printf ':020000040000FA\r\n:040000003132333432\r\n:04000400353637381E\r\n:04000800F954FCFEAD\r\n:00000001FF\r\n' > expected.hex
cmp -s low_out.hex expected.hex || { echo "FAILED: the HEX layout kept"; od -c low_out.hex; failed=1; }
case_ "S-records kept as they were" 0 'xFEFC54F9  low.srec\n' '' '' --model=WORD/MPEG-2 -I --store=end --output=low_out.srec low.srec
printf 'S00600006C6F77A7\r\nS1070000313233342E\r\nS1070004353637381A\r\nS1070008F954FCFEA9\r\nS5030003F9\r\nS9030000FC\r\n' > expected.srec
cmp -s low_out.srec expected.srec || { echo "FAILED: the S-record layout kept"; od -c low_out.srec; failed=1; }
case_ "S2 records by the output's name" 0 'xFEFC54F9  low.srec\n' '' '' --model=WORD/MPEG-2 -I --store=end --output=low_out.s28 low.srec
printf 'S00600006C6F77A7\r\nS208000000313233342D\r\nS2080000043536373819\r\nS208000008F954FCFEA8\r\nS5030003F9\r\nS804000000FB\r\n' > expected.s28
cmp -s low_out.s28 expected.s28 || { echo "FAILED: the S2 records named"; od -c low_out.s28; failed=1; }
case_ "S3 records by the output's name" 0 'xFEFC54F9  low.hex\n' '' '' --model=WORD/MPEG-2 -I --range=0+8 --store=end --output=low_out.S37 low.hex
printf 'S0030000FC\r\nS30900000000313233342C\r\nS309000000043536373818\r\nS30900000008F954FCFEA7\r\nS5030003F9\r\n' > expected.s37
cmp -s low_out.S37 expected.s37 || { echo "FAILED: the S3 records named"; od -c low_out.S37; failed=1; }
case_ "S1 records of an image at x08000000" 1 '' "crcwords: app.hex: --output=high.s19 asks for S1 records (.s19), whose addresses end at x0000FFFF; the image's address x08000017 needs S3 records (.s37)\n" '' -I --store=end --output=high.s19 app.hex
case_ "S2 records of an image at x08000000" 1 '' "crcwords: app.srec: --output=high.s28 asks for S2 records (.s28), whose addresses end at x00FFFFFF; the image's address x08000017 needs S3 records (.s37)\n" '' -I --store=end --output=high.s28 app.srec
case_ "S1 records of a word stored past them" 1 '' "crcwords: low.hex: --output=high.s19 asks for S1 records (.s19), whose addresses end at x0000FFFF; the image's address x00010003 needs S2 records (.s28)\n" '' -I --range=0+8 --store=x10000 --output=high.s19 low.hex
printf 'S10B010031323334353637384F\nS70508000000F2\n' > started.srec
case_ "S1 records of a start address past them" 1 '' "crcwords: started.srec: --output=high.s19 asks for S1 records (.s19), whose addresses end at x0000FFFF; the image's start address x08000000 needs S3 records (.s37)\n" '' -I --store=end --output=high.s19 started.srec
[ ! -e high.s19 ] && [ ! -e high.s28 ] || { echo "FAILED: a refused S-record type written"; failed=1; }
case_ "S-records of an ELF" 0 'xFEFC54F9  app.elf\n' '' '' --model=WORD/MPEG-2 -I --range=x08000000+8 --store=end --output=from_elf.srec app.elf
printf 'S00A00006170702E656C664F\nS30D08000000313233343536373846\nS30908000008F954FCFE9F\nS5030002FA\nS70508000000F2\n' > expected.srec
cmp -s from_elf.srec expected.srec || { echo "FAILED: the S-records of an ELF"; cat from_elf.srec; failed=1; }

# A binary file that ends in a partial word: a store keeps the CRC that the
# same command prints without it, its last word filled up with --pad, or is
# refused with the ways out; a range given covers the last bytes with --pad,
# else with --fill.
printf 123456789 > nine.bin
case_ "a partial word padded, as without a store" 0 'xDA790030  nine.bin\n' '' '' -B --pad=0 nine.bin
case_ "a partial word padded, stored after it" 0 'xDA790030  nine.bin\n' '' '' -B --pad=0 --store=end --output=padded.bin nine.bin
printf '123456789\0\0\0\060\000\171\332' > expected.bin
cmp -s padded.bin expected.bin || { echo "FAILED: the padded raw file"; od -An -tx1 padded.bin; failed=1; }
case_ "a padded store read back" 0 'xDA790030  padded.bin\n' '' '' -B --range=0+12 padded.bin
case_ "a model's padded partial word stored" 0 'x776B7E26  nine.bin\n' '' '' --model=CRC-32/ISO-HDLC --pad=xFF -B --store=end --output=padded.bin nine.bin
case_ "a model's padded partial word read back" 0 'x2144DF1C  padded.bin\n' '' '' --model=CRC-32/ISO-HDLC -B padded.bin
case_ "a model's last bytes, no store after them" 1 '' 'crcwords: nine.bin: --store: length is not a multiple of 4 bytes: 1 byte left over, after which no word can be stored; --pad=BYTE fills up the last word, or --range=x00000000+xC and --fill=BYTE cover it\n' '' --model=CRC-32/ISO-HDLC -B --store=end --output=refused.bin nine.bin
case_ "no rule for the last bytes, no store after them" 1 '' 'crcwords: nine.bin: --store: length is not a multiple of 4 bytes: 1 byte left over, after which no word can be stored; --pad=BYTE fills up the last word, or --range=x00001000+xC and --fill=BYTE cover it\n' '' -B --base=x1000 --store=x1010 --output=refused.bin nine.bin
case_ "the last bytes covered by a range" 0 'x921D7D30  nine.bin\n' '' '' -B --range=0+12 --store=end --output=filled.bin nine.bin
[ "$(wc -c < filled.bin)" -eq 16 ] || { echo "FAILED: the filled raw file"; failed=1; }
case_ "a range past a padded partial word, the pad before the fill" 0 'x898E313C  nine.bin\n' '' '' -B --pad=0 --range=0+16 nine.bin

# A binary file's raw output begins at its base, where it is read back:
# nothing before it is stored, but a HEX file holds every address.
printf 0123456789ABCDEF > sixteen.bin
case_ "a store before a binary file's base" 1 '' "crcwords: sixteen.bin: --store: x00000FFC lies before the file's first byte at --base=x00001000, where its raw output begins; an --output ending in .hex or .srec keeps the addresses\n" '' -B --base=x1000 --range=x1000+16 --store=xFFC --output=refused.bin sixteen.bin
case_ "a range before a binary file's base" 1 '' "crcwords: sixteen.bin: --store: the range x00000FF0-x00001010 begins before the file's first byte at --base=x00001000, where its raw output begins; an --output ending in .hex or .srec keeps the addresses\n" '' -B --base=x1000 --range=xFF0+x20 --store=end --output=refused.bin sixteen.bin
case_ "a store before a binary file's base, as HEX" 0 'xAE9E9519  sixteen.bin\n' '' '' --model=WORD/MPEG-2 -B --base=x1000 --range=x1000+16 --store=xFFC --output=below.hex sixteen.bin
case_ "the HEX file read back" 0 'xAE9E9519  below.hex\n' '' '' --model=WORD/MPEG-2 -I --range=x1000+16 below.hex
[ ! -e refused.bin ] || { echo "FAILED: a refused store left a raw file"; failed=1; }

# An ELF on a pipe is read into memory, and cannot be copied.
cat app.elf | "$crcwords" -I --range=x08000000+8 --store=end --output=refused.elf - > actual.out 2> actual.err
if [ $? -ne 1 ] || [ -s actual.out ] || [ "$(cat actual.err)" != "crcwords: -: --store: an ELF read from a stream cannot be copied with the word in it; an --output ending in .hex, .srec or .bin writes the image in that format" ] || [ -e refused.elf ]; then
    echo "FAILED: a piped ELF's store"; cat actual.err; failed=1
fi

# Names with a line feed, a carriage return or a backslash are escaped, the
# line begun with a backslash, so that a list reads them back and no name
# forges a line of its own.
if [ -z "${CRCCALC_WINDOWS:-}" ]; then
    cp words.bin 'evil
x2846BE9E  victim.bin'
    cp words.bin 'back\slash'
    printf 'zz' > victim.bin
    case_ "names escaped" 0 '\\x2846BE9E  evil\\nx2846BE9E  victim.bin\n\\x2846BE9E  back\\\\slash\n' '' '' -s xFFFFFFFF -B 'evil
x2846BE9E  victim.bin' 'back\slash'
    "$crcwords" -s xFFFFFFFF -B 'evil
x2846BE9E  victim.bin' 'back\slash' > escaped.crc
    case_ "escaped names read back" 0 '\\evil\\nx2846BE9E  victim.bin: OK\n\\back\\\\slash: OK\n' '' '' -s xFFFFFFFF -c escaped.crc
    printf '\\x1  bad\\escape\n' > bad_escape.crc
    case_ "an unknown escape is malformed" 1 '' 'crcwords: bad_escape.crc: 1: improperly formatted CRC line\ncrcwords: bad_escape.crc: no properly formatted CRC lines found\ncrcwords: WARNING: 1 line is improperly formatted\n' '' -c bad_escape.crc
fi

# Help, version, a lost output.
case_ "version" 0 "crcwords $version\n" '' '' --version
"$crcwords" --help > help.out 2>&1
if [ $? -ne 0 ] || [ "$(head -n 1 help.out)" != "Usage: crcwords [-w W] [-s STATE] [-o x|b|d|c] [-e] [-t] [WORD]..." ]; then
    echo "FAILED: --help"; failed=1
fi
# Every ending by which --output's name asks for a format is named there.
for ending in .hex .srec .mot .s19 .s28 .s37 .bin; do
    grep -A 4 -e '--output=FILE' help.out | grep -qF -- "$ending" ||
        { echo "FAILED: --help does not name --output's ending $ending"; failed=1; }
done
"$crcwords" -s 1 x1 > /dev/full 2> actual.err
if [ $? -ne 1 ] || [ "$(cat actual.err)" != "crcwords: cannot write to standard output" ]; then
    echo "FAILED: /dev/full"; failed=1
fi
# A lost output stops at the file where it was lost: the missing file
# after it is not even opened.
{ echo xFFFFFFFF; seq 1 3000; } > many.txt
"$crcwords" -e -f many.txt nosuch.txt > /dev/full 2> actual.err
if [ $? -ne 1 ] || [ "$(cat actual.err)" != "crcwords: cannot write to standard output" ]; then
    echo "FAILED: a lost output over two files"; cat actual.err; failed=1
fi
exit $failed
