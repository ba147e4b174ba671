#!/usr/bin/env python3
"""The control port of a real window: ziz runs the probe ROM hidden under
SDL's dummy drivers with --tcp on a free loopback port; a client drives it
the way a test harness or tool would and checks every reply.

usage: tcp_conformance.py ZIZ PROBE_ROM [--figures]
With --figures it also prints the ping round trip and the stall a client
that stopped reading causes."""

import json
import os
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

FAILURES = []


def check(cond, what):
    if not cond:
        FAILURES.append(what)
        print("FAIL:", what, flush=True)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Client:
    def __init__(self, port, timeout=10.0):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.buf = b""
        self.next_id = 100

    def send_raw(self, data):
        self.sock.sendall(data)

    def line(self):
        while b"\n" not in self.buf:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("connection closed")
            self.buf += chunk
        text, self.buf = self.buf.split(b"\n", 1)
        return text.decode("utf-8")

    def reply(self):
        text = self.line()
        try:
            return json.loads(text)
        except ValueError:
            check(False, "reply is not JSON: %r" % text)
            return {}

    def ask(self, cmd, **members):
        self.next_id += 1
        req = dict(cmd=cmd, id=self.next_id, **members)
        self.send_raw((json.dumps(req) + "\n").encode())
        r = self.reply()
        check(r.get("id") == self.next_id, "%s: reply carries the request's id: %r" % (cmd, r))
        return r

    def quiet(self, wait=0.3):
        """True when nothing more arrives within wait seconds."""
        if self.buf:
            return False
        self.sock.settimeout(wait)
        try:
            data = self.sock.recv(1)
            self.buf += data
            return False
        except socket.timeout:
            return True
        finally:
            self.sock.settimeout(10.0)

    def close(self):
        self.sock.close()


class Window:
    """ziz in a folder of its own with --tcp: hidden on SDL's dummy drivers,
    or, given an X display, a shown window on it."""

    def __init__(self, ziz, rom, config, extra=(), rom_name="probe.nes", prepare=None, display=None, scale=1):
        self.dir = tempfile.mkdtemp(prefix="ziz_tcp_")
        self.bin = os.path.join(self.dir, "bin")
        self.work = os.path.join(self.dir, "work")
        os.makedirs(self.bin)
        os.makedirs(self.work)
        shutil.copy(ziz, os.path.join(self.bin, "ziz"))
        if rom:
            shutil.copy(rom, os.path.join(self.work, rom_name))
        if prepare:
            prepare(self.work)
        with open(os.path.join(self.work, "config.ini"), "w") as f:
            f.write(config)
        self.port = free_port()
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        env.pop("ZOVOZAVIV_ZIZ_TCP", None)
        hide = ["--hidden"]
        if display:
            env["DISPLAY"] = display
            del env["SDL_VIDEODRIVER"]
            hide = []
            # X11's own libraries (D-Bus, Mesa) leave blocks behind at exit;
            # the window tests of the sanitizer build do not count them.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        self.out = open(os.path.join(self.dir, "stdout.txt"), "w+")
        self.err = open(os.path.join(self.dir, "stderr.txt"), "w+")
        self.proc = subprocess.Popen(
            [os.path.join(self.bin, "ziz"), rom_name] + hide + ["--scale", str(scale), "--config", "config.ini",
                                                                "--tcp", str(self.port)] + list(extra),
            cwd=self.work, env=env, stdout=self.out, stderr=self.err)
        deadline = time.time() + 30
        while time.time() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)

    def path(self, name):
        return os.path.join(self.work, name)

    def stdout(self):
        self.out.seek(0)
        return self.out.read()

    def stderr(self):
        self.err.seek(0)
        return self.err.read()

    def wait(self, timeout=30):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None

    def close_showing_failures(self):
        if FAILURES:
            print("--- stdout\n" + self.stdout()[-3000:] + "\n--- stderr\n" + self.stderr()[-3000:])
        self.close()

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def verdict():
    """The exit status: 1 after any failed check."""
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("all checks passed")
    return 0


def ram(c, addr, n=1):
    r = c.ask("read_ram", addr=addr, len=n)
    return bytes.fromhex(r["hex"])


