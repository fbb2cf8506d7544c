"""What the browser tests read off a page of the web kit: where its
controls stand, which has the focus, the box, the pictures served, and the
accessibility tree."""

import os

from PIL import Image


def _selector(name):
    return name if name.startswith("#") else "[data-name=%s]" % name


def rect(page, name):
    """The control's box in the page, CSS pixels: x, y, width, height."""
    return page.evaluate(
        "(() => { const r = document.querySelector('%s').getBoundingClientRect();"
        " return [r.x, r.y, r.width, r.height]; })()" % _selector(name))


def centre(page, name):
    x, y, w, h = rect(page, name)
    return x + w / 2, y + h / 2


def form_rect(page):
    return page.evaluate(
        "(() => { const r = document.querySelector('.kit-form').getBoundingClientRect();"
        " return [r.x, r.y, r.width, r.height]; })()")


def window_shot(page):
    """The window's pixels as the screen shows them, device pixel for device
    pixel: taken over whole CSS pixels around it, then cut."""
    import math

    x, y, w, h = form_rect(page)
    dpr = page.evaluate("devicePixelRatio")
    left, top = math.floor(x), math.floor(y)
    shot = page.screenshot({"x": left, "y": top, "width": math.ceil(x + w) - left,
                            "height": math.ceil(y + h) - top})
    dx, dy = round((x - left) * dpr), round((y - top) * dpr)
    return shot.crop((dx, dy, dx + round(w * dpr), dy + round(h * dpr)))


def focused(page):
    """The layout's name of the control with the focus, or the element's id."""
    return page.evaluate("document.activeElement.dataset.name || document.activeElement.id")


def shown(page, name):
    return page.evaluate("!document.querySelector('%s').hidden" % _selector(name))


def box(page):
    """The box for notices and errors: whether open, its caption, text and icon."""
    state = page.evaluate(
        "(() => { const d = document.getElementById('kit-box');"
        " return {open: d.open, caption: document.getElementById('kit-box-caption').textContent,"
        " text: document.getElementById('kit-box-text').textContent,"
        " error: d.classList.contains('kit-error')}; })()")
    return state if state["open"] else {"open": False}


def picture(site, name):
    """A served picture as its pixels (RGBA)."""
    with Image.open(os.path.join(site, "pictures", name + ".png")) as im:
        return im.convert("RGBA")


def ax_nodes(page):
    """The full accessibility tree as dicts: role, name, description, live
    (the live region's politeness) and text (its static text, joined)."""
    page.cdp.send("Accessibility.enable")
    raw = page.cdp.send("Accessibility.getFullAXTree")["nodes"]
    by_id = {n["nodeId"]: n for n in raw}

    def value(n, key):
        return (n.get(key) or {}).get("value", "")

    def text(n):
        if value(n, "role") == "StaticText":
            return value(n, "name")
        return "".join(text(by_id[c]) for c in n.get("childIds", []) if c in by_id)

    nodes = []
    for n in raw:
        props = {p["name"]: p["value"].get("value") for p in n.get("properties", [])}
        nodes.append({"role": value(n, "role"), "name": value(n, "name"),
                      "description": value(n, "description"), "ignored": n.get("ignored"),
                      "live": props.get("live"), "text": text(n) if props.get("live") else ""})
    return nodes


def named_ax(nodes):
    """(role, name, description) of the tree's named nodes."""
    return [(n["role"], n["name"], n["description"]) for n in nodes
            if n["name"] and not n["ignored"]]


# Run before the page's own scripts: keeps the window the page holds once
# parsed, before the program has run, as window.pagesWindow; `remove`
# takes it out then, so that the program makes every element itself.
def pages_window(remove):
    return """
document.addEventListener('readystatechange', function () {
  if (document.readyState !== 'interactive') return;
  window.pagesWindow = document.querySelector('#kit-window > .kit-form');
  if (%s && window.pagesWindow) window.pagesWindow.remove();
});
""" % ("true" if remove else "false")


def outline(page, selector="body"):
    """The element's tree as data: each element's tag, attributes, inline
    style properties and value, each text node's text; in document order,
    whatever order the attributes and properties were set in."""
    return page.evaluate("""(() => {
      const of = (n) => {
        if (n.nodeType === Node.TEXT_NODE) return n.data;
        if (n.nodeType !== Node.ELEMENT_NODE) return null;
        const attrs = {}, style = {};
        for (const a of n.attributes) if (a.name !== 'style') attrs[a.name] = a.value;
        for (let i = 0; i < n.style.length; ++i)
          style[n.style[i]] = n.style.getPropertyValue(n.style[i]);
        return {tag: n.tagName, attrs, style, value: n.value === undefined ? null : n.value,
                kids: [...n.childNodes].map(of).filter((k) => k !== null)};
      };
      return of(document.querySelector('%s'));
    })()""" % selector)


def check_window_taken_over(test, differing):
    """The page holds the program's first window as the site was built; the
    program, started, takes those very elements over and leaves them as it
    leaves those it makes itself, in the page's elements and its pixels."""
    pages = []
    for remove in (False, True):
        page = test.open(first=pages_window(remove))
        test.assertEqual(page.console(), [])
        # One page at a time: a page behind another makes no frames.
        pages.append((page.evaluate(
            "!!window.pagesWindow && document.querySelectorAll('.kit-form').length === 1 &&"
            " document.querySelector('.kit-form') === window.pagesWindow"),
            outline(page), window_shot(page)))
        page.close()
    (taken, taken_outline, taken_shot), (made, made_outline, made_shot) = pages
    test.assertTrue(taken)
    test.assertFalse(made)
    test.assertEqual(taken_outline, made_outline)
    test.assertIsNone(differing(taken_shot, made_shot))
