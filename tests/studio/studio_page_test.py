#!/usr/bin/python3
"""The studio page in a real browser: headless Chromium (Debian's chromium and chromedriver,
driven by python3-selenium) against a player started with --watch SRC --studio under the X
server the suite runs in. It clicks to seek, pauses with space, drags an event's end and a key,
makes an edit that breaks the timeline, undoes and redoes, and meets a file changed on disk."""

import argparse
import ctypes
import ctypes.util
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.common.exceptions import StaleElementReferenceException

ARGS = None
SHOW_FILE = "timeline/10-show.txt"
KEY = "#curve-list circle.key[data-key='%d']"


def wait_for(what, check, timeout=60.0, step=0.1):
    """Polls check() until it returns something true; fails naming what it waited for."""
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        try:
            last = check()
        except Exception as e:  # a page mid-render, a player mid-reload
            last = e
        if last and not isinstance(last, Exception):
            return last
        time.sleep(step)
    raise AssertionError("timed out waiting for %s (last: %r)" % (what, last))


def chromium_options(profile):
    opts = webdriver.ChromeOptions()
    opts.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for a in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile, "--window-size=1500,1100"):
        opts.add_argument(a)
    # Chromium will not start as root without it; users are not root, so it is not passed for them.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        opts.add_argument("--no-sandbox")
    return opts


