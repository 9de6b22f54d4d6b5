# The supplicant as a device has it: started as Debian's unit starts it, told
# nothing by anyone, with a network of its own configuration in range; started
# again under a join or under keep; one network served by two access points on
# one LAN. Sourced by test.sh, with the harness and the other scenarios.

# --- A network of the supplicant's own configuration (the device's): tb-wpa2-hex,
# an enabled block in its configuration file, read again as the unit's reload does
# (SIGHUP). OWN_SSID's block is tagged id_str "own".
OWN_SSID=tb-wpa2-hex

own_state() { wpa_cli -i eth1 status | sed -n 's/^wpa_state=//p'; }
own_ssid_now() { wpa_cli -i eth1 status | sed -n 's/^ssid=//p'; }
own_connected() { [ "$(own_state)" = COMPLETED ] && [ "$(own_ssid_now)" = "$OWN_SSID" ]; }
own_block() { wpa_cli -i eth1 list_networks | awk -F'\t' -v s="$OWN_SSID" 'NR > 1 && $2 == s { print $1; exit }'; }
supplicant_reload() { kill -HUP "$(cat /run/wpa_supplicant.pid)"; }

own_network_on() {
    station_reset
    cp /etc/testbed/wpa_supplicant.conf "$SUPPLICANT_CONF"
    cat >>"$SUPPLICANT_CONF" <<EOF

# The device's own network.
network={
	ssid="$OWN_SSID"
	key_mgmt=WPA-PSK
	psk=$KEY_WPA2_HEX
	id_str="own"
}
EOF
    supplicant_reload
    t_own=$(now_ms)
    if wait_for 200 own_connected; then
        echo "TESTBED the supplicant is on its own network $OWN_SSID $(($(now_ms) - t_own)) ms after the reload"
    else
        echo "TESTBED the supplicant is $(own_state) with '$(own_ssid_now)', not on its own network $OWN_SSID"
    fi
}
own_network_off() {
    cp /etc/testbed/wpa_supplicant.conf "$SUPPLICANT_CONF"
    supplicant_reload
    wait_for 50 sh -c "! wpa_cli -i eth1 list_networks | grep -q '$OWN_SSID'"
    station_reset
    echo "TESTBED the supplicant's configuration holds no network again: $(own_state)"
}

# scenario_own NAME JOIN-WORDS...: the supplicant on its own network, a join
# (scenario_join's name and words) that holds 10 s, then `leave`:
# the own block there and enabled, the supplicant back on its network.
scenario_own() {
    own_before=""
    wait_for 150 own_connected || own_before="before the join the supplicant is $(own_state) with '$(own_ssid_now)', not on $OWN_SSID"
    own_name=$1
    shift
    scenario_join "$own_name" --then check_own_after "$@"
}
check_own_after() {
    [ -z "$own_before" ] || problem "$own_before"
    check_holds 10
    # run_wc sets these; the verdict is the join's.
    own_saved="$name|$MS|$ASSOC_MS|$t0|$OUT|$ERR|$LOG"
    run_wc --no-watch "$name-leave" leave
    leave_rc=$RC
    IFS='|' read -r name MS ASSOC_MS t0 OUT ERR LOG <<EOF
$own_saved
EOF
    [ "$leave_rc" -eq 0 ] || problem "leave: exit code $leave_rc"
    t_left=$(now_ms)
    if wait_for 200 own_connected; then
        back="back on $OWN_SSID $(($(now_ms) - t_left)) ms after the leave"
    else
        problem "20 s after the leave the supplicant is $(own_state) with '$(own_ssid_now)', not back on $OWN_SSID"
        back=""
    fi
    id=$(own_block)
    if [ -z "$id" ]; then
        problem "the supplicant's own block is gone"
    else
        [ "$(wpa_cli -i eth1 get_network "$id" disabled)" = 0 ] || problem "the supplicant's own block is disabled"
        [ "$(wpa_cli -i eth1 get_network "$id" id_str)" = '"own"' ] || problem "the supplicant's own block lost its id_str"
    fi
    [ "$(own_blocks)" -eq 0 ] || problem "$(own_blocks) block(s) of ours left after the leave"
    join_more="$join_more; left, the own block there and enabled, ${back:-not back}"
}

# --- The supplicant restarted with nobody's help (SIGTERM, as systemctl
# restart does, and started again the way it is started), then an open join
# that holds.
scenario_restart_join() {
    station_reset
    if restart_supplicant TERM; then
        echo "  the supplicant started again: $(own_state)"
    else
        problem "the supplicant did not start again"
    fi
    scenario_join restart-open --then "check_holds 10" --net 1 --ssid tb-open
}

