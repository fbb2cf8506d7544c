"""The Windows part of the benchmarks: the first frame of the shipped
patamoko.exe under Wine on Xvfb against a bare Win32 program that blits the
game's first frame as one bitmap (bench-bare.exe), the two started in turn
in one session, after one unmeasured start each, the order alternating
from round to round; start-up is the wall time from the exec of the Wine
loader to the probe pixel's settled colour (as bench/run_bench.py takes it
on Linux, whose probe and screen reading this uses), peak memory ru_maxrss
of each run. Reported as the ratio of the medians: times compare only
within one run. Figures, not tests.

Usage: run_bench_windows.py --game FOLDER/patamoko.exe --bare PATH --wine-run PATH
                            --harness DIR [--results FILE.md] [--runs N]
"""

import argparse
import datetime
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))  # run_bench

FIRST_FRAME_VS_BARE = 1.5  # the target for the game's first frame
NAMES = ("game", "bare")
LABELS = {"game": "patamoko.exe", "bare": "Bare Win32 program, one bitmap"}


def main():
    ap = argparse.ArgumentParser()
    for flag in ("--game", "--bare", "--wine-run", "--harness"):
        ap.add_argument(flag, required=True)
    ap.add_argument("--results")
    ap.add_argument("--runs", type=int, default=10)
    args = ap.parse_args()
    sys.path.insert(0, args.harness)
    from xharness import XSession
    from run_bench import Run, Screen, calibrate, machine_text, table

    private = ["env", "PATAMOKO_WINE_PRIVATE=1", args.wine_run]
    programs = {"game": private + [args.game], "bare": private + [args.bare]}
    figures = {k: {n: [] for n in NAMES} for k in ("startup", "memory")}
    with XSession() as xs:
        screen = Screen(xs)
        wine_env = dict(xs.env, PATAMOKO_WINE_PRIVATE="1")
        try:
            # The session's prefix made, and its server and services up, as
            # a Windows that runs: nothing of that is timed.
            subprocess.run([args.wine_run, "cmd", "/c", "exit", "0"], env=wine_env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=120, check=True)
            probes = {n: calibrate(xs, screen, argv)[1:] for n, argv in programs.items()}
            for name in NAMES:
                Run(xs, screen, programs[name], *probes[name]).stop()
            for i in range(args.runs):
                for name in (NAMES if i % 2 == 0 else tuple(reversed(NAMES))):
                    run = Run(xs, screen, programs[name], *probes[name])
                    time.sleep(0.3)
                    figures["memory"][name].append(run.stop())
                    figures["startup"][name].append(run.first_frame)
                sys.stdout.write("\rstart-up rounds: %d/%d" % (i + 1, args.runs))
                sys.stdout.flush()
            print()
        finally:
            subprocess.run([args.wine_run, "--stop"], env=wine_env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    median = {n: statistics.median(figures["startup"][n]) for n in NAMES}
    memory = {n: statistics.median(figures["memory"][n]) / 1024.0 for n in NAMES}
    ratio = median["game"] / median["bare"]
    rows = [("Windows, under Wine on Xvfb",) + tuple(LABELS[n] for n in NAMES)]
    rows.append(("first frame, median (ms)",) + tuple("%.0f" % (1000 * median[n]) for n in NAMES))
    rows.append(("first frame, fastest .. slowest (ms)",)
                + tuple("%.0f .. %.0f" % (1000 * min(figures["startup"][n]), 1000 * max(figures["startup"][n]))
                        for n in NAMES))
    rows.append(("peak memory, median (MiB)",) + tuple("%.1f" % memory[n] for n in NAMES))
    text = table(rows) + "\n\n" + table([
        ("Target", "Figure", "Met"),
        ("first frame at most %.1fx the bare program's" % FIRST_FRAME_VS_BARE, "%.2fx" % ratio,
         "yes" if ratio <= FIRST_FRAME_VS_BARE else "NO"),
    ])
    print(text)
    if args.results:
        with open(args.results, "w", encoding="utf-8") as f:
            f.write("# Windows benchmark results\n\n%s, on %s; %d start-up rounds. Produced by "
                    "`bench/windows/run_bench_windows.py` (`make bench-windows`); how the figures are taken: "
                    "bench/README.md. Figures, not tests; times compare only within this run.\n\n%s\n"
                    % (datetime.datetime.now().isoformat(timespec="seconds"), machine_text(), args.runs, text))
        print("\nwrote %s" % args.results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