class PageSteps(unittest.TestCase):
    """What every walk through the page does with the browser, the player's API and the files."""
    show_file = SHOW_FILE
    events = 0  # how many events the page must draw (0: as many as the timeline has)

    @classmethod
    def start_browser(cls, profile):
        cls.url = wait_for("the player to print the studio's address", cls.printed_url, timeout=120)
        parts = urllib.parse.urlsplit(cls.url)
        cls.base = "%s://%s" % (parts.scheme, parts.netloc)
        cls.token = urllib.parse.parse_qs(parts.query)["token"][0]
        cls.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                                      options=chromium_options(profile))
        cls.driver.set_script_timeout(20)

    @classmethod
    def printed_url(cls):
        with open(cls.log_path) as f:
            for line in f:
                if "studio page at " in line:
                    return line.split("studio page at ", 1)[1].strip()
        cls.check_player()
        return None

    @classmethod
    def check_player(cls):
        pass

    def shot(self, name):
        """TOVEXA_STUDIO_SHOTS=DIR keeps a picture of the page as it is now."""
        shots = os.environ.get("TOVEXA_STUDIO_SHOTS")
        if shots:
            os.makedirs(shots, exist_ok=True)
            self.driver.save_screenshot(os.path.join(shots, name + ".png"))

    # ---- helpers

    def api(self, path, body=None, token=True):
        url = self.base + path + ("?token=" + self.token if token else "")
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(url, data=data, headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=10) as r:
                return r.status, json.loads(r.read())
        except urllib.error.HTTPError as e:
            return e.code, json.loads(e.read() or b"{}")

    def status(self):
        return self.api("/api/status")[1]

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read().decode()

    def source(self):
        return self.read(os.path.join(self.src, self.show_file))

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open_page(self):
        self.driver.get(self.url)
        wait_for("the page to draw the events", lambda: self.model_reads() >= 1 and
                 len(self.driver.find_elements(By.CSS_SELECTOR, "g.event")) == (self.events or
                                                                                 self.js("return studio.state.model.events.length")))
        self.wait_page_current()

    def model_reads(self):
        return int(self.js("return document.body.dataset.modelReads || '0'"))

    def fresh(self, css, act):
        """Acts on the element css names; one the page drew again just before is looked up again."""
        for attempt in range(5):
            try:
                return act(self.driver.find_element(By.CSS_SELECTOR, css))
            except StaleElementReferenceException:
                if attempt == 4:
                    raise
                time.sleep(0.2)

    def drag(self, css, dx, dy):
        self.fresh(css, lambda element: ActionChains(self.driver).click_and_hold(element).move_by_offset(
            dx // 2, dy // 2).move_by_offset(dx - dx // 2, dy - dy // 2).release().perform())

    def click(self, css):
        self.fresh(css, lambda element: element.click())

    def wait_page_current(self):
        """Until the page has read the show the player has loaded last."""
        loads = self.status()["loads"]
        wait_for("the page to read the show as loaded", lambda: int(self.js("return document.body.dataset.loads || '-1'")) >= loads)

    def click_ruler_at(self, seconds):
        x = self.js("return studio.xOf(arguments[0])", seconds)
        self.fresh("#ruler", lambda ruler: ActionChains(self.driver).move_to_element_with_offset(
            ruler, int(x - ruler.size["width"] / 2), 0).click().perform())

    def wait_reload(self, loads_before):
        wait_for("the show to reload", lambda: self.status()["loads"] > loads_before)

    def wait_source(self, what, check):
        return wait_for(what, lambda: check(self.source()))


class StudioPageTest(PageSteps):
    events = 4
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="tovexa-studio-")
        cls.src = os.path.join(cls.dir, "src")
        shutil.copytree(ARGS.fixture, cls.src)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=220:duration=24",
                        "-b:a", "128k", os.path.join(cls.src, "quillomera.mp3")], check=True)
        cls.log_path = os.path.join(cls.dir, "player.log")
        cls.log = open(cls.log_path, "w+")
        env = dict(os.environ, LIBGL_ALWAYS_SOFTWARE="1")
        cls.player = subprocess.Popen(
            [ARGS.player, "--watch", cls.src, "--cache", os.path.join(cls.dir, "cache"), "--data", cls.dir,
             "--no-launcher", "--windowed", "--mode", "320x240", "--sound", "none", "--no-message-windows", "--studio"],
            stdout=cls.log, stderr=subprocess.STDOUT, env=env)
        cls.start_browser(os.path.join(cls.dir, "profile"))

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            cls.player.terminate()
            try:
                cls.player.wait(timeout=20)
            except subprocess.TimeoutExpired:
                cls.player.kill()
            cls.log.seek(0)
            sys.stderr.write("---- player\n" + cls.log.read()[-4000:])
            cls.log.close()
            shutil.rmtree(cls.dir, ignore_errors=True)

    @classmethod
    def check_player(cls):
        if cls.player.poll() is not None:
            raise AssertionError("the player ended with %s" % cls.player.returncode)

    def tearDown(self):
        # What the page knew when a step failed.
        failed = any(error for _, error in getattr(self._outcome, "errors", []) if error) or \
            bool(getattr(getattr(self._outcome, "result", None), "failures", None))
        if failed:
            try:
                sys.stderr.write("---- page: %s\n" % json.dumps(self.js(
                    "return {message: document.getElementById('message').textContent, status: studio.state.status,"
                    " lastDrag: studio.state.lastDrag,"
                    " parts: studio.state.model && studio.state.model.parts, undo: studio.state.undo.length,"
                    " reads: document.body.dataset.modelReads}")))
                sys.stderr.write("---- %s\n%s" % (self.show_file, self.source()))
            except Exception as e:
                sys.stderr.write("---- page: %r\n" % e)
        self.shot(self._testMethodName)

    # ---- the steps, in order: each leaves the show as the next expects it

    def test_1_refuses_requests_without_the_token(self):
        self.assertEqual(self.api("/api/model", token=False)[0], 403)
        self.assertEqual(self.api("/api/status?token=" + "0" * 32, token=False)[0], 403)
        conn = http.client.HTTPConnection(urllib.parse.urlsplit(self.base).netloc, timeout=10)
        conn.request("GET", "/api/status?token=" + self.token, headers={"Host": "studio.example:80"})
        self.assertEqual(conn.getresponse().status, 403)
        conn.close()
        code, body = self.api("/api/edit", {"versions": {}, "changes": [{"event": 1, "what": "length", "text": "rm -rf"}]})
        self.assertEqual(code, 422)
        self.assertIn("not a number", body["error"])
        # Undo's byte-level replacements reach only the files the studio edits, inside the folder.
        for source in ("quillomera.mp3", "../src/timeline/10-show.txt", "script/10-sprites.ini"):
            code, body = self.api("/api/replace", {"source": source, "version": "0" * 16,
                                                   "replacements": [{"offset": 0, "before": "1", "after": "2"}]})
            self.assertEqual(code, 403, source)

    def test_2_space_pauses_a_click_on_the_ruler_seeks_and_a_drag_loops(self):
        self.open_page()
        wait_for("the playhead to follow the music", lambda: self.js("return studio.state.status.timeMs") > 0)
        self.driver.find_element(By.TAG_NAME, "body").send_keys(Keys.SPACE)
        wait_for("the player to pause", lambda: self.status()["paused"])
        self.click_ruler_at(9)
        wait_for("the player's time to move to 9 s", lambda: abs(self.status()["timeMs"] - 9000) < 60)
        wait_for("the page's clock to show it", lambda: self.driver.find_element(By.ID, "clock").text.startswith("9.0"))
        # A drag along the ruler sets a loop range; the button clears it.
        a, b = self.js("return [studio.xOf(3), studio.xOf(5)]")
        self.fresh("#ruler", lambda ruler: ActionChains(self.driver).move_to_element_with_offset(
            ruler, int(a - ruler.size["width"] / 2), 0).click_and_hold().move_by_offset(int(b - a), 0).release().perform())
        loop = wait_for("the loop range", lambda: self.status()["loop"])
        self.assertLess(abs(loop[0] - 3000), 100)
        self.assertLess(abs(loop[1] - 5000), 100)
        wait_for("the loop on the page", lambda: self.driver.find_elements(By.ID, "loop"))
        self.driver.find_element(By.ID, "clear-loop").click()
        wait_for("the loop to be cleared", lambda: self.status()["loop"] is None)

    def test_3_dragging_an_events_end_writes_its_length(self):
        self.open_page()
        before = self.source()
        loads = self.status()["loads"]
        pps = self.js("return parseFloat(document.getElementById('zoom').value)")
        self.drag("g.event[data-index='1'] .handle-end", int(pps), 0)  # one second later; the drag snaps to whole seconds at this zoom
        expected = before.replace("  start 2:1\n  length 4\n", "  start 2:1\n  length 5\n")
        self.assertNotEqual(expected, before)
        self.wait_source("the length to be written", lambda text: text == expected)
        self.wait_reload(loads)
        wait_for("the page to read the new length",
                 lambda: self.js("return studio.state.model.events[1].lengthTick") == 300)

    def test_3b_dragging_a_start_in_bars_and_beats_keeps_the_form_and_the_end(self):
        self.open_page()
        before = self.source()
        loads = self.status()["loads"]
        pps = self.js("return parseFloat(document.getElementById('zoom').value)")
        self.drag("g.event[data-index='1'] .handle-start", -int(pps), 0)  # one second (two beats at 120 bpm) earlier; the end stays at 7 s
        expected = before.replace("  start 2:1\n  length 5\n", "  start 1:3\n  length 6\n")
        self.assertNotEqual(expected, before)
        self.wait_source("the start and length to be written", lambda text: text == expected)
        self.wait_reload(loads)
        self.assertEqual(self.driver.find_element(By.ID, "bpm").get_attribute("value"), "120")

    def test_4_clicking_an_event_shows_its_source_lines(self):
        self.open_page()
        self.click("g.event[data-index='1'] .whole")
        wait_for("the source lines", lambda: self.driver.find_element(By.ID, "detail-place").text == SHOW_FILE + ":9")
        source = self.driver.find_element(By.ID, "detail-source").text
        self.assertIn("A=linear(0:0, 0.5:0.8, 1:0)", source)
        self.assertIn("9", source.splitlines()[0])
        self.assertEqual(self.driver.find_element(By.ID, "detail-title").text, "flash")
        # The unlabelled event is named by what it draws; it loses layer 1 to "flash" until 7 s.
        wins = self.js("return studio.state.model.events[2].wins")
        self.assertEqual(wins, [[421, 660]])

    def test_5_dragging_a_key_writes_its_value_and_a_broken_edit_shows_its_error(self):
        self.open_page()
        self.click("g.event[data-index='1'] .whole")
        wait_for("the curve's keys", lambda: len(self.driver.find_elements(By.CSS_SELECTOR, "#curve-list circle.key")) == 3)
        before = self.source()
        loads = self.status()["loads"]
        self.drag(KEY % 1, 0, -20)
        line = before.splitlines()[13]
        self.assertIn("0.5:0.8", line)

        def key_raised(text):
            lines = text.splitlines()
            if text == before or len(lines) != len(before.splitlines()):
                return False
            changed = [i for i, (a, b) in enumerate(zip(before.splitlines(), lines)) if a != b]
            if changed != [13]:
                return False
            head, tail = line.split("0.5:0.8")
            new = lines[13]
            if not (new.startswith(head + "0.5:") and new.endswith(tail)):
                return False
            return float(new[len(head) + 4:len(new) - len(tail)]) > 0.8
        self.wait_source("the key's value to be written", key_raised)
        self.assertTrue(self.source().endswith(before.split("\n", 14)[14]))  # the lines after it, byte for byte
        self.wait_reload(loads)
        self.wait_page_current()
        after_key = self.source()
        StudioPageTest.before_key, StudioPageTest.after_key = before, after_key

        # Sideways, the key moves in time and keeps its value.
        value = after_key.splitlines()[13].split("0.5:", 1)[1].split(",", 1)[0]
        loads = self.status()["loads"]
        self.drag(KEY % 1, 40, 0)
        moved = self.wait_source("the key's new position", lambda text: text != after_key and text)
        line = moved.splitlines()[13]
        self.assertNotIn("0.5:", line)
        self.assertRegex(line, r"A=linear\(0:0, 0\.\d+:" + value.replace(".", r"\.") + r", 1:0\)   # a comment that stays$")
        self.wait_reload(loads)
        self.wait_page_current()
        after_key = moved

        # Typed in at 1, the key stands on the last one: two keys at 1, which the timeline refuses
        # (the player reads no keys after one beyond 0.999).
        self.click(KEY % 1)
        field = wait_for("the key's fields", lambda: self.driver.find_element(By.ID, "key-position"))
        wait_for("the key's fields to show", field.is_displayed)
        field.clear()
        field.send_keys("1", Keys.ENTER)
        self.wait_source("the broken key to be written", lambda text: text != after_key and ", 1:" in text.splitlines()[13])
        problem = wait_for("the error on the page", lambda: self.driver.find_element(By.ID, "problem").text)
        self.assertIn(SHOW_FILE + ":14:", problem)
        self.assertIn("0.999", problem)

        self.driver.find_element(By.ID, "undo").click()
        self.wait_source("the undo", lambda text: text == after_key)
        wait_for("the error to go", lambda: not self.driver.find_element(By.ID, "problem").is_displayed())

    def test_6_undo_and_redo_go_back_to_the_bytes_before(self):
        # The page of the step before: its history holds the key's two edits, the value and the
        # move in time (the broken one was undone).
        before, after = StudioPageTest.before_key, StudioPageTest.after_key
        self.driver.find_element(By.ID, "undo").click()
        self.wait_source("the move's undo", lambda text: text == after)
        self.driver.find_element(By.ID, "undo").click()
        self.wait_source("the value's undo", lambda text: text == before)
        self.driver.find_element(By.ID, "redo").click()
        self.wait_source("the redo", lambda text: text == after)
        loads = self.status()["loads"]
        self.driver.find_element(By.TAG_NAME, "body").send_keys(Keys.CONTROL, "z")
        self.wait_source("ctrl+z", lambda text: text == before)
        self.wait_reload(loads)
        wait_for("nothing left to undo", lambda: self.driver.find_element(By.ID, "undo").get_attribute("disabled"))

    def test_7_an_edit_of_a_file_changed_on_disk_is_refused(self):
        self.open_page()
        path = os.path.join(self.src, SHOW_FILE)
        # The author's editor saves while the page still has the old file: the page's next edit
        # must not overwrite it.
        version = self.js("return studio.state.model.parts.find(p => p.source === arguments[0]).version", SHOW_FILE)
        code, body = self.api("/api/edit", {"versions": {SHOW_FILE: "0" * 16},
                                            "changes": [{"event": 1, "what": "length", "text": "3"}]})
        self.assertEqual(code, 409)
        self.assertIn("changed on disk", body["error"])
        with open(path, "a") as f:
            f.write("# saved by the author's editor\n")
        saved = self.source()
        wait_for("the page to read the saved file", lambda: self.js(
            "return studio.state.model.parts.find(p => p.source === arguments[0]).version", SHOW_FILE) != version)
        self.wait_page_current()
        reads = self.model_reads()
        self.js("studio.state.model.parts.find(p => p.source === arguments[0]).version = arguments[1]", SHOW_FILE, version)
        self.drag("g.event[data-index='1'] .handle-end", 60, 0)
        message = wait_for("the refusal on the page", lambda: self.driver.find_element(By.ID, "message").text)
        self.assertIn("changed on disk", message)
        wait_for("the page to read the file again", lambda: self.model_reads() > reads)
        self.assertEqual(self.source(), saved)


    def test_8_a_cameras_key_moves_in_time_like_other_keys(self):
        self.open_page()
        scene = os.path.join(self.src, "models", "box.scene")
        before = self.read(scene)
        loads = self.status()["loads"]
        pps = self.js("return parseFloat(document.getElementById('zoom').value)")
        # Frame 120 of the box's event (which starts at 12 s) is at 14 s; one second later is frame 180.
        key = "polygon.camera-key[data-camera='VIEW'][data-frame='120']"
        self.drag(key, int(pps), 0)
        expected = before.replace("  eye 120 6", "  eye 180 6").replace("  target 120 0", "  target 180 0")
        self.assertNotEqual(expected, before)
        wait_for("the camera's key to be written", lambda: self.read(scene) == expected)
        self.wait_reload(loads)
        self.wait_page_current()
        wait_for("the key at its new frame", lambda: self.driver.find_elements(
            By.CSS_SELECTOR, "polygon.camera-key[data-camera='VIEW'][data-frame='180']"))
        self.driver.find_element(By.ID, "undo").click()
        wait_for("the camera's undo", lambda: self.read(scene) == before)