# keep KEEP-NAME SSID ARGS...: starts `wifi-connect keep` in the background in
# /tmp/sc/KEEP-NAME and waits (at most 60 s) for its first join. KEEP_PID,
# KEEP_OUT, KEEP_ERR.
keep_start() {
    keep_dir=/tmp/sc/$1
    shift
    rm -rf "$keep_dir"
    mkdir -p "$keep_dir"
    KEEP_OUT=$keep_dir/stdout
    KEEP_ERR=$keep_dir/stderr
    echo "--- $(basename "$keep_dir"): wifi-connect keep $*"
    SUPPLICANT_MARK=$(wc -c </tmp/wpa_supplicant.log)
    (cd "$keep_dir" && exec "$WC" --log-dir "$keep_dir" keep "$@" --timeout 20 </dev/null >"$KEEP_OUT" 2>"$KEEP_ERR") &
    KEEP_PID=$!
    wait_for 600 keep_joined_or_ended || problem "keep did not join within 60 s"
    grep -q '\] joined ' "$KEEP_OUT" || problem "keep did not join: $(tail -n 1 "$KEEP_OUT")"
}
keep_joined_or_ended() { grep -q '\] joined ' "$KEEP_OUT" || soak_gone "$KEEP_PID"; }
keep_count() { grep -c "^\[ *[0-9.]*s\] $1 " "$KEEP_OUT"; } # EVENT
# Ends keep with SIGTERM: exit code 0 and the "stopped" line.
keep_stop() {
    if soak_running "$KEEP_PID"; then
        kill -TERM "$KEEP_PID"
        wait_for 300 soak_gone "$KEEP_PID" || problem "keep did not end within 30 s of SIGTERM"
        wait "$KEEP_PID"
        keep_rc=$?
        [ "$keep_rc" -eq 0 ] || problem "keep ended with exit code $keep_rc"
    else
        wait "$KEEP_PID"
        problem "keep ended by itself (exit code $?)"
    fi
    show "keep's events" "$KEEP_OUT"
    [ -s "$KEEP_ERR" ] && echo "  keep's last progress lines:" && tail -n 8 "$KEEP_ERR" | sed 's/^/  | /'
    tail -n 1 "$KEEP_OUT" | grep -q 'stopped by a signal' || problem "no 'stopped' line last"
}

keep_back_on_open() { [ "$(keep_count rejoined)" -ge "$(keep_count lost)" ] && [ "$(associated_bssid)" = 02:00:00:00:00:00 ]; }
# keep on tb-open with the supplicant restarted under it: joined again (each
# loss rejoined), and holding 10 s: with tb-open, an address of its subnet, the
# gateway answering, no new loss.
scenario_restart_keep() {
    station_reset
    keep_start restart-keep tb-open
    t_restart=$(now_ms)
    restart_supplicant TERM || problem "the supplicant did not start again"
    echo "  the supplicant started again $(($(now_ms) - t_restart)) ms after the kill: $(own_state)"
    # A loss shows within a few seconds, if at all; then each loss rejoined.
    sleep 3
    wait_for 450 keep_back_on_open ||
        problem "45 s after the restart: $(keep_count lost) loss(es), $(keep_count rejoined) rejoined, with '$(associated_bssid)'"
    lost=$(keep_count lost)
    since_ms=$(($(now_ms) - t_restart))
    held_end=$(($(now_ms) + 10000))
    held_lost=""
    while [ "$(now_ms)" -lt "$held_end" ]; do
        [ "$(associated_bssid)" = 02:00:00:00:00:00 ] || held_lost="with '$(associated_bssid)'"
        usleep 500000
    done
    [ -z "$held_lost" ] || problem "within 10 s the station left tb-open ($held_lost)"
    [ "$(keep_count lost)" -eq "$lost" ] || problem "keep lost the network again within 10 s"
    case "$(eth1_address)" in
    198.18.1.*) ;;
    *) problem "eth1 holds '$(eth1_address)', not an address of 198.18.1.0/24" ;;
    esac
    ping_gateway 198.18.1.1 || problem "198.18.1.1 does not answer a ping"
    held="$(eth1_address)"
    soak_running "$KEEP_PID" || problem "keep ended"
    keep_stop
    wait_for 30 not_associated || problem "still associated after keep's leave"
    station_reset
    verdict restart-keep "the supplicant restarted under keep: $lost loss(es), each rejoined (back within $since_ms ms of the restart); 10 s later with 02:00:00:00:00:00, $held, the gateway answers; SIGTERM: exit code 0"
}

