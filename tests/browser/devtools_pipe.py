"""Headless Chromium driven through the DevTools protocol over --remote-debugging-pipe.

The browser reads commands from its file descriptor 3 and writes replies and events to 4,
each a JSON message ended by a NUL byte, so no socket or websocket library is needed.

    with Browser("/usr/bin/chromium", profile) as browser:
        page = browser.open_page(900, 600)
        page.call("Page.navigate", url=url)
"""
import base64
import fcntl
import json
import os
import select
import subprocess
import time

# Without the switches that stop its background traffic, Chromium's first connections
# are refused on a machine with no network, and it may hang on them. A fresh root may have
# no /dev/shm, so its shared memory goes to /tmp.
_SWITCHES = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-dev-shm-usage", "--hide-scrollbars", "--remote-debugging-pipe",
]


class BrowserError(Exception):
    """The browser answered a command with an error, or did not answer in time."""


class Browser:
    def __init__(self, executable, profile, timeout=60):
        self._timeout = timeout
        self._next_id = 0
        self._pending = b""
        commands_read, self._commands = os.pipe()
        self._replies, replies_write = os.pipe()

        def wire_ends():
            # Copied above 4 first, so that neither end is overwritten by the other's dup2;
            # Python's own descriptors close on exec, so nothing else reaches the browser.
            ends = [fcntl.fcntl(end, fcntl.F_DUPFD, 5) for end in (commands_read, replies_write)]
            for number, end in zip((3, 4), ends):
                os.dup2(end, number)
                os.close(end)

        os.makedirs(profile, exist_ok=True)
        # What the browser says, kept to explain its end should it end early.
        self._log = os.path.join(profile, "browser.log")
        with open(self._log, "wb") as log:
            self._process = subprocess.Popen(
                [executable, *_SWITCHES, f"--user-data-dir={profile}", "about:blank"],
                close_fds=False, preexec_fn=wire_ends, stdin=subprocess.DEVNULL,
                stdout=log, stderr=log)
        os.close(commands_read)
        os.close(replies_write)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self._process.poll() is None:
            try:
                self.call("Browser.close")
            except (BrowserError, OSError):
                pass
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        for end in (self._commands, self._replies):
            try:
                os.close(end)
            except OSError:
                pass

    def call(self, method, session=None, **params):
        """Sends one command and returns its result, passing over events meanwhile."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session is not None:
            message["sessionId"] = session
        try:
            os.write(self._commands, json.dumps(message).encode() + b"\0")
        except BrokenPipeError:
            raise BrowserError(f"the browser has ended; it said: {self._last_words()}") from None
        while True:
            reply = self._receive()
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise BrowserError(f"{method}: {reply['error'].get('message')}")
                return reply.get("result", {})

    def _receive(self):
        deadline = time.monotonic() + self._timeout
        while b"\0" not in self._pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._replies], [], [], left)[0]:
                raise BrowserError(f"no answer from the browser in {self._timeout} s")
            block = os.read(self._replies, 1 << 16)
            if not block:
                raise BrowserError(f"the browser has ended; it said: {self._last_words()}")
            self._pending += block
        message, self._pending = self._pending.split(b"\0", 1)
        return json.loads(message)

    def _last_words(self):
        with open(self._log, errors="replace") as log:
            return " | ".join(log.read().strip().splitlines()[-5:]) or "nothing"

    def open_page(self, width, height):
        """A new tab of width x height CSS pixels at one device pixel each."""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        page = Page(self, session)
        page.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)
        return page


class Page:
    def __init__(self, browser, session):
        self._browser = browser
        self._session = session

    def call(self, method, **params):
        return self._browser.call(method, session=self._session, **params)

    def evaluate(self, expression):
        """The value of a JavaScript expression, awaited if it is a promise."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise BrowserError(f"{expression!r} threw: {text}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout, what):
        """Polls until the expression is true; raises with `what` when it is not in time."""
        deadline = time.monotonic() + timeout
        while not self.evaluate(expression):
            if time.monotonic() > deadline:
                raise BrowserError(f"{what} did not happen within {timeout} s")
            time.sleep(0.1)

    def screenshot(self):
        """The page's viewport as PNG bytes."""
        return base64.b64decode(self.call("Page.captureScreenshot", format="png")["data"])
