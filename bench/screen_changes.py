#!/usr/bin/env python3
"""How long each kind of screen change keeps the player waiting, for this
build and another one, taking turns in one run.

Each run starts the real game in a window, on an X display of its own
(Xvfb, 1024 x 768, so that the window's pixels are the screen's), with a
player whose every place is open (written into an empty player-data folder:
every location completed but China, which is open, each at its first level,
the hints already seen). A player clicks through it with the XTEST
extension, each click once the game's input log (QM_INPUT_LOG) says the
screen on top takes clicks, and each checked against the widget the log
says took it. A round goes from the main menu to the map, visits each of
the seven places from there (the scene, its shop and back, its first level
and back through the level's menu, and the map again), then goes back to
the main menu and opens and closes the trophy cabinet. A click that changes
nothing (a screen still sliding its panels in) is given again.

For each screen change the input log gives, in milliseconds of the game's
own clock, when the game took the press ("taken") and when it presented each
frame ("presented"). A change's wait is the longest time the player saw no
new frame, from the press taken until the first frame after the new top
screen says it takes clicks: when the change is made on the press, that is
the time from the press to the next frame. Its "first frame" time runs from
the press to the first frame presented after the screen stack changed
(a screen that first plays its leaving shows frames meanwhile). Per build
and kind: the median wait, the worst, how many waits were over 100 ms, and
how many changes were timed. Each run also reports the game's resident
memory at the main menu and its peak (VmHWM) after its rounds.

    bench/screen_changes.py --build build/rel
        [--baseline OTHER/bin/quillmarch --baseline-data OTHER/gamedata]
        [--runs 2] [--rounds 2] [--logs FOLDER] [--keep FOLDER]

The runs alternate between the builds (this one first, then the baseline,
and so on), so that a change of the machine's load falls on both; the load
average is printed with every run. With --rounds 4 the peak is that of four
rounds of all seven scenes, one level each, the shop and the trophies. A
build from before the input log had its times cannot be measured: the
script says so (a baseline from before can be built with the input log's
two time lines added, engine/InputLog.h).
"""
import argparse
import ctypes
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

USERS_KEY = "ny3kwz7qpv5mxt2r"
PLAYER_FOLDER = os.path.join("Tessalind", "Quillmarchmac")
PLACES = ["japan", "rome", "tibet", "egypt", "greece", "aztecs", "china"]
# The map's places, where each one's picture lies (the middle of its
# 200 x 176 medallion).
PLACE_AT = {"japan": (154, 180), "rome": (400, 140), "tibet": (660, 172), "egypt": (900, 220),
            "greece": (740, 460), "aztecs": (472, 444), "china": (196, 476)}
# Where each button is clicked, and the widget the input log must name.
BUTTONS = {
    "menu.play": ((240, 304), "GS_Main", "button_start"),
    "menu.trophies": ((240, 600), "GS_Main", "button_trophies"),
    "trophies.close": ((920, 724), "GS_Trophy", "button_close"),
    "map.menu": ((920, 720), "GS_Map", "button_menu"),
    "scene.shop": ((744, 29), "GS_Scene", "button_shop"),
    "scene.map": ((928, 29), "GS_Scene", "button_exit"),
    "scene.level": ((344, 718), "GS_Scene", "none"),
    "shop.back": ((928, 29), "GS_SceneShop", "button_exit"),
    "level.menu": ((880, 684), "GS_GameNonogram", "control_game_nonogram/button_menu"),
    "levelmenu.leave": ((512, 512), "GS_MiniMenu", "buttons/button_main_menu"),
    "query.yes": ((407, 511), "GS_QueryMainMenu", "button_yes"),
}
OVER_MS = 100.0
# Frames of at least 10 ms each: more than any screen's arrival.
SETTLE_FRAMES = 60


def profile_xml():
    values = {"tutorial_passed": "yes", "show_history": "yes", "show_map": "yes",
              "show_scene_hint": "yes", "show_shop_hint": "yes",
              "show_hint_after_purchase": "yes", "magic_points": "0"}
    for place in PLACES:
        values["location_state_" + place] = "completed" if place != "china" else "available"
        values["big_mosaic_completed_" + place] = "yes"
        values["current_level_" + place] = "1"
    params = "".join(f'<param name="{k}" value="{v}"/>' for k, v in values.items())
    return (f'<userprofiles current_user_profile_name="Bench"><userprofile name="Bench">'
            f"<params>{params}</params></userprofile></userprofiles>")


