"""The words a scenario is written in: a check that raises Failure when it does
not hold, a wait that polls a probe until a deadline, and a progress line for
each step. Nothing here knows the program or the X server."""

import time

TIMEOUT = 15.0


class Failure(AssertionError):
    """A check that did not hold."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(probe, what, timeout=TIMEOUT, interval=0.1):
    """Calls probe until it returns something true, and returns that. A probe
    that raises Failure has not succeeded yet; its message tells why if the
    deadline passes."""
    deadline = time.monotonic() + timeout
    reason = ""
    while True:
        try:
            result = probe()
            if result:
                return result
            reason = ""
        except Failure as failure:
            reason = str(failure)
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}" + (f": {reason}" if reason else ""))
        time.sleep(interval)


def step(text):
    print(f"-- {text}", flush=True)
