# The guide "On a device" (README.md, section "On a device") on the station
# that keeps the kernel's name wlan0: its sh blocks are taken from the README
# and run as they stand, as root, each in a folder of its own; then status,
# leave, the log's place and the prerequisites as a user meets them. Sourced
# by test.sh; its scenarios use test.sh's helpers.

README=/etc/testbed/README.md
GUIDE=/tmp/sc/guide
TESTER_HOME=/home/tester
ROOT_LOG=/var/log/wifi-connect/data/log.txt

# The sh blocks of the section, one file each, in their order. Prints how many.
guide_blocks() {
    rm -rf "$GUIDE"
    mkdir -p "$GUIDE"
    awk -v dir="$GUIDE" '
        /^## / { inside = ($0 == "## On a device") }
        inside && /^```sh$/ { n++; file = sprintf("%s/block-%d.sh", dir, n); inblock = 1; next }
        inblock && /^```$/ { inblock = 0; close(file); next }
        inblock { print > file }
        END { print n + 0 }' "$README"
}
guide_block() { grep -l -F -- "$1" "$GUIDE"/block-*.sh 2>/dev/null | head -n 1; } # TEXT

# run_guide NAME TEXT: runs the block that holds TEXT with sh -e, as root, in
# the empty folder $WORK. Sets RC, MS, OUT, ERR.
run_guide() {
    name=$1
    block=$(guide_block "$2")
    dir=/tmp/sc/$name
    rm -rf "$dir"
    mkdir -p "$dir/work"
    WORK=$dir/work
    OUT=$dir/stdout
    ERR=$dir/stderr
    if [ -z "$block" ]; then
        RC=127
        problem "the guide has no sh block with '$2'"
        return
    fi
    echo "--- $name: the guide's $(basename "$block")"
    sed 's/^/  $ /' "$block"
    t0=$(now_ms)
    (cd "$WORK" && sh -e "$block" </dev/null >"$OUT" 2>"$ERR")
    RC=$?
    MS=$(($(now_ms) - t0))
    show stdout "$OUT"
    show stderr "$ERR"
    echo "  exit code $RC after $MS ms"
    [ "$RC" -eq 0 ] || problem "$(basename "$block") ended with exit code $RC: $(tail -n 1 "$ERR")"
    nothing_left_in "$WORK"
}

nothing_left_in() { # FOLDER: the caller's folder stays as it was, empty
    left=$(ls -A "$1")
    [ -z "$left" ] || problem "wifi-connect wrote into the caller's folder: $left"
}

# as_tester NAME ARGS...: wifi-connect as an unprivileged user in a folder of
# its own. Sets RC, OUT, ERR, WORK.
as_tester() {
    name=$1
    shift
    dir=/tmp/sc/$name
    rm -rf "$dir"
    mkdir -p "$dir/work"
    chown tester:tester "$dir/work"
    WORK=$dir/work
    OUT=$dir/stdout
    ERR=$dir/stderr
    echo "--- $name: (as tester) wifi-connect $*"
    su -s /bin/sh tester -c "cd $WORK && $WC $*" </dev/null >"$OUT" 2>"$ERR"
    RC=$?
    show stdout "$OUT"
    show stderr "$ERR"
    echo "  exit code $RC"
}

add_tester() {
    grep -q '^tester:' /etc/passwd && return 0
    echo "tester:x:1000:1000::$TESTER_HOME:/bin/sh" >>/etc/passwd
    echo "tester:x:1000:" >>/etc/group
    sed -i 's/^netdev:x:\([0-9]*\):$/netdev:x:\1:tester/' /etc/group
    mkdir -p "$TESTER_HOME"
    chown tester:tester "$TESTER_HOME"
}

wlan0_supplicant_pid() {
    for p in $(pidof wpa_supplicant); do
        tr '\0' ' ' <"/proc/$p/cmdline" | grep -q -- '-iwlan0' && echo "$p"
    done
}
dhcp_client_runs() { # IFNAME
    for c in /proc/[0-9]*/cmdline; do
        tr '\0' ' ' <"$c" 2>/dev/null | grep -q "^udhcpc .*-i $1 *$" && return 0
    done
    return 1
}
wlan0_address() { ip -4 addr show dev wlan0 | sed -n 's/.*inet \([0-9.]*\/[0-9]*\).*/\1/p' | head -n 1; }
wlan0_link() { iw dev wlan0 link 2>/dev/null; }
mode_of() { stat -c %a "$1" 2>/dev/null; }

