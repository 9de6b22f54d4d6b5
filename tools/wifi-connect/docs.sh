#!/usr/bin/env bash
# The sections of wifi-connect.1 and README.md that the command table makes:
# the manual page's SYNOPSIS and the README's list of the commands, between
# their BEGIN and END lines, as wifi-connect-synopsis prints them.
#
# usage: docs.sh write PROGRAM   rewrites the sections
#        docs.sh check PROGRAM   fails when a section differs from the table's
#                                (a command missing, one more, another synopsis)
# PROGRAM is the built wifi-connect-synopsis (cmake --build DIR --target
# wifi-connect-docs runs the write).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
program="${2:-}"
man="$here/wifi-connect.1"
readme="$here/README.md"

readme_section() {
    echo '```'
    "$program" readme || return 1
    echo '```'
}

# FILE with the lines between "BEGIN_PREFIX..." and END made anew by BODY.
made() { # FILE BEGIN_PREFIX END BODY
    BEGIN_LINE=$2 END_LINE=$3 BODY=$4 awk '
        index($0, ENVIRON["BEGIN_LINE"]) == 1 { print; print ENVIRON["BODY"]; inside = 1; found = 1; next }
        $0 == ENVIRON["END_LINE"] { inside = 0 }
        !inside { print }
        END { if (!found) exit 1 }' "$1"
}

made_man() {
    local body
    body=$("$program" man) || return 1
    made "$man" '.\" BEGIN synopsis ' '.\" END synopsis' "$body" ||
        { echo "wifi-connect.1 has no synopsis section" >&2; return 1; }
}

made_readme() {
    local body
    body=$(readme_section) || return 1
    made "$readme" '<!-- BEGIN synopsis ' '<!-- END synopsis -->' "$body" ||
        { echo "README.md has no synopsis section" >&2; return 1; }
}

check() {
    local problems="" file text name
    for name in man readme; do
        file=$([ "$name" = man ] && echo "$man" || echo "$readme")
        text=$("made_$name") || { problems+="$(basename "$file") could not be made"$'\n'; continue; }
        if [ "$text" != "$(cat "$file")" ]; then
            problems+="$(basename "$file") differs from the command table (docs.sh write makes it):"$'\n'
            problems+="$(diff -u "$file" <(printf '%s\n' "$text"))"$'\n'
        fi
    done
    if [ -n "$problems" ]; then
        printf '%s' "$problems"
        return 1
    fi
    echo "docs: wifi-connect.1 and README.md have the synopsis of the command table"
}

if [ ! -x "$program" ]; then
    echo "usage: $0 write|check PROGRAM (the built wifi-connect-synopsis)" >&2
    exit 2
fi
case "${1:-}" in
write)
    text=$(made_man) && printf '%s\n' "$text" >"$man" || exit 1
    text=$(made_readme) && printf '%s\n' "$text" >"$readme" || exit 1
    ;;
check) check ;;
*)
    echo "usage: $0 write|check PROGRAM" >&2
    exit 2
    ;;
esac
