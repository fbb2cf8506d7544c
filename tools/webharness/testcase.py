"""unittest cases on a site in headless Chromium: one browser and one
server for a class, a fresh page for each test."""

import argparse
import os
import sys
import unittest

from .browser import Browser
from .page import Page
from .server import serve


class SiteTestCase(unittest.TestCase):
    site = None  # the folder served, set by run_unittests
    device_scale = 1

    @classmethod
    def setUpClass(cls):
        cls._serving = serve(cls.site)
        cls.url = cls._serving.__enter__()
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls._serving.__exit__(None, None, None)

    def open(self, device_scale=None, width=800, height=600, focused=True, first=None,
             hold=None):
        """A new page of the site, loaded, its first frame made; `first`: a
        script run in the page before any of its own. `hold`: the address
        pattern of the program's script, held back (page.release lets it
        come): the page is then as it stands, parsed, before the program
        runs."""
        page = Page(self.browser)
        self.addCleanup(page.close)
        page.set_scale(device_scale or self.device_scale, width, height)
        # A headless page has no window to have the focus; a player's has.
        page.cdp.send("Emulation.setFocusEmulationEnabled", {"enabled": focused})
        if first:
            page.cdp.send("Page.addScriptToEvaluateOnNewDocument", {"source": first})
        if hold:
            page.hold(hold)
            page.load(self.url, ready="document.readyState !== 'loading'")
        else:
            page.load(self.url)
        page.settle()
        return page


def run_unittests(default_site_flag="--site"):
    """Runs the module's tests on the site named by --site (or PATAMOKO_SITE)."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument(default_site_flag, dest="site", default=os.environ.get("PATAMOKO_SITE"))
    known, rest = parser.parse_known_args()
    if not known.site or not os.path.isfile(os.path.join(known.site, "index.html")):
        sys.exit("no site: pass %s FOLDER (with its index.html)" % default_site_flag)
    SiteTestCase.site = os.path.abspath(known.site)
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
