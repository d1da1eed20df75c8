#!/usr/bin/env python3
"""The LV2 bundle's Turtle, checked by sord_validate against the LV2 schemas
Debian's lv2-dev installs.

    lv2_turtle.py BUNDLE

Our build writes the Turtle, so it must be clean: no error at all. A run that
never reaches its summary fails too.
"""

import glob
import re
import subprocess
import sys

def schemas():
    # This machine's own copy: the ARM build installs another beside it.
    native = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True, text=True).stdout.strip()
    listed = subprocess.run(["dpkg", "-L", "lv2-dev:" + native], check=True, capture_output=True, text=True).stdout
    return [path for path in listed.splitlines() if path.endswith(".ttl")]


def main():
    bundle = sys.argv[1]
    turtle = sorted(glob.glob(bundle + "/*.ttl"))
    if not any(path.endswith("/manifest.ttl") for path in turtle):
        sys.exit("%s holds no manifest.ttl" % bundle)

    run = subprocess.run(["sord_validate"] + schemas() + turtle, capture_output=True, text=True)
    output = run.stdout + run.stderr
    if not re.search(r"^Found \d+ errors? among", output, re.M):
        sys.exit("sord_validate gave no summary (exit %d):\n%s" % (run.returncode, output))

    if run.returncode != 0 or not re.search(r"^Found 0 errors among", output, re.M):
        sys.exit("sord_validate finds fault with the Turtle (exit %d):\n%s" % (run.returncode, output))
    print("sord_validate: no errors in %s" % ", ".join(path.rsplit("/", 1)[1] for path in turtle))


if __name__ == "__main__":
    main()
