"""Benchmarks of the game against floors built beside it: start-up (exec to
the first painted frame), peak memory and threads against a window of one
colour, a window of the game's texts without pictures and a window showing
the game's first frame as one picture, all started alternately in one run;
a turn on screen (key release to repainted pixels, and CPU per turn) against
the one-colour window repainting one square; idle CPU; and the cost of play
in-process (bench-play). Reports figures and whether each target is met; it
does not pass or fail. How each figure is taken: bench/README.md.

Usage: run_bench.py --game PATH --floor-colour PATH --floor-texts PATH
                    --floor-image PATH --play PATH --harness DIR
                    [--results FILE.md] [--runs N] [--turns N] [--idle SECONDS]
                    [--play-iterations N]

Start-up, turns and idle run under Xvfb + openbox (tests/e2e/xharness.py
starts them); the screen is read with python3-xlib.
"""

import argparse
import datetime
import json
import os
import platform
import signal
import statistics
import subprocess
import sys
import time

from Xlib import X

sys.dont_write_bytecode = True

# Client point watched for the first frame: the banner's yellow in the game,
# whatever each floor settles to there.
PROBE = (7, 370)
# Client point watched during turns: the middle of board cell 20, where the
# frame at keypad position 1 turns the piece of stage 1 away and back; the
# one-colour floor repaints its square there.
TURN_PROBE = (40, 314)

NAMES = ("game", "colour", "texts", "image")
LABELS = {"game": "Game", "colour": "One colour", "texts": "Texts, no pictures",
          "image": "First frame as one picture"}

TARGET_VS_TEXTS = 1.05      # time and peak memory against the texts floor
IDEAL_TIME_VS_COLOUR = 1.15
IDEAL_MEMORY_VS_COLOUR = 1.10
MEMORY_CEILING_MIB = 27.0
TURN_CPU_US = 60.0          # in-process CPU of one turn
TURN_SCREEN_RATIO = 1.5     # key release to pixels against one repainted square


# --------------------------------------------------------------------------
# The screen, from outside

class Screen:
    """The session's screen and keyboard as the benchmark watches and drives
    them, over the harness's own X connection: pixels of the root window
    (which holds what every window shows) and XTEST keys."""

    def __init__(self, xs):
        self.xs = xs
        self.root = xs.x.screen().root

    def pixel(self, x, y):
        # One pixel straight from the reply, cheap enough to poll.
        data = self.root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return data[2], data[1], data[0]

    def keycode(self, name):
        return self.xs.keycode(name)

    def key(self, code, down):
        # Returns once the server has processed the event.
        (self.xs.key_down if down else self.xs.key_up)(code)


def threads_of(pid):
    try:
        return len(os.listdir("/proc/%d/task" % pid))
    except OSError:
        return 0


