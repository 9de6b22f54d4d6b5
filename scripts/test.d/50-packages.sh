#!/usr/bin/env bash
# The Debian packages, checked from the outside: makes the runtime and the
# development package of the plain build (amd64) and of the ARM build (armhf),
# checks them with lintian, unpacks them into a temporary root (dpkg-deb -x;
# nothing is installed), builds the example engine of examples/ against that
# root with the CMake package and with pkg-config, runs the amd64 programs
# against the stand-in supplicant and checks that the armhf ones are ARM code.
# Usage: 50-packages.sh BUILD_ROOT   (uses BUILD_ROOT/main and BUILD_ROOT/armhf,
# configured as scripts/test and 40-armhf.sh do when they are missing; writes
# BUILD_ROOT/packages)
set -uo pipefail
shopt -s nullglob
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build}"
work="$out/packages"
jobs="$(nproc)"
rm -rf "$work"
mkdir -p "$work"

problems=0
problem() {
    echo "packages: FAIL: $*"
    problems=$((problems + 1))
}
declare -A took=()
timed() { # NAME COMMAND...: runs it and keeps its duration in seconds
    local name="$1" start=$EPOCHREALTIME rc
    shift
    "$@"
    rc=$?
    took[$name]=$(awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.1f", e - s }')
    return "$rc"
}
# expect FILE TEXT: the file holds the text (fixed string).
expect() {
    grep -qF -- "$2" "$1" || problem "$(basename "$1"): no line with '$2'"
}

# The builds of scripts/test are reused; made here only when this stage runs alone.
build() { # ARCH DIR CMAKE_OPTIONS...
    local arch="$1" dir="$2"
    shift 2
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$root" -B "$dir" -G Ninja "$@" || return 1
    fi
    cmake --build "$dir" -j "$jobs" >"$work/build-$arch.log" 2>&1 || { cat "$work/build-$arch.log"; return 1; }
}
timed build-amd64 build amd64 "$out/main" || problem "the plain build failed"
timed build-armhf build armhf "$out/armhf" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armhf.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWC_GTEST_FROM_SOURCE=ON -DWC_BUILD_BENCH=OFF -DWC_TESTBED=OFF ||
    problem "the armhf build failed"
fake="$out/main/tests/support/fake-supplicant"
[ -x "$fake" ] || problem "the stand-in supplicant ($fake) was not built"

# The stand-in supplicant's scan: an encrypted neighbour with a non-ASCII name,
# the same network from two access points, a WPA network the adapter shows as
# open and a hidden one.
fixture="$work/scan-results.txt"
printf '%s\n' 'bssid / frequency / signal level / flags / ssid' \
    $'02:00:00:00:00:01\t2412\t-48\t[WEP][ESS]\tCaf\\xc3\\xa9 & Bar' \
    $'02:00:00:00:00:02\t2437\t-71\t[ESS]\ttb-open' \
    $'02:00:00:00:00:03\t2412\t-40\t[ESS]\ttb-open' \
    $'02:00:00:00:00:04\t2462\t-60\t[WPA2-PSK-CCMP][ESS]\tNachbarn' \
    $'02:00:00:00:00:05\t2412\t-80\t[ESS]\t' >"$fixture"
key="Wq7#p"
printf '%s\n' "$key" >"$work/wep.key"
chmod 600 "$work/wep.key"

# No network namespace of its own, no eth1: every machine gives the same answers.
isolate=()
if unshare -n true 2>/dev/null; then
    isolate=(unshare -n)
fi

# run NAME PROGRAM ARGS...: runs a program against the stand-in supplicant in
# its own working folder; its output is in $work/run-NAME/{stdout,stderr}.
run() {
    local name="$1" dir="$work/run-$1"
    shift
    mkdir -p "$dir/ctrl"
    (cd "$dir" && "${isolate[@]}" "$fake" "$dir/ctrl" "$fixture" 60 -- "$@" --ctrl-dir "$dir/ctrl" \
        >"$dir/stdout" 2>"$dir/stderr")
    echo $? >"$dir/rc"
    sed "s/^/    [$name] /" "$dir/stdout" "$dir/stderr"
}
# The road of one connection as far as a machine without a radio goes:
# everything up to authentication is the adapter's, and the driver refuses
# the network name.
check_road() { # NAME [wep]
    local dir="$work/run-$1"
    [ "$(cat "$dir/rc")" = 1 ] || problem "$1: exit code $(cat "$dir/rc"), expected 1 (no radio here)"
    expect "$dir/stdout" 'eth1 is NOT an wireless interface'
    expect "$dir/stdout" 'engine: adapter: no wireless interface found'
    expect "$dir/stdout" 'engine: scan: 5 access points'
    expect "$dir/stdout" 'engine:   "Caf\xc3\xa9 & Bar" 02:00:00:00:00:01 94% encrypted'
    expect "$dir/stdout" 'engine:   "Nachbarn" 02:00:00:00:00:04 72% encrypted'
    expect "$dir/stderr" 'received: SCAN'
    expect "$dir/stderr" 'received: SCAN_RESULTS'
    expect "$dir/data/log.txt" 'WiFiCardAdapterImp::RecvScanRsp begin.'
    if [ "${2:-}" = wep ]; then
        expect "$dir/stdout" 'engine: pick: "Caf\xc3\xa9 & Bar" 02:00:00:00:00:01, WEP'
        expect "$dir/stdout" 'engine: key: WEP key set'
        expect "$dir/data/log.txt" 'WiFiCardAdapterImp::SendAuthCmd begin.'
        if grep -qF -- "$key" "$dir/stdout" "$dir/stderr" "$dir/data/log.txt"; then
            problem "$1: the WEP key was printed or logged"
        fi
    else
        expect "$dir/stdout" 'engine: pick: "tb-open" 02:00:00:00:00:03, open'
        expect "$dir/stdout" 'engine: key: none (open network)'
    fi
    expect "$dir/stdout" 'engine: failed: authenticate: WIFICMD_FAILED'
}

# build_example NAME ROOT LIBDIR CMAKE_OPTIONS...: the example against the
# unpacked root, once with find_package and once with pkg-config.
build_example() {
    local name="$1" pkgroot="$2" libdir="$3"
    shift 3
    local dir="$work/example-$name"
    cmake -S "$root/examples" -B "$dir-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$pkgroot/usr" "$@" \
        >"$dir-cmake.log" 2>&1 &&
        cmake --build "$dir-cmake" >>"$dir-cmake.log" 2>&1 ||
        { cat "$dir-cmake.log"; problem "$name: the example did not build with find_package"; }
    # Found in the unpacked root, not anywhere else on this machine.
    grep -q "^WiFiDeviceLayer_DIR:PATH=$pkgroot/usr/lib/" "$dir-cmake/CMakeCache.txt" ||
        problem "$name: find_package did not take the package from $pkgroot: $(grep '^WiFiDeviceLayer_DIR' \
            "$dir-cmake/CMakeCache.txt")"
    PKG_CONFIG_SYSROOT_DIR="$pkgroot" PKG_CONFIG_LIBDIR="$pkgroot/usr/$libdir/pkgconfig" \
        cmake -S "$root/examples" -B "$dir-pkgconfig" -G Ninja -DEXAMPLE_WITH_PKG_CONFIG=ON "$@" \
        >"$dir-pkgconfig.log" 2>&1 &&
        cmake --build "$dir-pkgconfig" >>"$dir-pkgconfig.log" 2>&1 ||
        { cat "$dir-pkgconfig.log"; problem "$name: the example did not build with pkg-config"; }
}

for arch in amd64 armhf; do
    echo
    echo "=== $arch"
    case "$arch" in
    amd64) dir="$out/main" triple=x86_64-linux-gnu machine='x86-64' ;;
    armhf) dir="$out/armhf" triple=arm-linux-gnueabihf machine='ARM, EABI5' ;;
    esac
    pkgs="$work/$arch"
    if ! timed "cpack-$arch" "$root/scripts/make-packages" "$dir" "$pkgs"; then
        problem "$arch: no packages"
        continue
    fi
    pkgroot="$pkgs/root"
    for deb in "$pkgs"/*.deb; do
        [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || problem "$(basename "$deb"): not $arch"
        echo "--- $(basename "$deb"): $(stat -c %s "$deb") bytes, installed $(dpkg-deb -f "$deb" Installed-Size) KiB"
        dpkg-deb -f "$deb" Depends | sed 's/^/    Depends: /'
        dpkg-deb -c "$deb" | awk '$3 != 0 || $6 !~ /\/$/ { printf "    %s %8s %s\n", $1, $3, $6 }'
    done

    # lintian fails on errors only; what else it says is printed.
    timed "lintian-$arch" lintian --fail-on error --pedantic --display-info "$pkgs"/*.deb \
        >"$pkgs/lintian.txt" 2>&1 || problem "$arch: lintian found errors"
    grep -v '^running with root' "$pkgs/lintian.txt" | sed 's/^/    lintian: /'

    # The runtime package: the program of this architecture and its script where the documents say.
    file -b "$pkgroot/usr/bin/wifi-connect" | grep -q "$machine" ||
        problem "$arch: usr/bin/wifi-connect is not $machine: $(file -b "$pkgroot/usr/bin/wifi-connect")"
    [ -x "$pkgroot/usr/lib/wifi-connect/udhcpc-script" ] || problem "$arch: no usr/lib/wifi-connect/udhcpc-script"
    for f in usr/share/man/man1/wifi-connect.1.gz usr/share/doc/wifi-connect/copyright \
        usr/share/doc/libwifi-device-layer-dev/copyright "usr/lib/$triple/pkgconfig/wifi-device-layer.pc" \
        "usr/lib/$triple/cmake/WiFiDeviceLayer/WiFiDeviceLayerConfigVersion.cmake"; do
        [ -f "$pkgroot/$f" ] || problem "$arch: $f is missing"
    done
    # The build's list of the package's libraries (cmake/Install.cmake), every one of them shipped.
    libraries="$dir/packaging/libraries.txt"
    if [ -s "$libraries" ]; then
        while read -r lib; do
            [ -f "$pkgroot/usr/lib/$triple/lib$lib.a" ] || problem "$arch: usr/lib/$triple/lib$lib.a is missing"
        done <"$libraries"
    else
        problem "$arch: the build wrote no list of libraries ($libraries)"
    fi
    # Every archive is reachable both ways: imported by the CMake package and named by pkg-config.
    pclibs=$(PKG_CONFIG_SYSROOT_DIR="$pkgroot" PKG_CONFIG_LIBDIR="$pkgroot/usr/lib/$triple/pkgconfig" \
        pkg-config --libs wifi-device-layer)
    for archive in "$pkgroot/usr/lib/$triple"/lib*.a; do
        name=$(basename "$archive" .a)
        name=${name#lib}
        grep -qE "(^| )-l$name( |$)" <<<"$pclibs" || problem "$arch: the pkg-config file does not name lib$name.a"
        grep -q "/lib$name.a\"" "$pkgroot/usr/lib/$triple/cmake/WiFiDeviceLayer/"WiFiDeviceLayerTargets-*.cmake ||
            problem "$arch: the CMake package does not import lib$name.a"
    done

    if [ "$arch" = amd64 ]; then
        # Each public header compiles on its own.
        for header in "$pkgroot/usr/include/wifi-device-layer"/*.h; do
            echo "#include \"$(basename "$header")\"" |
                c++ -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I"$pkgroot/usr/include/wifi-device-layer" \
                    -x c++ - || problem "$(basename "$header") does not compile on its own"
        done
        timed "example-amd64" build_example amd64 "$pkgroot" "lib/$triple"
        example="$work/example-amd64-cmake/example-engine"
        if [ -x "$example" ]; then
            timed "run-amd64" run open "$example" tb-open && check_road open
            run wep "$example" 'Café & Bar' --key-file "$work/wep.key" && check_road wep wep
        fi
        if [ -x "$work/example-amd64-pkgconfig/example-engine" ]; then
            run pkgconfig "$work/example-amd64-pkgconfig/example-engine" tb-open && check_road pkgconfig
        fi

        # The packaged program itself, from its unpacked place. Without a
        # radio here it stops at its prerequisites, in one line, before it
        # talks to the supplicant; the simulated radio runs it for real.
        version=$(sed -nE 's/^project\(wifi_device_layer VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
        "$pkgroot/usr/bin/wifi-connect" --version >"$work/version.txt" 2>&1 || problem "wifi-connect --version failed"
        expect "$work/version.txt" "$version"
        run wifi-connect-scan "$pkgroot/usr/bin/wifi-connect" scan
        [ "$(cat "$work/run-wifi-connect-scan/rc")" = 1 ] ||
            problem "wifi-connect scan without eth1: exit code $(cat "$work/run-wifi-connect-scan/rc"), expected 1"
        expect "$work/run-wifi-connect-scan/stderr" 'there is no network interface eth1 on this machine'
        [ "$(wc -l <"$work/run-wifi-connect-scan/stderr")" = 1 ] ||
            problem "wifi-connect scan without eth1 said more than one line"
        # The manual page covers every option of --help.
        "$pkgroot/usr/bin/wifi-connect" --help >"$work/help.txt"
        MANWIDTH=120 man -l "$pkgroot/usr/share/man/man1/wifi-connect.1.gz" 2>"$work/man.err" >"$work/man.txt"
        [ -s "$work/man.err" ] && problem "the manual page has warnings: $(cat "$work/man.err")"
        sed -n '/^OPTIONS/,/^[A-Z]/p' "$work/man.txt" >"$work/man-options.txt"
        for option in $(grep -oE -- '--[a-z][a-z0-9-]+' "$work/help.txt" | sort -u); do
            grep -qE -- "^ +(-[a-z], )?$option( |$)" "$work/man-options.txt" ||
                problem "the manual page's OPTIONS do not describe $option"
        done
    else
        timed "example-armhf" build_example armhf "$pkgroot" "lib/$triple" \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armhf.cmake"
        for variant in cmake pkgconfig; do
            binary="$work/example-armhf-$variant/example-engine"
            [ -f "$binary" ] || continue
            file -b "$binary" | grep -q "$machine" || problem "armhf: $binary is not ARM: $(file -b "$binary")"
            echo "    example-engine ($variant): $(file -b "$binary" | cut -d, -f1-3)"
        done
        # The same road under user-mode emulation.
        if [ -x "$work/example-armhf-cmake/example-engine" ]; then
            run armhf qemu-arm -L "/usr/$triple" -E LD_LIBRARY_PATH=/lib \
                "$work/example-armhf-cmake/example-engine" tb-open && check_road armhf
        fi
    fi
done

echo
echo "=== packages: timings (s)"
for name in build-amd64 build-armhf cpack-amd64 lintian-amd64 example-amd64 run-amd64 cpack-armhf lintian-armhf \
    example-armhf; do
    printf '    %-14s %s\n' "$name" "${took[$name]:--}"
done
if [ "$problems" -ne 0 ]; then
    echo "packages: $problems problems"
    exit 1
fi
echo "packages: all checks passed"
