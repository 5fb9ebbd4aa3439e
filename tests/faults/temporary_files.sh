# Sourced by the output tests. temporary_in FOLDER: the output's temporary
# files in FOLDER, one a line: .crcwords-* on POSIX systems, crcwords-* on
# Windows.
temporary_in() {
    for temporary in "$1"/.crcwords-* "$1"/crcwords-*; do
        if [ -e "$temporary" ]; then
            echo "$temporary"
        fi
    done
}
