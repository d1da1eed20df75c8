"""Waiting for something outside the test to happen, within a bound, and the
bound of a test's whole time."""

import signal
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


class OutOfTime(Exception):
    """The test's whole time is over."""


def give_up_after(seconds):
    """From now on the test gives up once the seconds given have passed,
    wherever it is waiting then: OutOfTime is raised there, and the test ends
    what it started on its way out. Each of its waits has a bound that catches
    a step that hangs, but together those bounds come to far more than the
    test's time limit, and at that limit ctest ends the test's own process
    alone and leaves what it started running."""
    def out_of_time(signal_number, frame):
        raise OutOfTime("gave up: the test's %d s are over" % seconds)

    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(seconds)
