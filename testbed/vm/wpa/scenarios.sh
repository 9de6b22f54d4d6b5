# The scenarios of WPA joins through the supplicant: WPA2, WPA3, OWE,
# secrets on standard input, wrong secrets, a network refused. Sourced by
# test.sh, with the harness.

# A network that this device cannot join is refused at once: one scan, no
# attempt to authenticate, a clear reason.
# scenario_refused NAME --ssid SSID --bssid BSSID --label LABEL [-- ARGS...]
scenario_refused() {
    name=$1
    shift
    refused_ssid="" refused_bssid="" refused_label=""
    take_options refused "ssid bssid label" "$@" || { wrong_words "$name" scenario_refused && return; }
    shift "$OPT_SHIFT"
    ssid=$refused_ssid
    bssid=$refused_bssid
    label=$refused_label
    run_wc "$name" join "$ssid" "$@"
    [ "$RC" -eq 1 ] || problem "exit code $RC, 1 expected"
    [ "$MS" -le 5000 ] || problem "ended after $MS ms"
    ! grep -q 'authenticating' "$ERR" || problem "it tried to authenticate"
    [ "$(associated_bssid)" != "$bssid" ] || problem "the station is associated with $ssid"
    expect_reason "\"$ssid\" is a $label (802.1X) network: join it with --eap" "no clear reason"
    check_no_key "$KEY_WPA2"
    verdict "$name" "exit code $RC after $MS ms: ${last#wifi-connect: }"
}

# A WPA join leaves the association to the supplicant: it must hold the
# network with the key management expected, and the summary say which kind;
# neither the passphrase nor the key (the pre-shared one, or the SAE
# password's bytes in hexadecimal) shows anywhere. KEY-MGMT "-" is not
# checked; the driver is with ASSOCIATED-BSSID (BSSID unless given).
check_wpa() { # SSID BSSID [SUMMARY [KEY-MGMT [ASSOCIATED-BSSID]]]
    wpa_ssid=$1
    wpa_summary=${3:-wpa2-psk}
    wpa_key_mgmt=${4:--}
    wpa_associated=${5:-$2}
    grep -q "^joined \"$wpa_ssid\" ($2), $wpa_summary, in" "$OUT" ||
        problem "the summary does not say $wpa_summary"
    status=$(wpa_cli -i eth1 status)
    echo "$status" | grep -qx "ssid=$wpa_ssid" || problem "the supplicant does not hold $wpa_ssid"
    if [ "$wpa_key_mgmt" != - ]; then
        echo "$status" | grep -qx "key_mgmt=$wpa_key_mgmt" ||
            problem "the supplicant's key management is $(echo "$status" | sed -n 's/^key_mgmt=//p'), not $wpa_key_mgmt"
    fi
    # iwgetid writes hexadecimal letters in upper case.
    with=$(associated_bssid | tr 'A-F' 'a-f')
    [ "$with" = "$wpa_associated" ] || problem "the driver is with $with, not $wpa_associated"
    for f in "$OUT" "$ERR" "$LOG"; do
        ! grep -qiF -- "$KEY_WPA2_HEX" "$f" || problem "the pre-shared key shows in $(basename "$f")"
        for secret in "$KEY_WPA2" "$KEY_SAE"; do
            ! grep -qiF -- "$(printf %s "$secret" | hexdump -v -e '/1 "%02x"')" "$f" ||
                problem "a passphrase's bytes show in $(basename "$f")"
        done
    done
    explain_supplicant
}
# scenario_wpa NAME --net N --ssid SSID --bssid BSSID --key KEY --summary SUMMARY
# [--key-mgmt KEY-MGMT] [--stdin FILE] [-- ARGS...]: scenario_join's join through
# the supplicant, with BSSID, whose summary says SUMMARY and whose key
# management is KEY-MGMT (not checked unless given).
scenario_wpa() {
    wpa_name=$1
    shift
    wpa_stdin=/dev/null wpa_net="" wpa_ssid="" wpa_bssid="" wpa_key="" wpa_summary="" wpa_key_mgmt=-
    take_options wpa "stdin net ssid bssid key summary key-mgmt" "$@" || { wrong_words "$wpa_name" scenario_wpa && return; }
    shift "$OPT_SHIFT"
    scenario_join "$wpa_name" --stdin "$wpa_stdin" --then "check_wpa $wpa_ssid $wpa_bssid $wpa_summary $wpa_key_mgmt" \
        --net "$wpa_net" --ssid "$wpa_ssid" --key "$wpa_key" -- "$@"
}
# scenario_owe NAME --net N --ssid SSID --bssid BSSID [--via BSSID]: joined
# without a secret, through the network's OWE side: BSSID, or another (--via)
# for an OWE pair's open side.
scenario_owe() {
    owe_name=$1
    shift
    owe_net="" owe_ssid="" owe_bssid="" owe_via=""
    take_options owe "net ssid bssid via" "$@" || { wrong_words "$owe_name" scenario_owe && return; }
    scenario_join "$owe_name" --then "check_wpa $owe_ssid $owe_bssid owe OWE ${owe_via:-$owe_bssid}" \
        --net "$owe_net" --ssid "$owe_ssid"
}

