#!/usr/bin/env bash
# The completion offers the widths after -w, the notations after -o, the
# long options after a dash, and file names in the file modes.
# Usage: completion.sh COMPLETION_FILE
set -u
source "$1"
failed=0
expect() {
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _crcwords
    if [ "${COMPREPLY[*]}" != "$expected" ]; then
        echo "crcwords ${COMP_WORDS[*]}: offered '${COMPREPLY[*]}', expected '$expected'"
        failed=1
    fi
}
cd "$(mktemp -d)" || exit 1
touch image.bin
expect "8 16 32" crcwords -w ""
expect "x b d" crcwords --notation ""
expect "--width" crcwords --wi
expect "image.bin" crcwords -B ima
expect "" crcwords x1 ima
complete -p crcwords > /dev/null || { echo "crcwords has no completion"; failed=1; }
exit $failed
