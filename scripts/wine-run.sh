#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, in the given prefix; makes the
# prefix on first use. The build uses it to run the Windows tests.
#
# Usage: wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail

export WINEPREFIX="$1"
shift
export WINEARCH=win64
# Quiet, and never offer to download Mono or Gecko into the prefix.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            "$wine" wineboot --init >/dev/null 2>&1
            # No window manager runs on the tests' displays. Left managed, Wine
            # waits two seconds on every window it hides for a window manager to
            # say it has gone, and an app with five windows takes ten seconds to
            # end; unmanaged, Wine places its windows itself.
            "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
            "$wineserver" -w
        fi
    ) 9>"$WINEPREFIX.lock"
fi

# Keep Wine's server up for a few seconds after each program: the tests run one
# program after another, and starting it afresh costs seconds each time. It
# returns at once, and fails when a server is already up. A new server's own
# background processes are started here, away from the caller's output: CTest
# waits until nothing holds a test's output open.
#
# A server's windows stay on the display it started with, so one started for
# another display (or none, as when the build lists the tests) is stopped first.
display_file="$WINEPREFIX/.display-of-server"
if [ "$(cat "$display_file" 2>/dev/null)" != "${DISPLAY:-none}" ]; then
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w
fi
if "$wineserver" -p10 >/dev/null 2>&1; then
    echo "${DISPLAY:-none}" > "$display_file"
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1
fi

exec "$wine" "$@"
