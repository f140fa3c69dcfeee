#!/usr/bin/env python3
"""Drives the Tonelift window with a seeded random sequence of real actions.

Run by scripts/soak.sh, which builds the sanitized program and starts the X
server and window manager; this script only needs DISPLAY and the program.
It opens photos and broken files, drags sliders, types into fields, undoes,
redoes, resets, paints and erases, switches modes, resizes, goes full screen,
saves in each format, and closes and opens the window again, all through the
mouse and keyboard (xdotool). After every action it checks that the program
is still there, that its error output holds no sanitizer report, and that
its event loop answers a _NET_WM_PING within a bound.

Exit status: 0 clean, 1 when anything was found (each finding is printed
with the seed and the action that preceded it).
"""

import argparse
import ctypes
import ctypes.util
import os
import random
import re
import select
import shutil
import subprocess
import sys
import time

SANITIZER_REPORT = re.compile(
    rb"ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:|SUMMARY: \w+Sanitizer")

# Layout of the window, in pixels from its edges: the panel is 300 px wide on
# the right, the toolbar 48 px tall at the top, the mode bar 48 px tall at the
# bottom of the picture.
PANEL_WIDTH = 300
TOOLBAR_HEIGHT = 48
MODE_BAR_HEIGHT = 48
# Rows of the panel at its first scroll position: offsets from the window's
# top for the rows holding a slider and a value field.
SLIDER_ROWS = [107, 236, 266, 296, 356, 386, 416, 446, 476, 557, 587, 617, 647, 677, 707]
SECTION_RESET_ROWS = [75, 204, 526]
SWITCH_ROWS = [134, 158]
# Slider track and value field, from the panel's left edge.
SLIDER_TRACK = (100, 210)
VALUE_FIELD = 250
# Toolbar buttons, from the window's right edge.
TOOLBAR_OPEN = 279
TOOLBAR_SAVE = 241
TOOLBAR_EXPORT = 203
TOOLBAR_UNDO = 155
TOOLBAR_REDO = 113
TOOLBAR_RESET = 79
TOOLBAR_COMPARE = 32
# Mode bar, right-aligned under the picture: from the picture's right edge
# (the panel's left edge).
FULL_BUTTON = 580
MASK_BUTTON = 500
BRUSH_BUTTON = 433
ERASER_BUTTON = 399
BRUSH_SIZE_TRACK = (290, 332)
BRUSH_HARDNESS_TRACK = (90, 136)

SAVE_TYPES = ["jpg", "jpeg", "png", "tif", "tiff", "webp", "bmp", "gif", "heic", "JPG", "xyz", ""]
TYPED_VALUES = ["0", "50", "100", "-100", "-999", "999999", "1e9", "abc", "", "3.5", "-0", "12,5", " 7 ", "0x10",
                "nan", "\u00e9", "99999999999999999999"]


class Finding(Exception):
    pass


# --- Asking the event loop: _NET_WM_PING through Xlib --------------------------------------

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", ClientMessage), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17  # Qt answers to the root with this mask


class Pinger:
    """Sends _NET_WM_PING to a window and waits for the program's answer on the root window."""

    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(XEvent)]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("soak: cannot open the display")
        self.root = self.x.XDefaultRootWindow(self.display)
        self.protocols = self.x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.ping_atom = self.x.XInternAtom(self.display, b"_NET_WM_PING", 0)
        self.x.XSelectInput(self.display, self.root, STRUCTURE_NOTIFY_MASK)
        self.token = 1000

    def ping(self, window, timeout):
        """True when the window's program answered within timeout seconds."""
        self.token += 1
        event = XEvent()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self.protocols
        event.client.format = 32
        event.client.data[0] = self.ping_atom
        event.client.data[1] = self.token
        event.client.data[2] = window
        self.x.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.display)
        deadline = time.monotonic() + timeout
        fd = self.x.XConnectionNumber(self.display)
        while True:
            while self.x.XPending(self.display):
                reply = XEvent()
                self.x.XNextEvent(self.display, ctypes.byref(reply))
                if (reply.type == CLIENT_MESSAGE and reply.client.data[0] == self.ping_atom
                        and reply.client.data[1] == self.token):
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([fd], [], [], min(left, 0.5))


# --- The driver ----------------------------------------------------------------------------

