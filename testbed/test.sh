#!/usr/bin/env bash
# The simulated radio's test: builds the VM image with the given programs, boots
# it in mode "test" and checks its RESULT lines: every expected scenario must
# PASS, and nothing may FAIL.
#
# usage: test.sh WORK_DIR WIFI_CONNECT WEXT_PROBE [NAME...]
#   WIFI_CONNECT: the program, or the unpacked runtime package that holds it
#   NAME: only these scenarios of vm/scenarios.list, each run alone (with what
#         it needs); the console then goes to WORK_DIR/console-only.log
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 3 ] || { echo "usage: $0 WORK_DIR WIFI_CONNECT WEXT_PROBE [NAME...]" >&2; exit 2; }
work="$1"
image="$work/image"
log="$work/console-test.log"
only=("${@:4}")
[ ${#only[@]} -eq 0 ] || log="$work/console-only.log"

# The results that decide the run: the registry's (or the names given), less the quarantined.
expected_text=$("$here/tables.sh" expected "${only[@]}") || exit 2
mapfile -t expected < <(printf '%s' "$expected_text" | sed '/^$/d')
[ "${#expected[@]}" -gt 0 ] || [ ${#only[@]} -gt 0 ] || { echo "testbed: no expected results in vm/scenarios.list"; exit 1; }

"$here/build-image.sh" "$image" "$2" "$3" || { echo "testbed: building the image failed"; exit 1; }
# The scenarios and the soak's short form took 450 s under software emulation (a loaded host),
# 380 s on an idle one; the scenarios of the supplicant as a device has it, the
# Wireless Extensions' road and five rounds of every road's timing brought that to
# 470 s: the bound grew with them, from 900 s.
WC_TESTBED_ONLY="${only[*]}" WC_TESTBED_LIMIT="${WC_TESTBED_LIMIT:-1100}" "$here/run-vm.sh" "$image" test "$log"
rc=$?

passed=0
failed=0
echo
echo "=== testbed summary (console: $log)"
grep -E '^(INFO|RATIO|TESTBED host)' "$log"
for name in "${expected[@]}"; do
    line=$(grep -E "^RESULT $name (PASS|FAIL)" "$log" | tail -n 1)
    case "$line" in
    "RESULT $name PASS"*) passed=$((passed + 1)); echo "$line" ;;
    "") failed=$((failed + 1)); echo "RESULT $name MISSING" ;;
    *) failed=$((failed + 1)); echo "$line" ;;
    esac
done
# Anything else that failed (the watchdog, an unknown mode).
while IFS= read -r line; do
    name=$(echo "$line" | cut -d' ' -f2)
    if ! printf '%s\n' "${expected[@]}" | grep -qx -- "$name"; then
        failed=$((failed + 1))
        echo "$line"
    fi
done < <(grep -E '^RESULT [^ ]+ FAIL' "$log")
[ "$rc" -eq 0 ] || { echo "testbed: the VM run ended with code $rc"; failed=$((failed + 1)); }
echo "testbed: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