# --- The supplicant as the guide starts it: Debian's form, its socket, its group.
scenario_guide_supplicant() {
    blocks=$(guide_blocks)
    echo "--- the guide: $blocks sh blocks in README.md's section \"On a device\""
    [ "$blocks" -ge 6 ] || problem "the guide has $blocks sh blocks, 6 expected"
    run_guide device-config "wpa_supplicant-wlan0.conf <<"
    run_guide device-supplicant "wpa_supplicant -B"
    wait_for 50 test -S /run/wpa_supplicant/wlan0 || problem "no control socket /run/wpa_supplicant/wlan0"
    # The form Debian's package starts it in: its unit's command for wlan0, in the background.
    unit=$(sed -n 's/^ExecStart=//p' "$DEBIAN_UNIT" | sed 's/%I/wlan0/g')
    started=$(grep '^wpa_supplicant ' "$(guide_block 'wpa_supplicant -B')" | sed 's/ -B / /')
    [ -n "$unit" ] && [ "$(echo "$unit" | sed 's|^[^ ]*/||')" = "$started" ] ||
        problem "the guide runs '$started', Debian's unit '$unit'"
    pid=$(wlan0_supplicant_pid)
    [ -n "$pid" ] || problem "no wpa_supplicant runs for wlan0"
    group=$(stat -c %G /run/wpa_supplicant/wlan0 2>/dev/null)
    [ "$group" = netdev ] || problem "the control socket's group is '$group', not netdev"
    # As a device has it: nobody tells the supplicant to disconnect.
    [ -z "$(guide_block "wpa_cli -i wlan0 disconnect")" ] || problem "the guide still tells the supplicant to disconnect"
    verdict device-supplicant "pid $pid: '$started' (Debian's unit: '$unit'), socket group $group"
}

# --- Scan and WPA2 join on wlan0, with a foreign block in the supplicant.
scenario_guide_scan() {
    run_guide device-scan "wifi-connect --interface wlan0 scan"
    wpa_cli -i wlan0 scan_results >/tmp/sc/device-scan/reply
    show "the supplicant's own reply" /tmp/sc/device-scan/reply
    seen=0
    for bssid in $(awk '$1 ~ /^02:00:00:00:0[0-6]:/ { print $1 }' /tmp/sc/device-scan/reply); do
        seen=$((seen + 1))
        grep -q " $bssid " "$OUT" || problem "$bssid is in the supplicant's results, not in the table"
    done
    [ "$seen" -gt 0 ] || problem "the supplicant saw no access point"
    verdict device-scan "$seen access points of the supplicant's reply listed, in $MS ms"
}

scenario_guide_join() {
    # A block that is the system's, not ours: it must come through untouched.
    FOREIGN=$(wpa_cli -i wlan0 add_network)
    wpa_cli -i wlan0 set_network "$FOREIGN" ssid '"tb-elsewhere"' >/dev/null
    wpa_cli -i wlan0 set_network "$FOREIGN" key_mgmt NONE >/dev/null
    wpa_cli -i wlan0 set_network "$FOREIGN" id_str '"system"' >/dev/null
    FOREIGN_LINE=$(network_line "$FOREIGN")
    run_guide device-wpa2 "join tb-wpa2"
    expect_line "$OUT" 'joined "tb-wpa2" (02:00:00:00:03:00), wpa2-psk' "no 'joined \"tb-wpa2\" ..., wpa2-psk' line"
    address=$(wlan0_address)
    case "$address" in
    198.18.12.*/24) ;;
    *) problem "wlan0 holds '$address', not an address of 198.18.12.0/24" ;;
    esac
    expect_line "$OUT" "  address      $address" "the address printed is not wlan0's $address"
    ping -c 1 -W 2 -I wlan0 198.18.12.1 >/dev/null 2>&1 || ping -c 1 -W 2 -I wlan0 198.18.12.1 >/dev/null 2>&1 ||
        problem "198.18.12.1 does not answer a ping through wlan0"
    wpa_cli -i wlan0 status | grep -qx 'ssid=tb-wpa2' || problem "wlan0's supplicant does not hold tb-wpa2"
    [ -z "$(eth1_address)" ] || problem "eth1 holds $(eth1_address)"
    for f in "$OUT" "$ERR" "$ROOT_LOG"; do
        ! grep -qF 'Corner shop 42!' "$f" || problem "the passphrase shows in $f"
    done
    verdict device-wpa2 "$address in $MS ms, the gateway answers through wlan0"
}

