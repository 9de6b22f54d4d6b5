#!/usr/bin/env python3
"""Checks a built launcher by reading its PE file: format and machine, graphical
subsystem, the DLLs it imports and the application icon. Prints one line
"PASS name: detail" or "FAIL name: detail" per check; exits 1 on any failure.

    pe_check.py --bits 32|64 EXE
"""
import argparse
import struct
import sys

MACHINES = {32: (0x10B, 0x14C, "PE32, i386"), 64: (0x20B, 0x8664, "PE32+, x86-64")}
SUBSYSTEM_GUI = 2
SYSTEM_DLLS = {"kernel32.dll", "advapi32.dll", "user32.dll", "msvcrt.dll"}
RT_ICON, RT_GROUP_ICON = 3, 14
ICON_GROUP_ID = 101
ICON_SIZES = {(size, bits) for size in (16, 32, 48) for bits in (4, 8, 32)}


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        directories = opt + (96 if self.magic == 0x10B else 112)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        table = opt + optional_size
        self.sections = []
        for i in range(sections):
            _, vsize, vaddr, rawsize, rawptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((vaddr, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for vaddr, size, rawptr in self.sections:
            if vaddr <= rva < vaddr + size:
                return rawptr + rva - vaddr
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def cstring(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def imported_dlls(self):
        rva, _ = self.directories[1]
        names, pos = [], self.offset(rva)
        while True:
            entry = struct.unpack_from("<IIIII", self.data, pos)
            if entry == (0, 0, 0, 0, 0):
                return names
            names.append(self.cstring(entry[3]))
            pos += 20

    def resources(self):
        """{type: {id: bytes}} for numbered resources (first language of each)."""
        rva, _ = self.directories[2]
        if rva == 0:
            return {}
        base = self.offset(rva)

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, base + at + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                yield name, target

        found = {}
        for rtype, t in entries(0):
            if rtype & 0x80000000 or not t & 0x80000000:
                continue
            for rid, n in entries(t & 0x7FFFFFFF):
                if rid & 0x80000000 or not n & 0x80000000:
                    continue
                for _, leaf in entries(n & 0x7FFFFFFF):
                    data_rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    found.setdefault(rtype, {})[rid] = self.data[start:start + size]
                    break
        return found


def check_icon(pe):
    res = pe.resources()
    group = res.get(RT_GROUP_ICON, {}).get(ICON_GROUP_ID)
    if group is None:
        return False, f"no icon group {ICON_GROUP_ID} (groups: {sorted(res.get(RT_GROUP_ICON, {}))})"
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    if reserved != 0 or kind != 1 or len(group) != 6 + 14 * count:
        return False, "malformed icon group header"
    icons = res.get(RT_ICON, {})
    seen = set()
    for i in range(count):
        w, h, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        image = icons.get(icon_id)
        if image is None or len(image) != size:
            return False, f"image {i} (icon {icon_id}) missing or of the wrong size"
        header_w, header_h, _, header_bits = struct.unpack_from("<iiHH", image, 4)
        if (header_w, header_h, header_bits) != (w, 2 * h, bits):
            return False, f"image {i} does not match its group entry"
        seen.add((w or 256, bits))
    if count != 9 or seen != ICON_SIZES:
        return False, f"{count} images, sizes/depths {sorted(seen)}"
    return True, "9 images: 16, 32, 48 px at 4, 8, 32 bits"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bits", type=int, choices=(32, 64), required=True)
    parser.add_argument("exe")
    args = parser.parse_args()
    label = f"{args.bits}-bit"
    with open(args.exe, "rb") as f:
        try:
            pe = PeFile(f.read())
        except (ValueError, struct.error) as e:
            print(f"FAIL {label} format: {e}")
            return 1

    magic, machine, text = MACHINES[args.bits]
    dlls = pe.imported_dlls()
    icon_ok, icon_detail = check_icon(pe)
    checks = [
        ("format", pe.magic == magic and pe.machine == machine,
         f"magic {pe.magic:#x}, machine {pe.machine:#x} (want {text})"),
        ("subsystem", pe.subsystem == SUBSYSTEM_GUI, f"subsystem {pe.subsystem} (2 is the Windows GUI)"),
        ("imports", {d.lower() for d in dlls} == SYSTEM_DLLS, "imports " + ", ".join(dlls)),
        ("icon", icon_ok, icon_detail),
    ]
    failed = 0
    for name, ok, detail in checks:
        print(f"{'PASS' if ok else 'FAIL'} {label} {name}: {detail}")
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