def wait_frames(c, n):
    start = c.ask("ping")["frame"]
    while c.ask("ping")["frame"] < start + n:
        time.sleep(0.02)


COUNTS = 0x6010  # frames in which the probe read each button: A, B, Select, Start, Up, Down, Left, Right


def held_count(c, index, send):
    """The frames the ROM saw button index pressed because of send()."""
    before = ram(c, COUNTS, 8)
    r = send()
    wait_frames(c, 40)
    after = ram(c, COUNTS, 8)
    return r, [(after[i] - before[i]) & 0xFF for i in range(8)]


def summaries_and_errors(c):
    r = c.ask("help")
    names = [e["name"] for e in r.get("commands", [])]
    check(names == ["ping", "state", "key", "pad", "action", "disk", "menu", "hle", "screenshot", "read_ram",
                    "ring_dump", "save_state", "load_state", "video", "window_size", "mod_stats", "quit", "help"],
          "help lists the commands in order: %r" % names)
    summary = {e["name"]: e["summary"] for e in r.get("commands", [])}
    check(summary.get("video") == "the presented width: mode stock|16:9|21:9|32:9|fit (optional)", "video summary")
    check(summary.get("help") == "list the commands", "help summary")

    r = c.ask("ping")
    check(r.get("ok") is True and isinstance(r.get("frame"), int), "ping: %r" % r)
    s = c.ask("state")
    want = ["id", "ok", "frame", "menu_open", "fds", "side", "sides", "motor", "writing", "toast", "hle",
            "disk_save", "disk_binding", "picture", "dev_ui", "plinth_ui", "native", "pads"]
    check(list(s.keys()) == want, "state members in order: %r" % list(s.keys()))
    check(s.get("fds") is False and s.get("side") == -1 and s.get("sides") == 0 and s.get("hle") == "",
          "state on a cartridge: %r" % s)
    check(s.get("picture") == [256, 240] and s.get("dev_ui") is False and s.get("plinth_ui") is True,
          "state picture and flags: %r" % s)
    check(s.get("toast") == {"visible": False, "title": "", "body": ""}, "no toast: %r" % s.get("toast"))

    errors = [
        (dict(cmd="key"), 'key: name must be an SDL key name ("D", "Return", "Escape", "F1")'),
        (dict(cmd="key", name="NoSuchKey"), 'key: name must be an SDL key name ("D", "Return", "Escape", "F1")'),
        (dict(cmd="pad"), 'pad: buttons is SDL controller button names joined by + ("leftshoulder", "a+start")'),
        (dict(cmd="pad", buttons="leftx+"), "pad: unknown button names"),
        (dict(cmd="pad", buttons="kazoo"), "pad: unknown button names"),
        (dict(cmd="action"), "action: name"),
        (dict(cmd="action", name="jump"),
         "action: a shortcut (disk, menu, fast_forward, screenshot, fullscreen) or a button (a ... right)"),
        (dict(cmd="action", name="a", player=3),
         "action: a shortcut (disk, menu, fast_forward, screenshot, fullscreen) or a button (a ... right)"),
        (dict(cmd="disk"), "disk: not a disk program"),
        (dict(cmd="disk", do="choose", side=0), "disk: not a disk program"),
        (dict(cmd="menu", nav="sideways"), "menu: nav is toggle, back, up, down, left, right or accept"),
        (dict(cmd="hle", axis="fast-load"), "hle: axis (auto-swap, fast-load, ...) and value (on, off, default)"),
        (dict(cmd="hle", axis="warp", value="on"), "hle: unknown axis"),
        (dict(cmd="screenshot"), "screenshot: path"),
        (dict(cmd="screenshot", layer="ui", path=""), "screenshot: path"),
        (dict(cmd="screenshot", layer="voxel", path="x.png"),
         "screenshot: layer is picture (the game alone) or ui (what the window presents)"),
        (dict(cmd="screenshot", path="no/such/folder/x.png"), "cannot write the file"),
        (dict(cmd="screenshot", path="p" * 1024), "screenshot: path"),
        (dict(cmd="read_ram", addr=65535, len=2), "read_ram: addr, len (<= 4096)"),
        (dict(cmd="read_ram", len=4097), "read_ram: addr, len (<= 4096)"),
        (dict(cmd="read_ram", len=0), "read_ram: addr, len (<= 4096)"),
        (dict(cmd="read_ram", addr=-1), "read_ram: addr, len (<= 4096)"),
        (dict(cmd="ring_dump"), "ring_dump: path [first, last]"),
        (dict(cmd="ring_dump", path="no/such/folder/r.txt"), "cannot write the file"),
        (dict(cmd="save_state"), "save_state: path"),
        (dict(cmd="save_state", path="no/such/folder/s.cyc"), "cannot write the save state file"),
        (dict(cmd="load_state"), "load_state: path"),
        (dict(cmd="load_state", path="missing.cyc"), "no save state there"),
        (dict(cmd="video", mode="22:9"), "video: mode is stock, 16:9, 21:9, 32:9 or fit"),
        (dict(cmd="window_size", w=64), "window_size: w, h"),
        (dict(cmd="window_size", w=64, h=59), "window_size: w, h"),
        (dict(cmd="window_size", w=8193, h=100), "window_size: w, h"),
        (dict(cmd="nope"), "unknown command (try help)"),
    ]
    for req, err in errors:
        c.next_id += 1
        req["id"] = c.next_id
        c.send_raw((json.dumps(req) + "\n").encode())
        r = c.reply()
        check(r == {"id": c.next_id, "ok": False, "err": err}, "%r -> %r, want %r" % (req, r, err))
    check(c.quiet(), "each request gets one reply")

    # A control byte in a path, or a path without its closing quote, is
    # refused rather than cut.
    c.send_raw(b'{"cmd":"screenshot","id":4,"path":"a\x01b.png"}\n')
    check(c.reply() == {"id": 4, "ok": False, "err": "screenshot: path"}, "control byte in a path refused")
    c.send_raw(b'{"cmd":"save_state","id":5,"path":"open.cyc\n')
    check(c.reply() == {"id": 5, "ok": False, "err": "save_state: path"}, "unterminated path refused")

    r = c.ask("read_ram", addr="0x2000", len=1)
    check(r.get("hex") == "00", "a PPU register reads 00 without side effects: %r" % r)
    r = c.ask("read_ram", addr=0x6002, len=2)
    check(len(r.get("hex", "")) == 4 and r["hex"] == r["hex"].upper(), "read_ram hex: %r" % r)
    r = c.ask("read_ram", addr=0, len=4096)
    check(len(r.get("hex", "")) == 8192, "read_ram of 4096 bytes")

    for mode, name in [("16x9", "16:9"), ("21-9", "21:9"), ("21_9", "21:9"), ("FIT", "fit"), ("off", "stock")]:
        r = c.ask("video", mode=mode)
        check(r.get("mode") == name and isinstance(r.get("drawable"), list), "video %s: %r" % (mode, r))
    wait_frames(c, 3)  # a width change waits for a frame boundary
    r = c.ask("video")
    check(list(r.keys()) == ["id", "ok", "mode", "width", "native_x0", "drawable", "compositor"] and
          r["width"] == 256, "video without mode: %r" % r)
    r = c.ask("window_size", w=64, h=60)
    check(r.get("ok") is True, "window_size 64 x 60 accepted")
    r = c.ask("window_size", w=256, h=240)
    wait_frames(c, 3)
    r = c.ask("mod_stats")
    check(list(r.keys())[2:] == ["hook_sites", "armed", "fired", "handled", "mismatched", "scopes", "calls",
                                  "call_cycles", "call_failures", "composed", "pillarboxed", "native"],
          "mod_stats members: %r" % r)

    r = c.ask("screenshot", path="game.png")
    check(r.get("path") == "game.png" and r.get("size") == [256, 240] and os.path.getsize(c.work("game.png")) > 0,
          "screenshot picture: %r" % r)
    # Two ui requests in one send: the second replaces the first, which gets no reply.
    c.send_raw(b'{"cmd":"screenshot","layer":"ui","path":"first_ui.png","id":41}\n'
               b'{"cmd":"screenshot","layer":"ui","path":"ui.png","id":42}\n')
    r = c.reply()
    check(r.get("id") == 42 and c.quiet(), "a second ui request replaces the first: %r" % r)
    check(r.get("path") == "ui.png" and r.get("size") == [256, 240] and os.path.exists(c.work("ui.png")),
          "screenshot ui: %r" % r)
    r = c.ask("ring_dump", path="ring.txt", first=0, last=-1)
    check(r.get("ok") is True and open(c.work("ring.txt")).read().startswith("# ziz event ring"), "ring_dump")
    r = c.ask("hle", axis="fast-load", value="on")
    check(r == {"id": c.next_id, "ok": True, "hle": ""}, "hle on a cartridge: %r" % r)
    check("FastLoad = on" in open(c.work("config.ini")).read(), "hle saves config.ini")
    c.ask("hle", axis="fast-load", value="maybe")
    check("FastLoad = default" in open(c.work("config.ini")).read(), "any other value is the default")

    r = c.ask("save_state", path="s.cyc")
    frame = r.get("frame")
    check(isinstance(frame, int) and os.path.getsize(c.work("s.cyc")) > 0, "save_state: %r" % r)
    wait_frames(c, 5)
    r = c.ask("load_state", path="s.cyc")
    check(r.get("frame") == frame, "load_state goes back to the saved frame: %r" % r)
    with open(c.work("bad.cyc"), "wb") as f:
        f.write(b"CYCSTATE" + b"\0" * 10)
    r = c.ask("load_state", path="bad.cyc")
    check(r.get("ok") is False, "a truncated state is refused: %r" % r)
    now = c.ask("ping")["frame"]
    check(now >= frame, "a failed load leaves the frame counter: %d" % now)


