"""Benchmarks of the game against floors built beside it: start-up (exec to
the first painted frame), peak memory and threads against a window of one
colour, a window of the game's texts without pictures and a window showing
the game's first frame as one picture, all started alternately in one run;
a turn on screen (key release to repainted pixels, and CPU per turn) against
the one-colour window repainting one square and the texts window changing
its turn counter; idle CPU; instruction counts under callgrind where
valgrind is installed (to the first frame, and per turn); and the cost of
play in-process (bench-play). Times are compared only as ratios within one
run; instruction counts hold from machine to machine. Reports figures and
whether each target is met; it does not pass or fail. How each figure is
taken: bench/README.md.

Usage: run_bench.py --game PATH --floor-colour PATH --floor-texts PATH
                    --floor-image PATH --play PATH --harness DIR
                    [--results FILE.md] [--runs N] [--turns N] [--idle SECONDS]
                    [--play-iterations N] [--counted-turns N]
                    [--web-site DIR --web-floor DIR [--web-rounds N]]

Start-up, turns and idle run under Xvfb + openbox (tools/xharness
starts them); the screen is read with python3-xlib.
"""

import argparse
import datetime
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X

sys.dont_write_bytecode = True

# Client point watched for the first frame: the banner's yellow in the game,
# whatever each floor settles to there.
PROBE = (7, 370)
# Client point watched during the game's turns: the middle of board cell 20,
# where the frame at keypad position 1 turns the piece of stage 1 away and
# back; the one-colour floor repaints its square there. The texts floor's
# point is found where its turn counter changes.
TURN_PROBE = (40, 314)
TURN_COUNTER = (288, 362, 121, 45)  # where the texts floor's counter changes

NAMES = ("game", "colour", "texts", "image")
LABELS = {"game": "Game", "colour": "One colour", "texts": "Texts, no pictures",
          "image": "First frame as one picture"}
TURNING = ("game", "colour", "texts")  # the programs that answer keypad 4 and 6

TIME_VS_TEXTS = 1.00         # start-up time and instructions against the texts floor
MEMORY_VS_TEXTS = 1.05       # peak memory against the texts floor
THREADS = 3                  # at the first frame
TURN_INSTRUCTIONS_VS_SQUARE = 2.0
TURN_SCREEN_VS_TEXTS = 1.3   # key release to pixels against the texts window's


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


