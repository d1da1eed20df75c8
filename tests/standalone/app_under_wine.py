#!/usr/bin/env python3
"""The Windows app under Wine, on the X display the test runs on: it must
start, open a window with room for the editor (the framework's title bar
around it), and end with status 0 soon after the window is closed.

    app_under_wine.py WINE_RUN PREFIX APP.exe
"""

import os
import subprocess
import sys

from app_window import close_and_wait


def main():
    wine_run, prefix, app = sys.argv[1:]
    process = subprocess.Popen([wine_run, prefix, app], stdin=subprocess.DEVNULL)
    try:
        size, status, seconds = close_and_wait(os.environ["DISPLAY"], process)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()

    print("the window: %dx%d; closed, the app ended %.1f s later with status %s"
          % (size + (seconds, status)))
    if status != 0:
        sys.exit("expected the app to end with status 0")


if __name__ == "__main__":
    main()
