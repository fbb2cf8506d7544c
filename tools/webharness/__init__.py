"""Headless Chromium for the browser build's tests and benchmarks, driven
through the DevTools protocol (python3-websocket): a browser with a fresh
profile, a site served on 127.0.0.1, and a page to load, type into, click,
read and photograph."""

from .browser import Browser, BrowserError, find_chromium  # noqa: F401
from .page import Page  # noqa: F401
from .server import serve  # noqa: F401
from .testcase import SiteTestCase, run_unittests  # noqa: F401
