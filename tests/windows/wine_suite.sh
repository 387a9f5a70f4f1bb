#!/usr/bin/env bash
# wine_suite.sh - end-to-end runs of the 64-bit Windows program under wine64,
# read through the same trace channels as on Linux: 'ENGN' (the demo engine's
# calls), 'FSYS' (the file-system library's calls) and 'ERRR', written by the
# log library to the file named by CLOG_FILE.
#
# Usage: wine_suite.sh BIN_DIR WORK_DIR CASE
#   BIN_DIR   the folder holding launcher.exe and its three DLLs
#   WORK_DIR  scratch folder; the Wine prefix is WORK_DIR/prefix
#   CASE      setup | cleanup | boot_order | early_ends | registry |
#             single_instance | sources | config_utf16 | archive | ansi_dir |
#             splash | disk_guard | lsp
# "setup" makes a fresh prefix (about ten seconds), "cleanup" stops its Wine
# server; every other case expects the prefix and resets the launcher's
# registry key first. Cases must not run in parallel: they share the prefix,
# and so the single-instance mutex.
#
# The 64-bit loader is called directly, so that no 32-bit Wine can take the
# run. Without a display a message box returns at once; the text and caption
# of each box are read from Wine's relay trace of user32.MessageBoxA.
#
# A case that cannot run here (disk_guard where mounting is refused) prints
# "CASE: SKIPPED: reason" and exits with 77, which ctest reports as skipped.
set -uo pipefail

bin=$(cd "$1" && pwd)
work=$2
case_name=$3
mkdir -p "$work"
work=$(cd "$work" && pwd)

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
# No Mono or Gecko installers, no desktop menu entries, and no USB driver
# (it faults in containers without USB, in a Wine process of its own).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;wineusb.sys=d"
# Wine links the prefix's Documents to $HOME: keep it inside the work folder.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME"
# Wine takes its ANSI code page from the locale: 1252 for this one.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY CLOG_CHANNELS CLOG_FILE DEMO_ENGINE_VERSION DEMO_SPLASH_MS

KEY='HKLM\SOFTWARE\Brevantor\Harrowmere'
# Longest a started instance may take to reach its game (the first start of a
# prefix is the slow one).
START_TIMEOUT_S=60

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The Windows form of a Unix path, through Wine's Z: drive (all of /).
winpath() {
    local p="Z:$1"
    printf '%s' "${p//\//\\}"
}

# launch NAME DIR [ARGS...]: runs launcher.exe in DIR with ARGS; its trace
# goes to $work/NAME.log (channels from CHANNELS, default ENGN,FSYS), Wine's
# own output to $work/NAME.err; the exit code lands in $code.
launch() {
    local name=$1 dir=$2
    shift 2
    rm -f "$work/$name.log"
    (cd "$dir" && CLOG_CHANNELS="${CHANNELS:-ENGN,FSYS}" CLOG_FILE="$(winpath "$work/$name.log")" \
        "$WINE" "$bin/launcher.exe" "$@") >"$work/$name.err" 2>&1
    code=$?
    touch "$work/$name.log"
}

# The trace without the splash's notes (no display: no window to note).
calls() {
    grep -av '^splash: ' "$work/$1.log"
}

expect_code() {
    [ "$code" -eq "$2" ] || fail "$1: exit code $code, wanted $2"
}

# expect_trace NAME EXPECTED_FILE: the run's calls are exactly the expected lines.
expect_trace() {
    if ! diff -u "$2" <(calls "$1") >"$work/$1.diff"; then
        fail "$1: trace differs from the expected one:"
        head -40 "$work/$1.diff"
    fi
}

# expect_box NAME TEXT CAPTION FLAGS: the run showed exactly this message box.
expect_box() {
    local line
    line=$(grep -a 'Call user32.MessageBoxA(' "$work/$1.err")
    if [ "$(printf '%s\n' "$line" | grep -c .)" -ne 1 ]; then
        fail "$1: wanted one message box, got: ${line:-none}"
        return
    fi
    # Call user32.MessageBoxA(00000000,0021f2d0 "text",0021f1c0 "caption",00000010) ret=...
    local got
    got=$(printf '%s\n' "$line" | sed -E 's/^.*MessageBoxA\(([0-9a-f]+),[0-9a-f]+ (".*"),[0-9a-f]+ (".*"),([0-9a-f]+)\) ret=.*$/\1|\2|\3|\4/')
    [ "$got" = "00000000|\"$2\"|\"$3\"|$4" ] || fail "$1: message box $got, wanted \"$2\" \"$3\" $4"
}

