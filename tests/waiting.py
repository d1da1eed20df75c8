"""Waiting for something outside the test to happen, within a bound."""

import time


def wait_for(what, test, seconds):
    """test()'s first true result, asked ten times a second; raises when
    there is none within the seconds given."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        result = test()
        if result:
            return result
        time.sleep(0.1)
    raise RuntimeError("gave up waiting for " + what)
