#!/usr/bin/env bash
# The testbed's tables and what is made from them: vm/scenarios.list (the
# scenarios of a test boot) and README.md's list of them.
#
# usage: tables.sh expected   the RESULT names that decide a test boot
#        tables.sh readme     rewrites README.md's sections made from the tables
#        tables.sh check      fails when a table is malformed or README.md's
#                             sections differ from what the tables make
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
registry="$here/vm/scenarios.list"
readme="$here/README.md"

# The registry's lines as NAME<TAB>FLAGS<TAB>COMMAND<TAB>WHAT, blanks trimmed.
registry_rows() {
    awk -F'|' '/^#/ || /^[ \t]*$/ { next }
        {
            what = $4
            for (i = 5; i <= NF; i++) what = what "|" $i
            for (i = 1; i <= 3; i++) gsub(/^[ \t]+|[ \t]+$/, "", $i)
            gsub(/^[ \t]+|[ \t]+$/, "", what)
            printf "%s\t%s\t%s\t%s\n", $1, $2, $3, what
        }' "$registry"
}

expected() {
    registry_rows | awk -F'\t' '$1 != "-" && ("," $2 ",") !~ /,quarantined,/ { print $1 }'
}

# Problems of the registry, one line each.
registry_problems() {
    awk -F'|' '/^#/ || /^[ \t]*$/ { next } NF < 4 { print "scenarios.list line " NR ": fewer than 4 fields" }' "$registry"
    registry_rows | awk -F'\t' '
        $1 != "-" && seen[$1]++ { print "scenarios.list: " $1 " twice" }
        {
            n = split($2, flags, ",")
            for (i = 1; i <= n; i++)
                if (flags[i] !~ /^(-|boot|quarantined)$/) print "scenarios.list: " $1 ": unknown flag " flags[i]
        }
        $1 == "-" && ($3 == "-" || $3 == "^") { print "scenarios.list: a step without a command" }
        ($2 ~ /boot/) != ($3 == "-") { print "scenarios.list: " $1 ": a command \"-\" goes with the flag boot, and only it" }
        $3 == "^" && (prev == "" || prev == "-") { print "scenarios.list: " $1 ": \"^\" without a command above" }
        { prev = $3 == "^" ? prev : $3 }
        $4 == "" { print "scenarios.list: " $1 ": no WHAT" }'
    # Each command's function is one of the VM's scripts.
    registry_rows | cut -f3 | awk '$1 != "-" && $1 != "^" { print $1 }' | sort -u | while read -r fn; do
        grep -qE "^$fn\(\) *\{" "$here"/vm/*.sh || echo "scenarios.list: no function $fn in vm/*.sh"
    done
}

# README.md's list of scenarios.
scenarios_section() {
    echo "| RESULT | what it shows |"
    echo "| --- | --- |"
    registry_rows | awk -F'\t' '{
        name = $1 == "-" ? "" : "`" $1 "`"
        if ($2 ~ /quarantined/) name = name " (quarantined)"
        if ($2 ~ /boot/) name = name " (/init)"
        print "| " name " | " $4 " |"
    }'
}

# The sections that the tables make: NAME and the function that prints it.
SECTIONS="scenarios:scenarios_section"

# README.md with every section between "<!-- BEGIN NAME ... -->" and
# "<!-- END NAME -->" made anew.
made_readme() {
    local text section name fn body
    text=$(cat "$readme")
    for section in $SECTIONS; do
        name=${section%%:*}
        fn=${section#*:}
        body=$($fn)
        text=$(printf '%s\n' "$text" | BODY=$body awk -v name="$name" '
            $0 ~ "^<!-- BEGIN " name " " { print; print ENVIRON["BODY"]; inside = 1; found = 1; next }
            $0 == "<!-- END " name " -->" { inside = 0 }
            !inside { print }
            END { if (!found) exit 1 }') || { echo "README.md has no section $name" >&2; return 1; }
    done
    printf '%s\n' "$text"
}

check() {
    local problems made
    problems=$(registry_problems)
    made=$(made_readme) || problems="${problems:+$problems$'\n'}README.md lacks a section"
    if [ -n "$made" ] && [ "$made" != "$(cat "$readme")" ]; then
        problems="${problems:+$problems$'\n'}README.md differs from the tables (testbed/tables.sh readme makes it):"$'\n'"$(diff -u "$readme" <(printf '%s\n' "$made"))"
    fi
    if [ -n "$problems" ]; then
        printf '%s\n' "$problems"
        return 1
    fi
    echo "tables: $(expected | wc -l) expected results, README.md as the tables make it"
}

case "${1:-}" in
expected) expected ;;
readme)
    made=$(made_readme) || exit 1
    printf '%s\n' "$made" >"$readme"
    ;;
check) check ;;
*)
    echo "usage: $0 expected|readme|check" >&2
    exit 2
    ;;
esac
