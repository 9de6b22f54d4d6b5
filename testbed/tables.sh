#!/usr/bin/env bash
# The testbed's tables and what is made from them: vm/scenarios.list (the
# scenarios of a test boot) and vm/street.tsv (the access points), and
# README.md's sections made from them; the street is held against hostapd's
# configurations.
#
# usage: tables.sh expected [NAME...]  the RESULT names that decide a test boot
#                                      (of those names: each must be in the list)
#        tables.sh plan [NAME...]      the commands such a boot runs (vm/plan.awk)
#        tables.sh readme              rewrites README.md's sections made from the tables
#        tables.sh check               fails when a table is malformed, the street
#                                      differs from the hostapd configurations, a
#                                      configuration is not where lib.sh looks, or
#                                      README.md's sections from what the tables make
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
registry="$here/vm/scenarios.list"
street="$here/vm/street.tsv"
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

expected() { # [NAME...]
    local name
    for name in "$@"; do
        registry_rows | cut -f1 | grep -qxF -- "$name" || { echo "tables: no scenario $name in vm/scenarios.list" >&2; return 2; }
    done
    registry_rows | awk -F'\t' -v only=" $* " '$1 != "-" && ("," $2 ",") !~ /,quarantined,/ &&
        (only == "  " || index(only, " " $1 " ")) { print $1 }'
}

# Problems of the registry, one line each.
registry_problems() {
    awk -F'|' '/^#/ || /^[ \t]*$/ { next } NF < 4 { print "scenarios.list line " NR ": fewer than 4 fields" }' "$registry"
    registry_rows | awk -F'\t' '
        $1 != "-" && seen[$1]++ { print "scenarios.list: " $1 " twice" }
        {
            n = split($2, flags, ",")
            for (i = 1; i <= n; i++)
                if (flags[i] !~ /^(-|boot|quarantined|all-below|needs=[^+]+(\+[^+]+)*)$/) print "scenarios.list: " $1 ": unknown flag " flags[i]
        }
        $1 != "-" && $1 !~ /^[a-z0-9][a-z0-9-]*$/ { print "scenarios.list: " $1 ": a name of letters, digits and dashes" }
        $3 == "^" && $2 ~ /needs=/ { print "scenarios.list: " $1 ": a \"^\" line needs what the line above needs" }
        $2 ~ /all-below/ && $1 != "-" { print "scenarios.list: " $1 ": all-below is for steps" }
        $1 == "-" && ($3 == "-" || $3 == "^") { print "scenarios.list: a step without a command" }
        ($2 ~ /boot/) != ($3 == "-") { print "scenarios.list: " $1 ": a command \"-\" goes with the flag boot, and only it" }
        $3 == "^" && (prev == "" || prev == "-") { print "scenarios.list: " $1 ": \"^\" without a command above" }
        { prev = $3 == "^" ? prev : $3 }
        $4 == "" { print "scenarios.list: " $1 ": no WHAT" }'
    awk -v check=1 -f "$here/vm/plan.awk" "$registry" 2>&1 >/dev/null | sed 's/^plan: /scenarios.list: /'
    # Each command's function is one of the VM's scripts.
    registry_rows | cut -f3 | awk '$1 != "-" && $1 != "^" { print $1 }' | sort -u | while read -r fn; do
        grep -qE "^$fn\(\) *\{" "$here"/vm/*.sh "$here"/vm/*/*.sh || echo "scenarios.list: no function $fn in vm/*.sh"
    done
}

