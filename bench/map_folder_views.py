#!/usr/bin/env python3
"""Times a map folder in headless Chromium, in real time, over its DevTools
protocol (the standard library only: a small WebSocket client).

    python3 bench/map_folder_views.py MAPFOLDER LAT LON [--zoom 17]

Prints, each from the page's navigation to <body data-roads>:
  - a blank page's load and the map's first view, and their difference;
  - the JavaScript heap at the first view (after a garbage collection);
  - the zoom to LAT,LON at street level: from the view change to every data
    part in view drawn (<body data-parts-loading="0">);
  - the walk across the whole tree: the view set to the middle of every data
    part's box in turn, each time waiting for its parts; the slowest view
    and the heap after the walk (after a garbage collection).
"""

import argparse
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request


class DevTools:
    """One page's DevTools connection: commands in, answers and events out."""

    def __init__(self, ws_url):
        rest = ws_url.split("://", 1)[1]
        hostport, path = rest.split("/", 1)
        host, port = hostport.split(":")
        self.sock = socket.create_connection((host, int(port)))
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            (f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\n"
             "Upgrade: websocket\r\nConnection: Upgrade\r\n"
             f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n"
             ).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("the browser closed the connection")
            head += chunk
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise RuntimeError(head.decode(errors="replace"))
        self.buffer = head.split(b"\r\n\r\n", 1)[1]
        self.next_id = 0

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _send(self, text):
        payload = text.encode()
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            head = struct.pack("!BB", 0x81, 0x80 | n)
        elif n < 1 << 16:
            head = struct.pack("!BBH", 0x81, 0x80 | 126, n)
        else:
            head = struct.pack("!BBQ", 0x81, 0x80 | 127, n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(head + mask + masked)

    def _message(self):
        parts = []
        while True:
            first, second = self._read(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            payload = self._read(n)
            opcode = first & 0x0F
            if opcode == 0x8:
                raise RuntimeError("the browser closed the connection")
            if opcode in (0x9, 0xA):  # ping, pong
                continue
            parts.append(payload)
            if first & 0x80:
                return json.loads(b"".join(parts))

    def call(self, method, **params):
        self.next_id += 1
        self._send(json.dumps({"id": self.next_id, "method": method,
                               "params": params}))
        while True:
            message = self._message()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression,
                           awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    def heap_mb(self):
        """The JavaScript heap after a garbage collection, in MB, with the
        array buffers' storage (the roads' typed arrays), which lies outside
        it, where the browser tells it: (heap, buffers or None)."""
        self.call("HeapProfiler.collectGarbage")
        usage = self.call("Runtime.getHeapUsage")
        buffers = usage.get("backingStorageSize")
        return (usage["usedSize"] / 1048576,
                None if buffers is None else buffers / 1048576)


# Keeps the page's Leaflet map as window.benchMap: the page makes its map
# inside its own function, and Leaflet sets window.L as it loads.
KEEP_MAP = """
(function () {
  var real;
  Object.defineProperty(window, 'L', {
    configurable: true,
    get: function () { return real; },
    set: function (v) {
      real = v;
      if (v && v.Map && !v.benchHooked) {
        v.benchHooked = true;
        v.Map.addInitHook(function () { window.benchMap = this; });
      }
    }
  });
})();
"""

# Sets the view and resolves, once the data parts in view are drawn, with
# the milliseconds since the view change and the parts ready.
SET_VIEW = """
new Promise(function (resolve) {
  var b = document.body, t0 = performance.now();
  benchMap.setView([%f, %f], %d, {animate: false});
  (function look() {
    if (b.getAttribute('data-parts-loading') !== '0') {
      return setTimeout(look, 1);
    }
    requestAnimationFrame(function () {
      resolve([performance.now() - t0,
               Number(b.getAttribute('data-parts-ready'))]);
    });
  })();
})
"""

# Resolves with the milliseconds since the navigation began once <body> has
# the attribute.
WAIT_FOR = """
new Promise(function (resolve) {
  (function look() {
    if (!document.body || !document.body.hasAttribute('%s')) {
      return setTimeout(look, 1);
    }
    requestAnimationFrame(function () { resolve(performance.now()); });
  })();
})
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def open_page(browser, port, profile):
    process = subprocess.Popen(
        [browser, "--headless", "--no-sandbox", "--disable-gpu",
         "--disable-dev-shm-usage", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run",
         "--host-resolver-rules=MAP * ~NOTFOUND",
         "--window-size=1280,800", "--force-device-scale-factor=1",
         f"--user-data-dir={profile}", f"--remote-debugging-port={port}",
         "about:blank"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        try:
            with urllib.request.urlopen(
                    f"http://127.0.0.1:{port}/json/list") as answer:
                pages = [t for t in json.load(answer) if t["type"] == "page"]
            if pages:
                return process, DevTools(pages[0]["webSocketDebuggerUrl"])
        except OSError:
            pass
        time.sleep(0.1)
    process.kill()
    raise RuntimeError("the browser gave no DevTools address")


def load(tools, url, attribute):
    """Navigates to url; the page's own milliseconds until <body> has the
    attribute (performance.now() counts from the navigation)."""
    tools.call("Page.navigate", url=url)
    for _ in range(600):
        try:
            if tools.evaluate("location.href") == url:
                break
        except RuntimeError:
            pass
        time.sleep(0.05)
    return tools.evaluate(WAIT_FOR % attribute)


def show(heap):
    used, buffers = heap
    text = f"{used:.1f} MB"
    if buffers is not None:
        text += f" and {buffers:.1f} MB of array buffers"
    return text


def ratio(after, before):
    text = f"{after[0] / before[0]:.2f}x the first view's heap"
    if after[1] is not None and before[1]:
        total = (after[0] + after[1]) / (before[0] + before[1])
        text += f", {total:.2f}x with the buffers"
    return text


def part_boxes(index):
    """The data parts' boxes, [south, west, north, east, files], from the
    page's list (which the page lets go once read)."""
    with open(index, encoding="utf-8") as f:
        text = f.read()
    start = text.index('id="road2trk-parts">') + len('id="road2trk-parts">')
    return json.loads(text[start:text.index("</script>", start)])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder")
    parser.add_argument("lat", type=float)
    parser.add_argument("lon", type=float)
    parser.add_argument("--zoom", type=int, default=17)
    parser.add_argument("--browser", default=shutil.which("chromium") or
                        shutil.which("chromium-browser") or "chromium")
    args = parser.parse_args()
    index = os.path.abspath(os.path.join(args.folder, "index.html"))
    scratch = tempfile.mkdtemp()
    blank = os.path.join(scratch, "blank.html")
    with open(blank, "w") as f:
        f.write("<!DOCTYPE html><body data-roads=0></body>\n")
    process, tools = open_page(args.browser, free_port(),
                               os.path.join(scratch, "profile"))
    try:
        tools.call("Page.enable")
        tools.call("Page.addScriptToEvaluateOnNewDocument", source=KEEP_MAP)
        blank_ms = load(tools, "file://" + blank, "data-roads")
        first_ms = load(tools, "file://" + index, "data-roads")
        print(f"blank page {blank_ms:.0f} ms; first view {first_ms:.0f} ms; "
              f"beyond the blank page {first_ms - blank_ms:.0f} ms")
        heap0 = tools.heap_mb()
        print(f"heap at the first view {show(heap0)}")
        zoom_ms, ready = tools.evaluate(
            SET_VIEW % (args.lat, args.lon, args.zoom))
        print(f"zoom to {args.lat},{args.lon} at {args.zoom}: {zoom_ms:.0f} ms,"
              f" {ready} parts drawn")
        boxes = part_boxes(index)
        worst = 0.0
        views = 0
        for box in boxes:
            if box[0] is None:
                continue
            ms, _ = tools.evaluate(SET_VIEW % ((box[0] + box[2]) / 2,
                                               (box[1] + box[3]) / 2,
                                               args.zoom))
            worst = max(worst, ms)
            views += 1
        heap1 = tools.heap_mb()
        print(f"walk over {views} parts' views: slowest {worst:.0f} ms; "
              f"heap after it {show(heap1)}; {ratio(heap1, heap0)}")
    finally:
        process.terminate()
        process.wait()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
