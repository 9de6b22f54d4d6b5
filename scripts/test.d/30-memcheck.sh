#!/usr/bin/env bash
# Runs every unit test program of the plain build (BUILD_ROOT/main, labelled
# "unit") under Valgrind's memcheck: any invalid access or leak (definite,
# indirect or possible) fails the stage. Still-reachable blocks are allowed.
# tests/hardening/valgrind.supp excuses GoogleTest's own printing of test
# parameters, nothing else. Programs listed in lsan_only are too slow under Valgrind; they run instead
# with LeakSanitizer in their own build (BUILD_ROOT/lsan).
# Usage: 30-memcheck.sh BUILD_ROOT
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build}"
dir="$out/main"
logs="$out/memcheck"
jobs="$(nproc)"

# Programs that take more than a few minutes under Valgrind. The thread races
# spin on two processors, which Valgrind runs one thread at a time: they take
# tens of minutes there and race nothing.
lsan_only=(threadimp_race_test)

if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja
fi
cmake --build "$dir" -j "$jobs"
rm -rf "$logs"
mkdir -p "$logs"

ctest --test-dir "$dir" -L unit --show-only=json-v1 >"$logs/tests.json"

WC_LSAN_ONLY="${lsan_only[*]}" python3 - "$logs" "$jobs" "$root/tests/hardening/valgrind.supp" <<'PY'
import concurrent.futures, json, os, subprocess, sys, time

logs, jobs, suppressions = sys.argv[1], int(sys.argv[2]), sys.argv[3]
skip = set(os.environ.get("WC_LSAN_ONLY", "").split())
tests = json.load(open(os.path.join(logs, "tests.json")))["tests"]

valgrind = ["valgrind", "--tool=memcheck", "--error-exitcode=99", "--leak-check=full",
            "--show-leak-kinds=definite,indirect,possible",
            "--errors-for-leak-kinds=definite,indirect,possible",
            "--child-silent-after-fork=yes", "--num-callers=40", "--suppressions=" + suppressions]

def run(test):
    name = test["name"]
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    env = dict(os.environ)
    for item in props.get("ENVIRONMENT", []):
        key, _, value = item.partition("=")
        env[key] = value
    log = os.path.join(logs, name + ".log")
    cmd = valgrind + ["--log-file=" + log] + test["command"]
    start = time.monotonic()
    try:
        proc = subprocess.run(cmd, cwd=props.get("WORKING_DIRECTORY"), env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=float(props.get("TIMEOUT", 300)) * 10)
        code, output = proc.returncode, proc.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired as e:
        code, output = "timeout", (e.stdout or b"").decode(errors="replace")
    return name, code, time.monotonic() - start, output, log

todo = [t for t in tests if t["name"] not in skip]
failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for name, code, secs, output, log in pool.map(run, todo):
        status = "ok" if code == 0 else ("memcheck errors" if code == 99 else "FAILED (%s)" % code)
        print("memcheck %-32s %-16s %6.1f s" % (name, status, secs), flush=True)
        if code != 0:
            failed.append(name)
            print(output[-20000:])
            print(open(log, errors="replace").read()[-20000:])
for name in sorted(skip):
    print("memcheck %-32s under LeakSanitizer instead" % name)
print("memcheck: %d passed, %d failed" % (len(todo) - len(failed), len(failed)))
sys.exit(1 if failed else 0)
PY

if [ "${#lsan_only[@]}" -ne 0 ]; then
    lsan="$out/lsan"
    cmake -S "$root" -B "$lsan" -G Ninja -DWC_SANITIZE=leak -DWC_BUILD_BENCH=OFF
    cmake --build "$lsan" -j "$jobs" --target "${lsan_only[@]}"
    regex="^($(IFS='|'; echo "${lsan_only[*]}"))\$"
    LSAN_OPTIONS=exitcode=23 ctest --test-dir "$lsan" --output-on-failure -j "$jobs" -R "$regex"
fi
