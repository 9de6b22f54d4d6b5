# Mode "test": each scenario runs wifi-connect (or the console probe) as a user
# would and checks what the user sees on its output, in its log and on the
# station. One "RESULT name PASS|FAIL detail" line per scenario. The scenarios
# follow one another on one station, as on a device in one street: nothing is
# reset between the joins. Sourced by /init.

WC=/usr/bin/wifi-connect
PROBE=/usr/bin/wext-probe
SCENARIOS=/etc/testbed/scenarios.list
. /etc/testbed/soak-lib.sh
. /etc/testbed/device.sh

mkdir -p /tmp/keys /tmp/sc
umask 077
printf '%s\n' "$KEY_WEP40" >/tmp/keys/wep40
printf '%s\n' "$KEY_WEP104" >/tmp/keys/wep104
printf '%s\n' "$KEY_WEP104_HEX" >/tmp/keys/wep104hex
printf '%s\n' "$KEY_SHARED" >/tmp/keys/shared
printf '%s\n' 'wr0ng' >/tmp/keys/wrong
printf '%s\n' "$KEY_WPA2" >/tmp/keys/wpa2
printf '%s\n' "$KEY_WPA2_HEX" >/tmp/keys/wpa2hex
printf '%s\n' 'Corner shop 43!' >/tmp/keys/wpa2wrong
printf '%s\n' "$KEY_SAE" >/tmp/keys/sae
printf '%s\n' 'Quiet street 8' >/tmp/keys/saewrong
umask 022

# Runs the registry's commands in its order (its format: scenarios.list).
run_scenarios() { # REGISTRY
    while IFS= read -r sc_line <&3; do
        case $sc_line in '' | '#'*) continue ;; esac
        sc_command=$(printf '%s\n' "$sc_line" | cut -d'|' -f3 | sed 's/^ *//; s/ *$//')
        case $sc_command in - | '^') continue ;; esac
        eval "$sc_command"
    done 3<"$1"
}

# Whether the registry quarantines the result NAME.
quarantined() { # NAME
    awk -F'|' -v name="$1" '{ gsub(/ /, "", $1); gsub(/ /, "", $2) }
        $1 == name && ("," $2 ",") ~ /,quarantined,/ { found = 1 } END { exit !found }' "$SCENARIOS"
}

# run_wc [--stdin FILE] NAME ARGS...: runs wifi-connect from its own folder
# /tmp/sc/NAME, its log there too (--log-dir), its standard input FILE
# (/dev/null unless given). Sets RC, MS (milliseconds), OUT, ERR and LOG (its data/log.txt).
run_wc() {
    stdin=/dev/null
    [ "$1" != --stdin ] || { stdin=$2; shift 2; }
    name=$1
    shift
    dir=/tmp/sc/$name
    rm -rf "$dir"
    mkdir -p "$dir"
    OUT=$dir/stdout
    ERR=$dir/stderr
    LOG=$dir/data/log.txt
    echo "--- $name: wifi-connect $*"
    SUPPLICANT_MARK=$(wc -c </tmp/wpa_supplicant.log)
    t0=$(now_ms)
    watcher=""
    if [ "${WATCH:-1}" = 1 ]; then
        watch_association "$t0" "$dir/associated" &
        watcher=$!
    fi
    (cd "$dir" && "$WC" --log-dir "$dir" "$@" <"$stdin" >"$OUT" 2>"$ERR")
    RC=$?
    MS=$(($(now_ms) - t0))
    if [ -n "$watcher" ]; then
        kill "$watcher" 2>/dev/null
        wait "$watcher" 2>/dev/null
    fi
    ASSOC_MS=$(cat "$dir/associated" 2>/dev/null)
    show stdout "$OUT"
    show stderr "$ERR"
    echo "  exit code $RC after $MS ms${ASSOC_MS:+, the driver reported the association at $ASSOC_MS ms}"
}

# Writes when eth1 first reports an access point (or cell) in ms after START:
# the station may still be with the network of the join before, so that one
# counts only once the station has left it.
watch_association() { # START FILE
    before=$(associated_bssid)
    while :; do
        now=$(associated_bssid)
        case "$now" in
        "" | 00:00:00:00:00:00) before="" ;;
        "$before") ;;
        *) break ;;
        esac
        usleep 50000
    done
    echo "$(($(now_ms) - $1))" >"$2"
}

# Shows, on failure, what the supplicant logged since the run started (its scans left out).
explain_supplicant() {
    [ -n "$problems" ] || return 0
    echo "  the supplicant's log since the run:"
    tail -c +$((SUPPLICANT_MARK + 1)) /tmp/wpa_supplicant.log | grep -vE 'CTRL-EVENT-(BSS-|SCAN-STARTED|SCAN-RESULTS)' |
        tail -n 40 | sed 's/^/  | /'
    [ -f "$LOG" ] && echo "  the end of wifi-connect's log:" && tail -n 25 "$LOG" | sed 's/^/  | /'
    return 0
}

