#!/usr/bin/env bash
# What a test boot runs for the names it is given (vm/plan.awk on
# vm/scenarios.list): the whole sequence without names, and for each case
# below the commands' first words (and a scenario's name) in their order.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
registry="$here/vm/scenarios.list"
plan() { awk -v only="$*" -f "$here/vm/plan.awk" "$registry"; }
# A plan's lines shortened to the function and, for a scenario, its name.
short() { awk '{ printf "%s%s", (NR > 1 ? "; " : ""), $1; if ($2 != "" && $2 !~ /^--/) printf " %s", $2 } END { print "" }'; }
failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }

# The whole sequence: every command of the list, in its order, nothing else.
whole=$(grep -v -e '^#' -e '^[[:space:]]*$' "$registry" | cut -d'|' -f3 | sed 's/^ *//; s/ *$//' | grep -vx -e - -e '\^')
[ "$(plan)" = "$whole" ] || fail "the whole sequence differs from the list's commands: $(diff <(plan) <(echo "$whole") | head -n 5)"

# NAMES | the plan, shortened
cases='open | far_end_off; scenario_join open
street-labels | scenario_neighbourhood
street-scan street-labels | scenario_neighbourhood
radio |
hidden | far_end_off; prime_hidden; scenario_join hidden
wext-hidden | far_end_off; wext_begin; prime_hidden; scenario_join wext-hidden; wext_end
open-after-wpa2 | far_end_off; scenario_wpa wpa2; scenario_join open-after-wpa2
wpa2 wep40-after-wpa2 | far_end_off; scenario_wpa wpa2; scenario_join wep40-after-wpa2
wep40-after-wpa2 wpa2 | far_end_off; scenario_wpa wpa2; scenario_join wep40-after-wpa2
open wpa2 | far_end_off; scenario_join open; fresh_station; far_end_off; scenario_wpa wpa2
key-pipe-no-writer | far_end_off; scenario_key_pipe
own-network-wep | far_end_off; own_network_on; scenario_own own-network-wep; own_network_off
roam-keep | far_end_off; roam_up; scenario_roam roam-keep; roam_down
device-log | far_end_off; device_begin; scenario_guide_supplicant; scenario_guide_join; scenario_guide_leave; scenario_log_place; device_done
end-scan-sigint wext-open-after-wep | far_end_off; scenario_join_end end-scan-sigint; fresh_station; far_end_off; wext_begin; scenario_join wext-wep40; scenario_join wext-open-after-wep; wext_end'
while IFS='|' read -r names want; do
    names=${names% }
    want=${want# }
    got=$(plan "$names" | short)
    [ "$got" = "$want" ] || fail "'$names': got '$got', want '$want'"
done <<<"$cases"

# A name not in the list is refused, and named.
err=$(plan open no-such-scenario 2>&1 >/dev/null)
rc=$?
{ [ "$rc" -eq 2 ] && [[ "$err" == *no-such-scenario* ]]; } || fail "an unknown name: exit code $rc, '$err'"
# Every need of the list names a line that exists.
err=$(awk -v check=1 -f "$here/vm/plan.awk" "$registry" 2>&1) || fail "the list's needs: $err"
err=$(printf 'a | needs=b | cmd_a | A\n' | awk -v check=1 -f "$here/vm/plan.awk" 2>&1)
{ [ $? -eq 2 ] && [[ "$err" == *"a needs b"* ]]; } || fail "a need of nothing passes the check: '$err'"

[ "$failed" -eq 0 ] && echo "plan: the whole sequence and $(wc -l <<<"$cases") selections as expected"
[ "$failed" -eq 0 ]
