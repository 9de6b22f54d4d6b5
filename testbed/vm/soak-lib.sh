# The soak: one `wifi-connect keep` process held through cycles of faults on
# one road (WPA2 through the supplicant, or open through the Wireless
# Extensions): its access point switched off and on, the supplicant killed and
# started again, the DHCP server stopped until a renewal fails and started
# again; leases of a few seconds, so that it renews all along. After each
# cycle, once keep holds the network again and its gateway answers, the
# process's resident memory, descriptors and threads and its log's size are
# sampled. Sourced by the modes "soak" (soak.sh) and "test" (soak-short).

SOAK_DIR=/tmp/soak
SOAK_LEASE=6             # seconds: renewed every 3 s
SOAK_LOG_SIZE=32768      # --log-size: rotated many times over a long run
SOAK_FAULTS="ap supplicant dhcp"
SOAK_SETTLE_MS=120000    # a fault's end to keep holding the network again, at most

# Sets the road's network: SOAK_SSID, SOAK_RADIO (its hostapd interface, also
# its DHCP server's), SOAK_NET (198.18.N.0/24) and SOAK_KEY_ARGS.
soak_road() { # wpa2|open
    SOAK_ROAD=$1
    mkdir -p "$SOAK_DIR"
    case $1 in
    wpa2)
        SOAK_SSID=tb-wpa2 SOAK_RADIO=wlan3 SOAK_NET=12
        (umask 077 && printf '%s\n' "$KEY_WPA2" >"$SOAK_DIR/wpa2.key")
        SOAK_KEY_ARGS="--psk-file $SOAK_DIR/wpa2.key"
        ;;
    open) SOAK_SSID=tb-switch SOAK_RADIO=wlan2 SOAK_NET=8 SOAK_KEY_ARGS="" ;;
    esac
}

soak_dhcpd_stop() {
    pid=$(cat "/run/udhcpd-$SOAK_RADIO.pid" 2>/dev/null)
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null
    wait_for 50 soak_gone "$pid"
}
soak_dhcpd_running() { [ -s "/run/udhcpd-$SOAK_RADIO.pid" ] && soak_running "$(cat "/run/udhcpd-$SOAK_RADIO.pid")"; }
soak_dhcpd_start() {
    ap udhcpd -a 100 "/run/udhcpd-$SOAK_RADIO.conf" &&
        wait_for 50 soak_dhcpd_running ||
        soak_note "the DHCP server of $SOAK_SSID did not start"
}
soak_lease() { # SECONDS: the road's DHCP server starts again granting leases this long
    soak_dhcpd_stop
    sed -i "s/^opt lease .*/opt lease $1/" "/run/udhcpd-$SOAK_RADIO.conf"
    soak_dhcpd_start
}

# Events on keep's standard output ("[  5.1s] lost ...").
soak_count() { grep -c "^\[ *[0-9.]*s\] $1 " "$SOAK_OUT"; }
soak_lost_since() { [ "$(soak_count lost)" -gt "$1" ]; }
soak_renewed_since() { [ "$(soak_count renewed)" -gt "$1" ]; }
soak_size() { if [ -f "$1" ]; then wc -c <"$1"; else echo 0; fi; }
# Alive, not a zombie that no one waited for yet.
soak_running() { [ -e "/proc/$1" ] && ! grep -q '^[0-9]* (.*) Z ' "/proc/$1/stat"; }
soak_gone() { ! soak_running "$1"; }
soak_ended() { soak_gone "$SOAK_PID"; }
soak_joined_or_ended() { grep -q '\] joined ' "$SOAK_OUT" || soak_ended; }
soak_note() { echo "  $*"; SOAK_PROBLEMS="${SOAK_PROBLEMS:+$SOAK_PROBLEMS; }$*"; }

# Starts keep on the road and waits for its first join. SOAK_PID, SOAK_OUT.
soak_start() {
    SOAK_RUN=$SOAK_DIR/$SOAK_ROAD
    rm -rf "$SOAK_RUN"
    mkdir -p "$SOAK_RUN"
    SOAK_OUT=$SOAK_RUN/stdout
    SOAK_ERR=$SOAK_RUN/stderr
    SOAK_LOG=$SOAK_RUN/data/log.txt
    SOAK_SAMPLES=$SOAK_RUN/samples
    SOAK_PROBLEMS=""
    : >"$SOAK_SAMPLES"
    soak_lease "$SOAK_LEASE"
    echo "--- soak on the $SOAK_ROAD road: wifi-connect keep $SOAK_SSID, leases of $SOAK_LEASE s"
    (cd "$SOAK_RUN" && exec "$WC" --log-dir "$SOAK_RUN" --log-size "$SOAK_LOG_SIZE" keep "$SOAK_SSID" \
        $SOAK_KEY_ARGS --timeout 20 </dev/null >"$SOAK_OUT" 2>"$SOAK_ERR") &
    SOAK_PID=$!
    wait_for 600 soak_joined_or_ended
    grep -q '\] joined ' "$SOAK_OUT" || soak_note "keep did not join: $(tail -n 1 "$SOAK_OUT")"
    show "keep's first lines" "$SOAK_OUT"
}

