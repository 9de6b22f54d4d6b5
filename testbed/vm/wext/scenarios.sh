# The scenarios of the Wireless Extensions' road: open, WEP, ad hoc and hidden
# networks, names that are not ASCII, wrong keys, time bounds, the console on
# the real driver. Sourced by test.sh, with the harness.

# The association that got no lease is left, as after any failed join.
check_left() {
    ! is_associated || problem "still associated with $(associated_bssid)"
    ! grep -q 'the leave did not finish' "$ERR" || problem "$(grep 'the leave did not finish' "$ERR")"
}
scenario_no_dhcp() {
    scenario_fails no-dhcp --then check_left --code 1 --reason "DHCP" --within 20000 -- join tb-nodhcp
}
# A name in Cyrillic, joined by its bytes, shown escaped on the terminal; the
# driver must hold exactly those bytes.
scenario_cyrillic() {
    scenario_join cyrillic --then check_cyrillic_essid --net 9 --ssid "$CYRILLIC_SSID" --shown "$CYRILLIC_SHOWN"
}
check_cyrillic_essid() {
    got=$(essid_hex)
    [ "$got" = "$CYRILLIC_HEX" ] || problem "the driver's ESSID is $got"
}

# A 32-byte UTF-8 name (CJK and emoji) joined with --json: the name exact in
# JSON, its bytes exact in the driver.
scenario_utf8_32() {
    run_wc utf8-32-bytes join "$UTF8_32_SSID" --json
    [ "$RC" -eq 0 ] || problem "exit code $RC: $(tail -n 1 "$ERR")"
    expect_line "$OUT" "{\"ssid\":$UTF8_32_JSON,\"ssid_hex\":\"$UTF8_32_HEX\"," "the JSON does not carry the exact name"
    expect_line "$OUT" "\"gateway\":\"198.18.10.1\"" "no gateway 198.18.10.1 in the JSON"
    address=$(sed -n 's/.*"address":"\(198\.18\.10\.[0-9]*\)".*/\1/p' "$OUT")
    [ -n "$address" ] || problem "no address in 198.18.10.0/24"
    got=$(essid_hex)
    [ "$got" = "$UTF8_32_HEX" ] || problem "the driver's ESSID is $got"
    [ -z "$address" ] || ping_gateway 198.18.10.1 || problem "198.18.10.1 does not answer a ping"
    explain_association
    verdict utf8-32-bytes "$address in $MS ms, ESSID $got"
}

# A shared-key-only network with the right key, with and without --shared:
# without it the driver may take either algorithm, and says so.
scenario_shared() { # NAME SUMMARY ARGS...
    shared_name=$1
    shared_summary=$2
    shift 2
    # Under emulation a shared-key join at times associates only after the
    # adapter's restarts (seen: after 12 s).
    scenario_join "$shared_name" --bound 30 --then "check_shared_summary $shared_summary" \
        --net 7 --ssid tb-shared --key "$KEY_SHARED" -- --wep-key-file /tmp/keys/shared "$@"
}
check_shared_summary() { # SUMMARY
    grep -q "^joined \"tb-shared\" (02:00:00:00:00:06), $1, in" "$OUT" || problem "the summary does not say $1"
}

scenario_wrong_key() {
    # The join before was with tb-wep40 too: the station leaves it and comes
    # back within a few milliseconds, which polling the driver may miss; the
    # kernel's own events tell it.
    iw event -t >/tmp/sc/wrong-key-events 2>&1 &
    events=$!
    usleep 300000
    run_wc wrong-key join tb-wep40 --wep-key-file /tmp/keys/wrong
    kill "$events"
    wait "$events" 2>/dev/null
    show "kernel events" /tmp/sc/wrong-key-events
    [ "$RC" -ne 0 ] || problem "exit code 0 with a wrong key"
    [ "$RC" -ne 2 ] || problem "exit code 2 (usage)"
    # Open-system authentication lets the station in whatever its key.
    grep -q '\] associated$' "$ERR" || problem "wifi-connect did not report the association"
    if [ -z "$ASSOC_MS" ]; then
        grep -q 'eth1.*connected to 02:00:00:00:00:01' /tmp/sc/wrong-key-events ||
            problem "the driver never reported an association"
        ASSOC_MS="a time the polling missed (the kernel's event)"
    fi
    reason=$(grep '^wifi-connect: ' "$ERR" | tail -n 1)
    case "$reason" in
    *DHCP*) ;;
    *) problem "the reason does not name the DHCP step: '$reason'" ;;
    esac
    [ -z "$(eth1_address)" ] || problem "eth1 holds $(eth1_address)"
    check_no_key wr0ng
    verdict wrong-key "associated at $ASSOC_MS ms, exit code $RC after $MS ms: ${reason#wifi-connect: }"
}

