#!/usr/bin/env python3
"""Drives headless Chromium over its DevTools pipe, as the site test needs it.

    site_browser.py CHROMIUM STEPS.json
    site_browser.py CHROMIUM --print URL PDF

The second form prints URL to PDF with chromium's own --print-to-pdf, which waits for the page's
pictures (lazily loaded ones too) as the browser's print does.

STEPS is a list of steps, run in order in one tab; each result is printed as one JSON list:
  {"navigate": URL}            open URL and wait for its load event
  {"eval": JS}                 the value of an expression (promises awaited)
  {"type": TEXT}               type TEXT into the focused element, as a keyboard does
  {"key": NAME}                press a key (Tab, Enter, ArrowDown)
  {"viewport": [W, H, SCALE]}  the window's size in CSS pixels and its device scale
Chromium gets a profile of its own, no network services, and no sandbox only under root.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

KEYS = {
    "Tab": {"key": "Tab", "code": "Tab", "windowsVirtualKeyCode": 9},
    "Enter": {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "text": "\r"},
    "ArrowDown": {"key": "ArrowDown", "code": "ArrowDown", "windowsVirtualKeyCode": 40},
}


def flags(profile):
    chosen = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
              "--hide-scrollbars", "--mute-audio"]
    if os.geteuid() == 0:
        chosen.append("--no-sandbox")
    return chosen


class Browser:
    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        os.set_inheritable(to_browser_r, True)
        os.set_inheritable(from_browser_w, True)

        def pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen([chromium] + flags(profile) + ["--remote-debugging-pipe", "about:blank"], preexec_fn=pipes,
                                        pass_fds=(3, 4), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.reader = os.fdopen(self.from_browser, "rb")
        self.next_id = 0
        self.buffer = b""
        self.events = []
        self.session = None

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.receive()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + json.dumps(reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def receive(self):
        while b"\0" not in self.buffer:
            chunk = self.reader.read1(1 << 20)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def wait_event(self, method):
        for index, event in enumerate(self.events):
            if event.get("method") == method:
                del self.events[index]
                return event
        while True:
            event = self.receive()
            if event.get("method") == method:
                return event
            self.events.append(event)

    def open_tab(self):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.send("Target.attachToTarget",
                             {"targetId": target["targetId"], "flatten": True}, session=False)
        self.session = attached["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def run(browser, step):
    if "navigate" in step:
        browser.events = [e for e in browser.events if e.get("method") != "Page.loadEventFired"]
        browser.send("Page.navigate", {"url": step["navigate"]})
        browser.wait_event("Page.loadEventFired")
        return None
    if "eval" in step:
        result = browser.send("Runtime.evaluate", {"expression": step["eval"],
                                                   "awaitPromise": True, "returnByValue": True})
        if "exceptionDetails" in result:
            return {"exception": result["exceptionDetails"].get("text", "")}
        return result["result"].get("value")
    if "type" in step:
        browser.send("Input.insertText", {"text": step["type"]})
        return None
    if "key" in step:
        key = KEYS[step["key"]]
        browser.send("Input.dispatchKeyEvent", dict(key, type="keyDown"))
        browser.send("Input.dispatchKeyEvent", dict(key, type="keyUp"))
        return None
    if "viewport" in step:
        width, height, scale = step["viewport"]
        browser.send("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": scale,
                      "mobile": False})
        return None
    raise ValueError("unknown step " + json.dumps(step))


def print_to_pdf(chromium, url, pdf):
    profile = tempfile.mkdtemp(prefix="site-chromium-")
    try:
        subprocess.run([chromium] + flags(profile) + ["--no-pdf-header-footer",
                                                      "--print-to-pdf=" + pdf, url],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120,
                       check=True)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    if sys.argv[2] == "--print":
        print_to_pdf(sys.argv[1], sys.argv[3], sys.argv[4])
        return
    chromium, steps_file = sys.argv[1], sys.argv[2]
    with open(steps_file, encoding="utf-8") as steps_in:
        steps = json.load(steps_in)
    profile = tempfile.mkdtemp(prefix="site-chromium-")
    browser = Browser(chromium, profile)
    try:
        browser.open_tab()
        results = [run(browser, step) for step in steps]
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    json.dump(results, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
