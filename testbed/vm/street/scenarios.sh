# The scenarios of the street as a scan shows it: the whole street listed and
# labelled, the WPA elements of the records, an access point switched off.
# Sourced by test.sh, with the harness.

# The supplicant's own reply to the scan that wifi-connect just made: nothing
# scans in between.
reply_after() { wpa_cli -i eth1 scan_results >"$1"; }

# The supplicant's whole table, entry by entry ("BSS <index>"), as the lines
# of a SCAN_RESULTS reply after its heading: what no single reply holds.
table_lines() { # FILE
    echo "bssid / frequency / signal level / flags / ssid" >"$1"
    i=0
    while [ "$i" -lt 1000 ]; do
        entry=$(wpa_cli -i eth1 bss "$i")
        case "$entry" in *bssid=*) ;; *) break ;; esac
        echo "$entry" | awk -F= '{ k = $1; sub(/^[^=]*=/, ""); v[k] = $0 }
            END { printf "%s\t%s\t%s\t%s\t%s\n", v["bssid"], v["freq"], v["level"], v["flags"], v["ssid"] }' >>"$1"
        i=$((i + 1))
    done
}
# What the table held both before and after a scan of ours: an access point
# that a later scan of the supplicant's own added is not asked for.
table_before() { table_lines /tmp/table-before; }
table_reply() { # FILE
    table_lines /tmp/table-after
    awk -F'\t' 'NR == FNR { seen[$1] = 1; next } FNR == 1 || seen[$1]' /tmp/table-before /tmp/table-after >"$1"
}

scenario_neighbourhood() {
    table_before
    run_wc street-json scan --json
    json_rc=$RC
    json=$OUT
    table_reply /tmp/sc/street-json/reply
    table_before
    run_wc street-table scan
    table_rc=$RC
    table=$OUT
    table_reply /tmp/sc/street-table/reply
    show "the supplicant's reply" /tmp/sc/street-json/reply
    # Both scans must have seen the same street for one check to cover both.
    cmp -s /tmp/sc/street-json/reply /tmp/sc/street-table/reply || echo "  (the two scans saw different streets)"

    [ "$json_rc" -eq 0 ] || problem "scan --json: exit code $json_rc"
    [ "$table_rc" -eq 0 ] || problem "scan: exit code $table_rc"
    out=$(awk -v what=listing -f /etc/testbed/street.awk "$STREET" /tmp/sc/street-json/reply "$json" "$table")
    echo "$out" | sed 's/^/  /'
    echo "$out" | grep '^problem' | sed 's/^problem //' >/tmp/sc/street-problems
    while read -r p; do problem "$p"; done </tmp/sc/street-problems
    for n in "$CYRILLIC_JSON" "$UTF8_32_JSON"; do
        grep -qF "{\"ssid\":$n," "$json" || problem "the JSON lacks the exact name $n"
    done
    expect_line "$table" "$CYRILLIC_SHOWN  " "the table does not show $CYRILLIC_SHOWN escaped"
    verdict street-scan "$(echo "$out" | sed -n 's/^summary //p')"

    out=$(awk -v what=labels -f /etc/testbed/street.awk "$STREET" /tmp/sc/street-json/reply "$json" "$table")
    echo "$out" | sed 's/^/  /'
    echo "$out" | grep '^problem' | sed 's/^problem //' >/tmp/sc/street-problems
    while read -r p; do problem "$p"; done </tmp/sc/street-problems
    for kind in WPA2-PSK WPA3-SAE WPA2-Enterprise WPA/WPA2-PSK WPA2-PSK/WPA3-SAE OWE open/OWE WEP "open, ad hoc"; do
        echo "$out" | grep -q "^summary.*kinds:.*$kind" || problem "no network labelled $kind was checked"
    done
    verdict street-labels "$(echo "$out" | sed -n 's/^summary //p')"
}
# The WPA element that the supplicant's BSS reply gives, as the adapter hands
# it to the engine: "TAG, LENGTH bytes: PAYLOAD" (RSN before WPA, 64 bytes at most).
bss_element() { # BSSID
    wpa_cli -i eth1 bss "$1" | awk -F= '$1 == "ie" {
        h = tolower($2); n = length(h) / 2
        for (i = 0; i < n; i++) b[i] = (index("0123456789abcdef", substr(h, 2 * i + 1, 1)) - 1) * 16 + \
            index("0123456789abcdef", substr(h, 2 * i + 2, 1)) - 1
        for (at = 0; at + 2 <= n && at + 2 + b[at + 1] <= n; at += 2 + b[at + 1]) {
            wpa = b[at] == 221 && b[at + 1] >= 4 && b[at + 2] == 0 && b[at + 3] == 80 && b[at + 4] == 242 &&
                b[at + 5] == 1
            if ((b[at] == 48 && tag != 48) || (wpa && tag == "")) { tag = b[at]; from = at + 2; len = b[at + 1] }
        }
        if (tag != "") {
            if (len > 64) len = 64
            printf "%d, %d bytes: %s\n", tag, len, substr(h, 2 * from + 1, 2 * len)
        }
    }'
}