# scenario_shared_wrong_key NAME [--wext]: on the Wireless Extensions' road
# timed out at 16 s after the faithful adapter's restarts 5 s apart; on the
# default road the supplicant's verdict may come first (exit code 1).
scenario_shared_wrong_key() {
    sw_name=$1
    shift
    run_wc "$sw_name" join tb-shared --shared --wep-key-file /tmp/keys/wrong --timeout 16 "$@"
    if [ "${1:-}" != --wext ]; then
        case $RC in
        1 | 3) ;;
        *) problem "exit code $RC, 1 or 3 expected" ;;
        esac
        [ "$MS" -lt 18000 ] || problem "ended after $MS ms, the time bound was 16 s"
        ! is_associated || problem "associated with $(associated_bssid)"
        [ "$(own_blocks)" -eq 0 ] || problem "a block of ours stays with the supplicant"
        check_no_key wr0ng
        verdict "$sw_name" "exit code $RC after $MS ms: $(grep '^wifi-connect: ' "$ERR" | tail -n 1)"
        return
    fi
    [ "$RC" -eq 3 ] || problem "exit code $RC, 3 expected"
    [ "$MS" -ge 16000 ] && [ "$MS" -lt 18000 ] || problem "ended after $MS ms, the time bound was 16 s"
    grep -q '^wifi-connect: timed out after' "$ERR" || problem "no 'timed out' line"
    restarts=$(grep -c 'association not yet up: restarting' "$ERR")
    [ "$restarts" -ge 2 ] || problem "$restarts restarts shown on stderr, 2 or more expected"
    # Each restart in the log comes 5 s after the attempt it replaces (whole seconds and
    # half-second polls: 5, or more on a busy machine).
    gaps=$(sed -n 's/.*GET_SECONDS = \([0-9]*\)\. startAuth = \([0-9]*\) Repeat auth.*/\1 \2/p' "$LOG" |
        awk '{ printf "%s%d", (NR > 1 ? "," : ""), $1 - $2 }')
    [ -n "$gaps" ] || problem "no 'Repeat auth' line in the log"
    for g in $(echo "$gaps" | tr , ' '); do
        [ "$g" -ge 5 ] && [ "$g" -le 7 ] || problem "a restart came $g s after its attempt"
    done
    ! is_associated || problem "associated with $(associated_bssid)"
    check_no_key wr0ng
    verdict "$sw_name" "exit code $RC after $MS ms, restarts after ${gaps} s"
}

# --timeout holds against a supplicant that is stopped (not dead) and against a
# DHCP step that starts near the bound. The tool's own figure ("timed out after
# N s") may pass the bound by SLACK-MS (600 unless given); the whole run adds
# the start and end of a process under emulation.
check_bound() { # WHAT BOUND-MS [SLACK-MS, by the tool's clock]
    tool=$(sed -n 's/^wifi-connect: timed out after \([0-9.]*\) s: .*/\1/p' "$ERR" | awk '{ printf "%d", $1 * 1000 }')
    [ "$RC" -eq 3 ] || problem "$1: exit code $RC, 3 expected"
    [ -n "$tool" ] && [ "$tool" -le $(($2 + ${3:-600})) ] || problem "$1: the tool says it timed out after ${tool:-?} ms"
    [ "$MS" -le $(($2 + 2000)) ] || problem "$1: ended after $MS ms"
    bounds="$bounds, $1 in ${tool:-?} ms (the process $MS ms)"
}
scenario_timeouts() {
    bounds=""
    pid=$(cat /run/wpa_supplicant.pid)
    kill -STOP "$pid"
    run_wc timeout-scan scan --timeout 2
    check_bound "scan --timeout 2" 2000
    run_wc timeout-join join tb-open --timeout 3
    check_bound "join --timeout 3" 3000
    kill -CONT "$pid"
    # The supplicant works off the scans it was asked for meanwhile.
    wait_for 100 sh -c '[ "$(wpa_cli -i eth1 scan)" = OK ]' || problem "the supplicant stays busy after it was stopped"
    # A hidden network that is not there: the supplicant's block for it
    # (scan_ssid 1) never finds it, and the bound ends the join; what is left
    # is the tenths the tool prints.
    run_wc timeout-hidden join tb-nowhere --hidden --timeout 4
    check_bound "hidden join --timeout 4" 4000 300
    expect_reason 'the supplicant does not find it' "hidden join --timeout 4: no word of the supplicant not finding it"
    verdict timeouts "stopped supplicant, and a hidden network not there: ${bounds#, }"
}
scenario_probe() {
    station_reset
    dir=/tmp/sc/console-probe
    mkdir -p "$dir"
    echo "--- console-probe: wext-probe eth1 tb-wep40"
    t0=$(now_ms)
    (cd "$dir" && "$PROBE" eth1 tb-wep40 /tmp/keys/wep40 >"$dir/stdout" 2>"$dir/stderr")
    RC=$?
    MS=$(($(now_ms) - t0))
    show stdout "$dir/stdout"
    show stderr "$dir/stderr"
    [ "$RC" -eq 0 ] || problem "exit code $RC"
    expect_line "$dir/stdout" "eth1 is an wireless interface" "no 'eth1 is an wireless interface'"
    for c in "ok setwepkey (5-byte key, result 0)" "ok setssid (result 0)" "ok isAssociated once associated" \
        "ok disassociate" "ok isAssociated after disassociate" "ok still not associated 2 s later"; do
        expect_line "$dir/stdout" "probe: $c" "no 'probe: $c'"
    done
    verdict console-probe "$(sed -n 's/^probe: ok isAssociated once associated (\(.*\))/associated: \1/p' \
        "$dir/stdout"), $MS ms"
}

