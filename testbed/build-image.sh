#!/usr/bin/env bash
# Builds the simulated radio's boot files from Debian packages:
#   OUT/kernel       Debian's own kernel (downloaded and unpacked, never installed)
#   OUT/initrd.img   busybox-static, hostapd, wpa_supplicant, the wireless tools,
#                    mac80211_hwsim with its module dependencies, regulatory.db,
#                    the given programs (or unpacked packages) and every
#                    shared library they load.
# Downloaded packages are kept in OUT/cache, so a second run needs no network.
#
# usage: build-image.sh OUT PROGRAM|PACKAGE_ROOT...
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
[ $# -ge 1 ] || { echo "usage: $0 OUT [PROGRAM...]" >&2; exit 2; }
out="$(mkdir -p "$1" && cd "$1" && pwd)"
shift
programs=("$@")
cache="$out/cache"
mkdir -p "$cache"
started=$SECONDS

say() { echo "build-image: $*" >&2; }
die() { echo "build-image: $*" >&2; exit 1; }

# Tools of the host that ship in the image, with the libraries they load.
host_tools=(/usr/sbin/hostapd /usr/sbin/hostapd_cli /usr/sbin/wpa_supplicant /usr/sbin/wpa_cli
    /usr/sbin/iw /usr/sbin/iwconfig /usr/sbin/iwlist /usr/sbin/iwgetid)
for t in "${host_tools[@]}"; do
    [ -x "$t" ] || die "$t is missing: run scripts/setup-deps"
done
for t in apt-get apt-cache dpkg depmod modinfo cpio xz; do
    command -v "$t" >/dev/null || die "$t is missing: run scripts/setup-deps"
done

# Kernel package: the one that Debian's linux-image-amd64 points at, unless
# the cache already holds one (a second run stays offline).
kernel_pkg_file="$cache/kernel-package"
resolve_kernel() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n 1
}
if [ -s "$kernel_pkg_file" ] && ls "$cache/$(cat "$kernel_pkg_file")"_*.deb >/dev/null 2>&1; then
    kernel_pkg="$(cat "$kernel_pkg_file")"
else
    kernel_pkg="$(resolve_kernel)"
    if [ -z "$kernel_pkg" ]; then
        say "package lists are empty, running apt-get update"
        apt-get update -q >&2 || die "apt-get update failed"
        kernel_pkg="$(resolve_kernel)"
    fi
    [ -n "$kernel_pkg" ] || die "cannot resolve linux-image-amd64 to a kernel package"
    echo "$kernel_pkg" >"$kernel_pkg_file"
fi

