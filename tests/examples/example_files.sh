# Sourced by the example runs: their helpers and the hand-made files every host is given.

skip() {
    echo "SKIPPED: $1"
    exit 77
}
have() { command -v "$1" >/dev/null 2>&1; }

# Writes the bytes given as decimal numbers.
bytes() {
    for byte in "$@"; do
        # shellcheck disable=SC2059
        printf "\\$(printf %03o "$byte")"
    done
}

# In the current folder: source.bmp, a 3 x 2 file at 24 bits whose pixel (x, y) is blue
# 10 + x, green 20 + y, red 30, stored bottom row first, each row padded to 12 bytes;
# cut.bmp, the same without its top row; expected.bmp, the 2 x 1 rectangle at column 1,
# row 1. Sets `accented`, a name outside ASCII: two bytes, three bytes and a surrogate
# pair in UTF-16.
write_example_files() {
    header="66 77 78 0 0 0 0 0 0 0 54 0 0 0
        40 0 0 0 3 0 0 0 2 0 0 0 1 0 24 0 0 0 0 0 24 0 0 0 196 14 0 0 196 14 0 0 0 0 0 0 0 0 0 0"
    {
        # shellcheck disable=SC2086
        bytes $header
        bytes 10 21 30 11 21 30 12 21 30 0 0 0
        bytes 10 20 30 11 20 30 12 20 30 0 0 0
    } >source.bmp
    {
        # shellcheck disable=SC2086
        bytes $header
        bytes 10 21 30 11 21 30 12 21 30 0 0 0
    } >cut.bmp
    {
        bytes 66 77 62 0 0 0 0 0 0 0 54 0 0 0
        bytes 40 0 0 0 2 0 0 0 1 0 0 0 1 0 24 0 0 0 0 0 8 0 0 0 196 14 0 0 196 14 0 0 0 0 0 0 0 0 0 0
        bytes 11 21 30 12 21 30 0 0
    } >expected.bmp
    accented=$(printf 'caf\303\251-\346\227\245-\360\237\230\200.bmp')
}