# Collects the reasons why a scenario failed.
problems=""
problem() { problems="${problems:+$problems; }$*"; }
expect_line() { # FILE TEXT WHAT: TEXT must stand in FILE
    grep -qF -- "$2" "$1" 2>/dev/null || problem "$3"
}
verdict() { # NAME DETAIL
    if quarantined "$1"; then
        # Printed as seen; it does not decide the run (the registry says why).
        echo "INFO quarantined $1 $([ -z "$problems" ] && echo "PASS $2" || echo "FAIL $problems")"
    elif [ -z "$problems" ]; then
        result "$1" PASS "$2"
    else
        result "$1" FAIL "$problems"
    fi
    problems=""
}

# No WEP key may reach the program's output or its log.
check_no_key() { # KEY
    for f in "$OUT" "$ERR" "$LOG"; do
        if [ -f "$f" ] && grep -qF -- "$1" "$f"; then problem "the WEP key shows in $(basename "$f")"; fi
    done
}

# The station's network name, as bytes in hex.
essid_hex() { iwgetid -r eth1 2>/dev/null | tr -d '\n' | hexdump -v -e '/1 "%02x"'; }

# The gateway answers a ping over the simulated air (a few tries: the first
# packet may wait for the neighbour's address).
ping_gateway() { # ADDRESS
    for try in 1 2 3; do
        ping -c 1 -W 2 "$1" >/dev/null 2>&1 && return 0
    done
    return 1
}

# Says, on failure, whether the association was late or never came.
explain_association() {
    [ -n "$problems" ] || return 0
    if [ -n "$ASSOC_MS" ]; then
        problem "the driver reported the association at $ASSOC_MS ms"
    elif wait_for 150 is_associated; then
        problem "the driver reported the association only after wifi-connect ended, at $(($(now_ms) - t0)) ms"
    else
        problem "no association within $(($(now_ms) - t0)) ms"
    fi
}

# scenario_join [--stdin FILE] NAME NET SHOWN-SSID KEY ARGS...: a join that
# must end with the lease of subnet 198.18.NET.0/24 applied and printed, and
# its gateway answering.
scenario_join() {
    join_stdin=/dev/null
    [ "$1" != --stdin ] || { join_stdin=$2; shift 2; }
    name=$1
    net=$2
    shown=$3
    key=$4
    shift 4
    # Bounded below the default, so that a join that cannot work ends sooner.
    run_wc --stdin "$join_stdin" "$name" join "$@" --timeout "${JOIN_TIMEOUT:-15}"
    [ "$RC" -eq 0 ] || problem "exit code $RC: $(tail -n 1 "$ERR")"
    expect_line "$OUT" "joined \"$shown\"" "no 'joined \"$shown\"' line"
    address=$(sed -n 's/^  address  *\(198\.18\.'"$net"'\.[0-9]*\)\/24$/\1/p' "$OUT")
    [ -n "$address" ] || problem "no address in 198.18.$net.0/24 printed"
    expect_line "$OUT" "  netmask      255.255.255.0" "netmask not 255.255.255.0"
    expect_line "$OUT" "  broadcast    198.18.$net.255" "broadcast not 198.18.$net.255"
    expect_line "$OUT" "  gateway      198.18.$net.1" "gateway not 198.18.$net.1"
    expect_line "$OUT" "  dns          198.18.$net.53" "dns not 198.18.$net.53"
    expect_line "$OUT" "  dhcp server  198.18.$net.1" "dhcp server not 198.18.$net.1"
    if [ -n "$address" ] && ! ip -4 addr show dev eth1 | grep -qF "inet $address/24"; then
        problem "eth1 does not hold $address"
    fi
    pinged=""
    if [ -n "$address" ]; then
        if ping_gateway "198.18.$net.1"; then pinged=", gateway answers"; else problem "198.18.$net.1 does not answer a ping"; fi
    fi
    expect_line "$LOG" "connectResult: 0" "no 'connectResult: 0' in the log"
    [ -n "$key" ] && check_no_key "$key"
    [ -z "${AFTER_JOIN:-}" ] || "$AFTER_JOIN"
    explain_association
    verdict "$name" "$address in $MS ms$pinged, associated at $ASSOC_MS ms ($(associated_bssid))"
}

# scenario_fails NAME CODE REASON MAX-MS ARGS...: wifi-connect must end with
# exit code CODE within MAX-MS, its closing line holding REASON.
scenario_fails() {
    name=$1
    code=$2
    reason=$3
    max=$4
    shift 4
    run_wc "$name" "$@"
    [ "$RC" -eq "$code" ] || problem "exit code $RC, $code expected"
    [ "$MS" -le "$max" ] || problem "ended after $MS ms, at most $max expected"
    last=$(grep '^wifi-connect: ' "$ERR" | tail -n 1)
    case "$last" in
    *"$reason"*) ;;
    *) problem "the reason does not say '$reason': '$last'" ;;
    esac
    [ -z "${AFTER_FAIL:-}" ] || "$AFTER_FAIL"
    verdict "$name" "exit code $RC after $MS ms: ${last#wifi-connect: }"
}

