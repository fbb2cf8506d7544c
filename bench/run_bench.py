"""Benchmarks of the game: start-up and peak memory against a minimal Qt
Widgets window, idle CPU, and the cost of play (turn and frame move, with
the area repainted and the big heap blocks asked for). Reports figures and
whether each target is met; it does not pass or fail.

Usage: run_bench.py --game PATH --minimal PATH --play PATH --harness DIR
                    [--results FILE.md] [--runs N] [--idle SECONDS]
                    [--play-iterations N]

Start-up and idle run under Xvfb + openbox (tests/e2e/xharness.py); play
runs bench-play on Qt's offscreen platform.
"""

import argparse
import datetime
import json
import os
import platform
import signal
import statistics
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True

# Client point watched for the first frame: the banner's yellow in the game,
# the plain window background in the minimal one.
PROBE = (7, 370)
STARTUP_RATIO_TARGET = 1.15
MEMORY_RATIO_TARGET = 1.10
TURN_ALLOWED = "the framed block (frame place, 210x211) and the turn counter Te (288,362,121,45)"
MOVE_ALLOWED = "the old and the new frame place (210x211 each)"


# --------------------------------------------------------------------------
# Watching the screen from outside

def root_pixel(x, px, py):
    """(r, g, b) of one screen pixel: a GetImage (ZPixmap) of the root window,
    which holds what every window shows there."""
    reply = x.request(73, 2, struct.pack("<IhhHHI", x.root, px, py, 1, 1, 0xFFFFFFFF))
    b, g, r = reply[32], reply[33], reply[34]
    return r, g, b


