#!/usr/bin/env python3
"""The Windows build under Wine, one case per run: wine_test.py CASE WINDOWS_BUILD NATIVE_BUILD.

Every run copies the files of WINDOWS_BUILD/release-files.txt, and nothing else, into a folder of
its own under WINDOWS_BUILD/wine-runs/ and starts orbivolta.exe there in the Wine prefix
WINDOWS_BUILD/wine-prefix, on a private Xvfb where it needs a display. The prefix's desktop lives
on one display at a time: the cases take turns (ctest's RESOURCE_LOCK).

Cases:
  prefix    makes the Wine prefix (wineboot), once; the other cases need it.
  short     the short test module (a disk override data\\zik.xm) plays into a private PulseAudio
            null sink to the last scene by itself: status 0, the exit line in stdout.txt, no
            stderr.txt, no leaks in memleaks.log, and the sink's monitor is not silent.
  scene     the window, titled Orbivolta, is a whole multiple of 256 on the desktop, made of
            whole-pixel blocks; at the face scene it shows the native capture's frame of the same
            song moment (by structure, as the browser tests compare); Escape ends the demo with
            its exit line.
  damaged   a damaged data.pak shows the message box, captioned "Error", with the native demo's
            message also in stderr.txt; Return dismisses it and the demo exits with status 0.
  override  a disk override data\\font.bmp is read instead of the archive's member (a broken one
            gives the native demo's message about it).
  tga       a data.pak whose font picture is a TGA (read by SDL_image's reader after the BMP
            reader refuses it) plays the short module to its end, headless, as the native demo does.
  elsewhere orbivolta.exe started by its full path from another folder: it looks for data.pak
            there and says "data.pak: no such file" in the box and in stderr.txt, which lands
            beside the exe, while memleaks.log lands in the folder it was started in.
  paced     "Orbivolta (paced).bat", started by its full path from another folder, starts the
            exe in its own folder at one frame per refresh (the exit line's rate near 60 fps).
  resources the exe's resources as Windows reads them (tools/resource_probe.exe): the manifest
            through an activation context, its DPI awareness per monitor, the version strings of
            the native demo's version and the icon's six sizes; the running window's icon (what
            Wine gives the X server) is the icon file's 16x16 image, pixel for pixel.
  options   --help answers in stdout.txt, an unknown option in stderr.txt with status 2, each as
            the native demo does but for the native window's note on sdl12-compat's scaling.
Screenshots go to WINDOWS_BUILD/screenshots/.
"""
import array
import ast
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from web_test import Compare, pixels, same_scene  # noqa: E402  the browser tests' frame structure
from web_test import short_module, tga_font_pak  # noqa: E402  the fixtures of the TGA font

ROW_MS = 120           # speed 6 at 125 BPM
POSITION_MS = 64 * ROW_MS
EXIT_LINE = "Orbivolta  [average FPS="
WINE64 = shutil.which("wine64") or "/usr/lib/wine/wine64"   # Debian puts its loader off PATH


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def scale_note():
    """The Linux usage's note on sdl12-compat's scaling variable, from the one line that holds it."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "demo", "WindowScaleNote.h")
    with open(header) as source:
        found = re.search(r'^const char \*const sdl12CompatScaleNote = (".*");$', source.read(), re.M)
    check(found is not None, "no note in %s" % header)
    return ast.literal_eval(found.group(1))


def wine_environment(build):
    return dict(os.environ, WINEPREFIX=os.path.join(build, "wine-prefix"), WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree,mshtml=", WINELOADER=WINE64)


def read_text(path):
    """A file the exe wrote in text mode, its line ends as on Linux; None when it is not there."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as source:
        return source.read().decode("latin-1").replace("\r\n", "\n")


