#!/usr/bin/env python3
"""The in-game menu with the X pointer resting over its rows: ziz runs in a
shown window at scale 3 on a private Xvfb, the pointer is put over a row
while the menu is closed, and the keys come through the control port the
way the keyboard's come. Navigation goes where the keys take it; only a
pointer that moves makes its row current.

usage: menu_pointer.py ZIZ PROBE_ROM DISK_FILES
Exits with 77 (skipped) where Xvfb, libX11 or libXtst is missing."""

import ctypes
import os
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tcp_conformance import Client, Window, check, state_until, verdict, wait_frames  # noqa: E402

SKIPPED = 77
SCREEN_W, SCREEN_H = 1280, 1024
SCALE = 3
# SDL centres the 768 x 720 window on the screen (there is no window manager).
WINDOW_X, WINDOW_Y = (SCREEN_W - 256 * SCALE) // 2, (SCREEN_H - 240 * SCALE) // 2


def on_row(n):
    """The screen position of row n of the open section at this scale: in
    the middle of the rows' pane, halfway down the row (rows with a one-line
    description are 54 pixels high, the first from 126 to 180)."""
    return WINDOW_X + 500, WINDOW_Y + 153 + 54 * n


class Xvfb:
    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      "%dx%dx24" % (SCREEN_W, SCREEN_H), "-nolisten", "tcp"],
                                     pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n") and select.select([read], [], [], 10)[0]:
            byte = os.read(read, 1)
            if not byte:
                break
            number += byte
        os.close(read)
        self.display = ":" + number.decode().strip() if number.strip() else None

    def close(self):
        self.proc.terminate()
        self.proc.wait()


class Pointer:
    """The X server's pointer, moved through the XTest extension as a mouse
    moves it (SDL notices a warped pointer only when a device moves)."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())

    def move_to(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x11.XSync(self.dpy, 0)
        time.sleep(0.1)  # some frames of the menu see it there

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def keys(c, *names):
    for name in names:
        check(c.ask("key", name=name, frames=1).get("ok") is True, "key %s" % name)
        time.sleep(0.05)  # the next key is served in a later pass of the loop


def config_has(w, text, timeout=5.0):
    end = time.time() + timeout
    while text not in open(w.path("config.ini")).read() and time.time() < end:
        time.sleep(0.02)
    return text in open(w.path("config.ini")).read()


def disk_image(ziz, disk_files, display, pointer):
    """Escape, Down five times and Return enter the Disk Drive section with
    the pointer resting over Fast disk loading, and the keys keep moving."""
    config = "[Launcher]\nSkipLauncher = 1\n[FDS]\nBios = standin.bin\n"
    w = Window(ziz, None, config, extra=("--save-file", "game.sav"), rom_name="game.fds",
               prepare=lambda work: subprocess.run([disk_files, work], check=True), display=display, scale=SCALE)
    try:
        c = Client(w.port)
        wait_frames(c, 10)
        state_until(c, lambda s: not s["motor"])
        x, y = on_row(4)  # Fast disk loading
        pointer.move_to(x, y)
        keys(c, "Escape", "Down", "Down", "Down", "Down", "Down", "Return")
        keys(c, "Down", "Down", "Return")  # Eject the disk
        s = state_until(c, lambda s: s["side"] == -1)
        check(s["menu_open"] and s["side"] == -1, "Disk Drive entered and the disk ejected: %r" % s)
        check("FastLoad = on" not in open(w.path("config.ini")).read(), "fast disk loading as it was")
        keys(c, "BackSpace", "Up", "Return", "Return")  # Display Options, Launcher
        check(config_has(w, "SkipLauncher = 0"), "back, up and the launcher switch after the Disk Drive")
        # The pointer was over Fast disk loading all along: moved, it takes the row.
        keys(c, "BackSpace", "Down", "Return")
        pointer.move_to(x, y + 2)
        keys(c, "Return")
        check(config_has(w, "FastLoad = on"), "the moved pointer makes Fast disk loading current")
        c.ask("quit")
        check(w.wait() == 0, "the disk run ends with status 0")
    finally:
        w.close_showing_failures()


def cartridge(ziz, rom, display, pointer):
    """With the pointer resting over Load state, which found no state, the
    keys move to Resume and close the menu."""
    w = Window(ziz, rom, "[Launcher]\nSkipLauncher = 1\n", display=display, scale=SCALE)
    try:
        c = Client(w.port)
        wait_frames(c, 10)
        x, y = on_row(2)  # Load state
        pointer.move_to(x, y)
        keys(c, "Escape", "Down", "Down", "Down", "Return")  # System
        pointer.move_to(x, y + 2)
        keys(c, "Return")
        state_until(c, lambda s: "STATE NOT LOADED" in w.stdout(), timeout=5)
        check(w.stdout().count("STATE NOT LOADED") == 1 and c.ask("state")["menu_open"],
              "the moved pointer makes Load state current; it finds no state and the menu stays")
        keys(c, "Up", "Up", "Return")  # Resume
        s = state_until(c, lambda s: not s["menu_open"])
        check(not s["menu_open"] and w.stdout().count("STATE NOT LOADED") == 1,
              "up, up and Return reach Resume and close the menu")
        c.ask("quit")
        check(w.wait() == 0, "the cartridge run ends with status 0")
    finally:
        w.close_showing_failures()


def main():
    ziz, rom, disk_files = sys.argv[1], sys.argv[2], sys.argv[3]
    try:
        x = Xvfb()
    except FileNotFoundError:
        print("Xvfb is not installed (scripts/install-deps.sh installs it); skipping")
        return SKIPPED
    try:
        if not x.display:
            check(False, "Xvfb did not start")
            return verdict()
        try:
            pointer = Pointer(x.display)
        except OSError:
            print("libX11 or libXtst is missing; skipping")
            return SKIPPED
        check(pointer.dpy is not None, "the X display opens")
        disk_image(ziz, disk_files, x.display, pointer)
        cartridge(ziz, rom, x.display, pointer)
        pointer.close()
    finally:
        x.close()
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