class PlayerKeys:
    """Key presses sent to the player's window, as its free camera test does (python3 has no Xlib
    of its own here: libX11 through ctypes)."""

    class KeyEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                    ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                    ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                    ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int), ("pad", ctypes.c_long * 16)]

    def __init__(self, width, height):
        x = self.x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XFree.argtypes = [ctypes.c_void_p]
        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise AssertionError("no X display")
        self.root = x.XDefaultRootWindow(self.display)
        self.window = wait_for("the player's window", lambda: self.find(width, height), timeout=30)

    def find(self, width, height):
        x, root, parent = self.x, ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                            ctypes.byref(count)):
            return None
        found = None
        for i in range(count.value):
            r, gx, gy = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
            w, h, b, d = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
            if x.XGetGeometry(self.display, children[i], ctypes.byref(r), ctypes.byref(gx), ctypes.byref(gy),
                              ctypes.byref(w), ctypes.byref(h), ctypes.byref(b), ctypes.byref(d)) and \
                    (w.value, h.value) == (width, height):
                found = children[i]
        if children:
            x.XFree(children)
        return found

    def press(self, name):
        e = self.KeyEvent(display=self.display, window=self.window, root=self.root, same_screen=1,
                          keycode=self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode())))
        for kind, mask in ((2, 1), (3, 2)):  # KeyPress, KeyRelease
            e.type = kind
            self.x.XSendEvent(self.display, self.window, 1, mask, ctypes.byref(e))
        self.x.XFlush(self.display)
        time.sleep(0.15)


