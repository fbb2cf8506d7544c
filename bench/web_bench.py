"""The browser build against its floor, in headless Chromium (make bench's
web part, called from run_bench.py): the time from navigation to the first
complete frame, and the page's renderer memory, of the game's site and of
a page that draws one 580x409 picture on a canvas. Each load is a new
browser on a fresh profile (nothing cached), the two pages in turn, the
order changing every round; the figures are medians and their ratio.

Usage: web_bench.py --site DIR --floor DIR [--rounds N] (or from run_bench.py)
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))

from webharness import Browser, Page, serve  # noqa: E402

FIRST_FRAME_VS_FLOOR = 1.5
MEMORY_VS_FLOOR = 1.3
SETTLE = 1.0  # seconds after the first frame before memory is read


def private_kib(pid):
    """The process's own memory (private clean + dirty, KiB) and its RSS."""
    own = rss = 0
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("Private_Clean", "Private_Dirty"):
                own += int(rest.split()[0])
            elif key == "Rss":
                rss = int(rest.split()[0])
    return own, rss


def renderer_of_page(browser):
    """The renderer that ran the page: of the browser's renderers, the one
    that used the most CPU (another one, if any, is a blank or spare one)."""
    return max(browser.renderer_pids(), key=_cpu_ticks)


def _cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def load_once(url):
    """One cold load: ms from navigation to the first complete frame, and
    the renderer's private memory and RSS in KiB a moment later."""
    with Browser() as browser:
        page = Page(browser)
        page.load(url, timeout=30)
        ms = page.evaluate("performance.getEntriesByName('kit-first-frame')[0].startTime")
        # The game's page tells how many of its pictures that frame lacked:
        # a frame without all of them is no complete one.
        missing = page.evaluate("document.documentElement.dataset.kitMissing")
        if missing not in (None, "0"):
            raise RuntimeError("%s: the first frame lacked %s pictures" % (url, missing))
        time.sleep(SETTLE)
        own, rss = private_kib(renderer_of_page(browser))
        page.close()
    return ms, own, rss


def measure(site, floor, rounds):
    results = {"game": [], "floor": []}
    with serve(site) as game_url, serve(floor) as floor_url:
        urls = {"game": game_url, "floor": floor_url}
        load_once(game_url)  # unmeasured: the disk's caches warm for both
        load_once(floor_url)
        for r in range(rounds):
            order = ("game", "floor") if r % 2 == 0 else ("floor", "game")
            for name in order:
                results[name].append(load_once(urls[name]))
    return results


def site_kib(site):
    """Bytes of the site, as served and as gzip would send each file."""
    import gzip

    raw = packed = 0
    for folder, _, files in os.walk(site):
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            raw += len(data)
            packed += len(gzip.compress(data, 9))
    return raw / 1024.0, packed / 1024.0


def report(results, site):
    med = {n: [statistics.median(v[i] for v in results[n]) for i in range(3)] for n in results}
    frame = med["game"][0] / med["floor"][0]
    memory = med["game"][1] / med["floor"][1]
    raw, packed = site_kib(site)
    lines = [
        "| In a browser (headless Chromium, cold, fresh profile) | first complete frame (ms) "
        "| renderer private (MiB) | renderer RSS (MiB) |",
        "|---|---|---|---|",
        "| Game | %.1f | %.1f | %.1f |" % (med["game"][0], med["game"][1] / 1024, med["game"][2] / 1024),
        "| One 580x409 picture on a canvas | %.1f | %.1f | %.1f |" % (
            med["floor"][0], med["floor"][1] / 1024, med["floor"][2] / 1024),
        "",
        "| Browser target | measured | target | met |",
        "|---|---|---|---|",
        "| first frame against the floor | %.2fx | %.1fx | %s |" % (
            frame, FIRST_FRAME_VS_FLOOR, "yes" if frame <= FIRST_FRAME_VS_FLOOR else "no"),
        "| renderer memory against the floor | %.2fx | %.1fx | %s |" % (
            memory, MEMORY_VS_FLOOR, "yes" if memory <= MEMORY_VS_FLOOR else "no"),
        "| the site, gzip | %.1f KiB (%.1f KiB as files) | 400 KB | %s |" % (
            packed, raw, "yes" if packed * 1024 <= 400 * 1000 else "no"),
    ]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--site", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--rounds", type=int, default=10)
    args = ap.parse_args()
    print(report(measure(args.site, args.floor, args.rounds), args.site))
    return 0


if __name__ == "__main__":
    sys.exit(main())
