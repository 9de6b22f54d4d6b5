# Mode "demo": shows wifi-connect as a user meets it in a crowded street: a
# scan with each network's security, a WPA2-PSK join by passphrase, a WPA2-Enterprise
# network refused, then one join after another (WEP, open, hexadecimal WEP,
# hidden, Cyrillic, ad hoc, open) and a network without DHCP, with everything
# they print. Sourced by /init.

mkdir -p /root/demo
cd /root/demo || exit 1
umask 077
printf '%s\n' "$KEY_WEP40" >/root/demo/wep.key
printf '%s\n' "$KEY_WEP104_HEX" >/root/demo/wep104hex.key
printf '%s\n' "$KEY_WPA2" >/root/demo/wpa2.key
umask 022

demo() { # COMMAND...: shows the command, runs it, shows its exit code
    echo
    echo "demo\$ $*"
    t0=$(now_ms)
    # The console is a terminal: nothing may wait there for a key.
    "$@" </dev/null 2>&1
    rc=$?
    echo "(exit code $rc, $(($(now_ms) - t0)) ms)"
    return 0
}

echo
echo "=== The simulated street: $N_APS access points on 5 radios and an ad hoc cell. Open, WEP, WPA2-PSK,"
echo "=== WPA3-SAE, WPA2-Enterprise, mixed modes and OWE; names in Latin, Cyrillic, CJK, Arabic, Thai and emoji."
echo "=== The supplicant's reply is longer than the adapter's 2048 bytes: the far end of the street is left out."
echo "=== The supplicant's own view (wpa_cli scan_results), $(wpa_cli -i eth1 scan_results | wc -c) bytes:"
wpa_cli -i eth1 scan_results
demo wifi-connect scan
demo wifi-connect join tb-wpa2 --psk-file wpa2.key
demo ping -c 2 198.18.12.1
demo wifi-connect join tb-eap
far_end_off
demo wifi-connect join tb-wep40 --wep-key-file wep.key
demo ping -c 2 198.18.2.1
demo wifi-connect join tb-open
demo ping -c 2 198.18.1.1
demo wifi-connect join tb-wep104hex --wep-key-file wep104hex.key
prime_hidden
demo wifi-connect join tb-hidden --hidden
demo wifi-connect join "$CYRILLIC_SSID" --json
demo wifi-connect join tb-adhoc --adhoc
demo ping -c 2 198.18.11.1
demo iwconfig eth1
demo wifi-connect join tb-open
demo wifi-connect join tb-nodhcp
echo
echo "=== The log of the last join (root's: /var/log/wifi-connect/data/log.txt), its last lines:"
tail -n 12 /var/log/wifi-connect/data/log.txt
result demo PASS "demo finished"
