#!/bin/sh
# crcwords --explain=html in a real browser: headless Chromium loads pages
# of several widths and configurations at chosen steps (page.html#step=K)
# and dumps the DOM, which must hold at each step #step = K and #register
# (its data-value and the bits its cells show) = the register after K bits,
# from a shift register of this script's own fed bit by bit; #printed = the
# value the command prints; the taps at the generator's terms, a cell at
# each term below the top; the page as written, for a browser without
# script, holds the first state. Its buttons and keys step it. The page
# loads nothing: it names no other file or address, and the browser runs
# with every host unreachable. One screenshot of a CRC-32 page is rendered:
# not blank, no wider than the window. Skipped (status 77) where Chromium
# is not installed.
# Usage: page.sh CRCWORDS
set -u
crcwords=$1
browser=$(command -v chromium || command -v chromium-browser) ||
    { echo "chromium is not installed: the pages are not loaded in a browser"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf '123456789' > c.txt
failed=0

# Chromium runs as root here and in containers: no sandbox, a profile of
# its own, every host name unresolvable, and a time limit.
browse() {
    timeout 60 "$browser" --headless --disable-gpu --no-sandbox --user-data-dir="$work/profile" \
        --host-resolver-rules="MAP * ~NOTFOUND" --no-first-run "$@" 2> browser.err
}

# The bit of `word` that a unit entering it with `reversal` takes `place`-th.
entering_bit() {
    case $1 in
    word) echo $(($2)) ;;
    none) echo $((31 - $2)) ;;
    byte) echo $((8 * (3 - $2 / 8) + $2 % 8)) ;;
    half) echo $((16 * (1 - $2 / 16) + $2 % 16)) ;;
    esac
}

# register_after WIDTH POLY STATE REVERSAL K WORD...: the Galois register of
# the width after the words' first K bits, x and upper-case hexadecimal.
register_after() {
    width=$1 poly=$2 register=$3 reversal=$4 steps=$5
    shift 5
    mask=$(((1 << width) - 1)) taken=0
    for word in "$@"; do
        place=0
        while [ $place -lt 32 ] && [ $taken -lt "$steps" ]; do
            bit=$(((word >> $(entering_bit "$reversal" $place)) & 1))
            feedback=$((bit ^ ((register >> (width - 1)) & 1)))
            register=$(((register << 1) & mask))
            [ $feedback -eq 0 ] || register=$((register ^ poly))
            place=$((place + 1)) taken=$((taken + 1))
        done
    done
    printf 'x%X\n' "$register"
}

# The generator's terms, the top one first.
generator_terms() {
    width=$1 poly=$2 term=$1
    printf '%s' "$width"
    while [ $term -gt 0 ]; do
        term=$((term - 1))
        [ $(((poly >> term) & 1)) -eq 0 ] || printf ' %s' "$term"
    done
    echo
}

# What a dumped page holds: one line for each element the page keeps.
page_facts() {
    sed -n 's/.*<span id="step">\([0-9]*\)<.*/step \1/p' dom.html
    sed -n 's/.*<code id="register" data-value="\([^"]*\)".*/register \1/p' dom.html
    sed -n 's/.*id="printed" data-value="\([^"]*\)".*/printed \1/p' dom.html
    printf 'taps'
    grep -o 'class="tap[^"]*" data-term="[0-9]*"' dom.html | sed 's/.*data-term="\([0-9]*\)"/ \1/' | tr -d '\n'
    echo
    # Each cell's term and the bit it shows, as the register they make.
    grep -o '<g class="cell[^"]*" data-term="[0-9]*">.*<text class="bit"[^>]*>[01]<' dom.html |
        sed 's/.*data-term="\([0-9]*\)".*<text class="bit"[^>]*>\([01]\)</\1 \2/' > cells.txt
    awk '{ value += $2 * 2 ^ $1; terms = terms " " $1 } END { printf "cells%s\nshown x%X\n", terms, value }' cells.txt
}