# --- The status, each field against the kernel's and the supplicant's view.
check_status_text() { # FILE: the text of status while associated
    kernel=$(wlan0_link)
    supplicant=$(wpa_cli -i wlan0 status)
    echo "$kernel" | sed 's/^/  | iw: /'
    echo "$supplicant" | sed 's/^/  | wpa_cli: /'
    bssid=$(echo "$kernel" | sed -n 's/^Connected to \([0-9a-f:]*\) .*/\1/p')
    ssid=$(echo "$kernel" | sed -n 's/^[[:space:]]*SSID: //p')
    freq=$(echo "$kernel" | sed -n 's/^[[:space:]]*freq: \([0-9]*\).*/\1/p')
    signal=$(echo "$kernel" | sed -n 's/^[[:space:]]*signal: \(-*[0-9]*\) dBm.*/\1/p')
    key_mgmt=$(echo "$supplicant" | sed -n 's/^key_mgmt=//p')
    state=$(echo "$supplicant" | sed -n 's/^wpa_state=//p')
    [ "$(echo "$supplicant" | sed -n 's/^bssid=//p')" = "$bssid" ] || problem "the kernel and the supplicant name other access points"
    expect_line "$1" "wlan0: associated with \"$ssid\" ($bssid)" "not 'associated with \"$ssid\" ($bssid)' as the kernel says"
    expect_line "$1" "  frequency    $freq MHz" "the frequency is not the kernel's $freq MHz"
    shown=$(sed -n 's/^  signal       \(-*[0-9]*\) dBm$/\1/p' "$1")
    if [ -z "$shown" ] || [ -z "$signal" ] || [ $((shown - signal)) -gt 3 ] || [ $((signal - shown)) -gt 3 ]; then
        problem "the signal ${shown:-?} dBm is not the kernel's ${signal:-?} dBm"
    fi
    [ "$key_mgmt" = WPA2-PSK ] || problem "the supplicant's key_mgmt is $key_mgmt"
    expect_line "$1" "  security     WPA2-PSK" "the security is not WPA2-PSK, the supplicant's $key_mgmt"
    expect_line "$1" "  network      infrastructure" "the network is not infrastructure"
    expect_line "$1" "  supplicant   $state" "the supplicant's state is not $state"
    expect_line "$1" "  address      $(wlan0_address)" "the address is not wlan0's $(wlan0_address)"
    gateway=$(ip -4 route show default dev wlan0 | sed -n 's/^default via \([0-9.]*\).*/\1/p' | head -n 1)
    expect_line "$1" "  gateway      $gateway" "the gateway is not the kernel's $gateway"
    dns=$(sed -n 's/^nameserver \([0-9.]*\)$/\1/p' /etc/resolv.conf | head -n 1)
    expect_line "$1" "  dns          $dns" "the name server is not /etc/resolv.conf's $dns"
}

scenario_guide_status() {
    run_guide device-status "status --json"
    sed -n '/^wlan0: /,/^  dns /p' "$OUT" >/tmp/sc/device-status/text
    check_status_text /tmp/sc/device-status/text
    json=$(grep '^{' "$OUT")
    for field in '"associated":true' "\"ssid\":\"$ssid\"" "\"bssid\":\"$bssid\"" "\"frequency\":$freq" \
        '"security":"wpa2-psk"' '"network":"infrastructure"' "\"supplicant_state\":\"$state\"" \
        "\"address\":\"${address%/*}\"" '"prefix":24' "\"gateway\":\"$gateway\"" "\"dns\":\"$dns\""; do
        case "$json" in
        *"$field"*) ;;
        *) problem "the JSON lacks $field" ;;
        esac
    done
    # Asking needs no privilege: a member of the socket's group reads the same.
    as_tester device-status-user --interface wlan0 status
    [ "$RC" -eq 0 ] || problem "status as a member of netdev: exit code $RC"
    check_status_text "$OUT"
    verdict device-status "$ssid ($bssid), $freq MHz, ${signal:-?} dBm, $key_mgmt, $(wlan0_address) via $gateway, dns $dns; the same for a user of netdev"
}

# --- Leaving: nothing of the link stays, nor a block of ours; the foreign one does.
network_line() { wpa_cli -i wlan0 list_networks | awk -F '\t' -v id="$1" '$1 == id'; } # ID
our_blocks() {
    for id in $(wpa_cli -i wlan0 list_networks | awk -F '\t' '$1 ~ /^[0-9]+$/ { print $1 }'); do
        # The adapter's tag, with what it keeps of the supplicant's state after it.
        wpa_cli -i wlan0 get_network "$id" id_str | grep -q '^"WiFiCardAdapter' && echo "$id"
    done
}