def holds(c):
    r, counts = held_count(c, 0, lambda: c.ask("action", name="a", frames=7))
    check(counts[0] == 7 and sum(counts) == 7, "action a for 7 frames is read in exactly 7: %r" % counts)
    r, counts = held_count(c, 0, lambda: c.ask("action", name="up", frames=1))
    check(counts[4] == 1 and sum(counts) == 1, "action up for 1 frame: %r" % counts)
    r, counts = held_count(c, 3, lambda: c.ask("key", name="Return", frames=0))
    check(counts[3] == 1 and sum(counts) == 1, "key Return with frames 0 counts 1: %r" % counts)
    r, counts = held_count(c, 3, lambda: c.ask("key", name="Return", frames=5))
    check(counts[3] == 5, "key Return for 5 frames: %r" % counts)
    r = c.ask("action", name="rewind", player=3, frames=1)
    check(r.get("ok") is True, "the rewind shortcut with player 3 is taken: %r" % r)
    # The save_state shortcut saves the slot; its note is the toast on screen.
    c.ask("action", name="save_state", frames=1)
    r = state_until(c, lambda r: r.get("toast") == {"visible": True, "title": "STATE SAVED", "body": ""})
    check(r.get("toast") == {"visible": True, "title": "STATE SAVED", "body": ""}, "state's toast: %r" % r)