# --- The street as a scan shows it.

# The supplicant's own reply to the scan that wifi-connect just made: nothing
# scans in between.
reply_after() { wpa_cli -i eth1 scan_results >"$1"; }

scenario_neighbourhood() {
    run_wc street-json scan --json
    json_rc=$RC
    json=$OUT
    reply_after /tmp/sc/street-json/reply
    run_wc street-table scan
    table_rc=$RC
    table=$OUT
    reply_after /tmp/sc/street-table/reply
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
    for kind in WPA2-PSK WPA3-SAE WPA2-EAP WPA/WPA2-PSK WPA2-PSK/WPA3-SAE OWE open/OWE WEP "open, ad hoc"; do
        echo "$out" | grep -q "^summary.*kinds:.*$kind" || problem "no network labelled $kind was checked"
    done
    verdict street-labels "$(echo "$out" | sed -n 's/^summary //p')"
}

# --- Joins.

# The association that got no lease is left, as after any failed join.
check_left() {
    ! is_associated || problem "still associated with $(associated_bssid)"
    ! grep -q 'the leave did not finish' "$ERR" || problem "$(grep 'the leave did not finish' "$ERR")"
}
scenario_no_dhcp() {
    AFTER_FAIL=check_left
    scenario_fails no-dhcp 1 "DHCP" 20000 join tb-nodhcp
    AFTER_FAIL=""
}

# A network that this device cannot join is refused at once: one scan, no
# attempt to authenticate, a clear reason.
scenario_refused() { # NAME SSID BSSID LABEL ARGS...
    name=$1
    ssid=$2
    bssid=$3
    label=$4
    shift 4
    run_wc "$name" join "$ssid" "$@"
    [ "$RC" -eq 1 ] || problem "exit code $RC, 1 expected"
    [ "$MS" -le 5000 ] || problem "ended after $MS ms"
    ! grep -q 'authenticating' "$ERR" || problem "it tried to authenticate"
    [ "$(associated_bssid)" != "$bssid" ] || problem "the station is associated with $ssid"
    last=$(grep '^wifi-connect: ' "$ERR" | tail -n 1)
    case "$last" in
    *"\"$ssid\" is a $label network: this device joins only"*) ;;
    *) problem "no clear reason: '$last'" ;;
    esac
    check_no_key "$KEY_WPA2"
    verdict "$name" "exit code $RC after $MS ms: ${last#wifi-connect: }"
}

# A WPA join leaves the association to the supplicant: it must hold the
# network with the key management expected, and the summary say which kind;
# neither the passphrase nor the key (the pre-shared one, or the SAE
# password's bytes in hexadecimal) shows anywhere.
check_wpa2() {
    grep -q "^joined \"$WPA2_SSID\" ($WPA2_BSSID), ${WPA_SUMMARY:-wpa2-psk}, in" "$OUT" ||
        problem "the summary does not say ${WPA_SUMMARY:-wpa2-psk}"
    status=$(wpa_cli -i eth1 status)
    echo "$status" | grep -qx "ssid=$WPA2_SSID" || problem "the supplicant does not hold $WPA2_SSID"
    if [ -n "${WPA_KEY_MGMT:-}" ]; then
        echo "$status" | grep -qx "key_mgmt=$WPA_KEY_MGMT" ||
            problem "the supplicant's key management is $(echo "$status" | sed -n 's/^key_mgmt=//p'), not $WPA_KEY_MGMT"
    fi
    # iwgetid writes hexadecimal letters in upper case.
    with=$(associated_bssid | tr 'A-F' 'a-f')
    [ "$with" = "${WPA_ASSOCIATED:-$WPA2_BSSID}" ] || problem "the driver is with $with, not ${WPA_ASSOCIATED:-$WPA2_BSSID}"
    for f in "$OUT" "$ERR" "$LOG"; do
        ! grep -qiF -- "$KEY_WPA2_HEX" "$f" || problem "the pre-shared key shows in $(basename "$f")"
        for secret in "$KEY_WPA2" "$KEY_SAE"; do
            ! grep -qiF -- "$(printf %s "$secret" | hexdump -v -e '/1 "%02x"')" "$f" ||
                problem "a passphrase's bytes show in $(basename "$f")"
        done
    done
    explain_supplicant
}
scenario_wpa2() { # [--stdin FILE] NAME NET SSID BSSID KEY ARGS...
    wpa2_stdin=/dev/null
    [ "$1" != --stdin ] || { wpa2_stdin=$2; shift 2; }
    wpa2_name=$1
    wpa2_net=$2
    WPA2_SSID=$3
    WPA2_BSSID=$4
    wpa2_key=$5
    shift 5
    AFTER_JOIN=check_wpa2
    scenario_join --stdin "$wpa2_stdin" "$wpa2_name" "$wpa2_net" "$WPA2_SSID" "$wpa2_key" "$WPA2_SSID" "$@"
    AFTER_JOIN=""
}
# scenario_wpa [--stdin FILE] NAME NET SSID BSSID KEY SUMMARY KEY-MGMT ARGS...:
# a join through the supplicant whose summary says SUMMARY and whose key
# management is KEY-MGMT.
scenario_wpa() {
    wpa_stdin=/dev/null
    [ "$1" != --stdin ] || { wpa_stdin=$2; shift 2; }
    WPA_SUMMARY=$6
    WPA_KEY_MGMT=$7
    wpa_args="$1 $2 $3 $4"
    wpa_key=$5
    shift 7
    # shellcheck disable=SC2086
    scenario_wpa2 --stdin "$wpa_stdin" $wpa_args "$wpa_key" "$@"
    WPA_SUMMARY=""
    WPA_KEY_MGMT=""
}
# scenario_owe NAME NET SSID BSSID [ASSOCIATED-BSSID]: joined without a secret,
# through the network's OWE side (another BSSID for an OWE pair's open side).
scenario_owe() {
    WPA_ASSOCIATED=${5:-}
    scenario_wpa "$1" "$2" "$3" "$4" "" owe OWE
    WPA_ASSOCIATED=""
}

