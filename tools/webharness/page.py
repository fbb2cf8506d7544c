"""A page of the browser: load a site, read it, send it real input events
(Input.dispatchKeyEvent / dispatchMouseEvent), photograph it."""

import base64
import io
import time

from .browser import BrowserError

# Key events as Chromium takes them: the DOM code, the key, the Windows
# virtual-key code, the location (3: the keypad), the text a press types.
KEYS = {
    "Tab": ("Tab", "Tab", 9, 0, ""),
    "Enter": ("Enter", "Enter", 13, 0, "\r"),
    "Space": ("Space", " ", 32, 0, " "),
    "Escape": ("Escape", "Escape", 27, 0, ""),
    "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37, 0, ""),
    "ArrowUp": ("ArrowUp", "ArrowUp", 38, 0, ""),
    "ArrowRight": ("ArrowRight", "ArrowRight", 39, 0, ""),
    "ArrowDown": ("ArrowDown", "ArrowDown", 40, 0, ""),
}
for _d in range(10):
    # NumLock on: the keypad's digits; the main row's digits.
    KEYS["Numpad%d" % _d] = ("Numpad%d" % _d, str(_d), 0x60 + _d, 3, str(_d))
    KEYS["Digit%d" % _d] = ("Digit%d" % _d, str(_d), 0x30 + _d, 0, str(_d))
# NumLock off: the keypad's digits are navigation keys.
for _d, (_key, _vk) in {1: ("End", 35), 2: ("ArrowDown", 40), 3: ("PageDown", 34),
                        4: ("ArrowLeft", 37), 5: ("Clear", 12), 6: ("ArrowRight", 39),
                        8: ("ArrowUp", 38)}.items():
    KEYS["Numpad%dOff" % _d] = ("Numpad%d" % _d, _key, _vk, 3, "")

MODIFIERS = {"alt": 1, "ctrl": 2, "meta": 4, "shift": 8}


class Page:
    def __init__(self, browser):
        self.browser = browser
        self.cdp, self.target = browser.new_tab()
        for domain in ("Page", "Runtime", "Log"):
            self.cdp.send(domain + ".enable")

    def close(self):
        self.cdp.close()
        try:
            self.browser.close_tab(self.target)
        except Exception:
            pass

    # Loading and reading.

    def set_scale(self, device_scale, width=800, height=600):
        self.cdp.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": device_scale, "mobile": False})

    def load(self, url, ready="document.documentElement.dataset.kitReady === '1'", timeout=20):
        self.cdp.send("Page.navigate", {"url": url})
        self.wait(ready, timeout)

    def hold(self, pattern):
        """Requests for addresses matching `pattern` wait until release()."""
        self.cdp.send("Fetch.enable", {"patterns": [{"urlPattern": pattern}]})

    def release(self, ready="document.documentElement.dataset.kitReady === '1'", timeout=20):
        """Lets the held requests (and any made meanwhile) go on, until `ready`."""
        for e in list(self.cdp.events):
            if e.get("method") == "Fetch.requestPaused":
                try:
                    self.cdp.send("Fetch.continueRequest", {"requestId": e["params"]["requestId"]})
                except BrowserError:
                    pass  # gone on already
        self.cdp.send("Fetch.disable")  # and any paused since go on too
        self.wait(ready, timeout)

    def evaluate(self, expression, await_promise=False):
        answer = self.cdp.send("Runtime.evaluate", {
            "expression": expression, "returnByValue": True, "awaitPromise": await_promise})
        if "exceptionDetails" in answer:
            raise BrowserError("%s: %s" % (expression, answer["exceptionDetails"].get("text")))
        return answer["result"].get("value")

    def wait(self, expression, timeout=10):
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            try:
                if self.evaluate("!!(%s)" % expression):
                    return
            except BrowserError as e:
                last = e  # a page between two documents
            time.sleep(0.02)
        raise BrowserError("not true within %g s: %s%s" % (
            timeout, expression, " (%s)" % last if last else ""))

    def settle(self):
        """Until the page has made a frame after everything sent so far."""
        self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))",
                      await_promise=True)

    def console(self):
        """What the page said in its console and what it threw, as text."""
        said = []
        for e in self.cdp.events:
            p = e.get("params", {})
            if e.get("method") == "Runtime.consoleAPICalled":
                said.append("%s: %s" % (p.get("type"), " ".join(
                    str(a.get("value", a.get("description"))) for a in p.get("args", []))))
            elif e.get("method") == "Runtime.exceptionThrown":
                d = p.get("exceptionDetails", {})
                said.append("exception: %s %s" % (d.get("text"), d.get("exception", {}).get(
                    "description", "")))
            elif e.get("method") == "Log.entryAdded":
                entry = p.get("entry", {})
                said.append("%s %s: %s %s" % (entry.get("source"), entry.get("level"),
                                              entry.get("text"), entry.get("url", "")))
        return said

    # Input.

    def key(self, name, kind="both", modifiers=()):
        """Presses and/or lets go the key `name` (a KEYS entry)."""
        code, key, vk, location, text = KEYS[name]
        mods = sum(MODIFIERS[m] for m in modifiers)
        base = {"code": code, "key": key, "windowsVirtualKeyCode": vk,
                "nativeVirtualKeyCode": vk, "location": location, "modifiers": mods}
        if location == 3:
            # Chromium gives the event the keypad's location only with this.
            base["isKeypad"] = True
        if kind in ("both", "down"):
            down = dict(base, type="keyDown" if text and not mods & 7 else "rawKeyDown")
            if text and not mods & 7:
                down["text"] = text
                down["unmodifiedText"] = text
            self.cdp.send("Input.dispatchKeyEvent", down)
        if kind in ("both", "up"):
            self.cdp.send("Input.dispatchKeyEvent", dict(base, type="keyUp"))

    def click(self, x, y, count=1):
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.cdp.send("Input.dispatchMouseEvent", {
                "type": kind, "x": x, "y": y, "button": "left" if kind != "mouseMoved" else "none",
                "clickCount": count if kind != "mouseMoved" else 0})

    # Pictures.

    def screenshot(self, clip=None):
        """The page's pixels (device pixels) as a Pillow image; clip in CSS pixels."""
        from PIL import Image

        params = {"format": "png"}
        if clip:
            params["clip"] = dict(clip, scale=1)
        data = self.cdp.send("Page.captureScreenshot", params)["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")
