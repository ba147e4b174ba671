#!/usr/bin/env python3
"""Pictures of the windows drawn with the assets, for a person to look at:
the game program runs shown on a private Xvfb, from a folder of its own
beside a link to the build's assets folder, and the control port takes
window screenshots of
  - the in-game menu's Display section, Control Setup and the status after
    "Save state", at window scales 2 and 3 (menu_*_scaleN.png);
  - the launcher's first page (launcher.png), through its debug script.
Not a test: it checks only that every picture was written at the window's
size. Run it by hand after building the game program's stand-in:

usage: asset_pictures.py BUILD_DIR [OUT_DIR]   (OUT_DIR: BUILD_DIR/tests/assets/pictures)"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "frontend"))
from menu_pointer import Pointer, Xvfb  # noqa: E402
from tcp_conformance import Client, check, free_port, png_size, state_until, verdict, wait_frames  # noqa: E402


class Run:
    """The stand-in game program in a private folder: bin/ with the program
    and a link to the assets, work/ with the image and config.ini."""

    def __init__(self, build, display, args, config, env=()):
        self.dir = tempfile.mkdtemp(prefix="ziz_asset_pictures_")
        self.bin = os.path.join(self.dir, "bin")
        self.work = os.path.join(self.dir, "work")
        os.makedirs(self.bin)
        os.makedirs(self.work)
        program = os.path.join(build, "tests", "game", "ziz_game_standin")
        shutil.copy(program, os.path.join(self.bin, "zovozaviv"))
        os.symlink(os.path.join(build, "assets"), os.path.join(self.bin, "assets"))
        shutil.copy(os.path.join(build, "tests", "game", "standin", "standin.nes"), self.work)
        with open(os.path.join(self.work, "config.ini"), "w") as f:
            f.write(config)
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", **dict(env))
        env.pop("SDL_VIDEODRIVER", None)
        self.out = open(os.path.join(self.dir, "out.txt"), "w+")
        self.proc = subprocess.Popen([os.path.join(self.bin, "zovozaviv"), "standin.nes", "--config", "config.ini"]
                                     + list(args), cwd=self.work, env=env, stdout=self.out, stderr=self.out)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.out.seek(0)
        log = self.out.read()
        shutil.rmtree(self.dir, ignore_errors=True)
        return log


def connect(port):
    end = time.time() + 30
    while True:
        try:
            return Client(port)
        except OSError:
            if time.time() > end:
                raise
            time.sleep(0.05)


def shot(c, path):
    drawable = c.ask("video").get("drawable")
    r = c.ask("screenshot", layer="ui", path=path)
    check(r.get("ok") is True and png_size(path) == drawable, "%s at the window's size %r: %r" % (path, drawable, r))


def nav(c, *moves):
    for m in moves:
        c.ask("menu", nav=m)
        time.sleep(0.05)
    time.sleep(0.3)


def menu_pictures(build, out, display, scale):
    port = free_port()
    run = Run(build, display, ["--scale", str(scale), "--tcp", str(port)], "[Launcher]\nSkipLauncher = 1\n")
    try:
        c = connect(port)
        wait_frames(c, 30)
        # The X pointer away from the window, in the screen's corner.
        pointer = Pointer(display)
        pointer.move_to(0, 0)
        pointer.close()
        c.ask("menu", open=True)
        state_until(c, lambda s: s.get("menu_open") is True)
        nav(c, "accept")  # into the first section, Display Options
        shot(c, os.path.join(out, "menu_display_scale%d.png" % scale))
        # The game's sections: Display Options, Graphics, Audio, Controls, then
        # the game's own, System last.
        nav(c, "back", "down", "down", "down", "accept", "accept")  # Controls > Control Setup
        shot(c, os.path.join(out, "menu_controls_scale%d.png" % scale))
        # Back in the sections, on Controls; up past the first, which wraps
        # to the last, System; its second row is Save state.
        nav(c, "back", "up", "up", "up", "up", "accept", "down", "accept")
        shot(c, os.path.join(out, "menu_saved_scale%d.png" % scale))
        c.ask("quit")
    finally:
        log = run.close()
        if "FAIL" in log:
            print(log)


def launcher_picture(build, out, display):
    path = os.path.join(out, "launcher.png")
    run = Run(build, display, [], "[Launcher]\nSkipLauncher = 0\n",
              env={"ZIV_SCRIPT": "wait:5;shot:%s;quit" % path, "ZOVOZAVIV_SHOW_LAUNCHER": "1"}.items())
    try:
        run.proc.wait(60)
    finally:
        log = run.close()
    check(os.path.exists(path), "the launcher's picture: %s" % log[-2000:])


def main():
    build = os.path.abspath(sys.argv[1])
    out = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(build, "tests", "assets", "pictures")
    os.makedirs(out, exist_ok=True)
    x = Xvfb()
    try:
        for scale in (2, 3):
            menu_pictures(build, out, x.display, scale)
        launcher_picture(build, out, x.display)
    finally:
        x.close()
    print("pictures in", out)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
