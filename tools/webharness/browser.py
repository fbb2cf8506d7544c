"""One headless Chromium with a fresh profile, and its pages' DevTools
connections."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket  # python3-websocket


class BrowserError(Exception):
    pass


def find_chromium():
    """The browser named by PATAMOKO_CHROMIUM, else the first Chromium on PATH."""
    named = os.environ.get("PATAMOKO_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser", "google-chrome", "chrome"):
        found = shutil.which(name)
        if found:
            return found
    raise BrowserError("no Chromium found: install the package chromium or set PATAMOKO_CHROMIUM")


def chromium_flags(profile):
    flags = [
        "--headless",
        "--disable-gpu",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-quic",
        "--disable-extensions",
        "--disable-crash-reporter",
        # Pictures as their files' own sRGB pixels, whatever the screen's profile.
        "--force-color-profile=srgb",
        "--remote-debugging-port=0",
        "--user-data-dir=" + profile,
    ]
    # Chromium's sandbox will not start as root; users are not root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags


class Connection:
    """A DevTools protocol connection: commands answered in order, events kept."""

    def __init__(self, url):
        self._ws = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self._next = 0
        self._lock = threading.Lock()
        self.events = []
        self._answers = {}
        self._cond = threading.Condition(self._lock)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            try:
                message = json.loads(self._ws.recv())
            except Exception:
                with self._cond:
                    self._answers[None] = True
                    self._cond.notify_all()
                return
            with self._cond:
                if "id" in message:
                    self._answers[message["id"]] = message
                else:
                    self.events.append(message)
                self._cond.notify_all()

    def send(self, method, params=None, timeout=60):
        with self._lock:
            self._next += 1
            ident = self._next
            self._ws.send(json.dumps({"id": ident, "method": method, "params": params or {}}))
        deadline = time.monotonic() + timeout
        with self._cond:
            while ident not in self._answers:
                if None in self._answers:
                    raise BrowserError("the browser closed the connection during " + method)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError(method + " got no answer in %d s" % timeout)
                self._cond.wait(left)
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise BrowserError("%s: %s" % (method, answer["error"].get("message")))
        return answer.get("result", {})

    def close(self):
        try:
            self._ws.close()
        except Exception:
            pass


class Browser:
    """Chromium started headless on a fresh profile; ended by close()."""

    def __init__(self, chromium=None, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="patamoko-chromium-")
        command = [chromium or find_chromium()] + chromium_flags(self.profile) + list(extra_flags)
        self.process = subprocess.Popen(
            command + ["about:blank"], stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            self.port = self._wait_port()
        except BaseException:
            self.close()
            raise

    def _wait_port(self):
        active = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise BrowserError("Chromium ended at start with %d" % self.process.returncode)
            try:
                with open(active) as f:
                    lines = f.read().split()
                if lines:
                    return int(lines[0])
            except (OSError, ValueError):
                pass
            time.sleep(0.05)
        raise BrowserError("Chromium did not open its DevTools port in 30 s")

    def _json(self, path, method="GET"):
        request = urllib.request.Request("http://127.0.0.1:%d/json/%s" % (self.port, path),
                                         method=method)
        with urllib.request.urlopen(request, timeout=30) as answer:
            return json.loads(answer.read())

    def new_tab(self):
        """A connection to a new blank page, and the page's id."""
        target = self._json("new?about:blank", method="PUT")
        return Connection(target["webSocketDebuggerUrl"]), target["id"]

    def close_tab(self, ident):
        self._json("close/" + ident)

    def _processes(self):
        """The browser's processes (Debian's chromium is a script that starts
        it, and it puts its processes in a session of their own): pid ->
        (parent, command line)."""
        table = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    command = f.read()
            except OSError:
                continue
            table[int(entry)] = (int(stat[stat.rindex(")") + 2:].split()[1]), command)
        ours, grew = {self.process.pid}, True
        while grew:
            grew = False
            for pid, (parent, _) in table.items():
                if parent in ours and pid not in ours:
                    ours.add(pid)
                    grew = True
        return {pid: table[pid] for pid in ours if pid in table}

    def renderer_pids(self):
        """The renderer processes of this browser."""
        return [pid for pid, (_, command) in self._processes().items()
                if b"--type=renderer" in command]

    def close(self):
        # Each of the processes this browser started, by its id.
        pids = list(self._processes()) if self.process.poll() is None else []
        for pid in pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            for pid in pids:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