# The fault of one cycle, up to the moment it is over (the access point back,
# the supplicant answering, the DHCP server running).
soak_fault() { # FAULT LOST-BEFORE
    case $1 in
    ap)
        ap hostapd_cli -p /run/hostapd -i "$SOAK_RADIO" disable >/dev/null
        wait_for 150 soak_lost_since "$2" || soak_note "cycle $soak_n: no loss within 15 s of the access point going off"
        ap hostapd_cli -p /run/hostapd -i "$SOAK_RADIO" enable >/dev/null
        ;;
    supplicant)
        # Killed, and started again as the device starts it, with nobody's help afterwards.
        restart_supplicant KILL || soak_note "cycle $soak_n: the supplicant did not start again"
        ;;
    dhcp)
        soak_dhcpd_stop
        # Down until a renewal fails: at most half a lease and a DHCP run.
        wait_for 300 soak_lost_since "$2" || soak_note "cycle $soak_n: no failed renewal within 30 s of the DHCP server going"
        soak_dhcpd_start
        ;;
    esac
}

# Until every loss is rejoined and the gateway answers; a loss may still come
# until GRACE-MS (a fault whose effect shows later). Sets SOAK_BACK (ms from
# the fault's end to the last rejoin, or -) and SOAK_KEEP_S (the rejoin time
# keep printed, or -); false when that did not come within SOAK_SETTLE_MS.
soak_settle() { # START-MS LOST-BEFORE GRACE-MS
    SOAK_BACK=-
    SOAK_KEEP_S=-
    deadline=$(($1 + SOAK_SETTLE_MS))
    while [ "$(now_ms)" -lt "$deadline" ]; do
        soak_running "$SOAK_PID" || return 1
        lost=$(soak_count lost)
        if [ "$(soak_count rejoined)" -lt "$lost" ] || { [ "$lost" -eq "$2" ] && [ "$(now_ms)" -lt $(($1 + $3)) ]; }; then
            SOAK_BACK=-
            usleep 100000
            continue
        fi
        if [ "$lost" -gt "$2" ] && [ "$SOAK_BACK" = - ]; then
            SOAK_BACK=$(($(now_ms) - $1))
            SOAK_KEEP_S=$(grep '\] rejoined ' "$SOAK_OUT" | tail -n 1 | sed -n 's/.* in \([0-9.]*\) s, .*/\1/p')
        fi
        ping -c 1 -W 1 "198.18.$SOAK_NET.1" >/dev/null 2>&1 && return 0
    done
    return 1
}

# One line per cycle: road, cycle, fault, losses, ms to rejoin after the
# fault's end, keep's own rejoin time (s), resident memory (KiB), open
# descriptors, threads, log.txt and log.txt.1 (bytes), renewals so far.
soak_sample() { # N FAULT LOSSES
    rss=$(sed -n 's/^VmRSS:[^0-9]*\([0-9]*\) kB$/\1/p' "/proc/$SOAK_PID/status")
    threads=$(sed -n 's/^Threads:[^0-9]*//p' "/proc/$SOAK_PID/status")
    fds=$(ls "/proc/$SOAK_PID/fd" | wc -l)
    log=$(soak_size "$SOAK_LOG")
    log1=$(soak_size "$SOAK_LOG.1")
    line="SOAK $SOAK_ROAD $1 $2 $3 $SOAK_BACK $SOAK_KEEP_S ${rss:-0} $fds ${threads:-0} $log $log1 $(soak_count renewed)"
    echo "$line"
    echo "$line" >>"$SOAK_SAMPLES"
}

# CYCLES cycles, the faults in turn, each followed by a renewal. False when
# keep got stuck or ended.
soak_cycles() { # CYCLES
    soak_n=1
    shown=$(wc -l <"$SOAK_OUT")
    while [ "$soak_n" -le "$1" ]; do
        fault=$(echo $SOAK_FAULTS | cut -d' ' -f$(((soak_n - 1) % 3 + 1)))
        lost0=$(soak_count lost)
        soak_fault "$fault" "$lost0"
        t_back=$(now_ms)
        # A new supplicant drops the association a moment later, if at all.
        grace=0
        [ "$fault" != supplicant ] || grace=3000
        if ! soak_settle "$t_back" "$lost0" "$grace"; then
            soak_running "$SOAK_PID" || { soak_note "cycle $soak_n ($fault): keep ended"; return 1; }
            soak_note "cycle $soak_n ($fault): $(($(soak_count lost) - $(soak_count rejoined))) loss(es) not rejoined," \
                "or the gateway silent, $((SOAK_SETTLE_MS / 1000)) s after the fault ended"
            tail -n 5 "$SOAK_OUT" | sed 's/^/  | /'
            return 1
        fi
        renewed0=$(soak_count renewed)
        wait_for $((SOAK_LEASE * 5 + 150)) soak_renewed_since "$renewed0" ||
            soak_note "cycle $soak_n ($fault): no renewal within $((SOAK_LEASE / 2 + 15)) s of the rejoin"
        tail -n +$((shown + 1)) "$SOAK_OUT" | sed 's/^/  | /'
        shown=$(wc -l <"$SOAK_OUT")
        soak_sample "$soak_n" "$fault" $(($(soak_count lost) - lost0))
        soak_n=$((soak_n + 1))
    done
}

