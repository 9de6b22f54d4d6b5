# The harness of the mode "test" (test.sh): runs the registry, runs
# wifi-connect as a user would, collects a scenario's problems and prints its
# verdict; and the two common shapes of a scenario, a join that must get its
# lease and a run that must fail. Sourced by test.sh.

# Runs the registry's commands in its order (its format: scenarios.list), or
# only the scenarios NAME..., each alone with what it needs (plan.awk).
run_scenarios() { # REGISTRY [NAME...]
    sc_registry=$1
    shift
    if ! awk -v only="$*" -f /etc/testbed/plan.awk "$sc_registry" >/tmp/sc/plan 2>/tmp/sc/plan.err; then
        result plan FAIL "$(tr '\n' ' ' </tmp/sc/plan.err)"
        return 1
    fi
    [ $# -eq 0 ] || echo "TESTBED only $*: $(wc -l </tmp/sc/plan) commands"
    while IFS= read -r sc_command <&3; do
        eval "$sc_command"
    done 3</tmp/sc/plan
}

# Whether the registry quarantines the result NAME.
quarantined() { # NAME
    awk -F'|' -v name="$1" '{ gsub(/ /, "", $1); gsub(/ /, "", $2) }
        $1 == name && ("," $2 ",") ~ /,quarantined,/ { found = 1 } END { exit !found }' "$SCENARIOS"
}

# A run's folder afresh and its files: dir, OUT, ERR, LOG; the supplicant's
# log mark and the start, t0. Prints the run's heading.
run_dir() { # NAME WHAT
    dir=/tmp/sc/$1
    rm -rf "$dir"
    mkdir -p "$dir"
    OUT=$dir/stdout
    ERR=$dir/stderr
    LOG=$dir/data/log.txt
    echo "--- $1: wifi-connect $2"
    SUPPLICANT_MARK=$(wc -c </tmp/wpa_supplicant.log)
    t0=$(now_ms)
}

# run_wc [--stdin FILE] [--no-watch] NAME ARGS...: runs wifi-connect from its
# own folder /tmp/sc/NAME, its log there too (--log-dir), its standard input
# FILE (/dev/null unless given), the driver watched for its association unless
# --no-watch. Sets RC, MS (milliseconds), OUT, ERR, LOG (its data/log.txt) and
# ASSOC_MS.
run_wc() {
    stdin=/dev/null
    watch=1
    while :; do
        case $1 in
        --stdin) stdin=$2 && shift 2 ;;
        --no-watch) watch=0 && shift ;;
        *) break ;;
        esac
    done
    name=$1
    shift
    run_dir "$name" "$*"
    watcher=""
    if [ "$watch" = 1 ]; then
        watch_association "$t0" "$dir/associated" &
        watcher=$!
    fi
    (cd "$dir" && "$WC" --log-dir "$dir" "$@" <"$stdin" >"$OUT" 2>"$ERR")
    RC=$?
    MS=$(($(now_ms) - t0))
    if [ -n "$watcher" ]; then
        kill "$watcher" 2>/dev/null
        wait "$watcher" 2>/dev/null
    fi
    ASSOC_MS=$(cat "$dir/associated" 2>/dev/null)
    show stdout "$OUT"
    show stderr "$ERR"
    echo "  exit code $RC after $MS ms${ASSOC_MS:+, the driver reported the association at $ASSOC_MS ms}"
}

# Writes when eth1 first reports an access point (or cell) in ms after START:
# the station may still be with the network of the join before, so that one
# counts only once the station has left it.
watch_association() { # START FILE
    before=$(associated_bssid)
    while :; do
        now=$(associated_bssid)
        case "$now" in
        "" | 00:00:00:00:00:00) before="" ;;
        "$before") ;;
        *) break ;;
        esac
        usleep 50000
    done
    echo "$(($(now_ms) - $1))" >"$2"
}

# Shows, on failure, what the supplicant logged since the run started (its scans left out).
explain_supplicant() {
    [ -n "$problems" ] || return 0
    echo "  the supplicant's log since the run:"
    tail -c +$((SUPPLICANT_MARK + 1)) /tmp/wpa_supplicant.log | grep -vE 'CTRL-EVENT-(BSS-|SCAN-STARTED|SCAN-RESULTS)' |
        tail -n 40 | sed 's/^/  | /'
    [ -f "$LOG" ] && echo "  the end of wifi-connect's log:" && tail -n 25 "$LOG" | sed 's/^/  | /'
    return 0
}

