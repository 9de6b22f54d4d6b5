# Helpers shared by the modes of the simulated radio (sourced by /init).

# The street's table (street.tsv: its fields are described there).
STREET=/etc/testbed/street.tsv

# The networks that a station can get an address on: "IFACE N" lines. Each
# gets 198.18.N.0/24 (the range set aside for network test beds), its own
# udhcpd, the router at .1 and a name server at .53. The neighbours that are
# only seen get none, and neither does tb-nodhcp.
street_subnets() { awk -F'\t' '!/^#/ && $8 != "-" { print $2, $8 }' "$STREET"; }

# hostapd's configurations, one per access-point radio, each in the folder of
# the scenarios that use it (paths below /etc/testbed).
AP_CONFS_NEAR="wext/hostapd.conf wpa/hostapd-switch.conf wpa/hostapd-secure.conf street/hostapd-street.conf"
AP_CONFS_FAR="street/hostapd-far.conf"

LONG_SSID="$(printf 'Caf\351 & Bar  free WiFi 2.4GHz  #3')"
CYRILLIC_SSID="$(printf '\320\232\320\260\321\204\320\265 \320\243\321\216\321\202')"   # Кафе Уют
CYRILLIC_HEX=d09ad0b0d184d0b520d0a3d18ed182
CYRILLIC_SHOWN='\xd0\x9a\xd0\xb0\xd1\x84\xd0\xb5 \xd0\xa3\xd1\x8e\xd1\x82'   # on a terminal
CYRILLIC_JSON='"\u041a\u0430\u0444\u0435 \u0423\u044e\u0442"'
UTF8_32_SSID="$(printf '\343\202\253\343\203\225\343\202\247\346\235\261\344\272\254\342\230\225 Wi-Fi 24 \360\237\223\266')"   # カフェ東京☕ Wi-Fi 24 📶
UTF8_32_HEX=e382abe38395e382a7e69db1e4baace298952057692d466920323420f09f93b6
UTF8_32_JSON='"\u30ab\u30d5\u30a7\u6771\u4eac\u2615 Wi-Fi 24 \ud83d\udcf6"'
# The ad hoc cell: the street's line without a hostapd configuration.
ADHOC_SSID=$(awk -F'\t' '!/^#/ && $3 == "-" { print $5 }' "$STREET")
ADHOC_BSSID=$(awk -F'\t' '!/^#/ && $3 == "-" { print $4 }' "$STREET")
KEY_WEP40='k4Z!q'
KEY_WEP104='Tb-104 secret'
KEY_WEP104_HEX='d1e2f3a4b5c6d7e8f9000a1b2c'
KEY_SHARED='s7Hrd'
# The WPA networks' secrets (wpa/hostapd-secure.conf).
KEY_WPA2='Corner shop 42!'
KEY_WPA2_HEX=9df117eb2d60441bcf474ad13d7711be51a89dde8a1f0f979af29bbe7805e9d7
KEY_SAE='Quiet street 7'
# The enterprise networks' (eap/): alice's password, and the passphrase of
# carol's client key (eap-certs.sh encrypts it with this one).
KEY_EAP_PASSWORD='Office chair 9'
KEY_EAP_CLIENT='Paper lantern 5'
# One WPA2 network served by two access points on one LAN (supplicant/hostapd-roam-a.conf
# and supplicant/hostapd-roam-b.conf, a bridge in the access points' namespace, KEY_WPA2).
ROAM_SSID=tb-roam
ROAM_NET=22
ROAM_A=02:00:00:00:0a:00
ROAM_B=02:00:00:00:0b:00
# The engine's DHCP script, at its installed place.
DHCP_SCRIPT=/usr/lib/wifi-connect/udhcpc-script
# The unit that Debian's wpasupplicant starts an interface's supplicant with
# (the host's copy), and the configuration file it names for the station eth1.
DEBIAN_UNIT=/etc/testbed/wpa_supplicant@.service
SUPPLICANT_CONF=/etc/wpa_supplicant/wpa_supplicant-eth1.conf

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