# --- One WPA2 network (tb-roam) served by two access points on one LAN: two
# radios of their own, both in the bridge br-roam in the access points'
# namespace, whose DHCP server serves 198.18.22.0/24.
ROAM_CONFS="supplicant/hostapd-roam-a.conf supplicant/hostapd-roam-b.conf"
roam_both_seen() {
    [ "$(wpa_cli -i eth1 scan)" = OK ] || return 1
    wait_for 30 sh -c "[ \$(wpa_cli -i eth1 scan_results | grep -c '	$ROAM_SSID\$') -ge 2 ]"
}
roam_up() {
    ap ip link add br-roam type bridge || ap brctl addbr br-roam
    ap ip link set br-roam up
    start_dhcpd br-roam "$ROAM_NET" || echo "TESTBED the DHCP server of $ROAM_SSID did not start"
    # shellcheck disable=SC2086 # the names have no blanks
    start_aps $ROAM_CONFS
    if wait_for 150 roam_both_seen; then
        echo "TESTBED $ROAM_SSID on the air: $(wpa_cli -i eth1 scan_results | grep "	$ROAM_SSID\$" | cut -f1 | tr '\n' ' ')"
    else
        echo "TESTBED a scan does not see both access points of $ROAM_SSID"
    fi
}
roam_down() {
    for conf in $ROAM_CONFS; do
        pid=$(cat "/run/$(basename "$conf" .conf).pid" 2>/dev/null)
        [ -z "$pid" ] || kill "$pid" 2>/dev/null
    done
    pid=$(cat /run/udhcpd-br-roam.pid 2>/dev/null)
    [ -z "$pid" ] || kill "$pid" 2>/dev/null
    usleep 500000
    ap ip link set br-roam down 2>/dev/null
    ap ip link del br-roam 2>/dev/null || ap brctl delbr br-roam 2>/dev/null
    station_reset
}
roam_radio_of() { # BSSID
    case "$1" in
    "$ROAM_A") echo wlan8 ;;
    "$ROAM_B") echo wlan9 ;;
    esac
}
roam_with() { [ "$(associated_bssid | tr 'A-F' 'a-f')" = "$1" ]; } # BSSID

# scenario_roam NAME join|keep: after a join (nobody runs afterwards) or under
# keep, the access point the station is with goes off the air: within 15 s
# the station is with the other, with the same address, and the gateway
# answers through it.
scenario_roam() {
    roam_name=$1
    station_reset
    if [ "$2" = join ]; then
        run_wc "$roam_name" join "$ROAM_SSID" --psk-file /tmp/keys/wpa2 --timeout 20
        [ "$RC" -eq 0 ] || problem "the join: exit code $RC: $(tail -n 1 "$ERR")"
    else
        keep_start "$roam_name" "$ROAM_SSID" --psk-file /tmp/keys/wpa2
    fi
    from=$(associated_bssid | tr 'A-F' 'a-f')
    addr=$(eth1_address)
    for id in $(wpa_cli -i eth1 list_networks | awk 'NR > 1 { print $1 }'); do
        echo "  block $id: bgscan $(wpa_cli -i eth1 get_network "$id" bgscan)"
    done
    case "$addr" in
    198.18.$ROAM_NET.*) ;;
    *) problem "after the join eth1 holds '$addr', not an address of 198.18.$ROAM_NET.0/24" ;;
    esac
    radio=$(roam_radio_of "$from")
    other=$ROAM_B
    [ "$from" != "$ROAM_B" ] || other=$ROAM_A
    moved=""
    if [ -z "$radio" ]; then
        problem "the station is with '$from', not an access point of $ROAM_SSID"
    else
        ap hostapd_cli -p /run/hostapd -i "$radio" disable >/dev/null
        t_off=$(now_ms)
        if wait_for 150 roam_with "$other"; then
            moved="with $other $(($(now_ms) - t_off)) ms after $from went off"
        else
            problem "15 s after $from went off the station is with '$(associated_bssid)', not $other (the supplicant: $(own_state))"
        fi
        # Its address, and the gateway through the other access point.
        sleep 1
        [ "$(eth1_address)" = "$addr" ] || problem "eth1 holds '$(eth1_address)', not $addr as before"
        ping_gateway "198.18.$ROAM_NET.1" || problem "198.18.$ROAM_NET.1 does not answer a ping"
        roam_with "$other" || problem "after the ping the station is with '$(associated_bssid)', not $other"
    fi
    if [ "$2" = keep ]; then
        soak_running "$KEEP_PID" || problem "keep ended"
        # The supplicant's move is keep's one "moved" line, not a loss.
        [ "$(keep_count moved)" -eq 1 ] || problem "keep printed $(keep_count moved) moved lines, not one"
        grep -q "moved to BSSID $other " "$KEEP_OUT" || problem "keep's moved line does not name $other"
        [ "$(keep_count lost)" -eq 0 ] || problem "keep took the move for a loss"
        sed 's/^/  keep: /' "$KEEP_OUT"
        moved="$moved; keep: $(keep_count moved) move(s), $(keep_count lost) loss(es), $(keep_count rejoined) rejoined"
        keep_stop
    fi
    [ -z "$radio" ] || ap hostapd_cli -p /run/hostapd -i "$radio" enable >/dev/null
    explain_supplicant
    station_reset
    verdict "$roam_name" "joined $from with $addr; $moved; the same address, the gateway answers"
}