class Run:
    """One start of a program: time to its first frame and its peak memory."""

    def __init__(self, xs, argv, point, expected, timeout=30.0):
        self.xs, self.point = xs, point
        before = root_pixel(xs.x, *point)
        if before == expected:
            raise RuntimeError("the probe pixel already shows %r before the start" % (expected,))
        start = time.perf_counter()
        self.proc = subprocess.Popen(argv, env=xs.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = start + timeout
        while root_pixel(xs.x, *point) != expected:
            if self.proc.poll() is not None:
                raise RuntimeError("%s ended (%s) before painting" % (argv[0], self.proc.returncode))
            if time.perf_counter() > deadline:
                self.stop()
                raise RuntimeError("%s painted nothing in %.0f s" % (argv[0], timeout))
            time.sleep(0.0002)
        self.first_frame = time.perf_counter() - start
        self.background = before

    def resident(self):
        """Resident KiB of the program's mappings by kind (/proc/<pid>/smaps)."""
        kinds = dict.fromkeys(("heap and anonymous", "font files", "Qt libraries", "other libraries",
                               "other files"), 0)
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
                        kind = "other files"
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
        while root_pixel(self.xs.x, *self.point) != self.background and time.monotonic() < deadline:
            time.sleep(0.005)
        return usage.ru_maxrss


def calibrate(xs, argv):
    """Where the program's window opens and the colour of the probe pixel
    once it has settled."""
    proc = subprocess.Popen(argv, env=xs.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        deadline = time.monotonic() + 30
        win = None
        while win is None:
            if time.monotonic() > deadline or proc.poll() is not None:
                raise RuntimeError("%s showed no window" % argv[0])
            for w in xs.toplevels():
                try:
                    if w.pid == proc.pid and w.is_viewable():
                        win = w
                except Exception:
                    continue
            time.sleep(0.02)
        time.sleep(2.0)
        geo = win.geometry()
        point = (geo.x + PROBE[0], geo.y + PROBE[1])
        return geo, point, root_pixel(xs.x, *point)
    finally:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(10)
        time.sleep(0.3)


# --------------------------------------------------------------------------
# Idle CPU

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


def idle_cpu(xs, argv, point, expected, seconds):
    run = Run(xs, argv, point, expected)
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
    return "%s, %d CPUs (%s), Python %s" % (platform.platform(), os.cpu_count() or 0, model or "?",
                                            platform.python_version())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--game", required=True)
    ap.add_argument("--minimal", required=True)
    ap.add_argument("--play", required=True)
    ap.add_argument("--harness", required=True)
    ap.add_argument("--results")
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--idle", type=float, default=10.0)
    ap.add_argument("--play-iterations", type=int, default=500)
    args = ap.parse_args()
    sys.path.insert(0, args.harness)
    from xharness import XSession  # noqa: E402

    programs = {"game": [args.game], "minimal": [args.minimal]}
    startup = {"game": [], "minimal": []}
    memory = {"game": [], "minimal": []}
    resident = {"game": [], "minimal": []}
    idle = {}
    with XSession() as xs:
        probes = {}
        for name, argv in programs.items():
            geo, point, colour = calibrate(xs, argv)
            probes[name] = (point, colour)
            print("%-8s window %dx%d at (%d,%d); probe pixel %s" % (name, geo.width, geo.height, geo.x, geo.y,
                                                                     "#%02x%02x%02x" % colour))
        # One unmeasured start each warms the file cache; then they alternate.
        for name in programs:
            Run(xs, programs[name], *probes[name]).stop()
        for i in range(args.runs):
            for name in (("game", "minimal") if i % 2 == 0 else ("minimal", "game")):
                run = Run(xs, programs[name], *probes[name])
                time.sleep(0.5)  # what it takes right after the first frame counts too
                resident[name].append(run.resident())
                memory[name].append(run.stop())
                startup[name].append(run.first_frame)
            sys.stdout.write("\rstart-up runs: %d/%d" % (i + 1, args.runs))
            sys.stdout.flush()
        print()
        for name in programs:
            print("idle: %s for %.0f s..." % (name, args.idle))
            idle[name] = idle_cpu(xs, programs[name], *probes[name], args.idle)

    print("play: bench-play, %d iterations each..." % args.play_iterations)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    r = subprocess.run([args.play, "--iterations", str(args.play_iterations)], env=env,
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit("bench-play failed:\n" + r.stderr)
    play = json.loads(r.stdout)

    su = {k: statistics.median(v) * 1000.0 for k, v in startup.items()}
    mem = {k: statistics.median(v) / 1024.0 for k, v in memory.items()}
    su_ratio = su["game"] / su["minimal"]
    mem_ratio = mem["game"] / mem["minimal"]
    turn, move = play["turn"], play["move"]
    rows = [
        ("Figure", "Game", "Minimal window", "Target", "Result"),
        ("Start-up to first frame, median of %d (ms)" % args.runs, "%.1f" % su["game"], "%.1f" % su["minimal"],
         "", ""),
        ("Start-up ratio", "%.3f" % su_ratio, "", "<= %.2f" % STARTUP_RATIO_TARGET,
         met(su_ratio <= STARTUP_RATIO_TARGET)),
        ("Peak memory (ru_maxrss), median (MiB)", "%.1f" % mem["game"], "%.1f" % mem["minimal"], "", ""),
        ("Peak memory ratio", "%.3f" % mem_ratio, "", "<= %.2f" % MEMORY_RATIO_TARGET,
         met(mem_ratio <= MEMORY_RATIO_TARGET)),
        ("Idle CPU over %.0f s (clock ticks)" % args.idle, "%d" % idle["game"]["ticks"],
         "%d" % idle["minimal"]["ticks"], "0", met(idle["game"]["ticks"] == 0)),
        ("Idle on-CPU time (ms, schedstat)", "%.3f" % idle["game"]["sched_ms"],
         "%.3f" % idle["minimal"]["sched_ms"], "", ""),
        ("Idle context switches", "%d" % idle["game"]["switches"], "%d" % idle["minimal"]["switches"], "", ""),
        ("Turn: key release to repaint done, median (us)", "%.1f" % turn["median_us"], "", "", ""),
        ("Turn: p90 (us)", "%.1f" % turn["p90_us"], "", "", ""),
        ("Turn: repainted area (px)", "%d" % turn["repainted_area"], "", "<= %d allowed" % turn["allowed_area"], ""),
        ("Turn: repainted outside the allowed area (px)", "%d" % turn["excess_area"], "", "0",
         met(turn["excess_area"] == 0 and not turn["recorder_overflow"])),
        ("Frame move: key release to repaint done, median (us)", "%.1f" % move["median_us"], "", "", ""),
        ("Frame move: p90 (us)", "%.1f" % move["p90_us"], "", "", ""),
        ("Frame move: repainted area (px)", "%d" % move["repainted_area"], "",
         "<= %d allowed" % move["allowed_area"], ""),
        ("Frame move: repainted outside the allowed area (px)", "%d" % move["excess_area"], "", "0",
         met(move["excess_area"] == 0 and not move["recorder_overflow"])),
        ("Heap blocks >= 4 KiB per turn (any kind)", "%.2f" % (turn["big_allocs"] / turn["iterations"]), "",
         "0", met(turn["big_allocs"] == 0)),
        ("Heap blocks >= 4 KiB per frame move (any kind)", "%.2f" % (move["big_allocs"] / move["iterations"]),
         "", "0", met(move["big_allocs"] == 0)),
        ("Picture blocks (QImage/QPixmap/QIcon/reader) in play", "%d of %d sorted"
         % (turn["picture_blocks"] + move["picture_blocks"], turn["sorted_blocks"] + move["sorted_blocks"]),
         "", "0", met(play["alloc_counter"] and turn["picture_blocks"] + move["picture_blocks"] == 0)),
    ]
    text = table(rows)
    print()
    print(text)

    kinds = list(resident["game"][0])
    rss = {n: {k: statistics.median(r[k] for r in resident[n]) / 1024.0 for k in kinds} for n in resident}
    mem_rows = [("Resident 0.5 s after the first frame (MiB, median)", "Game", "Minimal window", "Difference")]
    for k in kinds:
        mem_rows.append((k, "%.1f" % rss["game"][k], "%.1f" % rss["minimal"][k],
                         "%+.1f" % (rss["game"][k] - rss["minimal"][k])))
    mem_rows.append(("total", "%.1f" % sum(rss["game"].values()), "%.1f" % sum(rss["minimal"].values()),
                     "%+.1f" % (sum(rss["game"].values()) - sum(rss["minimal"].values()))))
    mem_text = table(mem_rows)
    print()
    print(mem_text)

    phases = play.get("startup_phases")
    phase_text = ""
    if phases:
        phase_rows = [("Start-up inside the game's code (offscreen, bench-play)", "ms", "resident after (MiB)")]
        for p in phases:
            phase_rows.append((p["name"], "%.1f" % p["ms"], "%.1f" % (p["rss_kib"] / 1024.0)))
        pm = play.get("picture_memory")
        if pm:
            phase_rows.append(("pictures held by %d picture components + 6 glyphs (as loaded / as shown)"
                               % pm["pictures"], "", "%.1f / %.1f" % (pm["original_kib"] / 1024.0,
                                                                       pm["display_kib"] / 1024.0)))
        phase_text = table(phase_rows)
        print()
        print(phase_text)

    def sources(part):
        src = part["big_alloc_sources"]
        return ", ".join("%s x%d" % (k, v) for k, v in sorted(src.items())) or "none"

    details = [
        "Turn: stage %d, frame position %d, %d cells change per turn (keypad 6 and 4 in turn)."
        % (play["turn_stage"], play["turn_position"], play["turn_changed_cells"]),
        "Turn repainted: %s; components painted: %s." % (rects_text(turn["repainted_rects"]),
                                                         ", ".join(turn["painted_components"])),
        "Turn halves apart (median, heap blocks >= 4 KiB each): counter caption alone %s; cells alone %s; "
        "cells with their block invalidated as one rectangle %s." % tuple(
            "%.1f us, %.2f blocks" % (turn[k]["median_us"], turn[k]["big_allocs_per_iteration"])
            for k in ("label_only", "cells_only", "cells_as_one_rect")),
        "Frame move repainted: %s; components painted: %s." % (rects_text(move["repainted_rects"]),
                                                               ", ".join(move["painted_components"])),
        "Big blocks of a turn by nearest Qt caller (sampled iterations): %s." % sources(turn),
        "Big blocks of a frame move: %s." % sources(move),
    ]
    if not play["alloc_counter"]:
        details.append("The allocation counter was not available in this build (sanitizer?).")
    print()
    print("\n".join(details))

    if args.results:
        with open(args.results, "w", encoding="utf-8") as f:
            f.write(RESULTS_TEMPLATE.format(
                date=datetime.date.today().isoformat(), machine=machine_text(), runs=args.runs,
                idle=args.idle, iterations=args.play_iterations, table=text,
                breakdown=mem_text + ("\n\n" + phase_text if phase_text else ""),
                details="\n".join("- " + d for d in details), turn_allowed=TURN_ALLOWED,
                move_allowed=MOVE_ALLOWED, probe="(%d, %d)" % PROBE))
        print("\nwrote %s" % args.results)
    return 0


RESULTS_TEMPLATE = """# Benchmark results

Latest run: {date}, on {machine}. Produced by `bench/run_bench.py`; rerun with
the `bench-run` build target. These are measurements, not tests: a target
that is not met is reported as such.

{table}

{details}

Where the start-up time and memory go:

{breakdown}

## How the figures are measured

- **Start-up** is the wall time from the `exec` of the program to its first
  painted frame, seen from outside: under Xvfb + openbox (the end-to-end
  harness `tests/e2e/xharness.py`), the benchmark polls one screen pixel of
  the window, client point {probe}, with X `GetImage` on the root window
  until it shows the colour the window settles to (the banner's yellow in
  the game, the window background in the yardstick). The yardstick,
  `bench-minimal-window`, is a plain Qt Widgets window of the same client
  size and place with one label. The two programs start alternately, {runs}
  times each after one unmeasured start each; the figures are medians.
- **Peak memory** is `ru_maxrss` from `wait4` of each of those runs, ended
  0.5 s after the first frame.
- **Idle CPU** is utime + stime of all threads (`/proc/<pid>/stat`) over
  {idle:.0f} s with the window open and no input, starting 1 s after the first
  frame; schedstat gives the finer on-CPU time and the context switches.
- **Play** runs `bench-play` on Qt's offscreen platform: the real window
  (`Application->CreateForm(Form1)`), real keypad key events sent to the
  window with `QTest` while `BitBtn5` has the focus, the press unmeasured and
  the release timed until the event loop has no more painting to do
  ({iterations} iterations after 20 unmeasured ones; every tenth keeps the
  call stacks of its big heap blocks and is not timed). An event filter on
  every component records the paint events' regions in window coordinates.
  A turn may repaint {turn_allowed}; a frame move {move_allowed}.
- **Heap blocks** are counted by replacing `malloc`, `calloc`, `realloc`
  and the aligned allocators in the benchmark binary (Qt's libraries bind to
  them): every block of 4 KiB or more asked for between the key release and
  the end of the repaint. A block counts as a picture's when a function of
  `QImage`, `QPixmap`, their platform backing, `QIcon` or `QImageReader` is on
  its call stack (creating, copying, converting, scaling or decoding a
  picture); the others are named by their nearest exported Qt caller.
"""


if __name__ == "__main__":
    sys.exit(main())