scenario_guide_leave() {
    before=$(our_blocks)
    [ -n "$before" ] || problem "no block of ours before the leave"
    run_guide device-leave "wifi-connect --interface wlan0 leave"
    expect_line "$OUT" 'left "tb-wpa2" (02:00:00:00:03:00)' "no 'left \"tb-wpa2\"' line"
    wait_for 30 sh -c 'iw dev wlan0 link | grep -q "^Not connected"' || problem "the kernel says: $(wlan0_link | head -n 1)"
    [ -z "$(wlan0_address)" ] || problem "wlan0 still holds $(wlan0_address)"
    ! ip -4 route show default | grep -q 'dev wlan0' || problem "a default route through wlan0 stays"
    after=$(our_blocks)
    [ -z "$after" ] || problem "blocks of ours stay: $after"
    [ "$(network_line "$FOREIGN")" = "$FOREIGN_LINE" ] ||
        problem "the foreign block changed: '$(network_line "$FOREIGN")', was '$FOREIGN_LINE'"
    [ "$(wpa_cli -i wlan0 get_network "$FOREIGN" id_str)" = '"system"' ] || problem "the foreign block lost its id_str"
    # As found before the join: free to connect, with no enabled block of its own, so idle.
    state=$(wpa_cli -i wlan0 status | sed -n 's/^wpa_state=//p')
    case "$state" in
    DISCONNECTED | INACTIVE | SCANNING) ;;
    *) problem "the supplicant is $state" ;;
    esac
    ! dhcp_client_runs wlan0 || problem "a DHCP client still runs for wlan0"
    [ ! -e /var/run/wifi-connect/lease.wlan0 ] || problem "the lease record stays"
    [ ! -e /var/run/wifi-connect/resolv.wlan0 ] || problem "the name servers' record stays"
    verdict device-leave "blocks of ours before: $before, after: none; foreign block $FOREIGN as it was; the supplicant $state"
}

# --- The log in its place, never in the caller's folder.
scenario_log_place() {
    [ -s "$ROOT_LOG" ] || problem "root's runs left no $ROOT_LOG"
    grep -Eq 'WiFiCardAdapter(WPAPSK|Supplicant)Imp::SendDeauthCmd begin' "$ROOT_LOG" 2>/dev/null || problem "the leave is not in $ROOT_LOG"
    [ "$(mode_of /var/log/wifi-connect)" = 700 ] || problem "/var/log/wifi-connect has mode $(mode_of /var/log/wifi-connect)"
    [ "$(mode_of "$ROOT_LOG")" = 600 ] || problem "$ROOT_LOG has mode $(mode_of "$ROOT_LOG")"

    dir=/tmp/sc/device-log-dir
    rm -rf "$dir"
    mkdir -p "$dir/work"
    echo "--- device-log-dir: wifi-connect --interface wlan0 --log-dir logs scan"
    (cd "$dir/work" && "$WC" --interface wlan0 --log-dir ../logs scan </dev/null >"$dir/stdout" 2>"$dir/stderr")
    rc=$?
    [ "$rc" -eq 0 ] || problem "--log-dir: exit code $rc: $(tail -n 1 "$dir/stderr")"
    grep -Eq 'WiFiCardAdapter(WPAPSK|Supplicant)?Imp::RecvScanRsp begin' "$dir/logs/data/log.txt" 2>/dev/null || problem "no log in $dir/logs/data"
    [ "$(mode_of "$dir/logs")" = 700 ] || problem "--log-dir made its folder with mode $(mode_of "$dir/logs")"
    nothing_left_in "$dir/work"

    as_tester device-log-user --interface wlan0 scan
    [ "$RC" -eq 0 ] || problem "scan as a user: exit code $RC"
    user_log=$TESTER_HOME/.local/state/wifi-connect/data/log.txt
    grep -Eq 'WiFiCardAdapter(WPAPSK|Supplicant)?Imp::RecvScanRsp begin' "$user_log" 2>/dev/null || problem "no log in $user_log"
    for d in .local .local/state .local/state/wifi-connect; do
        [ "$(mode_of "$TESTER_HOME/$d")" = 700 ] || problem "~/$d has mode $(mode_of "$TESTER_HOME/$d")"
    done
    nothing_left_in "$WORK"
    mv "$TESTER_HOME/.local" "$TESTER_HOME/.local-before"
    su -s /bin/sh tester -c "cd $WORK && XDG_STATE_HOME=$TESTER_HOME/state $WC --interface wlan0 scan" </dev/null >/dev/null 2>&1 ||
        problem "scan as a user with XDG_STATE_HOME failed"
    [ -s "$TESTER_HOME/state/wifi-connect/data/log.txt" ] || problem "no log below \$XDG_STATE_HOME"
    [ ! -e "$TESTER_HOME/.local" ] || problem "~/.local was made although XDG_STATE_HOME is set"
    nothing_left_in "$WORK"
    verdict device-log "root: $ROOT_LOG; --log-dir: $dir/logs/data/log.txt; a user: ~/.local/state/wifi-connect and \$XDG_STATE_HOME/wifi-connect; folders 700, the caller's folder empty"
}

