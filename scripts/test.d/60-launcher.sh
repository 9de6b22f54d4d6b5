#!/usr/bin/env bash
# The Windows setup launcher: builds it with mingw-w64 as the 32-bit graphical
# program it ships as, inspects that exe, and runs the same source built for
# x86_64 under wine (this kind of machine runs no 32-bit x86 code).
# Usage: 60-launcher.sh BUILD_ROOT. Everything goes to BUILD_ROOT/launcher.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(mkdir -p "${1:?usage: $0 BUILD_ROOT}/launcher" && cd "$1/launcher" && pwd)"
passed=0
failed=0

result() {
    local status="$1"
    shift
    echo "$status $*"
    if [ "$status" = PASS ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

# Counts the PASS/FAIL lines of a checker; a checker that fails without saying
# why counts as one failure.
run_checker() {
    local name="$1" log="$out/$1.log"
    shift
    "$@" >"$log" 2>&1
    local code=$?
    cat "$log"
    local p f
    p=$(grep -c '^PASS ' "$log")
    f=$(grep -c '^FAIL ' "$log")
    passed=$((passed + p))
    failed=$((failed + f))
    if [ "$code" -ne 0 ] && [ "$f" -eq 0 ]; then
        result FAIL "$name: exited with $code without naming a failure (log: $log)"
    fi
}

build() {
    local name="$1" source="$2" toolchain="$3"
    if cmake -S "$source" -B "$out/$name" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" >"$out/$name.log" 2>&1 &&
        cmake --build "$out/$name" -j 2 >>"$out/$name.log" 2>&1; then
        result PASS "build $name"
    else
        tail -n 30 "$out/$name.log"
        result FAIL "build $name (log: $out/$name.log)"
        return 1
    fi
}

if python3 "$root/setuplauncher/make_icon.py" --check "$root/setuplauncher/setuplauncher.ico"; then
    result PASS "icon: setuplauncher.ico is what make_icon.py draws"
else
    result FAIL "icon: setuplauncher.ico differs from make_icon.py's drawing"
fi

exe32="$out/i686/setuplauncher.exe"
if build i686 "$root/setuplauncher" mingw-i686.cmake; then
    run_checker inspect-i686 python3 "$root/tests/launcher/pe_check.py" --bits 32 "$exe32"
    echo "shipped exe: $exe32"
fi

exe64="$out/x86_64/setuplauncher/setuplauncher.exe"
if build x86_64 "$root/tests/launcher/wine" mingw-x86_64.cmake; then
    run_checker inspect-x86_64 python3 "$root/tests/launcher/pe_check.py" --bits 64 "$exe64"
    # The driver bounds every wine call; this bounds the whole stage.
    run_checker wine timeout -k 10 900 python3 "$root/tests/launcher/wine_cases.py" \
        --launcher "$exe64" --target "$out/x86_64/record_args.exe" --work "$out/wine"
fi

echo "launcher: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