# Collects the reasons why a scenario failed.
problems=""
problem() { problems="${problems:+$problems; }$*"; }
# The tool's last "wifi-connect: " line, in $last: a problem (COMPLAINT: the
# line) unless it holds TEXT.
expect_reason() { # TEXT COMPLAINT
    last=$(grep '^wifi-connect: ' "$ERR" | tail -n 1)
    case "$last" in
    *"$1"*) ;;
    *) problem "$2: '$last'" ;;
    esac
}
expect_line() { # FILE TEXT WHAT: TEXT must be in FILE
    grep -qF -- "$2" "$1" 2>/dev/null || problem "$3"
}
verdict() { # NAME DETAIL
    if quarantined "$1"; then
        # Printed as seen; it does not decide the run (the registry says why).
        echo "INFO quarantined $1 $([ -z "$problems" ] && echo "PASS $2" || echo "FAIL $problems")"
    elif [ -z "$problems" ]; then
        result "$1" PASS "$2"
    else
        result "$1" FAIL "$problems"
    fi
    problems=""
}

# No WEP key may reach the program's output or its log.
check_no_key() { # KEY
    for f in "$OUT" "$ERR" "$LOG"; do
        if [ -f "$f" ] && grep -qF -- "$1" "$f"; then problem "the WEP key shows in $(basename "$f")"; fi
    done
}

# The station's network name, as bytes in hex.
essid_hex() { iwgetid -r eth1 2>/dev/null | tr -d '\n' | hexdump -v -e '/1 "%02x"'; }

# The gateway answers a ping over the simulated air (a few tries: the first
# packet may wait for the neighbour's address).
ping_gateway() { # ADDRESS
    for try in 1 2 3; do
        ping -c 1 -W 2 "$1" >/dev/null 2>&1 && return 0
    done
    return 1
}

# Says, on failure, whether the association was late or never came.
explain_association() {
    [ -n "$problems" ] || return 0
    if [ -n "$ASSOC_MS" ]; then
        problem "the driver reported the association at $ASSOC_MS ms"
    elif wait_for 150 is_associated; then
        problem "the driver reported the association only after wifi-connect ended, at $(($(now_ms) - t0)) ms"
    else
        problem "no association within $(($(now_ms) - t0)) ms"
    fi
}

# A row's named words: "--WORD VALUE" pairs up to "--" (taken too) or the
# first word without "--". Each sets PREFIX_WORD (a dash in WORD as "_"),
# WORD being one of WORDS; OPT_SHIFT says how many words were taken. Only
# the shell's own words, so that a secret in a value reaches no process.
take_options() { # PREFIX "WORDS" ARGS...
    opt_prefix=$1
    opt_words=" $2 "
    shift 2
    OPT_SHIFT=0
    while [ $# -gt 0 ]; do
        case $1 in
        --) OPT_SHIFT=$((OPT_SHIFT + 1)) && return 0 ;;
        --*) ;;
        *) return 0 ;;
        esac
        opt=${1#--}
        case $opt_words in *" $opt "*) ;; *) OPT_BAD=$1 && return 1 ;; esac
        [ $# -ge 2 ] || { OPT_BAD="$1 without a value" && return 1; }
        case $opt in *-*) opt=${opt%%-*}_${opt#*-} ;; esac
        eval "${opt_prefix}_$opt=\$2"
        OPT_SHIFT=$((OPT_SHIFT + 2))
        shift 2
    done
}
# A row whose words its function does not take says so as its verdict.
wrong_words() { # NAME FUNCTION
    result "$1" FAIL "$2 does not take '$OPT_BAD' (scenarios.list)"
    problems=""
}