# scenario_wrong_secret NAME SSID KEY-FILE WRONG-TEXT NET REASON: a passphrase
# the access point does not take: exit code 1 with a clear reason, within
# seconds of the supplicant's verdict, not at the time-out.
scenario_wrong_secret() {
    rm -f /tmp/sc/verdict-ms
    logged=$(wc -c </tmp/wpa_supplicant.log)
    t_start=$(now_ms)
    (
        while :; do
            if tail -c +$((logged + 1)) /tmp/wpa_supplicant.log |
                grep -qE 'TEMP-DISABLED|pre-shared key may be incorrect'; then
                echo "$(($(now_ms) - t_start))" >/tmp/sc/verdict-ms
                break
            fi
            usleep 50000
        done
    ) &
    seer=$!
    run_wc "$1" join "$2" --psk-file "$3" --timeout 60
    kill "$seer" 2>/dev/null
    wait "$seer" 2>/dev/null
    verdict_ms=$(cat /tmp/sc/verdict-ms 2>/dev/null)
    # The watcher looks every 50 ms: a tool that ended on the verdict's own
    # event can be gone before its next look. Then the verdict came at the end.
    if [ -z "$verdict_ms" ] && tail -c +$((logged + 1)) /tmp/wpa_supplicant.log |
        grep -qE 'TEMP-DISABLED|pre-shared key may be incorrect'; then
        verdict_ms=$MS
    fi
    echo "  the supplicant's log showed its verdict at ${verdict_ms:-?} ms"
    [ "$RC" -eq 1 ] || problem "exit code $RC, 1 expected"
    last=$(grep '^wifi-connect: ' "$ERR" | tail -n 1)
    case "$last" in
    *"\"$2\" $6"*) ;;
    *) problem "no clear reason: '$last'" ;;
    esac
    if [ -z "$verdict_ms" ]; then
        problem "the supplicant's log shows no verdict on the secret"
    elif [ $((MS - verdict_ms)) -gt 3000 ]; then
        problem "ended $((MS - verdict_ms)) ms after the supplicant's verdict"
    fi
    ! wpa_cli -i eth1 list_networks | grep -q "$2" || problem "the network block stays with the supplicant"
    # No lease from it. The address of the join before stays, as after any failed authentication.
    case "$(eth1_address)" in
    198.18.$5.*) problem "eth1 holds $(eth1_address) of $2" ;;
    esac
    check_no_key "$4"
    explain_supplicant
    verdict "$1" "exit code $RC after $MS ms, the supplicant's verdict at ${verdict_ms:-?} ms: ${last#wifi-connect: }"
}
scenario_wpa2_wrong() {
    scenario_wrong_secret wpa2-wrong-key tb-wpa2 /tmp/keys/wpa2wrong 'Corner shop 43!' 12 \
        'did not take the key (is the passphrase right?)'
}

# --- The WPA road under faults.

check_nothing_left() { # WHEN
    left=$(own_blocks)
    [ "$left" -eq 0 ] || problem "$left block(s) of ours left with the supplicant $1"
}
check_no_blame() { # the closing line must not blame the passphrase
    ! grep '^wifi-connect: ' "$ERR" | grep -q passphrase || problem "the passphrase is blamed: '$(tail -n 1 "$ERR")'"
}

