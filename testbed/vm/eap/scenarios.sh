# The enterprise networks (eap/hostapd-eap.conf): tb-corp (WPA2-Enterprise)
# and tb-corp3 (WPA3-Enterprise) with hostapd's own EAP server, on the air
# between eap_up and eap_down. Each method is proven first with the supplicant
# alone, so that a failure is the product's; then wifi-connect joins.
EAP_SSID=tb-corp
EAP3_SSID=tb-corp3
EAP_BSSID=$ROAM_A
EAP_NET=23
EAP3_NET=24
EAP_CERTS=/etc/testbed/eap-certs
EAP_DOMAIN=radius.tb.example
AP_CONFS_EAP="eap/hostapd-eap.conf"
AP_CONFS_ROGUE="eap/hostapd-eap-rogue.conf"

eap_seen() { # SSID
    [ "$(wpa_cli -i eth1 scan)" = OK ] || return 1
    wait_for 30 sh -c "wpa_cli -i eth1 scan_results | grep -q '	$1\$'"
}
eap_up() {
    umask 077
    printf '%s\n' "$KEY_EAP_PASSWORD" >/tmp/keys/eap
    printf '%s\n' 'Office chair 8' >/tmp/keys/eapwrong
    printf '%s\n' "$KEY_EAP_CLIENT" >/tmp/keys/eapclient
    umask 022
    # shellcheck disable=SC2086 # the names have no blanks
    start_aps $AP_CONFS_EAP
    start_dhcpd wlan8 "$EAP_NET" || echo "TESTBED the DHCP server of $EAP_SSID did not start"
    start_dhcpd wlan8_1 "$EAP3_NET" || echo "TESTBED the DHCP server of $EAP3_SSID did not start"
    if wait_for 150 eap_seen "$EAP3_SSID" && eap_seen "$EAP_SSID"; then
        echo "TESTBED $EAP_SSID and $EAP3_SSID on the air"
    else
        echo "TESTBED a scan does not see $EAP_SSID and $EAP3_SSID: $(tail -n 5 /tmp/hostapd-eap.out | tr '\n' ' ')"
    fi
}
eap_down() {
    for conf in hostapd-eap hostapd-eap-rogue; do
        pid=$(cat "/run/$conf.pid" 2>/dev/null)
        [ -z "$pid" ] || kill "$pid" 2>/dev/null
        rm -f "/run/$conf.pid"
    done
    for ifname in wlan8 wlan8_1; do
        pid=$(cat "/run/udhcpd-$ifname.pid" 2>/dev/null)
        [ -z "$pid" ] || kill "$pid" 2>/dev/null
        ap ip addr flush dev "$ifname" 2>/dev/null
    done
    station_reset
}

# The supplicant alone joins with the same settings through wpa_cli (the
# testbed's own reference, not the product: its test password is on wpa_cli's
# command line): the time to COMPLETED in $ALONE_MS, or a problem. Its block
# goes afterwards.
eap_alone() { # SSID SETTINGS (";"-separated field=value, values as set_network takes them)
    station_reset
    id=$(wpa_cli -i eth1 add_network | tail -n 1)
    wpa_cli -i eth1 set_network "$id" ssid "\"$1\"" >/dev/null
    echo "$2" | sed "s|@PASSWORD@|\"$KEY_EAP_PASSWORD\"|; s|@KEYPASS@|\"$KEY_EAP_CLIENT\"|" | tr ';' '\n' | while IFS='=' read -r field value; do
        [ -z "$field" ] || wpa_cli -i eth1 set_network "$id" "$field" "$value" | grep -qx OK ||
            echo "TESTBED the supplicant refused $field"
    done
    t_alone=$(now_ms)
    wpa_cli -i eth1 select_network "$id" >/dev/null
    if wait_for 200 sh -c "wpa_cli -i eth1 status | grep -qx 'wpa_state=COMPLETED'"; then
        ALONE_MS=$(($(now_ms) - t_alone))
    else
        ALONE_MS=""
        problem "the supplicant alone did not join $1 ($(wpa_cli -i eth1 status | grep wpa_state))"
    fi
    wpa_cli -i eth1 remove_network "$id" >/dev/null
    station_reset
    wait_for 50 sh -c '! iwgetid -r eth1' || true
}