class Xvfb:
    """A private X server on a display number it picks itself."""

    def __init__(self, size="1280x1024"):
        self.size = size

    def __enter__(self):
        reader, writer = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", self.size + "x24",
                                         "-nolisten", "tcp"], pass_fds=[writer],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as numbers:
            number = numbers.readline().strip()
        check(number != "", "Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()


class PulseSink:
    """A private PulseAudio with one null sink, its own runtime folder and socket; records the
    sink's monitor as 16-bit stereo at 44100 Hz."""

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="orbivolta-pulse-")
        self.socket = os.path.join(self.folder, "native")
        self.env = dict(os.environ, HOME=self.folder, XDG_RUNTIME_DIR=os.path.join(self.folder, "run"),
                        PULSE_SERVER="unix:" + self.socket)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.log = open(os.path.join(self.folder, "pulse.log"), "w")
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--disable-shm=yes",
             "--use-pid-file=no", "-L", "module-null-sink sink_name=heard rate=44100 channels=2",
             "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket],
            env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        for _ in range(100):
            if subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0:
                break
            time.sleep(0.1)
        else:
            fail("PulseAudio did not start")
        self.recording = os.path.join(self.folder, "monitor.raw")
        self.recorder = subprocess.Popen(["parec", "-d", "heard.monitor", "--raw", "--format=s16le", "--rate=44100",
                                          "--channels=2", self.recording], env=self.env)
        return self

    def rms(self):
        """The recorded sound's root mean square, 1.0 at full scale."""
        samples = array.array("h")
        with open(self.recording, "rb") as source:
            data = source.read()
        samples.frombytes(data[:len(data) // 2 * 2])
        if len(samples) == 0:
            return 0.0
        return math.sqrt(sum(s * s for s in samples) / len(samples)) / 32768

    def __exit__(self, *exc):
        self.recorder.terminate()
        self.recorder.wait()
        self.server.terminate()
        self.server.wait()
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class Run:
    """orbivolta.exe in a folder of its own with the release's files and extra files."""

    def __init__(self, build, name, extra=None, pak=None):
        self.build = build
        self.folder = os.path.join(build, "wine-runs", name)
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        with open(os.path.join(build, "release-files.txt")) as listing:
            for line in listing.read().splitlines():
                shutil.copy(os.path.join(build, line), self.folder)
        if pak is not None:
            with open(os.path.join(self.folder, "data.pak"), "wb") as out:
                out.write(pak)
        for path, data in (extra or {}).items():
            target = os.path.join(self.folder, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as out:
                out.write(data)

    def start(self, args, env, cwd=None):
        """Started in its folder, or by its full path from the folder cwd."""
        self.env = env
        self.log = open(os.path.join(self.folder, "wine.log"), "w")
        exe = "orbivolta.exe" if cwd is None else os.path.join(self.folder, "orbivolta.exe")
        self.process = subprocess.Popen([WINE64, exe] + args, cwd=cwd or self.folder, env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def start_command(self, command, env, cwd):
        """A Wine command other than the exe, started in the folder cwd."""
        self.env = env
        self.log = open(os.path.join(self.folder, "wine.log"), "w")
        self.process = subprocess.Popen([WINE64] + command, cwd=cwd, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def wait(self, seconds):
        try:
            status = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            fail("orbivolta.exe did not end within %d s" % seconds)
        self.log.close()
        # The prefix's server and desktop end with the last program: the next run may be on
        # another display.
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
        return status

    def file(self, name):
        return read_text(os.path.join(self.folder, name))

    def check_clean_exit(self, status):
        """Status 0, only the exit line in stdout.txt, no stderr.txt, no leaks, no memory.log."""
        check(status == 0, "exit status %d; stderr.txt: %r" % (status, self.file("stderr.txt")))
        out = self.file("stdout.txt") or ""
        check(out.startswith(EXIT_LINE) and out.count("\n") == 1, "stdout.txt: %r" % out)
        check(self.file("stderr.txt") is None, "stderr.txt was left: %r" % self.file("stderr.txt"))
        leaks = self.file("memleaks.log") or ""
        check("No memory leaks" in leaks, "memleaks.log: %r" % leaks[-300:])
        check(self.file("memory.log") is None, "memory.log was written")


def x(display, *args, check_status=True):
    """xdotool, ImageMagick or another X client on the display; its standard output."""
    result = subprocess.run(list(args), env=dict(os.environ, DISPLAY=display), capture_output=True, text=True)
    if check_status and result.returncode != 0:
        fail("%s: %s" % (" ".join(args), result.stderr.strip()))
    return result.stdout.strip()


def wait_for_window(display, name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = x(display, "xdotool", "search", "--onlyvisible", "--name", name, check_status=False)
        if found:
            return found.split()[0]
        time.sleep(0.1)
    fail("no window named %s within %d s" % (name, seconds))


def window_geometry(display, window):
    """(x, y, width, height) of the window on the screen."""
    values = dict(line.split("=", 1) for line in x(display, "xdotool", "getwindowgeometry", "--shell", window).split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def press(display, window, key):
    """The key held a moment over the window: without a window manager the focus follows the pointer,
    and the demo reads the key's state once a frame."""
    left, top, width, height = window_geometry(display, window)
    x(display, "xdotool", "mousemove", str(left + width // 2), str(top + height // 2))
    time.sleep(0.3)
    x(display, "xdotool", "keydown", key)
    time.sleep(0.5)
    x(display, "xdotool", "keyup", key)


def native_stderr(native, files):
    """What the native demo prints on stderr in a folder of these files, headless."""
    folder = tempfile.mkdtemp(prefix="orbivolta-native-")
    for path, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(folder, path)), exist_ok=True)
        with open(os.path.join(folder, path), "wb") as out:
            out.write(data)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    result = subprocess.run([os.path.join(native, "orbivolta"), "--no-sound"], cwd=folder, env=env,
                            capture_output=True, text=True, timeout=60)
    shutil.rmtree(folder, ignore_errors=True)
    return result.stderr


def last_trace_line(path):
    """(ms, position, row) of the trace's last whole line, or None."""
    text = read_text(path) or ""
    lines = [line for line in text.split("\n") if len(line.split()) == 3]
    return tuple(int(v) for v in lines[-1].split()) if lines else None


def case_prefix(build, native, shots):
    prefix = os.path.join(build, "wine-prefix")
    if os.path.exists(os.path.join(prefix, "system.reg")):
        print("the prefix is there")
        return
    started = time.monotonic()
    env = wine_environment(build)
    env.pop("DISPLAY", None)
    subprocess.run([WINE64, "wineboot", "-i"], env=env, check=True, capture_output=True, timeout=300)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    print("wineboot: %.1f s" % (time.monotonic() - started))


def case_short(build, native, shots):
    module = os.path.join(tempfile.mkdtemp(prefix="orbivolta-short-"), "short.xm")
    subprocess.run([os.path.join(native, "tools", "datagen"), "--short-module", module], check=True,
                   stdout=subprocess.DEVNULL)
    with open(module, "rb") as source:
        run = Run(build, "short", {"data/zik.xm": source.read()})
    with Xvfb() as xvfb, PulseSink() as sink:
        env = dict(wine_environment(build), DISPLAY=xvfb.display, PULSE_SERVER=sink.env["PULSE_SERVER"])
        started = time.monotonic()
        run.start(["--trace", "trace.txt"], env)
        status = run.wait(60)
        rms = sink.rms()
    last = last_trace_line(os.path.join(run.folder, "trace.txt"))
    print("short module: ended after %.1f s, last frame at %s, the sink's RMS %.3f" % (
        time.monotonic() - started, last, rms))
    run.check_clean_exit(status)
    check(last is not None and last[1] == 25, "the last scene (position 25) was not reached: %s" % (last,))
    check(rms > 0.01, "the music was not heard: RMS %.4f" % rms)


def whole_pixel_blocks(path, scale):
    """The share of scale x scale blocks of the picture whose pixels are not all alike."""
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    side = 256 * scale
    check(len(raw) == side * side * 3, "%s is not %dx%d" % (path, side, side))
    uneven = 0
    for by in range(256):
        for bx in range(256):
            first = raw[(by * scale * side + bx * scale) * 3:][:3]
            for y in range(scale):
                row = (by * scale + y) * side + bx * scale
                if raw[row * 3:(row + scale) * 3] != first * scale:
                    uneven += 1
                    break
    return uneven / (256 * 256)


def case_scene(build, native, shots):
    run = Run(build, "scene")
    with Xvfb("1280x1024") as xvfb:
        env = dict(wine_environment(build), DISPLAY=xvfb.display)
        run.start(["--no-sound", "--trace", "trace.txt"], env)
        # Found by its title, which is the program's name, not SDL's default.
        window = wait_for_window(xvfb.display, "^Orbivolta$", 20)
        _, _, width, height = window_geometry(xvfb.display, window)
        # 3x on a 1024-line desktop: 768 is the largest multiple of 256 within 80 % of its height.
        check((width, height) == (768, 768), "the window is %dx%d, not 768x768" % (width, height))
        # The face, zoomed to the beat (positions 3 and 4), a quarter into its first position.
        target = 3 * POSITION_MS + 16 * ROW_MS
        trace = os.path.join(run.folder, "trace.txt")
        deadline = time.monotonic() + 90
        while True:
            before = last_trace_line(trace)
            if before is not None and before[1] * POSITION_MS + before[2] * ROW_MS >= target:
                break
            check(time.monotonic() < deadline and run.process.poll() is None, "the face scene was not reached")
            time.sleep(0.05)
        shot = os.path.join(shots, "wine-face.png")
        x(xvfb.display, "import", "-window", window, shot)
        after = last_trace_line(trace)
        x(xvfb.display, "import", "-window", "root", os.path.join(shots, "wine-desktop.png"))
        # F11: fullscreen at the desktop's own size, the picture 4x between black bars.
        press(xvfb.display, window, "F11")
        fullscreen = None
        for _ in range(50):
            fullscreen = window_geometry(xvfb.display, window)
            if fullscreen[2:] == (1280, 1024):
                break
            time.sleep(0.1)
        time.sleep(0.5)
        fullscreen_shot = os.path.join(shots, "wine-fullscreen.png")
        x(xvfb.display, "import", "-window", "root", fullscreen_shot)
        press(xvfb.display, window, "Escape")
        status = run.wait(15)
    print("window %dx%d; face taken between the frames %s and %s (ms, position, row)" % (width, height, before, after))
    check(after[1] in (3, 4), "the shot was taken after the face scene: %s" % (after,))
    print("fullscreen: %s" % (fullscreen,))
    check(fullscreen[2:] == (1280, 1024), "F11 did not make the window the desktop's size: %s" % (fullscreen,))
    screen = subprocess.run(["convert", fullscreen_shot, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    rows = [screen[y * 1280 * 3:(y + 1) * 1280 * 3] for y in range(1024)]
    bars = max(max(row[:128 * 3]) for row in rows), max(max(row[1152 * 3:]) for row in rows)
    picture = sum(sum(row[128 * 3:1152 * 3]) for row in rows) / (1024 * 1024 * 3)
    print("fullscreen: the bars' brightest value %s, the picture's mean %.1f" % (bars, picture))
    check(bars == (0, 0), "the bars beside the fullscreen picture are not black")
    check(picture > 20, "no picture between the bars")
    uneven = whole_pixel_blocks(shot, 3)
    print("3x3 blocks not of one colour: %.2f %%" % (uneven * 100))
    check(uneven == 0, "the picture is not scaled by whole pixels: %.2f %% of its blocks are uneven" % (uneven * 100))
    # The shot shows a frame between the two traced ones: the native capture's frames at both
    # ends and half way, the nearest of them compared (the face's zoom follows the beat).
    wine_frame = Compare(pixels(shot))
    nearest = None
    for k, moment in enumerate((before[0], (before[0] + after[0]) // 2, after[0])):
        reference = os.path.join(shots, "native-face-%d.png" % k)
        subprocess.run([os.path.join(native, "orbivolta-capture"), "--at", str(moment), reference], check=True,
                       cwd=native, stdout=subprocess.DEVNULL)
        native_frame = Compare(pixels(reference))
        colour, edges, correlation = wine_frame.distance(native_frame)
        print("face against the native frame at %d ms: colour %.1f, edges %.0f %%, correlation %.2f" % (
            moment, colour, edges * 100, correlation))
        if nearest is None or colour < nearest[0]:
            nearest = (colour, native_frame)
    check(same_scene(wine_frame, nearest[1]), "the window's face frame is not the native one's scene")
    # The measure tells the scenes apart: the window's face is not the native logo of the start.
    logo = os.path.join(shots, "native-logo.png")
    subprocess.run([os.path.join(native, "orbivolta-capture"), "--at", "3000", logo], check=True, cwd=native,
                   stdout=subprocess.DEVNULL)
    check(not same_scene(wine_frame, Compare(pixels(logo))), "the comparison cannot tell the face from the logo")
    run.check_clean_exit(status)


def case_damaged(build, native, shots):
    with open(os.path.join(build, "data.pak"), "rb") as source:
        good = source.read()
    # Cut in half: no central directory, so the module, the first thing read, cannot be found.
    damaged = good[:len(good) // 2]
    expected = native_stderr(native, {"data.pak": damaged})
    check(expected.strip() != "", "the native demo printed nothing for the damaged archive")
    run = Run(build, "damaged", pak=damaged)
    with Xvfb("1280x1024") as xvfb:
        run.start(["--no-sound"], dict(wine_environment(build), DISPLAY=xvfb.display))
        box = wait_for_window(xvfb.display, "^Error$", 20)
        time.sleep(0.5)
        x(xvfb.display, "import", "-window", "root", os.path.join(shots, "wine-error-box.png"))
        caption = x(xvfb.display, "xdotool", "getwindowname", box)
        check(run.process.poll() is None, "the demo did not wait for the box")
        press(xvfb.display, box, "Return")
        status = run.wait(15)
    shown = run.file("stderr.txt")
    print("box %r; stderr.txt %r; native %r" % (caption, shown, expected))
    check(caption == "Error", "the box's caption is %r" % caption)
    check(status == 0, "exit status %d" % status)
    check(shown == expected, "stderr.txt says %r, the native demo %r" % (shown, expected))
    check(run.file("stdout.txt") is None, "stdout.txt: %r" % run.file("stdout.txt"))


def case_override(build, native, shots):
    with open(os.path.join(build, "data.pak"), "rb") as source:
        good = source.read()
    broken = b"BM not a picture"
    expected = native_stderr(native, {"data.pak": good, "data/font.bmp": broken})
    check("font.bmp" in expected, "the native demo did not name the font: %r" % expected)
    run = Run(build, "override", {"data/font.bmp": broken})
    run.start(["--no-sound"], dict(wine_environment(build), SDL_VIDEODRIVER="dummy"))
    status = run.wait(30)
    shown = run.file("stderr.txt")
    print("stderr.txt %r; native %r" % (shown, expected))
    check(status == 0, "exit status %d" % status)
    check(shown == expected, "stderr.txt says %r, the native demo %r" % (shown, expected))


def case_tga(build, native, shots):
    with open(os.path.join(build, "data.pak"), "rb") as source:
        pak = tga_font_pak(source.read(), native)
    run = Run(build, "tga", {"data/zik.xm": short_module(native)}, pak=pak)
    run.start(["--no-sound"], dict(wine_environment(build), SDL_VIDEODRIVER="dummy"))
    status = run.wait(60)
    print("TGA font: status %d, stdout.txt %r" % (status, run.file("stdout.txt")))
    run.check_clean_exit(status)


def case_elsewhere(build, native, shots):
    run = Run(build, "elsewhere exe")
    started_in = os.path.join(build, "wine-runs", "elsewhere cwd")
    shutil.rmtree(started_in, ignore_errors=True)
    os.makedirs(started_in)
    expected = "Cannot Load Module: 'zip:data.pak,data/zik.xm' (data.pak: no such file)"
    with Xvfb("1280x1024") as xvfb:
        run.start(["--no-sound"], dict(wine_environment(build), DISPLAY=xvfb.display), cwd=started_in)
        box = wait_for_window(xvfb.display, "^Error$", 20)
        time.sleep(0.5)
        x(xvfb.display, "import", "-window", "root", os.path.join(shots, "wine-elsewhere-box.png"))
        press(xvfb.display, box, "Return")
        status = run.wait(15)
    shown = run.file("stderr.txt")
    left = sorted(os.listdir(started_in))
    print("stderr.txt beside the exe %r; left in the folder it was started in: %s" % (shown, left))
    check(status == 0, "exit status %d" % status)
    check(shown == expected, "stderr.txt says %r, not %r" % (shown, expected))
    check(left == ["memleaks.log"], "the folder it was started in holds %s, not only memleaks.log" % left)
    check("No memory leaks" in (read_text(os.path.join(started_in, "memleaks.log")) or ""), "memleaks.log has leaks")
    check(not os.path.exists(os.path.join(run.folder, "memleaks.log")), "memleaks.log was written beside the exe")


def case_paced(build, native, shots):
    run = Run(build, "paced starter")
    started_in = os.path.join(build, "wine-runs", "paced cwd")
    shutil.rmtree(started_in, ignore_errors=True)
    os.makedirs(started_in)
    starter = os.path.join(run.folder, "Orbivolta (paced).bat")
    with Xvfb("1280x1024") as xvfb, PulseSink() as sink:
        env = dict(wine_environment(build), DISPLAY=xvfb.display, PULSE_SERVER=sink.env["PULSE_SERVER"])
        # Opened as Explorer opens it on a double click (start, by its Unix path here): cmd runs
        # it and ends as soon as it has started the exe; the exe runs on.
        run.start_command(["start", "/unix", starter], env, started_in)
        window = wait_for_window(xvfb.display, "^(SDL_app|Orbivolta)$", 30)
        time.sleep(5)
        press(xvfb.display, window, "Escape")
        status = run.wait(30)
    out = run.file("stdout.txt") or ""
    print("cmd's status %d; stdout.txt beside the exe %r; left where it was started: %s" % (
        status, out, sorted(os.listdir(started_in))))
    check(out.startswith(EXIT_LINE), "no exit line in stdout.txt: %r" % out)
    fps = int(out[len(EXIT_LINE):].split("]")[0])
    check(30 <= fps <= 75, "the batch file's run drew %d frames a second, not one a refresh" % fps)
    check("No memory leaks" in (run.file("memleaks.log") or ""), "no clean memleaks.log in the exe's folder")
    check(os.listdir(started_in) == [], "files were written where the batch file was started")


def icon_images(path):
    """{side: [ARGB as one number per pixel, from the top]} of each 32-bit image of an .ico file."""
    with open(path, "rb") as source:
        data = source.read()
    images = {}
    for entry in range(struct.unpack_from("<H", data, 4)[0]):
        width, _, _, _, _, bits, _, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * entry)
        side = width or 256
        check(bits == 32, "the icon's %d image has %d bits a pixel" % (side, bits))
        pixels = []
        for y in range(side):
            row = offset + 40 + (side - 1 - y) * side * 4
            for x in range(side):
                b, g, r, a = data[row + x * 4:row + x * 4 + 4]
                pixels.append(a << 24 | r << 16 | g << 8 | b)
        images[side] = pixels
    return images


def window_icons(display, window):
    """{side: [ARGB pixels]} of the window's _NET_WM_ICON, as the window manager reads it."""
    text = x(display, "xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "=$0+", "_NET_WM_ICON")
    check("=" in text, "the window has no icon: %r" % text)
    values = [int(v) for v in text.split("=", 1)[1].replace(" ", "").split(",") if v]
    icons = {}
    while len(values) >= 2:
        width, height = values[0], values[1]
        icons[width] = values[2:2 + width * height]
        values = values[2 + width * height:]
    return icons


def case_resources(build, native, shots):
    run = Run(build, "resources")
    env = wine_environment(build)
    probe = subprocess.run([WINE64, os.path.join(build, "resource_probe.exe"), "orbivolta.exe"], cwd=run.folder,
                           env=env, capture_output=True, text=True, timeout=60)
    subprocess.run(["wineserver", "-w"], env=env, timeout=60)
    found = dict(line.split("=", 1) for line in probe.stdout.splitlines() if "=" in line)
    print("resources: %s" % found)
    version = subprocess.run([os.path.join(native, "orbivolta"), "--version"], capture_output=True, text=True,
                             cwd=tempfile.mkdtemp(prefix="orbivolta-version-"), timeout=30).stdout.split()[1]
    check(found.get("manifest") == "read", "Windows reads no manifest from the exe: %r" % found.get("manifest"))
    check(found.get("dpiAware") == "true/pm", "the manifest's dpiAware: %r" % found.get("dpiAware"))
    check(found.get("dpiAwareness", "").startswith("PerMonitorV2"), "the manifest's dpiAwareness: %r" %
          found.get("dpiAwareness"))
    check(found.get("ProductName") == "Orbivolta", "ProductName %r" % found.get("ProductName"))
    check(found.get("ProductVersion") == version and found.get("FileVersion") == version,
          "the version strings %r, %r, not the demo's %s" % (found.get("ProductVersion"), found.get("FileVersion"), version))
    check(found.get("icon") == "16,24,32,48,64,256", "the icon's sizes: %r" % found.get("icon"))
    icon_file = icon_images(os.path.join(build, "orbivolta.ico"))
    with Xvfb("1280x1024") as xvfb:
        run.start(["--no-sound"], dict(env, DISPLAY=xvfb.display))
        window = wait_for_window(xvfb.display, "^(SDL_app|Orbivolta)$", 20)
        time.sleep(1)
        shown = window_icons(xvfb.display, window)
        press(xvfb.display, window, "Escape")
        status = run.wait(15)
    print("the window's icons: %s" % sorted(shown))
    check(16 in shown, "the window has no 16x16 icon: %s" % sorted(shown))
    for side, pixels in shown.items():
        check(side in icon_file and pixels == icon_file[side], "the window's %dx%d icon is not the icon file's" % (side, side))
    run.check_clean_exit(status)


def case_options(build, native, shots):
    env = dict(wine_environment(build), SDL_VIDEODRIVER="dummy")
    for name, args, status_wanted, file_name in [("help", ["--help"], 0, "stdout.txt"),
                                                 ("bad", ["--frames-per-day", "7"], 2, "stderr.txt")]:
        native_result = subprocess.run([os.path.join(native, "orbivolta")] + args, capture_output=True, text=True,
                                       timeout=30)
        expected = native_result.stdout if file_name == "stdout.txt" else native_result.stderr
        # The usage there leaves out sdl12-compat's scaling variable, which nothing reads.
        note = scale_note()
        check(note in expected, "%s: the native usage has no %r" % (name, note))
        expected = expected.replace(note, "")
        run = Run(build, "options-" + name)
        run.start(args, env)
        status = run.wait(30)
        shown = run.file(file_name)
        other = run.file("stderr.txt" if file_name == "stdout.txt" else "stdout.txt")
        print("%s: status %d, %s of %d lines" % (" ".join(args), status, file_name, (shown or "").count("\n")))
        check(status == status_wanted and native_result.returncode == status_wanted,
              "%s: status %d, native %d" % (name, status, native_result.returncode))
        check(shown == expected, "%s: %s says %r, the native demo %r" % (name, file_name, shown, expected))
        check(other is None, "%s: the other file was written: %r" % (name, other))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    case, build, native = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    shots = os.path.join(build, "screenshots")
    os.makedirs(shots, exist_ok=True)
    cases = {"prefix": case_prefix, "short": case_short, "scene": case_scene, "damaged": case_damaged,
             "override": case_override, "elsewhere": case_elsewhere, "paced": case_paced,
             "resources": case_resources, "options": case_options, "tga": case_tga}
    if case not in cases:
        print(__doc__)
        sys.exit(2)
    cases[case](build, native, shots)
    print("%s passed" % case)


if __name__ == "__main__":
    main()
