# The scenarios of WPA joins under faults: an access point gone, the
# system's own blocks, a long list, no DHCP, the supplicant killed or
# stopped. Sourced by test.sh, with the harness and wpa/scenarios.sh.

check_nothing_left() { # WHEN
    left=$(own_blocks)
    [ "$left" -eq 0 ] || problem "$left block(s) of ours left with the supplicant $1"
}
check_no_blame() { # the closing line must not blame the passphrase
    ! grep '^wifi-connect: ' "$ERR" | grep -q passphrase || problem "the passphrase is blamed: '$(tail -n 1 "$ERR")'"
}

# A WPA2 network whose access point goes off the air after the scan: the
# supplicant's scan sees tb-offair, its access point goes off at once, and
# wifi-connect, started within the 4 s in which a join with a passphrase takes
# that scan as its own, chooses it; the join fails saying the network could
# not be reached, not that the passphrase is wrong. The passphrase comes
# through a pipe (the tool reads a key file once, before its scan).
offair_seen() {
    [ "$(wpa_cli -i eth1 scan)" = OK ] &&
        wait_for 30 sh -c "wpa_cli -i eth1 scan_results | grep -q '^02:00:00:00:02:01'"
}
scenario_wpa2_off_air() {
    name=wpa2-off-air
    fifo=/tmp/sc/off-air-passphrase
    rm -f "$fifo"
    mkfifo -m 600 "$fifo"
    station_reset
    wait_for 50 offair_seen || problem "a scan of the supplicant does not see tb-offair"
    ap hostapd_cli -p /run/hostapd -i wlan2 disable >/dev/null
    (printf '%s\n' "$KEY_WPA2" >"$fifo") &
    feeder=$!
    run_wc "$name" join tb-offair --psk-file "$fifo" --timeout 40
    kill "$feeder" 2>/dev/null
    wait "$feeder" 2>/dev/null
    ap hostapd_cli -p /run/hostapd -i wlan2 enable >/dev/null
    grep -q 'chose "tb-offair"' "$ERR" || problem "the scan did not choose tb-offair"
    [ "$RC" -eq 1 ] || problem "exit code $RC, 1 expected"
    expect_reason '"tb-offair" could not be reached' "the reason does not say it could not be reached"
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
    expect_reason '"tb-wpa2" did not take the key (is the passphrase right?)' "no word of the passphrase"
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
# no block of ours, not with tb-offair, the system's block enabled again.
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
        expect_reason "$reason" "$step: the reason does not say '$reason'"
        ! grep -q 'the leave did not finish' "$ERR" || problem "$step: $(grep 'the leave did not finish' "$ERR")"
        check_nothing_left "after $step"
        # Left: not with tb-offair; the supplicant, as found (free to connect),
        # may go on to the system's block, tb-open.
        wait_for 30 sh -c '[ "$(iwgetid -a -r eth1)" != 02:00:00:00:02:01 ]' || problem "$step: still associated with tb-offair"
        check_system_block "$step"
        after="$after, $step (exit code $RC after $MS ms: ${last#wifi-connect: })"
    done
    wpa_cli -i eth1 remove_network "$sys" >/dev/null
    station_reset
    verdict "$scenario" "left, nothing of ours with the supplicant, not with tb-offair, the system's block enabled:${after#,}"
}

# The supplicant killed (SIGKILL) or stopped (SIGSTOP) in the middle of a WPA2
# join (a wrong passphrase's: the supplicant's verdict on it comes 4 s after
# its first try, which shows in its log). wifi-connect ends within MAX-MS of
# the fault with a reason that names the supplicant; once the supplicant
# runs again (started anew, or continued), no block of ours is with it and it
# is idle, as it was before the join.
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
        # Started again as the device starts it, with nobody's help afterwards.
        start_supplicant && wait_for 50 test -S /run/wpa_supplicant/eth1 || problem "the supplicant did not start again"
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
    expect_reason supplicant "the reason does not name the supplicant"
    check_no_blame
    check_nothing_left "once it runs again"
    # As found before the join: free to connect, with no block, so idle.
    state=$(wpa_cli -i eth1 status | sed -n 's/^wpa_state=//p')
    case "$state" in
    DISCONNECTED | INACTIVE | SCANNING) ;;
    *) problem "the supplicant is $state, not idle" ;;
    esac
    ! is_associated || problem "still associated with $(associated_bssid)"
    station_reset
    verdict "$name" "fault at ${fault_ms:-?} ms, exit code $RC at $MS ms: ${last#wifi-connect: }"
}
