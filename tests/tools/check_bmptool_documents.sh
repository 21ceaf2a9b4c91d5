#!/usr/bin/env bash
# bmptool's manual page and bash completion against its commands' table: the page renders
# without a warning, every command and option of the table is in the command's part of the
# page and in the command's completion, and completion picks commands and values. Without
# man the rendering is not checked, and the test says it was skipped (77).
#   check_bmptool_documents.sh MANUAL COMPLETION BMPTOOL...  (BMPTOOL after any emulator)
set -euo pipefail
manual=$1
completion=$2
shift 2
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Completes the words given, the last the one being typed, and prints the candidates.
complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _bmptool
             printf "%s\n" "${COMPREPLY[@]}"' complete "$completion" bmptool "$@"
}

# The roff of a command's part of the page, its minus signs as typed.
section_of() {
    awk -v name="$1" '$0 == ".SS " name { inside = 1; next }
                      /^\.S[HS] / { inside = 0 }
                      inside' "$manual" | sed 's/\\-/-/g'
}

expect_completion() {
    local expected=$1
    shift
    local got
    got=$(complete_words "$@" | sort | tr '\n' ' ')
    [ "$got" = "$expected " ] || fail "completing '$*' gave '$got', not '$expected'"
}

table=$("$@" --commands)
[ -n "$table" ] || fail "bmptool --commands printed no table"
while read -r name options; do
    grep -qx "\.SS $name" "$manual" || fail "the page has no part for $name"
    section=$(section_of "$name")
    offered=$(complete_words "$name" -)
    for option in $options -v --verbose -h --help; do
        case $option in
            -v | --verbose | -h | --help) ;;
            *) grep -qF -e "$option" <<<"$section" || fail "the page's $name lacks $option" ;;
        esac
        grep -qx -e "$option" <<<"$offered" || fail "completing $name - lacks $option"
    done
    grep -qx "$name" <(complete_words help "${name:0:2}") || fail "help ${name:0:2} misses $name"
done <<<"$table"

expect_completion "crop" cr
expect_completion "--version" --vers
expect_completion "contract full" info --reading ""
expect_completion "" help crop ""

if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns: $warnings"
elif [ "$failures" = 0 ]; then
    echo "man is missing: the page's rendering was not checked"
    exit 77
fi
[ "$failures" = 0 ] || exit 1
echo "the page and the completion hold every command and option of the table"