# --- The prerequisites as a user meets them.
scenario_unprivileged() {
    rm -rf "$TESTER_HOME/.local" "$TESTER_HOME/.local-before" "$TESTER_HOME/state"
    for command in "join tb-open" "leave"; do
        as_tester "device-unprivileged-${command%% *}" --interface wlan0 $command
        [ "$RC" -eq 1 ] || problem "$command as a user: exit code $RC, 1 expected"
        [ ! -s "$OUT" ] || problem "$command as a user printed on stdout"
        [ "$(wc -l <"$ERR")" -eq 1 ] || problem "$command as a user: $(wc -l <"$ERR") lines on stderr, one expected"
        expect_line "$ERR" "wifi-connect: not allowed to change wlan0: joining and leaving need the CAP_NET_ADMIN capability (run wifi-connect as root)" \
            "$command as a user: no word of CAP_NET_ADMIN"
    done
    [ ! -e "$TESTER_HOME/.local" ] || problem "a refused command made ~/.local"
    ! is_associated || problem "eth1 is associated"
    [ -z "$(wlan0_link | grep '^Connected')" ] || problem "wlan0 is associated"
    verdict device-unprivileged "join and leave as a user: exit code 1, one line: $(cat "$ERR")"
}

scenario_no_supplicant() {
    pid=$(wlan0_supplicant_pid)
    kill "$pid" 2>/dev/null
    wait_for 50 sh -c '! test -e /run/wpa_supplicant/wlan0' || problem "the supplicant for wlan0 did not stop"
    lines=""
    for command in scan status; do
        dir=/tmp/sc/device-no-supplicant-$command
        rm -rf "$dir"
        mkdir -p "$dir"
        echo "--- device-no-supplicant: wifi-connect --interface wlan0 $command"
        "$WC" --interface wlan0 $command </dev/null >"$dir/stdout" 2>"$dir/stderr"
        rc=$?
        show stderr "$dir/stderr"
        [ "$rc" -eq 1 ] || problem "$command: exit code $rc, 1 expected"
        [ "$(wc -l <"$dir/stderr")" -eq 1 ] || problem "$command: $(wc -l <"$dir/stderr") lines on stderr"
        expect_line "$dir/stderr" "wifi-connect: no wpa_supplicant control socket at /var/run/wpa_supplicant/wlan0: start the supplicant for wlan0 as Debian's package does: systemctl start wpa_supplicant@wlan0" \
            "$command: the message does not name the socket and the command"
        lines="$(cat "$dir/stderr")"
    done
    "$WC" --interface wlan9 scan </dev/null >/dev/null 2>/tmp/sc/device-no-interface
    expect_line /tmp/sc/device-no-interface "wifi-connect: there is no network interface wlan9 on this machine" "no word of the missing wlan9"
    "$WC" --interface lo scan </dev/null >/dev/null 2>/tmp/sc/device-not-wireless
    expect_line /tmp/sc/device-not-wireless "wifi-connect: lo is not a wireless interface" "no word of lo not being wireless"
    # Started again as the guide has it, it answers again.
    run_guide device-supplicant-again "wpa_supplicant -B"
    wait_for 50 test -S /run/wpa_supplicant/wlan0 || problem "the supplicant did not come back"
    "$WC" --interface wlan0 status >/dev/null 2>&1 || problem "status fails after the supplicant came back"
    verdict device-no-supplicant "$lines"
}

device_done() {
    pid=$(wlan0_supplicant_pid)
    [ -z "$pid" ] || kill "$pid"
    ip -4 addr flush dev wlan0 2>/dev/null
    ip link set wlan0 down 2>/dev/null
}

# Before the guide's scenarios (scenarios.list runs them, device_done after them).
device_begin() {
    station_reset
    add_tester
}