# The rows of the data-source table for base B, game G and extra folder P.
sources() {
    local b=$1 g=$2 p=${3:-} i
    for i in $(seq 0 63); do echo "fs::add_source(\"$b$g/data$i.pak\", 1)"; done
    echo "fs::add_source(\"$b$g/Data\", 7)"
    echo "fs::add_source(\"$b${g}_temp/Data\", 5)"
    [ -n "$p" ] && echo "fs::add_source(\"$b$p/Data\", 7)"
    echo "fs::add_source(\"${b}Engine/Data\", 7)"
    for i in $(seq 0 63); do echo "fs::add_source(\"$b$g/data$i.mpak\", 35)"; done
}

# The trace from the version check to the last data source of the table.
boot_head() {  # WRITE_DIR MODE BASE GAME [EXTRA]
    echo 'GetEngineDllVersion()'
    echo 'ShowSplashscreen(instance, 159, 160, icon)'
    echo "fs::init(\"$1\", $2, \"out/cache\", false, true)"
    sources "$3" "$4" "${5:-}"
}

teardown() {
    printf '%s\n' 'DestroyGame()' 'UninitializeGameScript()' 'CrashClose()' 'fs::shutdown()'
}

reset_registry() {
    "$WINE" reg delete "$KEY" /f >/dev/null 2>&1
    return 0
}

reg_set() {  # NAME VALUE
    "$WINE" reg add "$KEY" /v "$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1 || fail "reg add $1 failed"
}

# A folder for one case, also the current directory of its runs.
case_dir() {
    local d="$work/cases/$1"
    rm -rf "$d"
    mkdir -p "$d"
    printf '%s' "$d"
}

exe_dir="$(winpath "$bin")\\"

# ----------------------------------------------------------------- cases

case_setup() {
    "$WINESERVER" -k >/dev/null 2>&1
    rm -rf "$WINEPREFIX" "$work/cases"
    "$WINE" wineboot --init >"$work/wineboot.log" 2>&1 || fail "wineboot failed: $(tail -3 "$work/wineboot.log")"
    # Relay-trace only user32.MessageBoxA: its arguments are the box's texts.
    "$WINE" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
        /d 'user32.MessageBoxA' /f >/dev/null 2>&1 || fail "relay setting not stored"
    [ -d "$WINEPREFIX/drive_c/windows" ] || fail "no prefix at $WINEPREFIX"
}

case_cleanup() {
    "$WINESERVER" -k >/dev/null 2>&1
    return 0
}

# The boot sequence in order, and the exit code from the quit message.
case_boot_order() {
    reset_registry
    local d b
    d=$(case_dir boot_order)
    b="$(winpath "$d")\\"
    launch boot "$d" --wd -frames=3 -exit=7
    expect_code boot 7
    {
        boot_head "${b}HM\\out" 5 "$b" HM
        echo "InitializeGameScript(instance, \"$exe_dir\", false)"
        echo 'CreateGame("Game", instance, 1, "HM")'
        echo 'HideSplashscreen()'
        echo 'IGame::Initialize("--wd -frames=3 -exit=7", 10, icon, 0, 0)'
        printf '%s\n' 'IGame::OnPaint()' 'IGame::OnPaint()' 'IGame::OnPaint()'
        echo 'PostQuitMessage(7)'
        teardown
    } >"$work/boot.want"
    expect_trace boot "$work/boot.want"

    # The quit code is the game's, whatever it is; a game that quits before
    # its first frame gets no OnPaint.
    launch boot_zero "$d" --wd -frames=0 -exit=42
    expect_code boot_zero 42
    grep -q 'IGame::OnPaint' "$work/boot_zero.log" && fail "boot_zero: OnPaint without a frame"
}

