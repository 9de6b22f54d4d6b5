# Mode "soak" (scripts/soak): the long soak of `wifi-connect keep`, SOAK_CYCLES
# cycles of faults (wctb.cycles=, 200 unless given) in one boot: the first half
# on the WPA2 road, the second on the open road, one keep process each.
# Sourced by /init.

WC=/usr/bin/wifi-connect
. /etc/testbed/soak-lib.sh

cycles=${SOAK_CYCLES:-200}
far_end_off
echo "TESTBED soak: $cycles cycles of faults ($SOAK_FAULTS in turn), leases of $SOAK_LEASE s"
t_soak=$(now_ms)
wpa2_cycles=$(((cycles + 1) / 2))
for road in wpa2 open; do
    if [ "$road" = wpa2 ]; then road_cycles=$wpa2_cycles; else road_cycles=$((cycles - wpa2_cycles)); fi
    t_road=$(now_ms)
    soak_road_run "$road" "$road_cycles"
    echo "TESTBED soak on the $road road took $(($(now_ms) - t_road)) ms"
    if [ -z "$SOAK_PROBLEMS" ]; then
        result "soak-$road" PASS "$SOAK_DETAIL"
    else
        result "soak-$road" FAIL "$SOAK_PROBLEMS ($SOAK_DETAIL)"
    fi
done
echo "TESTBED soak took $(($(now_ms) - t_soak)) ms"
