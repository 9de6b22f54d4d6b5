# The ends of a run on the radio: signals at each step of a WPA2 join and
# under keep, its reader gone; a key file that is a pipe; the name servers
# given to resolvconf; a router outside the lease's subnet. Sourced by
# test.sh, with the harness and the other scenarios.

LEASE_RECORD=/var/run/wifi-connect/lease.eth1

# run_wc's run in the background: WC_PID, OUT, ERR, LOG, t0; STDOUT_TO, when
# set, takes the place of the stdout file (a pipe's end).
run_wc_bg() { # NAME ARGS...
    name=$1
    shift
    run_dir "$name" "$* &"
    (cd "$dir" && exec "$WC" --log-dir "$dir" "$@" </dev/null >"${STDOUT_TO:-$OUT}" 2>"$ERR") &
    WC_PID=$!
}
# Waits (at most 40 s) for the run of run_wc_bg to end: RC and MS. One that
# goes on is stopped with SIGTERM, so that it leaves what it made, and killed
# 10 s later.
wc_wait() {
    if ! wait_for 400 soak_gone "$WC_PID"; then
        problem "still running 40 s later"
        kill -TERM "$WC_PID" 2>/dev/null
        wait_for 100 soak_gone "$WC_PID" || kill -KILL "$WC_PID" 2>/dev/null
    fi
    wait "$WC_PID"
    RC=$?
    MS=$(($(now_ms) - t0))
    show stdout "$OUT"
    show stderr "$ERR"
    echo "  exit code $RC after $MS ms"
}
# Until a progress line holds TEXT (looked at every 20 ms, at most TENTHS): false when the run ended first.
wait_progress() { # TEXT TENTHS
    wp_end=$(($(now_ms) + $2 * 100))
    until grep -qF -- "$1" "$ERR" 2>/dev/null; do
        soak_running "$WC_PID" && [ "$(now_ms)" -lt "$wp_end" ] || return 1
        usleep 20000
    done
}

ctrl_sockets() { ls /tmp/wpa_ctrl_* 2>/dev/null | sort; }
udhcpc_pids() { pidof udhcpc; }
supplicant_on_open() {
    [ "$(wpa_cli -i eth1 status | sed -n 's/^wpa_state=//p')" = COMPLETED ] &&
        [ "$(wpa_cli -i eth1 status | sed -n 's/^ssid=//p')" = tb-open ]
}

# Before a run that a signal ends: the system's block for tb-open, the
# supplicant on it, no lease record left by the joins before (station_reset
# takes only their address), the control sockets there now.
ends_begin() {
    station_reset
    rm -f "$LEASE_RECORD"
    add_system_block
    wait_for 200 supplicant_on_open || echo "  the supplicant is not on tb-open before the run: $(own_state)"
    sockets_before=$(ctrl_sockets)
}
# After it: exit code CODE and the closing line holding TEXT; nothing of ours
# with the supplicant, the system's block enabled and the supplicant back on
# its network, no DHCP client, no address or lease record, no control socket
# of the run's.
ends_check() { # CODE TEXT
    [ "$RC" -eq "$1" ] || problem "exit code $RC, $1 expected"
    expect_reason "$2" "the closing line does not say '$2'"
    check_nothing_left "after the end"
    check_system_block "after the end"
    [ -z "$(udhcpc_pids)" ] || problem "udhcpc still runs: $(udhcpc_pids)"
    [ -z "$(eth1_address)" ] || problem "eth1 holds $(eth1_address)"
    [ ! -e "$LEASE_RECORD" ] || problem "the lease record stays: $(tr '\n' ' ' <"$LEASE_RECORD")"
    left_sockets=$(ctrl_sockets | grep -vxF -e "$sockets_before" -e '')
    [ -z "$left_sockets" ] || problem "control sockets left: $(echo "$left_sockets" | tr "\n" " ")"
    t_back=$(now_ms)
    if wait_for 200 supplicant_on_open; then
        ends_back="the supplicant back on tb-open after $(($(now_ms) - t_back)) ms"
    else
        problem "20 s later the supplicant is $(own_state) with '$(own_ssid_now)', not back on tb-open"
    fi
    explain_supplicant
    wpa_cli -i eth1 remove_network "$sys" >/dev/null
    station_reset
}