class SampleShowSteps(PageSteps):
    """docs/authoring.md's studio steps on a copy of the sample show, against the player the guide
    started (see SampleShowWalk and SampleShowSection)."""
    show_file = "timeline/10-intro.txt"

    @classmethod
    def setUpClass(cls):
        cls.src, cls.log_path = ARGS.walk, ARGS.log
        cls.dir = tempfile.mkdtemp(prefix="tovexa-walk-")
        cls.start_browser(os.path.join(cls.dir, "profile"))

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.quit()
        finally:
            shutil.rmtree(cls.dir, ignore_errors=True)

    def event_index(self, label):
        return self.js("return studio.state.model.events.findIndex(e => e.label === arguments[0])", label)

    def open_zoomed(self):
        self.open_page()
        # Forty pixels a second: the first half minute across the window, a second a clear drag.
        self.js("const z = document.getElementById('zoom'); z.value = 40; z.dispatchEvent(new Event('input'))")



class SampleShowWalk(SampleShowSteps):
    """The page opens, an event and a key are dragged, and a camera pose is flown and recorded."""

    def test_1_open_the_page(self):
        self.open_zoomed()
        self.shot("studio-1-page")

    def test_2_drag_an_event(self):
        self.open_zoomed()
        index = self.event_index("intro fade in")
        self.assertGreaterEqual(index, 0)
        before, loads = self.source(), self.status()["loads"]
        self.drag("g.event[data-index='%d'] .handle-end" % index, 40, 0)
        expected = before.replace("  start 0\n  length 2\n  GL STATE NAME=\"BLEND\"", "  start 0\n  length 3\n  GL STATE NAME=\"BLEND\"")
        self.assertNotEqual(expected, before)
        self.wait_source("the fade's new length", lambda text: text == expected)
        self.wait_reload(loads)
        self.wait_page_current()
        self.click("g.event[data-index='%d'] .whole" % index)
        wait_for("its source lines", lambda: "length 3" in self.driver.find_element(By.ID, "detail-source").text)
        self.shot("studio-2-event")

    def test_3_drag_a_key(self):
        self.open_zoomed()
        index = self.event_index("sweep glow")
        self.click("g.event[data-index='%d'] .whole" % index)
        wait_for("the glow's keys", lambda: self.driver.find_elements(By.CSS_SELECTOR, KEY % 1))
        before, loads = self.source(), self.status()["loads"]
        self.drag(KEY % 1, 0, -30)
        line = "R=linear(0:0, 0.8:0.05, 1:0.3)"
        self.assertIn(line, before)
        changed = self.wait_source("the key's value", lambda text: text != before and text)
        self.assertNotIn(line, changed)
        self.assertRegex(changed, r"R=linear\(0:0, 0\.8:0\.\d+, 1:0\.3\)")
        self.wait_reload(loads)
        self.wait_page_current()
        self.shot("studio-3-key")

    def test_4_fly_and_record_a_camera_pose(self):
        keys = PlayerKeys(640, 480)
        # A click on the ruler takes the player to 6 s, the knot's first camera on screen (before
        # the zoom, while the whole ruler fits the window).
        self.open_page()
        self.click_ruler_at(6)
        wait_for("the player at 6 s", lambda: 6000 <= self.status()["timeMs"] < 7500)
        said = lambda text: lambda: text in self.read(self.log_path)
        for _ in range(60):  # the camera detaches once a scene is on screen
            keys.press("g")
            if said("tovexa: free camera in ")():
                break
        wait_for("the free camera", said("tovexa: free camera in "), timeout=2)
        loads = self.status()["loads"]
        keys.press("space")
        paused_ms = wait_for("the pause", lambda: self.status()["paused"] and self.status()["timeMs"])
        for k in ("i", "i", "j", "o"):
            keys.press(k)
        keys.press("r")
        wait_for("the recorded pose", said("tovexa: recorded camera "), timeout=20)
        self.wait_reload(loads)
        keys.press("x")
        self.assertLess(paused_ms, 8000, "the pose belongs to the knot's first camera")
        log = self.read(self.log_path)
        recorded = log[log.index("tovexa: recorded camera "):].split("\n", 1)[0]
        frame = recorded.split(" at frame ")[1].split(" ")[0]
        scene = self.read(recorded.split(" into ")[1].strip())
        self.assertRegex(scene, r"\n  eye %s " % frame)
        shots = os.environ.get("TOVEXA_STUDIO_SHOTS")
        if shots:  # the show's tick of the pose, for its picture
            with open(os.path.join(shots, "camera-tick.txt"), "w") as f:
                f.write("%d\n" % round(paused_ms * 60 / 1000))
        self.open_zoomed()
        self.shot("studio-4-camera")