# A WPA2 network whose access point goes off the air after the scan (the
# passphrase, read from a pipe, comes only once it is off): the join fails
# saying the network could not be reached, not that the passphrase is wrong.
scenario_wpa2_off_air() {
    name=wpa2-off-air
    fifo=/tmp/sc/off-air-passphrase
    rm -f "$fifo" /tmp/sc/off-air-ms
    mkfifo -m 600 "$fifo"
    (
        if wait_for 300 grep -q 'chose "tb-offair"' "/tmp/sc/$name/stderr"; then
            ap hostapd_cli -p /run/hostapd -i wlan2 disable >/dev/null
            echo "$(now_ms)" >/tmp/sc/off-air-ms
        fi
        printf '%s\n' "$KEY_WPA2" >"$fifo"
    ) &
    feeder=$!
    run_wc "$name" join tb-offair --psk-file "$fifo" --timeout 40
    kill "$feeder" 2>/dev/null
    wait "$feeder" 2>/dev/null
    ap hostapd_cli -p /run/hostapd -i wlan2 enable >/dev/null
    [ -s /tmp/sc/off-air-ms ] || problem "the scan did not choose tb-offair"
    [ "$RC" -eq 1 ] || problem "exit code $RC, 1 expected"
    last=$(grep '^wifi-connect: ' "$ERR" | tail -n 1)
    case "$last" in
    *'"tb-offair" could not be reached'*) ;;
    *) problem "the reason does not say it could not be reached: '$last'" ;;
    esac
    check_no_blame
    check_nothing_left "after it"
    verdict "$name" "exit code $RC after $MS ms: ${last#wifi-connect: }"
}

# A block as the system would configure it: for tb-open, enabled; its id in $sys.
add_system_block() {
    sys=$(wpa_cli -i eth1 add_network)
    wpa_cli -i eth1 set_network "$sys" ssid '"tb-open"' >/dev/null
    wpa_cli -i eth1 set_network "$sys" key_mgmt NONE >/dev/null
    wpa_cli -i eth1 set_network "$sys" id_str '"system"' >/dev/null
    wpa_cli -i eth1 enable_network "$sys" >/dev/null
}
check_system_block() { # WHEN
    [ "$(wpa_cli -i eth1 get_network "$sys" id_str)" = '"system"' ] || problem "$1: the system's block is gone"
    [ "$(wpa_cli -i eth1 get_network "$sys" disabled)" = 0 ] || problem "$1: the system's block is disabled"
}

# A block that "the system" configured and enabled (for tb-open, in range)
# stays, enabled, through a WPA2 join elsewhere (during which the supplicant
# stays with the join's network, also after a scan), a wrong passphrase and
# a time-out.
scenario_wpa2_system_block() {
    scenario=wpa2-system-block  # run_wc sets $name
    station_reset
    add_system_block
    after=""
    for step in joined wrong-passphrase timed-out; do
        case $step in
        joined) run_wc "$scenario-$step" join tb-wpa2 --psk-file /tmp/keys/wpa2 ; want=0 ;;
        wrong-passphrase) run_wc "$scenario-$step" join tb-wpa2 --psk-file /tmp/keys/wpa2wrong --timeout 30 ; want=1 ;;
        # Before the supplicant's verdict on the key (about 4 s after the selection).
        timed-out) run_wc "$scenario-$step" join tb-wpa2 --psk-file /tmp/keys/wpa2wrong --timeout 3.5 ; want=3 ;;
        esac
        [ "$RC" -eq "$want" ] || problem "$step: exit code $RC, $want expected"
        if [ "$step" = joined ]; then
            wpa_cli -i eth1 scan >/dev/null
            sleep 2
            wpa_cli -i eth1 status | grep -qx 'ssid=tb-wpa2' || problem "after a scan the supplicant left tb-wpa2 for $(wpa_cli -i eth1 status | sed -n 's/^ssid=//p')"
        else
            grep -q 'authenticating' "$ERR" || problem "$step: the join never started"
            check_nothing_left "after $step"
        fi
        check_system_block "$step"
        after="$after, $step (exit code $RC)"
    done
    wpa_cli -i eth1 remove_network "$sys" >/dev/null
    station_reset
    verdict "$scenario" "the system's block still there and enabled after${after#,}"
}

# Twenty other blocks with 32-byte Cyrillic names make the list longer than a
# reply: a wrong passphrase is still seen as such, our block still goes, and
# the twenty are enabled again.
scenario_wpa2_twenty_blocks() {
    name=wpa2-twenty-blocks
    ids=""
    for i in $(seq 1 20); do
        id=$(wpa_cli -i eth1 add_network)
        # Ж fifteen times and one more letter: 32 bytes.
        wpa_cli -i eth1 set_network "$id" ssid "$(printf 'd0b6%.0s' $(seq 1 15))d0$(printf %02x $((0x90 + i)))" >/dev/null
        wpa_cli -i eth1 set_network "$id" key_mgmt NONE >/dev/null
        wpa_cli -i eth1 enable_network "$id" >/dev/null
        ids="$ids $id"
    done
    echo "  the supplicant's list is $(wpa_cli -i eth1 list_networks | wc -c) bytes long"
    run_wc "$name" join tb-wpa2 --psk-file /tmp/keys/wpa2wrong --timeout 60
    [ "$RC" -eq 1 ] || problem "exit code $RC, 1 expected"
    last=$(grep '^wifi-connect: ' "$ERR" | tail -n 1)
    case "$last" in
    *'"tb-wpa2" did not take the key (is the passphrase right?)'*) ;;
    *) problem "no word of the passphrase: '$last'" ;;
    esac
    check_nothing_left "after it"
    disabled=0
    for id in $ids; do
        [ "$(wpa_cli -i eth1 get_network "$id" disabled)" = 0 ] || disabled=$((disabled + 1))
        wpa_cli -i eth1 remove_network "$id" >/dev/null
    done
    [ "$disabled" -eq 0 ] || problem "$disabled of the twenty blocks left disabled"
    verdict "$name" "exit code $RC after $MS ms: ${last#wifi-connect: }"
}