# apt-get download writes as the unprivileged _apt user where it can; a
# private temporary folder avoids its permission warnings.
fetch() {
    local pkg="$1"
    if ls "$cache/${pkg}"_*.deb >/dev/null 2>&1; then
        return 0
    fi
    say "downloading $pkg"
    local tmp
    tmp="$(mktemp -d)"
    chmod 777 "$tmp"
    (cd "$tmp" && apt-get download -q "$pkg" >&2) || { rm -rf "$tmp"; die "apt-get download $pkg failed"; }
    mv "$tmp"/*.deb "$cache/"
    rm -rf "$tmp"
}
unpack() { # PKG DIR [PATTERN...]: unpacks once per set of patterns, only the paths that match when given
    local pkg="$1" dir="$2"
    shift 2
    if [ ! -e "$dir/.unpacked" ] || [ "$(cat "$dir/.unpacked")" != "$*" ]; then
        rm -rf "$dir"
        mkdir -p "$dir"
        local deb
        deb="$(ls "$cache/${pkg}"_*.deb | head -n 1)"
        if [ $# -eq 0 ]; then
            dpkg -x "$deb" "$dir"
        else
            dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$dir" --wildcards "$@"
        fi
        echo "$*" >"$dir/.unpacked"
    fi
}
for pkg in "$kernel_pkg" busybox-static wireless-regdb; do
    fetch "$pkg"
done
# Of the kernel's 400 MB only the radio's part: where mac80211_hwsim and its
# dependencies live (checked below; a dependency elsewhere unpacks it all).
kernel_paths=('./boot/*' './lib/modules/*/modules.*' './lib/modules/*/kernel/net/wireless/*'
    './lib/modules/*/kernel/net/mac80211/*' './lib/modules/*/kernel/net/rfkill/*'
    './lib/modules/*/kernel/drivers/net/wireless/mac80211_hwsim.ko*' './lib/modules/*/kernel/drivers/virtio/*'
    './lib/modules/*/kernel/lib/crypto/*' './lib/modules/*/kernel/crypto/*'
    './lib/modules/*/kernel/net/bridge/*' './lib/modules/*/kernel/net/802/*' './lib/modules/*/kernel/net/llc/*')
unpack "$kernel_pkg" "$cache/kernel" "${kernel_paths[@]}"
unpack busybox-static "$cache/busybox-static"
unpack wireless-regdb "$cache/wireless-regdb"

kver="$(ls "$cache/kernel/lib/modules" | head -n 1)"
[ -n "$kver" ] && [ -f "$cache/kernel/boot/vmlinuz-$kver" ] || die "no kernel in $kernel_pkg"

root="$out/root"
rm -rf "$root"
mkdir -p "$root"/{bin,sbin,usr/bin,usr/sbin,lib/firmware,etc,proc,sys,dev,run,tmp,root,mnt}
mkdir -p "$root/var"
ln -s /run "$root/var/run"

cp "$cache/busybox-static/bin/busybox" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"

# Modules: mac80211_hwsim and everything it needs, found through modinfo, the
# ciphers that WPA2 and WPA3 access points need (the kernel asks for them by
# algorithm name, which modinfo does not tell), and the bridge (with stp and
# llc) that puts two access points of one network on one LAN.
moddir="$cache/kernel/lib/modules/$kver"
declare -A seen=()
module_closure() { # fills `seen`; fails when a module is not unpacked
    seen=()
    local want=(mac80211_hwsim ctr ccm cmac bridge) m f deps more
    while [ ${#want[@]} -gt 0 ]; do
        m="${want[0]}"
        want=("${want[@]:1}")
        [ -n "${seen[$m]:-}" ] && continue
        f="$(find "$moddir/kernel" -name "$m.ko*" | head -n 1)"
        [ -n "$f" ] || { say "module $m is not among the unpacked ones"; return 1; }
        seen[$m]="$f"
        deps="$(modinfo -F depends "$f")"
        IFS=, read -r -a more <<<"$deps"
        want+=("${more[@]}")
    done
}
if ! module_closure; then
    rm -f "$cache/kernel/.unpacked"
    unpack "$kernel_pkg" "$cache/kernel"
    module_closure || die "mac80211_hwsim's dependencies are not all in $kernel_pkg"
fi
for m in "${!seen[@]}"; do
    rel="${seen[$m]#"$moddir"/}"
    mkdir -p "$root/lib/modules/$kver/$(dirname "$rel")"
    cp "${seen[$m]}" "$root/lib/modules/$kver/$rel"
done
cp "$moddir"/modules.order "$moddir"/modules.builtin "$moddir"/modules.builtin.modinfo "$root/lib/modules/$kver/"
depmod -b "$root" "$kver"

cp "$cache/wireless-regdb/lib/firmware/regulatory.db-debian" "$root/lib/firmware/regulatory.db"
cp "$cache/wireless-regdb/lib/firmware/regulatory.db.p7s-debian" "$root/lib/firmware/regulatory.db.p7s"

# Programs and their shared libraries, each at the path the loader asks for.
copy_libs() {
    local bin="$1" lib
    while read -r lib; do
        [ -n "$lib" ] || continue
        if [ ! -e "$root$lib" ]; then
            mkdir -p "$root$(dirname "$lib")"
            cp -L "$lib" "$root$lib"
        fi
    done < <(ldd "$bin" 2>/dev/null | sed -n -e 's/.*=> \(\/[^ ]*\) .*/\1/p' -e 's/^[[:space:]]*\(\/[^ ]*\) (.*/\1/p')
}
for t in "${host_tools[@]}"; do
    cp "$t" "$root$t"
    copy_libs "$t"
done
# 802.1X's TLS: hostapd and the supplicant load OpenSSL's legacy provider
# (MSCHAPv2's MD4 and DES); without it hostapd stops at "Failed to initialize TLS".
# The provider of the libcrypto that hostapd loads (not a cross toolchain's).
libcrypto=$(ldd /usr/sbin/hostapd | sed -n 's/.*libcrypto\.so[.0-9]* => \(\/[^ ]*\) .*/\1/p')
legacy="/usr/lib/$(basename "$(dirname "$libcrypto")")/ossl-modules/legacy.so"
[ -f "$legacy" ] || die "OpenSSL's legacy provider $legacy is missing"
mkdir -p "$root$(dirname "$legacy")"
cp "$legacy" "$root$legacy"
copy_libs "$legacy"
# Debian's unit starts /sbin/wpa_supplicant: /sbin is /usr/sbin on Debian 12.
ln -s ../usr/sbin/wpa_supplicant "$root/sbin/wpa_supplicant"
for p in "${programs[@]}"; do
    # A folder is an unpacked package: its files go in as the package installs them.
    if [ -d "$p" ]; then
        cp -a "$p/." "$root/"
        while IFS= read -r f; do
            copy_libs "$f"
        done < <(find "$p" -type f -perm -u+x)
        continue
    fi
    [ -x "$p" ] || die "program $p is missing (build it first)"
    cp "$p" "$root/usr/bin/$(basename "$p")"
    strip --strip-debug "$root/usr/bin/$(basename "$p")" 2>/dev/null || true
    copy_libs "$p"
done

# The engine's DHCP script, where the program expects it (unless a package brought it).
if [ ! -e "$root/usr/lib/wifi-connect/udhcpc-script" ]; then
    dhcp_script="$here/../standins/engine/dhcp/udhcpc-script"
    [ -f "$dhcp_script" ] || die "$dhcp_script is missing"
    mkdir -p "$root/usr/lib/wifi-connect"
    install -m 755 "$dhcp_script" "$root/usr/lib/wifi-connect/udhcpc-script"
fi

# Init, the access points' configuration and the scenarios.
cp "$here/init" "$root/init"
chmod 755 "$root/init"
mkdir -p "$root/etc/testbed"
cp -R "$here"/vm/. "$root/etc/testbed/"
# The enterprise networks' certificates, made afresh for each image.
"$here/eap-certs.sh" "$root/etc/testbed/eap-certs" || die "the enterprise networks' certificates were not made"
# The guide "On a device", whose commands a scenario takes from the README, and
# the unit that Debian's wpasupplicant starts the supplicant of an interface with.
cp "$here/../README.md" "$root/etc/testbed/README.md"
unit=""
for u in /lib/systemd/system/wpa_supplicant@.service /usr/lib/systemd/system/wpa_supplicant@.service; do
    [ -f "$u" ] && unit="$u" && break
done
[ -n "$unit" ] || die "wpasupplicant's unit wpa_supplicant@.service is missing: run scripts/setup-deps"
cp "$unit" "$root/etc/testbed/wpa_supplicant@.service"
echo "root:x:0:0:root:/root:/bin/sh" >"$root/etc/passwd"
# netdev: the group that Debian gives the supplicant's control socket.
printf 'root:x:0:\nnetdev:x:108:\n' >"$root/etc/group"

# Under software emulation the kernel's own decompression costs many seconds:
# a kernel that qemu can start directly (PVH entry) goes in uncompressed, and so
# does the initramfs.
if grep -qx 'CONFIG_PVH=y' "$cache/kernel/boot/config-$kver"; then
    if [ ! -s "$cache/vmlinux-$kver" ]; then
        offset=$(LC_ALL=C grep -obUa $'\xfd7zXZ' "$cache/kernel/boot/vmlinuz-$kver" | head -n 1 | cut -d: -f1)
        [ -n "$offset" ] || die "no xz-compressed kernel in vmlinuz-$kver"
        # xz stops at the end of its stream, so tail may die of SIGPIPE: only xz's status counts.
        (set +o pipefail; tail -c +$((offset + 1)) "$cache/kernel/boot/vmlinuz-$kver" |
            xz -dc --single-stream >"$cache/vmlinux.new") || die "unpacking vmlinuz-$kver failed"
        mv "$cache/vmlinux.new" "$cache/vmlinux-$kver"
    fi
    cp "$cache/vmlinux-$kver" "$out/kernel"
else
    cp "$cache/kernel/boot/vmlinuz-$kver" "$out/kernel"
fi
(cd "$root" && find . -print0 | sort -z | cpio --null -o -H newc --quiet >"$out/initrd.img.new")
mv "$out/initrd.img.new" "$out/initrd.img"
say "kernel $kver, initrd $(($(stat -c %s "$out/initrd.img") / 1024)) KiB, built in $((SECONDS - started)) s"