# scenario_eap NAME --net N --ssid SSID --bssid BSSID --summary SUMMARY
# [--key-mgmt KM] --alone SETTINGS [--stdin FILE] -- ARGS: the supplicant alone
# with SETTINGS, then wifi-connect's join with ARGS: its lease, the gateway,
# the key management, and no secret in any output.
scenario_eap() {
    eap_name=$1
    shift
    eap_net="" eap_ssid="" eap_bssid="" eap_summary="" eap_key_mgmt=- eap_alone="" eap_stdin=/dev/null
    take_options eap "net ssid bssid summary key-mgmt alone stdin" "$@" || { wrong_words "$eap_name" scenario_eap && return; }
    shift "$OPT_SHIFT"
    eap_alone "$eap_ssid" "$eap_alone"
    alone=$ALONE_MS
    scenario_join "$eap_name" --stdin "$eap_stdin" --bound 25 \
        --then "eap_check $eap_ssid $eap_bssid $eap_summary $eap_key_mgmt" \
        --net "$eap_net" --ssid "$eap_ssid" --key "$KEY_EAP_PASSWORD" -- "$@"
    echo "INFO $eap_name join: the supplicant alone COMPLETED in ${alone:-?} ms; wifi-connect associated at ${ASSOC_MS:-?} ms, its lease at $MS ms"
}
eap_check() { # SSID BSSID SUMMARY KEY-MGMT
    check_wpa "$@"
    for secret in "$KEY_EAP_PASSWORD" "$KEY_EAP_CLIENT"; do
        for f in "$OUT" "$ERR" "$LOG"; do
            ! grep -qF -- "$secret" "$f" || problem "a secret shows in $(basename "$f")"
            ! grep -qiF -- "$(printf %s "$secret" | hexdump -v -e '/1 "%02x"')" "$f" ||
                problem "a secret's bytes show in $(basename "$f")"
        done
    done
    ps w 2>/dev/null | grep -F -- "$KEY_EAP_PASSWORD" | grep -v grep >/dev/null && problem "a secret in a process's arguments"
    # status shows the method and the identity of the link, never a secret.
    eap_status=$("$WC" --log-dir /tmp/sc status 2>/dev/null | sed -n 's/^  802\.1X *//p')
    [ -n "$eap_status" ] || problem "status shows no 802.1X line"
    join_more=", key management $(wpa_cli -i eth1 status | sed -n 's/^key_mgmt=//p'), status: $eap_status"
}

# scenario_eap_fails NAME --reason TEXT [--ssid SSID] [--within MS] -- ARGS: the
# join fails with exit code 1 and TEXT, within MS of its start (the server's
# verdict comes in a second or two), leaves no block of ours and no lease, and
# shows no secret.
scenario_eap_fails() {
    ef_name=$1
    shift
    ef_reason="" ef_ssid=$EAP_SSID ef_within=10000 ef_no_auth=0
    take_options ef "reason ssid within no-auth" "$@" || { wrong_words "$ef_name" scenario_eap_fails && return; }
    shift "$OPT_SHIFT"
    station_reset
    SUPPLICANT_MARK=$(wc -c </tmp/wpa_supplicant.log)
    run_wc "$ef_name" join "$ef_ssid" "$@" --timeout 25
    [ "$RC" -eq 1 ] || problem "exit code $RC, 1 expected"
    [ "$MS" -le "$ef_within" ] || problem "ended after $MS ms, more than $ef_within"
    expect_reason "$ef_reason" "not its own reason"
    if [ "$ef_no_auth" = 1 ]; then
        ! grep -q 'scanning' "$ERR" || problem "it scanned"
        ! grep -q 'authenticating' "$ERR" || problem "it tried to authenticate"
    fi
    wpa_cli -i eth1 list_networks | grep -q WiFiCardAdapter && problem "a block of ours is left"
    ! ip -4 addr show dev eth1 | grep -q "inet 198\.18\.$EAP_NET\." || problem "eth1 holds an address of $ef_ssid"
    for f in "$OUT" "$ERR" "$LOG"; do
        ! grep -qF -- "$KEY_EAP_PASSWORD" "$f" || problem "the password shows in $(basename "$f")"
    done
    explain_supplicant
    verdict "$ef_name" "exit code $RC after $MS ms: ${last#wifi-connect: }"
}

