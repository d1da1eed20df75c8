"""Qtractor's plug-in scanner, a CLAP host none of us wrote, fed the built
CLAP plug-in as Qtractor feeds it: one "CLAP:PATH" line on its standard input.
For each plug-in it loaded it prints

    CLAP|name|audio in:out|MIDI in:out|controls in:out|flags|path|index|id

and what it prints for ours must say Gravelhound, stereo in and out, no MIDI,
and the ten parameters.

Usage: qtractor_scan.py SCANNER BUILT_CLAP
"""

import subprocess
import sys


def main(scanner, built):
    run = subprocess.run([scanner], input=f"CLAP:{built}\n", capture_output=True, text=True, timeout=60)
    lines = [line for line in run.stdout.splitlines() if line.startswith("CLAP|")]
    print(run.stdout, end="")

    failures = []
    if run.returncode != 0:
        failures.append(f"the scanner ended with {run.returncode}: {run.stderr.strip()}")
    if len(lines) != 1:
        failures.append(f"expected one plug-in line, got {len(lines)}")
    else:
        fields = lines[0].split("|")
        expected = {1: "Gravelhound", 2: "2:2", 3: "0:0", 4: "10:0", 6: built, 7: "0"}
        if len(fields) != 9:
            failures.append(f"expected 9 fields, got {len(fields)}")
        for index, value in expected.items():
            if index < len(fields) and fields[index] != value:
                failures.append(f"field {index} is {fields[index]!r}, not {value!r}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