def xdo(*args):
    try:
        result = subprocess.run(["xdotool", *map(str, args)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                text=True, timeout=30)
    except subprocess.TimeoutExpired:
        # xdotool waits for the pointer or a window; the ping tells a hang apart.
        print("soak: xdotool " + " ".join(map(str, args)) + " gave up after 30 s", flush=True)
        return ""
    return result.stdout


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.work = args.work
        self.out = os.path.join(self.work, "out")
        os.makedirs(self.out, exist_ok=True)
        self.stderr_path = os.path.join(self.work, "tonelift-stderr.log")
        self.stderr_seen = 0
        self.process = None
        self.window = None
        self.findings = []
        self.actions_done = 0
        self.last_actions = []
        self.launches = 0
        self.pinger = Pinger()
        self.photos = sorted(os.path.join(args.photos, name) for name in os.listdir(args.photos)
                             if name.lower().endswith((".jpg", ".jpeg", ".png", ".tif", ".tiff", ".webp", ".heic")))
        if not self.photos:
            raise SystemExit("soak: no photos in " + args.photos)
        self.broken = self.make_broken_files()
        self.saved = []

    # Files

    def make_broken_files(self):
        folder = os.path.join(self.work, "broken")
        os.makedirs(folder, exist_ok=True)
        files = []
        jpegs = [p for p in self.photos if p.lower().endswith((".jpg", ".jpeg"))] or self.photos
        with open(jpegs[0], "rb") as source:
            data = source.read()
        for name, content in [
            ("cut-early.jpg", data[: max(64, len(data) // 50)]),
            ("cut-half.jpg", data[: len(data) // 2]),
            ("random.jpg", self.rng.randbytes(20000)),
            ("random.heic", self.rng.randbytes(12000)),
            ("random.png", b"\x89PNG\r\n\x1a\n" + self.rng.randbytes(5000)),
            ("empty.jpg", b""),
            ("text.tif", b"this is not a picture\n" * 40),
            ("flipped.jpg", bytes(b ^ 0xFF if i % 997 == 500 else b for i, b in enumerate(data))),
        ]:
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(content)
            files.append(path)
        return files

    def some_file(self):
        choices = self.photos * 3 + self.broken + self.saved[-5:]
        return self.rng.choice(choices)

    # The program

    def env(self):
        env = dict(os.environ)
        return env

    def forget_looks_drawer(self):
        """The looks drawer starts closed so that the panel sits at the right edge."""
        conf_dir = os.path.join(os.environ["XDG_CONFIG_HOME"], "Tonelift")
        os.makedirs(conf_dir, exist_ok=True)
        conf = os.path.join(conf_dir, "Tonelift.conf")
        lines = []
        if os.path.exists(conf):
            with open(conf, encoding="utf-8", errors="replace") as f:
                lines = [line for line in f.read().splitlines() if not line.startswith("looksPanelShown=")]
        if "[General]" not in lines:
            lines.insert(0, "[General]")
        lines.insert(lines.index("[General]") + 1, "looksPanelShown=false")
        with open(conf, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    def launch(self, path=None):
        self.forget_looks_drawer()
        self.launches += 1
        command = [self.args.program] + ([path] if path else [])
        self.log(f"launch {self.launches}: {' '.join(command)}")
        with open(self.stderr_path, "ab") as err:
            err.write(f"\n=== launch {self.launches}: {' '.join(command)}\n".encode())
            err.flush()
            self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=err, env=self.env(),
                                            start_new_session=True)
        self.window = None
        deadline = time.monotonic() + self.args.hang_seconds
        while time.monotonic() < deadline:
            self.check_alive()
            window = self.main_window()
            if window:
                self.window = window
                size = (self.rng.randint(900, 1500), self.rng.randint(600, 950))
                xdo("windowsize", window, *size)
                xdo("windowmove", window, 20, 20)
                time.sleep(0.5)
                return
            time.sleep(0.3)
        self.finding("hang", "the window did not appear within %d s" % self.args.hang_seconds)
        self.kill()

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process = None
        self.window = None

    def windows(self):
        if not self.process:
            return []
        found = xdo("search", "--onlyvisible", "--pid", self.process.pid, "--name", ".").split()
        return [int(w) for w in found]

    def geometry(self, window):
        text = xdo("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in text.split() if "=" in line)
        try:
            return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])
        except (KeyError, ValueError):
            return None

    def main_window(self):
        best, best_area = None, 0
        for window in self.windows():
            if xdo("getwindowname", window).strip() != "Tonelift":
                continue
            g = self.geometry(window)
            if g and g[2] * g[3] > best_area and g[2] >= 400:
                best, best_area = window, g[2] * g[3]
        return best

    # Checks

    def note(self, action):
        """Records an action (the log shows the sequence a seed replays)."""
        self.last_actions.append(action)
        self.log(f"{self.actions_done}: {action}")

    def log(self, text):
        print(f"[{time.strftime('%H:%M:%S')}] {text}", flush=True)

    def finding(self, kind, detail):
        recent = ", ".join(self.last_actions[-8:])
        message = f"FINDING ({kind}) seed {self.args.seed}, action {self.actions_done}: {detail}\n" \
                  f"    last actions: {recent}"
        self.log(message)
        self.findings.append(message)

    def new_stderr(self):
        with open(self.stderr_path, "rb") as f:
            f.seek(self.stderr_seen)
            data = f.read()
        self.stderr_seen += len(data)
        return data

    def check_stderr(self):
        data = self.new_stderr()
        if SANITIZER_REPORT.search(data):
            start = SANITIZER_REPORT.search(data).start()
            excerpt = data[max(0, start - 200): start + 4000].decode(errors="replace")
            self.finding("sanitizer", "report in the program's error output:\n" + excerpt)
            return False
        return True

    def check_alive(self):
        if self.process and self.process.poll() is not None:
            code = self.process.returncode
            self.check_stderr()
            self.finding("crash", f"the program ended unasked, exit status {code}")
            self.process = None
            self.window = None
            raise Finding()

    def check_responsive(self):
        window = self.main_window()
        if not window:
            return
        self.window = window
        if not self.pinger.ping(window, self.args.hang_seconds):
            self.check_alive()
            self.finding("hang", f"no answer to an X event within {self.args.hang_seconds} s")
            self.kill()
            raise Finding()

    # Input helpers

    def frame(self):
        g = self.geometry(self.window) if self.window else None
        if not g:
            raise Finding()
        return g

    def activate(self, window):
        xdo("windowactivate", "--sync", window)

    def click(self, x, y, button=1):
        xdo("mousemove", "--sync", x, y, "click", button)

    def drag(self, points, button=1):
        x, y = points[0]
        xdo("mousemove", "--sync", x, y, "mousedown", button)
        for x, y in points[1:]:
            xdo("mousemove", x, y)
            time.sleep(0.02)
        xdo("mouseup", button)

    def key(self, *keys):
        xdo("key", "--clearmodifiers", *keys)

    def type_text(self, text):
        if text:
            xdo("type", "--clearmodifiers", "--delay", "4", text)

    def settle(self, seconds=0.3):
        time.sleep(seconds)

    # Dialogs

    def dialog_kind(self, window):
        """'open' or 'save' for the file dialogs, 'message' for any other (message boxes share their titles)."""
        name = xdo("getwindowname", window).strip()
        g = self.geometry(window)
        if name in ("Open Image", "Save Image") and g and g[2] >= 450 and g[3] >= 250:
            return ("open" if name == "Open Image" else "save"), name
        return "message", name

    def handle_dialogs(self, wanted_open=None):
        """Answers whatever dialog the program shows; returns once only the window remains."""
        for _ in range(8):
            self.check_alive()
            main = self.main_window()
            others = [w for w in self.windows() if w != main]
            if not others:
                return
            dialog = others[-1]
            kind, name = self.dialog_kind(dialog)
            self.activate(dialog)
            time.sleep(0.3)
            if kind == "open":
                path = wanted_open or self.some_file()
                self.note("open dialog: " + os.path.basename(path))
                self.key("ctrl+a")
                self.type_text(path)
                self.key("Return")
            elif kind == "save":
                extension = self.rng.choice(SAVE_TYPES)
                path = os.path.join(self.out, f"saved-{self.actions_done}" + ("." + extension if extension else ""))
                self.note("save dialog: " + os.path.basename(path))
                if self.rng.random() < 0.2:
                    # Choose a type from the list as well: Tab to "Files of type", then Down.
                    self.key("Tab", "Tab", "Down")
                    self.key("alt+n")
                self.key("ctrl+a")
                self.type_text(path)
                self.key("Return")
                if self.rng.random() < 0.8 and extension:
                    self.saved.append(path)
            else:
                choice = self.rng.choice(["Escape", "Escape", "Return", "Tab space"])
                self.note(f"dialog '{name}': {choice}")
                self.key(*choice.split())
            time.sleep(0.8)
        # A dialog that does not go away: close it by the window manager.
        for window in self.windows():
            if window != self.main_window():
                self.note("dialog closed by the window manager")
                xdo("windowclose", window)

    # Actions

    def panel_left(self, g):
        return g[0] + g[2] - PANEL_WIDTH

    def act_slider(self):
        g = self.frame()
        y = g[1] + self.rng.choice(SLIDER_ROWS)
        left = self.panel_left(g)
        x1 = left + self.rng.randint(*SLIDER_TRACK)
        steps = self.rng.randint(2, 10)
        points = [(x1, y)] + [(left + self.rng.randint(SLIDER_TRACK[0] - 40, SLIDER_TRACK[1] + 40), y)
                              for _ in range(steps)]
        self.note(f"drag slider at y+{y - g[1]}")
        self.drag(points)

    def act_field(self):
        g = self.frame()
        y = g[1] + self.rng.choice(SLIDER_ROWS)
        x = self.panel_left(g) + VALUE_FIELD
        value = self.rng.choice(TYPED_VALUES)
        ending = self.rng.choice(["Return", "Tab", "Escape"])
        self.note(f"type '{value}' + {ending} into field at y+{y - g[1]}")
        xdo("mousemove", "--sync", x, y, "click", "--repeat", "2", 1)
        self.key("ctrl+a")
        self.type_text(value)
        self.key(ending)

    def act_scroll_panel(self):
        g = self.frame()
        button = self.rng.choice([4, 5])
        self.note("scroll panel " + ("up" if button == 4 else "down"))
        xdo("mousemove", "--sync", self.panel_left(g) + 40, g[1] + g[3] // 2, "click", "--repeat",
            self.rng.randint(1, 6), button)

    def act_switch(self):
        g = self.frame()
        y = g[1] + self.rng.choice(SWITCH_ROWS)
        self.note(f"click switch at y+{y - g[1]}")
        self.click(self.panel_left(g) + 261, y)

    def act_undo(self):
        self.note("undo")
        self.key("ctrl+z")

    def act_redo(self):
        self.note("redo")
        self.key(self.rng.choice(["ctrl+shift+z", "ctrl+y"]))

    def act_toolbar(self):
        g = self.frame()
        name, offset = self.rng.choice([("undo", TOOLBAR_UNDO), ("redo", TOOLBAR_REDO), ("reset", TOOLBAR_RESET),
                                        ("compare", TOOLBAR_COMPARE), ("save", TOOLBAR_SAVE),
                                        ("export", TOOLBAR_EXPORT), ("open", TOOLBAR_OPEN)])
        self.note("toolbar " + name)
        x, y = g[0] + g[2] - offset, g[1] + TOOLBAR_HEIGHT // 2
        if name == "compare" and self.rng.random() < 0.5:
            xdo("mousemove", "--sync", x, y, "mousedown", 1)
            time.sleep(self.rng.uniform(0.1, 1.0))
            xdo("mouseup", 1)
        else:
            self.click(x, y)

    def act_section_reset(self):
        g = self.frame()
        y = g[1] + self.rng.choice(SECTION_RESET_ROWS)
        self.note(f"section reset at y+{y - g[1]}")
        self.click(g[0] + g[2] - 34, y)

    def act_mode(self):
        g = self.frame()
        mask = self.rng.random() < 0.6
        self.note("mode " + ("mask" if mask else "full"))
        self.click(self.panel_left(g) - (MASK_BUTTON if mask else FULL_BUTTON), g[1] + g[3] - MODE_BAR_HEIGHT // 2)

    def act_paint(self):
        g = self.frame()
        bottom = g[1] + g[3] - MODE_BAR_HEIGHT // 2
        right = self.panel_left(g)
        self.click(right - MASK_BUTTON, bottom)
        tool = self.rng.choice(["brush", "eraser"])
        self.click(right - (BRUSH_BUTTON if tool == "brush" else ERASER_BUTTON), bottom)
        if self.rng.random() < 0.3:
            track = self.rng.choice([BRUSH_SIZE_TRACK, BRUSH_HARDNESS_TRACK])
            self.drag([(right - self.rng.randint(*track), bottom) for _ in range(3)])
        canvas = (g[0] + 20, g[1] + TOOLBAR_HEIGHT + 5, g[0] + g[2] - PANEL_WIDTH - 20, g[1] + g[3] - MODE_BAR_HEIGHT - 5)
        points = [(self.rng.randint(canvas[0] - 30, canvas[2] + 30), self.rng.randint(canvas[1], canvas[3]))
                  for _ in range(self.rng.randint(2, 12))]
        self.note(f"{tool} stroke of {len(points)} points")
        self.drag(points)

    def act_resize(self):
        size = (self.rng.randint(500, 1580), self.rng.randint(350, 980))
        self.note(f"resize to {size[0]}x{size[1]}")
        xdo("windowsize", self.window, *size)
        xdo("windowmove", self.window, self.rng.randint(0, 40), self.rng.randint(0, 40))

    def act_full_screen(self):
        self.note("full screen and back")
        self.key("F11")
        self.settle(self.rng.uniform(0.3, 2.0))
        self.check_alive()
        self.check_responsive()
        self.key(self.rng.choice(["F11", "Escape"]))

    def act_look_closely(self):
        # Zoom, pan, the histogram's clipping overlay and the split view.
        g = self.frame()
        preview = (self.rng.randint(g[0] + 40, g[0] + g[2] - PANEL_WIDTH - 40),
                   self.rng.randint(g[1] + TOOLBAR_HEIGHT + 20, g[1] + g[3] - MODE_BAR_HEIGHT - 20))
        what = self.rng.choice(["keys", "keys", "double click", "ctrl wheel", "wheel", "pan", "clipping", "split"])
        self.note(f"look closely: {what}")
        if what == "keys":
            self.key(self.rng.choice(["ctrl+1", "ctrl+2", "ctrl+0", "ctrl+plus", "ctrl+minus", "ctrl+equal"]))
        elif what == "double click":
            xdo("mousemove", "--sync", *preview, "click", "--repeat", "2", "--delay", "60", "1")
        elif what == "ctrl wheel":
            xdo("mousemove", "--sync", *preview, "keydown", "ctrl", "click", self.rng.choice(["4", "5"]), "keyup", "ctrl")
        elif what == "wheel":
            xdo("mousemove", "--sync", *preview, "click", "--repeat", str(self.rng.randint(1, 4)), self.rng.choice(["4", "5", "6", "7"]))
        elif what == "pan":
            self.drag([preview] + [(preview[0] + self.rng.randint(-300, 300), preview[1] + self.rng.randint(-200, 200))
                                   for _ in range(self.rng.randint(2, 6))])
        elif what == "clipping":
            self.key("j")
        else:
            self.key("y")

    def act_looks(self):
        self.note("looks drawer: pick a look")
        self.key("l")
        self.settle(0.6)
        g = self.frame()
        self.click(g[0] + g[2] - self.rng.randint(30, 270), g[1] + self.rng.randint(60, min(g[3] - 120, 560)))
        self.settle(0.3)
        self.key("l")

    def act_save(self):
        self.note("save as")
        self.key(self.rng.choice(["ctrl+shift+s", "ctrl+shift+s", "ctrl+s"]))

    def act_open(self):
        self.note("open")
        self.key("ctrl+o")

    def act_close_and_reopen(self):
        self.note("close and open again")
        main = self.main_window()
        if main:
            self.activate(main)
        self.key(self.rng.choice(["ctrl+q", "ctrl+w"]))
        start = time.monotonic()
        deadline = start + self.args.hang_seconds
        quit_asked = False
        while self.process and self.process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.3)
            main = self.main_window()
            if not quit_asked and main and time.monotonic() - start > 1.5 and \
                    not [w for w in self.windows() if w != main]:
                # Ctrl+W closes the photo and leaves the window open (asking
                # first only about unsaved changes): quit it as well.
                quit_asked = True
                self.activate(main)
                self.key("ctrl+q")
                continue
            if [w for w in self.windows() if w != main]:
                # "Save the changes?": mostly don't, sometimes cancel (then quit again).
                dialog = [w for w in self.windows() if w != main][-1]
                self.activate(dialog)
                time.sleep(0.2)
                if self.dialog_kind(dialog)[0] != "message":
                    self.key("Escape")
                else:
                    self.key("Tab", "space")
                time.sleep(0.5)
                if self.process.poll() is None and self.main_window():
                    self.key("ctrl+q")
        if self.process and self.process.poll() is None:
            self.finding("hang", f"the program did not quit within {self.args.hang_seconds} s of being asked")
            self.kill()
        elif self.process:
            code = self.process.returncode
            self.process = None
            if not self.check_stderr():
                pass
            elif code != 0:
                self.finding("crash", f"quitting ended with exit status {code}")
        self.launch(self.some_file() if self.rng.random() < 0.8 else None)

    ACTIONS = [
        ("act_slider", 20), ("act_field", 10), ("act_scroll_panel", 4), ("act_switch", 3), ("act_undo", 8),
        ("act_redo", 6), ("act_toolbar", 6), ("act_section_reset", 3), ("act_mode", 5), ("act_paint", 10),
        ("act_resize", 4), ("act_full_screen", 2), ("act_looks", 2), ("act_save", 4), ("act_open", 5),
        ("act_close_and_reopen", 2), ("act_look_closely", 6),
    ]

    def run(self):
        end = time.monotonic() + self.args.minutes * 60
        names = [name for name, _ in self.ACTIONS]
        weights = [weight for _, weight in self.ACTIONS]
        try:
            self.launch(self.photos[0])
        except Finding:
            pass
        while time.monotonic() < end:
            action = self.rng.choices(names, weights)[0]
            try:
                if not self.process or not self.window:
                    self.kill()
                    self.launch(self.some_file())
                    continue
                self.activate(self.window)
                getattr(self, action)()
                self.actions_done += 1
                self.settle(self.rng.uniform(0.05, 0.6))
                self.check_alive()
                self.handle_dialogs()
                self.check_alive()
                self.check_responsive()
                self.check_stderr()
            except Finding:
                pass
            del self.last_actions[:-20]
            if self.findings and self.args.stop_on_finding:
                break
        if self.process:
            self.note("final quit")
            # A stroke that starts beside the window leaves the desktop with
            # the focus; a person clicks the window before pressing Ctrl+Q.
            main = self.main_window()
            if main:
                self.activate(main)
            self.key("ctrl+q")
            deadline = time.monotonic() + self.args.hang_seconds
            while self.process.poll() is None and time.monotonic() < deadline:
                self.handle_dialogs_on_quit()
                time.sleep(0.3)
            if self.process.poll() is None:
                self.finding("hang", "the program did not quit at the end")
                self.kill()
            else:
                code = self.process.returncode
                if self.check_stderr() and code != 0:
                    self.finding("crash", f"quitting ended with exit status {code}")
        self.check_stderr()
        self.log(f"done: {self.actions_done} actions, {self.launches} launches, {len(self.saved)} saves asked, "
                 f"{len(self.findings)} findings (seed {self.args.seed})")
        return 1 if self.findings else 0

    def handle_dialogs_on_quit(self):
        main = self.main_window()
        others = [w for w in self.windows() if w != main]
        if others:
            self.activate(others[-1])
            time.sleep(0.2)
            self.key(*(["Tab", "space"] if self.dialog_kind(others[-1])[0] == "message" else ["Escape"]))
            time.sleep(0.3)
            if self.process.poll() is None and self.main_window():
                self.key("ctrl+q")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--photos", required=True)
    parser.add_argument("--work", required=True, help="a scratch folder for saved and broken files")
    parser.add_argument("--minutes", type=float, required=True)
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--hang-seconds", type=int, default=60)
    parser.add_argument("--stop-on-finding", action="store_true")
    args = parser.parse_args()
    if not shutil.which("xdotool"):
        raise SystemExit("soak: xdotool is missing (scripts/install-deps.sh installs it)")
    return Soak(args).run()


if __name__ == "__main__":
    sys.exit(main())