# A WPA2 join of tb-wpa2 ended by SIGNAL while STEP runs: scan (the access
# point pinned to a BSSID that is not on the air, so that the scans go on),
# auth (the signal at the progress line "authenticating"), dhcp (tb-offair,
# which has no DHCP server: the signal while its client runs).
scenario_join_end() { # NAME STEP SIGNAL
    ends_begin
    case $2 in
    scan) set -- "$1" "$2" "$3" "scanning..." "chose " tb-wpa2 --bssid 02:00:00:00:03:0f ;;
    auth) set -- "$1" "$2" "$3" "authenticating (" "requesting an IP configuration" tb-wpa2 ;;
    dhcp) set -- "$1" "$2" "$3" "requesting an IP configuration" "IP configuration received" tb-offair ;;
    esac
    end_name=$1 end_step=$2 end_signal=$3 end_at=$4 end_after=$5
    shift 5
    run_wc_bg "$end_name" join "$@" --psk-file /tmp/keys/wpa2 --timeout 30
    sent=""
    if wait_progress "$end_at" 300; then
        clients=""
        if [ "$end_step" = dhcp ]; then
            wait_for 50 sh -c '[ -n "$(pidof udhcpc)" ]' || problem "no udhcpc ran"
            clients=$(udhcpc_pids)
        fi
        kill "-$end_signal" "$WC_PID"
        sent=$(($(now_ms) - t0))
    else
        problem "no progress line '$end_at' within 30 s"
    fi
    wc_wait
    ! grep -qF -- "$end_after" "$ERR" || problem "the signal came too late: after '$end_after'"
    case $end_signal in INT) code=130 ;; TERM) code=143 ;; esac
    for p in $clients; do
        [ ! -e "/proc/$p" ] || problem "the DHCP client $p still runs"
    done
    ends_check "$code" "stopped by SIG$end_signal"
    verdict "$end_name" "SIG$end_signal at $sent ms (${end_step}${clients:+, udhcpc $clients}): exit code $RC after $MS ms, '${last#wifi-connect: }'; no block of ours, the system's enabled, no udhcpc, no address, lease record or control socket; ${ends_back:-not back}"
}

# keep ended by SIGHUP in its first join, at its authentication.
scenario_keep_hup() {
    name=keep-sighup
    ends_begin
    run_wc_bg keep-sighup keep tb-wpa2 --psk-file /tmp/keys/wpa2 --timeout 20
    sent=""
    if wait_progress "authenticating (" 300; then
        kill -HUP "$WC_PID"
        sent=$(($(now_ms) - t0))
    else
        problem "no progress line 'authenticating' within 30 s"
    fi
    wc_wait
    ! grep -q '\] joined ' "$OUT" || problem "the first join ended before the signal"
    ends_check 129 "by SIGHUP; the network is left"
    verdict keep-sighup "SIGHUP at $sent ms, in the first join: exit code $RC after $MS ms, '${last#wifi-connect: }'; nothing left; ${ends_back:-not back}"
}