# A WPA2 network without a DHCP server (tb-offair, back on the air): the
# supplicant takes the key, then the DHCP client gives up, or --timeout cuts
# it. The failure stays the DHCP step's, and the join leaves as `leave` does:
# no block of ours, no association, the system's block enabled again.
scenario_wpa2_no_dhcp() {
    scenario=wpa2-no-dhcp  # run_wc sets $name
    station_reset
    add_system_block
    after=""
    for step in failed timed-out; do
        case $step in
        failed)
            run_wc "$scenario-$step" join tb-offair --psk-file /tmp/keys/wpa2 --timeout 30
            want=1
            reason='no IP address: "tb-offair" gave no DHCP lease'
            ;;
        timed-out)
            run_wc "$scenario-$step" join tb-offair --psk-file /tmp/keys/wpa2 --timeout 5
            want=3
            reason='no IP configuration within 5 s: no DHCP lease came'
            ;;
        esac
        [ "$RC" -eq "$want" ] || problem "$step: exit code $RC, $want expected"
        grep -q '\] associated$' "$ERR" || problem "$step: the supplicant never joined tb-offair"
        last=$(grep '^wifi-connect: ' "$ERR" | tail -n 1)
        case "$last" in
        *"$reason"*) ;;
        *) problem "$step: the reason does not say '$reason': '$last'" ;;
        esac
        ! grep -q 'the leave did not finish' "$ERR" || problem "$step: $(grep 'the leave did not finish' "$ERR")"
        check_nothing_left "after $step"
        ! is_associated || problem "$step: still associated with $(associated_bssid)"
        check_system_block "$step"
        after="$after, $step (exit code $RC after $MS ms: ${last#wifi-connect: })"
    done
    wpa_cli -i eth1 remove_network "$sys" >/dev/null
    station_reset
    verdict "$scenario" "left, nothing of ours with the supplicant, not associated, the system's block enabled:${after#,}"
}

# The supplicant killed (SIGKILL) or stopped (SIGSTOP) in the middle of a WPA2
# join (a wrong passphrase's: the supplicant's verdict on it comes 4 s after
# its first try, which shows in its log). wifi-connect ends within MAX-MS of
# the fault with a reason that names the supplicant; once the supplicant
# runs again (started anew, or continued), no block of ours is with it.
scenario_supplicant_fault() { # NAME SIGNAL MAX-MS
    name=$1
    signal=$2
    max=$3
    station_reset
    pid=$(cat /run/wpa_supplicant.pid)
    logged=$(wc -c </tmp/wpa_supplicant.log)
    rm -f "/tmp/sc/$name-fault"
    t_start=$(now_ms)
    (
        if wait_for 150 sh -c "tail -c +$((logged + 1)) /tmp/wpa_supplicant.log | grep -q 'Trying to authenticate with'"; then
            kill "-$signal" "$pid"
            echo "$(($(now_ms) - t_start))" >"/tmp/sc/$name-fault"
        fi
    ) &
    faulter=$!
    run_wc "$name" join tb-wpa2 --psk-file /tmp/keys/wpa2wrong --timeout 40
    wait "$faulter" 2>/dev/null
    fault_ms=$(cat "/tmp/sc/$name-fault" 2>/dev/null)
    if [ "$signal" = KILL ]; then
        start_supplicant && wait_for 50 test -S /run/wpa_supplicant/eth1 && [ "$(wpa_cli -i eth1 disconnect)" = OK ] ||
            problem "the supplicant did not start again"
    else
        kill -CONT "$pid"
    fi
    wait_for 100 sh -c '[ "$(wpa_cli -i eth1 ping)" = PONG ]' || problem "the supplicant does not answer again"
    if [ -z "$fault_ms" ]; then
        problem "the join's first try never showed in the supplicant's log"
    elif [ $((MS - fault_ms)) -gt "$max" ]; then
        problem "ended $((MS - fault_ms)) ms after the fault, at most $max expected"
    fi
    [ "$RC" -eq 1 ] || problem "exit code $RC, 1 expected"
    last=$(grep '^wifi-connect: ' "$ERR" | tail -n 1)
    case "$last" in
    *supplicant*) ;;
    *) problem "the reason does not name the supplicant: '$last'" ;;
    esac
    check_no_blame
    check_nothing_left "once it runs again"
    wpa_cli -i eth1 status | grep -qx 'wpa_state=DISCONNECTED' || problem "the supplicant is $(wpa_cli -i eth1 status | sed -n 's/^wpa_state=//p'), not DISCONNECTED"
    station_reset
    verdict "$name" "fault at ${fault_ms:-?} ms, exit code $RC at $MS ms: ${last#wifi-connect: }"
}