# scenario_wrong_secret NAME --ssid SSID --key-file FILE --key WRONG-TEXT --net N
# --reason REASON: a passphrase the access point does not take (FILE holds
# WRONG-TEXT): exit code 1 with a clear reason, within seconds of the
# supplicant's verdict, not at the time-out, and no lease of 198.18.N.0/24.
scenario_wrong_secret() {
    ws_name=$1
    shift
    ws_ssid="" ws_key_file="" ws_key="" ws_net="" ws_reason=""
    take_options ws "ssid key-file key net reason" "$@" || { wrong_words "$ws_name" scenario_wrong_secret && return; }
    rm -f /tmp/sc/verdict-ms
    logged=$(wc -c </tmp/wpa_supplicant.log)
    t_start=$(now_ms)
    (
        while :; do
            if tail -c +$((logged + 1)) /tmp/wpa_supplicant.log |
                grep -qE 'TEMP-DISABLED|pre-shared key may be incorrect'; then
                echo "$(($(now_ms) - t_start))" >/tmp/sc/verdict-ms
                break
            fi
            usleep 50000
        done
    ) &
    seer=$!
    run_wc "$ws_name" join "$ws_ssid" --psk-file "$ws_key_file" --timeout 60
    kill "$seer" 2>/dev/null
    wait "$seer" 2>/dev/null
    verdict_ms=$(cat /tmp/sc/verdict-ms 2>/dev/null)
    # The watcher looks every 50 ms: a tool that ended on the verdict's own
    # event can be gone before its next look. Then the verdict came at the end.
    if [ -z "$verdict_ms" ] && tail -c +$((logged + 1)) /tmp/wpa_supplicant.log |
        grep -qE 'TEMP-DISABLED|pre-shared key may be incorrect'; then
        verdict_ms=$MS
    fi
    echo "  the supplicant's log showed its verdict at ${verdict_ms:-?} ms"
    [ "$RC" -eq 1 ] || problem "exit code $RC, 1 expected"
    expect_reason "\"$ws_ssid\" $ws_reason" "no clear reason"
    if [ -z "$verdict_ms" ]; then
        problem "the supplicant's log shows no verdict on the secret"
    elif [ $((MS - verdict_ms)) -gt 3000 ]; then
        problem "ended $((MS - verdict_ms)) ms after the supplicant's verdict"
    fi
    ! wpa_cli -i eth1 list_networks | grep -q "$ws_ssid" || problem "the network block stays with the supplicant"
    # No lease from it. The address of the join before stays, as after any failed authentication.
    case "$(eth1_address)" in
    198.18.$ws_net.*) problem "eth1 holds $(eth1_address) of $ws_ssid" ;;
    esac
    check_no_key "$ws_key"
    explain_supplicant
    verdict "$ws_name" "exit code $RC after $MS ms, the supplicant's verdict at ${verdict_ms:-?} ms: ${last#wifi-connect: }"
}
scenario_wpa2_wrong() {
    scenario_wrong_secret wpa2-wrong-key --ssid tb-wpa2 --key-file /tmp/keys/wpa2wrong --key 'Corner shop 43!' --net 12 \
        --reason 'did not take the key (is the passphrase right?)'
}
