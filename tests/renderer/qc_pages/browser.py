"""Headless Chromium for the QC page tests: load a page, let a probe report what a reader would
meet (horizontal scroll at the window's width, script errors), dump the DOM, take screenshots."""
import json
import os
import re
import shutil
import subprocess
import tempfile
from html.parser import HTMLParser

CHROMIUM = shutil.which("chromium") or "chromium"
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--mute-audio",
         "--no-first-run", "--disable-extensions", "--allow-file-access-from-files"]

# Runs first in a copy of the page: records errors and console.error calls, and after the load
# writes the page's widths (and, when asked, the result of clicking a column heading) into the DOM.
PROBE = """<script>
window.__probe = {errors: []};
window.addEventListener('error', function (e) { window.__probe.errors.push(String(e.message)); });
var __consoleError = console.error;
console.error = function () { window.__probe.errors.push(Array.from(arguments).join(' ')); __consoleError.apply(console, arguments); };
window.addEventListener('load', function () {
  var p = window.__probe, t0 = performance.timing;
  p.scrollWidth = document.documentElement.scrollWidth;
  p.clientWidth = document.documentElement.clientWidth;
  p.loadMs = t0.loadEventStart - t0.navigationStart;
  var click = document.documentElement.getAttribute('data-probe-click');
  if (click !== null) {
    var th = document.querySelectorAll('#jobs th')[+click];
    var sortStart = performance.now();
    th.click();
    p.sortMs = performance.now() - sortStart;
    p.sortedAscending = Array.from(document.querySelectorAll('#jobs tbody tr')).map(function (r) { return r.cells[+click].getAttribute('data-v'); });
    th.click();
    p.sortedDescending = Array.from(document.querySelectorAll('#jobs tbody tr')).map(function (r) { return r.cells[+click].getAttribute('data-v'); });
  }
  var pre = document.createElement('pre');
  pre.id = 'probe-result';
  pre.textContent = JSON.stringify(p);
  document.body.appendChild(pre);
});
</script>"""


def run(args, timeout=120):
    profile = tempfile.mkdtemp(prefix="qc-chromium-")
    try:
        return subprocess.run([CHROMIUM] + FLAGS + ["--user-data-dir=" + profile] + args,
                              capture_output=True, text=True, timeout=timeout)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def url(path):
    return "file://" + os.path.abspath(path)


def dump_dom(path, width=1280, height=900):
    """The DOM after load, and chromium's stderr (console messages are logged there)."""
    result = run(["--enable-logging=stderr", "--v=0", "--window-size=%d,%d" % (width, height), "--dump-dom", url(path)])
    if result.returncode != 0 or "<html" not in result.stdout:
        raise RuntimeError("chromium could not load %s: %s" % (path, result.stderr[-2000:]))
    return result.stdout, result.stderr


def probe(path, click_column=None, width=1280, height=900):
    """Loads a copy of the page with the probe in front of its own content."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if click_column is not None:
        text = text.replace('<html lang="en">', '<html lang="en" data-probe-click="%d">' % click_column, 1)
    text = text.replace("<head>", "<head>" + PROBE, 1)
    copy = os.path.join(os.path.dirname(os.path.abspath(path)), ".probe-" + os.path.basename(path))
    with open(copy, "w", encoding="utf-8") as f:
        f.write(text)
    try:
        dom, log = dump_dom(copy, width, height)
    finally:
        os.remove(copy)
    found = re.search(r'<pre id="probe-result">(.*?)</pre>', dom, re.S)
    if not found:
        raise RuntimeError("the probe did not report on %s" % path)
    import html as htmlmod
    return json.loads(htmlmod.unescape(found.group(1))), dom, log


def console_errors(log):
    """Console messages at error level, and uncaught errors, from chromium's log."""
    return [line for line in log.splitlines() if "CONSOLE" in line and ("ERROR" in line or "Uncaught" in line)]


def screenshot(path, png, width=1280, height=900):
    result = run(["--window-size=%d,%d" % (width, height), "--screenshot=" + os.path.abspath(png), url(path)])
    if result.returncode != 0 or not os.path.exists(png):
        raise RuntimeError("chromium took no screenshot of %s: %s" % (path, result.stderr[-2000:]))


def png_size(png):
    with open(png, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        raise RuntimeError("%s is not a PNG" % png)
    return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")


class Element:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.children, self.text = tag, dict(attrs), parent, [], ""

    def all_text(self):
        return self.text + "".join(c.all_text() for c in self.children)

    def find_all(self, predicate):
        found = [self] if predicate(self) else []
        for c in self.children:
            found += c.find_all(predicate)
        return found


class Tree(HTMLParser):
    """The dumped DOM as a small element tree."""
    VOID = {"meta", "link", "br", "col", "img", "input", "hr"}

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.root = Element("#root", {}, None)
        self.current = self.root
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        element = Element(tag, attrs, self.current)
        self.current.children.append(element)
        if tag not in self.VOID:
            self.current = element

    def handle_startendtag(self, tag, attrs):
        self.current.children.append(Element(tag, attrs, self.current))

    def handle_endtag(self, tag):
        node = self.current
        while node is not self.root and node.tag != tag:
            node = node.parent
        if node is not self.root:
            self.current = node.parent

    def handle_data(self, data):
        if self.current.children:
            self.current.children[-1].text += data  # tail text, kept with the element before it
        else:
            self.current.text += data

    def by_id(self, id_):
        found = self.root.find_all(lambda e: e.attrs.get("id") == id_)
        return found[0] if found else None

    def where(self, attr, value=None):
        return self.root.find_all(lambda e: attr in e.attrs and (value is None or e.attrs[attr] == value))