def pad_holds(ziz, rom):
    w = Window(ziz, rom, "[Launcher]\nSkipLauncher = 1\n")
    try:
        c = Client(w.port)
        c.work = w.path
        # The probe clears its counts at reset and reads no buttons until two
        # vertical blanks have passed: let it get there first.
        wait_frames(c, 10)
        check("virtual controller attached" not in w.stdout(), "no virtual controller before the first pad")
        # The first request attaches the virtual controller and is counted
        # as exactly as the later ones.
        for what in ("attached by the first request", "already attached"):
            r, counts = held_count(c, 0, lambda: c.ask("pad", buttons="a+start"))
            check(r.get("ok") is True and set(r) == {"id", "ok"}, "pad: %r" % r)
            check(counts[0] == 3 and counts[3] == 3 and sum(counts) == 6,
                  "pad a+start holds 3 frames, %s: %r" % (what, counts))
        _, counts = held_count(c, 0, lambda: c.ask("pad", buttons="x", frames=1))
        check(counts[1] == 1 and sum(counts) == 1, "pad x (the B binding) for 1 frame: %r" % counts)
        s = c.ask("state")
        check(len(s.get("pads", [])) >= 1 and s["pads"][0]["buttons"] == 0, "state pads: %r" % s.get("pads"))
        c.ask("quit")
        check(w.wait() == 0, "pad run ends with status 0")
    finally:
        w.close()