class SampleShowSection(SampleShowSteps):
    """After the guide's command has written the section in bars and beats: the show reloads with
    it, and the page shows it where the bars and beats put it."""

    def test_section_in_bars_and_beats(self):
        self.open_zoomed()
        wait_for("the new section on the page", lambda: self.event_index("my pulse") >= 0)
        index = self.event_index("my pulse")
        event = self.js("return studio.state.model.events[arguments[0]]", index)
        self.assertEqual((event["layer"], event["startTick"], event["lengthTick"]), (14, 120, 240))
        self.assertEqual((event["startText"], event["lengthText"]), ("2:1", "2bars"))
        self.click("g.event[data-index='%d'] .whole" % index)
        wait_for("its source lines", lambda: "start 2:1" in self.driver.find_element(By.ID, "detail-source").text)
        self.shot("studio-5-section")


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--player")
    parser.add_argument("--fixture", help="the show's source folder to copy and edit")
    parser.add_argument("--walk", metavar="SRC", help="walk docs/authoring.md's studio steps on the player that edits SRC")
    parser.add_argument("--log", help="with --walk: the running player's standard error")
    parser.add_argument("--section", action="store_true", help="with --walk: the step after the section is written")
    ARGS, rest = parser.parse_known_args()
    if not ARGS.walk and not (ARGS.player and ARGS.fixture):
        parser.error("--player and --fixture, or --walk and --log")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, 
                  defaultTest=("SampleShowSection" if ARGS.section else "SampleShowWalk") if ARGS.walk else "StudioPageTest")


if __name__ == "__main__":
    main()