# The radios: wlan1 becomes the station eth1, the engine's name; wlan0 stays
# a station under the kernel's own name, for the guide's commands on a device
# (its supplicant is theirs to start). The others serve the street from a
# network namespace of their own: wlan7 (named wlan0 there) the networks the
# scenarios join (wext/hostapd.conf), wlan2 the one that a scenario switches off,
# wlan3 the WPA family, wlan4 and wlan5 the neighbours, wlan6 an ad hoc cell,
# wlan8 and wlan9 the two access points of one network on one LAN (on the air
# only for their scenarios: supplicant/scenarios.sh), wlan10 a crowd of 72
# (on the air only for its scenario: street/scenarios.sh).
AP_RADIOS="wlan7 wlan2 wlan3 wlan4 wlan5 wlan6 wlan8 wlan9 wlan10"
N_RADIOS=11

radio_up() {
    t_start=$(now_ms)
    modprobe mac80211_hwsim radios=$N_RADIOS || return 1
    # The ciphers of WPA2 and WPA3 (CCMP, and BIP for protected management
    # frames): hostapd cannot set a group key without them. The bridge joins
    # two access points of one network to one LAN.
    for m in ctr ccm cmac bridge; do modprobe "$m" || echo "TESTBED cannot load the kernel module $m"; done
    wait_for 50 test -e /sys/class/net/wlan$((N_RADIOS - 1)) || return 1
    ap_phys=""
    for r in $AP_RADIOS; do ap_phys="$ap_phys $(phy_of "$r")"; done
    ip link set lo up
    ip link set wlan1 name eth1 || return 1
    t_modules=$(now_ms)

    # The supplicant first: its own first scan is over by the time the access points are up.
    start_supplicant || return 1

    # The access points live in a network namespace of their own, so that
    # DHCP really crosses the simulated air.
    unshare -n sleep 2147483647 &
    AP_NS=$!
    wait_for 20 test -e "/proc/$AP_NS/ns/net" || return 1
    usleep 50000
    for p in $ap_phys; do iw phy "$p" set netns "$AP_NS" || return 1; done
    # tb-open keeps the address of the radio that served it before the station
    # wlan0 took the kernel's first radio (02:00:00:00:00:00): the station moves aside.
    ip link set wlan0 address 02:00:00:00:08:00 || return 1
    ap ip link set wlan7 name wlan0 || return 1
    ap ip link set wlan0 address 02:00:00:00:00:00 || return 1
    # The roaming pair would share 02:00:00:00:08:00 with the station wlan0.
    ap ip link set wlan8 address "$ROAM_A" || return 1
    ap ip link set wlan9 address "$ROAM_B" || return 1
    ap ip link set lo up

    # The networks the scenarios join must come up; a neighbour that does not
    # only fails the checks that look for it. The supplicant lists access
    # points in the order it first saw them: the far end of the street comes
    # on the air last, so that it is what a full reply leaves out.
    start_aps $AP_CONFS_NEAR || return 1
    # The ad hoc cell: a station of its own on the spare radio.
    ap iw dev wlan6 set type ibss || return 1
    ap ip link set wlan6 up || return 1
    ap iw dev wlan6 ibss join "$ADHOC_SSID" 2412 fixed-freq "$ADHOC_BSSID" beacon-interval 50 || return 1
    while read -r ifname net _; do
        ap ip link show "$ifname" >/dev/null 2>&1 || continue
        start_dhcpd "$ifname" "$net" || return 1
    done <<EOF
$(street_subnets)
EOF
    t_aps=$(now_ms)

    # As on a device, nobody tells the supplicant to disconnect.
    wait_for 50 supplicant_answers || return 1
    wait_for_street $AP_CONFS_NEAR
    t_near=$(now_ms)
    start_aps $AP_CONFS_FAR
    wait_for_street $AP_CONFS_NEAR $AP_CONFS_FAR
    t_end=$(now_ms)
    echo "TESTBED radio: modules $((t_modules - t_start)) ms, access points $((t_aps - t_modules)) ms," \
        "supplicant ready and $(count_aps $AP_CONFS_NEAR) access points in a scan $((t_near - t_aps)) ms," \
        "the far end of the street $((t_end - t_near)) ms"
    return 0
}

