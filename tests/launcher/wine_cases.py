#!/usr/bin/env python3
"""Runs the launcher under wine against a real (wine) registry, one throw-away
prefix for all cases, with Xvfb for the message box.

    wine_cases.py --launcher setuplauncher.exe --target record_args.exe --work DIR

The target stands in for the Application Manager and records its command line
and argv. wine's relay trace, limited to the launcher's own calls, shows the
registry access, whether the current directory was read and the message box's
text. Prints "PASS case: ..." or "FAIL case: ..." per case; screenshots of the
message box are kept in DIR/screenshots. Every wine call has a time limit.
"""
import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
KEY = r"SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\CEAPPMGR.EXE"
MESSAGE = "Can not find ActiveSync. Please reinstall ActiveSync and than run this installation again."
CAPTION = "Installation"
MB_ICONERROR = 0x10
KEY_READ = 0x20019
HKLM = 0x80000002

BOOT_TIMEOUT = 180
CALL_TIMEOUT = 60
BOX_TIMEOUT = 30

# The launcher's calls that the relay trace shows (and only calls from the launcher).
RELAY_INCLUDE = ";".join(
    f"{dll}.{fn}"
    for fn in ("RegOpenKeyExA", "RegQueryValueExA", "GetCurrentDirectoryA", "MessageBoxA")
    for dll in ("advapi32", "kernel32", "kernelbase", "user32")
)


