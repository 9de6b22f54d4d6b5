#!/usr/bin/env bash
# Short fuzzing run: builds the libFuzzer targets of fuzz/ (clang, ASan+UBSan)
# and runs each one for a bounded time, about a minute for all of them
# (WC_FUZZ_SECONDS overrides the total). The committed seed corpus of each
# target, regression inputs included, runs first. For long runs: scripts/fuzz-long.
# Usage: 70-fuzz.sh BUILD_ROOT   (builds in BUILD_ROOT/fuzz)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build}"
dir="$out/fuzz"
budget="${WC_FUZZ_SECONDS:-60}"

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$dir" -G Ninja
cmake --build "$dir" -j "$(nproc)"

mapfile -t targets < "$dir/fuzz-targets.txt"
if [ "${#targets[@]}" -eq 0 ]; then
    echo "fuzz: no target was built"
    exit 1
fi
per=$((budget / ${#targets[@]}))
[ "$per" -ge 5 ] || per=5

export UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}"
passed=0
failed=0
summary=()
for target in "${targets[@]}"; do
    name="${target%_fuzzer}"
    work="$dir/work/$name"
    artifacts="$dir/artifacts/$name"
    mkdir -p "$work" "$artifacts"
    args=(-max_total_time="$per" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
          -artifact_prefix="$artifacts/")
    [ -f "$root/fuzz/$name.dict" ] && args+=(-dict="$root/fuzz/$name.dict")
    log="$dir/$name.log"
    echo "--- $target: ${per} s"
    if "$dir/$target" "${args[@]}" "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1; then
        passed=$((passed + 1))
        result=ok
    else
        failed=$((failed + 1))
        result=FAILED
        tail -n 60 "$log"
        for a in "$artifacts"/*; do
            [ -f "$a" ] || continue
            echo "input $a:"
            od -A d -c "$a" | head -n 20
        done
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    summary+=("$(printf '%-26s %-7s %12s executions' "$target" "$result" "${runs:-?}")")
done
echo
printf '%s\n' "${summary[@]}"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