# --- The Wireless Extensions' road (--wext): the faithful adapter joins open
# and WEP networks beside the supplicant, which must have been told to
# disconnect and hold no enabled block. The tool checks that and does not do
# it: these scenarios establish it in the open (wext_begin) and afterwards
# enable again the blocks that were enabled and tell the supplicant to
# reconnect (wext_end).
wext_begin() {
    WEXT_ENABLED=$(wpa_cli -i eth1 list_networks | awk -F'\t' 'NR > 1 && $4 !~ /\[DISABLED\]/ { print $1 }' | tr '\n' ' ')
    wpa_cli -i eth1 disconnect >/dev/null
    wpa_cli -i eth1 disable_network all >/dev/null
    WEXT_ROAD=1
    echo "TESTBED the Wireless Extensions' road: the supplicant told to disconnect, its blocks disabled (enabled before: ${WEXT_ENABLED:-none})"
}
wext_end() {
    WEXT_ROAD=0
    for id in $WEXT_ENABLED; do wpa_cli -i eth1 enable_network "$id" >/dev/null; done
    wpa_cli -i eth1 reconnect >/dev/null
    echo "TESTBED the Wireless Extensions' road ends: blocks ${WEXT_ENABLED:-none} enabled again, the supplicant told to reconnect"
}

# --wext while the precondition does not hold is refused, in one line that
# names the commands still needed, and nothing changes: with a block of the
# system's enabled and the supplicant free to connect (both commands), told to
# disconnect but the block still enabled (disable_network all), the block
# disabled but the supplicant free (disconnect).
scenario_wext_refused() {
    station_reset
    add_system_block
    refused=""
    for step in free disconnected disabled; do
        case $step in
        free) wants="disconnect disable_network" ;;
        disconnected) wpa_cli -i eth1 disconnect >/dev/null && wants=disable_network ;;
        disabled)
            wpa_cli -i eth1 disable_network all >/dev/null
            wpa_cli -i eth1 reconnect >/dev/null
            wants=disconnect
            ;;
        esac
        state0=$(wpa_cli -i eth1 status | sed -n 's/^wpa_state=//p')
        run_wc --no-watch "wext-refused-$step" join tb-wep40 --wep-key-file /tmp/keys/wep40 --wext
        [ "$RC" -eq 1 ] || problem "$step: exit code $RC, 1 expected"
        [ "$(wc -l <"$ERR")" -eq 1 ] || problem "$step: $(wc -l <"$ERR") lines on stderr, one expected"
        for w in $wants; do
            c="wpa_cli -i eth1 $w"
            [ "$w" = disconnect ] || c="$c all"
            grep -qF -- "$c" "$ERR" || problem "$step: the line does not name '$c'"
        done
        [ ! -s "$OUT" ] || problem "$step: it printed on stdout"
        [ "$step" = disabled ] || check_system_block "$step"
        [ "$(own_blocks)" -eq 0 ] || problem "$step: a block of ours was added"
        [ "$step" != free ] || [ "$(wpa_cli -i eth1 status | sed -n 's/^wpa_state=//p')" != DISCONNECTED ] ||
            problem "$step: the supplicant was told to disconnect (it was $state0)"
        refused="$refused; $step ($state0): $(cat "$ERR")"
    done
    wpa_cli -i eth1 remove_network "$sys" >/dev/null
    check_no_key "$KEY_WEP40"
    station_reset
    verdict wext-refused "exit code 1 each time${refused#;}"
}

# leave --wext after a WEP join on that road: not associated, the ESSID cleared,
# the key off, no address.
scenario_wext_leave() {
    run_wc wext-leave-join join tb-wep40 --wep-key-file /tmp/keys/wep40 --wext
    [ "$RC" -eq 0 ] || problem "the join: exit code $RC: $(tail -n 1 "$ERR")"
    run_wc --no-watch wext-leave leave --wext
    [ "$RC" -eq 0 ] || problem "exit code $RC: $(tail -n 1 "$ERR")"
    expect_line "$OUT" 'left "tb-wep40" (02:00:00:00:00:01)' "no 'left \"tb-wep40\"' line"
    wait_for 30 not_associated || problem "still associated with $(associated_bssid)"
    essid=$(iwgetid -r eth1 2>/dev/null)
    [ -z "$essid" ] || problem "the driver's ESSID is still '$essid'"
    iwconfig eth1 2>/dev/null | grep -q 'Encryption key:off' || problem "the key is not off: $(iwconfig eth1 2>/dev/null | grep -o 'Encryption key:[^ ]*')"
    [ -z "$(eth1_address)" ] || problem "eth1 still holds $(eth1_address)"
    verdict wext-leave "left: not associated, no ESSID, the key off, no address"
}