# The station's supplicant, as a Debian device starts it: the command line of
# Debian's unit wpa_supplicant@.service for eth1 (its configuration file
# /etc/wpa_supplicant/wpa_supplicant-eth1.conf, the testbed's
# wpa_supplicant.conf), in the background with a pid file and its log, which
# goes on in the same file. Nobody tells it to disconnect afterwards.
supplicant_command() { sed -n 's/^ExecStart=//p' "$DEBIAN_UNIT" | sed 's/%I/eth1/g'; }
start_supplicant() {
    if [ ! -f "$SUPPLICANT_CONF" ]; then
        mkdir -p "$(dirname "$SUPPLICANT_CONF")"
        cp /etc/testbed/wpa_supplicant.conf "$SUPPLICANT_CONF"
    fi
    # shellcheck disable=SC2046 # the unit's command and its words
    $(supplicant_command) -B -t -f /tmp/wpa_supplicant.log -P /run/wpa_supplicant.pid \
        >/tmp/wpa_supplicant.out 2>&1 || { cat /tmp/wpa_supplicant.out; return 1; }
}
supplicant_answers() { [ "$(wpa_cli -i eth1 ping 2>/dev/null)" = PONG ]; }
# Kills the station's supplicant (SIGNAL, TERM unless given) and starts it again
# as it is started, with nobody's help afterwards; true once it answers.
restart_supplicant() { # [SIGNAL]
    pid=$(cat /run/wpa_supplicant.pid 2>/dev/null)
    [ -z "$pid" ] || kill "-${1:-TERM}" "$pid" 2>/dev/null
    [ -z "$pid" ] || wait_for 50 sh -c "! test -e /proc/$pid" || return 1
    rm -f /run/wpa_supplicant/eth1
    start_supplicant && wait_for 100 supplicant_answers
}

# The DHCP server of 198.18.NET.0/24 on IFNAME in the access points' namespace,
# the router .1 (IFNAME's address) and the name server .53.
start_dhcpd() { # IFNAME NET
    ap ip addr add "198.18.$2.1/24" dev "$1" || return 1
    cat >"/run/udhcpd-$1.conf" <<EOF
interface $1
start 198.18.$2.100
end 198.18.$2.199
lease_file /run/udhcpd-$1.leases
pidfile /run/udhcpd-$1.pid
opt subnet 255.255.255.0
opt broadcast 198.18.$2.255
opt router 198.18.$2.1
opt dns 198.18.$2.53
opt lease 3600
EOF
    touch "/run/udhcpd-$1.leases"
    ap udhcpd -a 100 "/run/udhcpd-$1.conf"
}

# One hostapd for each CONF (a path below /etc/testbed), its pid file
# /run/BASENAME.pid (the file's name less ".conf").
start_aps() { # CONF...
    for conf in "$@"; do
        conf_name=$(basename "$conf" .conf)
        ap hostapd -B -P "/run/$conf_name.pid" "/etc/testbed/$conf" >"/tmp/$conf_name.out" 2>&1 && continue
        echo "TESTBED hostapd did not start with $conf:"
        sed 's/^/  | /' "/tmp/$conf_name.out"
        case "$conf_name" in hostapd | hostapd-switch) return 1 ;; esac
    done
}

count_aps() { (cd /etc/testbed && cat "$@" | grep -cE '^(interface|bss)='); }

wait_for_street() { # CONF...: until a scan sees every access point of them
    N_APS=$(count_aps "$@")
    wait_for 200 all_on_air || echo "TESTBED not every access point answers a scan: $(on_air) of $N_APS"
}

# Access points of the street in the supplicant's last scan (the ad hoc cell is not one).
on_air() { wpa_cli -i eth1 scan_results | grep -c '^02:00:00:00:0[0-5]:'; }

all_on_air() { # a scan that sees all N_APS access points
    [ "$(wpa_cli -i eth1 scan)" = OK ] || return 1
    wait_for 30 sh -c "[ \"\$(wpa_cli -i eth1 scan_results | grep -c '^02:00:00:00:0[0-5]:')\" -ge $N_APS ]"
}

