# The join timings of the mode "test": wifi-connect against wpa_supplicant
# joining the same network by itself. Sourced by test.sh, with the harness.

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
# open, wep (SECRET the ASCII key), psk or sae (SECRET the passphrase), owe.
supplicant_join() { # SSID KIND [SECRET]
    station_reset
    forget_scans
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
    owe)
        wpa_cli -i eth1 set_network "$id" key_mgmt OWE >/dev/null
        wpa_cli -i eth1 set_network "$id" ieee80211w 2 >/dev/null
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
    # Its block gone, the supplicant is idle again: nobody tells it to disconnect.
    wpa_cli -i eth1 remove_network "$id" >/dev/null
    [ $ok -eq 1 ] && echo "$((t2 - t0)) $((t1 - t0))"
}

# Each side of a timing starts from a supplicant that holds no scan, so that
# each scans for itself: the supplicant would otherwise connect from the scan
# that wifi-connect's run made a moment before (and wifi-connect from the
# supplicant's), which it takes for 5 s.
forget_scans() { wpa_cli -i eth1 bss_flush 0 >/dev/null; }

JOIN_ROUNDS=5

median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Join time of wifi-connect (start to IP configuration) against wpa_supplicant
# joining the same network by itself with the same DHCP client (select_network
# to lease), alternately, JOIN_ROUNDS times each; medians, and "RATIO NAME x".
# With a TARGET the verdict says whether the ratio is within it; "-" only
# reports it. Nothing else polls the driver meanwhile: the kernel's own events
# time its scan. The result is NAME-time. KIND and SECRET are supplicant_join's.
# join_time NAME --target TARGET --ssid SSID --kind KIND [--secret SECRET]
# [-- WIFI-CONNECT OPTIONS...]
join_time() {
    # Not "name": run_wc sets that.
    jt_name=$1
    shift
    jt_target="" jt_ssid="" jt_kind="" jt_secret=""
    take_options jt "target ssid kind secret" "$@" || { wrong_words "$jt_name-time" join_time && return; }
    shift "$OPT_SHIFT"
    jt_limit=$jt_target
    wc_ms=""
    sup_ms=""
    sup_assoc=""
    sup_dhcp=""
    raw_s=""
    scan_s=""
    auth_s=""
    dhcp_s=""
    for round in $(seq 1 "$JOIN_ROUNDS"); do
        station_reset
        forget_scans
        iw event -t >/tmp/iw-events.log 2>&1 &
        events=$!
        usleep 300000
        run_wc --no-watch "$jt_name-$round" join "$jt_ssid" "$@"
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
    w=$(median $wc_ms)
    s=$(median $sup_ms)
    ratio=$(awk -v w="$w" -v s="$s" 'BEGIN { if (s > 0) printf "%.2f", w / s }')
    echo "INFO $jt_name, median of $JOIN_ROUNDS: wifi-connect $w ms (runs:$wc_ms), wpa_supplicant $s ms (runs:$sup_ms)," \
        "ratio $ratio"
    echo "INFO $jt_name, medians: wifi-connect's scan $(median $scan_s) s (the kernel's $(median $raw_s) ms)," \
        "authentication $(median $auth_s) s, DHCP $(median $dhcp_s) s; wpa_supplicant's association" \
        "$(median $sup_assoc) ms, DHCP $(median $sup_dhcp) ms"
    echo "RATIO $jt_name ${ratio:-?}"
    # The target is reported, not enforced: under software emulation on a
    # shared machine a few slow rounds move a median by half.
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