def start(xs, argv):
    return subprocess.Popen(argv, env=xs.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def end(proc):
    """End a program started by start(); returns its rusage."""
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    _pid, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return usage


def wait_pixel(screen, point, expected, proc, timeout, what):
    deadline = time.perf_counter() + timeout
    while screen.pixel(*point) != expected:
        if proc.poll() is not None:
            raise RuntimeError("%s ended (%s) before %s" % (what, proc.returncode, "painting"))
        if time.perf_counter() > deadline:
            end(proc)
            raise RuntimeError("%s painted nothing in %.0f s" % (what, timeout))


class Run:
    """One start of a program: time to its first frame, threads then, and
    (once stopped) its peak memory."""

    def __init__(self, xs, screen, argv, point, expected, timeout=30.0):
        self.screen, self.point = screen, point
        before = screen.pixel(*point)
        if before == expected:
            raise RuntimeError("the probe pixel already shows %r before the start" % (expected,))
        start_time = time.perf_counter()
        self.proc = start(xs, argv)
        wait_pixel(screen, point, expected, self.proc, timeout, argv[0])
        self.first_frame = time.perf_counter() - start_time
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
        usage = end(self.proc)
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
    proc = start(xs, argv)
    try:
        win = find_window(xs, proc)
        time.sleep(2.0)
        geo = win.geometry()
        point = (geo.x + PROBE[0], geo.y + PROBE[1])
        return geo, point, screen.pixel(*point)
    finally:
        end(proc)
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

class Turning:
    """A program's window ready for keypad turns: the game with its frame
    moved onto the block of stage 1's piece (keypad 2 twice), the floors as
    they open; and the screen point that changes with every turn. `slow`:
    the program runs under valgrind."""

    def __init__(self, xs, screen, proc, name, slow=False):
        timeout = 300.0 if slow else 30.0
        self.slow = slow
        self.screen, self.proc = screen, proc
        win = find_window(xs, proc, timeout)
        xs.wait_focus(win, timeout=timeout, settle=0.3)
        self.pad = {d: screen.keycode("KP_%d" % d) for d in (2, 4, 6)}
        if name == "game":
            for _ in range(2):
                self.tap(2)
                time.sleep(2.0 if slow else 0.2)
        time.sleep(2.0 if slow else 0.5)
        geo = win.geometry()
        if name == "texts":
            self.point = self.changing_point(xs, win, geo)
        else:
            self.point = (geo.x + TURN_PROBE[0], geo.y + TURN_PROBE[1])
        self.count = 0

    def tap(self, digit):
        self.screen.key(self.pad[digit], True)
        self.screen.key(self.pad[digit], False)

    def changing_point(self, xs, win, geo):
        """A pixel of the counter that two turns in a row change (there and back)."""
        x0, y0, w, h = TURN_COUNTER
        before = xs.screenshot(win, TURN_COUNTER)
        self.tap(6)
        time.sleep(2.0 if self.slow else 0.5)
        after = xs.screenshot(win, TURN_COUNTER)
        self.tap(4)
        time.sleep(2.0 if self.slow else 0.5)
        back = xs.screenshot(win, TURN_COUNTER)
        for y in range(h):
            for x in range(w):
                if before.pixel(x, y) != after.pixel(x, y) and back.pixel(x, y) == before.pixel(x, y):
                    return geo.x + x0 + x, geo.y + y0 + y
        raise RuntimeError("the texts window's counter did not change with a turn")

    def turn(self, timeout=60.0):
        """One turn (6, then 4 the next time): the press, then the release
        timed to the changed pixel. Returns (seconds, on-CPU ns of press and release)."""
        code = self.pad[6] if self.count % 2 == 0 else self.pad[4]
        self.count += 1
        ns0 = cpu_of(self.proc.pid)[1]
        self.screen.key(code, True)
        time.sleep(0.02)  # the press is handled (it changes nothing on screen)
        before = self.screen.pixel(*self.point)
        t0 = time.perf_counter()
        self.screen.key(code, False)
        deadline = t0 + timeout
        while self.screen.pixel(*self.point) == before:
            if time.perf_counter() > deadline:
                raise RuntimeError("%s: a turn changed nothing at %r" % (self.proc.args[0], self.point))
        elapsed = time.perf_counter() - t0
        time.sleep(0.02)  # the rest of the repaint, counted in the CPU
        return elapsed, cpu_of(self.proc.pid)[1] - ns0


def turns_on_screen(xs, screen, argv, name, turns):
    """Keypad 6 and 4 in turn: the time from each key release to the turn's
    pixels on screen, and the program's CPU (all threads) per turn."""
    proc = start(xs, argv)
    try:
        turning = Turning(xs, screen, proc, name)
        results = [turning.turn(timeout=5.0) for _ in range(turns)]
    finally:
        end(proc)
        time.sleep(0.3)
    times = [t for t, _ in results]
    return {"median_ms": statistics.median(times) * 1000.0,
            "p90_ms": sorted(times)[int(0.9 * (len(times) - 1))] * 1000.0,
            "cpu_us": sum(ns for _, ns in results) / 1000.0 / turns}


# --------------------------------------------------------------------------
# Instructions, under callgrind

class Callgrind:
    """Programs started under valgrind's callgrind; what each executed, all
    threads, from its exec until it was ended."""

    def __init__(self, folder):
        self.folder = folder
        self.n = 0

    @staticmethod
    def available():
        return shutil.which("valgrind") is not None

    def start(self, xs, argv):
        self.n += 1
        out = os.path.join(self.folder, "callgrind.%d.out" % self.n)
        proc = start(xs, ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + argv)
        proc.callgrind_out = out
        return proc

    @staticmethod
    def total(proc):
        """End the program (callgrind writes its counts as it ends) and read them."""
        end(proc)
        with open(proc.callgrind_out) as f:
            for line in f:
                if line.startswith(("summary:", "totals:")):
                    return int(line.split()[1])
        raise RuntimeError("no instruction count in %s" % proc.callgrind_out)


def callgrind_parts(folder):
    """{part: instructions} of the dumps a program asked for by name."""
    parts = {}
    for name in os.listdir(folder):
        desc = total = None
        with open(os.path.join(folder, name)) as f:
            for line in f:
                if line.startswith("desc: Trigger: Client Request: "):
                    desc = line.rsplit(": ", 1)[1].strip()
                elif line.startswith(("summary:", "totals:")):
                    total = int(line.split()[1])
        if desc and total is not None:
            parts[desc] = total
    return parts


def instructions_to_first_frame(xs, screen, counter, argv, point, expected):
    """Instructions from the exec to the first frame, and 0.5 s of what follows."""
    proc = counter.start(xs, argv)
    wait_pixel(screen, point, expected, proc, 300.0, argv[0])
    time.sleep(0.5)
    total = counter.total(proc)
    deadline = time.monotonic() + 10
    while screen.pixel(*point) == expected and time.monotonic() < deadline:
        time.sleep(0.01)
    return total


def counted_start(xs, screen, counter, argv, name, turns):
    """Instructions of one start under callgrind with `turns` turns."""
    proc = counter.start(xs, argv)
    try:
        turning = Turning(xs, screen, proc, name, slow=True)
        for _ in range(turns):
            turning.turn()
        time.sleep(0.5)
    except BaseException:
        end(proc)
        raise
    total = counter.total(proc)
    time.sleep(0.3)
    return total


def instructions_per_turn(xs, screen, counter, argv, name, turns, attempts=3):
    """(instructions with `turns` turns - the same start without them) / turns.
    A start whose keys went astray (the window not yet taking them) is made again."""
    totals = []
    for n in (0, turns):
        for attempt in range(attempts):
            try:
                totals.append(counted_start(xs, screen, counter, argv, name, n))
                break
            except RuntimeError as e:
                print("instructions: %s (attempt %d of %d)" % (e, attempt + 1, attempts))
                if attempt + 1 == attempts:
                    raise
    return (totals[1] - totals[0]) / turns


# --------------------------------------------------------------------------
# Measuring

def measure_startup(xs, screen, programs, probes, runs):
    """The four programs started in turn, `runs` rounds after one
    unmeasured start each (which warms the file cache), each round in
    another order: per program, lists of each round's figures."""
    keys = ("startup", "memory", "threads", "threads_later", "resident")
    out = {k: {n: [] for n in NAMES} for k in keys}
    for name in NAMES:
        Run(xs, screen, programs[name], *probes[name]).stop()
    for i in range(runs):
        order = NAMES[i % 4:] + NAMES[:i % 4]
        for name in (order if i % 2 == 0 else tuple(reversed(order))):
            run = Run(xs, screen, programs[name], *probes[name])
            time.sleep(0.5)  # what it takes right after the first frame counts too
            out["threads_later"][name].append(threads_of(run.proc.pid))
            out["resident"][name].append(run.resident())
            out["memory"][name].append(run.stop())
            out["startup"][name].append(run.first_frame)
            out["threads"][name].append(run.threads_first)
        sys.stdout.write("\rstart-up rounds: %d/%d" % (i + 1, runs))
        sys.stdout.flush()
    print()
    return out


def measure_instructions(xs, screen, programs, probes, turns):
    """Instructions to the first frame of every program, and per turn of
    those that turn; None without valgrind."""
    if not Callgrind.available():
        print("instructions: no valgrind, left out")
        return None
    with tempfile.TemporaryDirectory(prefix="bench-callgrind-") as folder:
        counter = Callgrind(folder)
        print("instructions: callgrind to the first frame of each program...")
        first = {n: instructions_to_first_frame(xs, screen, counter, programs[n], *probes[n]) for n in NAMES}
        print("instructions: callgrind, %d turns each..." % turns)
        per_turn = {n: instructions_per_turn(xs, screen, counter, programs[n], n, turns) for n in TURNING}
    return {"first_frame": first, "turn": per_turn}


def run_play(play, iterations, counted):
    """bench-play's figures; with `counted`, also its instructions per turn
    and per frame move under callgrind."""
    print("play: bench-play, %d iterations each..." % iterations)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    r = subprocess.run([play, "--iterations", str(iterations)], env=env, capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit("bench-play failed:\n" + r.stderr)
    out = json.loads(r.stdout)
    if counted and Callgrind.available():
        print("play: bench-play under callgrind, %d iterations each..." % counted)
        with tempfile.TemporaryDirectory(prefix="bench-play-callgrind-") as folder:
            base = os.path.join(folder, "callgrind.out")
            r = subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                                "--callgrind-out-file=" + base, play, "--iterations", str(counted),
                                "--instructions"], env=env, capture_output=True, text=True)
            if r.returncode != 0:
                raise SystemExit("bench-play under callgrind failed:\n" + r.stderr)
            parts = callgrind_parts(folder)
        out["instructions"] = {"turn": parts["turns"] / counted, "move": parts["moves"] / counted}
    return out