def reg_text(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Case:
    def __init__(self, name, value, cwd, args=(), expect=None, box=False, reads_cwd=False):
        self.name = name
        self.value = value  # registry lines for the key, None for no key at all
        self.cwd = cwd  # below drive_c
        self.args = list(args)
        self.expect = expect  # (command line, [argv...]) the target must record; None: nothing started
        self.box = box
        self.reads_cwd = reads_cwd


TARGET = r"C:\Apps\target.exe"
SPACED_TARGET = r"C:\Program Files\Some Dir\target.exe"
MISSING = r"C:\Apps\missing.exe"
OVERLONG = "C:\\" + "a" * 300 + ".exe"
CASES = [
    Case("no argument, current directory without blanks", [f"@={reg_text(TARGET)}"], "Setup",
         expect=(r'C:\Apps\target.exe "C:\Setup\setup.ini"', [TARGET, r"C:\Setup\setup.ini"]),
         reads_cwd=True),
    Case("no argument, current directory with blanks", [f"@={reg_text(TARGET)}"], "Setup Disk/Install",
         expect=(r'C:\Apps\target.exe "C:\Setup Disk\Install\setup.ini"',
                 [TARGET, r"C:\Setup Disk\Install\setup.ini"]),
         reads_cwd=True),
    # wine hands the launcher the text "D:\Other Dir\setup.ini" /extra (quotes included).
    Case("argument passed on unchanged", [f"@={reg_text(TARGET)}"], "Setup",
         args=[r"D:\Other Dir\setup.ini", "/extra"],
         expect=(r'C:\Apps\target.exe "D:\Other Dir\setup.ini" /extra',
                 [TARGET, r"D:\Other Dir\setup.ini", "/extra"])),
    Case("program path with blanks", [f"@={reg_text(SPACED_TARGET)}"], "Setup Disk/Install",
         expect=(r'"C:\Program Files\Some Dir\target.exe" "C:\Setup Disk\Install\setup.ini"',
                 [SPACED_TARGET, r"C:\Setup Disk\Install\setup.ini"]),
         reads_cwd=True),
    Case("key absent", None, "Setup", box=True),
    Case("key without default value", ['"Other"="x"'], "Setup", box=True),
    Case("default value longer than 260 bytes", ["@=" + reg_text(OVERLONG)], "Setup",
         box=True),
    Case("default value of 260 bytes without terminator", ["@=hex:" + ",".join(["41"] * 260)], "Setup",
         box=True),
    Case("empty default value", ['@=""'], "Setup", reads_cwd=True),
    Case("missing program", ["@=" + reg_text(MISSING)], "Setup", reads_cwd=True),
]


def windows_path(unix_path):
    # Z: is the prefix's drive for the Unix root.
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


class Runner:
    def __init__(self, work, launcher, target):
        self.work = os.path.abspath(work)
        self.launcher = os.path.abspath(launcher)
        self.target = os.path.abspath(target)
        self.prefix = os.path.join(self.work, "prefix")
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.xvfb = None
        self.env = None
        self.results = []

    # -- processes -------------------------------------------------------

    def run(self, argv, timeout, env=None, **kw):
        """Runs a command in its own process group; kills the group on time-out."""
        proc = subprocess.Popen(argv, env=env or self.env, start_new_session=True, **kw)
        try:
            return proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill(proc)
            raise RuntimeError(f"{os.path.basename(argv[0])} {' '.join(argv[1:3])} took over {timeout} s")

    @staticmethod
    def kill(proc):
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()

    def quiet(self, argv, timeout, env=None):
        try:
            out = subprocess.run(argv, env=env or self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 timeout=timeout, text=True)
        except subprocess.TimeoutExpired:
            raise RuntimeError(f"{argv[0]} {' '.join(argv[1:3])} took over {timeout} s")
        return out.returncode, out.stdout

    def wait_wineserver(self):
        self.run([WINESERVER, "-w"], CALL_TIMEOUT)

    # -- set-up ----------------------------------------------------------

    def start_display(self):
        # Xvfb picks a free display and writes its number to the pipe; -noreset
        # keeps it from resetting (and writing again) when the last client leaves.
        read, write = os.pipe()
        with open(os.path.join(self.work, "xvfb.log"), "w") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=log)
        os.close(write)
        # The number and its line break come in two writes: read up to the
        # break, or Xvfb dies writing into a closed pipe.
        text = b""
        deadline = time.monotonic() + 30
        while not text.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read, 16) if ready else b""
            if not chunk:
                break
            text += chunk
        os.close(read)
        number = text.decode().strip() if text.endswith(b"\n") else ""
        if not number:
            raise RuntimeError("Xvfb did not start (see xvfb.log)")
        return ":" + number

    def set_up(self):
        for sub in ("prefix", "tmp", "records", "relay", "screenshots", "reg"):
            shutil.rmtree(os.path.join(self.work, sub), ignore_errors=True)
            os.makedirs(os.path.join(self.work, sub))
        display = self.start_display()
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", TMPDIR=os.path.join(self.work, "tmp"),
                        DISPLAY=display)
        self.env.pop("WINELOADER", None)
        start = time.monotonic()
        with open(os.path.join(self.work, "wineboot.log"), "w") as log:
            if self.run([WINE, "wineboot", "--init"], BOOT_TIMEOUT, stdout=log, stderr=log) != 0:
                raise RuntimeError("wineboot --init failed (see wineboot.log)")
        self.wait_wineserver()
        print(f"prefix ready in {time.monotonic() - start:.1f} s (display {display})", flush=True)
        for folder in ("Apps", "Program Files/Some Dir", "Setup", "Setup Disk/Install"):
            os.makedirs(os.path.join(self.drive_c, folder), exist_ok=True)
        shutil.copy(self.target, os.path.join(self.drive_c, "Apps", "target.exe"))
        shutil.copy(self.target, os.path.join(self.drive_c, "Program Files", "Some Dir", "target.exe"))
        self.import_reg("relay", [
            r"[HKEY_CURRENT_USER\Software\Wine\Debug]",
            f'"RelayInclude"={reg_text(RELAY_INCLUDE)}',
            f'"RelayFromInclude"={reg_text(os.path.basename(self.launcher))}',
        ])

    def import_reg(self, name, lines):
        path = os.path.join(self.work, "reg", name + ".reg")
        with open(path, "w", newline="\r\n") as f:
            f.write("REGEDIT4\n\n" + "\n".join(lines) + "\n")
        with open(os.path.join(self.work, "reg", name + ".log"), "w") as log:
            if self.run([WINE, "reg", "import", windows_path(path)], CALL_TIMEOUT, stdout=log, stderr=log) != 0:
                raise RuntimeError(f"reg import {name} failed")

    def tear_down(self):
        if self.env is not None:
            try:
                self.run([WINESERVER, "-k"], CALL_TIMEOUT, stderr=subprocess.DEVNULL)
            except RuntimeError:
                pass
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()

    # -- the message box -------------------------------------------------

    def find_box(self):
        try:
            code, out = self.quiet(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{CAPTION}$"],
                                   BOX_TIMEOUT)
        except RuntimeError:
            code, out = 1, ""
        ids = out.split()
        if code != 0 or not ids:
            raise RuntimeError(f'no window "{CAPTION}" appeared within {BOX_TIMEOUT} s')
        return ids[0]

    def screenshot(self, window, path):
        """Takes the screen once the box is painted (it starts out black)."""
        _, geometry = self.quiet(["xdotool", "getwindowgeometry", "--shell", window], CALL_TIMEOUT)
        g = dict(line.split("=", 1) for line in geometry.split())
        crop = f"{g['WIDTH']}x{g['HEIGHT']}+{g['X']}+{g['Y']}"
        brightness = 0.0
        for _ in range(40):
            self.run(["import", "-window", "root", path], CALL_TIMEOUT)
            _, mean = self.quiet(["convert", path, "-crop", crop, "+repage", "-colorspace", "Gray", "-format",
                                  "%[fx:mean]", "info:"], CALL_TIMEOUT)
            brightness = float(mean or 0)
            if brightness > 0.5:
                return crop
            time.sleep(0.25)
        raise RuntimeError(f"the box at {crop} stayed dark in the screenshot (mean {brightness:.2f})")

    def close_box(self, window, proc):
        for _ in range(5):
            self.quiet(["xdotool", "key", "--window", window, "Return"], CALL_TIMEOUT)
            try:
                return proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                continue
        self.kill(proc)
        raise RuntimeError("the box did not close on Return")

    # -- one case --------------------------------------------------------

    def run_case(self, index, case):
        slug = f"{index:02d}-" + re.sub(r"[^a-z0-9]+", "-", case.name.lower()).strip("-")
        if case.value is None:
            lines = [f"[-HKEY_LOCAL_MACHINE\\{KEY}]"]
        else:
            lines = [f"[-HKEY_LOCAL_MACHINE\\{KEY}]", "", f"[HKEY_LOCAL_MACHINE\\{KEY}]"] + case.value
        self.import_reg(slug, lines)

        record = os.path.join(self.work, "records", slug + ".txt")
        relay = os.path.join(self.work, "relay", slug + ".log")
        screenshot = os.path.join(self.work, "screenshots", slug + ".png")
        env = dict(self.env, WINEDEBUG="+relay", LAUNCHER_RECORD=windows_path(record))
        notes = []
        with open(relay, "w") as err:
            proc = subprocess.Popen([WINE, self.launcher] + case.args, cwd=os.path.join(self.drive_c, case.cwd),
                                    env=env, stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
            try:
                if case.box:
                    window = self.find_box()
                    notes.append(f"box {self.screenshot(window, screenshot)} in {screenshot}")
                    code = self.close_box(window, proc)
                else:
                    code = proc.wait(timeout=CALL_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.kill(proc)
                raise RuntimeError(f"the launcher did not end within {CALL_TIMEOUT} s")
            except BaseException:
                if proc.poll() is None:
                    self.kill(proc)
                raise
        self.wait_wineserver()  # the started program runs on after the launcher

        problems = []
        if code != 0:
            problems.append(f"exit code {code}")
        with open(relay, errors="replace") as f:
            trace = f.read()
        problems += self.check_trace(trace, case)
        if case.expect is None:
            if os.path.exists(record):
                problems.append("a program was started: " + open(record, errors="replace").read().strip())
        else:
            recorded = self.read_record(record)
            if recorded is None:
                problems.append("the target was not started")
            else:
                cmdline, argv = recorded
                notes.insert(0, f"command line [{cmdline}]")
                if (cmdline, argv) != case.expect:
                    problems.append(f"target got command line [{cmdline}] argv {argv}, "
                                    f"want [{case.expect[0]}] argv {case.expect[1]}")
        if not case.box:
            code, out = self.quiet(["xdotool", "search", "--name", f"^{CAPTION}$"], CALL_TIMEOUT)
            if out.strip():
                problems.append("a message box is open")
        return problems, notes

    @staticmethod
    def read_record(path):
        if not os.path.exists(path):
            return None
        fields = {}
        with open(path, encoding="latin-1") as f:
            for line in f.read().split("\n"):
                if "=" in line:
                    k, v = line.split("=", 1)
                    fields[k] = v
        argc = int(fields.get("argc", "-1"))
        return fields.get("cmdline"), [fields.get(f"argv[{i}]") for i in range(argc)]

    @staticmethod
    def check_trace(trace, case):
        problems = []
        calls = re.findall(r"^\w+:Call (\w+)\.(\w+)\((.*)\) ret=\w+$", trace, re.M)
        names = [fn for _, fn, _ in calls]
        opened = [a for _, fn, a in calls if fn == "RegOpenKeyExA"]
        key_text = KEY.replace("\\", "\\\\")
        want = re.compile(rf'^(?:ffffffff)?{HKLM:08x},\w+ "{re.escape(key_text)}",00000000,{KEY_READ:08x},\w+$')
        if len(opened) != 1 or not want.match(opened[0]):
            problems.append(f"RegOpenKeyExA calls {opened}")
        if ("GetCurrentDirectoryA" in names) != case.reads_cwd:
            problems.append("read the current directory" if not case.reads_cwd else "did not read the directory")
        boxes = [a for _, fn, a in calls if fn == "MessageBoxA"]
        if case.box:
            want_box = re.compile(rf'^0+,\w+ "{re.escape(MESSAGE)}",\w+ "{CAPTION}",{MB_ICONERROR:08x}$')
            if len(boxes) != 1 or not want_box.match(boxes[0]):
                problems.append(f"MessageBoxA calls {boxes}")
        elif boxes:
            problems.append(f"unexpected MessageBoxA {boxes}")
        return problems

    def run_all(self):
        failed = 0
        for i, case in enumerate(CASES, 1):
            start = time.monotonic()
            try:
                problems, notes = self.run_case(i, case)
            except (RuntimeError, OSError, subprocess.SubprocessError) as e:
                problems, notes = [str(e)], []
                try:
                    self.wait_wineserver()
                except RuntimeError:
                    pass
            took = f"{time.monotonic() - start:.1f} s"
            if problems:
                failed += 1
                print(f"FAIL {case.name}: " + "; ".join(problems) + f" ({took})", flush=True)
            else:
                print(f"PASS {case.name}: " + "; ".join(notes + [took]), flush=True)
        return failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    runner = Runner(args.work, args.launcher, args.target)
    try:
        runner.set_up()
        failed = runner.run_all()
    except (RuntimeError, OSError, subprocess.SubprocessError) as e:
        print(f"FAIL wine set-up: {e}", flush=True)
        failed = 1
    finally:
        runner.tear_down()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