# keep | head -n 1 on tb-switch: head takes the "joined" line and goes; the
# access point then switched off, keep's "lost" line finds no reader. (Not
# tb-wpa2: switching its radio off and on makes the interfaces of its other
# networks anew, without their DHCP servers' addresses.)
switch_on_air() {
    [ "$(wpa_cli -i eth1 scan)" = OK ] &&
        wait_for 30 sh -c "wpa_cli -i eth1 scan_results | grep -q '^02:00:00:00:02:00'"
}
scenario_keep_reader_gone() {
    name=keep-reader-gone
    ends_begin
    fifo=/tmp/sc/keep-reader-gone.pipe
    rm -f "$fifo"
    mkfifo "$fifo"
    head -n 1 <"$fifo" >/tmp/sc/keep-reader-gone.head &
    head_pid=$!
    STDOUT_TO=$fifo
    run_wc_bg keep-reader-gone keep tb-switch --timeout 20
    STDOUT_TO=""
    wait_for 600 soak_gone "$head_pid" || problem "head read no line within 60 s"
    wait "$head_pid" 2>/dev/null
    cp /tmp/sc/keep-reader-gone.head "$OUT"
    grep -q '\] joined "tb-switch"' "$OUT" || problem "head did not get the 'joined' line"
    held=$(eth1_address)
    [ -n "$held" ] || problem "eth1 holds no address after keep's join"
    soak_running "$WC_PID" || problem "keep ended with its reader"
    ap hostapd_cli -p /run/hostapd -i wlan2 disable >/dev/null
    t_off=$(now_ms)
    if ! wait_for 300 soak_gone "$WC_PID"; then
        problem "keep still runs 30 s after the access point went off, no line since its join; the station with '$(associated_bssid)' ('$(own_ssid_now)'), eth1 holding '$(eth1_address)'; stopped with SIGTERM"
        kill -TERM "$WC_PID"
    fi
    wc_wait
    off_ms=$(($(now_ms) - t_off))
    ap hostapd_cli -p /run/hostapd -i wlan2 enable >/dev/null
    ends_check 141 "the reader of the output went away; the network is left"
    wait_for 100 switch_on_air || echo "  tb-switch is not back on the air"
    rm -f "$fifo" /tmp/sc/keep-reader-gone.head
    verdict keep-reader-gone "head took '$(cut -c1-42 "$OUT")...' with ${held:-no address} held; the access point off, keep ended $off_ms ms later: exit code $RC, '${last#wifi-connect: }'; nothing left; ${ends_back:-not back}"
}

# A passphrase through a pipe: written once by a writer that comes, and by
# none (the join's --timeout 5 bounds the wait).
scenario_key_pipe() {
    station_reset
    # Outside /tmp/sc: run_wc makes the scenario's folder anew.
    fifo=/tmp/keys/pipe
    rm -f "$fifo"
    mkfifo -m 600 "$fifo"
    (printf '%s\n' "$KEY_WPA2" >"$fifo") &
    feeder=$!
    scenario_join key-pipe --then check_feeder_done --net 12 --ssid tb-wpa2 --key "$KEY_WPA2" -- --psk-file "$fifo"
    kill "$feeder" 2>/dev/null
    wait "$feeder" 2>/dev/null
    station_reset
    scenario_fails key-pipe-no-writer --then check_waited --code 3 --reason "key file $fifo: nothing wrote a line to it within 5 s" \
        --within 7500 -- join tb-wpa2 --psk-file "$fifo" --timeout 5
    rm -f "$fifo"
    station_reset
}
check_feeder_done() {
    soak_gone "$feeder" || problem "the writer still waits on the pipe"
}
check_waited() {
    [ "$MS" -ge 4500 ] || problem "ended after $MS ms, before the 5 s bound"
    check_nothing_left "after it"
}