def measure(args):
    programs = {"game": [args.game], "colour": [args.floor_colour], "texts": [args.floor_texts],
                "image": [args.floor_image]}
    sys.path.insert(0, args.harness)
    from xharness import XSession  # noqa: E402
    raw = {"args": args}
    with XSession() as xs:
        screen = Screen(xs)
        xs.set_numlock(True)
        probes = {}
        for name in NAMES:
            geo, point, colour = calibrate(xs, screen, programs[name])
            probes[name] = (point, colour)
            print("%-7s window %dx%d at (%d,%d); probe pixel %s" % (name, geo.width, geo.height, geo.x, geo.y,
                                                                    "#%02x%02x%02x" % colour))
        raw["startup"] = measure_startup(xs, screen, programs, probes, args.runs)
        print("turns on screen: %d each, alternately..." % args.turns)
        raw["screen_turns"] = {n: [] for n in TURNING}
        for _ in range(2):
            for name in TURNING:
                raw["screen_turns"][name].append(turns_on_screen(xs, screen, programs[name], name,
                                                                 args.turns // 2))
        print("idle: game for %.0f s..." % args.idle)
        raw["idle"] = idle_cpu(xs, screen, programs["game"], *probes["game"], args.idle)
        raw["instructions"] = measure_instructions(xs, screen, programs, probes, args.counted_turns)
    raw["play"] = run_play(args.play, args.play_iterations, args.counted_turns)
    return raw


# --------------------------------------------------------------------------
# Statistics

def ratio(a, b):
    return a / b if b else float("inf")


def summarise(raw):
    """Medians of the rounds and the figures the targets are read from."""
    s = raw["startup"]
    fig = {
        "startup_ms": {n: statistics.median(v) * 1000.0 for n, v in s["startup"].items()},
        "memory_mib": {n: statistics.median(v) / 1024.0 for n, v in s["memory"].items()},
        "threads": {n: statistics.median(v) for n, v in s["threads"].items()},
        "threads_later": {n: statistics.median(v) for n, v in s["threads_later"].items()},
        "screen_turn": {n: {k: statistics.median(t[k] for t in v) for k in ("median_ms", "cpu_us")}
                        for n, v in raw["screen_turns"].items()},
    }
    kinds = list(s["resident"]["game"][0])
    fig["resident_mib"] = {n: {k: statistics.median(r[k] for r in s["resident"][n]) / 1024.0 for k in kinds}
                           for n in NAMES}
    return fig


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


def mega(n):
    return "%.2f M" % (n / 1e6)


def kilo(n):
    return "%.1f K" % (n / 1e3)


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


def startup_text(fig, runs):
    su, mem, thr, later = fig["startup_ms"], fig["memory_mib"], fig["threads"], fig["threads_later"]
    rows = [("Start-up figure (median of %d, alternating)" % runs,) + tuple(LABELS[n] for n in NAMES),
            ("exec to first frame (ms)",) + tuple("%.1f" % su[n] for n in NAMES),
            ("peak memory, ru_maxrss (MiB)",) + tuple("%.1f" % mem[n] for n in NAMES),
            ("threads at the first frame",) + tuple("%g" % thr[n] for n in NAMES),
            ("threads 0.5 s after it",) + tuple("%g" % later[n] for n in NAMES)]
    return table(rows)


def ratios_text(fig, counts):
    su, mem = fig["startup_ms"], fig["memory_mib"]
    rows = [("Game against each floor, this run",) + tuple(LABELS[n] for n in NAMES[1:]),
            ("start-up time ratio",) + tuple("%.3f" % ratio(su["game"], su[n]) for n in NAMES[1:]),
            ("peak memory ratio",) + tuple("%.3f" % ratio(mem["game"], mem[n]) for n in NAMES[1:])]
    if counts:
        first = counts["first_frame"]
        rows.append(("instructions to the first frame, ratio",)
                    + tuple("%.3f" % ratio(first["game"], first[n]) for n in NAMES[1:]))
    return table(rows)


def instructions_text(counts, play):
    if not counts:
        return "Instructions: valgrind is not installed; none counted."
    first, turn = counts["first_frame"], counts["turn"]
    rows = [("Instructions (callgrind, all threads)",) + tuple(LABELS[n] for n in NAMES),
            ("exec to the first frame and 0.5 s after",) + tuple(mega(first[n]) for n in NAMES),
            ("per turn on screen (key press and release)",)
            + tuple(kilo(turn[n]) if n in turn else "" for n in NAMES)]
    inside = play.get("instructions")
    if inside:
        rows.append(("per turn in-process (offscreen, release to repaint done)", kilo(inside["turn"]),
                     "", "", ""))
        rows.append(("per frame move in-process", kilo(inside["move"]), "", "", ""))
    return table(rows)


def targets_text(fig, counts, idle, seconds):
    su, mem, thr = fig["startup_ms"], fig["memory_mib"], fig["threads"]
    st = fig["screen_turn"]
    screen_ratio = ratio(st["game"]["median_ms"], st["texts"]["median_ms"])
    rows = [
        ("Target", "Figure", "Result"),
        ("threads at the first frame = %d" % THREADS, "%g" % thr["game"], met(thr["game"] == THREADS)),
        ("threads 0.5 s after it = %d" % THREADS, "%g" % fig["threads_later"]["game"],
         met(fig["threads_later"]["game"] == THREADS)),
        ("start-up time <= %.2fx the texts window" % TIME_VS_TEXTS, "%.3fx" % ratio(su["game"], su["texts"]),
         met(su["game"] <= TIME_VS_TEXTS * su["texts"])),
        ("peak memory <= %.2fx the texts window" % MEMORY_VS_TEXTS, "%.3fx" % ratio(mem["game"], mem["texts"]),
         met(mem["game"] <= MEMORY_VS_TEXTS * mem["texts"])),
    ]
    if counts:
        first, turn = counts["first_frame"], counts["turn"]
        rows.append(("instructions to the first frame <= %.2fx the texts window's" % TIME_VS_TEXTS,
                     "%.3fx" % ratio(first["game"], first["texts"]),
                     met(first["game"] <= TIME_VS_TEXTS * first["texts"])))
        rows.append(("instructions per turn <= %.1fx the one-square window's" % TURN_INSTRUCTIONS_VS_SQUARE,
                     "%s vs %s: %.2fx" % (kilo(turn["game"]), kilo(turn["colour"]),
                                          ratio(turn["game"], turn["colour"])),
                     met(turn["game"] <= TURN_INSTRUCTIONS_VS_SQUARE * turn["colour"])))
    rows += [
        ("turn, key release to pixels <= %.1fx the texts window's" % TURN_SCREEN_VS_TEXTS,
         "%.2f vs %.2f ms: %.3fx" % (st["game"]["median_ms"], st["texts"]["median_ms"], screen_ratio),
         met(screen_ratio <= TURN_SCREEN_VS_TEXTS)),
        ("idle CPU over %.0f s: 0 ticks" % seconds, "%d ticks" % idle["ticks"], met(idle["ticks"] == 0)),
    ]
    return table(rows)


def play_text(fig, play):
    st = fig["screen_turn"]
    turn, move = play["turn"], play["move"]
    rows = [
        ("Play figure", "Turn", "Frame move"),
        ("on screen (Xvfb): key release to pixels, median (ms)", "%.2f" % st["game"]["median_ms"], ""),
        ("on screen (Xvfb): texts window's counter, median (ms)", "%.2f" % st["texts"]["median_ms"], ""),
        ("on screen (Xvfb): one-colour square, median (ms)", "%.2f" % st["colour"]["median_ms"], ""),
        ("on screen (Xvfb): CPU per key press and release, all threads (us)", "%.0f" % st["game"]["cpu_us"], ""),
        ("on screen (Xvfb): texts window's counter, CPU per press and release (us)",
         "%.0f" % st["texts"]["cpu_us"], ""),
        ("on screen (Xvfb): one-colour square, CPU per press and release (us)", "%.0f" % st["colour"]["cpu_us"],
         ""),
        ("in-process (offscreen): key release to repaint done, median (us; this machine only)",
         "%.1f" % turn["median_us"], "%.1f" % move["median_us"]),
        ("repainted area (px)", "%d of %d allowed" % (turn["repainted_area"], turn["allowed_area"]),
         "%d of %d allowed" % (move["repainted_area"], move["allowed_area"])),
        ("repainted outside the allowed area (px)", "%d" % turn["excess_area"], "%d" % move["excess_area"]),
        ("heap blocks >= 4 KiB per iteration", "%.2f" % (turn["big_allocs"] / turn["iterations"]),
         "%.2f" % (move["big_allocs"] / move["iterations"])),
        ("picture blocks (QImage/QPixmap/QIcon/reader)", "%d" % turn["picture_blocks"],
         "%d" % move["picture_blocks"]),
        ("threads after play", "%d" % play["threads_after_play"], ""),
    ]
    return table(rows)


def details_text(play):
    turn, move = play["turn"], play["move"]

    def sources(part):
        src = part["big_alloc_sources"]
        return ", ".join("%s x%d" % (k, v) for k, v in sorted(src.items())) or "none"

    details = [
        "Turn in-process: stage %d, frame position %d, %d cells change per turn (keypad 6 and 4 in turn)."
        % (play["turn_stage"], play["turn_position"], play["turn_changed_cells"]),
        "Turn repainted: %s; components painted: %s." % (rects_text(turn["repainted_rects"]),
                                                         ", ".join(turn["painted_components"])),
        "Frame move repainted: %s; components painted: %s." % (rects_text(move["repainted_rects"]),
                                                               ", ".join(move["painted_components"])),
        "Big blocks of a turn by nearest Qt caller (sampled iterations): %s." % sources(turn),
        "Big blocks of a frame move: %s." % sources(move),
    ]
    if not play["alloc_counter"]:
        details.append("The allocation counter was not available in this build (sanitizer?).")
    return "\n".join("- " + d for d in details)


def memory_text(fig):
    rss = fig["resident_mib"]
    kinds = list(rss["game"])
    rows = [("Resident 0.5 s after the first frame (MiB, median)",) + tuple(LABELS[n] for n in NAMES)]
    for k in kinds:
        rows.append((k,) + tuple("%.1f" % rss[n][k] for n in NAMES))
    rows.append(("total",) + tuple("%.1f" % sum(rss[n].values()) for n in NAMES))
    return table(rows)


def phases_text(play):
    rows = [("Start-up inside the game's code (offscreen, bench-play)", "ms", "resident after (MiB)",
             "threads after")]
    for p in play.get("startup_phases", []):
        rows.append((p["name"], "%.1f" % p["ms"], "%.1f" % (p["rss_kib"] / 1024.0), "%d" % p["threads"]))
    return table(rows)


def report(raw, fig):
    args, play, counts = raw["args"], raw["play"], raw["instructions"]
    return "\n\n".join([startup_text(fig, args.runs), ratios_text(fig, counts), instructions_text(counts, play),
                        targets_text(fig, counts, raw["idle"], args.idle), play_text(fig, play),
                        details_text(play), memory_text(fig), phases_text(play)])


def write_results(path, args, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# Benchmark results\n\n%s, on %s; %d start-up rounds, %d turns on screen, %d play "
                "iterations, %d counted turns. Produced by `bench/run_bench.py` (`make bench`); how each "
                "figure is taken: bench/README.md in the source tree. Figures, not tests; times compare "
                "only within this run.\n\n%s\n"
                % (datetime.datetime.now().isoformat(timespec="seconds"), machine_text(), args.runs,
                   args.turns, args.play_iterations, args.counted_turns, text))
    print("\nwrote %s" % path)


def parse_args():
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
    ap.add_argument("--counted-turns", type=int, default=20)
    # The browser build's part (web_bench.py): its site (make bench builds
    # it and names it here), the floor page, the rounds.
    ap.add_argument("--web-site", default=os.environ.get("PATAMOKO_WEB_SITE"))
    ap.add_argument("--web-floor")
    ap.add_argument("--web-rounds", type=int, default=10)
    return ap.parse_args()


def main():
    args = parse_args()
    raw = measure(args)
    text = report(raw, summarise(raw))
    if args.web_site and args.web_floor:
        import web_bench

        text += "\n\n" + web_bench.report(
            web_bench.measure(args.web_site, args.web_floor, args.web_rounds), args.web_site)
    print()
    print(text)
    if args.results:
        write_results(args.results, args, text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