def pad_capture(ziz, rom):
    """Control Setup waits for a controller button for A; the press of the
    first pad request, the one that attaches the virtual controller, is it."""
    w = Window(ziz, rom, "[Launcher]\nSkipLauncher = 1\n")
    try:
        c = Client(w.port)
        c.ask("menu", open=True)
        for nav in ["down"] * 5 + ["accept", "accept", "right", "accept"]:  # Controls, Control Setup, A's button
            c.ask("menu", nav=nav)
        check("virtual controller attached" not in w.stdout(), "no virtual controller before the first pad")
        check(c.ask("pad", buttons="y").get("ok") is True, "the first pad request")
        # The capture writes config.ini at once.
        want = "[Gamepad.Player1]\na = y\n"
        end = time.time() + 5
        while want not in open(w.path("config.ini")).read() and time.time() < end:
            time.sleep(0.02)
        check(want in open(w.path("config.ini")).read(), "the first pad press is A's new button")
        c.ask("quit")
        check(w.wait() == 0, "pad capture run ends with status 0")
    finally:
        w.close()


def png_size(path):
    with open(path, "rb") as f:
        return list(struct.unpack(">II", f.read(24)[16:24]))


def state_until(c, pred, timeout=10.0):
    """The state answer once pred(answer) holds, or the last one after
    timeout seconds."""
    end = time.time() + timeout
    r = c.ask("state")
    while not pred(r) and time.time() < end:
        time.sleep(0.02)
        r = c.ask("state")
    return r


def open_menu(c):
    """Escape, the menu shortcut, opens the menu; frames stop and the ui
    screenshot shows it. Returns the frame the game stopped at."""
    r = c.ask("key", name="Escape", frames=1)
    check(r.get("ok") is True, "key Escape: %r" % r)
    r = state_until(c, lambda r: r.get("menu_open") is True)
    check(r.get("menu_open") is True, "key Escape opens the menu: %r" % r)
    frame = r.get("frame")
    time.sleep(0.3)
    check(c.ask("ping").get("frame") == frame, "no frame runs while the menu is open")
    drawable = c.ask("video").get("drawable")
    r = c.ask("screenshot", layer="ui", path="menu_top.png")
    check(r.get("size") == drawable and png_size(c.work("menu_top.png")) == drawable,
          "ui screenshot at the output size %r: %r" % (drawable, r))
    # Only the menu changes while the game stands still: its cursor moves.
    check(c.ask("menu", nav="down") == {"id": c.next_id, "ok": True, "open": True}, "menu nav down")
    c.ask("screenshot", layer="ui", path="menu_down.png")
    check(c.ask("menu", nav="up").get("open") is True, "menu nav up")
    with open(c.work("menu_top.png"), "rb") as a, open(c.work("menu_down.png"), "rb") as b:
        check(a.read() != b.read(), "the ui screenshot shows the menu's cursor")
    return frame


def menu_end_to_end(c, frame):
    """The menu opened by open_menu: a key sent again while held is one
    key-down, nav changes a setting, and a close with A held keeps A from
    the game until it is released."""
    check(c.ask("ping").get("frame") == frame, "still no frame ran with the menu open")
    # Down held and sent again before it is released moves the cursor once:
    # one section down is Graphics, whose first row is Integer scaling.
    c.ask("key", name="Down", frames=20)
    c.ask("key", name="Down", frames=20)
    time.sleep(0.6)
    check(c.ask("menu", nav="accept").get("open") is True, "menu nav accept enters the section")
    check("IntegerScale = 0" not in open(c.work("config.ini")).read(), "integer scaling starts on")
    c.ask("menu", nav="accept")
    check("IntegerScale = 0" in open(c.work("config.ini")).read(),
          "one key-down for a key sent twice, then nav turns integer scaling off in config.ini")
    c.ask("menu", nav="back")
    before = ram(c, COUNTS, 1)[0]
    c.ask("action", name="a", frames=30)
    r = c.ask("menu", open=False, nav="sideways")
    check(r.get("err") == "menu: nav is toggle, back, up, down, left, right or accept",
          "the nav error comes after the close was carried out: %r" % r)
    check(c.ask("state").get("menu_open") is False, "the menu closed")
    wait_frames(c, 50)
    check(ram(c, COUNTS, 1)[0] == before, "A held while the menu closed never reaches the game")
    _, counts = held_count(c, 0, lambda: c.ask("action", name="a", frames=4))
    check(counts[0] == 4, "after its release A is read again: %r" % counts)


