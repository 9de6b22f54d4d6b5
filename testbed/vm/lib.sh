# Helpers shared by the modes of the simulated radio (sourced by /init).

# The networks of the main access point: interface, subnet number, SSID.
# Each gets 198.18.N.0/24 (the range set aside for network test beds), its
# own udhcpd, the router at .1 and a name server at .53.
BSS_TABLE="wlan0 1 tb-open
wlan0_1 2 tb-wep40
wlan0_2 3 tb-wep104
wlan0_3 4 tb-wep104hex
wlan0_4 5 tb-hidden
wlan0_5 6 long
wlan0_6 7 tb-shared
wlan2 8 tb-switch"

LONG_SSID="$(printf 'Caf\351 & Bar  free WiFi 2.4GHz  #3')"
KEY_WEP40='k4Z!q'
KEY_WEP104='Tb-104 secret'
KEY_WEP104_HEX='d1e2f3a4b5c6d7e8f9000a1b2c'
KEY_SHARED='s7Hrd'
# The engine's DHCP script, at its installed place.
DHCP_SCRIPT=/usr/lib/wifi-connect/udhcpc-script

uptime_s() { cut -d' ' -f1 /proc/uptime; }
# Milliseconds since boot, in 10 ms steps, without starting a program.
now_ms() {
    read -r up _ </proc/uptime
    echo $((${up%.*}${up#*.} * 10))
}

accelerator() {
    if dmesg | grep -q 'Hypervisor detected: KVM'; then echo "accelerator kvm"; else echo "accelerator tcg"; fi
}

# Runs a command in the access points' network namespace.
ap() { nsenter -t "$AP_NS" -n "$@"; }

wait_for() { # TENTHS COMMAND...: polls COMMAND until it succeeds or TENTHS of a second pass
    local deadline=$(($(now_ms) + $1 * 100))
    shift
    while ! "$@" >/dev/null 2>&1; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        usleep 100000
    done
}

phy_of() { cat "/sys/class/net/$1/phy80211/name"; }

radio_up() {
    t_start=$(now_ms)
    modprobe mac80211_hwsim radios=3 || return 1
    wait_for 50 test -e /sys/class/net/wlan2 || return 1
    ap_phy0=$(phy_of wlan0)
    ap_phy2=$(phy_of wlan2)
    ip link set lo up
    ip link set wlan1 name eth1 || return 1
    t_modules=$(now_ms)

    # The supplicant first: its own first scan is over by the time the access points are up.
    wpa_supplicant -B -t -f /tmp/wpa_supplicant.log -i eth1 -D nl80211 -c /etc/testbed/wpa_supplicant.conf \
        -P /run/wpa_supplicant.pid >/tmp/wpa_supplicant.out 2>&1 || { cat /tmp/wpa_supplicant.out; return 1; }

    # The access points live in a network namespace of their own, so that
    # DHCP really crosses the simulated air.
    unshare -n sleep 2147483647 &
    AP_NS=$!
    wait_for 20 test -e "/proc/$AP_NS/ns/net" || return 1
    usleep 50000
    iw phy "$ap_phy0" set netns "$AP_NS" || return 1
    iw phy "$ap_phy2" set netns "$AP_NS" || return 1
    ap ip link set lo up

    ap hostapd -B -P /run/hostapd.pid /etc/testbed/hostapd.conf >/tmp/hostapd.out 2>&1 ||
        { cat /tmp/hostapd.out; return 1; }
    ap hostapd -B -P /run/hostapd-switch.pid /etc/testbed/hostapd-switch.conf >/tmp/hostapd-switch.out 2>&1 ||
        { cat /tmp/hostapd-switch.out; return 1; }

    while read -r ifname net _; do
        ap ip addr add "198.18.$net.1/24" dev "$ifname" || return 1
        cat >"/run/udhcpd-$ifname.conf" <<EOF
interface $ifname
start 198.18.$net.100
end 198.18.$net.199
lease_file /run/udhcpd-$ifname.leases
pidfile /run/udhcpd-$ifname.pid
opt subnet 255.255.255.0
opt broadcast 198.18.$net.255
opt router 198.18.$net.1
opt dns 198.18.$net.53
opt lease 3600
EOF
        touch "/run/udhcpd-$ifname.leases"
        ap udhcpd -a 100 "/run/udhcpd-$ifname.conf" || return 1
    done <<EOF
$BSS_TABLE
EOF
    t_aps=$(now_ms)

    wait_for 50 test -S /run/wpa_supplicant/eth1 || return 1
    # Without this the supplicant drops every association it did not make.
    [ "$(wpa_cli -i eth1 disconnect)" = OK ] || return 1
    wait_for 150 all_on_air || echo "TESTBED not every access point answers a scan"
    t_end=$(now_ms)
    echo "TESTBED radio: modules $((t_modules - t_start)) ms, access points $((t_aps - t_modules)) ms," \
        "supplicant ready and all 8 networks in a scan $((t_end - t_aps)) ms"
    return 0
}

all_on_air() { # a scan that sees all 8 access points
    [ "$(wpa_cli -i eth1 scan)" = OK ] || return 1
    wait_for 30 sh -c '[ "$(wpa_cli -i eth1 scan_results | grep -c "^02:00:00:00:0[02]:0[0-6]")" -ge 8 ]'
}

# Leaves the station as it was at start: not associated, no key, no address.
station_reset() {
    killall -q udhcpc
    iwconfig eth1 essid off 2>/dev/null
    iwconfig eth1 key off 2>/dev/null
    ip addr flush dev eth1 2>/dev/null
    wait_for 30 not_associated
    return 0
}

# RESULT NAME PASS|FAIL DETAIL
result() {
    name=$1
    verdict=$2
    shift 2
    echo "RESULT $name $verdict $*"
}

associated_bssid() { iwgetid -a -r eth1 2>/dev/null; }
is_associated() {
    b=$(associated_bssid)
    [ -n "$b" ] && [ "$b" != "00:00:00:00:00:00" ]
}
not_associated() { ! is_associated; }
eth1_address() { ip -4 addr show dev eth1 | sed -n 's/.*inet \([0-9.]*\/[0-9]*\).*/\1/p' | head -n 1; }
