#!/usr/bin/env python3
"""Checks the extension's platform packages (scripts/package-vscode.sh): each
.vsix is for one target, carries its own cblparse-lsp where the extension
looks for it (the extension itself is activated on the unpacked package to
say where), with the libraries the server loads, and the manifest's fields.
Usage: check-package.py VSIX..."""
import json, os, re, shutil, subprocess, sys, tempfile, zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TARGETS = {"linux-x64": ("linux", "x64"), "win32-x64": ("win32", "x64")}
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def activate(root, platform, arch, setting=""):
    out = subprocess.run(["node", os.path.join(HERE, "activate.js"), root, platform, arch, setting],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def windows_imports(path):
    """The DLLs an image imports, by objdump, or None without one."""
    try:
        out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], check=True,
                             capture_output=True, text=True).stdout
    except FileNotFoundError:
        return None
    return re.findall(r"DLL Name: (\S+)", out)


def check_package(vsix):
    name = os.path.basename(vsix)
    pkg = zipfile.ZipFile(vsix)
    names = set(pkg.namelist())
    target = re.search(r'TargetPlatform="([^"]+)"', pkg.read("extension.vsixmanifest").decode())
    if not check(target and target.group(1) in TARGETS, f"{name}: no known TargetPlatform"):
        return
    target = target.group(1)
    platform, arch = TARGETS[target]

    manifest = json.loads(pkg.read("extension/package.json"))
    props = manifest["contributes"]["configuration"]["properties"]
    check(props["cblparse.serverPath"]["default"] == "", f"{name}: serverPath defaults to the packaged server")
    defaults = manifest["contributes"].get("configurationDefaults", {}).get("[cblscript]", {})
    check(defaults.get("editor.formatOnSave") is True, f"{name}: format on save is on for cblscript")
    check(defaults.get("editor.defaultFormatter") == f'{manifest["publisher"]}.{manifest["name"]}',
          f"{name}: the extension is the scripts' default formatter")
    wanted = ["extension/" + manifest["main"].lstrip("./"), "extension/" + manifest["icon"],
              "extension/LICENSE.txt", "extension/readme.md",
              "extension/node_modules/vscode-languageclient/node.js"]
    wanted += ["extension/" + g["path"].lstrip("./") for g in manifest["contributes"]["grammars"]]
    wanted += ["extension/" + l["configuration"].lstrip("./") for l in manifest["contributes"]["languages"]]
    for w in wanted:
        check(w in names, f"{name}: {w} is missing")
    check(pkg.read("extension/" + manifest["icon"])[:8] == b"\x89PNG\r\n\x1a\n", f"{name}: the icon is a PNG")
    stray = sorted({n.split("/")[2] for n in names if n.startswith("extension/server/")} - {target})
    check(not stray, f"{name}: servers of other targets: {stray}")
    check(not any(n.startswith(("extension/test/", "extension/node_modules/@vscode/vsce/")) for n in names),
          f"{name}: tests or development packages are packed")

    with tempfile.TemporaryDirectory() as tmp:
        for info in pkg.infolist():
            path = pkg.extract(info, tmp)
            mode = info.external_attr >> 16
            if mode:
                os.chmod(path, mode & 0o777)
        root = os.path.join(tmp, "extension")
        server = activate(root, platform, arch)
        rel = os.path.relpath(server, root) if os.path.isabs(server) else server
        if not check(os.path.isfile(server), f"{name}: the extension starts {rel}, which the package lacks"):
            return
        check(activate(root, platform, arch, "/opt/my-lsp") == "/opt/my-lsp",
              f"{name}: cblparse.serverPath overrides the packaged server")
        if platform == "linux":
            check(os.access(server, os.X_OK), f"{name}: {rel} is not executable")
            run = subprocess.run([server, "--version"], capture_output=True, text=True, timeout=60,
                                 env={k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"})
            check(run.returncode == 0 and run.stdout.startswith("cblparse-lsp "),
                  f"{name}: {rel} --version: {run.returncode} {run.stdout}{run.stderr}")
        else:
            imports = windows_imports(server)
            if imports is None:
                print(f"check-package: {name}: no objdump, the server's DLLs are not checked")
            else:
                beside = {f.lower() for f in os.listdir(os.path.dirname(server))}
                system = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "shell32.dll",
                          "ws2_32.dll", "ole32.dll", "dbghelp.dll", "gdi32.dll"}
                missing = [d for d in imports if d.lower() not in beside | system]
                check(not missing, f"{name}: {rel} imports {missing}, not in the package")
            wine = next((w for w in ("/usr/lib/wine/wine64", shutil.which("wine64")) if w and os.path.exists(w)), None)
            if wine is None:
                print(f"check-package: {name}: no wine64, the server is not run")
            else:
                run = subprocess.run([wine, server, "--version"], capture_output=True, text=True, timeout=300,
                                     env=dict(os.environ, WINEDEBUG="-all"))
                check(run.returncode == 0 and run.stdout.startswith("cblparse-lsp "),
                      f"{name}: {rel} --version under wine: {run.returncode} {run.stdout}{run.stderr}")
        print(f"check-package: {name}: {len(names)} files, {target}, server at {rel}")


if len(sys.argv) < 2:
    sys.exit(__doc__)
for vsix in sys.argv[1:]:
    check_package(vsix)
for f in failures:
    print(f"check-package: FAILED: {f}", file=sys.stderr)
sys.exit(1 if failures else 0)
