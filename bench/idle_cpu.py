#!/usr/bin/env python3
"""The processor time the game takes while the player looks at a screen,
for this build and another one, taking turns in one run.

Each run starts the real game in a window on an X display of this script's
own (Xvfb, as bench/screen_changes.py does, with the same player whose
every place is open), waits until the main menu takes clicks and has shown
some frames, and then measures for a while: the processor time of the game
and of the X server (which receives each presented picture), over the wall
time, and how many frames the game presented meanwhile (its input log's
"presented" lines). Then it clicks to the map and into a place's scene,
which moves all the time, and measures there the same way.

    bench/idle_cpu.py --build build/rel
        [--baseline OTHER/bin/quillmarch --baseline-data OTHER/gamedata]
        [--runs 5] [--seconds 5]

The runs alternate between the builds (this one first, then the baseline,
and so on), so that a change of the machine's load falls on both. At the end,
per build and screen: the median share of one processor (100 % is one whole
core) of the game and of the X server, the median frames a second, and the
ratio of this build's game median to the baseline's.
"""
import os
import statistics
import sys
import time

from screen_changes import PLACE_AT, SETTLE_FRAMES, Run, build_parser, builds_of, load, start_xvfb

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """The user and system time the process has used, in seconds."""
    with open(f"/proc/{pid}/stat") as stat:
        # The command name may hold spaces: the fields count from its ")".
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def measure(game, xvfb_pid, seconds):
    """The game's and the X server's shares of one processor, in per cent,
    and the game's frames a second, over the next `seconds`."""
    game.frames(SETTLE_FRAMES)
    game.log.poll()
    mark = len(game.log.lines)
    start = time.monotonic()
    game_before, x_before = cpu_seconds(game.process.pid), cpu_seconds(xvfb_pid)
    time.sleep(seconds)
    game_after, x_after = cpu_seconds(game.process.pid), cpu_seconds(xvfb_pid)
    wall = time.monotonic() - start
    game.log.poll()
    return (100.0 * (game_after - game_before) / wall, 100.0 * (x_after - x_before) / wall,
            game.frames_since(mark) / wall)


def main():
    parser = build_parser(__doc__)
    parser.add_argument("--runs", type=int, default=5, help="starts of each build")
    parser.add_argument("--seconds", type=float, default=5.0, help="the time measured on each screen")
    parser.add_argument("--place", default="japan", choices=sorted(PLACE_AT),
                        help="the place whose scene is measured")
    parser.add_argument("--timeout", type=float, default=120.0,
                        help="seconds a screen may take to take clicks")
    args = parser.parse_args()
    builds, sgdtool = builds_of(args)

    xvfb, display, pointer = start_xvfb()
    screens = ("main menu", "scene")
    results = {(name, screen): [] for name in builds for screen in screens}
    loads = []
    try:
        for run in range(args.runs):
            for name, (program, data) in builds.items():
                before = load()
                game = Run(name, program, data, sgdtool, display, pointer, args.timeout)
                try:
                    game.settle("GS_Main")
                    menu = measure(game, xvfb.pid, args.seconds)
                    on_map = "GS_Main GS_Map"
                    game.click("menu.play", "GS_Main", on_map)
                    game.click((PLACE_AT[args.place], "GS_Map", "none"), on_map,
                               on_map + " GS_Scene")
                    scene = measure(game, xvfb.pid, args.seconds)
                finally:
                    game.close()
                after = load()
                loads += [before, after]
                results[(name, "main menu")].append(menu)
                results[(name, "scene")].append(scene)
                print(f"run {run + 1} {name:8s} load {before:5.1f}-{after:5.1f}  "
                      f"main menu: game {menu[0]:5.1f} %, X {menu[1]:5.1f} %, {menu[2]:5.1f} frames/s;"
                      f"  scene: game {scene[0]:5.1f} %, X {scene[1]:5.1f} %, "
                      f"{scene[2]:5.1f} frames/s", flush=True)
    finally:
        pointer.close()
        xvfb.terminate()
        xvfb.wait()

    print(f"\nload average during the runs: {min(loads):.1f} to {max(loads):.1f} "
          f"(median {statistics.median(loads):.1f}) on {os.cpu_count()} cores; "
          f"{args.runs} runs of each build, {args.seconds:g} s on each screen")
    print(f"{'screen':10s} {'build':8s} {'game %':>7s} {'X %':>6s} {'frames/s':>8s} "
          f"{'game: this / baseline':>22s}")
    for screen in screens:
        medians = {}
        for name in builds:
            rows = results[(name, screen)]
            medians[name] = [statistics.median(r[i] for r in rows) for i in range(3)]
        for name in builds:
            game_cpu, x_cpu, fps = medians[name]
            ratio = ""
            if name == "this" and "baseline" in medians and medians["baseline"][0] > 0:
                ratio = f"{game_cpu / medians['baseline'][0]:22.3f}"
            print(f"{screen:10s} {name:8s} {game_cpu:7.1f} {x_cpu:6.1f} {fps:8.1f} {ratio}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
