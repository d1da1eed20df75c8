#!/usr/bin/env python3
"""Steinberg's VST3 validator, with its extensive tests, against a bundle.

    steinberg_validator.py [LAUNCHER...] VALIDATOR BUNDLE

A launcher, such as scripts/wine-run.sh and its prefix, runs a validator built
for another platform.

The validator has no way to leave a test out, so this runs all of them and
holds the failures to the one the design makes: the plug-in's single program
has no name, and the validator's program scan calls that an error. Any other
failure, that one going away, or a run that stops before its result line
fails this test, so a new fault cannot hide behind the known one.
"""
import re
import subprocess
import sys

EXPECTED_FAILURES = [
    ("Scan Programs", ["Programlist 000->Program 000: has no name!!!"]),
]


def failed_tests(log):
    """(test name, its ERROR lines) for every test the log marks as failed."""
    failures, name, errors = [], None, []
    for line in log.splitlines():
        if line == "[XXXXXXX Failed]":
            failures.append((name, errors))
        elif line.startswith("[") and line.endswith("]") and line != "[Succeeded]":
            name, errors = line[1:-1], []
        elif line.startswith("ERROR: "):
            errors.append(line[len("ERROR: "):])
    return failures


def main():
    *validator, bundle = sys.argv[1:]
    run = subprocess.run([*validator, "-e", bundle], capture_output=True, text=True)
    log = run.stdout + run.stderr

    result = re.search(r"^Result: (\d+) tests passed, (\d+) tests failed$", log, re.MULTILINE)
    if result is None:
        print(log)
        sys.exit(f"the validator stopped without a result line (exit status {run.returncode})")
    print(result.group(0))

    failures = failed_tests(log)
    for name, errors in failures:
        print(f"failed: {name}: {'; '.join(errors)}")

    if failures != EXPECTED_FAILURES or int(result.group(2)) != len(EXPECTED_FAILURES):
        print(log)
        sys.exit(f"expected exactly these failures: {EXPECTED_FAILURES}")


if __name__ == "__main__":
    main()