# scenario_join NAME --net N --ssid SSID [--shown TEXT] [--key KEY] [--stdin FILE]
# [--bound S] [--then CHECK] [-- ARGS...]: a join of SSID that must end with
# the lease of subnet 198.18.N.0/24 applied and printed, and its gateway
# answering; the summary names TEXT (SSID unless given), KEY shows nowhere.
# --stdin is run_wc's; --bound the join's --timeout (15 s unless given);
# CHECK, a command and its words (none with a blank), checks more before the
# verdict; ARGS go to the join after SSID.
scenario_join() {
    name=$1
    shift
    join_stdin=/dev/null join_bound=15 join_then="" join_net="" join_ssid="" join_shown="" join_key=""
    take_options join "stdin bound then net ssid shown key" "$@" || { wrong_words "$name" scenario_join && return; }
    shift "$OPT_SHIFT"
    net=$join_net
    key=$join_key
    shown=${join_shown:-$join_ssid}
    # Bounded below the default, so that a join that cannot work ends sooner.
    run_wc --stdin "$join_stdin" "$name" join "$join_ssid" "$@" --timeout "$join_bound"
    [ "$RC" -eq 0 ] || problem "exit code $RC: $(tail -n 1 "$ERR")"
    expect_line "$OUT" "joined \"$shown\"" "no 'joined \"$shown\"' line"
    address=$(sed -n 's/^  address  *\(198\.18\.'"$net"'\.[0-9]*\)\/24$/\1/p' "$OUT")
    [ -n "$address" ] || problem "no address in 198.18.$net.0/24 printed"
    expect_line "$OUT" "  netmask      255.255.255.0" "netmask not 255.255.255.0"
    expect_line "$OUT" "  broadcast    198.18.$net.255" "broadcast not 198.18.$net.255"
    expect_line "$OUT" "  gateway      198.18.$net.1" "gateway not 198.18.$net.1"
    expect_line "$OUT" "  dns          198.18.$net.53" "dns not 198.18.$net.53"
    expect_line "$OUT" "  dhcp server  198.18.$net.1" "dhcp server not 198.18.$net.1"
    if [ -n "$address" ] && ! ip -4 addr show dev eth1 | grep -qF "inet $address/24"; then
        problem "eth1 does not hold $address"
    fi
    pinged=""
    if [ -n "$address" ]; then
        if ping_gateway "198.18.$net.1"; then pinged=", gateway answers"; else problem "198.18.$net.1 does not answer a ping"; fi
    fi
    expect_join_log "$@"
    [ -n "$key" ] && check_no_key "$key"
    join_more=""
    joined_with=$(associated_bssid)
    # shellcheck disable=SC2086 # a command and its words
    [ -z "$join_then" ] || $join_then
    explain_association
    verdict "$name" "$address in $MS ms$pinged, associated at $ASSOC_MS ms ($joined_with)$join_more"
}

# The adapter's word in its log that the join is done: the faithful adapter's
# "connectResult: 0" by way of the Wireless Extensions (--wext), and no line of
# the supplicant class's join; by default (through the supplicant) that class's own line.
JOIN_DONE_WEXT='connectResult: 0'
JOIN_DONE_SUPPLICANT='join of network [0-9]+ done'
expect_join_log() { # THE JOIN'S ARGUMENTS
    case " $* " in
    *" --wext "*)
        grep -qE "$JOIN_DONE_WEXT" "$LOG" 2>/dev/null || problem "no '$JOIN_DONE_WEXT' in the log"
        ! grep -qE 'join of network [0-9]+ ' "$LOG" 2>/dev/null || problem "the supplicant class joined (its 'join of network' line in the log)"
        ;;
    *) grep -qE "$JOIN_DONE_SUPPLICANT" "$LOG" 2>/dev/null || problem "no '$JOIN_DONE_SUPPLICANT' in the log" ;;
    esac
}

# A --then check of scenario_join: the join holds. For SECONDS (looked at
# twice a second) the station stays with the access point it joined; then it
# still holds the address and its gateway answers.
check_holds() { # SECONDS
    held_with=$(associated_bssid)
    held_end=$(($(now_ms) + $1 * 1000))
    held_lost=""
    while [ "$(now_ms)" -lt "$held_end" ]; do
        now_with=$(associated_bssid)
        [ "$now_with" = "$held_with" ] || held_lost="${held_lost:-$((held_end - $(now_ms))) ms before the end: with '${now_with:-nothing}'}"
        usleep 500000
    done
    [ -n "$held_with" ] && [ "$held_with" != 00:00:00:00:00:00 ] || problem "not associated after the join"
    [ -z "$held_lost" ] || problem "the station left $held_with within $1 s ($held_lost)"
    if [ -z "$address" ] || ! ip -4 addr show dev eth1 | grep -qF "inet $address/"; then
        problem "$1 s later eth1 does not hold ${address:-an address}"
    fi
    ping_gateway "198.18.$net.1" || problem "$1 s later 198.18.$net.1 does not answer a ping"
    join_more="$join_more; $1 s later still with $(associated_bssid), $address held, the gateway answers"
}

# scenario_fails NAME --code CODE --reason REASON --within MAX-MS [--then CHECK]
# -- ARGS...: wifi-connect ARGS must end with exit code CODE within MAX-MS, its
# closing line holding REASON; CHECK as scenario_join's.
scenario_fails() {
    name=$1
    shift
    fails_then="" fails_code="" fails_reason="" fails_within=""
    take_options fails "code reason within then" "$@" || { wrong_words "$name" scenario_fails && return; }
    shift "$OPT_SHIFT"
    code=$fails_code
    reason=$fails_reason
    max=$fails_within
    run_wc "$name" "$@"
    [ "$RC" -eq "$code" ] || problem "exit code $RC, $code expected"
    [ "$MS" -le "$max" ] || problem "ended after $MS ms, at most $max expected"
    expect_reason "$reason" "the reason does not say '$reason'"
    # shellcheck disable=SC2086 # a command and its words
    [ -z "$fails_then" ] || $fails_then
    verdict "$name" "exit code $RC after $MS ms: ${last#wifi-connect: }"
}