# Ends keep as a service manager would, restores the road and judges the run:
# every loss rejoined, nothing grown after the first cycles (the early window:
# the first tenth, at least one cycle of each fault), the log within its
# bound. SOAK_PROBLEMS empty when it passed; SOAK_DETAIL the figures.
soak_finish() {
    kill -TERM "$SOAK_PID" 2>/dev/null
    wait_for 300 soak_ended || soak_note "keep did not end within 30 s of SIGTERM"
    wait "$SOAK_PID"
    rc=$?
    echo "  keep's last lines:"
    tail -n 4 "$SOAK_OUT" | sed 's/^/  | /'
    [ "$rc" -eq 0 ] || soak_note "keep ended with exit code $rc"
    tail -n 1 "$SOAK_OUT" | grep -q 'stopped by a signal' || soak_note "no 'stopped' line last"
    wait_for 30 not_associated || soak_note "still associated after the leave"
    [ "$(own_blocks)" -eq 0 ] || soak_note "a block of ours stays with the supplicant"
    grep -qF -- "$KEY_WPA2" "$SOAK_OUT" "$SOAK_ERR" "$SOAK_LOG" "$SOAK_LOG.1" 2>/dev/null &&
        soak_note "the passphrase shows in keep's output or log"
    ap hostapd_cli -p /run/hostapd -i "$SOAK_RADIO" enable >/dev/null 2>&1
    soak_lease 3600
    station_reset

    summary=$(awk -v bound="$SOAK_LOG_SIZE" -v lost="$(soak_count lost)" -v rejoined="$(soak_count rejoined)" '
        { n++; back[n] = $6; rss[n] = $8; fds[n] = $9; thr[n] = $10
          if ($11 > bound || $12 > bound) over = over " " $3; loss += $5; renewed = $13 }
        END {
            if (n == 0) { print "problem no cycle finished"; exit }
            w = int(n / 10); if (w < 3) w = 3; if (w > n) w = n
            for (i = 1; i <= w; i++) { if (rss[i] > r0) r0 = rss[i]; if (fds[i] > f0) f0 = fds[i]; if (thr[i] > t0) t0 = thr[i] }
            for (i = w + 1; i <= n; i++) {
                if (fds[i] > f0) print "problem descriptors grew to " fds[i] " at cycle " i " (" f0 " in the first " w ")"
                if (thr[i] > t0) print "problem threads grew to " thr[i] " at cycle " i " (" t0 " in the first " w ")"
            }
            # The heap may take a page or two more as it settles; a leak per cycle shows over the run.
            if (rss[n] > r0 + 64) print "problem resident memory " rss[n] " KiB at the end, " r0 " KiB in the first " w
            if (over != "") print "problem the log passed " bound " bytes at cycles" over
            if (lost != rejoined) print "problem " lost " losses, " rejoined " rejoined"
            m = 0
            for (i = 1; i <= n; i++) if (back[i] != "-") { m++; b[m] = back[i] + 0 }
            for (i = 2; i <= m; i++) for (j = i; j > 1 && b[j - 1] > b[j]; j--) { t = b[j]; b[j] = b[j - 1]; b[j - 1] = t }
            printf "summary %d cycles, %d losses all rejoined: after the fault median %s ms, worst %s ms; %d renewals;", n, loss, (m ? b[int((m + 1) / 2)] : "-"), (m ? b[m] : "-"), renewed
            printf " memory %d -> %d KiB, descriptors %d -> %d, threads %d -> %d, log <= %d bytes\n", rss[1], rss[n], fds[1], fds[n], thr[1], thr[n], bound
        }' "$SOAK_SAMPLES")
    echo "$summary" | sed -n 's/^problem //p' >"$SOAK_RUN/problems"
    while read -r p; do soak_note "$p"; done <"$SOAK_RUN/problems"
    SOAK_DETAIL="$SOAK_ROAD road, $(echo "$summary" | sed -n 's/^summary //p')"
    [ -z "$SOAK_PROBLEMS" ] || show "keep's last progress lines" "$SOAK_ERR" | tail -n 25
}

soak_road_run() { # ROAD CYCLES
    soak_road "$1"
    soak_start
    if soak_running "$SOAK_PID" && [ -z "$SOAK_PROBLEMS" ]; then
        soak_cycles "$2"
    fi
    soak_finish
}

# The soak's short form, a scenario of the mode "test": on each road one keep process through
# two cycles of each fault; every loss rejoined, descriptors and threads no
# more than in the first cycles, memory bounded, the log within its bound.
scenario_soak_short() {
    soak_detail=""
    for road in wpa2 open; do
        soak_road_run "$road" 6
        [ -z "$SOAK_PROBLEMS" ] || problem "$road: $SOAK_PROBLEMS"
        soak_detail="$soak_detail; $SOAK_DETAIL"
    done
    verdict soak-short "${soak_detail#; }"
}