# The runs that end early: a wrong engine version, a failing Initialize.
case_early_ends() {
    reset_registry
    local d
    d=$(case_dir early_ends)
    DEMO_ENGINE_VERSION=65536 WINEDEBUG=+relay launch version "$d" -frames=1 -exit=5
    expect_code version 0
    echo 'GetEngineDllVersion()' >"$work/version.want"
    expect_trace version "$work/version.want"
    expect_box version "Invalid engine dll version!" "Error..." 00000010

    # ExitProcess(1) at once: no teardown.
    launch fail_init "$d" --wd -fail_init=9 -exit=5
    expect_code fail_init 1
    [ "$(calls fail_init | tail -1)" = 'IGame::Initialize("--wd -fail_init=9 -exit=5", 10, icon, 0, 0)' ] ||
        fail "fail_init: the trace goes on after IGame::Initialize: $(calls fail_init | tail -3)"
}

# Values set with `wine reg add`: WriteDir moves the write directory under
# the documents folder (mode 1); an empty one leaves it under the base (5).
case_registry() {
    reset_registry
    local d b line
    d=$(case_dir registry)
    b="$(winpath "$d")\\"
    reg_set WriteDir "Harrowmere Saves"
    CHANNELS=FSYS launch writedir "$d" --wd -frames=0
    expect_code writedir 0
    line=$(grep '^fs::init' "$work/writedir.log")
    [[ "$line" =~ ^fs::init\(\"C:\\users\\[^\\\"]+\\Documents\\Harrowmere\ Saves\",\ 1,\ \"out/cache\",\ false,\ true\)$ ]] ||
        fail "writedir: $line"
    # The disk-space guard creates the write directory.
    [ -d "$HOME/Harrowmere Saves" ] || ls -d "$WINEPREFIX"/drive_c/users/*/Documents/"Harrowmere Saves" >/dev/null 2>&1 ||
        fail "writedir: the write directory was not created"

    reg_set WriteDir ""
    CHANNELS=FSYS launch writedir_empty "$d" --wd -frames=0
    line=$(grep '^fs::init' "$work/writedir_empty.log")
    [ "$line" = "fs::init(\"${b}HM\\out\", 5, \"out/cache\", false, true)" ] || fail "writedir_empty: $line"
}

# wait_for_game NAME: until the run NAME has initialised its game.
wait_for_game() {
    local i
    for ((i = 0; i < START_TIMEOUT_S * 10; i++)); do
        grep -q '^IGame::Initialize' "$work/$1.log" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "$1: no game after ${START_TIMEOUT_S}s"
    return 1
}

# A second instance while the first holds the mutex: the already-running box
# (default texts, then the registry's), exit code 0; "-ami" anywhere in the
# argument string lets it run. After the first has ended, a plain start runs.
case_single_instance() {
    reset_registry
    local d first_pid
    d=$(case_dir single_instance)
    rm -f "$work/first.log"
    (cd "$d" && CLOG_CHANNELS=ENGN CLOG_FILE="$(winpath "$work/first.log")" \
        "$WINE" "$bin/launcher.exe" --wd -frames=600 -exit=11 >"$work/first.err" 2>&1) &
    first_pid=$!
    wait_for_game first || { wait "$first_pid"; return; }

    CHANNELS=ENGN WINEDEBUG=+relay launch second "$d" --wd -frames=1
    expect_code second 0
    echo 'GetEngineDllVersion()' >"$work/second.want"
    expect_trace second "$work/second.want"
    expect_box second "Harrowmere is already running" "Harrowmere Error" 00000010

    reg_set AlreadyRunningCaption "Harrowmere (test)"
    reg_set AlreadyRunningText "Another Harrowmere holds the mutex."
    CHANNELS=ENGN WINEDEBUG=+relay launch second_reg "$d" --wd -frames=1
    expect_code second_reg 0
    expect_box second_reg "Another Harrowmere holds the mutex." "Harrowmere (test)" 00000010

    # Present but empty: the default.
    reg_set AlreadyRunningCaption ""
    CHANNELS=ENGN WINEDEBUG=+relay launch second_empty "$d" --wd -frames=1
    expect_box second_empty "Another Harrowmere holds the mutex." "Harrowmere Error" 00000010

    CHANNELS=ENGN launch ami "$d" --wd -frames=1 -exit=3 -ami
    expect_code ami 3
    grep -q '^PostQuitMessage(3)$' "$work/ami.log" || fail "ami: the game did not run"
    CHANNELS=ENGN launch ami_inside "$d" --wd -frames=1 -exit=4 x-amix
    expect_code ami_inside 4

    wait "$first_pid"
    local first_code=$?
    [ "$first_code" -eq 11 ] || fail "first: exit code $first_code, wanted 11"
    grep -q '^UninitializeGameScript()$' "$work/first.log" || fail "first: no orderly end"

    CHANNELS=ENGN launch after "$d" --wd -frames=1 -exit=6
    expect_code after 6
}

# The data sources with Windows paths: "-game_dir=" with a drive path,
# "gn=", "pre=", "/repltest" inside another argument; and the base directory
# from "--wd" with the current directory.
case_sources() {
    reset_registry
    local d b
    d=$(case_dir sources)
    CHANNELS=ENGN,FSYS launch game_dir "$d" '-game_dir=C:\Game\' gn=Demo pre=Extra x/repltestx -frames=0
    expect_code game_dir 0
    {
        boot_head 'C:\Game\Demo\out' 5 'C:\Game\' Demo Extra
        echo 'Net::Repl::RunTest()'
        echo "InitializeGameScript(instance, \"$exe_dir\", false)"
        echo 'CreateGame("Game", instance, 1, "Demo")'
        echo 'HideSplashscreen()'
        echo "IGame::Initialize(\"-game_dir=C:\\Game\\ gn=Demo pre=Extra x/repltestx -frames=0\", 10, icon, 0, 0)"
        echo 'PostQuitMessage(0)'
        teardown
    } >"$work/game_dir.want"
    expect_trace game_dir "$work/game_dir.want"

    # Without a closing '\' the value runs into each path; "gn=" alone is
    # "Engine"; without "--wd" the base is the executable's folder.
    CHANNELS=FSYS launch no_slash "$d" '-game_dir=D:\Game' gn= -frames=0
    grep -q '^fs::add_source("D:\\GameEngine/data0.pak", 1)$' "$work/no_slash.log" ||
        fail "no_slash: $(grep -m1 add_source "$work/no_slash.log")"
    CHANNELS=FSYS launch exe_base "$d" -frames=0
    grep -q "^fs::add_source(\"${exe_dir//\\/\\\\}HM/data0.pak\", 1)\$" "$work/exe_base.log" ||
        fail "exe_base: $(grep -m1 add_source "$work/exe_base.log")"
}

# write_utf16 FILE: standard input, with CR LF line ends, as UTF-16LE with a
# byte-order mark.
write_utf16() {
    {
        printf '\xff\xfe'
        sed 's/$/\r/' | iconv -f UTF-8 -t UTF-16LE
    } >"$1"
}

# The configuration keys from a UTF-16LE game.ini with a byte-order mark in a
# folder source on drive C:, including a file from another source.
case_config_utf16() {
    reset_registry
    local d game
    d=$(case_dir config_utf16)
    game="$WINEPREFIX/drive_c/HMGame"
    rm -rf "$game"
    mkdir -p "$game/HM/Data" "$game/Engine/Data"
    write_utf16 "$game/HM/Data/game.ini" <<'EOF'
// Schlüssel des Starters: UTF-16LE, BOM, CR LF
!GameClassName(s)
!GameDLL(s)
!CrashCanShowMessageBox(i)
!Locale(s)
!FastInitializePDB()
GameClassName("Game")
GameDLL("bin64")
GameDLL("/game.dll")
CrashCanShowMessageBox(1)
!include("locale.ini")
FastInitializePDB()
Locale("ÉN€")
EOF
    # The included file lies in the engine's folder source, in UTF-8.
    printf 'Locale("EN")\nLocale("DE")\n' >"$game/Engine/Data/locale.ini"

    launch config "$d" '-game_dir=C:\HMGame\' -frames=0
    expect_code config 0
    {
        boot_head 'C:\HMGame\HM\out' 5 'C:\HMGame\' HM
        echo 'CrashShowMessageBox(true)'
        # The text reaches the launcher in the ANSI code page, 1252 here:
        # É is C9 and € is 80 there.
        for l in EN DE $'\xc9N\x80'; do
            echo "fs::add_source(\"C:\\HMGame\\HM\\Data$l.pak\", 1)"
            echo "fs::add_source(\"C:\\HMGame\\HM\\Data$l\", 1)"
        done
        echo "InitializeGameScript(instance, \"${exe_dir}bin64/game.dll\", true)"
        echo 'CreateGame("Game", instance, 1, "HM")'
        echo 'HideSplashscreen()'
        echo "IGame::Initialize(\"-game_dir=C:\\HMGame\\ -frames=0\", 10, icon, 0, 0)"
        echo 'PostQuitMessage(0)'
        teardown
    } >"$work/config.want"
    expect_trace config "$work/config.want"

    # A key used without its declaration: the file is faulty, no key applies,
    # and the parser's error reaches 'ERRR'.
    printf '!GameDLL(s)\nGameDLL("x.dll")\nLocale("EN")\n' | write_utf16 "$game/HM/Data/game.ini"
    launch bad_config "$d" '-game_dir=C:\HMGame\' -frames=0
    expect_code bad_config 0
    grep -q "^InitializeGameScript(instance, \"${exe_dir//\\/\\\\}\", false)\$" "$work/bad_config.log" ||
        fail "bad_config: $(grep InitializeGameScript "$work/bad_config.log")"
    grep -q "Parser: cant parse file 'game.ini'" "$work/bad_config.log" || fail "bad_config: no parser error"
    grep -q 'DataEN' "$work/bad_config.log" && fail "bad_config: a key of the faulty file applied"
}

# The configuration inside a zip archive, HM/data0.pak: its keys apply (the
# game library named inside reaches InitializeGameScript), and a damaged
# data1.pak beside it gets one 'ERRR' line naming it, without stopping the run.
case_archive() {
    reset_registry
    local d game
    d=$(case_dir archive)
    game="$WINEPREFIX/drive_c/HMZip"
    rm -rf "$game"
    mkdir -p "$game/HM"
    python3 - "$game/HM" <<'PY'
import sys, zipfile
folder = sys.argv[1]
with zipfile.ZipFile(folder + "/data0.pak", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Game.INI", '!GameDLL(s)\n!include("Scripts\\\\dll.ini")\nGameDLL("/game.dll")\n')
    z.writestr("scripts/dll.ini", 'GameDLL("zipped")\n', zipfile.ZIP_STORED)
with open(folder + "/data1.pak", "wb") as f:
    f.write(b"PK\x03\x04 then no zip archive at all, and no end record")
PY
    CHANNELS=ENGN,FSYS,ERRR launch archive "$d" '-game_dir=C:\HMZip\' -frames=0
    expect_code archive 0
    grep -q "^InitializeGameScript(instance, \"${exe_dir//\\/\\\\}zipped/game.dll\", false)\$" "$work/archive.log" ||
        fail "archive: $(grep -a InitializeGameScript "$work/archive.log")"
    local why="cannot open archive 'C:\\\\HMZip\\\\HM/data1.pak': no end-of-central-directory record"
    [ "$(grep -ac "$why" "$work/archive.log")" = 1 ] ||
        fail "archive: $(grep -a 'archive' "$work/archive.log" | grep -v add_source)"
}

# The sample game in a folder whose name holds the cp1252 bytes 80 (€) and
# 8C (Œ): Wine shows that folder to Linux under the UTF-8 of the two
# characters, and hands its name to the program in the ANSI code page. The
# configuration is read whether the base comes from "--wd" or "-game_dir=".
case_ansi_dir() {
    reset_registry
    local d game b args
    d=$(case_dir ansi_dir)
    game="$d/Spiel€Œ"
    mkdir -p "$game"
    cp -R "$(dirname "$0")/../../sample/HM" "$(dirname "$0")/../../sample/Engine" "$game/"
    rm -rf "$game/HM/out"
    # The base directory as the program sees it: the ANSI (1252) bytes.
    b="$(winpath "$game" | iconv -f UTF-8 -t CP1252)\\"
    [[ "$b" == *$'\x80\x8c'* ]] || fail "ansi_dir: the base '$b' lacks the bytes 80 8C"
    local run=0
    for args in "--wd -frames=0" "-game_dir=$b -frames=0"; do
        run=$((run + 1))
        # The argument goes through Wine as UTF-8, like the folder's name.
        # shellcheck disable=SC2086
        launch "ansi$run" "$game" $(printf '%s' "$args" | iconv -f CP1252 -t UTF-8)
        expect_code "ansi$run" 0
        {
            boot_head "${b}HM\\out" 5 "$b" HM
            echo 'CrashShowMessageBox(true)'
            echo "fs::add_source(\"${b}HM\\DataEN.pak\", 1)"
            echo "fs::add_source(\"${b}HM\\DataEN\", 1)"
            echo "InitializeGameScript(instance, \"${exe_dir}game.dll\", true)"
            echo 'CreateGame("Game", instance, 1, "HM")'
            echo 'HideSplashscreen()'
            echo "IGame::Initialize(\"$args\", 10, icon, 0, 0)"
            echo 'PostQuitMessage(0)'
            teardown
        } >"$work/ansi$run.want"
        expect_trace "ansi$run" "$work/ansi$run.want"
    done
    # cblparse takes the same folder as its --root.
    (cd "$game" && "$WINE" "$bin/cblparse.exe" --root "$(printf '%s' "$b" | iconv -f CP1252 -t UTF-8)" \
        HM/Data/game.ini) >"$work/ansi_tool.out" 2>&1 ||
        fail "ansi_dir: cblparse --root: $(cat "$work/ansi_tool.out")"
    grep -q '^gamedll("game.dll")' "$work/ansi_tool.out" ||
        fail "ansi_dir: cblparse printed: $(cat "$work/ansi_tool.out")"
}

# The splash as a real window under Xvfb: the dialog from the program's
# resources, titled from string 160, sized to bitmap 159 and centred, showing
# the picture pixel for pixel; gone after HideSplashscreen.
case_splash() {
    reset_registry
    local d display xpid geometry shot
    d=$(case_dir splash)
    # Wine's desktop process stays on the display it started with: start
    # Wine anew, on the Xvfb display.
    "$WINESERVER" -k >/dev/null 2>&1
    "$WINESERVER" -w >/dev/null 2>&1
    for display in $(seq 90 99); do [ -e "/tmp/.X11-unix/X$display" ] || break; done
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xpid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

    rm -f "$work/splash.log"
    (cd "$d" && DISPLAY=":$display" DEMO_SPLASH_MS=8000 CLOG_CHANNELS=ENGN \
        CLOG_FILE="$(winpath "$work/splash.log")" "$WINE" "$bin/launcher.exe" --wd -frames=0 \
        >"$work/splash.err" 2>&1) &
    local run=$!
    geometry=""
    for _ in $(seq $((START_TIMEOUT_S * 10))); do
        geometry=$(DISPLAY=":$display" xwininfo -name Harrowmere 2>/dev/null |
            awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{if (w) print w "x" h "+" x "+" y}')
        # The window shows first at the dialog's own size, then takes the
        # picture's: wait for the final geometry, not the first one seen.
        [ "$geometry" = "500x300+262+234" ] && break
        sleep 0.1
    done
    # 500 x 300 pixels, centred on the 1024 x 768 screen.
    [ "$geometry" = "500x300+262+234" ] || fail "splash: window geometry '$geometry'"
    if [ -n "$geometry" ]; then
        # Let it paint; on a loaded machine that can take a moment, so look
        # again a few times before calling the picture wrong.
        local differ="" attempt
        shot="$work/splash.png"
        for attempt in 1 2 3 4 5 6; do
            sleep 0.5
            DISPLAY=":$display" import -window root -crop "$geometry" +repage "$shot" 2>>"$work/splash.err"
            differ=$(compare -metric AE "$shot" "$(dirname "$0")/../../resources/splash.bmp" null: 2>&1)
            [ "$differ" = "0" ] && break
        done
        # The whole screen for the README (scripts/splash-screenshot.sh).
        DISPLAY=":$display" import -window root "$work/splash_screen.png" 2>>"$work/splash.err"
        [ "$differ" = "0" ] || fail "splash: $differ pixels differ from resources/splash.bmp"
    fi
    wait "$run"
    code=$?
    expect_code splash 0
    grep -q '^splash: "Harrowmere" up, 500 x 300, 8 bpp$' "$work/splash.log" ||
        fail "splash: $(grep '^splash' "$work/splash.log")"
    [ "$(grep -A1 '^HideSplashscreen()$' "$work/splash.log" | tail -1)" = 'splash: down' ] ||
        fail "splash: not destroyed by HideSplashscreen"
    # The prefix's desktop process knew this display only: restart Wine.
    "$WINESERVER" -k >/dev/null 2>&1
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
}

# start_xvfb: a fresh Xvfb on a free display, in $display and $xpid, with
# Wine restarted so that its desktop process uses it.
start_xvfb() {
    "$WINESERVER" -k >/dev/null 2>&1
    "$WINESERVER" -w >/dev/null 2>&1
    for display in $(seq 90 99); do [ -e "/tmp/.X11-unix/X$display" ] || break; done
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xpid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
}

stop_xvfb() {
    "$WINESERVER" -k >/dev/null 2>&1
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
}

# The disk-space guard on a real small disk: a 64 MB tmpfs mounted on the
# Linux side and reached as drive T: of the prefix, used as the base
# directory, so the write directory T:\HM\out lies on it. The box shows the
# megabytes missing to 200 as statvfs counts the tmpfs's free space, and is
# answered under Xvfb with the keyboard: Return presses OK (the default
# button), which stops the start with exit code 0 and no game; Escape presses
# Cancel, and the game starts.
case_disk_guard() {
    reset_registry
    local d mnt drive err
    d=$(case_dir disk_guard)
    mnt="$d/tmpfs"
    mkdir -p "$mnt"
    if ! err=$(mount -t tmpfs -o size=64m,mode=0755 tmpfs "$mnt" 2>&1); then
        err=${err%%$'\n'*}
        echo "disk_guard: SKIPPED: mounting a 64 MB tmpfs on $mnt was refused (needs root or CAP_SYS_ADMIN): ${err:-no reason given}"
        exit 77
    fi
    drive="$WINEPREFIX/dosdevices/t:"
    xpid=""
    # Whatever happens, even a timeout's signal: no drive, no mount, no Xvfb left.
    # shellcheck disable=SC2064
    trap "rm -f '$drive'; [ -n \"\$xpid\" ] && stop_xvfb; umount '$mnt' 2>/dev/null || umount -l '$mnt'" EXIT
    trap 'exit 1' INT TERM
    rm -f "$drive"
    ln -s "$mnt" "$drive"
    mkdir -p "$mnt/HM/out"
    # 10.5 MB used, 53.5 MB free: the launcher's own small writes cannot move
    # the whole megabytes the box shows.
    head -c $((21 * 1024 * 1024 / 2)) /dev/zero >"$mnt/filler.bin"
    local avail missing
    avail=$(($(stat -f -c '%a * %S' "$mnt")))
    missing=$((200 - avail / 1048576))
    # Wine's relay trace writes '\' as '\\' and a line feed as '\n'.
    local text="You have insufficient disk space on drive T:\\\\HM\\\\out\\nPlease free up $missing MB of disk space and run this game again."

    start_xvfb
    local answer key want_code win run
    for answer in ok cancel; do
        if [ "$answer" = ok ]; then key=Return want_code=0; else key=Escape want_code=3; fi
        rm -f "$work/disk_$answer.log"
        (cd "$d" && DISPLAY=":$display" WINEDEBUG=+relay CLOG_CHANNELS=ENGN,FSYS \
            CLOG_FILE="$(winpath "$work/disk_$answer.log")" "$WINE" "$bin/launcher.exe" \
            '-game_dir=T:\' -frames=1 -exit=3 >"$work/disk_$answer.err" 2>&1) &
        run=$!
        win=""
        for _ in $(seq $((START_TIMEOUT_S * 10))); do
            win=$(DISPLAY=":$display" xdotool search --name '^Free disk space warning$' 2>/dev/null | head -1)
            [ -n "$win" ] && break
            sleep 0.1
        done
        if [ -z "$win" ]; then
            fail "disk_$answer: no warning box on the display"
            "$WINESERVER" -k >/dev/null 2>&1  # a box nobody can answer would block
        else
            # Focus the box and type the key through XTEST, as a user would.
            sleep 0.5
            DISPLAY=":$display" xdotool windowfocus --sync "$win" key "$key" 2>>"$work/disk_$answer.err" ||
                fail "disk_$answer: xdotool could not press $key"
        fi
        wait "$run"
        code=$?
        expect_code "disk_$answer" "$want_code"
        expect_box "disk_$answer" "$text" "Free disk space warning" 00000031
        local ret=00000001
        [ "$answer" = cancel ] && ret=00000002
        grep -aq "Ret  user32.MessageBoxA() retval=$ret " "$work/disk_$answer.err" ||
            fail "disk_$answer: MessageBoxA did not return $ret: $(grep -a 'Ret  user32.MessageBoxA' "$work/disk_$answer.err")"
        grep -q '^fs::init("T:\\HM\\out", 5, "out/cache", false, true)$' "$work/disk_$answer.log" ||
            fail "disk_$answer: $(grep '^fs::init' "$work/disk_$answer.log")"
        if [ "$answer" = ok ]; then
            grep -q 'CreateGame' "$work/disk_ok.log" && fail "disk_ok: the game was created after OK"
            grep -q 'add_source' "$work/disk_ok.log" && fail "disk_ok: data sources mounted after OK"
        else
            grep -q '^CreateGame("Game", instance, 1, "HM")$' "$work/disk_cancel.log" ||
                fail "disk_cancel: no game after Cancel"
            grep -q '^PostQuitMessage(3)$' "$work/disk_cancel.log" || fail "disk_cancel: the game did not run"
        fi
    done
    # The trap set above stops Xvfb, removes the drive and unmounts.
}

# The language server: initialize, one document with an error, its
# diagnostic, shutdown and exit (status 0), over a pipe as an editor drives it.
case_lsp() {
    local d
    d=$(case_dir lsp)
    local root="file:///$(winpath "$d" | tr '\\' '/')"
    frame() { printf 'Content-Length: %d\r\n\r\n%s' "${#1}" "$1"; }
    {
        frame '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"rootUri":"'"$root"'","capabilities":{}}}'
        frame '{"jsonrpc":"2.0","method":"initialized","params":{}}'
        frame '{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"'"$root"'/game.ini","languageId":"cbl","version":1,"text":"!music(f)\nmusic(0.8)\nmusik(0.5)\n"}}}'
        frame '{"jsonrpc":"2.0","id":2,"method":"shutdown"}'
        frame '{"jsonrpc":"2.0","method":"exit"}'
    } >"$work/lsp.in"
    "$WINE" "$bin/cblparse-lsp.exe" --stdio <"$work/lsp.in" >"$work/lsp.out" 2>"$work/lsp.err"
    local code=$?
    [ "$code" -eq 0 ] || fail "lsp: exit status $code, not 0: $(head -c 300 "$work/lsp.err")"
    grep -aq '"id":1,"result":{"capabilities"' "$work/lsp.out" || fail "lsp: no initialize result"
    grep -aq '"range":{"start":{"line":2,"character":0},"end":{"line":2,"character":5}},"severity":1,"source":"cblparse","message":"unknown keyword musik"' "$work/lsp.out" ||
        fail "lsp: no diagnostic for musik: $(head -c 600 "$work/lsp.out")"
    grep -aq '"id":2,"result":null' "$work/lsp.out" || fail "lsp: no shutdown result"
}

"case_$case_name"
if [ "$failures" -ne 0 ]; then
    echo "$case_name: $failures check(s) failed"
    exit 1
fi
echo "$case_name: passed"
