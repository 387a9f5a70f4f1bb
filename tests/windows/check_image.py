#!/usr/bin/env python3
"""Checks the built Windows program without running it.

    check_image.py CHECK --objdump OBJDUMP --windres WINDRES --bin DIR
                   --format pe32|pe32+ --resources DIR

CHECK is one of:
  format     launcher.exe is a PE32 (or PE32+) GUI program; the three
             libraries are DLLs of the same format
  imports    launcher.exe imports only system DLLs and our three DLLs, all
             three by name; no DLL needs a MinGW runtime DLL (static link)
  exports    each library exports the operations the launcher and the parser
             import, by name
  resources  the program carries icon group 161 (eight square 32-bit
             images), bitmap 159 (the committed splash.bmp, 500 x 300, 8 bpp
             with a palette), string 160 "Harrowmere", dialog 127 and an
             asInvoker manifest, read back with windres

Prints what it found; exits 1 with the reasons when something is off.
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile

OUR_DLLS = ("engine.dll", "filesystem.dll", "memdump.dll")
# Windows' own DLLs a program and its libraries may import.
SYSTEM_DLLS = {
    "kernel32.dll",
    "user32.dll",
    "gdi32.dll",
    "advapi32.dll",
    "shell32.dll",
    "msvcrt.dll",
}
# What each library must export, as parts of the (C++) export names.
EXPORTS = {
    "engine.dll": [
        "GetEngineDllVersion",
        "ShowSplashscreen",
        "HideSplashscreen",
        "InitializeGameScript",
        "CreateGame",
        "DestroyGame",
        "UninitializeGameScript",
        "Net4Repl7RunTest",
    ],
    "filesystem.dll": [
        "2fs4init",
        "2fs10add_source",
        "2fs16load_wide_string",
        "2fs9root_path",
        "2fs8shutdown",
        "_CLFilter",
        "_CLog",
        "CrashShowMessageBox",
        "CrashClose",
    ],
    "memdump.dll": ["g_StartupValidator"],
}

RT_ICON, RT_BITMAP, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_MANIFEST = 3, 2, 5, 6, 14, 24
ICON_SIZES = [128, 96, 72, 64, 48, 32, 24, 16]
WS_POPUP, WS_CHILD, WS_VISIBLE, WS_CAPTION, WS_SYSMENU = (
    0x80000000,
    0x40000000,
    0x10000000,
    0x00C00000,
    0x00080000,
)
DS_SETFONT, DS_SETFOREGROUND, DS_CENTER = 0x40, 0x200, 0x800
SS_TYPEMASK, SS_BITMAP, SS_CENTERIMAGE = 0x1F, 0x0E, 0x200


class Failures:
    def __init__(self):
        self.items = []

    def check(self, ok, message):
        if not ok:
            self.items.append(message)
        return ok


def objdump(args, path):
    return subprocess.run(
        [args.objdump, "-p", path], check=True, capture_output=True, text=True
    ).stdout


def binaries(args):
    return [os.path.join(args.bin, n) for n in ("launcher.exe",) + OUR_DLLS]


# ------------------------------------------------------------------ format


def check_format(args, f):
    magic = "010b" if args.format == "pe32" else "020b"
    for path in binaries(args):
        name = os.path.basename(path)
        text = objdump(args, path)
        m = re.search(r"^Magic\s+(\w+)", text, re.M)
        f.check(m and m.group(1) == magic, f"{name}: Magic {m and m.group(1)}, wanted {magic}")
        chars = re.search(r"^Characteristics\s+0x([0-9a-f]+)", text, re.M)
        is_dll = bool(chars) and int(chars.group(1), 16) & 0x2000 != 0
        f.check(is_dll == name.endswith(".dll"), f"{name}: DLL flag {is_dll}")
        if name == "launcher.exe":
            sub = re.search(r"^Subsystem\s+(\w+)", text, re.M)
            f.check(
                sub and int(sub.group(1), 16) == 2,
                f"launcher.exe: subsystem {sub and sub.group(1)}, wanted 2 (Windows GUI)",
            )
        print(f"{name}: {args.format}" + (", GUI" if name.endswith(".exe") else ", DLL"))


# ------------------------------------------------------------------ imports


def imported_dlls(args, path):
    return [d.lower() for d in re.findall(r"DLL Name: (\S+)", objdump(args, path))]


def check_imports(args, f):
    for path in binaries(args):
        name = os.path.basename(path)
        dlls = imported_dlls(args, path)
        print(f"{name} imports: {', '.join(dlls)}")
        for dll in dlls:
            f.check(dll in SYSTEM_DLLS or dll in OUR_DLLS, f"{name} imports {dll}")
    launcher = imported_dlls(args, os.path.join(args.bin, "launcher.exe"))
    for dll in OUR_DLLS:
        f.check(dll in launcher, f"launcher.exe does not import {dll}")


# ------------------------------------------------------------------ exports


def check_exports(args, f):
    for dll, wanted in EXPORTS.items():
        text = objdump(args, os.path.join(args.bin, dll))
        table = text.split("[Ordinal/Name Pointer] Table", 1)
        names = re.findall(r"^\s*\[\s*\d+\]\s+(\S+)$", table[1], re.M) if len(table) == 2 else []
        print(f"{dll}: {len(names)} names exported")
        for part in wanted:
            f.check(any(part in n for n in names), f"{dll} does not export {part}")


# ------------------------------------------------------------------ resources


def read_res(path):
    """{(type, name): data} of a .res file; ordinals only (ours are numeric)."""
    data = open(path, "rb").read()
    out = {}
    pos = 0
    while pos + 8 <= len(data):
        size, header = struct.unpack_from("<II", data, pos)
        ids = []
        p = pos + 8
        for _ in range(2):
            if struct.unpack_from("<H", data, p)[0] == 0xFFFF:
                ids.append(struct.unpack_from("<H", data, p + 2)[0])
                p += 4
            else:
                end = p
                while struct.unpack_from("<H", data, end)[0] != 0:
                    end += 2
                ids.append(data[p:end].decode("utf-16-le"))
                p = end + 2
        body = pos + header
        if size:
            out[tuple(ids)] = data[body : body + size]
        pos = (body + size + 3) & ~3
    return out


def utf16z(data, pos):
    """Ordinal or NUL-terminated UTF-16 text at pos (sz_Or_Ord), and the end."""
    if struct.unpack_from("<H", data, pos)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
    end = pos
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def check_icons(res, f):
    group = res.get((RT_GROUP_ICON, 161))
    if not f.check(group is not None, "no icon group 161"):
        return
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    f.check(kind == 1 and count == len(ICON_SIZES), f"icon group 161: type {kind}, {count} images")
    sizes = []
    for i in range(count):
        w, h, _, _, planes, bits, nbytes, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        w, h = w or 256, h or 256
        sizes.append(w)
        f.check(w == h and bits == 32, f"icon {icon_id}: {w} x {h}, {bits} bits")
        image = res.get((RT_ICON, icon_id))
        if not f.check(image is not None and len(image) == nbytes, f"icon {icon_id}: missing or size"):
            continue
        hsize, iw, ih, _, ibits = struct.unpack_from("<IiiHH", image, 0)
        f.check(hsize == 40 and iw == w and ih == 2 * h and ibits == 32, f"icon {icon_id}: header")
    f.check(sizes == ICON_SIZES, f"icon group 161 sizes {sizes}")
    print(f"icon group 161: {sizes}, 32 bits")


def check_bitmap(res, f, resources_dir):
    bitmap = res.get((RT_BITMAP, 159))
    if not f.check(bitmap is not None, "no bitmap 159"):
        return
    hsize, w, h, planes, bits, compression, _, _, _, used = struct.unpack_from("<IiiHHIIiiI", bitmap, 0)
    f.check((w, abs(h), bits, compression) == (500, 300, 8, 0), f"bitmap 159: {w} x {h}, {bits} bpp")
    colours = used or 256
    stride = (w * bits + 31) // 32 * 4
    f.check(len(bitmap) >= hsize + 4 * colours + stride * abs(h), "bitmap 159: data short")
    committed = open(os.path.join(resources_dir, "splash.bmp"), "rb").read()
    f.check(bitmap == committed[14:], "bitmap 159 differs from resources/splash.bmp")
    print(f"bitmap 159: {w} x {abs(h)}, {bits} bpp, {colours} palette entries")


def check_string(res, f):
    block = res.get((RT_STRING, 160 // 16 + 1))
    if not f.check(block is not None, "no string block for 160"):
        return
    pos, text = 0, None
    for i in range(16):
        (n,) = struct.unpack_from("<H", block, pos)
        if i == 160 % 16:
            text = block[pos + 2 : pos + 2 + 2 * n].decode("utf-16-le")
        pos += 2 + 2 * n
    f.check(text == "Harrowmere", f"string 160 is {text!r}")
    print(f"string 160: {text!r}")


def check_dialog(res, f):
    d = res.get((RT_DIALOG, 127))
    if not f.check(d is not None, "no dialog 127"):
        return
    ver, sig, _, _, style, items, x, y, cx, cy = struct.unpack_from("<HHIIIHhhhh", d, 0)
    if not f.check((ver, sig) == (1, 0xFFFF), "dialog 127 is not a DIALOGEX"):
        return
    wanted = WS_POPUP | WS_VISIBLE | WS_SYSMENU | DS_CENTER | DS_SETFOREGROUND | DS_SETFONT
    f.check(style & wanted == wanted, f"dialog 127 style {style:#x} lacks {wanted & ~style:#x}")
    f.check(style & (WS_CHILD | WS_CAPTION) == 0, f"dialog 127 style {style:#x}: child or caption")
    f.check((x, y, cx, cy, items) == (0, 0, 211, 147, 1), f"dialog 127: {x},{y} {cx}x{cy}, {items} items")
    pos = 26
    _, pos = utf16z(d, pos)  # menu
    _, pos = utf16z(d, pos)  # class
    _, pos = utf16z(d, pos)  # title
    points, _, _, _ = struct.unpack_from("<HHBB", d, pos)
    face, pos = utf16z(d, pos + 6)
    f.check((points, face) == (8, "MS Shell Dlg"), f"dialog 127 font {points} {face!r}")
    pos = (pos + 3) & ~3
    _, _, cstyle, ix, iy, icx, icy, cid = struct.unpack_from("<IIIhhhhI", d, pos)
    cls, _ = utf16z(d, pos + 24)
    f.check(cls == 0x82 or str(cls).lower() == "static", f"control class {cls!r}")
    f.check(cid == 1002, f"control id {cid}")
    f.check(
        cstyle & SS_TYPEMASK == SS_BITMAP and cstyle & SS_CENTERIMAGE and cstyle & WS_CHILD,
        f"control style {cstyle:#x}",
    )
    f.check((ix, iy, icx, icy) == (0, 0, cx, cy), f"control rect {ix},{iy} {icx}x{icy}")
    print(f"dialog 127: {cx} x {cy} units, style {style:#x}, font {points} {face!r}, control {cid}")


def check_manifest(res, f):
    m = res.get((RT_MANIFEST, 1))
    if not f.check(m is not None, "no manifest 1"):
        return
    text = m.decode("utf-8", "replace")
    f.check(re.search(r'requestedExecutionLevel\s+level="asInvoker"', text), "manifest not asInvoker")
    print("manifest 1: asInvoker")


def check_resources(args, f):
    with tempfile.TemporaryDirectory() as tmp:
        res_path = os.path.join(tmp, "launcher.res")
        subprocess.run(
            [args.windres, "-i", os.path.join(args.bin, "launcher.exe"), "-O", "res", "-o", res_path],
            check=True,
        )
        res = read_res(res_path)
    check_icons(res, f)
    check_bitmap(res, f, args.resources)
    check_string(res, f)
    check_dialog(res, f)
    check_manifest(res, f)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=["format", "imports", "exports", "resources"])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--windres", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--format", choices=["pe32", "pe32+"], required=True)
    parser.add_argument("--resources", required=True)
    args = parser.parse_args()
    f = Failures()
    globals()["check_" + args.check](args, f)
    for item in f.items:
        print("FAIL: " + item)
    return 1 if f.items else 0


if __name__ == "__main__":
    sys.exit(main())
