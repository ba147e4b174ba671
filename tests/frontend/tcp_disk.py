#!/usr/bin/env python3
"""The drive commands of the control port on a disk program: ziz runs the
tests' two-sided disk program on the stand-in BIOS in a hidden window, and
a client works the drive, the fast-load switches and reads the drive's state.

usage: tcp_disk.py ZIZ DISK_FILES"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tcp_conformance import Client, Window, check, state_until, verdict, wait_frames  # noqa: E402


def errors(c):
    table = [
        (dict(do="spin"), "disk: do is press, choose, eject or insert"),
        (dict(do="choose"), "disk: refused (see the drive state)"),
        (dict(do="insert"), "disk: refused (see the drive state)"),
        (dict(do="choose", side=2), "disk: refused (see the drive state)"),
        (dict(do="insert", side=0), "disk: refused (see the drive state)"),  # a disk is in
    ]
    for members, err in table:
        r = c.ask("disk", **members)
        check(r == {"id": c.next_id, "ok": False, "err": err}, "disk %r -> %r, want %r" % (members, r, err))


def drive(c, w):
    s = state_until(c, lambda s: not s["motor"])
    check(s["fds"] is True and s["sides"] == 2 and s["side"] == 0 and s["writing"] is False,
          "state of a disk program at rest: %r" % s)
    check(s["disk_binding"] != "" and s["hle"].startswith("HLE"), "drive texts in state: %r" % s)
    errors(c)

    # The one button: a first press shows the drive on the toast.
    check(c.ask("disk") == {"id": c.next_id, "ok": True}, "disk with the default do (press)")
    s = state_until(c, lambda s: s["toast"]["visible"])
    check(s["toast"]["title"] == "DISK 1 SIDE A", "the press shows the drive: %r" % s["toast"])
    check("disk action: peek (side 0, target -1)" in w.stdout(), "the press is logged")

    check(c.ask("disk", do="eject") == {"id": c.next_id, "ok": True}, "eject")
    check(c.ask("state")["side"] == -1, "the drive is empty after eject")
    r = c.ask("disk", do="eject")
    check(r.get("err") == "disk: refused (see the drive state)", "eject of an empty drive refused: %r" % r)
    check(c.ask("disk", do="insert", side=2).get("ok") is False, "insert past the last side refused")
    check(c.ask("disk", do="insert", side=1) == {"id": c.next_id, "ok": True}, "insert side 1")
    s = c.ask("state")
    check(s["side"] == 1 and s["sides"] == 2, "side 1 is in: %r" % s)

    # A chosen side goes through the disk action: ejected now, inserted a
    # little later, with the action's log lines.
    check(c.ask("disk", do="choose", side=0) == {"id": c.next_id, "ok": True}, "choose side 0")
    s = state_until(c, lambda s: s["side"] == 0)
    check(s["side"] == 0, "the chosen side is inserted: %r" % s)
    out = w.stdout()
    check("eject side 1 (disk action)" in out and "insert side 0 (disk action)" in out,
          "the disk action logs the swap:\n" + out[-1500:])


def hle(c, w):
    for axis, value, key, word, present in [
        ("fast-load", "off", "FastLoad = off", " FAST", False),
        ("fast-load", "on", "FastLoad = on", " FAST", True),
        ("auto-swap", "on", "AutoSwap = on", " SWAP", True),
        ("auto-swap", "off", "AutoSwap = off", " SWAP", False),
        ("auto-swap", "default", "AutoSwap = default", "", True),
    ]:
        r = c.ask("hle", axis=axis, value=value)
        text = r.get("hle", "")
        check(r.get("ok") is True and text.startswith("HLE") and (word in text) == present,
              "hle %s %s: %r" % (axis, value, r))
        check(c.ask("state")["hle"] == text, "state reports the plan the hle reply gave (%s %s)" % (axis, value))
        check(key in open(w.path("config.ini")).read(), "hle %s %s saves %r" % (axis, value, key))
    check("fds hle:" in w.stdout(), "the plan's line is printed when a layer is set")


def main():
    ziz, disk_files = sys.argv[1], sys.argv[2]
    config = "[Launcher]\nSkipLauncher = 1\n[FDS]\nBios = standin.bin\n"
    w = Window(ziz, None, config, extra=("--save-file", "game.sav"), rom_name="game.fds",
               prepare=lambda work: subprocess.run([disk_files, work], check=True))
    try:
        c = Client(w.port)
        wait_frames(c, 10)
        drive(c, w)
        hle(c, w)
        r = c.ask("quit")
        check(r == {"id": c.next_id, "ok": True}, "quit replies first: %r" % r)
        status = w.wait()
        check(status == 0, "quit ends the window with status 0 (got %r): %s" % (status, w.stderr()))
        check(os.path.exists(w.path("game.sav")), "the disk save is written by the time the window closes")
    finally:
        w.close_showing_failures()
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
