# Mode "test": each scenario runs wifi-connect (or the console probe) as a user
# would and checks what the user sees on its output, in its log and on the
# station. One "RESULT name PASS|FAIL detail" line per scenario. The scenarios
# follow one another on one station, as on a device in one street: nothing is
# reset between the joins. They run in the order of scenarios.list; with
# wctb.only= on the kernel command line (ONLY, from /init) only the scenarios
# named there, each alone. Sourced by /init.

# shellcheck disable=SC2034 # the parts use them
WC=/usr/bin/wifi-connect
PROBE=/usr/bin/wext-probe
SCENARIOS=/etc/testbed/scenarios.list
# The harness, the scenarios by theme, the timings.
for part in harness street/scenarios wext/scenarios wpa/scenarios wpa/faults supplicant/scenarios eap/scenarios ends/scenarios timings soak-lib device; do
    # shellcheck source=/dev/null
    . "/etc/testbed/$part.sh"
done

mkdir -p /tmp/keys /tmp/sc
umask 077
printf '%s\n' "$KEY_WEP40" >/tmp/keys/wep40
printf '%s\n' "$KEY_WEP104" >/tmp/keys/wep104
printf '%s\n' "$KEY_WEP104_HEX" >/tmp/keys/wep104hex
printf '%s\n' "$KEY_SHARED" >/tmp/keys/shared
printf '%s\n' 'wr0ng' >/tmp/keys/wrong
printf '%s\n' "$KEY_WPA2" >/tmp/keys/wpa2
printf '%s\n' "$KEY_WPA2_HEX" >/tmp/keys/wpa2hex
printf '%s\n' 'Corner shop 43!' >/tmp/keys/wpa2wrong
printf '%s\n' "$KEY_SAE" >/tmp/keys/sae
printf '%s\n' 'Quiet street 8' >/tmp/keys/saewrong
umask 022

t_scenarios=$(now_ms)
# shellcheck disable=SC2086 # names without blanks
run_scenarios "$SCENARIOS" ${ONLY:-}
station_reset
echo "TESTBED scenarios took $(($(now_ms) - t_scenarios)) ms"