def malformed(c, port):
    for data in [b"not json at all\n", b'{"cmd":"pi\x00ng","id":4}\n', b'{"cmd":"\xff\xfe","id":4}\n',
                 b'{"cmd":"ping","id":4,"x":"\xff\xfe"}\n'[:-3] + b"\n"]:
        c.send_raw(data)
        r = c.reply()
        check(r.get("ok") is False or r.get("frame") is not None, "malformed %r: %r" % (data, r))
    # A string without its closing quote runs to the end of the line.
    c.send_raw(b'{"id":6,"cmd":"ping\n')
    r = c.reply()
    check(r.get("id") == 6 and r.get("ok") is True, "unterminated name: %r" % r)
    c.send_raw(b"     \r \r\n")
    check(c.quiet(), "a line of spaces and CR gets no reply")
    c.send_raw(b'{"cmd":"ping","id":8,"x":"' + b"y" * 10000 + b'"}\n')
    r = c.reply()
    check(r.get("id") == 8 and r.get("ok") is True, "10,000 characters: %r" % r)
    c.send_raw(b"z" * (1 << 20))
    c.send_raw(b'\n{"cmd":"ping","id":9}\n')
    r = c.reply()
    check(r.get("err") == "unknown command (try help)", "1 MB line: %r" % r)
    check(c.reply().get("id") == 9, "ping after 1 MB")
    for b in b'{"cmd":"ping","id":10}\n':
        c.send_raw(bytes([b]))
    check(c.reply().get("id") == 10, "a request a byte at a time")
    c.send_raw(b"".join(b'{"cmd":"ping","id":%d}\n' % i for i in range(1000, 1100)))
    ids = [c.reply().get("id") for _ in range(100)]
    check(ids == list(range(1000, 1100)), "100 requests in one send answered in order")
    check(c.quiet(), "and nothing more")


