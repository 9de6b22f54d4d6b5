# Mode "radio": proves the simulated radio with the system's own tools
# (wpa_cli, iwconfig, udhcpc), without our programs. Sourced by /init.

scan_results() {
    wpa_cli -i eth1 scan >/dev/null
    sleep 1
    wpa_cli -i eth1 scan_results
}

# radio_join NAME EXPECT SSID [KEY]: associates through wext, then asks for a
# lease. EXPECT: lease, association (but no lease) or nothing.
radio_join() {
    name=$1
    expect=$2
    ssid=$3
    key=${4:-}
    station_reset
    t0=$(now_ms)
    if [ -n "$key" ]; then iwconfig eth1 key "$key" || { result "$name" FAIL "key refused"; return; }; fi
    iwconfig eth1 essid -- "$ssid" || { result "$name" FAIL "essid refused"; return; }
    if ! wait_for 150 is_associated; then
        [ "$expect" = nothing ] && verdict=PASS || verdict=FAIL
        result "$name" $verdict "no association in 15 s"
        return
    fi
    t1=$(now_ms)
    if ! udhcpc -i eth1 -n -q -t 3 -T 1 -A 1 -s "$DHCP_SCRIPT" >/tmp/udhcpc.out 2>&1; then
        [ "$expect" = association ] && verdict=PASS || verdict=FAIL
        result "$name" $verdict "associated with $(associated_bssid) in $((t1 - t0)) ms, no lease"
        return
    fi
    t2=$(now_ms)
    [ "$expect" = lease ] && verdict=PASS || verdict=FAIL
    result "$name" $verdict "bssid $(associated_bssid), associated in $((t1 - t0)) ms, $(eth1_address) in $((t2 - t1)) ms"
}

# The Wireless Extensions' road beside the supplicant: it must have been told
# to disconnect, else it drops every association it did not make.
WEXT_ROAD=1
wpa_cli -i eth1 disconnect >/dev/null
echo "--- scan"
scan_results
for i in 1 2 3; do
    r=$(wpa_cli -i eth1 scan)
    sleep 1
    echo "scan $i ($r): $(wpa_cli -i eth1 scan_results | tail -n +2 | wc -l) networks"
done
radio_join radio-open lease tb-open
radio_join radio-wep40 lease tb-wep40 "s:$KEY_WEP40"
radio_join radio-wep104 lease tb-wep104 "s:$KEY_WEP104"
radio_join radio-wep104hex lease tb-wep104hex "$KEY_WEP104_HEX"
radio_join radio-hidden lease tb-hidden
radio_join radio-long lease "$LONG_SSID"
echo "--- scan while associated to the hidden network"
radio_join radio-hidden2 lease tb-hidden
scan_results

echo "--- wrong key, open system"
radio_join radio-wrongkey association tb-wep40 "s:wrong"
echo "--- wrong key, shared key only"
radio_join radio-shared-wrong nothing tb-shared "s:wrong"
radio_join radio-shared lease tb-shared "s:$KEY_SHARED"
station_reset

echo "--- switching off tb-switch"
before=$(scan_results | grep -c tb-switch)
ap hostapd_cli -p /run/hostapd -i wlan2 disable >/dev/null
after=$(scan_results | grep -c tb-switch)
ap hostapd_cli -p /run/hostapd -i wlan2 enable >/dev/null
# The supplicant keeps only what its last scan saw.
[ "$before" = 1 ] && [ "$after" = 0 ] && verdict=PASS || verdict=FAIL
result radio-switch-off $verdict "tb-switch in the supplicant's results: $before before, $after after one scan"
station_reset
