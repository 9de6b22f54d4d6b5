#!/usr/bin/env bash
# Boots the simulated radio built by build-image.sh and streams its console.
#
# usage: run-vm.sh IMAGE_DIR MODE [LOG]
#   MODE     test, demo, radio or soak (what init runs)
#   LOG      where the console is also written (default IMAGE_DIR/console-MODE.log)
# Environment: WC_TESTBED_ACCEL=kvm|tcg forces an accelerator (default: KVM when
# /dev/kvm can be used, else software emulation); WC_TESTBED_LIMIT bounds the
# whole run in seconds (default 600); WC_SOAK_CYCLES, the soak's cycles;
# WC_TESTBED_ONLY, scenario names (blank-separated) that mode test runs alone.
set -uo pipefail

[ $# -ge 2 ] || { echo "usage: $0 IMAGE_DIR MODE [LOG]" >&2; exit 2; }
image="$1"
mode="$2"
log="${3:-$image/console-$mode.log}"
limit="${WC_TESTBED_LIMIT:-600}"
# The kernel command line takes the names without blanks between them.
# shellcheck disable=SC2086 # split into its names
only=$(echo ${WC_TESTBED_ONLY:-} | tr ' ' ,)
for f in kernel initrd.img; do
    [ -f "$image/$f" ] || { echo "run-vm: $image/$f is missing (run build-image.sh)" >&2; exit 2; }
done
command -v qemu-system-x86_64 >/dev/null || { echo "run-vm: qemu-system-x86_64 is missing: run scripts/setup-deps" >&2; exit 2; }

accels=()
case "${WC_TESTBED_ACCEL:-}" in
kvm) accels=(kvm) ;;
tcg) accels=(tcg) ;;
*)
    if [ ! -r /dev/kvm ] || [ ! -w /dev/kvm ]; then
        accels=(tcg)
    elif [ -d /sys/module/kvm_pvm ] && [ ! -d /sys/module/kvm_intel ] && [ ! -d /sys/module/kvm_amd ]; then
        # This KVM (PVM) runs only kernels built for it: Debian's hangs before its first line.
        echo "run-vm: /dev/kvm is PVM, which cannot boot this kernel: software emulation"
        accels=(tcg)
    else
        accels=(kvm tcg)
    fi
    ;;
esac

# How long a boot may take to reach init before the accelerator counts as unusable.
# (A KVM that cannot run this kernel hangs silently instead of failing.)
boot_limit() { if [ "$1" = kvm ]; then echo 20; else echo 120; fi; }

boot() { # ACCEL: 0 when the run ended by itself, 124 at the time bound, 125 when it never booted
    local accel="$1" cpu=max raw="$image/console-$mode.raw"
    [ "$accel" = kvm ] && cpu=host
    local start=$SECONDS start_real=$EPOCHREALTIME init_real="" rc
    echo "run-vm: booting with $accel (mode $mode, time bound ${limit} s)"
    : >"$raw"
    # The guest's own watchdog fires first and says so; this bound is the backstop.
    timeout --kill-after=10 "$((limit + 30))" qemu-system-x86_64 \
        -accel "$accel" -cpu "$cpu" -smp 2 -m 384 \
        -nographic -no-reboot -nic none \
        -kernel "$image/kernel" -initrd "$image/initrd.img" \
        -append "console=ttyS0 loglevel=3 panic=-1 wctb.mode=$mode wctb.limit=$limit${WC_SOAK_CYCLES:+ wctb.cycles=$WC_SOAK_CYCLES}${only:+ wctb.only=$only}" \
        </dev/null >"$raw" 2>"$image/qemu-$mode.err" &
    local qpid=$!
    # Carriage returns and the firmware's terminal escapes would garble the log.
    tail -n +1 -s 0.2 -f --pid="$qpid" "$raw" | tr -d '\r' |
        sed -u -e 's/\x1bc//g' -e 's/\x1b\[[?0-9;]*[A-Za-z]//g' | tee "$log" &
    local tpid=$!
    while kill -0 "$qpid" 2>/dev/null; do
        if [ -z "$init_real" ] && grep -q 'TESTBED init' "$raw"; then
            init_real=$EPOCHREALTIME
        fi
        if [ -z "$init_real" ] && [ $((SECONDS - start)) -ge "$(boot_limit "$accel")" ]; then
            kill "$qpid" 2>/dev/null
            wait "$qpid" 2>/dev/null
            wait "$tpid" 2>/dev/null
            echo "run-vm: no init after $(boot_limit "$accel") s with $accel" | tee -a "$log"
            return 125
        fi
        sleep 0.1
    done
    wait "$qpid"
    rc=$?
    wait "$tpid"
    [ -n "$init_real" ] || init_real=$EPOCHREALTIME
    awk -v s="$start_real" -v i="$init_real" -v e="$EPOCHREALTIME" -v a="$accel" \
        'BEGIN { printf "TESTBED host: %s, qemu start to init %.1f s, whole run %.1f s\n", a, i - s, e - s }' |
        tee -a "$log"
    grep -q 'TESTBED init' "$log" || return 125
    return "$rc"
}

for accel in "${accels[@]}"; do
    boot "$accel"
    rc=$?
    if [ "$rc" -ne 125 ]; then
        [ "$rc" -eq 124 ] && echo "run-vm: the run passed its time bound of $limit s" | tee -a "$log"
        exit "$rc"
    fi
    echo "run-vm: qemu with $accel did not boot: $(head -c 300 "$image/qemu-$mode.err")"
done
exit 1
