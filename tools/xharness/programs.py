"""Programs started in the session: their output, windows, threads and end."""

import os
import re
import shutil
import signal
import subprocess
import threading
import time

from .errors import HarnessError, XError, wait_until


def thread_states(pid):
    """Name, state and kernel wait channel of each thread of a process."""
    states = []
    try:
        tids = sorted(os.listdir("/proc/%d/task" % pid), key=int)
    except OSError:
        return "gone"
    for tid in tids:
        base = "/proc/%d/task/%s/" % (pid, tid)
        try:
            with open(base + "comm") as f:
                comm = f.read().strip()
            with open(base + "stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(base + "wchan") as f:
                wchan = f.read().strip()
        except OSError:
            continue
        states.append("%s %s %s" % (comm, state, wchan or "-"))
    return ", ".join(states) or "none"



class App:
    """A program started in the session; stdout and stderr are collected."""

    def __init__(self, session, argv, env, cwd):
        self.session = session
        self.argv = list(argv)
        self._cond = threading.Condition()
        self._out = []
        self._err = []
        self.proc = subprocess.Popen(
            session._guard(argv), env=env, cwd=cwd, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        self.pid = self.proc.pid
        self._readers = [
            threading.Thread(target=self._pump, args=(self.proc.stdout, self._out), daemon=True),
            threading.Thread(target=self._pump, args=(self.proc.stderr, self._err), daemon=True)]
        for t in self._readers:
            t.start()
        self._window = None
        self.terminated = False  # ended by terminate(): done with, not a failure's subject

    def _pump(self, stream, sink):
        for raw in iter(stream.readline, b""):
            with self._cond:
                sink.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self._cond.notify_all()
        stream.close()

    # -- output

    @property
    def lines(self):
        """Copy of the stdout lines so far."""
        with self._cond:
            return list(self._out)

    def mark(self):
        """Index of the next stdout line, for wait_line(start=...)."""
        with self._cond:
            return len(self._out)

    def stderr_text(self):
        with self._cond:
            return "\n".join(self._err)

    def wait_line(self, pattern, timeout=5.0, start=0):
        """Wait for a stdout line at index >= start matching the regex
        (re.search); return (index, match)."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for i in range(start, len(self._out)):
                    m = rx.search(self._out[i])
                    if m:
                        return i, m
                start = max(start, len(self._out))
                left = deadline - time.monotonic()
                if left <= 0 or (self.proc.poll() is not None and not any(t.is_alive() for t in self._readers)):
                    raise HarnessError("no output line matching %r from %s (exit %s); output since: %r; stderr: %s"
                                       % (pattern, self.argv[0], self.proc.poll(), self._out[-20:],
                                          "\n".join(self._err[-20:])))
                self._cond.wait(min(left, 0.1))

    # -- window

    def window(self, timeout=10.0, title=None):
        """The program's top-level window (by _NET_WM_PID, or by exact title),
        once the window manager has mapped it and it is viewable."""
        def find():
            for w in self.session.toplevels():
                try:
                    if (title is not None and w.title == title) or (title is None and w.pid == self.pid):
                        if w.is_viewable() and w.wm_state() == 1:
                            return w
                except XError:
                    continue
            if self.proc.poll() is not None:
                raise HarnessError("%s exited with %s before showing a window; stderr: %s"
                                   % (self.argv[0], self.proc.returncode, self.stderr_text()))
            return None
        if title is None and self._window is not None and self._window.exists():
            return self._window
        w = wait_until(find, timeout, 0.02, "a window of %s" % self.argv[0])
        if title is None:
            self._window = w
        return w

    # -- end

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=10.0):
        """Wait for the program to end; return its exit code (negative: signal)."""
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("%s still running after %.1fs; threads: %s"
                               % (self.argv[0], timeout, self.thread_states())) from None
        self._join_readers(1.0)
        return code

    def thread_states(self):
        """Name, state and kernel wait channel of each thread, to tell a hang
        (all asleep, one in a futex) from a busy or slow program."""
        return thread_states(self.pid)

    def backtrace(self):
        """Every thread's stack, where gdb is installed (a debugging aid only)."""
        if not shutil.which("gdb"):
            return "(no gdb for a backtrace)"
        try:
            out = subprocess.run(["gdb", "-p", str(self.pid), "-batch", "-nx",
                                  "-ex", "thread apply all bt 25"],
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        except (OSError, subprocess.TimeoutExpired) as e:
            return "(gdb failed: %s)" % e
        return "\n".join(l for l in out.stdout.splitlines() if l.startswith(("#", "Thread")))

    def _join_readers(self, timeout):
        # A surviving grandchild may hold the pipes open; do not wait for it.
        deadline = time.monotonic() + timeout
        for t in self._readers:
            t.join(max(0.0, deadline - time.monotonic()))

    def terminate(self, grace=3.0):
        """End the program's whole process group (SIGTERM, then SIGKILL)."""
        self.terminated = True
        _kill_group(self.proc, grace)
        self._join_readers(0.5)


def _kill_group(proc, grace):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    # The group may outlive its leader; SIGKILL whatever is left of it.
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        raise HarnessError("process %d does not die" % proc.pid) from None
