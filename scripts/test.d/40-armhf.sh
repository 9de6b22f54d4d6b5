#!/usr/bin/env bash
# The device's own architecture: cross-builds everything for armhf, runs the
# unit tests under user-mode emulation (qemu-arm), then reports the size of
# the stripped ARM wifi-connect and of each deliverable's object code.
# Usage: 40-armhf.sh BUILD_ROOT   (builds in BUILD_ROOT/armhf)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build}"
dir="$out/armhf"
jobs="$(nproc)"
triple=arm-linux-gnueabihf

cmake -S "$root" -B "$dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armhf.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWC_GTEST_FROM_SOURCE=ON -DWC_BUILD_BENCH=OFF -DWC_TESTBED=OFF
cmake --build "$dir" -j "$jobs"

# The point of this stage: a target where plain char is unsigned and long has
# 32 bits, so that the records' static_asserts and the signal tests meet them.
macros=$("$triple-g++" -dM -E -x c++ /dev/null)
if ! grep -q '__CHAR_UNSIGNED__ 1' <<<"$macros" || ! grep -q '__SIZEOF_LONG__ 4' <<<"$macros"; then
    echo "armhf: the cross compiler does not target unsigned char and 32-bit long"
    exit 1
fi
echo "armhf: plain char is unsigned, long is 4 bytes, pointers $(sed -n 's/.*__SIZEOF_POINTER__ //p' <<<"$macros")"

# A host binary here would mean the toolchain file was not used, and the tests
# below would prove nothing about ARM.
probe=$(find "$dir/tests" -type f -name '*_test' -perm -u+x | head -n 1)
if [ -z "$probe" ]; then
    echo "armhf: no unit test was built"
    exit 1
fi
if ! file -b "$probe" | grep -q 'ARM'; then
    echo "armhf: $probe is not an ARM program: $(file -b "$probe")"
    exit 1
fi

# qemu-user passes no wireless-extension ioctl to the kernel: it answers every
# one with ENOSYS before looking at the descriptor, so the one test that
# checks the kernel's EBADF for a console without a socket cannot hold under
# emulation (it runs in every host build).
status=0
GTEST_FILTER='-WextConsole.WithoutASocket' \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L unit || status=$?

echo
echo "=== armhf sizes (RelWithDebInfo, -O2; bytes)"
if [ -x "$dir/tools/wifi-connect/wifi-connect" ]; then
    stripped="$dir/wifi-connect.stripped"
    "$triple-strip" -o "$stripped" "$dir/tools/wifi-connect/wifi-connect"
    printf '%-22s %10s bytes stripped file\n' wifi-connect "$(stat -c %s "$stripped")"
    "$triple-size" "$stripped" | sed 's/^/    /'
else
    echo "wifi-connect: not built"
fi
printf '%-22s %10s %10s %10s %10s\n' deliverable text data bss total
for lib in WiFiCardAdapterImp wext_console_class ThreadImp FileStreamImp HttpResponseImp HttpImp UpdaterProxyImp; do
    archive=$(find "$dir" -name "lib$lib.a" -not -path '*/CMakeFiles/*' | head -n 1)
    if [ -z "$archive" ]; then
        printf '%-22s not built\n' "$lib"
        continue
    fi
    # The archive's totals line: text data bss dec hex.
    read -r text data bss dec _ < <("$triple-size" --totals "$archive" | tail -n 1)
    printf '%-22s %10s %10s %10s %10s\n' "$lib" "$text" "$data" "$bss" "$dec"
done
exit "$status"
