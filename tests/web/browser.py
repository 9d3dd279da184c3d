"""Headless browsers driven from Python's standard library, and a web server for a folder on
127.0.0.1.

Chromium is started with --remote-debugging-pipe, which speaks the DevTools protocol as
NUL-terminated JSON on its file descriptors 3 (commands) and 4 (replies and events). Firefox is
started with --marionette and spoken to over its TCP socket: messages "LENGTH:JSON", commands
[0, id, name, params] answered by [1, id, error, result]. Both offer the same few calls.
"""
import base64
import fcntl
import functools
import http.server
import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time


def find_chromium():
    for name in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise RuntimeError("no chromium on PATH (set CHROMIUM)")


def find_firefox():
    for name in (os.environ.get("FIREFOX"), "firefox-esr", "firefox"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise RuntimeError("no firefox on PATH (set FIREFOX)")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Logs nothing; every path asked for goes to the server's list of requests, those it could not
    serve also to its list of failures."""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript", ".svg": "image/svg+xml"}

    def __init__(self, *args, requests, failures, **kwargs):
        self.requests = requests
        self.failures = failures
        super().__init__(*args, **kwargs)

    def log_request(self, code="-", size="-"):
        try:
            status = int(code)
        except ValueError:
            return
        self.requests.append((status, self.path))
        if status >= 400:
            self.failures.append((status, self.path))

    def log_message(self, *args):
        pass


class Server:
    """Serves root on 127.0.0.1 at a free port while the with-block runs."""

    def __init__(self, root):
        self.requests = []     # (status, path) of every request
        self.failures = []     # (status, path) of every request that failed
        handler = functools.partial(QuietHandler, directory=root, requests=self.requests, failures=self.failures)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]

    def __enter__(self):
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """One headless Chromium with one page; console lines are collected in self.console."""

    def __init__(self, width=800, height=600, options=()):
        self.profile = tempfile.mkdtemp(prefix="orbivolta-chromium-")
        to_child_read, self.to_child = os.pipe()
        self.from_child, from_child_write = os.pipe()
        args = [find_chromium(), "--headless=new", "--remote-debugging-pipe",
                "--autoplay-policy=no-user-gesture-required", "--disable-gpu", "--disable-quic",
                "--no-first-run", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-background-timer-throttling",
                "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows",
                "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height)] + list(options)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox

        def wire():
            # Moved out of the way first: dup2 onto the descriptor it already is does nothing and
            # would leave its close-on-exec flag set, and one end may sit where the other goes.
            high = [fcntl.fcntl(fd, fcntl.F_DUPFD, 10) for fd in (to_child_read, from_child_write)]
            os.dup2(high[0], 3)
            os.dup2(high[1], 4)
            for fd in high:
                os.close(fd)

        self.process = subprocess.Popen(args + ["about:blank"], preexec_fn=wire, close_fds=False,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_child_read)
        os.close(from_child_write)
        self.buffer = b""
        self.next_id = 0
        self.console = []
        self.session = None
        target = self.command("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.command("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.command("Runtime.enable")
        self.command("Page.enable")

    def close(self):
        try:
            self.command("Browser.close", session=False)
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()
        os.close(self.to_child)
        os.close(self.from_child)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read_message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_child, 1 << 20)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def _handle_event(self, message):
        if message.get("method") == "Runtime.consoleAPICalled":
            params = message["params"]
            text = " ".join(str(arg.get("value", arg.get("description", ""))) for arg in params["args"])
            self.console.append((params["type"], text))

    def command(self, method, session=True, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_child, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read_message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self._handle_event(reply)

    def evaluate(self, expression):
        result = self.command("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def open(self, url):
        self.command("Page.navigate", url=url)

    def wait_for(self, expression, timeout, poll=0.1):
        """Polls a JavaScript expression until it is truthy; returns its value or raises."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError("%s not true within %s s" % (expression, timeout))
            time.sleep(poll)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.command("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def key(self, kind, key, code, key_code):
        self.command("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                     windowsVirtualKeyCode=key_code, nativeVirtualKeyCode=key_code)

    def screenshot(self, path):
        data = self.command("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def canvas_png(self, path):
        """The canvas's own 256x256 pixels, unscaled, as a PNG."""
        url = self.evaluate("document.getElementById('canvas').toDataURL('image/png')")
        with open(path, "wb") as out:
            out.write(base64.b64decode(url.split(",", 1)[1]))


class PrivateSound:
    """A PulseAudio server of our own with a null sink, in its own runtime folder and socket, for
    a browser that plays only through a sound server; env holds what a client needs."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="orbivolta-pulse-")
        os.makedirs(os.path.join(self.folder, "run"))
        self.socket = os.path.join(self.folder, "native")
        self.env = dict(os.environ, HOME=self.folder, XDG_RUNTIME_DIR=os.path.join(self.folder, "run"),
                        PULSE_SERVER="unix:" + self.socket)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--disable-shm=yes",
             "--use-pid-file=no", "-L", "module-null-sink sink_name=page rate=44100 channels=2",
             "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode != 0:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise RuntimeError("the private PulseAudio server did not start")
            time.sleep(0.1)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Firefox:
    """One headless Firefox over Marionette, with the calls of Browser. It collects no console
    lines (Marionette sends no events); self.console stays empty."""

    def __init__(self, width=800, height=600, env=None):
        self.profile = tempfile.mkdtemp(prefix="orbivolta-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in (("marionette.port", 0), ("media.autoplay.default", 0),
                                ("media.autoplay.blocking_policy", 0), ("browser.shell.checkDefaultBrowser", False),
                                ("datareporting.policy.dataSubmissionEnabled", False),
                                ("toolkit.telemetry.reportingpolicy.firstRun", False),
                                ("browser.startup.homepage_override.mstone", "ignore"),
                                ("app.update.disabledForTesting", True), ("network.captive-portal-service.enabled", False)):
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        self.console = []
        self.next_id = 0
        self.stalled = False   # a command went unanswered: Firefox is killed, not asked to quit
        self.process = subprocess.Popen(
            [find_firefox(), "--marionette", "--headless", "-no-remote", "-profile", self.profile,
             "--width", str(width), "--height", str(height), "about:blank"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # With marionette.port 0 Firefox takes a free port and names it in the profile.
        port_file = os.path.join(self.profile, "MarionetteActivePort")
        deadline = time.monotonic() + 60
        self.sock = None
        while self.sock is None:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise RuntimeError("firefox did not open its Marionette port")
            try:
                with open(port_file) as active:
                    port = int(active.read().strip())
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=60)
            except (OSError, ValueError):
                self.sock = None
                time.sleep(0.2)
        self.buffer = b""
        self._read_message()  # the greeting
        self.command("WebDriver:NewSession", capabilities={"alwaysMatch": {"acceptInsecureCerts": True}})

    def close(self):
        if self.sock is not None and not self.stalled:
            try:
                self.command("Marionette:Quit", flags=["eForceQuit"])
                self.process.wait(timeout=10)
            except Exception:
                pass
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        if self.sock is not None:
            self.sock.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read_message(self):
        while b":" not in self.buffer:
            self._receive()
        length, rest = self.buffer.split(b":", 1)
        while len(rest) < int(length):
            self._receive()
            length, rest = self.buffer.split(b":", 1)
        self.buffer = rest[int(length):]
        return json.loads(rest[:int(length)])

    def _receive(self):
        chunk = self.sock.recv(1 << 20)
        if not chunk:
            raise RuntimeError("firefox closed its Marionette socket")
        self.buffer += chunk

    def command(self, name, **params):
        self.next_id += 1
        data = json.dumps([0, self.next_id, name, params]).encode()
        self.sock.sendall(b"%d:%s" % (len(data), data))
        while True:
            try:
                reply = self._read_message()
            except socket.timeout:
                self.stalled = True
                raise TimeoutError("firefox: no answer to %s within %s s" % (name, self.sock.gettimeout()))
            if isinstance(reply, list) and reply[0] == 1 and reply[1] == self.next_id:
                if reply[2]:
                    raise RuntimeError("%s: %s" % (name, reply[2]))
                return reply[3]

    def evaluate(self, expression):
        result = self.command("WebDriver:ExecuteScript", script="return (%s);" % expression, args=[])
        return result.get("value") if isinstance(result, dict) else result

    def open(self, url):
        self.command("WebDriver:Navigate", url=url)

    wait_for = Browser.wait_for

    def click(self, x, y):
        self.command("WebDriver:PerformActions", actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
                        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    def key(self, kind, key, code, key_code):
        names = {"Escape": "\ue00c", "F1": "\ue031"}
        self.command("WebDriver:PerformActions", actions=[{
            "type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown" if kind != "keyUp" else "keyUp", "value": names.get(key, key)}]}])

    def screenshot(self, path):
        data = self.command("WebDriver:TakeScreenshot", full=False)
        data = data.get("value") if isinstance(data, dict) else data
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    canvas_png = Browser.canvas_png
