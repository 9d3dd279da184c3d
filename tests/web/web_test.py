#!/usr/bin/env python3
"""The browser build in headless Chromium, one case per run: web_test.py CASE WEB_BUILD NATIVE_BUILD.

Cases:
  start    the page waits for a click, then plays: the song position advances with the sound's
           time, nothing shows under the picture while it plays, F1 held slows the frames,
           Escape ends the demo with its exit line under the picture.
  scenes   the canvas at a moment of the face scene and of the eye scene looks like the native
           capture's frame of the same song moment (by structure, see Compare).
  damaged  a damaged data.pak gives on the page the message the native demo prints.
  short    the short test module, read in place of the archive's and run with --paced (which the
           browser's animation frame makes a no-op), runs to the last scene and the page reports
           the end and the exit line, with no error.
  tga      a data.pak whose font picture is a TGA (read by SDL_image's reader after the BMP
           reader refuses it) plays the short module to its end as the native demo does.
  visitor  the page's states in Chromium: title and prompt, the icon served (no failed request),
           fullscreen by whole pixels, Escape there leaves fullscreen and the demo plays on,
           Escape again ends it, "Play again" plays it again; on a phone's slow network the
           program and data.pak download at once, the prompt shows how far, then says "Tap to
           start", and the canvas is whole device pixels (four to a pixel at 3 a CSS pixel).
  served   served to another host's name over plain http (no secure context, no AudioWorklet)
           it plays with a script processor, the song following the sound, the heard clock's
           line in the console only; opened from a file Chromium says it needs a web server.
  firefox  headless Firefox over Marionette, its sound on a private PulseAudio server: it
           starts on a click, the position follows the sound once the audio runs, the output's
           queue reads sane; then, opened from a file, the short module ends by itself and the
           page offers to play again.
  driver   the Chromium driver starts when the pipe it hands over already is descriptors 3 and 4.
Screenshots and canvas pictures go to WEB_BUILD/screenshots/.
"""
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "measure"))
from browser import Browser, Firefox, PrivateSound, Server  # noqa: E402
from song_timing import RowStarts, SongMs  # noqa: E402

STATUS = "JSON.parse(JSON.stringify(window.orbivolta))"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


ROW_STARTS = []        # of the page's data.pak, read by main()


def song_ms(status):
    """The song's time at the status's position and row, ms, by the module's own rows and tempo."""
    return round(SongMs(ROW_STARTS, status["position"], status["row"]))


def prepare(web, extra):
    """A served folder: the page's files as the build lists them, plus extra files."""
    root = tempfile.mkdtemp(prefix="orbivolta-web-")
    with open(os.path.join(web, "web-files.txt")) as listing:
        for name in listing.read().split():
            shutil.copy(os.path.join(web, name), root)
    for name, data in extra.items():
        with open(os.path.join(root, name), "wb") as out:
            out.write(data)
    return root


def start_page(browser, url, click=True, before_click=None):
    browser.open(url)
    browser.wait_for("window.orbivolta && window.orbivolta.state !== 'loading'", 30)
    if before_click:
        browser.evaluate(before_click)
    if click:
        text = browser.evaluate("document.getElementById('prompt').textContent")
        check(text == "Click to start", "the overlay says %r" % text)
        check(browser.evaluate("window.orbivolta.state") == "ready", "started before the click")
        browser.click(400, 300)
    browser.wait_for("window.orbivolta.frames > 1 || window.orbivolta.state === 'failed'", 30)


def case_start(web, native, shots):
    with Server(prepare(web, {})) as server, Browser() as browser:
        loaded = time.monotonic()
        start_page(browser, server.url + "index.html")
        status = browser.evaluate(STATUS)
        print("ready after %.0f ms, first frame %.0f ms after the click" % (
            (time.monotonic() - loaded) * 1000, status["firstFrameMs"]))
        check(status["state"] == "running", "state %s, errors %s" % (status["state"], status["errors"]))
        check(status["audio"] == "running", "the audio context is %s" % status["audio"])
        first = status
        time.sleep(9)
        status = browser.evaluate(STATUS)
        print("after 9 s: position %d row %d, %d frames, demo clock %d ms, %d fps" % (
            status["position"], status["row"], status["frames"], status["ms"], status["fps"]))
        check(status["position"] >= 1, "the song did not reach position 1: %s" % status)
        # The song's time (its position and row) follows the sound; the demo's clock follows the
        # frames. Both advance together: the sound is heard 1 to 2 device buffers (93 ms each) late.
        played = song_ms(status) - song_ms(first)
        clocked = status["ms"] - first["ms"]
        check(abs(played - clocked) < 400, "song advanced %d ms, clock %d ms" % (played, clocked))
        check(status["frames"] - first["frames"] > 9 * 20, "only %d frames in 9 s" % (status["frames"] - first["frames"]))
        check_lines_while_playing(browser, status, "worklet")
        browser.screenshot(os.path.join(shots, "web-start.png"))

        # F1 held: every frame waits 30 ms before the next animation frame: about 20 to 33 frames a
        # second instead of 60.
        before = browser.evaluate(STATUS)
        browser.key("rawKeyDown", "F1", "F1", 112)
        time.sleep(2)
        during = browser.evaluate(STATUS)
        browser.key("keyUp", "F1", "F1", 112)
        rate = (during["frames"] - before["frames"]) / ((during["ms"] - before["ms"]) / 1000)
        print("frames per second with F1 held: %.1f" % rate)
        check(rate < 40, "F1 held, still %.1f frames a second" % rate)

        browser.key("rawKeyDown", "Escape", "Escape", 27)
        browser.wait_for("window.orbivolta.state !== 'running'", 10)
        browser.key("keyUp", "Escape", "Escape", 27)
        status = browser.evaluate(STATUS)
        check(status["state"] == "ended", "after Escape: %s" % status)
        check(any(line.startswith("Orbivolta  [average FPS=") for line in status["lines"]),
              "no exit line: %s" % status["lines"])
        page_text = browser.evaluate("document.getElementById('log').textContent")
        check("Orbivolta  [average FPS=" in page_text, "the page does not show the exit line")
        check(any("Orbivolta  [average FPS=" in text for _, text in browser.console), "no exit line in the console")


