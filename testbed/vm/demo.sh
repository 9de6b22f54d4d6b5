# Mode "demo": shows wifi-connect as a user meets it: a scan, then a join of an
# open network and of a WEP network, with everything they print. Sourced by /init.

mkdir -p /root/demo
cd /root/demo || exit 1
umask 077
printf '%s\n' "$KEY_WEP40" >/root/demo/wep.key
umask 022

demo() { # COMMAND...: shows the command, runs it, shows its exit code
    echo
    echo "demo\$ $*"
    t0=$(now_ms)
    "$@" 2>&1
    rc=$?
    echo "(exit code $rc, $(($(now_ms) - t0)) ms)"
    return 0
}

echo
echo "=== The simulated radio: access points tb-open, tb-wep40 (WEP-40, key in wep.key), tb-wep104,"
echo "=== tb-wep104hex, a hidden one, a 32-byte name, tb-shared (shared key only) and tb-switch."
demo wifi-connect scan
demo wifi-connect join tb-open
demo ping -c 2 198.18.1.1
station_reset
demo wifi-connect join tb-wep40 --wep-key-file wep.key
demo ping -c 2 198.18.2.1
demo iw dev eth1 link
echo
echo "=== The log of the last join (data/log.txt), its last lines:"
tail -n 12 data/log.txt
result demo PASS "demo finished"