# The access point that pretends to be tb-corp, alone on the air with the
# name (the network's own switched off; the list ends here): refused by its
# certificate, the password never asked for inside the tunnel.
scenario_eap_rogue() {
    pid=$(cat /run/hostapd-eap.pid 2>/dev/null)
    [ -z "$pid" ] || kill "$pid" 2>/dev/null
    rm -f /run/hostapd-eap.pid
    # shellcheck disable=SC2086 # the names have no blanks
    start_aps $AP_CONFS_ROGUE
    wait_for 150 sh -c "wpa_cli -i eth1 scan >/dev/null; usleep 500000; wpa_cli -i eth1 scan_results | grep -q '^$ROAM_B'" ||
        problem "the rogue access point is not on the air"
    scenario_eap_fails eap-rogue --reason "is not the one given" -- --bssid "$ROAM_B" --eap peap --identity alice \
        --ca-cert "$EAP_CERTS/ca.pem" --password-file /tmp/keys/eap
    ! tail -c +$((SUPPLICANT_MARK + 1)) /tmp/wpa_supplicant.log | grep -q 'MSCHAPV2' ||
        echo "INFO eap-rogue: the supplicant's log names MSCHAPV2 after the join started"
    pid=$(cat /run/hostapd-eap-rogue.pid 2>/dev/null)
    [ -z "$pid" ] || kill "$pid" 2>/dev/null
    rm -f /run/hostapd-eap-rogue.pid
}

# probe, then a join pinned to what it showed: the SHA-256 printed for depth 0
# is the server certificate's own (server.sha256, made with it).
scenario_eap_probe() {
    station_reset
    run_wc eap-probe probe "$EAP_SSID" --timeout 20
    [ "$RC" -eq 0 ] || problem "probe: exit code $RC: $(tail -n 1 "$ERR")"
    pin=$(awk '/^depth 0$/ { zero = 1 } zero && /^  sha256 / { print $2; exit }' "$OUT")
    [ "$pin" = "$(cat "$EAP_CERTS/server.sha256")" ] || problem "probe showed '$pin', not the server's SHA-256"
    expect_line "$OUT" "  dns      $EAP_DOMAIN" "probe shows no DNS name $EAP_DOMAIN"
    expect_line "$OUT" "  subject  /C=FR/O=tb Campus/CN=tb Campus CA" "probe shows no CA"
    wpa_cli -i eth1 list_networks | grep -q WiFiCardAdapter && problem "probe left a block of ours"
    probe_ms=$MS
    [ -n "$problems" ] && { verdict eap-probe-pin "$problems"; return; }
    scenario_join eap-probe-pin --bound 25 --then "eap_check $EAP_SSID $EAP_BSSID wpa2-enterprise -" \
        --net "$EAP_NET" --ssid "$EAP_SSID" --key "$KEY_EAP_PASSWORD" -- --eap peap --identity alice \
        --server-cert-sha256 "$pin" --password-file /tmp/keys/eap
    echo "INFO eap-probe-pin: probe read the chain in $probe_ms ms"
}