# /etc/resolv.conf as resolvconf's link, the testbed's own small resolvconf on PATH, an
# entry of another program's there.
RESOLVCONF_RUN=/run/resolvconf
resolv_saved=/tmp/sc/resolv-saved
resolvconf_on() {
    rm -rf "$resolv_saved"
    mkdir -p "$resolv_saved"
    if [ -L /etc/resolv.conf ]; then
        readlink /etc/resolv.conf >"$resolv_saved/link"
    elif [ -e /etc/resolv.conf ]; then
        cp -p /etc/resolv.conf "$resolv_saved/file"
    fi
    # The records of the joins before, which name the file: kept aside.
    for f in /var/run/wifi-connect/resolv.eth1 /var/run/wifi-connect/resolv.eth1.added "$LEASE_RECORD"; do
        [ ! -e "$f" ] || mv "$f" "$resolv_saved/"
    done
    cp /etc/testbed/ends/resolvconf /usr/sbin/resolvconf && chmod 755 /usr/sbin/resolvconf
    rm -rf "$RESOLVCONF_RUN"
    mkdir -p "$RESOLVCONF_RUN/interface"
    echo 'nameserver 127.0.0.1' | resolvconf -a lo.dnsmasq
    : >"$RESOLVCONF_RUN/calls"
    rm -f /etc/resolv.conf
    ln -s "$RESOLVCONF_RUN/resolv.conf" /etc/resolv.conf
}
resolvconf_off() {
    rm -f /etc/resolv.conf /usr/sbin/resolvconf
    if [ -f "$resolv_saved/link" ]; then
        ln -s "$(cat "$resolv_saved/link")" /etc/resolv.conf
    elif [ -f "$resolv_saved/file" ]; then
        cp -p "$resolv_saved/file" /etc/resolv.conf
    fi
    for f in resolv.eth1 resolv.eth1.added lease.eth1; do
        [ ! -e "$resolv_saved/$f" ] || mv "$resolv_saved/$f" /var/run/wifi-connect/
    done
    rm -rf "$RESOLVCONF_RUN"
}
check_resolvconf_link() { # WHEN
    [ -L /etc/resolv.conf ] && [ "$(readlink /etc/resolv.conf)" = "$RESOLVCONF_RUN/resolv.conf" ] ||
        problem "$1: /etc/resolv.conf is no longer resolvconf's link: $(ls -l /etc/resolv.conf 2>&1)"
    grep -qx 'nameserver 127.0.0.1' "$RESOLVCONF_RUN/resolv.conf" || problem "$1: the other entry's name server is gone"
}
scenario_resolvconf() {
    station_reset
    resolvconf_on
    [ -f "$RESOLVCONF_RUN/resolv.conf" ] || problem "the testbed's resolvconf made no $RESOLVCONF_RUN/resolv.conf"
    scenario_join resolvconf --then check_resolvconf_after --net 1 --ssid tb-open
    resolvconf_off
    station_reset
}
check_resolvconf_after() {
    check_resolvconf_link "after the join"
    grep -qx 'nameserver 198.18.1.53' "$RESOLVCONF_RUN/resolv.conf" ||
        problem "after the join resolvconf's file lacks 198.18.1.53"
    grep -qx -- '-a eth1.wifi-connect' "$RESOLVCONF_RUN/calls" || problem "no 'resolvconf -a eth1.wifi-connect'"
    [ "$(grep -c '^nameserver' /etc/resolv.conf)" -ge 2 ] || problem "/etc/resolv.conf does not read both servers"
    show "resolvconf's file after the join" "$RESOLVCONF_RUN/resolv.conf"
    saved="$name|$MS|$ASSOC_MS|$t0|$OUT|$ERR|$LOG"
    run_wc --no-watch resolvconf-leave leave
    leave_rc=$RC
    IFS='|' read -r name MS ASSOC_MS t0 OUT ERR LOG <<EOF
$saved
EOF
    [ "$leave_rc" -eq 0 ] || problem "leave: exit code $leave_rc"
    check_resolvconf_link "after the leave"
    ! grep -q '198\.18\.1\.53' "$RESOLVCONF_RUN/resolv.conf" || problem "after the leave resolvconf's file still has 198.18.1.53"
    [ ! -e "$RESOLVCONF_RUN/interface/eth1.wifi-connect" ] || problem "after the leave resolvconf still keeps eth1.wifi-connect"
    show "resolvconf's calls" "$RESOLVCONF_RUN/calls"
    join_more="$join_more; resolvconf: $(tr '\n' ',' <"$RESOLVCONF_RUN/calls" | sed 's/,$//'), the link kept, after the leave the server gone and the other entry there"
}