def write_player(home, sgdtool):
    folder = os.path.join(home, PLAYER_FOLDER)
    os.makedirs(folder)
    text = subprocess.run([sgdtool, "encipher", USERS_KEY], input=profile_xml().encode(),
                          stdout=subprocess.PIPE, check=True).stdout
    with open(os.path.join(folder, "users.dat"), "wb") as out:
        out.write(text.strip() + b"\n")


class Pointer:
    """The X pointer, moved and clicked through XTEST."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for f in (self.x11.XFlush, self.x11.XCloseDisplay):
            f.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open the X display {display}")

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, 0, x, y, 0)
        self.x11.XFlush(self.display)

    def click(self, x, y):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x11.XFlush(self.display)

    def shot(self, path, width=1024, height=768):
        """The screen as a PNG file, for a run that went wrong."""
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetPixel.restype = ctypes.c_ulong
        self.x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        root = self.x11.XDefaultRootWindow(self.display)
        image = self.x11.XGetImage(self.display, root, 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image:
            return
        rows = bytearray()
        for y in range(height):
            rows.append(0)
            for x in range(width):
                p = self.x11.XGetPixel(image, x, y)
                rows += bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" +
                      chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                      chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))

    def close(self):
        self.x11.XCloseDisplay(self.display)


class InputLog:
    """The game's input log, read as it grows."""

    def __init__(self, path):
        self.path, self.lines, self.offset, self.partial = path, [], 0, b""

    def poll(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                chunk = f.read()
        except FileNotFoundError:
            return
        self.offset += len(chunk)
        self.partial += chunk
        *complete, self.partial = self.partial.split(b"\n")
        self.lines += [line.decode(errors="replace") for line in complete]

    def stack(self):
        for line in reversed(self.lines):
            if line.startswith("screens"):
                return line[8:]
        return ""

    def settled(self, stack):
        """Whether the stack is stack and its top has said it takes clicks since."""
        if self.stack() != stack:
            return False
        top = stack.split()[-1]
        for line in reversed(self.lines):
            if line.startswith("screens"):
                return False
            if line.startswith("top "):
                return line == f"top {top} ready"
        return False

    def wait(self, check, process, timeout, what):
        end = time.monotonic() + timeout
        while True:
            self.poll()
            if check():
                return
            if process.poll() is not None:
                raise RuntimeError(f"the game ended while waiting for {what}")
            if time.monotonic() > end:
                said = [line for line in self.lines if not line.startswith(("taken ", "presented "))]
                tail = "\n  ".join(said[-8:])
                raise RuntimeError(f"no {what} within {timeout} s; the input log ends:\n  {tail}")
            time.sleep(0.002)


def timed(word, line):
    return float(line.split()[1]) if line.startswith(word + " ") else None


def measure(lines, top):
    """The wait and the first frame's time of the change in lines (from the
    press on), top the new top screen; None when the lines hold no times."""
    press = next((timed("taken", l) for l in lines if l.startswith("taken ")), None)
    change = next((i for i, l in enumerate(lines) if l.startswith("screens")), None)
    ready = next((i for i, l in enumerate(lines) if l == f"top {top} ready"), None)
    if press is None or change is None or ready is None:
        return None

    def first_frame(start):
        return next((timed("presented", l) for l in lines[start:] if l.startswith("presented ")),
                    None)
    first, arrived = first_frame(change), first_frame(ready)
    if first is None or arrived is None:
        return None
    frames = [timed("presented", l) for l in lines if l.startswith("presented ")]
    points = [press] + [t for t in frames if press <= t <= arrived]
    wait = max(b - a for a, b in zip(points, points[1:]))
    return wait, first - press


class Run:
    """One start of one build, driven through its rounds."""

    def __init__(self, name, program, data, sgdtool, display, pointer, timeout):
        self.name, self.pointer, self.timeout = name, pointer, timeout
        self.home = tempfile.mkdtemp(prefix="qm-screens-")
        write_player(self.home, sgdtool)
        self.log = InputLog(os.path.join(self.home, "input.log"))
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=self.home,
                   QM_INPUT_LOG=self.log.path, QM_RANDOM_SEED="20261211",
                   SDL_MOUSE_DOUBLE_CLICK_TIME="0")
        self.output = open(os.path.join(self.home, "output.log"), "wb")
        self.process = subprocess.Popen([program, "--data", data], env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        self.changes = []  # (kind, wait, first frame)
        self.regiven = 0

    def close(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self.output.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def memory(self, key):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith(key + ":"):
                    return int(line.split()[1]) / 1024.0
        return float("nan")

    def check_times(self):
        end = time.monotonic() + 5.0
        while not any(l.startswith("presented ") for l in self.log.lines[-50:]):
            if time.monotonic() > end:
                raise RuntimeError(f"{self.name}: its input log has no times (\"taken\", "
                                   "\"presented\"): a build from before they were logged")
            time.sleep(0.05)
            self.log.poll()

    def frames_since(self, mark):
        return sum(line.startswith("presented ") for line in self.log.lines[mark:])

    def frames(self, count):
        mark = len(self.log.lines)
        self.log.wait(lambda: self.frames_since(mark) >= count, self.process, self.timeout,
                      f"{count} frames")

    def settle(self, stack):
        self.log.wait(lambda: self.log.settled(stack), self.process, self.timeout,
                      f'"{stack}" taking clicks')

    def click(self, button, stack, target, kind=None):
        """Clicks a button of stack's top screen, waits until target takes
        clicks, and keeps the change's times under kind."""
        (x, y), screen, widget = BUTTONS[button] if button in BUTTONS else button
        for attempt in range(10):
            self.settle(stack)
            # A screen that says it takes clicks may still slide its panels
            # in (up to 450 ms): a player waits for them. Then points, and
            # clicks: the map finds its place under the pointer in its frames.
            self.frames(SETTLE_FRAMES)
            self.pointer.move(x, y)
            self.frames(3)
            mark = len(self.log.lines)
            self.pointer.click(x, y)
            # A click that a screen still arriving does not take changes
            # nothing: it is given again. One that a widget took is waited for
            # (a screen may first play its leaving).
            def untaken():
                took = [l for l in self.log.lines[mark:] if l.startswith("mouse left-")]
                return len(took) >= 2 and all(l.endswith(" widget=none") for l in took)
            self.log.wait(lambda: self.log.stack() != stack or
                          (self.frames_since(mark) >= 100 and untaken()),
                          self.process, self.timeout, f"an answer to the click on {widget}")
            # The pointer rests off every button; not before, as the map asks
            # where the pointer is when it takes the press.
            self.pointer.move(1010, 755)
            if self.log.stack() != stack:
                break
            self.regiven += 1
        self.settle(target)
        # "top ... ready" comes at the end of the frame, before it is shown.
        self.log.wait(lambda: self.log.lines[-1].startswith("presented "), self.process,
                      self.timeout, "a frame presented")
        lines = self.log.lines[mark:]
        took = [l for l in lines if l.startswith(("mouse left-down ", "mouse left-up "))]
        if not any(l.endswith(f" screen={screen} widget={widget}") for l in took):
            raise RuntimeError(f"{kind or button}: the click at {x},{y} was taken as "
                               f"{took}, not by {screen}'s {widget}")
        if kind:
            result = measure(lines, target.split()[-1])
            if result is None:
                raise RuntimeError(f"{self.name}: its input log has no times (\"taken\", "
                                   "\"presented\"): a build from before they were logged")
            self.changes.append((kind,) + result)

    def round(self, first):
        menu, on_map = "GS_Main", "GS_Main GS_Map"
        self.click("menu.play", menu, on_map, "first map after start" if first else "menu -> map")
        for place in PLACES:
            scene = on_map + " GS_Scene"
            # The map takes the press itself, naming no widget.
            at = (PLACE_AT[place], "GS_Map", "none")
            self.click(at, on_map, scene, "map -> scene")
            self.click("scene.shop", scene, scene + " GS_SceneShop", "scene -> shop")
            self.click("shop.back", scene + " GS_SceneShop", scene, "shop -> scene")
            level = scene + " GS_GameNonogram"
            self.click("scene.level", scene, level, "scene -> level")
            self.click("level.menu", level, level + " GS_MiniMenu")
            self.click("levelmenu.leave", level + " GS_MiniMenu", level + " GS_QueryMainMenu")
            self.click("query.yes", level + " GS_QueryMainMenu", scene, "level -> scene")
            self.click("scene.map", scene, on_map, "scene -> map")
        self.click("map.menu", on_map, menu, "map -> menu")
        self.click("menu.trophies", menu, menu + " GS_Trophy", "menu -> trophies")
        self.click("trophies.close", menu + " GS_Trophy", menu, "trophies -> menu")


def start_xvfb():
    """An X server of the game's size, and a connection to it. Xvfb picks a
    free display; one that another server took at the same moment is tried
    again."""
    for _ in range(5):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        display = ":" + os.read(read_end, 64).decode().strip()
        os.close(read_end)
        try:
            return xvfb, display, Pointer(display)
        except RuntimeError:
            xvfb.terminate()
            xvfb.wait()
    raise RuntimeError("no X server could be started")


def load():
    return os.getloadavg()[0]


def build_parser(description):
    """The options naming this build and the baseline (bench/idle_cpu.py
    takes them too)."""
    parser = argparse.ArgumentParser(description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/rel", help="the build folder")
    parser.add_argument("--game", help="the game program (default: BUILD/bin/quillmarch)")
    parser.add_argument("--data", help="the game's data (default: BUILD/gamedata)")
    parser.add_argument("--sgdtool", help="the pack tool, to write the player file "
                        "(default: BUILD/bin/sgdtool)")
    parser.add_argument("--baseline", help="another build of the game, run in turns with this one")
    parser.add_argument("--baseline-data", help="the baseline's data (default: the game's)")
    return parser


def builds_of(args):
    """{"this": (program, data), and "baseline" when given}, and the pack tool."""
    builds = {"this": (args.game or os.path.join(args.build, "bin", "quillmarch"),
                       args.data or os.path.join(args.build, "gamedata"))}
    if args.baseline:
        builds["baseline"] = (args.baseline, args.baseline_data or builds["this"][1])
    return builds, args.sgdtool or os.path.join(args.build, "bin", "sgdtool")


def main():
    parser = build_parser(__doc__)
    parser.add_argument("--runs", type=int, default=2, help="starts of each build")
    parser.add_argument("--rounds", type=int, default=2, help="rounds of the places in each start")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="seconds a screen may take to take clicks")
    parser.add_argument("--logs", help="a folder to keep each run's input log in")
    parser.add_argument("--keep", help="a folder to copy a failed run's input log, output and "
                        "screen into")
    args = parser.parse_args()
    builds, sgdtool = builds_of(args)

    xvfb, display, pointer = start_xvfb()
    results = {name: [] for name in builds}
    memory = {name: [] for name in builds}
    loads = []
    try:
        for run in range(args.runs):
            for name, (program, data) in builds.items():
                before = load()
                game = Run(name, program, data, sgdtool, display, pointer, args.timeout)
                try:
                    game.settle("GS_Main")
                    game.check_times()
                    time.sleep(1.0)
                    menu_rss = game.memory("VmRSS")
                    for r in range(args.rounds):
                        game.round(r == 0)
                    peak = game.memory("VmHWM")
                    if args.logs:
                        os.makedirs(args.logs, exist_ok=True)
                        shutil.copy(game.log.path, os.path.join(args.logs, f"run{run + 1}-{name}.log"))
                except Exception:
                    if args.keep:
                        pointer.shot(os.path.join(game.home, "screen.png"))
                        shutil.copytree(game.home, args.keep, dirs_exist_ok=True)
                        print(f"the failed run's input log, output and screen are in {args.keep}",
                              file=sys.stderr)
                    raise
                finally:
                    game.close()
                after = load()
                loads += [before, after]
                results[name] += game.changes
                memory[name].append((menu_rss, peak))
                waits = sorted(w for kind, w, _ in game.changes if kind == "map -> scene")
                print(f"run {run + 1} {name:8s} load {before:5.1f}-{after:5.1f}  "
                      f"main menu RSS {menu_rss:6.1f} MB  peak after {args.rounds} rounds "
                      f"{peak:6.1f} MB  map -> scene waits {[round(w) for w in waits]}", flush=True)
    finally:
        pointer.close()
        xvfb.terminate()
        xvfb.wait()

    print(f"\nload average during the runs: {min(loads):.1f} to {max(loads):.1f} "
          f"(median {statistics.median(loads):.1f}) on {os.cpu_count()} cores")
    kinds = []
    for name in builds:
        for kind, _, _ in results[name]:
            if kind not in kinds:
                kinds.append(kind)
    header = f"{'screen change':22s} {'build':8s} {'median':>7s} {'worst':>7s} " \
             f"{'>100 ms':>7s} {'n':>3s}   {'first frame: median':>19s} {'worst':>7s}"
    print(header)
    for kind in kinds:
        for name in builds:
            rows = [(w, s) for k, w, s in results[name] if k == kind]
            if not rows:
                continue
            waits = [w for w, _ in rows]
            shown = [s for _, s in rows]
            print(f"{kind:22s} {name:8s} {statistics.median(waits):7.1f} {max(waits):7.1f} "
                  f"{sum(w > OVER_MS for w in waits):7d} {len(waits):3d}   "
                  f"{statistics.median(shown):19.1f} {max(shown):7.1f}")
    print()
    for name in builds:
        rss = [m for m, _ in memory[name]]
        peaks = [p for _, p in memory[name]]
        print(f"{name:8s} main menu RSS median {statistics.median(rss):6.1f} MB; "
              f"peak (VmHWM) after {args.rounds} rounds: median {statistics.median(peaks):6.1f} MB, "
              f"highest {max(peaks):6.1f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
