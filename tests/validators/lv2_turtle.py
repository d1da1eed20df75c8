#!/usr/bin/env python3
"""The LV2 bundle's Turtle, checked by sord_validate against the LV2 schemas
Debian's lv2-dev installs.

    lv2_turtle.py BUNDLE

The framework's helper writes the Turtle, and a few of its statements go
against the schemas in ways LV2 hosts read as meant; those are listed below,
each with why, and the check passes only when they are exactly what the
validator reports. Anything else, or a run that never reaches its summary,
fails.
"""

import glob
import re
import subprocess
import sys

PLUGIN = "urn:pellworth:gravelhound"
DOAP, LV2, UI, OPTS = ("http://usefulinc.com/ns/doap#", "http://lv2plug.in/ns/lv2core#",
                       "http://lv2plug.in/ns/extensions/ui#", "http://lv2plug.in/ns/ext/options#")
SWITCHES = ("BPMMode", "BPM_Host", "GlassyCleans")

EXPECTED = sorted(
    # The plug-in carries its maintainer and release without being called a
    # doap:Project as well.
    [("Subject not in domain <%sProject>" % DOAP, PLUGIN, DOAP + p, "_") for p in ("maintainer", "release")]
    # Switches are marked as toggles where hosts look for it on a parameter,
    # with the property the schema keeps for ports.
    + [("Subject not in domain <%sPort>" % LV2, "%s:%s" % (PLUGIN, s), LV2 + "portProperty", LV2 + p)
       for s in SWITCHES for p in ("enumeration", "toggled")]
    # The editor lists a feature among its extension data, and an interface
    # among its optional features.
    + [("Object not in range <%sExtensionData>" % LV2, "", PLUGIN + ":UI", LV2 + "extensionData"),
       ("Object not in range <%sFeature>" % LV2, "", PLUGIN + ":UI", LV2 + "optionalFeature")]
    # The preset of the one program stores its number under a property the
    # framework never declares.
    + [("Use of undefined property", "_", PLUGIN + ":Program", "0"),
       ("Property <%s:Program> has no label" % PLUGIN, "_", PLUGIN + ":Program", "0")])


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

    # Each report is its message and the statement's three terms, one a line;
    # blank nodes are numbered afresh on every run.
    lines = output.splitlines()
    found = []
    for i, line in enumerate(lines):
        if line.startswith("error: "):
            terms = [re.sub(r"^b\d+$", "_", t.strip()) for t in lines[i + 1:i + 4]]
            found.append(tuple([line[len("error: "):]] + terms))
    found.sort()

    for report in found:
        print(("expected:   " if report in EXPECTED else "UNEXPECTED: ") + " | ".join(report))
    missing = [report for report in EXPECTED if report not in found]
    for report in missing:
        print("not reported, though expected: " + " | ".join(report))
    if found != EXPECTED:
        sys.exit("the Turtle's errors are not the framework's known ones")
    print("%d errors, each one the framework's known way of writing its Turtle" % len(found))


if __name__ == "__main__":
    main()