# check WIDTH POLY STATE REVERSAL "STEPS" ARGUMENT...: over the words of the
# arguments, which end them, the page at each of the steps.
check() {
    width=$1 poly=$2 state=$3 reversal=$4 steps=$5
    shift 5
    "$crcwords" --explain=html "$@" > page.html 2> page.err || { echo "FAILED: --explain=html $*"; cat page.err; failed=1; return; }
    printed=$("$crcwords" "$@")
    terms=$(generator_terms "$width" "$poly")
    cells=$(term=$width; while [ $term -gt 0 ]; do term=$((term - 1)); printf ' %s' $term; done)
    if grep -Eqi 'https?:|src=|href=|<link|url\(|@import' page.html; then
        echo "FAILED: --explain=html $* names something to load:"
        grep -Eoi '.{20}(https?:|src=|href=|<link|url\(|@import).{20}' page.html | head -5
        failed=1
    fi
    # Without its script, the page as written shows the first state (its
    # attributes quoted as a browser writes them back).
    tr "'" '"' < page.html > dom.html
    printf 'step 0\nregister %s\nprinted %s\ntaps %s\ncells%s\nshown %s\n' "$(printf 'x%X' "$state")" "$printed" \
        "$terms" "$cells" "$(printf 'x%X' "$state")" > expected.txt
    page_facts > actual.txt
    cmp -s expected.txt actual.txt ||
        { echo "FAILED: --explain=html $* without its script:"; diff expected.txt actual.txt; failed=1; }
    words=$(for argument in "$@"; do case $argument in x*) printf '0%s ' "$argument" ;; esac; done)
    for step in $steps; do
        browse --dump-dom "file://$work/page.html#step=$step" > dom.html
        # shellcheck disable=SC2086
        expected_register=$(register_after "$width" "$poly" "$state" "$reversal" "$step" $words)
        printf 'step %s\nregister %s\nprinted %s\ntaps %s\ncells%s\nshown %s\n' "$step" "$expected_register" \
            "$printed" "$terms" "$cells" "$expected_register" > expected.txt
        page_facts > actual.txt
        cmp -s expected.txt actual.txt ||
            { echo "FAILED: --explain=html $* at #step=$step:"; diff expected.txt actual.txt; failed=1; }
    done
}

check 8 0x1D 0 word "0 1 5 31 32" -w 8 x12345678
check 32 0x04C11DB7 0xFFFFFFFF word "0 7 32 33 64" --model=CRC-32/ISO-HDLC x34333231 x38373635
check 5 0x05 0x1F none "0 3 17 32" -w 5 --poly=x05 --state=x1F --reverse-in=none --reverse-out --xor-out=x3 x34333231
check 16 0x1021 0xFFFF byte "0 9 40 64" -w 16 --poly=x1021 --state=xFFFF --reverse-in=byte x1 xFFFFFFFF
check 12 0x80F 0 half "0 16 31" -w 12 --poly=x80F --reverse-in=half -o d xDEADBEEF

# A file: its last step leaves the register the printed value comes from
# (neither reversed nor XORed here), a step past the end shows the last.
"$crcwords" --model=CRC-16/XMODEM -B --explain=html c.txt > page.html
browse --dump-dom "file://$work/page.html#step=999" > dom.html
page_facts | sed -n '1,3p' > actual.txt
printf 'step 72\nregister x31C3\nprinted x31C3\n' > expected.txt
cmp -s expected.txt actual.txt || { echo "FAILED: a file's page at its end:"; diff expected.txt actual.txt; failed=1; }

# Over 64 words the first and the last are shown, those between chained
# unshown: the last step leaves the register of the whole message, and a
# step among the unshown words shows the last one before them.
head -c 280 /dev/urandom > seventy.bin
"$crcwords" --model=CRC-16/XMODEM -B --explain=html seventy.bin > page.html
for step in 2240 1000; do
    browse --dump-dom "file://$work/page.html#step=$step" > dom.html
    page_facts | sed -n '1,3p' > actual.txt
    sed -n '1p; 2s/register/printed/p; 3p' actual.txt > shown.txt
    if [ $step -eq 2240 ]; then
        printf 'step 2240\nprinted %s\nprinted %s\n' "$("$crcwords" -n --model=CRC-16/XMODEM -B seventy.bin)" \
            "$("$crcwords" -n --model=CRC-16/XMODEM -B seventy.bin)" > expected.txt
        cmp -s expected.txt shown.txt || { echo "FAILED: 70 words' page at its end:"; diff expected.txt shown.txt; failed=1; }
    else
        sed -n 1p actual.txt | grep -qx 'step 32' || { echo "FAILED: 70 words' page at #step=1000:"; cat actual.txt; failed=1; }
    fi