def many_clients(port):
    # The server takes one client at a time and the listen backlog is 1, so
    # Linux holds at most two more connections for it. Two clients in flight
    # always fit; a crowd beyond that would be left to TCP's retransmission
    # backoff, which says nothing about the server.
    results = {}
    in_flight = threading.Semaphore(2)

    def one(i):
        with in_flight:
            try:
                k = Client(port, timeout=60)
                k.send_raw(b'{"cmd":"ping","id":%d}\n' % i)
                results[i] = k.reply().get("id")
                k.close()
            except OSError as e:
                results[i] = repr(e)

    threads = [threading.Thread(target=one, args=(i,)) for i in range(20)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(120)
    check(results == {i: i for i in range(20)}, "20 clients, two at a time, each served its own reply: %r" % results)


def vanishing(port):
    k = Client(port)
    k.send_raw(b'{"cmd":"read_ram","addr":0,"len":4096}\n')
    k.close()
    k = Client(port)
    k.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    k.send_raw(b'{"cmd":"read_ram","addr":0,"len":4096}\n' * 50)
    k.close()
    k = Client(port)
    k.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    k.send_raw(b'{"cmd":"read_ram","addr":0,"len":4096}\n' * 2000)
    time.sleep(1.0)
    k.close()
    c = Client(port)
    r = c.ask("ping")
    check(r.get("ok") is True, "after vanishing clients the next client is served")
    c.close()


def deferred_reply_stays_with_its_client(port, work):
    # While fast-forward is held the window presents at most 30 times a
    # second, so the screenshot waits over several passes and the next
    # client is usually connected when it is taken.
    f = Client(port)
    f.ask("action", name="fast_forward", frames=300)
    f.close()
    k = Client(port)
    k.send_raw(b'{"cmd":"screenshot","layer":"ui","path":"left.png","id":77}\n')
    k.close()
    c = Client(port)
    r = c.ask("ping")
    check(r.get("ok") is True, "the next client's own reply comes first: %r" % r)
    check(c.quiet(0.5), "the screenshot of a client that left is not answered to the next")
    c.close()
    check(os.path.exists(work("left.png")), "the screenshot of a client that left is still written")


def loopback_only(port):
    listening = []
    with open("/proc/net/tcp") as f:
        for row in f.read().splitlines()[1:]:
            local, state = row.split()[1], row.split()[3]
            addr, p = local.split(":")
            if int(p, 16) == port and state == "0A":
                listening.append(addr)
    check(listening == ["0100007F"], "the listener is 127.0.0.1 only: %r" % listening)
    try:
        other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        other.connect(("10.255.255.255", 1))
        ip = other.getsockname()[0]
        other.close()
    except OSError:
        ip = None
    if ip and not ip.startswith("127."):
        try:
            socket.create_connection((ip, port), timeout=2).close()
            check(False, "a connect on %s is refused" % ip)
        except OSError:
            pass
    else:
        print("no other local address: the refused connect is not tried")


def figures(port):
    c = Client(port)
    times = []
    for i in range(1000):
        t = time.perf_counter()
        c.send_raw(b'{"cmd":"ping","id":%d}\n' % i)
        c.line()
        times.append((time.perf_counter() - t) * 1000)
    times.sort()
    print("ping round trip over 1000 requests: median %.3f ms, 99th percentile %.3f ms" %
          (statistics.median(times), times[989]))
    c.close()
    # A client that stops reading while its replies (16 MB asked) fill the
    # socket buffers is dropped by the server; a second client waiting in
    # the backlog is then answered.
    worst = 0.0
    for _ in range(3):
        k = socket.create_connection(("127.0.0.1", port))
        k.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        w = None
        start = time.perf_counter()
        k.sendall(b'{"cmd":"read_ram","addr":0,"len":4096}\n' * 2000)
        w = Client(port)
        w.send_raw(b'{"cmd":"ping","id":1}\n')
        w.line()
        worst = max(worst, (time.perf_counter() - start) * 1000)
        k.close()
        w.close()
    print("a client that stopped reading: the next client was answered within %.1f ms of the flood" % worst)


def main():
    ziz, rom = sys.argv[1], sys.argv[2]
    want_figures = "--figures" in sys.argv
    config = "[Launcher]\nSkipLauncher = 1\n[Input]\nPlayer1Source = 1\n"
    w = Window(ziz, rom, config)
    try:
        c = Client(w.port)
        c.work = w.path
        check("[ziz tcp] listening on 127.0.0.1:%d" % w.port in w.stdout(), "the listening line")
        summaries_and_errors(c)
        holds(c)
        # Everything below runs with the menu open: no frame runs, so the
        # machine must come out of it byte for byte as it went in.
        frame = open_menu(c)
        check(c.ask("save_state", path="menu_before.cyc").get("frame") == frame, "save_state with the menu open")
        malformed(c, w.port)
        c.close()
        many_clients(w.port)
        vanishing(w.port)
        deferred_reply_stays_with_its_client(w.port, w.path)
        loopback_only(w.port)
        if want_figures:
            figures(w.port)
        c = Client(w.port)
        c.work = w.path
        check(c.ask("save_state", path="menu_after.cyc").get("frame") == frame, "save_state after the battery")
        with open(w.path("menu_before.cyc"), "rb") as a, open(w.path("menu_after.cyc"), "rb") as b:
            check(a.read() == b.read(), "the machine is byte for byte the same after the battery")
        menu_end_to_end(c, frame)
        r = c.ask("quit")
        check(r == {"id": c.next_id, "ok": True}, "quit replies first: %r" % r)
        status = w.wait()
        check(status == 0, "quit ends the window with status 0 (got %r): %s" % (status, w.stderr()))
        check(os.path.getsize(os.path.join(w.bin, "saves", "probe.sav")) == 8192, "battery save written")
        check("SkipLauncher" in open(w.path("config.ini")).read(), "config.ini written")
    finally:
        w.close_showing_failures()
    pad_holds(ziz, rom)
    pad_capture(ziz, rom)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