# A name in Cyrillic, joined by its bytes, shown escaped on the terminal; the
# driver must hold exactly those bytes.
scenario_cyrillic() {
    AFTER_JOIN=check_cyrillic_essid
    scenario_join cyrillic 9 "$CYRILLIC_SHOWN" "" "$CYRILLIC_SSID"
    AFTER_JOIN=""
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
    name=$1
    SUMMARY=$2
    shift 2
    AFTER_JOIN=check_shared_summary
    # Under emulation a shared-key join at times associates only after the
    # adapter's restarts (seen: after 12 s).
    JOIN_TIMEOUT=30
    scenario_join "$name" 7 tb-shared "$KEY_SHARED" tb-shared --wep-key-file /tmp/keys/shared "$@"
    JOIN_TIMEOUT=""
    AFTER_JOIN=""
}
check_shared_summary() {
    grep -q "^joined \"tb-shared\" (02:00:00:00:00:06), $SUMMARY, in" "$OUT" || problem "the summary does not say $SUMMARY"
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

scenario_shared_wrong_key() {
    run_wc shared-wrong-key join tb-shared --shared --wep-key-file /tmp/keys/wrong --timeout 16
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
    verdict shared-wrong-key "exit code $RC after $MS ms, restarts after ${gaps} s"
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
    # A hidden network that is not there: its join reaches DHCP after a second,
    # and the DHCP client is stopped at the bound; what is left is stopping it
    # and the tenths the tool prints.
    run_wc timeout-hidden join tb-nowhere --hidden --timeout 4
    check_bound "hidden join --timeout 4" 4000 300
    grep -q 'DHCP' "$ERR" && grep -q 'the hidden network may be out of range or its name wrong' "$ERR" ||
        problem "hidden join --timeout 4: no word of DHCP and the hidden network: '$(tail -n 1 "$ERR")'"
    verdict timeouts "stopped supplicant and DHCP near the bound: ${bounds#, }"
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

# The steps of one join in seconds, "scan authentication dhcp", from
# wifi-connect's progress lines: scan to its results, authentication from the
# request to the adapter's answer, DHCP to the configuration.
join_steps() { # STDERR
    awk '/^\[ *[0-9.]+s\] / { t = substr($0, 2, index($0, "s]") - 2) + 0 }
        /\] scanning/ && s == "" { s = t } /access points? found/ { f = t } /\] authenticating/ { a = t }
        /\] associated$/ { b = t } /\] IP configuration received/ { e = t }
        END { printf "%.1f %.1f %.1f", f - s, b - a, e - b }' "$1"
}

# Milliseconds of the first scan in a file of the kernel's events.
scan_ms() { # IW-EVENTS
    awk '/scan started/ && s == "" { s = $1 + 0 } /scan finished/ && f == "" { f = $1 + 0 }
        END { if (s > 0 && f > 0) printf "%d", (f - s) * 1000 }' "$1"
}

# wpa_supplicant joins the network by itself, then the same DHCP client and
# script as wifi-connect's run. Prints "lease-ms associated-ms", or nothing.
# The network is configured first; the time runs from select_network (enable
# it and leave the disconnected state) on. KIND is how the block is set up:
# open, wep (SECRET the ASCII key), psk or sae (SECRET the passphrase).
supplicant_join() { # SSID KIND [SECRET]
    station_reset
    id=$(wpa_cli -i eth1 add_network)
    wpa_cli -i eth1 set_network "$id" ssid "\"$1\"" >/dev/null
    case "$2" in
    open) wpa_cli -i eth1 set_network "$id" key_mgmt NONE >/dev/null ;;
    wep)
        wpa_cli -i eth1 set_network "$id" key_mgmt NONE >/dev/null
        wpa_cli -i eth1 set_network "$id" wep_key0 "\"$3\"" >/dev/null
        wpa_cli -i eth1 set_network "$id" wep_tx_keyidx 0 >/dev/null
        ;;
    psk)
        wpa_cli -i eth1 set_network "$id" key_mgmt WPA-PSK >/dev/null
        wpa_cli -i eth1 set_network "$id" psk "\"$3\"" >/dev/null
        ;;
    sae)
        wpa_cli -i eth1 set_network "$id" key_mgmt SAE >/dev/null
        wpa_cli -i eth1 set_network "$id" ieee80211w 2 >/dev/null
        wpa_cli -i eth1 set_network "$id" sae_password "\"$3\"" >/dev/null
        ;;
    esac
    t0=$(now_ms)
    wpa_cli -i eth1 select_network "$id" >/dev/null
    ok=0
    # Polled without a pause, so that the figure is not rounded up.
    deadline=$((t0 + 30000))
    while ! wpa_cli -i eth1 status | grep -qx wpa_state=COMPLETED && [ "$(now_ms)" -lt $deadline ]; do :; done
    if [ "$(now_ms)" -lt $deadline ]; then
        t1=$(now_ms)
        mkdir -p /tmp/sc/supplicant
        if WIFI_CONNECT_STATE_DIR=/tmp/sc/supplicant /bin/busybox udhcpc -f -q -n -t 3 -T 2 \
            -s "$DHCP_SCRIPT" -i eth1 >/tmp/sc/supplicant/udhcpc.out 2>&1; then
            ok=1
        fi
    fi
    t2=$(now_ms)
    wpa_cli -i eth1 remove_network "$id" >/dev/null
    wpa_cli -i eth1 disconnect >/dev/null
    [ $ok -eq 1 ] && echo "$((t2 - t0)) $((t1 - t0))"
}