# Each access point whose flags show WPA gets its element from one BSS request
# and the others none; the element is the supplicant's own.
scenario_wpa_elements() {
    station_reset
    run_wc wpa-elements scan
    [ "$RC" -eq 0 ] || problem "exit code $RC"
    echo "  wpa_cli bss 02:00:00:00:03:04 (WPA and RSN):"
    wpa_cli -i eth1 bss 02:00:00:00:03:04 | sed 's/^/  | /'
    wpa_cli -i eth1 scan_results | awk -F'\t' 'NR > 1 { print $1, ($4 ~ /\[(WPA|WPA2|RSN|OSEN)-/) ? "wpa" : "none" }' \
        >/tmp/sc/wpa-elements/kinds
    checked=0
    for bssid in $(sed -n 's/^BSS \([0-9a-f:]*\): .*/\1/p' "$LOG" | sort -u); do
        [ "$(grep -c "^BSS $bssid: " "$LOG")" -eq 1 ] || problem "$bssid asked more than once"
        grep -qx "$bssid wpa" /tmp/sc/wpa-elements/kinds || problem "$bssid asked without WPA flags"
        want=$(bss_element "$bssid")
        got=$(sed -n "s/^BSS $bssid: element \(.*\) $/\1/p" "$LOG")
        [ -n "$want" ] && [ "$got" = "$want" ] || problem "$bssid: the adapter's '$got', the supplicant's '$want'"
        checked=$((checked + 1))
    done
    [ "$checked" -ge 5 ] || problem "only $checked access points with a WPA element"
    expect_line "$LOG" "BSS 02:00:00:00:03:04: element 48, " "the mixed WPA/WPA2 network's element is not RSN"
    verdict wpa-elements "$checked access points, one BSS request each: $(sed -n 's/^BSS 02:00:00:00:03:00: //p' \
        "$LOG")"
}
# The access point on its own radio is switched off right after the first scan
# of a wifi-connect session that lists it: the next scan still lists it (the
# adapter keeps an access point that one scan missed), the one after does not.
# (A scan can miss a live access point too; then the first table to list it is
# the second one.)
first_table_with() { # SSID FILE: number of the first table that lists SSID
    awk -v ssid="$1" '/^scan [0-9]+ of / { n = $2 } index($0, ssid " ") == 1 && !k { k = n } END { print k + 0 }' "$2"
}
listed_in() { # SSID FILE TABLE
    awk -v ssid="$1" -v t="$3" '/^scan [0-9]+ of / { n = $2 } n == t && index($0, ssid " ") == 1 { f = 1 }
        END { exit !f }' "$2"
}
scenario_switched_off() {
    name=switched-off
    dir=/tmp/sc/$name
    rm -rf "$dir"
    mkdir -p "$dir"
    OUT=$dir/stdout
    ERR=$dir/stderr
    echo "--- $name: wifi-connect scan --repeat 4 --interval 4, tb-switch off after the first scan that lists it"
    t0=$(now_ms)
    (cd "$dir" && "$WC" scan --repeat 4 --interval 4 >"$OUT" 2>"$ERR") &
    pid=$!
    k=0
    if wait_for 250 grep -q '^tb-switch ' "$OUT"; then
        ap hostapd_cli -p /run/hostapd -i wlan2 disable >/dev/null
        k=$(first_table_with tb-switch "$OUT")
        echo "  tb-switch switched off at $(($(now_ms) - t0)) ms, after scan $k"
    fi
    wait "$pid"
    RC=$?
    MS=$(($(now_ms) - t0))
    show stdout "$OUT"
    show stderr "$ERR"
    [ "$RC" -eq 0 ] || problem "exit code $RC"
    if [ "$k" -lt 1 ] || [ "$k" -gt 2 ]; then
        problem "neither of the first two scans listed tb-switch"
    else
        listed_in tb-switch "$OUT" $((k + 1)) || problem "scan $((k + 1)), the first after switching off, lost tb-switch"
        ! listed_in tb-switch "$OUT" $((k + 2)) || problem "scan $((k + 2)) still lists tb-switch"
    fi
    ap hostapd_cli -p /run/hostapd -i wlan2 enable >/dev/null
    verdict $name "switched off after scan $k: listed in scan $((k + 1)), gone in scan $((k + 2)) ($MS ms)"
}