# Each hostapd configuration under vm/ is one that lib.sh starts at boot or a
# scenario brings on the air (AP_CONFS_*, ROAM_CONFS), and each such exists,
# in a folder with the scenarios that use it, which test.sh sources.
conf_problems() {
    local named
    named=$(sed -n 's/^ *\(AP_CONFS_[A-Z]*\|ROAM_CONFS\)="\(.*\)"$/\2/p' "$here"/vm/*.sh "$here"/vm/*/*.sh | tr ' ' '\n' | sort)
    (cd "$here/vm" && find . -name 'hostapd*.conf' | sed 's|^\./||' | sort) | comm -3 - <(echo "$named") |
        awk -F'\t' '$1 != "" { print "vm/" $1 ": started by nobody (AP_CONFS_*, ROAM_CONFS)" }
            $1 == "" { print "the scripts name vm/" $2 ", which is not there" }'
    echo "$named" | while read -r conf; do
        case $conf in */*) ;; *) echo "vm/$conf: not in a group's folder"; continue ;; esac
        [ -f "$here/vm/${conf%/*}/scenarios.sh" ] || echo "vm/$conf: no scenarios.sh beside it"
        grep -q "[ ]${conf%/*}/scenarios[ ;]" "$here/vm/test.sh" || echo "vm/test.sh: does not source ${conf%/*}/scenarios.sh"
    done
}

# The awk functions that read a name of the street's table ("\\", "\\xHH").
SSID_AWK='
function hexof(s,   out, i, c) {
    out = ""
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "\\" && substr(s, i + 1, 1) == "x") { out = out tolower(substr(s, i + 2, 2)); i += 3 }
        else if (c == "\\" && substr(s, i + 1, 1) == "\\") { out = out "5c"; i++ }
        else out = out sprintf("%02x", ord[c])
    }
    return out
}
BEGIN { for (i = 1; i < 256; i++) ord[sprintf("%c", i)] = i }'

# Problems of the street's table and between it and hostapd's configurations:
# each line's interface, BSSID, name, hiding and security label as its
# hostapd block has them, and every block in the table.
street_problems() {
    local confs
    confs=$(awk -F'\t' '!/^#/ && $3 != "-" { print $3 }' "$street" | sort -u)
    # shellcheck disable=SC2086 # the configurations' names have no blanks
    (cd "$here/vm" && LC_ALL=C awk -F'\t' "$SSID_AWK"'
        function block(conf, name) { conf_of[name] = conf; blocks[++nblocks] = name; first[name] = FNR == 1 || !(conf in seen); seen[conf] = 1 }
        # The label wifi-connect shows for a block'"'"'s settings.
        function label(b,   n, m, i, part, out, have) {
            if (mgmt[b] != "") {
                n = split(mgmt[b], m, " ")
                out = ""
                for (i = 1; i <= n; i++) {
                    if (m[i] ~ /^(WPA-PSK|FT-PSK|WPA-PSK-SHA256)$/) part = (wpa[b] == 3 ? "WPA/WPA2" : "WPA2") "-PSK"
                    else if (m[i] == "WPA-EAP") part = (wpa[b] == 3 ? "WPA/WPA2" : "WPA2") "-Enterprise"
                    else if (m[i] == "SAE") part = "WPA3-SAE"
                    else part = m[i]
                    if (!(part in have)) { have[part] = 1; out = out (out == "" ? "" : "/") part }
                }
                return out
            }
            if (wep[b]) return "WEP"
            if (owe[b]) return "open/OWE"
            return "open"
        }
        FILENAME == "-" {
            if (/^#/ || NF == 0) next
            if (NF != 9) { print "street.tsv line " FNR ": " NF " fields, 9 expected"; next }
            if ($2 in row) print "street.tsv: " $2 " twice"
            row[$2] = $0
            if ($4 in bssids) print "street.tsv: " $4 " twice"
            bssids[$4] = 1
            if ($6 !~ /^(-|hidden)$/) print "street.tsv: " $2 ": hidden is \"" $6 "\""
            if ($8 !~ /^(-|[0-9]+)$/) print "street.tsv: " $2 ": subnet is \"" $8 "\""
            next
        }
        /^interface=/ { cur = substr($0, 11); block(FILENAME, cur); next }
        /^bss=/ { cur = substr($0, 5); block(FILENAME, cur); next }
        /^bssid=/ { bssid[cur] = tolower(substr($0, 7)); next }
        /^ssid=/ { v = substr($0, 6); h = ""; for (i = 1; i <= length(v); i++) h = h sprintf("%02x", ord[substr(v, i, 1)]); ssid[cur] = h; next }
        /^ssid2=/ { ssid[cur] = tolower(substr($0, 7)); next }
        /^ignore_broadcast_ssid=1$/ { hidden[cur] = 1; next }
        /^wpa=/ { wpa[cur] = substr($0, 5) + 0; next }
        /^wpa_key_mgmt=/ { mgmt[cur] = substr($0, 14); next }
        /^wep_key0=/ { wep[cur] = 1; next }
        /^owe_transition_ifname=/ { owe[cur] = 1; next }
        END {
            for (k = 1; k <= nblocks; k++) {
                b = blocks[k]
                if (!(b in row)) { print conf_of[b] ": " b " has no line in street.tsv"; continue }
                split(row[b], f, "\t")
                done[b] = 1
                where = "street.tsv " b " against " conf_of[b]
                if (f[3] != conf_of[b]) print where ": the table says " f[3]
                # A radio'"'"'s first network has the radio'"'"'s address: mac80211_hwsim
                # gives wlanN 02:00:00:00:0N:00, lib.sh gives wlan7 02:00:00:00:00:00.
                want = bssid[b]
                if (want == "" && first[b]) want = f[1] == "wlan7" ? "02:00:00:00:00:00" : sprintf("02:00:00:00:%02d:00", substr(f[1], 5))
                if (f[4] != want) print where ": BSSID " f[4] ", hostapd " (want == "" ? "none" : want)
                if (hexof(f[5]) != ssid[b]) print where ": the name is " hexof(f[5]) " in hex, hostapd " ssid[b]
                if ((f[6] == "hidden") != (hidden[b] == 1)) print where ": hidden \"" f[6] "\", hostapd ignore_broadcast_ssid " (hidden[b] ? 1 : 0)
                if (f[7] != label(b)) print where ": label \"" f[7] "\", hostapd'"'"'s settings make \"" label(b) "\""
            }
            for (b in row) {
                split(row[b], f, "\t")
                if (f[3] != "-" && !(b in done)) print "street.tsv: " b " is in no block of " f[3]
            }
        }' - $confs <"$street")
}

# README.md's table of the street: the radio and its configuration on the
# first line of each radio; names as README.md shows them.
street_section() {
    echo "| radio, hostapd | BSSID | SSID | security | subnet | scan label |"
    echo "| --- | --- | --- | --- | --- | --- |"
    awk -F'\t' '!/^#/ && NF {
        radio = ""
        if ($1 != last) {
            radio = $1
            if ($3 == "-") radio = radio " (ad hoc)"
            else radio = radio ($2 != $1 ? " (" $2 " there)" : "") ", `" $3 "`"
        }
        last = $1
        name = $5
        if (name ~ /\\/) {
            gsub(/\\x20/, " ", name)
            gsub(/\\\\/, "\\", name)
            name = "`" name "`"
        }
        if ($6 == "hidden") name = "(hidden) " name
        print "| " radio " | " $4 " | " name " | " $9 " | " ($8 == "-" ? "—" : "198.18." $8 ".0/24") " | " $7 " |"
    }' "$street"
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
SECTIONS="street:street_section scenarios:scenarios_section"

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
    problems=$(registry_problems; street_problems; conf_problems)
    made=$(made_readme) || problems="${problems:+$problems$'\n'}README.md lacks a section"
    if [ -n "$made" ] && [ "$made" != "$(cat "$readme")" ]; then
        problems="${problems:+$problems$'\n'}README.md differs from the tables (testbed/tables.sh readme makes it):"$'\n'"$(diff -u "$readme" <(printf '%s\n' "$made"))"
    fi
    if [ -n "$problems" ]; then
        printf '%s\n' "$problems"
        return 1
    fi
    echo "tables: $(expected | wc -l) expected results, $(grep -cv '^#' "$street") access points as hostapd has them," \
        "README.md as the tables make it"
}

case "${1:-}" in
expected) shift && expected "$@" ;;
plan) shift && awk -v only="$*" -f "$here/vm/plan.awk" "$registry" ;;
readme)
    made=$(made_readme) || exit 1
    printf '%s\n' "$made" >"$readme"
    ;;
check) check ;;
*)
    echo "usage: $0 expected [NAME...]|plan [NAME...]|readme|check" >&2
    exit 2
    ;;
esac