class Run:
    """One start of a program: time to its first frame, threads then, and
    (once stopped) its peak memory."""

    def __init__(self, xs, screen, argv, point, expected, timeout=30.0):
        self.screen, self.point = screen, point
        before = screen.pixel(*point)
        if before == expected:
            raise RuntimeError("the probe pixel already shows %r before the start" % (expected,))
        start = time.perf_counter()
        self.proc = subprocess.Popen(argv, env=xs.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = start + timeout
        while screen.pixel(*point) != expected:
            if self.proc.poll() is not None:
                raise RuntimeError("%s ended (%s) before painting" % (argv[0], self.proc.returncode))
            if time.perf_counter() > deadline:
                self.stop()
                raise RuntimeError("%s painted nothing in %.0f s" % (argv[0], timeout))
        self.first_frame = time.perf_counter() - start
        self.threads_first = threads_of(self.proc.pid)
        self.background = before

    def resident(self):
        """Resident KiB of the program's mappings by kind (/proc/<pid>/smaps)."""
        kinds = dict.fromkeys(("heap and anonymous", "font files", "Qt libraries", "other libraries",
                               "the program and other files"), 0)
        kind = None
        with open("/proc/%d/smaps" % self.proc.pid) as f:
            for line in f:
                head = line.split()
                if not head:
                    continue
                if "-" in head[0] and not head[0].endswith(":"):  # a mapping's header
                    path = head[5] if len(head) > 5 else ""
                    if not path or path.startswith("["):
                        kind = "heap and anonymous"
                    elif path.endswith((".ttf", ".otf", ".ttc", ".pfb", ".pcf.gz")) or "/fonts/" in path:
                        kind = "font files"
                    elif "/libQt6" in path:
                        kind = "Qt libraries"
                    elif ".so" in path:
                        kind = "other libraries"
                    else:
                        kind = "the program and other files"
                elif head[0] == "Rss:" and kind:
                    kinds[kind] += int(head[1])
        return kinds

    def stop(self):
        """End the program; returns its peak resident memory in KiB."""
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        _pid, status, usage = os.wait4(self.proc.pid, 0)
        self.proc.returncode = os.waitstatus_to_exitcode(status)
        # The next start must find the probe pixel back to the background.
        deadline = time.monotonic() + 10
        while self.screen.pixel(*self.point) != self.background and time.monotonic() < deadline:
            time.sleep(0.005)
        return usage.ru_maxrss


def find_window(xs, proc, timeout=30.0):
    deadline = time.monotonic() + timeout
    while True:
        if time.monotonic() > deadline or proc.poll() is not None:
            raise RuntimeError("%s showed no window" % proc.args[0])
        for w in xs.toplevels():
            try:
                if w.pid == proc.pid and w.is_viewable():
                    return w
            except Exception:
                continue
        time.sleep(0.02)


def calibrate(xs, screen, argv):
    """Where the program's window opens and the colour of the probe pixel
    once it has settled."""
    proc = subprocess.Popen(argv, env=xs.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        win = find_window(xs, proc)
        time.sleep(2.0)
        geo = win.geometry()
        point = (geo.x + PROBE[0], geo.y + PROBE[1])
        return geo, point, screen.pixel(*point)
    finally:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(10)
        time.sleep(0.3)


# --------------------------------------------------------------------------
# CPU

def cpu_of(pid):
    """(utime + stime in clock ticks, on-CPU nanoseconds, context switches),
    all threads of the process together."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    ns = switches = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                ns += int(f.read().split()[0])
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        switches += int(line.split()[1])
        except OSError:
            continue
    return ticks, ns, switches


def idle_cpu(xs, screen, argv, point, expected, seconds):
    run = Run(xs, screen, argv, point, expected)
    try:
        time.sleep(1.0)  # let start-up work (font caches, the first expose) end
        t0, ns0, sw0 = cpu_of(run.proc.pid)
        time.sleep(seconds)
        t1, ns1, sw1 = cpu_of(run.proc.pid)
    finally:
        run.stop()
    hz = os.sysconf("SC_CLK_TCK")
    return {"ticks": t1 - t0, "ms": (t1 - t0) * 1000.0 / hz, "sched_ms": (ns1 - ns0) / 1e6,
            "switches": sw1 - sw0, "seconds": seconds}


# --------------------------------------------------------------------------
# Turns on screen

def turns_on_screen(xs, screen, argv, turns, is_game):
    """Keypad 6 and 4 in turn: the time from each key release to the turn's
    pixels on screen, and the program's CPU (all threads) per turn."""
    proc = subprocess.Popen(argv, env=xs.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        win = find_window(xs, proc)
        xs.wait_focus(win, settle=0.3)
        geo = win.geometry()
        point = (geo.x + TURN_PROBE[0], geo.y + TURN_PROBE[1])
        pad = {d: screen.keycode("KP_%d" % d) for d in (2, 4, 6)}
        if is_game:  # the frame down twice, onto the block of stage 1's piece
            for _ in range(2):
                screen.key(pad[2], True)
                screen.key(pad[2], False)
                time.sleep(0.2)
        time.sleep(0.5)
        times = []
        cpu_ns = 0
        for i in range(turns):
            code = pad[6] if i % 2 == 0 else pad[4]
            screen.key(code, True)
            time.sleep(0.02)  # the press is handled (it changes nothing on screen)
            before = screen.pixel(*point)
            ns0 = cpu_of(proc.pid)[1]
            t0 = time.perf_counter()
            screen.key(code, False)
            deadline = t0 + 5.0
            while screen.pixel(*point) == before:
                if time.perf_counter() > deadline:
                    raise RuntimeError("%s: a turn changed nothing at %r" % (argv[0], TURN_PROBE))
            times.append(time.perf_counter() - t0)
            time.sleep(0.02)  # the rest of the repaint, counted in the CPU
            cpu_ns += cpu_of(proc.pid)[1] - ns0
        return {"median_ms": statistics.median(times) * 1000.0,
                "p90_ms": sorted(times)[int(0.9 * (len(times) - 1))] * 1000.0,
                "cpu_us": cpu_ns / 1000.0 / turns}
    finally:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(10)
        time.sleep(0.3)


# --------------------------------------------------------------------------
# Report

def met(ok):
    return "met" if ok else "NOT MET"


def table(rows):
    widths = [max(len(str(r[i])) for r in rows) for i in range(len(rows[0]))]
    lines = []
    for n, r in enumerate(rows):
        lines.append("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")
        if n == 0:
            lines.append("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    return "\n".join(lines)


def rects_text(rects):
    return " + ".join("(%d,%d,%dx%d)" % tuple(r) for r in rects) or "none"


def machine_text():
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    cpus = len(os.sched_getaffinity(0))
    return "%s, %d CPUs usable of %d (%s), Python %s" % (platform.platform(), cpus, os.cpu_count() or 0,
                                                        model or "?", platform.python_version())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--floor-colour", required=True)
    ap.add_argument("--floor-texts", required=True)
    ap.add_argument("--floor-image", required=True)
    ap.add_argument("--play", required=True)
    ap.add_argument("--harness", required=True)
    ap.add_argument("--results")
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--turns", type=int, default=60)
    ap.add_argument("--idle", type=float, default=10.0)
    ap.add_argument("--play-iterations", type=int, default=500)
    args = ap.parse_args()
    sys.path.insert(0, args.harness)
    from xharness import XSession  # noqa: E402

    programs = {"game": [args.game], "colour": [args.floor_colour], "texts": [args.floor_texts],
                "image": [args.floor_image]}
    startup = {n: [] for n in NAMES}
    memory = {n: [] for n in NAMES}
    threads = {n: [] for n in NAMES}
    threads_later = {n: [] for n in NAMES}
    resident = {n: [] for n in NAMES}
    with XSession() as xs:
        screen = Screen(xs)
        xs.set_numlock(True)
        probes = {}
        for name in NAMES:
            geo, point, colour = calibrate(xs, screen, programs[name])
            probes[name] = (point, colour)
            print("%-7s window %dx%d at (%d,%d); probe pixel %s" % (name, geo.width, geo.height, geo.x, geo.y,
                                                                    "#%02x%02x%02x" % colour))
        # One unmeasured start each warms the file cache; then they take
        # turns, each round in another order.
        for name in NAMES:
            Run(xs, screen, programs[name], *probes[name]).stop()
        for i in range(args.runs):
            order = NAMES[i % 4:] + NAMES[:i % 4]
            for name in (order if i % 2 == 0 else tuple(reversed(order))):
                run = Run(xs, screen, programs[name], *probes[name])
                time.sleep(0.5)  # what it takes right after the first frame counts too
                threads_later[name].append(threads_of(run.proc.pid))
                resident[name].append(run.resident())
                memory[name].append(run.stop())
                startup[name].append(run.first_frame)
                threads[name].append(run.threads_first)
            sys.stdout.write("\rstart-up rounds: %d/%d" % (i + 1, args.runs))
            sys.stdout.flush()
        print()
        print("turns on screen: %d each, game and one-colour square alternately..." % args.turns)
        screen_turns = {"game": [], "colour": []}
        for _ in range(2):
            for name in ("game", "colour"):
                screen_turns[name].append(turns_on_screen(xs, screen, programs[name], args.turns // 2,
                                                          name == "game"))
        print("idle: game for %.0f s..." % args.idle)
        idle = idle_cpu(xs, screen, programs["game"], *probes["game"], args.idle)

    print("play: bench-play, %d iterations each..." % args.play_iterations)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    r = subprocess.run([args.play, "--iterations", str(args.play_iterations)], env=env,
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit("bench-play failed:\n" + r.stderr)
    play = json.loads(r.stdout)

    su = {n: statistics.median(v) * 1000.0 for n, v in startup.items()}
    mem = {n: statistics.median(v) / 1024.0 for n, v in memory.items()}
    thr = {n: statistics.median(v) for n, v in threads.items()}
    thr_later = {n: statistics.median(v) for n, v in threads_later.items()}
    st = {n: {k: statistics.median(t[k] for t in v) for k in ("median_ms", "cpu_us")}
          for n, v in screen_turns.items()}
    turn, move = play["turn"], play["move"]

    def ratio(a, b):
        return a / b if b else float("inf")

    rows = [("Start-up figure (median of %d, alternating)" % args.runs,) + tuple(LABELS[n] for n in NAMES),
            ("exec to first frame (ms)",) + tuple("%.1f" % su[n] for n in NAMES),
            ("peak memory, ru_maxrss (MiB)",) + tuple("%.1f" % mem[n] for n in NAMES),
            ("threads at the first frame",) + tuple("%g" % thr[n] for n in NAMES),
            ("threads 0.5 s after it",) + tuple("%g" % thr_later[n] for n in NAMES)]
    startup_text = table(rows)

    vs = [("Game against each floor",) + tuple(LABELS[n] for n in NAMES[1:])]
    vs.append(("time ratio",) + tuple("%.2f" % ratio(su["game"], su[n]) for n in NAMES[1:]))
    vs.append(("peak memory ratio",) + tuple("%.2f" % ratio(mem["game"], mem[n]) for n in NAMES[1:]))
    vs.append(("threads ratio",) + tuple("%.2f" % ratio(thr["game"], thr[n]) for n in NAMES[1:]))
    ratios_text = table(vs)

    screen_ratio = ratio(st["game"]["median_ms"], st["colour"]["median_ms"])
    targets = [
        ("Target", "Figure", "Result"),
        ("time <= %.2fx the texts window" % TARGET_VS_TEXTS, "%.3fx" % ratio(su["game"], su["texts"]),
         met(su["game"] <= TARGET_VS_TEXTS * su["texts"])),
        ("peak memory <= %.2fx the texts window" % TARGET_VS_TEXTS, "%.3fx" % ratio(mem["game"], mem["texts"]),
         met(mem["game"] <= TARGET_VS_TEXTS * mem["texts"])),
        ("threads at the first frame = the texts window's", "%g vs %g" % (thr["game"], thr["texts"]),
         met(thr["game"] == thr["texts"])),
        ("ideal: time <= %.2fx one colour" % IDEAL_TIME_VS_COLOUR, "%.3fx" % ratio(su["game"], su["colour"]),
         met(su["game"] <= IDEAL_TIME_VS_COLOUR * su["colour"])),
        ("ideal: peak memory <= %.2fx one colour" % IDEAL_MEMORY_VS_COLOUR,
         "%.3fx" % ratio(mem["game"], mem["colour"]), met(mem["game"] <= IDEAL_MEMORY_VS_COLOUR * mem["colour"])),
        ("peak memory < %.0f MiB" % MEMORY_CEILING_MIB, "%.1f MiB" % mem["game"],
         met(mem["game"] < MEMORY_CEILING_MIB)),
        ("turn, in-process CPU <= %.0f us (median)" % TURN_CPU_US, "%.1f us" % turn["cpu_median_us"],
         met(turn["cpu_median_us"] <= TURN_CPU_US)),
        ("turn, key release to pixels <= %.1fx one repainted square" % TURN_SCREEN_RATIO,
         "%.2f vs %.2f ms: %.3fx" % (st["game"]["median_ms"], st["colour"]["median_ms"], screen_ratio),
         met(screen_ratio <= TURN_SCREEN_RATIO)),
        ("idle CPU over %.0f s: 0 ticks" % args.idle, "%d ticks" % idle["ticks"], met(idle["ticks"] == 0)),
    ]
    targets_text = table(targets)

    play_rows = [
        ("Play figure", "Turn", "Frame move"),
        ("on screen (Xvfb): key release to pixels, median (ms)", "%.2f" % st["game"]["median_ms"], ""),
        ("on screen (Xvfb): one-colour square, median (ms)", "%.2f" % st["colour"]["median_ms"], ""),
        ("on screen (Xvfb): CPU per key press and release, all threads (us)", "%.0f" % st["game"]["cpu_us"],
         ""),
        ("on screen (Xvfb): one-colour square, CPU per press and release (us)", "%.0f" % st["colour"]["cpu_us"],
         ""),
        ("in-process (offscreen): key release to repaint done, median (us)", "%.1f" % turn["median_us"],
         "%.1f" % move["median_us"]),
        ("in-process (offscreen): p90 (us)", "%.1f" % turn["p90_us"], "%.1f" % move["p90_us"]),
        ("in-process (offscreen): CPU, all threads, median (us)", "%.1f" % turn["cpu_median_us"],
         "%.1f" % move["cpu_median_us"]),
        ("repainted area (px)", "%d of %d allowed" % (turn["repainted_area"], turn["allowed_area"]),
         "%d of %d allowed" % (move["repainted_area"], move["allowed_area"])),
        ("repainted outside the allowed area (px)", "%d" % turn["excess_area"], "%d" % move["excess_area"]),
        ("heap blocks >= 4 KiB per iteration", "%.2f" % (turn["big_allocs"] / turn["iterations"]),
         "%.2f" % (move["big_allocs"] / move["iterations"])),
        ("picture blocks (QImage/QPixmap/QIcon/reader)", "%d" % turn["picture_blocks"],
         "%d" % move["picture_blocks"]),
        ("threads after play", "%d" % play["threads_after_play"], ""),
    ]
    play_text = table(play_rows)

    kinds = list(resident["game"][0])
    rss = {n: {k: statistics.median(r[k] for r in resident[n]) / 1024.0 for k in kinds} for n in NAMES}
    mem_rows = [("Resident 0.5 s after the first frame (MiB, median)",) + tuple(LABELS[n] for n in NAMES)]
    for k in kinds:
        mem_rows.append((k,) + tuple("%.1f" % rss[n][k] for n in NAMES))
    mem_rows.append(("total",) + tuple("%.1f" % sum(rss[n].values()) for n in NAMES))
    mem_text = table(mem_rows)

    phases = play.get("startup_phases", [])
    phase_rows = [("Start-up inside the game's code (offscreen, bench-play)", "ms", "resident after (MiB)",
                   "threads after")]
    for p in phases:
        phase_rows.append((p["name"], "%.1f" % p["ms"], "%.1f" % (p["rss_kib"] / 1024.0), "%d" % p["threads"]))
    phase_text = table(phase_rows)

    def sources(part):
        src = part["big_alloc_sources"]
        return ", ".join("%s x%d" % (k, v) for k, v in sorted(src.items())) or "none"

    details = [
        "Turn in-process: stage %d, frame position %d, %d cells change per turn (keypad 6 and 4 in turn)."
        % (play["turn_stage"], play["turn_position"], play["turn_changed_cells"]),
        "Turn repainted: %s; components painted: %s." % (rects_text(turn["repainted_rects"]),
                                                         ", ".join(turn["painted_components"])),
        "Turn halves apart (median, heap blocks >= 4 KiB each): counter caption alone %s; cells alone %s."
        % tuple("%.1f us, %.2f blocks" % (turn[k]["median_us"], turn[k]["big_allocs_per_iteration"])
                for k in ("label_only", "cells_only")),
        "Frame move repainted: %s; components painted: %s." % (rects_text(move["repainted_rects"]),
                                                               ", ".join(move["painted_components"])),
        "Big blocks of a turn by nearest Qt caller (sampled iterations): %s." % sources(turn),
        "Big blocks of a frame move: %s." % sources(move),
    ]
    if not play["alloc_counter"]:
        details.append("The allocation counter was not available in this build (sanitizer?).")
    details_text = "\n".join("- " + d for d in details)

    report = "\n\n".join([startup_text, ratios_text, targets_text, play_text, details_text, mem_text,
                          phase_text])
    print()
    print(report)
    if args.results:
        with open(args.results, "w", encoding="utf-8") as f:
            f.write("# Benchmark results\n\n%s, on %s; %d start-up rounds, %d turns on screen, %d play "
                    "iterations. Produced by `bench/run_bench.py` (`make bench`); how each figure is "
                    "taken: bench/README.md in the source tree. Figures, not tests.\n\n%s\n"
                    % (datetime.datetime.now().isoformat(timespec="seconds"), machine_text(), args.runs,
                       args.turns, args.play_iterations, report))
        print("\nwrote %s" % args.results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