# A crowd on the air: the street and 72 more, names of 32 bytes among them.
AP_CONFS_CROWD="street/hostapd-crowd.conf"
crowd_up() {
    ap ip link set wlan10 address 02:00:00:00:0c:00
    start_aps $AP_CONFS_CROWD
    if wait_for 300 crowd_seen; then
        echo "TESTBED the crowd on the air: $(grep -c '^02:00:00:00:0c:' /tmp/crowd-table) of 72 in the supplicant's table, $(wpa_cli -i eth1 scan_results | grep -c '^02:00:00:00:0c:') in its scan results"
    else
        echo "TESTBED a scan does not see the whole crowd: $(grep -c '^02:00:00:00:0c:' /tmp/crowd-table 2>/dev/null) of 72"
        sed 's/^/  | /' /tmp/hostapd-crowd.out 2>/dev/null | tail -n 5
    fi
}
crowd_seen() {
    [ "$(wpa_cli -i eth1 scan)" = OK ] || return 1
    usleep 3000000
    table_lines /tmp/crowd-table
    [ "$(grep -c '^02:00:00:00:0c:' /tmp/crowd-table)" -ge 72 ]
}
crowd_down() {
    pid=$(cat /run/hostapd-crowd.pid 2>/dev/null)
    [ -z "$pid" ] || kill "$pid" 2>/dev/null
    usleep 500000
    station_reset
}

# Every entry of the supplicant's table listed by scan and scan --json, with
# its exact bytes; the adapter's log tells the pages it took.
scenario_crowd() {
    table_before
    run_wc crowd-json scan --json
    json_rc=$RC
    json=$OUT
    table_reply /tmp/sc/crowd-json/reply
    run_wc crowd-table scan
    table_rc=$RC
    table=$OUT
    [ "$json_rc" -eq 0 ] || problem "scan --json: exit code $json_rc"
    [ "$table_rc" -eq 0 ] || problem "scan: exit code $table_rc"
    entries=$(($(wc -l </tmp/sc/crowd-json/reply) - 1))
    [ "$entries" -ge 100 ] || problem "only $entries entries in the supplicant's table"
    out=$(awk -v what=listing -f /etc/testbed/street.awk "$STREET" /tmp/sc/crowd-json/reply "$json" "$table")
    echo "$out" | sed 's/^/  /'
    echo "$out" | grep '^problem' | sed 's/^problem //' >/tmp/sc/crowd-problems
    while read -r p; do problem "$p"; done </tmp/sc/crowd-problems
    echo "  wpa_cli scan_results holds $(wpa_cli -i eth1 scan_results | grep -c '^..:') lines"
    grep -h "BSS RANGE:" "$LOG" 2>/dev/null | tail -n 2 | sed 's/^/  log: /'
    verdict crowd-scan "$(echo "$out" | sed -n 's/^summary //p')"
}