median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Join time of wifi-connect (start to IP configuration) against wpa_supplicant
# joining the same network by itself with the same DHCP client (select_network
# to lease), alternately, three times each; medians, and "RATIO NAME x". With
# a TARGET the verdict says whether the ratio is within it (the WPA road); "-" only reports it (the
# open and WEP roads keep the Wireless Extensions' waits). Nothing else polls
# the driver meanwhile: the kernel's own events time its scan. The result is
# NAME-time. KIND and SECRET are supplicant_join's.
# join_time NAME TARGET SSID KIND SECRET [WIFI-CONNECT OPTIONS...]
join_time() {
    # Not "name": run_wc sets that.
    jt_name=$1
    jt_limit=$2
    jt_ssid=$3
    jt_kind=$4
    jt_secret=$5
    shift 5
    WATCH=0
    wc_ms=""
    sup_ms=""
    sup_assoc=""
    sup_dhcp=""
    raw_s=""
    scan_s=""
    auth_s=""
    dhcp_s=""
    for round in 1 2 3; do
        station_reset
        iw event -t >/tmp/iw-events.log 2>&1 &
        events=$!
        usleep 300000
        run_wc "$jt_name-$round" join "$jt_ssid" "$@"
        kill "$events"
        wait "$events" 2>/dev/null
        [ "$RC" -eq 0 ] || problem "wifi-connect round $round: exit code $RC"
        wc_ms="$wc_ms $MS"
        steps=$(join_steps "$ERR")
        raw_s="$raw_s $(scan_ms /tmp/iw-events.log)"
        scan_s="$scan_s $(echo "$steps" | cut -d' ' -f1)"
        auth_s="$auth_s $(echo "$steps" | cut -d' ' -f2)"
        dhcp_s="$dhcp_s $(echo "$steps" | cut -d' ' -f3)"
        r=$(supplicant_join "$jt_ssid" "$jt_kind" "$jt_secret")
        [ -n "$r" ] || problem "wpa_supplicant round $round did not join"
        echo "  wpa_supplicant round $round: lease after ${r% *} ms (associated after ${r#* } ms)"
        sup_ms="$sup_ms ${r% *}"
        sup_assoc="$sup_assoc ${r#* }"
        sup_dhcp="$sup_dhcp $((${r% *} - ${r#* }))"
    done
    station_reset
    WATCH=1
    w=$(median $wc_ms)
    s=$(median $sup_ms)
    ratio=$(awk -v w="$w" -v s="$s" 'BEGIN { if (s > 0) printf "%.2f", w / s }')
    echo "INFO $jt_name, median of 3: wifi-connect $w ms (runs:$wc_ms), wpa_supplicant $s ms (runs:$sup_ms)," \
        "ratio $ratio"
    echo "INFO $jt_name, medians: wifi-connect's scan $(median $scan_s) s (the kernel's $(median $raw_s) ms)," \
        "authentication $(median $auth_s) s, DHCP $(median $dhcp_s) s; wpa_supplicant's association" \
        "$(median $sup_assoc) ms, DHCP $(median $sup_dhcp) ms"
    echo "RATIO $jt_name ${ratio:-?}"
    # The target is reported, not enforced: under software emulation on a
    # shared machine one slow round moves a median of three by half.
    bound=""
    if [ "$jt_limit" != - ] && [ -n "$ratio" ]; then
        if awk -v r="$ratio" -v l="$jt_limit" 'BEGIN { exit !(r > l) }'; then
            bound=" (over the target $jt_limit)"
        else
            bound=" (within the target $jt_limit)"
        fi
    fi
    verdict "$jt_name-time" "wifi-connect $w ms, wpa_supplicant $s ms, ratio $ratio$bound"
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

# The soak's short form (soak-lib.sh): on each road one keep process through
# two cycles of each fault; every loss rejoined, descriptors and threads no
# more than in the first cycles, memory bounded, the log within its bound.
scenario_soak_short() {
    soak_detail=""
    for road in wpa2 open; do
        soak_road_run "$road" 6
        [ -z "$SOAK_PROBLEMS" ] || problem "$road: $SOAK_PROBLEMS"
        soak_detail="$soak_detail; $SOAK_DETAIL"
    done
    verdict soak-short "${soak_detail#; }"
}

t_scenarios=$(now_ms)
run_scenarios "$SCENARIOS"
station_reset
echo "TESTBED scenarios took $(($(now_ms) - t_scenarios)) ms"