# A DHCP server whose router lies outside its subnet: tb-nodhcp gets one for
# this scenario, 198.18.23.0/24 with the router 198.18.99.1, an address of its
# access point's interface.
OUTSIDE_NET=23
OUTSIDE_ROUTER=198.18.99.1
outside_dhcpd_on() {
    ap ip addr add "198.18.$OUTSIDE_NET.1/24" dev wlan0_7
    ap ip addr add "$OUTSIDE_ROUTER/32" dev wlan0_7
    cat >/run/udhcpd-wlan0_7.conf <<EOF
interface wlan0_7
start 198.18.$OUTSIDE_NET.100
end 198.18.$OUTSIDE_NET.199
lease_file /run/udhcpd-wlan0_7.leases
pidfile /run/udhcpd-wlan0_7.pid
opt subnet 255.255.255.0
opt broadcast 198.18.$OUTSIDE_NET.255
opt router $OUTSIDE_ROUTER
opt dns 198.18.$OUTSIDE_NET.53
opt lease 3600
EOF
    : >/run/udhcpd-wlan0_7.leases
    ap udhcpd -a 100 /run/udhcpd-wlan0_7.conf
}
outside_dhcpd_off() {
    pid=$(cat /run/udhcpd-wlan0_7.pid 2>/dev/null)
    [ -z "$pid" ] || kill "$pid" 2>/dev/null
    ap ip addr del "198.18.$OUTSIDE_NET.1/24" dev wlan0_7 2>/dev/null
    ap ip addr del "$OUTSIDE_ROUTER/32" dev wlan0_7 2>/dev/null
}
scenario_router_outside() {
    name=router-outside
    station_reset
    rm -f "$LEASE_RECORD"
    outside_dhcpd_on
    run_wc router-outside join tb-nodhcp --timeout 15
    [ "$RC" -eq 0 ] || problem "exit code $RC: $(tail -n 1 "$ERR")"
    expect_line "$OUT" "  gateway      $OUTSIDE_ROUTER" "gateway not $OUTSIDE_ROUTER"
    address=$(sed -n 's/^  address  *\(198\.18\.'"$OUTSIDE_NET"'\.[0-9]*\)\/24$/\1/p' "$OUT")
    [ -n "$address" ] || problem "no address in 198.18.$OUTSIDE_NET.0/24 printed"
    grep -q "router $OUTSIDE_ROUTER is outside" "$ERR" || problem "stderr does not name the router $OUTSIDE_ROUTER"
    route=$(ip route show dev eth1 | grep '^default')
    echo "  default route: $route"
    case " $route " in
    *" via $OUTSIDE_ROUTER "*onlink*) ;;
    *) problem "no default route via $OUTSIDE_ROUTER onlink: '$route'" ;;
    esac
    if [ -f "$LEASE_RECORD" ]; then
        grep -qx "router=$OUTSIDE_ROUTER" "$LEASE_RECORD" || problem "the lease record names no router $OUTSIDE_ROUTER"
        grep -qx "ip=$address" "$LEASE_RECORD" || problem "the lease record lacks ip=$address"
    else
        problem "no lease record $LEASE_RECORD"
    fi
    pinged="the router does not answer"
    if ping_gateway "$OUTSIDE_ROUTER"; then pinged="the router answers"; else problem "$OUTSIDE_ROUTER does not answer a ping"; fi
    run_wc --no-watch router-outside-leave leave
    [ "$RC" -eq 0 ] || problem "leave: exit code $RC"
    ! ip route show dev eth1 | grep -q '^default' || problem "after the leave: $(ip route show dev eth1 | grep '^default')"
    [ ! -e "$LEASE_RECORD" ] || problem "after the leave the lease record stays"
    outside_dhcpd_off
    station_reset
    verdict router-outside "$address, default route '$route', $pinged, the lease recorded; after the leave no route, no record"
}