def check_lines_while_playing(browser, status, player):
    """While it plays the page shows no line under the picture; the heard clock's line, which says
    where its queue comes from, is in the console."""
    shown = browser.evaluate("document.getElementById('log').textContent")
    check(shown == "", "under the picture while playing: %r" % shown)
    check(any(text.startswith("Heard clock: the output's queue taken from the %s's queue" % player)
              for text in status["notes"]), "no heard clock's line for the %s: %s" % (player, status["notes"]))
    if isinstance(browser, Browser):  # Firefox's driver collects no console lines
        check(any(text.startswith("Heard clock: ") for _, text in browser.console), "the heard clock's line is not in the console")


def pixels(path):
    """8-bit RGB rows of a 256x256 PNG, through ImageMagick."""
    raw = subprocess.run(["convert", path, "-resize", "256x256!", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    check(len(raw) == 256 * 256 * 3, "%s is not a 256x256 picture" % path)
    return raw


class Compare:
    """Structure of a frame: its mean colour, its edge strength (mean luminance step between
    neighbours) and its 16x16 map of block luminances. The jitter of the feedback comes from the
    C library's rand, which differs between the browser and the desktop, so pixels differ; the
    picture of the scene, its colours and where its light and dark parts lie do not."""

    def __init__(self, raw):
        self.mean = [sum(raw[c::3]) / (256 * 256) for c in range(3)]
        luma = [(raw[i] * 299 + raw[i + 1] * 587 + raw[i + 2] * 114) // 1000 for i in range(0, len(raw), 3)]
        steps = 0
        for y in range(256):
            row = luma[y * 256:(y + 1) * 256]
            steps += sum(abs(row[x + 1] - row[x]) for x in range(255))
            if y < 255:
                below = luma[(y + 1) * 256:(y + 2) * 256]
                steps += sum(abs(below[x] - row[x]) for x in range(256))
        self.edges = steps / (2 * 255 * 256)
        self.blocks = [sum(luma[(by * 16 + y) * 256 + bx * 16 + x] for y in range(16) for x in range(16)) / 256
                       for by in range(16) for bx in range(16)]

    def correlation(self, other):
        n = len(self.blocks)
        ma = sum(self.blocks) / n
        mb = sum(other.blocks) / n
        cov = sum((a - ma) * (b - mb) for a, b in zip(self.blocks, other.blocks))
        va = sum((a - ma) ** 2 for a in self.blocks) ** 0.5
        vb = sum((b - mb) ** 2 for b in other.blocks) ** 0.5
        return cov / (va * vb) if va > 0 and vb > 0 else 0.0

    def distance(self, other):
        """(largest mean colour difference, relative edge strength difference, block correlation)"""
        colour = max(abs(a - b) for a, b in zip(self.mean, other.mean))
        edges = abs(self.edges - other.edges) / max(self.edges, other.edges, 1e-9)
        return colour, edges, self.correlation(other)


# Within these a frame is the same scene: the mean colour within 16 of 255 per channel, edge
# strength within 35 %, block luminances correlated at 0.4 or more. Measured here, browser against
# native frame of the same song moment: the eye 0.1 / 0 % / 1.00; the face 4.6 / 9 % / 0.68 (its
# zoom follows the frame clock, so the tiles lie a little apart); the browser's face against the
# native eye 52.4 / 43 % / 0.07, outside on every count.
COLOUR_TOLERANCE = 16
EDGE_TOLERANCE = 0.35
MIN_CORRELATION = 0.4


def same_scene(a, b):
    colour, edges, correlation = a.distance(b)
    return colour <= COLOUR_TOLERANCE and edges <= EDGE_TOLERANCE and correlation >= MIN_CORRELATION


def case_scenes(web, native, shots):
    # Moments of the face zoomed to the beat (position 4, row 24) and of the eye with the
    # tutorial text (position 13, row 8).
    targets = [("face", 4, 24), ("eye", 13, 8)]
    taken = []
    with Server(prepare(web, {})) as server, Browser() as browser:
        start_page(browser, server.url + "index.html?autostart", click=False)
        for name, position, row in targets:
            status = browser.wait_for(
                "(s => (s.position > %d || s.position == %d && s.row >= %d) && s)(window.orbivolta)" % (
                    position, position, row), 130)
            check(status["state"] == "running", "state %s at %s" % (status["state"], name))
            canvas = os.path.join(shots, "web-%s.png" % name)
            browser.canvas_png(canvas)
            browser.screenshot(os.path.join(shots, "web-%s-page.png" % name))
            taken.append((name, canvas, song_ms(status)))
            print("%s: canvas taken at position %d row %d (song %d ms)" % (name, status["position"], status["row"], song_ms(status)))
    frames = {}
    for name, canvas, moment in taken:
        reference = os.path.join(shots, "native-%s.png" % name)
        subprocess.run([os.path.join(native, "orbivolta-capture"), "--at", str(moment), reference], check=True,
                       cwd=native, stdout=subprocess.DEVNULL)
        frames[name] = (Compare(pixels(canvas)), Compare(pixels(reference)))
    for name, (web_frame, native_frame) in frames.items():
        colour, edges, correlation = web_frame.distance(native_frame)
        print("%s: colour %.1f, edges %.0f %%, correlation %.2f" % (name, colour, edges * 100, correlation))
        check(same_scene(web_frame, native_frame), "the browser's %s frame is not the native one's scene" % name)
    # The measure tells the scenes apart: the browser's face is not the native eye.
    colour, edges, correlation = frames["face"][0].distance(frames["eye"][1])
    print("face against eye: colour %.1f, edges %.0f %%, correlation %.2f" % (colour, edges * 100, correlation))
    check(not same_scene(frames["face"][0], frames["eye"][1]), "the comparison cannot tell the face from the eye")


def native_message(native, pak):
    """What the native demo prints on stderr for this data.pak, headless."""
    folder = tempfile.mkdtemp(prefix="orbivolta-native-")
    shutil.copy(pak, os.path.join(folder, "data.pak"))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    result = subprocess.run([os.path.join(native, "orbivolta")], cwd=folder, env=env, capture_output=True,
                            text=True, timeout=60)
    shutil.rmtree(folder, ignore_errors=True)
    return result.stderr.strip()


def case_damaged(web, native, shots):
    with open(os.path.join(web, "data.pak"), "rb") as source:
        good = source.read()
    # Cut in half (no central directory: the module is the first thing read), and a picture
    # member's deflated bytes scrambled (its data fails to inflate).
    middle = len(good) // 2
    marble = good.index(b"data/marble.bmp") + 1000
    damaged = {
        "truncated.pak": good[:middle],
        "scrambled.pak": good[:marble] + bytes(b ^ 0x5A for b in good[marble:marble + 4096]) + good[marble + 4096:],
    }
    root = prepare(web, damaged)
    with Server(root) as server:
        for name in damaged:
            expected = native_message(native, os.path.join(root, name))
            check(expected != "", "the native demo printed nothing for %s" % name)
            with Browser() as browser:
                start_page(browser, server.url + "index.html?autostart&pak=" + name, click=False)
                browser.wait_for("window.orbivolta.state === 'failed' || window.orbivolta.state === 'ended'", 30)
                status = browser.evaluate(STATUS)
                shown = "\n".join(status["errors"]).strip()
                page = browser.evaluate("document.getElementById('log').textContent").strip()
                browser.screenshot(os.path.join(shots, "web-%s.png" % name.replace(".pak", "")))
            print("%s: native %r, browser %r" % (name, expected, shown))
            check(status["state"] == "failed", "%s: state %s" % (name, status["state"]))
            check(shown == expected, "%s: the page says %r, the native demo %r" % (name, shown, expected))
            check(expected in page, "%s: the message is not on the page" % name)


def case_short(web, native, shots):
    module = os.path.join(tempfile.mkdtemp(prefix="orbivolta-short-"), "short.xm")
    subprocess.run([os.path.join(native, "tools", "datagen"), "--short-module", module], check=True,
                   stdout=subprocess.DEVNULL)
    with open(module, "rb") as source:
        data = source.read()
    with Server(prepare(web, {"short.xm": data})) as server, Browser() as browser:
        # Paced: in the browser every frame waits for the page's animation frame already, so the
        # option changes nothing there (it must neither stop the page nor slow it). The trace, written
        # in the program's own files, reaches the console at the end.
        start_page(browser, server.url + "index.html?autostart&module=short.xm&args=--paced+--trace+/trace.txt",
                   click=False)
        status = browser.wait_for("window.orbivolta.state !== 'running' && window.orbivolta", 40)
        browser.screenshot(os.path.join(shots, "web-short-end.png"))
    positions = sorted({int(text.split()[1]) for kind, text in browser.console if text.startswith("position ")})
    print("short module: state %s after %d frames, positions seen %s" % (status["state"], status["frames"], positions))
    check(status["state"] == "ended", "the short module's run: %s" % status)
    check(status["position"] == 25 or 25 in positions, "the last scene (position 25) was not reached")
    check(any(line.startswith("Orbivolta  [average FPS=") for line in status["lines"]), "no exit line")
    check(not status["errors"], "errors: %s" % status["errors"])
    trace = [[int(x) for x in text.split()[1:]] for kind, text in browser.console if text.startswith("trace ")]
    print("short module: %d trace lines, the last %s" % (len(trace), trace[-1] if trace else None))
    check(abs(len(trace) - status["frames"]) <= 1, "%d trace lines for %d frames" % (len(trace), status["frames"]))
    check(trace and trace[-1][1] == 25 and all(a[0] <= b[0] for a, b in zip(trace, trace[1:])),
          "the trace does not run on to the last scene")


def short_module(native):
    """The generator's short test module (about 8 s to the last scene)."""
    module = os.path.join(tempfile.mkdtemp(prefix="orbivolta-short-"), "short.xm")
    subprocess.run([os.path.join(native, "tools", "datagen"), "--short-module", module], check=True,
                   stdout=subprocess.DEVNULL)
    with open(module, "rb") as source:
        return source.read()


def tga_rle(rgb, width, height):
    """A Truevision TGA of type 10 (run-length encoded true colour, 24 bits, BGR) from top-down
    RGB rows, stored bottom row first as the format's default origin (lower left) has it."""
    header = bytes([0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, width & 255, width >> 8, height & 255, height >> 8, 24, 0])
    out = bytearray(header)
    for y in reversed(range(height)):
        row = [rgb[(y * width + x) * 3:(y * width + x) * 3 + 3][::-1] for x in range(width)]
        x = 0
        while x < width:
            run = 1
            while x + run < width and run < 128 and row[x + run] == row[x]:
                run += 1
            if run > 1:
                out += bytes([0x80 | (run - 1)]) + row[x]
            else:
                literal = 1
                while (x + literal < width and literal < 128 and
                       (x + literal + 1 >= width or row[x + literal] != row[x + literal + 1])):
                    literal += 1
                out += bytes([literal - 1]) + b"".join(row[x:x + literal])
                run = literal
            x += run
    return bytes(out)


def tga_font_pak(pak, native):
    """The archive with its font picture (data/font.bmp) turned into a run-length encoded TGA,
    under the same name; checked to play to its end in the native demo with the short module,
    headless."""
    source = zipfile.ZipFile(io.BytesIO(pak))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as target:
        for member in source.infolist():
            data = source.read(member)
            if member.filename == "data/font.bmp":
                size = subprocess.run(["identify", "-format", "%w %h", "bmp:-"], input=data, check=True,
                                      capture_output=True, text=False).stdout.split()
                width, height = int(size[0]), int(size[1])
                rgb = subprocess.run(["convert", "bmp:-", "-depth", "8", "rgb:-"], input=data, check=True,
                                     capture_output=True).stdout
                data = tga_rle(rgb, width, height)
            target.writestr(member, data)
    folder = tempfile.mkdtemp(prefix="orbivolta-native-")
    os.makedirs(os.path.join(folder, "data"))
    with open(os.path.join(folder, "data.pak"), "wb") as target:
        target.write(out.getvalue())
    with open(os.path.join(folder, "data", "zik.xm"), "wb") as target:
        target.write(short_module(native))
    result = subprocess.run([os.path.join(native, "orbivolta"), "--no-sound"], cwd=folder, capture_output=True,
                            text=True, timeout=60, env=dict(os.environ, SDL_VIDEODRIVER="dummy"))
    shutil.rmtree(folder, ignore_errors=True)
    check(result.returncode == 0 and result.stdout.startswith("Orbivolta  [average FPS=") and result.stderr == "",
          "the native demo does not play the TGA font: %r %r" % (result.stdout, result.stderr))
    return out.getvalue()


def case_tga(web, native, shots):
    with open(os.path.join(web, "data.pak"), "rb") as source:
        pak = tga_font_pak(source.read(), native)
    with Server(prepare(web, {"tga.pak": pak, "short.xm": short_module(native)})) as server, Browser() as browser:
        start_page(browser, server.url + "index.html?autostart&pak=tga.pak&module=short.xm", click=False)
        status = browser.wait_for("window.orbivolta.state !== 'running' && window.orbivolta", 40)
        browser.screenshot(os.path.join(shots, "web-tga-end.png"))
    print("TGA font: state %s after %d frames, errors %s" % (status["state"], status["frames"], status["errors"]))
    check(status["state"] == "ended" and status["errors"] == [], "the run with the TGA font: %s" % status)
    check(any(line.startswith("Orbivolta  [average FPS=") for line in status["lines"]), "no exit line")


# The queue between the mixer's latest buffer and the speaker, as the page reads it: what the
# worklet still holds at a request (it asks when fewer than 2048 frames, 46 ms, are left; the new
# buffer is not counted) plus the context's own output delay (about 42 ms in Chromium, 30 to 50 in
# Firefox on a sound server). The worklet's share is the reading less the delay the driver took
# with it; the reading is smoothed, so a few ms either side of that share count as noise.
# Where the page is no secure context a script processor plays instead: it asks when fewer than
# 2048 frames are left and holds up to two buffers of 2048 frames that the context has not
# rendered yet.
WORKLET_SHARE_MS = (-5, 2048 * 1000 / 44100 + 10)
SCRIPT_SHARE_MS = (-5, 3 * 2048 * 1000 / 44100 + 10)
OUTPUT_DELAY_MS = (5, 200)


# The canvas's delay to the screen that the page gives each browser (measured from outside), which
# the page looks the sound up later by: it must tell the browsers apart.
CANVAS_DELAY_MS = {"chromium": 19, "firefox": 28}


def check_latency(status, browser_name, player="worklet"):
    print("%s: output queue %.1f ms (%s), output delay %.1f ms, outputLatency %.1f ms, baseLatency %.1f ms, "
          "%d requests" % (browser_name, status["latencyMs"], status["latencySource"], status["outputDelayMs"],
                           status["outputLatencyMs"], status["baseLatencyMs"], status["requests"]))
    check(status["player"] == player and player in status["latencySource"],
          "%s: played by %r, the queue comes from %r" % (browser_name, status["player"], status["latencySource"]))
    low, high = OUTPUT_DELAY_MS
    check(low <= status["outputDelayMs"] <= high, "%s: the output delay reads %.1f ms" % (browser_name, status["outputDelayMs"]))
    share = status["latencyMs"] - status["outputDelayMs"]
    low, high = WORKLET_SHARE_MS if player == "worklet" else SCRIPT_SHARE_MS
    check(low <= share <= high, "%s: the %s's share of the queue reads %.1f ms" % (browser_name, player, share))


def check_served(browser, server, browser_name):
    """The page's icon is one the server has (the link's own address fetched from the page, as the
    browser would ask for it), and no request of the page failed (a missing icon is a 404 in the
    console)."""
    status = browser.evaluate("fetch(document.querySelector('link[rel=icon]').href).then(r => r.status)")
    asked = sorted({path for _, path in server.requests})
    print("%s: the icon's address answers %s; paths asked for: %s" % (browser_name, status, " ".join(asked)))
    check(status == 200, "%s: the icon's address answers %s" % (browser_name, status))
    check(server.failures == [], "%s: requests failed: %s" % (browser_name, server.failures))


def audio_after_end(browser):
    """The state window.orbivolta gives the audio once the demo has ended: the context's own,
    which turns "closed" a moment after the driver closes it."""
    try:
        browser.wait_for("window.orbivolta.audio === 'closed'", 5)
    except TimeoutError:
        pass
    return browser.evaluate("window.orbivolta.audio")


def overlay_shows(browser, text):
    return browser.evaluate("!document.getElementById('overlay').hidden && "
                            "document.getElementById('prompt').textContent") == text


def centre_of(browser, element):
    box = browser.evaluate("(r => [r.x + r.width / 2, r.y + r.height / 2])"
                           "(document.getElementById('%s').getBoundingClientRect())" % element)
    return box[0], box[1]


def case_visitor(web, native, shots):
    with Server(prepare(web, {})) as server:
        with Browser() as browser:
            browser.open(server.url + "index.html")
            browser.wait_for("window.orbivolta && window.orbivolta.state === 'ready'", 30)
            title = browser.evaluate("document.querySelector('#overlay h1').textContent + ' / ' + "
                                     "document.querySelector('#overlay p').textContent")
            print("start screen: " + title)
            check(overlay_shows(browser, "Click to start"), "no 'Click to start'")
            browser.screenshot(os.path.join(shots, "web-visitor-start.png"))
            browser.click(400, 300)
            status = browser.wait_for("window.orbivolta.frames > 30 && window.orbivolta", 30)
            check(status["args"][:4] == ["--sync", "heard", "--av-offset", "-%d" % CANVAS_DELAY_MS["chromium"]],
                  "the page starts the demo with %s" % status["args"])

            browser.click(*centre_of(browser, "fullscreen"))
            browser.wait_for("document.fullscreenElement !== null", 10)
            size = browser.wait_for("(w => w % 256 === 0 && [w, innerWidth, innerHeight])"
                                    "(document.getElementById('canvas').getBoundingClientRect().width)", 5)
            print("fullscreen: canvas %d px in %dx%d" % tuple(size))
            check(size[0] == min(size[1], size[2]) // 256 * 256, "fullscreen canvas %d px in %dx%d" % tuple(size))
            browser.screenshot(os.path.join(shots, "web-visitor-fullscreen.png"))

            browser.key("rawKeyDown", "Escape", "Escape", 27)
            browser.key("keyUp", "Escape", "Escape", 27)
            browser.wait_for("document.fullscreenElement === null", 10)
            frames = browser.evaluate("window.orbivolta.frames")
            time.sleep(1)
            status = browser.evaluate(STATUS)
            check(status["state"] == "running" and status["frames"] > frames + 20,
                  "after Escape in fullscreen: %s, %d frames then %d" % (status["state"], frames, status["frames"]))
            check_latency(status, "chromium")

            browser.key("rawKeyDown", "Escape", "Escape", 27)
            browser.wait_for("window.orbivolta.state !== 'running'", 10)
            browser.key("keyUp", "Escape", "Escape", 27)
            browser.wait_for("!document.getElementById('overlay').hidden", 10)
            status = browser.evaluate(STATUS)
            check(status["state"] == "ended", "after Escape: %s" % status["state"])
            audio = audio_after_end(browser)
            check(audio == "closed", "after the end the audio is %r" % audio)
            check(overlay_shows(browser, "Play again"), "no 'Play again' after the end")
            browser.screenshot(os.path.join(shots, "web-visitor-again.png"))

            browser.click(400, 300)
            status = browser.wait_for("window.orbivolta.runs === 2 && window.orbivolta.frames > 60 && window.orbivolta", 30)
            check(status["state"] == "running" and status["audio"] == "running" and status["errors"] == [],
                  "played again: %s, audio %s, errors %s" % (status["state"], status["audio"], status["errors"]))
            check(any(text.startswith("Orbivolta  [average FPS=") for _, text in browser.console),
                  "the first run's exit line is not in the console")
            check_served(browser, server, "chromium")

        with Browser(width=390, height=844) as phone:
            check_phone(phone, server.url + "index.html", shots)


# A phone: 390x844 CSS pixels at 3 device pixels each, on a network of about 8 Mbit/s, so that
# the download takes two seconds.
PHONE = dict(width=390, height=844, deviceScaleFactor=3, mobile=True)
PHONE_BYTES_PER_S = 1000000

# A 256x256 checkerboard of single pixels on the canvas, white in its corners, the overlay hidden: in the page's picture
# every square of it is as many device pixels wide and high as every other.
CHECKERBOARD = """(() => {
  const canvas = document.getElementById('canvas'), context = canvas.getContext('2d');
  const image = context.createImageData(256, 256);
  for (let i = 0; i < 256 * 256; ++i) {
    const value = ((i >> 8) + i) & 1 ? 0 : 255;
    image.data.set([value, value, value, 255], 4 * i);
  }
  context.putImageData(image, 0, 0);
  document.getElementById('overlay').hidden = true;
  return true;
})()"""


def runs(values):
    """Lengths of the runs of equal values."""
    lengths = [1]
    for a, b in zip(values, values[1:]):
        if a == b:
            lengths[-1] += 1
        else:
            lengths.append(1)
    return lengths


def check_phone(phone, url, shots):
    """The page on a phone: the download of the program and of data.pak at once, its progress on
    the prompt, "Tap to start", and the canvas in whole device pixels (four per pixel here)."""
    phone.command("Emulation.setDeviceMetricsOverride", **PHONE)
    phone.command("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    phone.command("Network.enable")
    phone.command("Network.emulateNetworkConditions", offline=False, latency=20,
                  downloadThroughput=PHONE_BYTES_PER_S, uploadThroughput=PHONE_BYTES_PER_S // 4)
    phone.open(url)
    prompts = []
    while phone.evaluate("!window.orbivolta || window.orbivolta.state === 'loading'"):
        text = phone.evaluate("(p => p ? p.textContent : '')(document.getElementById('prompt'))")
        if text and (not prompts or prompts[-1] != text):
            prompts.append(text)
        check(len(prompts) < 1000, "still loading: %s" % prompts[-3:])
        time.sleep(0.05)
    print("phone: %d prompts while loading: %s" % (len(prompts), " / ".join(prompts[:3] + ["…"] + prompts[-2:])))
    shares = [int(text.split()[1]) for text in prompts if text.startswith("Loading… ") and text.endswith(" MB")
              and text.split()[2] == "%"]
    check(any(0 < share < 100 for share in shares), "no progress shown while loading: %s" % prompts)
    timing = phone.evaluate("Object.fromEntries(performance.getEntriesByType('resource')"
                            ".map(e => [e.name.split('/').pop(), [e.startTime, e.responseEnd]]))")
    wasm, pak = timing["orbivolta.wasm"], timing["data.pak"]
    print("phone: orbivolta.wasm %.0f to %.0f ms, data.pak %.0f to %.0f ms" % (wasm[0], wasm[1], pak[0], pak[1]))
    check(wasm[0] < pak[1] and pak[0] < wasm[1], "the program and data.pak were not fetched at once")
    check(overlay_shows(phone, "Tap to start"), "the phone's page does not say 'Tap to start'")

    box = phone.evaluate("(r => [r.left, r.top, r.width, devicePixelRatio])"
                         "(document.getElementById('canvas').getBoundingClientRect())")
    left, top, width = (round(v * box[3], 2) for v in box[:3])
    print("phone: canvas %.2f device pixels wide at (%.2f, %.2f), %s device pixels a CSS pixel" % (width, left, top, box[3]))
    check(abs(width - 1024) < 0.1, "the phone's canvas is %.2f device pixels wide, not 1024" % width)
    check(abs(left - round(left)) < 0.1 and abs(top - round(top)) < 0.1,
          "the phone's canvas lies at (%.2f, %.2f) device pixels" % (left, top))
    phone.evaluate(CHECKERBOARD)
    shot = os.path.join(shots, "web-visitor-phone.png")
    phone.screenshot(shot)
    size = subprocess.run(["identify", "-format", "%w %h", shot], check=True, capture_output=True, text=True).stdout
    columns, rows = (int(v) for v in size.split())
    raw = subprocess.run(["convert", shot, "-colorspace", "gray", "-depth", "8", "gray:-"], check=True,
                         capture_output=True).stdout
    # The squares along the row and the column through the canvas's middle, from the first
    # (white) square's first device pixel on.
    middle_x, middle_y = int(left + 512) + 1, int(top + 512) + 1
    row = [raw[middle_y * columns + x] > 127 for x in range(columns)]
    column = [raw[y * columns + middle_x] > 127 for y in range(rows)]
    row, column = row[row.index(True):][:1024], column[column.index(True):][:1024]
    widths, heights = sorted(set(runs(row))), sorted(set(runs(column)))
    print("phone: a %dx%d picture; the checkerboard's squares %s device pixels wide, %s high" % (
        columns, rows, widths, heights))
    check(widths == [4] and heights == [4], "the phone's pixels are %s wide and %s high" % (widths, heights))


def case_served(web, native, shots):
    root = prepare(web, {})
    # Served over plain http to another host's name (mapped to this machine): no secure context,
    # so no AudioWorklet; a script processor plays the sound and the heard clock follows it.
    with Server(root) as server, Browser(options=["--host-resolver-rules=MAP orbivolta.test 127.0.0.1"]) as browser:
        port = server.httpd.server_address[1]
        start_page(browser, "http://orbivolta.test:%d/index.html" % port)
        check(browser.evaluate("isSecureContext") is False, "http://orbivolta.test is a secure context")
        first = browser.wait_for("(s => s.audio === 'running' && s.position >= 0 && s.requests > 4 && s)"
                                 "(JSON.parse(JSON.stringify(window.orbivolta)))", 20)
        time.sleep(4)
        status = browser.evaluate(STATUS)
        played = song_ms(status) - song_ms(first)
        clocked = status["ms"] - first["ms"]
        print("not secure: song advanced %d ms while the clock advanced %d ms, %d frames starved" % (
            played, clocked, status["starved"]))
        check(status["state"] == "running" and status["errors"] == [], "not secure: %s, errors %s" % (
            status["state"], status["errors"]))
        check(played > 3000 and abs(played - clocked) < 400, "not secure: song advanced %d ms, clock %d ms" % (played, clocked))
        check_latency(status, "not secure", "script processor")
        check_lines_while_playing(browser, status, "script processor")
    # Opened from the disk, Chromium fetches nothing: the page says how to serve it.
    with Browser() as browser:
        browser.open("file://%s/index.html" % root)
        browser.wait_for("window.orbivolta && window.orbivolta.state === 'failed'", 30)
        text = browser.evaluate("document.getElementById('prompt').textContent")
        print("from a file: %r" % text)
        check("needs a web server" in text and "python3 -m http.server" in text, "from a file the page says %r" % text)
    shutil.rmtree(root, ignore_errors=True)


# Counts the page's reads of Firefox's outputLatency and getOutputTimestamp() (two reads of
# outputLatency each) in window.latencyReads. On Linux Firefox asks its sound server for each
# while holding its audio graph's lock, and an audio callback arriving meanwhile can stop the
# page's thread for good: the driver reads neither there.
COUNT_LATENCY_READS = """(() => {
  const reads = window.latencyReads = { outputLatency: 0, getOutputTimestamp: 0 };
  const proto = AudioContext.prototype, latency = Object.getOwnPropertyDescriptor(proto, 'outputLatency');
  Object.defineProperty(proto, 'outputLatency', { configurable: true,
                                                  get() { reads.outputLatency += 1; return latency.get.call(this); } });
  const stamp = proto.getOutputTimestamp;
  proto.getOutputTimestamp = function () { reads.getOutputTimestamp += 1; return stamp.call(this); };
  return true;
})()"""


def case_firefox(web, native, shots):
    module = os.path.join(tempfile.mkdtemp(prefix="orbivolta-short-"), "short.xm")
    subprocess.run([os.path.join(native, "tools", "datagen"), "--short-module", module], check=True,
                   stdout=subprocess.DEVNULL)
    with open(module, "rb") as source:
        data = source.read()
    root = prepare(web, {"short.xm": data})
    with Server(root) as server, PrivateSound() as sound, Firefox(env=sound.env) as browser:
        # The demo's own song: its position follows the sound. Firefox's audio runs some 1.7 s
        # after the first frame; the song waits for it.
        start_page(browser, server.url + "index.html", before_click=COUNT_LATENCY_READS)
        first = browser.wait_for("(s => s.audio === 'running' && s.position >= 0 && s.requests > 4 && s)"
                                 "(JSON.parse(JSON.stringify(window.orbivolta)))", 20)
        time.sleep(4)
        status = browser.evaluate(STATUS)
        played = song_ms(status) - song_ms(first)
        clocked = status["ms"] - first["ms"]
        print("firefox: song advanced %d ms while the clock advanced %d ms" % (played, clocked))
        check(played > 0 and abs(played - clocked) < 400, "firefox: song advanced %d ms, clock %d ms" % (played, clocked))
        check_latency(status, "firefox")
        reads = browser.evaluate("window.latencyReads")
        print("firefox: the page read outputLatency %(outputLatency)d times, getOutputTimestamp() %(getOutputTimestamp)d" % reads)
        check(reads == {"outputLatency": 0, "getOutputTimestamp": 0},
              "firefox: the page read outputLatency %(outputLatency)d times, getOutputTimestamp() %(getOutputTimestamp)d" % reads)
        check(status["args"][:4] == ["--sync", "heard", "--av-offset", "-%d" % CANVAS_DELAY_MS["firefox"]],
              "firefox: the page starts the demo with %s" % status["args"])
        browser.screenshot(os.path.join(shots, "web-firefox-playing.png"))
        check_served(browser, server, "firefox")

        # The short module, to its end by itself, the page opened from the disk: Firefox reads
        # the files next to it.
        start_page(browser, "file://%s/index.html?module=short.xm" % root)
        status = browser.wait_for("window.orbivolta.state !== 'running' && JSON.parse(JSON.stringify(window.orbivolta))", 60)
        check(status["state"] == "ended", "firefox: the short module's run: %s" % status)
        check(status["position"] == 25, "firefox: ended at position %d, not in the last scene" % status["position"])
        audio = audio_after_end(browser)
        check(audio == "closed", "firefox: after the end the audio is %r" % audio)
        check(any(line.startswith("Orbivolta  [average FPS=") for line in status["lines"]), "firefox: no exit line")
        browser.wait_for("!document.getElementById('overlay').hidden", 10)
        check(overlay_shows(browser, "Play again"), "firefox: no 'Play again' after the end")
        browser.screenshot(os.path.join(shots, "web-firefox-end.png"))
    shutil.rmtree(root, ignore_errors=True)


def case_driver(web, native, shots):
    # A process with only 0, 1 and 2 open: the driver's first pipe becomes 3 and 4, the very
    # descriptors it hands to Chromium.
    code = ("import sys; sys.path.insert(0, %r); import os; from browser import Browser\n"
            "probe = os.pipe(); os.close(probe[0]); os.close(probe[1]); assert probe == (3, 4), probe\n"
            "with Browser() as b: print(b.evaluate('6 * 7'))\n") % os.path.dirname(os.path.abspath(__file__))
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60, close_fds=True)
    check(result.returncode == 0 and result.stdout.strip() == "42",
          "the driver with its pipe on 3 and 4: %s %s" % (result.stdout, result.stderr[-500:]))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    case, web, native = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    with open(os.path.join(web, "data.pak"), "rb") as pak:
        ROW_STARTS.extend(RowStarts(pak.read()))
    shots = os.path.join(web, "screenshots")
    os.makedirs(shots, exist_ok=True)
    cases = {"start": case_start, "scenes": case_scenes, "damaged": case_damaged, "short": case_short,
             "visitor": case_visitor, "served": case_served, "firefox": case_firefox, "driver": case_driver,
             "tga": case_tga}
    cases[case](web, native, shots)
    print("PASS: " + case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