done

# The CRC-32 page in a window: the screenshot is no blank page (a blank one
# of the same size compresses to a few kilobytes), and at a window's width
# and at a narrow one the page is no wider than the window.
"$crcwords" --model=CRC-32/ISO-HDLC --explain=html x34333231 x38373635 > crc32.html
printf '<!DOCTYPE html>\n<html><body></body></html>\n' > blank.html
browse --window-size=1280,900 --screenshot="$work/blank.png" "file://$work/blank.html" > /dev/null
browse --window-size=1280,900 --screenshot="$work/crc32.png" "file://$work/crc32.html#step=40" > /dev/null
blank_size=$(wc -c < blank.png) page_size=$(wc -c < crc32.png)
[ "$page_size" -gt $((blank_size * 8)) ] ||
    { echo "FAILED: the CRC-32 page's screenshot is blank ($page_size bytes, a blank page $blank_size)"; failed=1; }
for window in 1280 600; do
    cat > frame.html <<FRAME
<!DOCTYPE html>
<html><body style="margin: 0">
<iframe src="crc32.html#step=40" style="width: ${window}px; height: 800px; border: 0"
 onload="const page = this.contentDocument.documentElement;
 document.getElementById('width').textContent = page.scrollWidth + ' of ' + page.clientWidth;"></iframe>
<p id="width">not loaded</p>
</body></html>
FRAME
    measured=$(browse --allow-file-access-from-files --dump-dom "file://$work/frame.html" |
        sed -n 's/.*<p id="width">\([^<]*\)<.*/\1/p')
    set -- $measured
    [ $# -eq 3 ] && [ "$1" -le "$3" ] ||
        { echo "FAILED: the CRC-32 page in a window $window pixels wide is '$measured' wide"; failed=1; }
done

# The buttons and the keys step the page: from #step=0 a bit forward three
# times, to the end of the word, a bit back, a word on (the end of the
# first), the end, the start, and a word back from the start.
cat > frame.html <<'FRAME'
<!DOCTYPE html>
<html><body>
<iframe id="frame" src="crc32.html#step=0" style="width: 1280px; height: 800px; border: 0"
 onload="const view = this.contentWindow, page = view.document, steps = [];
 const click = (move) => page.querySelector('[data-move=' + move + ']').click();
 const press = (key, shiftKey) => page.dispatchEvent(new view.KeyboardEvent('keydown', { key, shiftKey }));
 const actions = [() => click('forward'), () => press('ArrowRight', false), () => click('forward'),
   () => click('word-forward'), () => press('ArrowLeft', false), () => press('ArrowRight', true),
   () => press('End', false), () => click('start'), () => click('word-back'), () => press('ArrowLeft', true)];
 for (const act of actions) { act(); steps.push(page.getElementById('step').textContent + ':' + view.location.hash); }
 document.getElementById('steps').textContent = steps.join(' ');"></iframe>
<p id="steps">not loaded</p>
</body></html>
FRAME
stepped=$(browse --allow-file-access-from-files --dump-dom "file://$work/frame.html" | sed -n 's/.*<p id="steps">\([^<]*\)<.*/\1/p')
expected='1:#step=1 2:#step=2 3:#step=3 32:#step=32 31:#step=31 32:#step=32 64:#step=64 0:#step=0 0:#step=0 0:#step=0'
[ "$stepped" = "$expected" ] || { echo "FAILED: the buttons and keys step the page to '$stepped', not '$expected'"; failed=1; }
exit $failed