# Under emulation the kernel's own search for a hidden network by name (a probe
# on every channel of both bands, answered by hostapd within one dwell) takes
# 9 s or misses; the adapter gives a hidden network 1 s before DHCP starts. A
# directed probe beforehand lets the kernel know the name, as a real radio's
# quicker search would.
prime_hidden() {
    for try in 1 2 3 4 5; do
        iw dev eth1 scan freq 2412 ssid tb-hidden >/dev/null 2>&1
        if iw dev eth1 scan dump 2>/dev/null | grep -q 'SSID: tb-hidden$'; then
            echo "  the kernel knows tb-hidden after $try directed probe(s)"
            return 0
        fi
        usleep 200000
    done
    echo "  tb-hidden did not answer 5 directed probes"
}

# The far end of the street goes quiet (after a scan that shows it all). The
# supplicant lists networks in the order it first saw them, and the networks
# that the joins need come first, but a scan that missed one would move it
# behind the far end and out of the adapter's 2048-byte reply. Afterwards
# every network fits.
far_end_off() {
    [ "${FAR_END_OFF:-0}" = 0 ] || return 0
    FAR_END_OFF=1
    ap hostapd_cli -p /run/hostapd -i wlan5 disable >/dev/null
    wait_for 100 far_gone || echo "TESTBED the far end of the street is still on the air"
    echo "TESTBED the far end of the street is off: $(on_air) access points on the air"
}
far_gone() {
    [ "$(wpa_cli -i eth1 scan)" = OK ] &&
        wait_for 20 sh -c "! wpa_cli -i eth1 scan_results | grep -q '^02:00:00:00:05:'"
}

# Leaves the station as it was at start: not associated, no key, no address,
# the supplicant without blocks and, as at start, not told to disconnect.
station_reset() {
    killall -q udhcpc
    # A join leaves its association with the supplicant.
    wpa_cli -i eth1 remove_network all >/dev/null 2>&1
    # Free to connect again, should anything have told it to disconnect; with
    # no block it stays idle. By way of the Wireless Extensions (WEXT_ROAD=1,
    # set where that begins) told to disconnect instead, as that way needs.
    if [ "${WEXT_ROAD:-0}" = 1 ]; then
        wpa_cli -i eth1 disconnect >/dev/null 2>&1
    else
        wpa_cli -i eth1 reconnect >/dev/null 2>&1
    fi
    iwconfig eth1 essid off 2>/dev/null
    iwconfig eth1 key off 2>/dev/null
    iwconfig eth1 mode managed 2>/dev/null
    ip addr flush dev eth1 2>/dev/null
    wait_for 30 not_associated
    return 0
}

# The station as the system leaves it at boot, for a scenario run on its own:
# the supplicant's configuration file as installed, the supplicant started
# again as the system starts it (nobody tells it anything), nothing of ours
# left (blocks, DHCP client, lease records, addresses), and a scan that sees
# the street (less its far end once that is off).
fresh_station() {
    cp /etc/testbed/wpa_supplicant.conf "$SUPPLICANT_CONF"
    killall -q udhcpc
    WEXT_ROAD=0
    restart_supplicant TERM || echo "TESTBED the supplicant did not answer after its restart"
    station_reset
    # What a lease gave the resolver goes with it, as its record says, before the record goes.
    [ ! -f /var/run/wifi-connect/resolv.eth1 ] || interface=eth1 "$DHCP_SCRIPT" deconfig >/dev/null 2>&1
    rm -f /var/run/wifi-connect/lease.eth1 /var/run/wifi-connect/resolv.eth1
    if [ "${FAR_END_OFF:-0}" = 1 ]; then
        # shellcheck disable=SC2086 # the names have no blanks
        wait_for_street $AP_CONFS_NEAR
    else
        # shellcheck disable=SC2086
        wait_for_street $AP_CONFS_NEAR $AP_CONFS_FAR
    fi
    echo "TESTBED the station afresh: the supplicant restarted, $(on_air) access points in its scan"
}

# Prints a file indented, so that the console keeps a record of what the user saw.
show() { # LABEL FILE
    [ -s "$2" ] || return 0
    echo "  $1:"
    sed 's/^/  | /' "$2"
}

# Network blocks that wifi-connect's adapter marked as its own (id_str).
own_blocks() {
    n=0
    for id in $(wpa_cli -i eth1 list_networks | tail -n +2 | cut -f1); do
        wpa_cli -i eth1 get_network "$id" id_str | grep -q '^"WiFiCardAdapter' && n=$((n + 1))
    done
    echo "$n"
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
