#!/usr/bin/env python3
"""A race run in the built program, driven from outside as a race director would.

    own_display.py -s "-screen 0 1280x1024x24" -- race_e2e.py {whole|close|heldstore|heldkeep|heldsigterm|heldsigtermagain|heldasksigterm|heldendkill|heldwaitkill|heldnextrace|closemail|closesilentmail|startsigtermmail|fullendkill|fullendmovekill|fullendbackupkill|fullendbackupimportkill|deletedheldkill|racereditkill|slowcopy|tworefusedkill|damagedend|damagedlapsend|tworaces|pause|sigterm|sighup|sigint|asksigterm|asksighup|sigkill} PROGRAM SCREENSHOTS_DIR

Copies the program folder into a temporary folder, lets a first start create the database,
stores an I-Lap decoder on a socat pty as the lap counter, a short lap race and three racers,
then starts the program on the X display and drives it with xdotool: decoder records written
to the pty, the racer whose transponder code is "A" timed by its key.

"whole": started with the race screen's button, paused and resumed with "p", the race ends by
its lap rule, the window is closed, and the stored race is checked: its summary rows, laps rows
and backup rows. A screenshot of the race screen in mid-race is saved as
SCREENSHOTS_DIR/e2e-race-screen.png.
"close": started with "s", the window is closed during the race, the close question answered
Yes, and the race so far must be stored.
"heldstore", "heldkeep": as "close", with the database held by another connection (BEGIN
EXCLUSIVE): the answered close question goes at once and a notice says that the close waits for
the database, its text drawn whole in its window (saved as
SCREENSHOTS_DIR/e2e-close-held-wait-notice.png); one question at a time must offer to store the
results again; Yes once the other connection has let go stores them and leaves no kept file, No
ends the program with every lap kept in a file beside the database. Either way the program ends
with status 0 soon after the last answer, with no crash dump. The question is saved as
SCREENSHOTS_DIR/e2e-close-held-{store,keep}.png. After the No the program starts again on the
database nobody holds now: one message over the splash window names the race (saved as
SCREENSHOTS_DIR/e2e-kept-race-stored.png), the race is stored with every lap and its file is gone.
"heldsigterm": SIGTERM mid-race with the database held: no question (nobody is there to answer
at a shutdown); the program ends with status 0 and every lap kept in a file, which the next start stores.
"heldsigtermagain": as "heldsigterm", with more signals on the way out: a SIGINT while the close
waits for the database, then a SIGTERM and a SIGINT once the event loop has returned and the
program frees its locks. None of them adds anything: the program ends with status 0, its locks
removed, every lap kept in a file, which the next start stores.
"heldendkill": the race is ended with "e" while another program holds the database (BEGIN
EXCLUSIVE); while the question whether to store the results again is open, every lap is already in
its own file beside the database, which the question names (saved as
SCREENSHOTS_DIR/e2e-held-end-question.png); the program is then killed (kill -9,
as a power cut ends it). The next start, on the database nobody holds now, stores the race with
one message that names it (saved as SCREENSHOTS_DIR/e2e-kept-race-stored-after-kill.png), removes
the file and names no race as removed; the results e-mail of the race reaches a loopback SMTP
sink, as its race end would have sent it.
"heldwaitkill": as "heldendkill", but the kill comes while the store still waits for the held
database, before anything is asked: the race is in its file already, and the next start stores it.
"closemail": as "heldnextrace", but the window is closed once the other program lets go: the close
stores the kept race, says in a notice that it waits for the mail server (saved as
SCREENSHOTS_DIR/e2e-close-mail-wait-notice.png), and ends once a slow server has taken the race's
results e-mail.
"closesilentmail": as "close", with a mail server that takes the race's results e-mail whole and
never answers: the program ends within 20 s of the close, its box naming the e-mail as one that may
still arrive (saved as SCREENSHOTS_DIR/e2e-close-silent-mail-server-box.png), and two starts made
while it is still closing show at once that they wait (their splash windows, saved as
SCREENSHOTS_DIR/e2e-start-waits-for-the-closing-program.png); once the first has ended one of them
opens its window and the other ends quietly with status 0, with no window and no box (saved as
SCREENSHOTS_DIR/e2e-of-two-starts-during-the-close-one-runs.png).
"startsigtermmail": as "heldwaitkill"; the next start stores the kept race and a shutdown (SIGTERM)
comes while its message is open (saved as SCREENSHOTS_DIR/e2e-kept-race-stored-before-sigterm.png):
the program ends with status 0 within seconds, once a slow server has taken the race's results e-mail.
"heldnextrace": as "heldendkill", but the questions are answered No (not again) and No (not
discarded) and the other program lets go; the start of the next race stores the kept race with
one message that names it, and its results e-mail reaches the sink.
"fullendkill": the program folder lies on a disk of its own (a tmpfs: needs the superuser), which
is filled to its last byte before the race is ended with "e": the question names the race's file
in the user's own data folder (saved as SCREENSHOTS_DIR/e2e-full-disk-end-question.png); a kill
while it is open, then the next start with room stores the race from that file with one message
(SCREENSHOTS_DIR/e2e-kept-race-stored-after-full-disk.png) and every lap.
"fullendmovekill": as "fullendkill", but after the kill the program folder is moved to another disk
(as a director does for room), and the program started from there stores the race from the
file in the user's folder (SCREENSHOTS_DIR/e2e-kept-race-stored-after-move.png).
"fullendbackupkill": as "fullendkill", but a backup of the program folder is made before the
program starts, and after the kill the backup is started first: it never held the race, opens its
window without a word and leaves the file in the user's folder, whose key its database shares
(SCREENSHOTS_DIR/e2e-kept-race-left-by-a-backup.png); then the club's program stores the race from
it with one message and every lap.
"fullendbackupimportkill": as "fullendbackupkill", but the backup, once its window is open, runs
Import All Data by real input: the General settings page's button, the folder dialog answered with
another installation's folder (a second copy of the program folder made before the race, with a
preferences.xml), the overwrite question answered Yes and the notice to relaunch with Return; the
backup then ends by itself with status 0. Its database never held the race: the kept file stays in
the user's folder and no box of the import names it (the boxes, saved as
SCREENSHOTS_DIR/e2e-import-in-a-backup-leaves-the-clubs-race.png). Then the club's program stores
the race from it with one message and every lap, and calls nothing lost.
"deletedheldkill": a first race is stored, then deleted on the statistics page by clicks (its
backup laps stay under its number); the next race takes a number above it, ends while another
program holds the database, its questions are answered No and No, and the program is killed. The
next start stores it under its own number with one message (saved as
SCREENSHOTS_DIR/e2e-kept-race-stored-after-deleted-race.png), the deleted race's backup laps apart.
"racereditkill": as "deletedheldkill" without the first race; before the kill, racers "Car 2" and
"Car 3" exchange names and transponder codes on the racer page by clicks and typing. The next
start stores each lap under the racer that now has its racer's name and code, with one message
(saved as SCREENSHOTS_DIR/e2e-kept-race-stored-after-racers-exchanged.png).
"tworefusedkill": the database refuses every lap (a trigger) during two races of one session; the
first race's questions are answered No, No; the question after the second race names the second
race and its own file (saved as SCREENSHOTS_DIR/e2e-second-refused-race-question.png), and the
program is killed while it is open. The next start, on a database
that takes laps again, stores both races with every lap, one message each.
"sigterm", "sighup", "sigint": started with "s", the signal is sent to the program during the
race; it must close without a question, the race so far stored and the lock freed.
"asksigterm", "asksighup": as "sigterm", with the signal sent while the close question is open:
the question goes and the program ends within seconds as it does without it.
"heldasksigterm": as "heldkeep", with two SIGTERMs sent while the question about the results
that cannot be stored is open: the program ends within seconds with every lap kept in a file, which the next start stores.
"sigkill": a row without results that an older installation left is stored first; started with
"s", the program is killed during the race (kill -9, as a power cut ends it): nothing of the race
can be stored. A file BrenmoorDB.races naming the older row is laid beside the database, as an
older program's may lie there. The next start shows one message over the splash window (saved as
SCREENSHOTS_DIR/e2e-lost-race-message.png) that names that race alone (its text copied from the
box with Ctrl+C), answered with Return; the race's row is gone when the main window opens, and the
older row stays.
"damagedend": the summary table's first page is damaged after a session that ended cleanly (the
start checks nothing then); Car 1's race ends by its lap rule and its store meets the damage. The
notice of the damage comes first and the question whether to discard the results after it is
answered, one box at a time. The next start keeps the damaged file aside and names the kept race,
which the new database does not take without its racers, and points to the help's recovery of the
damaged file first; once the help's steps have put the recovered database in place, the start
after stores it with every lap (its message saved as
SCREENSHOTS_DIR/e2e-kept-race-stored-racers-recovered.png).
"damagedlapsend": as "damagedend", with the laps table's first page damaged instead: the store
meets the damage after the summaries (its message saved as
SCREENSHOTS_DIR/e2e-kept-race-stored-racers-recovered-laps.png).
"tworaces": two races in one session, Car 1 alone by its key, the first started with the race
screen's button, the second with the race configuration page's "Start Race"; both are stored,
each under the name its own start built.
"pause": a decoder that stamps its passings with its own clock, restarted by every reporting
command, as the real ones do; the race is paused and resumed with "p" between two passings,
and the stored laps must leave out exactly the time the race stood paused.
"slowcopy": the harness alone, no program: a window that stands for a box slow to take Ctrl+C,
with the text of the box before it still on the clipboard, must be read as its own text.
Each box's text is copied with Ctrl+C from an emptied clipboard.
On a failure the screen is saved as SCREENSHOTS_DIR/e2e-failed-CASE.png.
"""
import ctypes
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

CLUB = "E2E Club"  # the main window's title
RACERS = [(1, "Car 1", "A"), (2, "Car 2", "CAR2000"), (3, "Car 3", "CAR3000")]
LAPS = 3
MIN_LAP = 0.5
# The decoder's reporting command: sent when the port opens, when a race is set up and when the
# race clock starts (the decoder's own clock restarts); never on a resume.
REPORTING = b"\x01%\r\n"
# Points in the window: the race screen's tab, and the race screen's start/pause button.
RACE_SCREEN_TAB = (578, 74)
RACE_CONFIG_TAB = (314, 74)
RACERS_TAB = (426, 72)
STATISTICS_TAB = (690, 72)
# The statistics page: the first row of the stored races, and the button that deletes the one selected.
FIRST_STORED_RACE = (255, 130)
DELETE_RACE_BUTTON = (130, 241)
# The racer page: the list's second and third rows ("Car 2", "Car 3": sorted by name), the name and
# transponder fields, Save.
CAR2_ROW = (354, 140)
THIRD_RACER_ROW = (354, 154)
RACER_NAME_FIELD = (140, 230)
RACER_CODE_FIELD = (140, 144)
RACER_SAVE_BUTTON = (63, 589)
# The General settings page's tab and its "Import All Data" button.
GENERAL_CONFIG_TAB = (840, 72)
IMPORT_ALL_BUTTON = (390, 315)
START_BUTTON = (97, 173)
START_BUTTON_BOX = (22, 155, 150, 37)  # x, y, width, height inside the button
ROWS_BOX = (20, 262, 900, 150)  # the race screen's first three rows
WAIT = 30  # seconds for any one thing to happen on a busy machine
# An auto-built race name: the round type's text and the date and time of the start.
NAME_PATTERN = r"Practice \d{4}-\d\d-\d\d \d\d:\d\d:\d\d"


FAILURE_SHOT = None  # where the screen is saved when the test fails


def fail(text):
    if FAILURE_SHOT:
        subprocess.run(["import", "-window", "root", FAILURE_SHOT], timeout=WAIT, check=False)
        text += f" (the screen: {FAILURE_SHOT})"
    sys.exit(f"FAIL: {text}")


def wait_for(what, check, timeout=WAIT, step=0.05):
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            fail(f"gave up waiting for {what}")
        time.sleep(step)


def ilap_record(code, seconds):
    """An I-Lap passing: code of 7 characters, the decoder's time in seconds since its reset."""
    return b"\x01" + b"0\t1\t" + code.encode() + b"\t" + f"{seconds:.3f}".encode() + b"\t0\r\n"


class Decoder:
    """The device end of a socat pty pair; the program opens the other end."""

    def __init__(self, folder):
        self.device = os.path.join(folder, "decoder")
        self.port = os.path.join(folder, "ilap")
        self.socat = subprocess.Popen(
            ["socat", "-d", "-d", f"pty,raw,echo=0,link={self.device}", f"pty,raw,echo=0,link={self.port}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the socat pty pair", lambda: os.path.exists(self.device) and os.path.exists(self.port), 10)
        self.fd = os.open(self.device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.received = b""

    def commands(self):
        """How many reporting commands the program has sent so far."""
        try:
            while True:
                chunk = os.read(self.fd, 4096)
                if not chunk:
                    break
                self.received += chunk
        except BlockingIOError:
            pass
        return self.received.count(REPORTING)

    def wait_commands(self, what, count):
        wait_for(what, lambda: self.commands() >= count)

    def send(self, *records):
        os.write(self.fd, b"".join(ilap_record(code, seconds) for code, seconds in records))

    def close(self):
        os.close(self.fd)
        self.socat.terminate()
        self.socat.wait(10)


def xdotool(*args):
    done = subprocess.run(["xdotool", *map(str, args)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=WAIT)
    return done.returncode, done.stdout.split()


def visible_window_ids(title):
    """The ids of the visible windows of this exact title."""
    status, ids = xdotool("search", "--onlyvisible", "--name", f"^{title}$")
    return ids if status == 0 else []


def visible_window(title):
    """The id of the visible window of this exact title, or None."""
    ids = visible_window_ids(title)
    return ids[-1] if ids else None


def xlib():
    """Xlib, with the prototypes of every call the harness makes."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + \
        [ctypes.c_ulong] * 2
    x11.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                       ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    return x11

def close_window(window):
    """Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW)."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11 = xlib()
    display = x11.XOpenDisplay(None)
    if not display:
        fail("cannot open the X display")
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


class SelectionEvent(ctypes.Structure):
    """Xlib's XSelectionEvent: the answer to a request for a selection's text."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong), ("selection", ctypes.c_ulong),
                ("target", ctypes.c_ulong), ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


def clipboard_text():
    """The text of the X clipboard, as its owner gives it (UTF-8), or None."""

    class Event(ctypes.Union):
        _fields_ = [("type", ctypes.c_int), ("xselection", SelectionEvent), ("pad", ctypes.c_long * 24)]

    x11 = xlib()
    display = x11.XOpenDisplay(None)
    if not display:
        fail("cannot open the X display")
    try:
        window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
        prop = x11.XInternAtom(display, b"E2E_CLIPBOARD", 0)
        x11.XConvertSelection(display, x11.XInternAtom(display, b"CLIPBOARD", 0),
                              x11.XInternAtom(display, b"UTF8_STRING", 0), prop, window, 0)
        event = Event()
        deadline = time.monotonic() + WAIT
        while True:
            if x11.XPending(display):
                x11.XNextEvent(display, ctypes.byref(event))
                if event.type == 31:  # SelectionNotify
                    break
            elif time.monotonic() > deadline:
                return None
            else:
                time.sleep(0.02)
        if event.xselection.property == 0:
            return None
        kind, size, count, left, data = (ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(),
                                         ctypes.c_void_p())
        if x11.XGetWindowProperty(display, window, prop, 0, 1 << 20, 1, 0, ctypes.byref(kind), ctypes.byref(size),
                                  ctypes.byref(count), ctypes.byref(left), ctypes.byref(data)) != 0 or not data:
            return None
        text = ctypes.string_at(data, count.value).decode(errors="replace")
        x11.XFree(data)
        x11.XDestroyWindow(display, window)
        return text
    finally:
        x11.XCloseDisplay(display)


def clear_clipboard():
    """Leaves the X clipboard without an owner, so that it holds no text until the next copy."""
    x11 = xlib()
    display = x11.XOpenDisplay(None)
    if not display:
        fail("cannot open the X display")
    try:
        # No owner (None) at the server's current time (CurrentTime): the owner is told it lost it.
        x11.XSetSelectionOwner(display, x11.XInternAtom(display, b"CLIPBOARD", 0), 0, 0)
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


def copy_box_text(box, what):
    """The box's text, copied with Ctrl+C as a director may to pass it on. The clipboard is
    emptied first, so that a box slow to take the key is never read as the text copied before
    it; a key the box did not take in time is pressed again."""
    clear_clipboard()
    deadline = time.monotonic() + WAIT
    while True:
        xdotool("windowfocus", box)
        xdotool("key", "ctrl+c")
        again = time.monotonic() + 2
        while time.monotonic() < again:
            text = (clipboard_text() or "").strip()
            if text:
                return text
            time.sleep(0.05)
        if time.monotonic() > deadline:
            fail(f"gave up waiting for {what}")


class SlowBox:
    """A window of the harness that stands for a box slow to take Ctrl+C on a busy machine: the
    clipboard holds the text copied from the box before it, and the box puts its own text there
    only `delay` seconds after a key."""

    def __init__(self, before, text, delay):
        x11 = self.x11 = xlib()
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            fail("cannot open the X display")
        self.window = x11.XCreateSimpleWindow(self.display, x11.XDefaultRootWindow(self.display), 0, 0, 300, 100, 0,
                                              0, 0xffffff)
        x11.XStoreName(self.display, self.window, b"Slow box")
        x11.XSelectInput(self.display, self.window, 1)  # KeyPressMask
        x11.XMapWindow(self.display, self.window)
        self.clipboard = x11.XInternAtom(self.display, b"CLIPBOARD", 0)
        self.utf8 = x11.XInternAtom(self.display, b"UTF8_STRING", 0)
        self.text, self.later, self.delay, self.due = before.encode(), text.encode(), delay, None
        x11.XSetSelectionOwner(self.display, self.clipboard, self.window, 0)
        x11.XSync(self.display, 0)
        self.running = True
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        class Request(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong), ("requestor", ctypes.c_ulong),
                        ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                        ("time", ctypes.c_ulong)]

        class Event(ctypes.Union):
            _fields_ = [("type", ctypes.c_int), ("request", Request), ("pad", ctypes.c_long * 24)]

        x11, event = self.x11, Event()
        while self.running:
            while x11.XPending(self.display):
                x11.XNextEvent(self.display, ctypes.byref(event))
                if event.type == 2 and self.due is None:  # KeyPress: the copy, once the box gets to it
                    self.due = time.monotonic() + self.delay
                elif event.type == 30:  # SelectionRequest
                    request = event.request
                    answer = SelectionEvent(type=31, display=self.display, requestor=request.requestor,
                                            selection=request.selection, target=request.target, property=0,
                                            time=request.time)
                    if request.target == self.utf8:
                        x11.XChangeProperty(self.display, request.requestor, request.property, self.utf8, 8, 0,
                                            self.text, len(self.text))
                        answer.property = request.property
                    x11.XSendEvent(self.display, request.requestor, 0, 0, ctypes.byref(answer))
                    x11.XSync(self.display, 0)
            if self.due is not None and time.monotonic() > self.due:
                self.due, self.text = float("inf"), self.later
                x11.XSetSelectionOwner(self.display, self.clipboard, self.window, 0)
                x11.XSync(self.display, 0)
            time.sleep(0.01)

    def close(self):
        self.running = False
        self.thread.join()
        self.x11.XDestroyWindow(self.display, self.window)
        self.x11.XCloseDisplay(self.display)


def copy_from_a_slow_box():
    """The harness itself: a box slow to take Ctrl+C is read as its own text, never as the text
    copied before it, which a busy machine would otherwise hand back."""
    box = SlowBox("The text of the box before it", "The slow box's own text", 1.0)
    try:
        time.sleep(0.5)  # mapped before it is focused
        copied = copy_box_text(str(box.window), "the slow box's text on the clipboard")
    finally:
        box.close()
    if copied != "The slow box's own text":
        fail(f"the copy of a slow box read {copied!r}")


class Program:
    """The program folder copied into a temporary folder, its database made by a first start."""

    def __init__(self, source_program, root, own_disk=False):
        self.folder = os.path.join(root, "program")
        # On a disk of its own (a tmpfs, which needs the superuser), the program folder can be
        # filled to its last byte as a full disk is.
        self.disk = None
        if own_disk:
            os.mkdir(self.folder)
            size = sum(os.path.getsize(os.path.join(top, name))
                       for top, _, names in os.walk(os.path.dirname(source_program)) for name in names)
            if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size + (16 << 20)}", "tmpfs", self.folder],
                              timeout=WAIT).returncode != 0:
                fail("a disk of its own for the program folder (a tmpfs) needs the superuser")
            self.disk = self.folder
        shutil.copytree(os.path.dirname(source_program), self.folder, dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("BrenmoorDB*", "dump.txt"))
        self.path = os.path.join(self.folder, os.path.basename(source_program))
        self.database = os.path.join(self.folder, "BrenmoorDB")
        runtime = os.path.join(root, "runtime")
        os.mkdir(runtime, 0o700)
        # A runtime folder of its own keeps the single-instance lock away from other tests.
        # The user's data folder of its own too: results the database's folder has no room for
        # are kept there.
        self.user_data = os.path.join(root, "user-data")
        os.mkdir(self.user_data)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=self.user_data, QT_QPA_PLATFORM="xcb")
        self.env.pop("BRENMOOR_QUIT_WHEN_OPEN", None)
        self.log = os.path.join(root, "program.log")
        self.process = None
        self.window = None
        first = subprocess.run([self.path], env=dict(self.env, QT_QPA_PLATFORM="offscreen", BRENMOOR_QUIT_WHEN_OPEN="1"),
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        if b"main window open" not in first.stdout or not os.path.exists(self.database):
            fail(f"the first start made no database (status {first.returncode}): {first.stdout.decode()[-2000:]}")

    def configure(self, port):
        settings = {
            "clubName": CLUB, "hardwareType": "I-Lap", "comPort": port,
            "raceType": "Lap", "numLaps": LAPS, "minLapTime": MIN_LAP, "countDownTime": 1,
            "timeOut": 600, "roundType": "Practice", "closePrompt": "When Racing", "useAudio": "TRUE",
            "checkForUpdates": "FALSE", "windowMaximize": "FALSE", "windowWidth": 1024, "windowHeight": 746,
        }
        db = sqlite3.connect(self.database)
        with db:
            for name, value in settings.items():
                db.execute("DELETE FROM preferences_table WHERE name=?", (name,))
                db.execute("INSERT INTO preferences_table(name, value) VALUES (?, ?)", (name, str(value)))
            db.executemany("INSERT INTO racer_table(racer_id, name, uid, enabled) VALUES (?, ?, ?, 1)", RACERS)
        db.close()

    def configure_mail(self, port):
        """The results of every race e-mailed to one administrator through the sink on `port`."""
        settings = {
            "emailServer": "127.0.0.1", "emailPort": port, "emailUsername": "club", "emailPassword": "pw",
            "emailFrom": "results@club.example", "emailAdmins": "boss@club.example", "emailRecipients": 1,
            "emailRaceReports": 1,
        }
        db = sqlite3.connect(self.database)
        with db:
            for name, value in settings.items():
                db.execute("DELETE FROM preferences_table WHERE name=?", (name,))
                db.execute("INSERT INTO preferences_table(name, value) VALUES (?, ?)", (name, str(value)))
        db.close()

    def add_race(self, name):
        """A race_table row without results, as an older installation may have left."""
        db = sqlite3.connect(self.database)
        with db:
            db.execute("INSERT INTO race_table(event_name, date_added) VALUES (?, ?)", (name, name[-19:]))
        db.close()

    def launch(self):
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen([self.path], env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL)

    def start(self):
        self.launch()
        self.window = wait_for("the main window", lambda: self.alive() and visible_window(CLUB), 60)
        xdotool("windowfocus", self.window)

    def alive(self):
        if self.process.poll() is not None:
            fail(f"the program ended early (status {self.process.returncode}): {self.output()}")
        return True

    def output(self):
        with open(self.log, "rb") as log:
            return log.read().decode(errors="replace")[-3000:]

    def click(self, point):
        self.alive()
        xdotool("mousemove", "--window", self.window, point[0], point[1], "click", "1")
        # The pointer leaves the buttons, so no hover light changes what a screenshot shows.
        xdotool("mousemove", "--window", self.window, 1000, 700)

    def key(self, name):
        self.alive()
        xdotool("windowfocus", self.window)
        xdotool("key", name)

    def grab(self, path, box=None):
        command = ["import", "-window", "root"]
        if box:
            command += ["-crop", "{2}x{3}+{0}+{1}".format(*box)]
        subprocess.run(command + [path], check=True, timeout=WAIT, env=self.env)
        with open(path, "rb") as picture:
            return picture.read()

    def count(self, sql, *params):
        """A read of the database file beside a running program: short, and read-only."""
        try:
            db = sqlite3.connect(f"file:{self.database}?mode=ro", uri=True, timeout=5)
            try:
                return db.execute(sql, params).fetchone()[0]
            finally:
                db.close()
        except sqlite3.OperationalError:
            return None  # busy: the next poll reads again

    def read(self, sql, *params):
        """All rows of a read-only query: a read between two runs changes nothing the next start finds."""
        db = sqlite3.connect(f"file:{self.database}?mode=ro", uri=True, timeout=5)
        try:
            return db.execute(sql, params).fetchall()
        finally:
            db.close()

    def rows(self, sql, *params):
        db = sqlite3.connect(self.database)
        try:
            return db.execute(sql, params).fetchall()
        finally:
            db.close()

    def wait_exit(self):
        try:
            return self.process.wait(WAIT)
        except subprocess.TimeoutExpired:
            fail(f"the program did not end after its window was closed: {self.output()}")

    def wait_clean_exit(self):
        """Waits for the program to end, and fails unless it ended with status 0."""
        if self.wait_exit() != 0:
            fail(f"the program ended with status {self.process.returncode}: {self.output()}")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        if self.disk:
            subprocess.run(["umount", "-l", self.disk], check=False, timeout=WAIT)
            self.disk = None

    def fill_disk(self):
        """Fills the program's own disk to its last byte; returns the filler file."""
        filler = os.path.join(self.folder, "filler")
        with open(filler, "wb", buffering=0) as out:
            for block in (64 << 10, 1):
                try:
                    while True:
                        out.write(b"f" * block)
                except OSError:
                    pass
        return filler

    def own_kept_files(self):
        """The kept files in the user's data folder, with their paths."""
        return sorted(os.path.join(top, name) for top, _, names in os.walk(self.user_data) for name in names
                      if name.startswith("BrenmoorDB-kept-race-"))


def start_race(program, decoder, by_key=False):
    """Starts the race with the race screen's button, or with "s" from the page that shows."""
    # The stored port opens at start: the decoder hears the reporting command once.
    decoder.wait_commands("the program to open the stored decoder port", 1)
    opened = decoder.commands()
    races = program.count("SELECT count(*) FROM race_table")
    if by_key:
        program.key("s")
    else:
        program.click(RACE_SCREEN_TAB)
        program.click(START_BUTTON)
    wait_for("the race to be stored as begun", lambda: program.count("SELECT count(*) FROM race_table") == races + 1)
    # Set up, then the race clock starts after the count-down and the decoder is reset with it.
    decoder.wait_commands("the race clock to start", opened + 2)


class ScreenPart:
    """A part of the screen, to wait until it shows something new and has settled."""

    def __init__(self, program, folder, name, box):
        self.program, self.box = program, box
        self.path = os.path.join(folder, f"{name}.png")
        self.before = self.grab()

    def grab(self):
        return self.program.grab(self.path, self.box)

    def wait_changed(self, what):
        last = [self.before]

        def settled():
            now = self.grab()
            done = now != self.before and now == last[0]
            last[0] = now
            return done

        wait_for(what, settled, step=0.2)


def whole_race(program, decoder, folder, screenshots):
    start_race(program, decoder)
    began = time.monotonic()

    # Car 3 and Car 2 join from the decoder, Car 1 by its key; one lap each.
    decoder.send(("CAR3000", 1.0))
    program.key("a")
    decoder.send(("CAR2000", 3.0))
    time.sleep(MIN_LAP + 1.0)
    rows = ScreenPart(program, folder, "rows", ROWS_BOX)
    decoder.send(("CAR3000", 20.0))
    program.key("a")
    decoder.send(("CAR2000", 30.0))
    rows.wait_changed("the laps to show on the race screen")
    program.grab(os.path.join(screenshots, "e2e-race-screen.png"))

    # "p" pauses (an I-Lap race pauses from the keyboard only: the button stays locked), and a
    # passing now is dropped.
    program.key("p")
    time.sleep(0.5)
    decoder.send(("CAR3000", 40.0))
    # The program reads the line while paused (nothing shows that it has).
    time.sleep(1.0)
    commands = decoder.commands()
    program.key("p")

    time.sleep(MIN_LAP + 1.0)
    if decoder.commands() != commands:
        fail("the resume restarted the decoder's clock")
    decoder.send(("CAR3000", 60.0))
    program.key("a")
    decoder.send(("CAR2000", 65.0))
    time.sleep(MIN_LAP + 1.0)
    # Car 3 finishes first; the others finish at their next passing.
    decoder.send(("CAR3000", 80.0))
    program.key("a")
    decoder.send(("CAR2000", 85.0))

    wait_for("the race to end by its lap rule and store its results",
             lambda: program.count("SELECT count(*) FROM summary_table") == len(RACERS))
    print(f"race ran {time.monotonic() - began:.1f} s")
    wait_for("the laps to be stored", lambda: program.count("SELECT count(*) FROM laps_backup_table") == len(RACERS) * LAPS)

    close_window(program.window)
    program.wait_clean_exit()

    races = program.rows("SELECT event_id, race_type, num_laps FROM race_table")
    if len(races) != 1 or races[0][1:] != ("Lap", LAPS):
        fail(f"race_table holds {races}")
    event = races[0][0]
    summary = program.rows("SELECT racer_id, rank FROM summary_table WHERE event_id=? ORDER BY rank", event)
    if sorted(r for r, _ in summary) != [1, 2, 3] or [rank for _, rank in summary] != [1, 2, 3]:
        fail(f"summary_table holds {summary}")
    laps = program.rows("SELECT racer_id, lap_number, time_at_lap FROM laps_table WHERE event_id=? "
                        "ORDER BY racer_id, lap_number", event)
    backup = program.rows("SELECT racer_id, lap_number, time_at_lap FROM laps_backup_table WHERE event_id=? "
                          "ORDER BY racer_id, lap_number", event)
    expected = [(racer, lap) for racer, _, _ in RACERS for lap in range(1, LAPS + 1)]
    if [(r, n) for r, n, _ in laps] != expected:
        fail(f"laps_table holds {laps}")
    if backup != laps:
        fail(f"laps_backup_table holds {backup}, laps_table {laps}")
    car3 = [t for r, _, t in laps if r == 3]
    # Decoder laps of 20 s; the second spans the pause, which is taken off, and the passing
    # during the pause counted for nothing (else that lap would be 20 s or less).
    if abs(car3[0] - 20) > 0.01 or abs(car3[2] - 20) > 0.01 or not 25 < car3[1] < 40:
        fail(f"Car 3's laps are {car3}")
    print("stored:", races, summary, laps, sep="\n  ")


class ClockedDecoder(Decoder):
    """A decoder whose passings carry its own time, restarted by each reporting command."""

    def __init__(self, folder):
        super().__init__(folder)
        self.zero = time.monotonic()
        self.seen = 0

    def commands(self):
        count = super().commands()
        if count > self.seen:
            self.seen = count
            self.zero = time.monotonic()
        return count

    def now(self):
        self.commands()
        return time.monotonic() - self.zero

    def pass_now(self, code):
        """A passing stamped with the decoder's clock; its time in seconds."""
        seconds = round(self.now(), 3)
        self.send((code, seconds))
        return seconds


def paused_race(program, decoder):
    start_race(program, decoder, by_key=True)
    restarts = decoder.commands()
    cars = ["CAR2000", "CAR3000"]
    passed = {car: [] for car in cars}

    def pass_all():
        for car in cars:
            passed[car].append(decoder.pass_now(car))
            time.sleep(0.2)

    # A device time of 0 would read as none: the first passing comes a moment after the restart.
    time.sleep(0.5)
    pass_all()  # both join
    time.sleep(1.5)
    pass_all()  # lap 1
    time.sleep(1.0)
    program.key("p")
    paused_at = time.monotonic()
    time.sleep(1.5)
    pass_all()  # dropped: the race stands paused
    time.sleep(1.5)
    program.key("p")
    paused = time.monotonic() - paused_at
    time.sleep(1.0)
    pass_all()  # lap 2, across the pause
    time.sleep(1.5)
    pass_all()  # lap 3: the lap rule ends the race
    wait_for("the race to end by its lap rule and store its results",
             lambda: program.count("SELECT count(*) FROM laps_backup_table") == len(cars) * LAPS)
    if decoder.commands() != restarts:
        fail("the resume restarted the decoder's clock")

    close_window(program.window)
    program.wait_clean_exit()
    laps = program.rows("SELECT racer_id, lap_number, time_at_lap FROM laps_table ORDER BY racer_id, lap_number")
    if program.rows("SELECT racer_id FROM summary_table ORDER BY racer_id") != [(2,), (3,)]:
        fail(f"summary_table holds {program.rows('SELECT * FROM summary_table')}")
    for racer, car in ((2, cars[0]), (3, cars[1])):
        t = passed[car]
        # The first lap counts from the decoder's restart; the dropped passing counts for nothing.
        expected = [t[1], t[3] - t[1] - paused, t[4] - t[3]]
        got = [time_at_lap for r, _, time_at_lap in laps if r == racer]
        # The pause is measured here between the keys; the program's own reading differs by
        # the time a key takes to arrive.
        if len(got) != LAPS or any(abs(g - e) > 0.5 for g, e in zip(got, expected)):
            fail(f"{car}'s laps are {got}, expected about {[round(e, 2) for e in expected]} (paused {paused:.2f} s)")
    print("stored:", laps, sep="\n  ")


def close_during_race(program, decoder, folder):
    start_race(program, decoder, by_key=True)
    rows = ScreenPart(program, folder, "rows", ROWS_BOX)
    # The decoder stamps its own times: a first passing and a lap each, in one go.
    decoder.send(("CAR3000", 1.0), ("CAR2000", 2.0), ("CAR3000", 12.0), ("CAR2000", 14.0))
    rows.wait_changed("the laps to show on the race screen")
    if program.count("SELECT count(*) FROM laps_table") != 0:
        fail("laps stored before the race ended")

    close_answered_yes(program)
    program.wait_clean_exit()
    if program.count("SELECT count(*) FROM race_table") != 1:
        fail(f"the race so far is not stored: races {program.rows('SELECT * FROM race_table')}")
    summary, laps = race_so_far_stored(program, "closed")
    print("stored:", summary, laps, sep="\n  ")


def boxes_shown():
    """The ids of the program's visible message boxes (titled as the program)."""
    status, ids = xdotool("search", "--onlyvisible", "--name", "^Brenmoor Racing$")
    return ids if status == 0 else []


def hold_during_race(program, decoder, folder):
    """Starts a race with two laps shown, then holds the database from another connection."""
    start_race(program, decoder, by_key=True)
    rows = ScreenPart(program, folder, "rows", ROWS_BOX)
    decoder.send(("CAR3000", 1.0), ("CAR2000", 2.0), ("CAR3000", 12.0), ("CAR2000", 14.0))
    rows.wait_changed("the laps to show on the race screen")
    other = sqlite3.connect(program.database, timeout=0, isolation_level=None)
    other.execute("BEGIN EXCLUSIVE")
    return other


def kept_files(program):
    return sorted(name for name in os.listdir(program.folder)
                  if name.startswith("BrenmoorDB-kept-race-") and name.endswith(".json"))


# The laps of the race the held cases run, as stored: racer, lap number, time at the lap.
HELD_LAPS = [(2, 1, 14.0), (3, 1, 12.0)]


def kept_results(program):
    """The race's rows in the one kept file beside the database: every lap, and its summary rows."""
    files = kept_files(program)
    if len(files) != 1:
        fail(f"kept files beside the database: {files}")
    with open(os.path.join(program.folder, files[0]), encoding="utf-8") as kept:
        data = json.load(kept)
    laps = sorted((int(row[0]), int(row[1]), float(row[4])) for row in data["laps"])
    summary = sorted(int(entry["insert"][0]) for entry in data["summary"] if "insert" in entry)
    if laps != HELD_LAPS or summary != [2, 3]:
        fail(f"the kept file {files[0]} holds laps {laps}, summary rows of {summary}")
    return files[0], laps


def message_over_splash(program):
    """The newest of the program's boxes while the splash window shows (both carry its title)."""
    program.alive()
    status, ids = xdotool("search", "--onlyvisible", "--name", "^Brenmoor Racing$")
    return str(max(int(i) for i in ids)) if status == 0 and len(ids) >= 2 else None


def copied_message(box):
    """The box's text, copied with Ctrl+C as a director may to pass it on."""
    return copy_box_text(box, "the message's text on the clipboard")


def restart_with_one_message(program, what, screenshot, expected):
    """Starts the program again and answers the one message the start shows over the splash
    window (they share the program's title; the message is the newer window), which must read
    `expected`; the main window opens only once it is answered."""
    program.launch()
    box = wait_for(what, lambda: message_over_splash(program), 60)
    time.sleep(0.5)  # the box draws its text
    if visible_window(CLUB):
        fail("the main window opened before the message was answered")
    program.grab(screenshot)
    copied = copied_message(box)
    if copied != expected:
        fail(f"the message says {copied!r}, expected {expected!r}")
    xdotool("windowfocus", box)
    xdotool("key", "Return")
    program.window = wait_for("the main window", lambda: program.alive() and visible_window(CLUB), 60)


def stored_at_next_start(program, file, screenshots, shot="e2e-kept-race-stored.png", before_close=None):
    """The next start, on a database nobody holds, stores the kept race with one message that
    names it, removes its file, and the race is stored with every lap; `before_close` checks more
    while the window is open."""
    name = program.read("SELECT event_name FROM race_table")[0][0]
    restart_with_one_message(
        program, "the message of the kept race", os.path.join(screenshots, shot),
        f'The results of the race "{name}", kept in the file "{os.path.join(program.folder, file)}" while '
        "the database could not take them, are now stored with every lap.")
    if kept_files(program):
        fail(f"kept files left after the store: {kept_files(program)}")
    summary = program.read("SELECT racer_id FROM summary_table ORDER BY racer_id")
    laps = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_table ORDER BY racer_id")
    backup = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_backup_table ORDER BY racer_id")
    if summary != [(2,), (3,)] or laps != HELD_LAPS or backup != laps:
        fail(f"after the next start: summary {summary}, laps {laps}, backup {backup}")
    if boxes_shown():
        fail("a second box after the message of the kept race")
    if before_close:
        before_close()
    close_window(program.window)
    program.wait_clean_exit()
    print(f"the next start stored {name} from {file} with one message: laps {laps}")


def close_answered_yes(program):
    """Closes the main window and answers the close question Yes; returns the question's id."""
    close_window(program.window)
    question = wait_for("the close question", lambda: program.alive() and visible_window("Brenmoor Racing"))
    xdotool("windowfocus", question)
    xdotool("key", "alt+y")
    return question


def notice_read_whole(program, notice, path):
    """Saves the notice window as the screen shows it and checks that its text is drawn whole in
    it: no line runs into the window's sides (a line cut by the window runs into both), and the
    wait's sentence, too long for one line of the window in any font the program draws, shows in
    lines, taller than the window's one line of half its height. Whether those lines read as the
    sentence is for a person to see on the saved picture. Returns the text's height in pixels."""
    time.sleep(0.3)  # the notice draws itself as it goes on the screen
    _, shell = xdotool("getwindowgeometry", "--shell", notice)
    at = dict(pair.split("=", 1) for pair in shell)
    width, height = int(at["WIDTH"]), int(at["HEIGHT"])
    program.grab(path, (int(at["X"]), int(at["Y"]), width, height))
    gray = subprocess.run(["convert", path, "-colorspace", "Gray", "-depth", "8", "gray:-"], stdout=subprocess.PIPE,
                          check=True, timeout=WAIT).stdout
    if len(gray) != width * height:
        fail(f"the notice's picture {path} is not {width}x{height}")
    dark = [[gray[y * width + x] < 100 for x in range(width)] for y in range(height)]
    if any(row[0] or row[-1] for row in dark):
        fail(f"the notice's text runs into the sides of its window: it is cut (see {path})")
    inked = [y for y, row in enumerate(dark) if any(row)]
    if not inked:
        fail(f"the notice shows no text (see {path})")
    tall = inked[-1] - inked[0] + 1
    if tall <= height // 2:
        fail(f"the notice's text is {tall} pixels tall: one line, too short for the sentence of the wait (see {path})")
    return tall


def close_while_held(program, decoder, folder, screenshots, store):
    """The window is closed mid-race while another program holds the database: the close
    question is answered Yes, then the one question about the results that cannot be stored, Yes
    once the other program has let go (store) or No while it still holds the database."""
    other = hold_during_race(program, decoder, folder)
    question = close_answered_yes(program)
    # The answered question goes at once, and a notice names what the close waits for, whole.
    notice = wait_for("the answered question to go and the wait for the database to be named",
                      lambda: program.alive() and question not in boxes_shown() and visible_window("Hey, Listen"), 3)
    tall = notice_read_whole(program, notice, os.path.join(screenshots, "e2e-close-held-wait-notice.png"))
    print(f"the notice of the wait shows its text whole, in lines {tall} pixels tall")
    # The race end waits a while for the database, then asks about its results.
    asked = wait_for("the question about the results", lambda: program.alive() and
                     [box for box in boxes_shown() if box != question], 60)
    # A question queued behind it would open within its first moments.
    seen = set(asked)
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline:
        shown = boxes_shown()
        seen.update(shown)
        if len(shown) > 1:
            program.grab(os.path.join(screenshots, "e2e-close-held-two-boxes.png"))
            fail(f"{len(shown)} questions at once")
        time.sleep(0.1)
    program.grab(os.path.join(screenshots, f"e2e-close-held-{'store' if store else 'keep'}.png"))
    if store:
        other.execute("COMMIT")
    xdotool("windowfocus", asked[-1])
    answered = time.monotonic()
    xdotool("key", "alt+y" if store else "alt+n")
    program.wait_clean_exit()
    waited = time.monotonic() - answered
    other.close()
    if waited > 15:
        fail(f"the close took {waited:.1f} s after the last answer")
    output = program.output()
    if "Please restart" in output or os.path.exists(os.path.join(program.folder, "dump.txt")):
        fail(f"an error or a crash dump: {output}")
    summary = program.read("SELECT racer_id FROM summary_table ORDER BY racer_id")
    if program.count("SELECT count(*) FROM race_table") != 1 or summary != ([(2,), (3,)] if store else []):
        fail(f"stored: summary {summary}, races {program.read('SELECT * FROM race_table')}")
    print(f"{len(seen) + 1} boxes, one at a time; the close ended {waited:.1f} s after the last answer;",
          f"summary rows {summary}")
    if store:
        # Stored: nothing beside the program says they are not.
        left = [name for name in os.listdir(program.folder) if name.startswith("TVNA_") or name in kept_files(program)]
        if left:
            fail(f"files left beside the database after the store: {left}")
        return
    file, laps = kept_results(program)
    print(f"kept in {file}: laps {laps}")
    stored_at_next_start(program, file, screenshots)


def terminated_while_held(program, decoder, folder, screenshots):
    """A shutdown (SIGTERM) mid-race while another program holds the database: nobody is there
    to answer, so no question is asked; the program ends with every lap kept in a file."""
    import signal
    other = hold_during_race(program, decoder, folder)
    program.process.send_signal(signal.SIGTERM)
    deadline = time.monotonic() + WAIT
    while program.process.poll() is None:
        if boxes_shown():
            fail("a question at a shutdown, which nobody is there to answer")
        if time.monotonic() > deadline:
            fail(f"the program did not end after SIGTERM: {program.output()}")
        time.sleep(0.1)
    other.close()
    if program.process.returncode != 0:
        fail(f"the program ended with status {program.process.returncode}: {program.output()}")
    file, laps = kept_results(program)
    print(f"ended without a question; kept in {file}: laps {laps}")
    stored_at_next_start(program, file, screenshots, "e2e-kept-race-stored-sigterm.png")


def signals_while_shutting_down(program, decoder, folder, screenshots):
    """A shutdown (SIGTERM) mid-race while another program holds the database, and more signals
    on the way out: a SIGINT while the close waits for the database, then a SIGTERM and a SIGINT
    once the event loop has returned (the database's lock is freed after it, and the program still
    runs). None adds anything: the program ends with its own status 0, its locks removed and every
    lap kept in a file, which the next start stores."""
    import signal
    other = hold_during_race(program, decoder, folder)
    program.process.send_signal(signal.SIGTERM)
    wait_for("the close to wait for the database", lambda: program.alive() and visible_window("Hey, Listen"), 5)
    program.process.send_signal(signal.SIGINT)
    # The database's lock goes once the event loop has returned; the program ends a moment later.
    lock = program.database + ".lock"
    deadline = time.monotonic() + WAIT
    while os.path.exists(lock) and program.process.poll() is None:
        if time.monotonic() > deadline:
            fail(f"the program did not leave its event loop after SIGTERM: {program.output()}")
        time.sleep(0.001)
    if program.process.poll() is not None:
        fail(f"the program ended (status {program.process.returncode}) before a signal could follow the end of "
             "its event loop")
    program.process.send_signal(signal.SIGTERM)
    program.process.send_signal(signal.SIGINT)
    status = program.wait_exit()
    other.close()
    if status != 0:
        fail(f"a signal after the event loop ended the program with status {status}: {program.output()}")
    left = [path for path in (lock, os.path.join(program.env["XDG_RUNTIME_DIR"], "Brenmoor Racing.lock"))
            if os.path.exists(path)]
    if left or os.path.exists(os.path.join(program.folder, "dump.txt")):
        fail(f"left behind: {left}, crash dump {os.path.exists(os.path.join(program.folder, 'dump.txt'))}")
    file, laps = kept_results(program)
    print(f"signals during the close and after its event loop added nothing: status 0; kept in {file}: laps {laps}")
    stored_at_next_start(program, file, screenshots, "e2e-kept-race-stored-sigterm-again.png")


def race_so_far_stored(program, what):
    """The two laps a signal test's race had are stored, in both lap tables, with their summary
    rows; returns the summary rows and the laps."""
    summary = program.rows("SELECT racer_id FROM summary_table ORDER BY racer_id")
    laps = program.rows("SELECT racer_id, lap_number, time_at_lap FROM laps_table ORDER BY racer_id")
    backup = program.rows("SELECT racer_id, lap_number, time_at_lap FROM laps_backup_table ORDER BY racer_id")
    if summary != [(2,), (3,)] or laps != [(2, 1, 14.0), (3, 1, 12.0)] or backup != laps:
        fail(f"{what}: the race so far is not stored: summary {summary}, laps {laps}, backup {backup}: "
             f"{program.output()}")
    return summary, laps


def signal_during_race(program, decoder, folder, signal_name):
    """A logout (SIGHUP), a shutdown (SIGTERM) or Ctrl-C (SIGINT) mid-race closes the program as
    its window does after a Yes: the race so far is stored and the single-instance lock freed."""
    import signal
    start_race(program, decoder, by_key=True)
    rows = ScreenPart(program, folder, "rows", ROWS_BOX)
    decoder.send(("CAR3000", 1.0), ("CAR2000", 2.0), ("CAR3000", 12.0), ("CAR2000", 14.0))
    rows.wait_changed("the laps to show on the race screen")
    program.process.send_signal(getattr(signal, signal_name))
    status = program.wait_exit()
    if status != 0:
        fail(f"{signal_name}: the program ended with status {status}: {program.output()}")
    summary, laps = race_so_far_stored(program, signal_name)
    lock = os.path.join(program.env["XDG_RUNTIME_DIR"], "Brenmoor Racing.lock")
    if os.path.exists(lock):
        fail(f"{signal_name}: the single-instance lock was left behind")
    print(f"{signal_name}: stored", summary, laps, sep="\n  ")


# A row an older installation left without results: not the doing of the session that dies.
OLDER_RACE = "Club Final 2019-05-04 14:00:00"


def killed_during_race(program, decoder, folder, screenshots):
    """A kill -9 mid-race leaves the race's row without results; the next start removes that row
    alone and names it, and an older row without results stays."""
    start_race(program, decoder, by_key=True)
    rows = ScreenPart(program, folder, "rows", ROWS_BOX)
    decoder.send(("CAR3000", 1.0), ("CAR2000", 2.0), ("CAR3000", 12.0), ("CAR2000", 14.0))
    rows.wait_changed("the laps to show on the race screen")
    program.process.kill()
    program.process.wait(WAIT)
    races = program.read("SELECT event_name FROM race_table ORDER BY event_id")
    if len(races) != 2 or races[0] != (OLDER_RACE,) or program.count("SELECT count(*) FROM laps_table"):
        fail(f"after the kill: races {races}, laps {program.read('SELECT * FROM laps_table')}")
    killed = races[1][0]
    # A file beside the database that names the older race (an older program's, or one copied
    # in with the database): only what the database marks as begun counts.
    with open(program.database + ".races", "w") as names:
        names.write("1\n")

    restart_with_one_message(
        program, "the message of the lost race", os.path.join(screenshots, "e2e-lost-race-message.png"),
        f'The program ended unexpectedly before the results of the race "{killed}" were stored (during the race, '
        "or after it while the database could not take them and no file could keep them), so they are lost. "
        "The race was removed from the stored races.")
    races = program.read("SELECT event_name FROM race_table ORDER BY event_id")
    if races != [(OLDER_RACE,)]:
        fail(f"the stored races are {races}, expected the older one alone")

    close_window(program.window)
    program.wait_clean_exit()
    print(f"the lost race {killed} was removed after the message; {OLDER_RACE} stays")


class MailSink:
    """A loopback SMTP sink (tests/support/smtp_sink.py) that keeps each message as a file."""

    def __init__(self, folder, slow=0, at_its_end=False):
        """`slow`: seconds the sink takes to answer each message's MAIL FROM, as a slow server does;
        with `at_its_end`, to answer each message's end instead, once it has stored the message."""
        import email
        self.email = email
        self.folder = os.path.join(folder, "mails")
        os.mkdir(self.folder)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "smtp_sink.py")
        where = ["--slow-at", "data"] if at_its_end else []
        self.process = subprocess.Popen([sys.executable, script, self.folder, "--auth", "club:pw", "--slow", str(slow),
                                         *where], stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().split()
        if len(line) != 2 or line[0] != "PORT":
            fail(f"the SMTP sink did not start: {line}")
        self.port = int(line[1])

    def mails(self):
        """The messages received so far, in order of arrival, as parsed messages."""
        names = sorted((name for name in os.listdir(self.folder) if name.endswith(".eml")),
                       key=lambda name: int(name.split(".")[0]))
        mails = []
        for name in names:
            with open(os.path.join(self.folder, name), "rb") as raw:
                mails.append(self.email.message_from_bytes(raw.read()))
        return mails

    def close(self):
        self.process.terminate()
        self.process.wait(10)


def question_after_race_end(program, name, file):
    """Waits for the question whether to store the results again, and checks that it names the
    race and the file that already keeps them; returns the box."""
    box = wait_for("the question about the results", lambda: program.alive() and boxes_shown(), 60)[-1]
    time.sleep(0.5)  # the box draws its text
    copied = copied_message(box)
    path = os.path.join(program.folder, file)
    if f'The results of the race "{name}" are not stored yet. They are kept, with every lap, in the file "{path}".' \
            not in copied:
        fail(f"the question does not name the race {name} and its file {path}: {copied!r}")
    return box, copied


def killed_while_the_store_waits(program, decoder, folder, screenshots):
    """A race ends while another program holds the database and the program is killed while its
    store still waits for the database, before anything is asked: the race was in its file before
    the store began, and the next start stores it with one message."""
    other = hold_during_race(program, decoder, folder)
    program.key("e")
    # The store waits up to 5 s for the database: the kill comes within that wait.
    wait_for("the race's file before its store", lambda: program.alive() and kept_files(program), 3)
    time.sleep(0.5)
    if boxes_shown():
        fail("a box before the store's wait was over")
    file, laps = kept_results(program)
    program.process.kill()
    program.process.wait(WAIT)
    other.close()
    if program.count("SELECT count(*) FROM summary_table") != 0:
        fail("results stored before the kill")
    print(f"killed while the store waited; kept in {file}: laps {laps}")
    stored_at_next_start(program, file, screenshots, "e2e-kept-race-stored-after-kill-in-wait.png")


def killed_after_a_full_disk_end(program, decoder, folder, screenshots, moved=False, backup=None, import_from=None):
    """A race ends on a full disk: the database takes nothing, and its folder has no room for the
    race's file, which goes to the user's own data folder; the question names that file. A kill
    while it is open loses nothing: the next start, with room again (or `moved`: from the program
    folder moved to another disk), stores the race from that file with one message, and never
    calls it a race that ended unexpectedly. A `backup` of the program folder made before the race
    and started first leaves the file to it, also when it imports all data from `import_from`."""
    start_race(program, decoder, by_key=True)
    rows = ScreenPart(program, folder, "rows", ROWS_BOX)
    decoder.send(("CAR3000", 1.0), ("CAR2000", 2.0), ("CAR3000", 12.0), ("CAR2000", 14.0))
    rows.wait_changed("the laps to show on the race screen")
    name = program.read("SELECT event_name FROM race_table")[0][0]
    filler = program.fill_disk()
    program.key("e")
    box = wait_for("the question about the results", lambda: program.alive() and boxes_shown(), 60)[-1]
    time.sleep(0.5)  # the box draws its text
    copied = copied_message(box)
    files = program.own_kept_files()
    if kept_files(program) or len(files) != 1:
        fail(f"kept files beside the database: {kept_files(program)}, in the user's folder: {files}")
    if "The disk is full" not in copied or \
            f'"{name}" are not stored yet. They are kept, with every lap, in the file "{files[0]}".' not in copied:
        fail(f"the question does not name the race {name} and its file {files[0]}: {copied!r}")
    program.grab(os.path.join(screenshots, "e2e-full-disk-end-question.png"))
    program.process.kill()
    program.process.wait(WAIT)
    os.remove(filler)
    if program.count("SELECT count(*) FROM summary_table") != 0:
        fail("results stored before the kill")
    print(f"killed while asked about {name}; kept in {files[0]}")
    shot = "e2e-kept-race-stored-after-full-disk.png"
    if moved:
        # The whole program folder, the lock the kill left included, onto another disk.
        target = os.path.join(folder, "moved")
        shutil.copytree(program.folder, target, symlinks=True)
        subprocess.run(["umount", "-l", program.disk], check=True, timeout=WAIT)
        program.disk = None
        program.folder = target
        program.path = os.path.join(target, os.path.basename(program.path))
        program.database = os.path.join(target, "BrenmoorDB")
        shot = "e2e-kept-race-stored-after-move.png"
        print(f"the program folder moved to {target}")
    faults = []
    if backup:
        faults = backup_started_first(program, backup, files[0], folder, screenshots, import_from)
    restart_with_one_message(
        program, "the message of the kept race", os.path.join(screenshots, shot),
        f'The results of the race "{name}", kept in the file "{files[0]}" while the database could not take them, '
        "are now stored with every lap.")
    summary = program.read("SELECT racer_id FROM summary_table ORDER BY racer_id")
    laps = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_table ORDER BY racer_id")
    backup = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_backup_table ORDER BY racer_id")
    if summary != [(2,), (3,)] or laps != HELD_LAPS or backup != laps or program.own_kept_files():
        fail(f"after the next start: summary {summary}, laps {laps}, backup {backup}, "
             f"files {program.own_kept_files()}")
    if boxes_shown():
        fail("a second box after the message of the kept race")
    close_window(program.window)
    program.wait_clean_exit()
    if faults:
        fail("the backup's import: " + "; ".join(faults))
    print(f"the next start stored {name} from the user's folder with one message: laps {laps}")


def backup_started_first(program, backup, kept, folder, screenshots, import_from=None):
    """The backup of the program folder in `backup`, made before the race, started before the
    club's program: its database shares the key of the user's folder that holds the race's file,
    but never held the race. Its window opens without a word, and it stores nothing and leaves the
    file as it is; with `import_from`, it then imports all data from that folder and ends. Returns
    what the import did to the file: checked once the club's start has shown what the club loses."""
    club = (program.folder, program.path, program.database)
    program.folder = backup
    program.path = os.path.join(backup, os.path.basename(club[1]))
    program.database = os.path.join(backup, "BrenmoorDB")
    program.launch()
    wait_for("the backup's main window", lambda: message_over_splash(program) or visible_window(CLUB), 60)
    if message_over_splash(program):
        fail(f"the backup's start says: {copied_message(message_over_splash(program))!r}")
    program.window = visible_window(CLUB)
    time.sleep(1.0)  # a message would come now
    if boxes_shown():
        fail("a message at the backup's start")
    if not import_from:
        program.grab(os.path.join(screenshots, "e2e-kept-race-left-by-a-backup.png"))
    races = program.read("SELECT event_name FROM race_table")
    if races or program.own_kept_files() != [kept]:
        fail(f"the backup holds the races {races}; kept files {program.own_kept_files()}")
    faults = []
    if import_from:
        faults = import_all_data(program, import_from, kept, folder,
                                 os.path.join(screenshots, "e2e-import-in-a-backup-leaves-the-clubs-race.png"))
    else:
        close_window(program.window)
        program.wait_clean_exit()
    program.folder, program.path, program.database = club
    for fault in faults:
        print(f"FAULT in the backup's import: {fault}")
    if not faults:
        print(f"the backup left {kept} to the club's database")
    return faults


# The texts of Import All Data's folder dialog (its title), its question, and its notice at the end.
IMPORT_FOLDER_DIALOG = "Select a folder to import existing data from"
OVERWRITE_QUESTION = "Are you sure you want to overwrite the current data with the selected folders contents"
RELAUNCH_NOTICE = "The application will now close, relaunch it to complete the import"


def import_all_data(program, source, kept, folder, shot):
    """Import All Data in the running program by real input: the General settings page's button,
    `source` typed into the folder dialog, the overwrite question answered Yes and each box after it
    with Return, until the program ends by itself with status 0. The boxes, each cut from the
    screen, are saved one under the other as `shot`. Returns the faults: the kept file `kept` gone
    from the user's folder, a box naming it, boxes other than the question and the notice."""
    program.click(GENERAL_CONFIG_TAB)
    program.click(IMPORT_ALL_BUTTON)
    dialog = wait_for("the folder dialog", lambda: program.alive() and visible_window(IMPORT_FOLDER_DIALOG))
    time.sleep(0.5)  # the dialog puts its file name field in focus
    xdotool("windowfocus", dialog)
    xdotool("type", "--delay", "10", source)
    # A completion list opened by the typing may take the first Return.
    for _ in range(3):
        xdotool("windowfocus", dialog)
        xdotool("key", "Return")
        gone = time.monotonic() + 3
        while time.monotonic() < gone and visible_window(IMPORT_FOLDER_DIALOG):
            time.sleep(0.1)
        if not visible_window(IMPORT_FOLDER_DIALOG):
            break
    else:
        fail(f"the folder dialog did not take {source}")

    texts, pictures = [], []
    while True:
        boxes = wait_for("a box of the import or the program's end",
                         lambda: program.process.poll() is not None or boxes_shown(), 60)
        if program.process.poll() is not None:
            break
        if len(texts) >= 5:
            fail(f"the import shows box after box: {texts}")
        box = boxes[-1]
        time.sleep(0.5)  # the box draws its text
        texts.append(copy_box_text(box, f"the text of the import's box {len(texts) + 1} on the clipboard"))
        _, shell = xdotool("getwindowgeometry", "--shell", box)
        at = dict(pair.split("=", 1) for pair in shell)
        pictures.append(os.path.join(folder, f"import-box-{len(texts)}.png"))
        program.grab(pictures[-1], (int(at["X"]), int(at["Y"]), int(at["WIDTH"]), int(at["HEIGHT"])))
        xdotool("windowfocus", box)
        # The question's default is No.
        xdotool("key", "alt+y" if texts[-1] == OVERWRITE_QUESTION else "Return")
        wait_for(f"the import's box {len(texts)} to go",
                 lambda: program.process.poll() is not None or box not in boxes_shown(), 10)
    program.wait_clean_exit()
    if pictures:
        subprocess.run(["convert", *pictures, "-background", "black", "-splice", "0x8", "-append", shot],
                       check=True, timeout=WAIT)

    faults = []
    if program.own_kept_files() != [kept]:
        aside = sorted(os.path.join(top, name) for top, _, names in os.walk(program.folder) for name in names
                       if name == os.path.basename(kept))
        faults.append(f"the kept file {kept} is gone from the user's folder (now {program.own_kept_files()}, "
                      f"set aside as {aside})")
    naming = [text for text in texts if os.path.basename(kept) in text]
    if naming:
        faults.append(f"a box names the kept file: {naming}")
    if texts[:1] != [OVERWRITE_QUESTION] or texts[-1:] != [RELAUNCH_NOTICE] or len(texts) != 2:
        faults.append(f"the import's boxes are not the question and the notice alone: {texts}")
    if not os.path.isfile(os.path.join(program.folder, "preferences.xml")):
        faults.append(f"nothing was imported from {source}")
    return faults


def killed_while_asked_after_held_end(program, decoder, folder, screenshots):
    """A race ends while another program holds the database; a kill while the question is open
    loses nothing: its results were in their file before the question, and the next start stores
    them with one message and mails them."""
    other = hold_during_race(program, decoder, folder)
    name = program.read("SELECT event_name FROM race_table")[0][0]
    program.key("e")
    # The store waits a while for the database, fails and keeps the race in a file first.
    box = wait_for("the question about the results", lambda: program.alive() and boxes_shown(), 60)[-1]
    file, laps = kept_results(program)
    question_after_race_end(program, name, file)
    program.grab(os.path.join(screenshots, "e2e-held-end-question.png"))
    program.process.kill()
    program.process.wait(WAIT)
    other.close()
    if program.count("SELECT count(*) FROM summary_table") != 0:
        fail("results stored before the kill")
    print(f"killed while asked about {name}; kept in {file}: laps {laps}")

    def mailed():
        mails = wait_for("the results e-mail of the kept race", lambda: program.alive() and MAIL_SINK.mails(), 30)
        time.sleep(1.0)  # a second message would come now
        mails = MAIL_SINK.mails()
        subjects = [mail["Subject"] for mail in mails]
        if subjects != [f"{CLUB}, {name}"] or mails[0]["X-Envelope-To"] != "boss@club.example":
            fail(f"the e-mails after the next start: {subjects}")
        print(f"mailed: {subjects}")

    stored_at_next_start(program, file, screenshots, "e2e-kept-race-stored-after-kill.png", mailed)


def kept_race_stored_at_the_next_race(program, decoder, folder):
    """A race kept on No, No while another program held the database is stored by the start of
    the next race once it has let go: one message names it, and its results are e-mailed."""
    other = hold_during_race(program, decoder, folder)
    name = program.read("SELECT event_name FROM race_table")[0][0]
    program.key("e")
    most = [0]
    texts = answer_boxes(program, 2, "alt+n", most)
    if not texts[1].startswith(f'Discard the results of the race "{name}"?'):
        fail(f"the questions after the race end: {texts}")
    other.close()
    file, _ = kept_results(program)
    if MAIL_SINK.mails():
        fail("an e-mail of a race not stored")
    # Names carry the time of their start to the second.
    time.sleep(1.2)
    program.key("s")
    message = answer_boxes(program, 1, "Return", most)
    expected = (f'The results of the race "{name}", kept in the file "{os.path.join(program.folder, file)}" while '
                "the database could not take them, are now stored with every lap.")
    if message != [expected]:
        fail(f"the message at the next race: {message}, expected {expected!r}")
    if most[0] != 1:
        fail(f"{most[0]} boxes at once")
    wait_for("the results e-mail of the kept race", lambda: program.alive() and MAIL_SINK.mails(), 30)
    time.sleep(1.0)  # a second message would come now
    subjects = [mail["Subject"] for mail in MAIL_SINK.mails()]
    if subjects != [f"{CLUB}, {name}"]:
        fail(f"the e-mails after the next race's start: {subjects}")
    summary = program.read("SELECT racer_id FROM summary_table ORDER BY racer_id")
    laps = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_table ORDER BY racer_id")
    if summary != [(2,), (3,)] or laps != HELD_LAPS or kept_files(program):
        fail(f"after the next race's start: summary {summary}, laps {laps}, files {kept_files(program)}")
    print(f"the next race's start stored {name} with one message and mailed it: {subjects}")
    # The count-down of one second, then the race without laps is ended and leaves no row.
    time.sleep(2.5)
    program.key("e")
    wait_for("the race without laps to go", lambda: program.count("SELECT count(*) FROM race_table") == 1)
    close_window(program.window)
    program.wait_clean_exit()


# Seconds a slow mail server takes to answer each message: the program ends long before that
# unless it waits for its results e-mails.
SLOW_MAIL = 2


def mailed_once(name, what):
    """The one results e-mail of the race `name` is in the sink."""
    subjects = [mail["Subject"] for mail in MAIL_SINK.mails()]
    if subjects != [f"{CLUB}, {name}"]:
        fail(f"the e-mails {what}: {subjects}, expected the results of {name}")
    return subjects


def kept_race_stored_at_the_close_is_mailed(program, decoder, folder, screenshots):
    """A race kept on No, No while another program held the database is stored by the close once
    it has let go; the close says that it waits for the mail server, and ends once the slow
    server has taken the race's results e-mail."""
    file, name = kept_on_no_no_after_held_end(program, decoder, folder)
    close_window(program.window)
    wait_for("the notice that the close waits for the mail server",
                      lambda: program.alive() and visible_window("Hey, Listen"), 10)
    program.grab(os.path.join(screenshots, "e2e-close-mail-wait-notice.png"))
    program.wait_clean_exit()
    subjects = mailed_once(name, "after the close")
    summary = program.read("SELECT racer_id FROM summary_table ORDER BY racer_id")
    laps = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_table ORDER BY racer_id")
    if summary != [(2,), (3,)] or laps != HELD_LAPS or kept_files(program):
        fail(f"after the close: summary {summary}, laps {laps}, files {kept_files(program)}")
    print(f"the close stored {name} from {file}, waited for the slow mail server and ended: {subjects}")


# Seconds within which a close ends whatever the mail server does: its wait of 10 s for the
# results e-mails, the stop of those still under way, and the box that names them answered.
CLOSE_END = 20


def close_with_a_server_that_never_answers(program, decoder, folder, screenshots):
    """The close of a race whose results e-mail the mail server takes whole and then never
    answers (to QUIT neither): the program ends within the close's wait and stop, its box naming
    the e-mail as one that may still arrive. Two starts made while it is still closing (a director
    who thinks it gone and clicks twice) are not lost: each shows at once that it waits; once the
    first has ended one of them opens its window, and the other, finding it running, ends quietly
    with status 0, with no window and no box."""
    start_race(program, decoder, by_key=True)
    rows = ScreenPart(program, folder, "rows", ROWS_BOX)
    decoder.send(("CAR3000", 1.0), ("CAR2000", 2.0), ("CAR3000", 12.0), ("CAR2000", 14.0))
    rows.wait_changed("the laps to show on the race screen")
    closed = time.monotonic()
    close_answered_yes(program)
    wait_for("the notice that the close waits for the mail server",
             lambda: program.alive() and visible_window("Hey, Listen"), 10)
    starts = []
    for number in (1, 2):
        with open(os.path.join(folder, f"start-{number}.log"), "wb") as log:
            starts.append(subprocess.Popen([program.path], env=program.env, stdout=log, stderr=subprocess.STDOUT,
                                           stdin=subprocess.DEVNULL))

    def shown_by(process):
        """The program's windows titled as its boxes that `process` shows."""
        return [window for window in boxes_shown() if xdotool("getwindowpid", window)[1] == [str(process.pid)]]

    def log_of(process):
        with open(os.path.join(folder, f"start-{starts.index(process) + 1}.log"), "rb") as log:
            return log.read().decode(errors="replace")[-2000:]

    try:
        # Each start says at once that it waits: its splash window shows while the first still runs.
        for process in starts:
            wait_for("each start made during the close to show that it waits",
                     lambda: program.alive() and process.poll() is None and shown_by(process), WAIT)
        program.grab(os.path.join(screenshots, "e2e-start-waits-for-the-closing-program.png"))
        box = wait_for("the box that names the results e-mail", lambda: program.alive() and shown_by(program.process),
                       CLOSE_END)[-1]
        time.sleep(0.5)  # the box draws its text
        program.grab(os.path.join(screenshots, "e2e-close-silent-mail-server-box.png"))
        text = copy_box_text(box, "the text of the close's box on the clipboard")
        xdotool("windowfocus", box)
        xdotool("key", "Return")
        try:
            status = program.process.wait(max(0.0, closed + CLOSE_END - time.monotonic()))
        except subprocess.TimeoutExpired:
            fail(f"the program still runs {CLOSE_END} s after its close: {program.output()}")
        ended = time.monotonic()
        took = ended - closed
        if status != 0:
            fail(f"the program ended with status {status}: {program.output()}")
        if "they may still arrive" not in text or \
                "to boss@club.example: the mail server had the whole message but had not confirmed it" not in text:
            fail(f"the close's box says: {text!r}")

        def one_window():
            window = visible_window(CLUB)
            if window:
                return window
            if all(process.poll() is not None for process in starts):
                fail("both starts made during the close ended with no window: " +
                     " | ".join(f"status {process.returncode}: {log_of(process)}" for process in starts))
            return None

        window = wait_for("the window of one start made during the close", one_window, WAIT)
        owner = xdotool("getwindowpid", window)[1]
        running = [process for process in starts if [str(process.pid)] == owner]
        if len(running) != 1:
            fail(f"the main window belongs to process {owner}, not to a start made during the close")
        running = running[0]
        other = starts[1 - starts.index(running)]

        # Still waiting after its wait, it would show a box (the screen at the failure shows it).
        wait_for("the other start made during the close to end quietly", lambda: other.poll() is not None, WAIT)
        quiet = time.monotonic() - ended
        if other.returncode != 0:
            fail(f"the other start made during the close ended with status {other.returncode}: {log_of(other)}")
        if [process for process in starts if process.poll() is None] != [running] or len(visible_window_ids(CLUB)) != 1:
            fail(f"not one window of one start: windows {visible_window_ids(CLUB)}")
        time.sleep(0.5)  # the window draws
        program.grab(os.path.join(screenshots, "e2e-of-two-starts-during-the-close-one-runs.png"))
        subjects = mailed_once(program.read("SELECT event_name FROM race_table")[0][0], "after the close")
        race_so_far_stored(program, "closed with a silent mail server")
    finally:
        for process in starts:
            if process.poll() is None:
                process.terminate()
            process.wait(WAIT)
    if running.returncode != 0:
        fail(f"the start that runs did not end cleanly on SIGTERM: status {running.returncode}")
    print(f"the close ended in {took:.1f} s with the box: {text!r}; of the two starts made meanwhile one opened "
          f"its window, the other ended quietly {quiet:.1f} s after the close; mailed {subjects}")


def kept_race_stored_at_a_start_ended_by_a_signal_is_mailed(program, decoder, folder, screenshots):
    """A race kept in its file by a kill is stored by the next start, which is ended by a shutdown
    (SIGTERM) while its message about that race is open: the program ends with status 0 once the
    slow mail server has taken the race's results e-mail."""
    import signal
    other = hold_during_race(program, decoder, folder)
    name = program.read("SELECT event_name FROM race_table")[0][0]
    program.key("e")
    wait_for("the race's file before its store", lambda: program.alive() and kept_files(program), 3)
    file, _ = kept_results(program)
    program.process.kill()
    program.process.wait(WAIT)
    other.close()

    program.launch()
    wait_for("the message of the kept race", lambda: message_over_splash(program), 60)
    program.grab(os.path.join(screenshots, "e2e-kept-race-stored-before-sigterm.png"))
    program.process.send_signal(signal.SIGTERM)
    took = wait_end_after_signal(program, "SIGTERM while the start's message was open")
    subjects = mailed_once(name, "after the start that a signal ended")
    laps = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_table ORDER BY racer_id")
    if laps != HELD_LAPS or kept_files(program):
        fail(f"after the start: laps {laps}, files {kept_files(program)}")
    print(f"the start stored {name} from {file}; SIGTERM while its message was open ended the program "
          f"{took:.1f} s later, its results e-mail taken by the slow server: {subjects}")


def kept_on_no_no_after_held_end(program, decoder, folder):
    """A race ends while another program holds the database; the questions are answered No (not
    again) and No (not discarded), and the other program lets go: its laps wait in their file,
    which this session would store at the next race or the close. Returns the file and the name."""
    other = hold_during_race(program, decoder, folder)
    name = program.read("SELECT event_name FROM race_table ORDER BY event_id")[-1][0]
    program.key("e")
    texts = answer_boxes(program, 2, "alt+n", [0])
    if not texts[1].startswith(f'Discard the results of the race "{name}"?'):
        fail(f"the questions after the race end: {texts}")
    other.close()
    file, _ = kept_results(program)
    return file, name


def stored_once_after_kill(program, file, name, screenshots, shot):
    """Kills the program (a power cut), starts it again and answers the one message of the kept
    race, which must be stored with every lap."""
    program.process.kill()
    program.process.wait(WAIT)
    if program.count("SELECT count(*) FROM summary_table") != 0:
        fail("results stored before the kill")
    restart_with_one_message(
        program, "the message of the kept race", os.path.join(screenshots, shot),
        f'The results of the race "{name}", kept in the file "{os.path.join(program.folder, file)}" while '
        "the database could not take them, are now stored with every lap.")
    if kept_files(program) or boxes_shown():
        fail(f"after the message: kept files {kept_files(program)}, boxes {boxes_shown()}")


def deleted_race_then_held_kill(program, decoder, folder, screenshots):
    """The newest race is deleted on the statistics page by clicks (its backup laps stay); the next
    race ends while another program holds the database, and the program is killed while its laps
    wait in their file. The next start stores that race with one message, under a number of its
    own: never the deleted race's, whose backup laps it would be compared with and refused."""
    decoder.wait_commands("the program to open the stored decoder port", 1)
    program.click(RACE_SCREEN_TAB)
    program.click(START_BUTTON)
    race_by_key(program, 1)
    [(deleted, _)] = program.read("SELECT event_id, event_name FROM race_table")
    program.click(STATISTICS_TAB)
    program.click(FIRST_STORED_RACE)
    program.click(DELETE_RACE_BUTTON)
    # Return answers the question with its default, Yes.
    question = answer_boxes(program, 1, "Return", [0])
    wait_for("the race to be deleted", lambda: program.count("SELECT count(*) FROM race_table") == 0)
    deleted_backup = [(1, lap) for lap in range(1, LAPS + 1)]
    if program.read("SELECT racer_id, lap_number FROM laps_backup_table WHERE event_id=? ORDER BY lap_number",
                    deleted) != deleted_backup:
        fail(f"the deleted race's backup laps: {program.read('SELECT * FROM laps_backup_table')}")
    print(f"deleted race {deleted} after the question {question}")

    time.sleep(1.2)  # the next race's name carries its own second
    program.click(RACE_SCREEN_TAB)
    file, name = kept_on_no_no_after_held_end(program, decoder, folder)
    [(number,)] = program.read("SELECT event_id FROM race_table")
    if number <= deleted or file != f"BrenmoorDB-kept-race-{number}.json":
        fail(f"the next race took number {number} (the deleted race had {deleted}), kept in {file}")
    stored_once_after_kill(program, file, name, screenshots, "e2e-kept-race-stored-after-deleted-race.png")
    races = program.read("SELECT event_id, event_name FROM race_table")
    laps = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_table WHERE event_id=? "
                        "ORDER BY racer_id", number)
    backup = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_backup_table WHERE event_id=? "
                          "ORDER BY racer_id", number)
    still = program.read("SELECT racer_id, lap_number FROM laps_backup_table WHERE event_id=? ORDER BY lap_number",
                         deleted)
    if races != [(number, name)] or laps != HELD_LAPS or backup != laps or still != deleted_backup:
        fail(f"after the next start: races {races}, laps {laps}, backup {backup}, deleted race's backup {still}")
    close_window(program.window)
    program.wait_clean_exit()
    print(f"race {name} stored under {number}, apart from the deleted race {deleted}'s backup laps")


def racers_exchanged_then_held_kill(program, decoder, folder, screenshots):
    """A race ends while another program holds the database and waits in its file; on the racer
    page two of its racers exchange names and transponder codes by clicks and typing (through a
    third name, as two racers never share a code); then a kill. The next start stores each lap
    under the racer that now has its racer's name and code, with one message."""
    file, name = kept_on_no_no_after_held_end(program, decoder, folder)
    program.click(RACERS_TAB)
    # The list is sorted by name: Car 2 goes last as "Tmp", Car 3 takes the second row as Car 2,
    # then the last row becomes Car 3.
    for row, new_name, code, racer in ((CAR2_ROW, "Tmp", "TMP9", 2), (CAR2_ROW, "Car 2", "CAR2000", 3),
                                       (THIRD_RACER_ROW, "Car 3", "CAR3000", 2)):
        program.click(row)
        time.sleep(0.3)  # the form shows the clicked racer
        for point, text in ((RACER_NAME_FIELD, new_name), (RACER_CODE_FIELD, code)):
            program.click(point)
            program.key("ctrl+a")
            xdotool("type", "--delay", "60", text)
        program.click(RACER_SAVE_BUTTON)
        wait_for(f"racer {racer} to be saved as {new_name}", lambda: program.count(
            "SELECT count(*) FROM racer_table WHERE racer_id=? AND name=? AND uid=?", racer, new_name, code) == 1)
    stored_once_after_kill(program, file, name, screenshots, "e2e-kept-race-stored-after-racers-exchanged.png")
    summary = program.read("SELECT racer_id FROM summary_table ORDER BY racer_id")
    laps = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_table ORDER BY racer_id")
    backup = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_backup_table ORDER BY racer_id")
    # Car 2's lap (14 s) now under racer 3, Car 3's (12 s) under racer 2.
    exchanged = [(2, 1, 12.0), (3, 1, 14.0)]
    if summary != [(2,), (3,)] or laps != exchanged or backup != exchanged:
        fail(f"after the next start: summary {summary}, laps {laps}, backup {backup}")
    close_window(program.window)
    program.wait_clean_exit()
    print(f"race {name} stored with each lap under the racer that now has its racer's name and code")


def two_refused_races_then_killed(program, decoder, folder, screenshots):
    """Two races of one session whose laps the database refuses, each kept in its own file and
    asked about in turn; a kill while the second is asked about; the next start stores both."""
    db = sqlite3.connect(program.database)
    with db:
        db.execute("CREATE TRIGGER refuse BEFORE INSERT ON laps_table BEGIN SELECT RAISE(ABORT, 'refused'); END")
    db.close()
    most = [0]
    names = []
    known = []
    for number in (1, 2):
        start_race(program, decoder, by_key=True)
        names.append(program.read("SELECT event_name FROM race_table ORDER BY event_id")[-1][0])
        rows = ScreenPart(program, folder, f"rows{number}", ROWS_BOX)
        decoder.send(("CAR3000", 1.0), ("CAR2000", 2.0), ("CAR3000", 12.0), ("CAR2000", 14.0))
        rows.wait_changed(f"the laps of race {number} to show on the race screen")
        program.key("e")
        wait_for(f"the question after race {number}", lambda: program.alive() and boxes_shown(), 60)
        files = kept_files(program)
        if len(files) != number:
            fail(f"after race {number} the kept files are {files}")
        new = [file for file in files if file not in known]
        known = files
        question_after_race_end(program, names[-1], new[0])
        if number == 1:
            # Not again, not discarded: kept in its file.
            texts = answer_boxes(program, 2, "alt+n", most)
            if not texts[1].startswith(f'Discard the results of the race "{names[0]}"?'):
                fail(f"the second question after race 1: {texts}")
            # The next race's row needs a moment of its own name.
            time.sleep(1.2)
    program.grab(os.path.join(screenshots, "e2e-second-refused-race-question.png"))
    if most[0] > 1:
        fail(f"{most[0]} boxes at once")
    program.process.kill()
    program.process.wait(WAIT)
    db = sqlite3.connect(program.database)
    with db:
        db.execute("DROP TRIGGER refuse")
    db.close()
    files = kept_files(program)
    print(f"killed while asked about {names[1]}; kept: {files}")

    program.launch()
    texts = []
    for number in range(2):
        box = wait_for(f"message {number + 1} of the start", lambda: message_over_splash(program), 60)
        time.sleep(0.5)  # the box draws its text
        texts.append(copy_box_text(box, f"the text of message {number + 1} on the clipboard"))
        if len(boxes_shown()) > 2:
            fail(f"more than one message over the splash window: {texts}")
        xdotool("windowfocus", box)
        xdotool("key", "Return")
        wait_for(f"message {number + 1} to go", lambda: box not in boxes_shown(), 10)
    program.window = wait_for("the main window", lambda: program.alive() and visible_window(CLUB), 60)
    expected = sorted(f'The results of the race "{name}", kept in the file "{os.path.join(program.folder, file)}" '
                      "while the database could not take them, are now stored with every lap."
                      for name, file in zip(names, files))
    if sorted(texts) != expected:
        fail(f"the messages of the next start: {texts}, expected {expected}")
    if kept_files(program):
        fail(f"kept files left after the store: {kept_files(program)}")
    for name in names:
        event = program.read("SELECT event_id FROM race_table WHERE event_name=?", name)[0][0]
        summary = program.read("SELECT racer_id FROM summary_table WHERE event_id=? ORDER BY racer_id", event)
        laps = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_table WHERE event_id=? "
                            "ORDER BY racer_id", event)
        backup = program.read("SELECT racer_id, lap_number, time_at_lap FROM laps_backup_table WHERE event_id=? "
                              "ORDER BY racer_id", event)
        if summary != [(2,), (3,)] or laps != HELD_LAPS or backup != laps:
            fail(f"race {name} after the next start: summary {summary}, laps {laps}, backup {backup}")
    if boxes_shown():
        fail("a box after the messages of the kept races")
    close_window(program.window)
    program.wait_clean_exit()
    print("the next start stored both:", *texts, sep="\n  ")


MAIL_SINK = None  # the SMTP sink of the case that mails results


SIGNAL_CASES = {"sigterm": "SIGTERM", "sighup": "SIGHUP", "sigint": "SIGINT"}
ASKED_SIGNAL_CASES = {"asksigterm": "SIGTERM", "asksighup": "SIGHUP"}
# A signal ends the program within this many seconds, whatever box is open: one wait of 5 s for a
# database another program holds, and the start of the close.
SIGNAL_END = 12


def wait_end_after_signal(program, what):
    """Waits for the program to end after a signal, and fails unless it ends soon with status 0."""
    sent = time.monotonic()
    try:
        status = program.process.wait(SIGNAL_END)
    except subprocess.TimeoutExpired:
        fail(f"{what}: the program still runs {SIGNAL_END} s after the signal (boxes {boxes_shown()}): "
             f"{program.output()}")
    if status != 0:
        fail(f"{what}: the program ended with status {status}: {program.output()}")
    lock = os.path.join(program.env["XDG_RUNTIME_DIR"], "Brenmoor Racing.lock")
    if os.path.exists(lock):
        fail(f"{what}: the single-instance lock was left behind")
    return time.monotonic() - sent


def signal_while_asked(program, decoder, folder, signal_name):
    """A logout or a shutdown while the close question is open: the question goes, the race so
    far is stored with its laps and the program ends, as it does without the question."""
    import signal
    start_race(program, decoder, by_key=True)
    rows = ScreenPart(program, folder, "rows", ROWS_BOX)
    decoder.send(("CAR3000", 1.0), ("CAR2000", 2.0), ("CAR3000", 12.0), ("CAR2000", 14.0))
    rows.wait_changed("the laps to show on the race screen")
    close_window(program.window)
    wait_for("the close question", lambda: program.alive() and visible_window("Brenmoor Racing"))
    program.process.send_signal(getattr(signal, signal_name))
    took = wait_end_after_signal(program, signal_name)
    summary, laps = race_so_far_stored(program, f"{signal_name} while asked")
    print(f"{signal_name} while the close question was open: ended in {took:.1f} s; stored", summary, laps,
          sep="\n  ")


def two_signals_while_held_and_asked(program, decoder, folder, screenshots):
    """A shutdown (two SIGTERMs) while the close asks whether to store the results again that the
    database another program holds could not take: the program ends within seconds with the
    results kept in a file with every lap."""
    import signal
    other = hold_during_race(program, decoder, folder)
    question = close_answered_yes(program)
    wait_for("the question about the results", lambda: program.alive() and
             [box for box in boxes_shown() if box != question], 60)
    program.process.send_signal(signal.SIGTERM)
    time.sleep(0.3)
    if program.process.poll() is None:
        program.process.send_signal(signal.SIGTERM)
    took = wait_end_after_signal(program, "two SIGTERMs")
    other.close()
    output = program.output()
    if "Please restart" in output or os.path.exists(os.path.join(program.folder, "dump.txt")):
        fail(f"an error or a crash dump: {output}")
    file, lines = kept_results(program)
    print(f"ended {took:.1f} s after two SIGTERMs; kept in {file}: laps {lines}")
    stored_at_next_start(program, file, screenshots, "e2e-kept-race-stored-two-sigterms.png")


def window_size(program):
    status, words = xdotool("getwindowgeometry", "--shell", program.window)
    values = dict(word.split("=", 1) for word in words if "=" in word)
    if status != 0 or "WIDTH" not in values:
        fail(f"no geometry of the main window: {words}")
    return int(values["WIDTH"]), int(values["HEIGHT"])


def race_by_key(program, races):
    """Car 1 alone, timed by its key: it joins, runs its laps and the lap rule ends the race."""
    wait_for(f"race {races} to be stored as begun", lambda: program.count("SELECT count(*) FROM race_table") == races)
    # The count-down of one second, then the race clock runs.
    time.sleep(2.5)
    for _ in range(LAPS + 1):
        program.key("a")
        time.sleep(MIN_LAP + 0.7)
    wait_for(f"race {races} to end by its lap rule and store its results",
             lambda: program.count("SELECT count(*) FROM summary_table") == races)


def damage_first_page(database, table):
    """Overwrites the start of a table's first page, as a failing disk may."""
    db = sqlite3.connect(database)
    try:
        page_size = db.execute("PRAGMA page_size").fetchone()[0]
        root = db.execute("SELECT rootpage FROM sqlite_master WHERE name=?", (table,)).fetchone()[0]
    finally:
        db.close()
    with open(database, "r+b") as file:
        file.seek((root - 1) * page_size)
        file.write(b"\xff" * 8)


def answer_boxes(program, count, key, most):
    """Answers `count` boxes one after the other with `key`, each after a look of a second for a
    box over it; returns each box's text (copied from the box with Ctrl+C)."""
    texts = []
    for number in range(count):
        box = wait_for(f"box {number + 1}", lambda: program.alive() and boxes_shown(), 60)[-1]
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            most[0] = max(most[0], len(boxes_shown()))
            time.sleep(0.1)
        texts.append(copy_box_text(box, f"the text of box {number + 1} on the clipboard"))
        xdotool("windowfocus", box)
        xdotool("key", key)
        wait_for(f"box {number + 1} to go", lambda: box not in boxes_shown(), 10)
    return texts


def damaged_race_end(program, decoder, folder, screenshots, shot=""):
    """A race end on a damaged database: the damage is explained before the question, and the
    results are kept; the next start keeps the damaged file aside and names the kept race, which
    the new database cannot take without its racers, and points to the help's recovery first;
    once the help's steps put the recovered database in place, the start after stores the race,
    every lap."""
    decoder.wait_commands("the program to open the stored decoder port", 1)
    program.click(RACE_SCREEN_TAB)
    program.click(START_BUTTON)
    wait_for("the race to be stored as begun", lambda: program.count("SELECT count(*) FROM race_table") == 1)
    time.sleep(2.5)
    for _ in range(LAPS + 1):
        program.key("a")
        time.sleep(MIN_LAP + 0.7)
    most = [0]
    # Return answers each with its default: OK, and No (the results are kept).
    texts = answer_boxes(program, 2, "Return", most)
    if most[0] != 1:
        fail(f"{most[0]} boxes at once: {texts}")
    if "is damaged (" not in texts[0] or "what the program shows from it may be incomplete" not in texts[0]:
        fail(f"the first box is not the notice of the damage: {texts}")
    if "Discard the results of the race" not in texts[1]:
        fail(f"the second box is not the question: {texts}")
    # The close says where the kept results are, and the program ends.
    close_window(program.window)
    answer_boxes(program, 1, "Return", most)
    program.wait_clean_exit()
    if most[0] != 1:
        fail(f"{most[0]} boxes at once")
    print("one box at a time:", *texts, sep="\n  ")
    kept = kept_files(program)
    if len(kept) != 1:
        fail(f"kept files beside the database: {kept}")
    with open(os.path.join(program.folder, kept[0]), encoding="utf-8") as file:
        name = json.load(file)["race"]["event_name"]
    # The next start keeps the damaged file aside for a new database, which holds none of the
    # racers the kept race was timed for: it is named, and waits in its file.
    program.launch()
    restarted = []
    for number in range(2):
        box = wait_for(f"message {number + 1} of the start", lambda: message_over_splash(program), 60)
        time.sleep(0.5)  # the box draws its text
        program.grab(os.path.join(screenshots, f"e2e-damaged-restart-message-{number + 1}{shot}.png"))
        restarted.append(copy_box_text(box, f"the text of message {number + 1} on the clipboard"))
        if len(boxes_shown()) > 2:
            fail(f"more than one message over the splash window: {restarted}")
        xdotool("windowfocus", box)
        xdotool("key", "Return")
        wait_for(f"message {number + 1} to go", lambda: box not in boxes_shown(), 10)
    print("the next start:", *restarted, sep="\n  ")
    damaged = [entry for entry in os.listdir(program.folder) if re.fullmatch(r"BrenmoorDB-damaged-[0-9-]+", entry)]
    if len(damaged) != 1:
        fail(f"damaged files kept aside: {damaged}")
    if not any(f'kept in the file "{os.path.join(program.folder, kept[0])}"' in text and "are not stored" in text and
               '"Car 1" (transponder A)' in text and
               f'which is kept as "{os.path.join(program.folder, damaged[0])}": recover that one first' in text
               for text in restarted):
        fail(f"no message of the kept race that names its racers and points to the recovery: {restarted}")
    if program.read("SELECT count(*) FROM laps_table") != [(0,)] or kept_files(program) != kept:
        fail("the kept race was stored against racers the new database does not hold")
    import signal
    program.process.send_signal(signal.SIGTERM)
    if program.wait_exit() != 0:
        fail(f"the program did not end cleanly: {program.output()}")
    # The help's steps, as the program folder's own help page gives them, typed into a shell there.
    with open(os.path.join(program.folder, "documentation", "en", "chunks", "ch10.html"), encoding="utf-8") as page:
        html = page.read()
    html = html[html.index('id="damaged-database"'):]
    html = html[:html.index("<h2", 1)]
    steps = []
    for step in re.findall(r"<pre>(.*?)</pre>", html, re.S):
        step = step.replace("<var>date</var>-<var>time</var>", damaged[0][len("BrenmoorDB-damaged-"):])
        step = re.sub(r"<[^>]*>", "", step)
        steps.append(step.replace("&gt;", ">").replace("&lt;", "<").replace("&quot;", '"').replace("&amp;", "&"))
    if len(steps) != 6:
        fail(f"the help's recovery steps: {steps}")
    for step in steps:
        subprocess.run(["bash", "-c", step], cwd=program.folder, stdout=subprocess.DEVNULL, timeout=WAIT)
    # The start after stores it, with one message (answered over the splash window as the others).
    program.launch()
    box = wait_for("the message of the kept race", lambda: message_over_splash(program), 60)
    time.sleep(0.5)  # the box draws its text
    program.grab(os.path.join(screenshots, f"e2e-kept-race-stored-racers-recovered{shot}.png"))
    copied = copy_box_text(box, "the message's text on the clipboard")
    expected = (f'The results of the race "{name}", kept in the file "{os.path.join(program.folder, kept[0])}" while '
                "the database could not take them, are now stored with every lap.")
    if copied != expected:
        fail(f"the message says {copied!r}, expected {expected!r}")
    xdotool("windowfocus", box)
    xdotool("key", "Return")
    wait_for("the message to go", lambda: box not in boxes_shown(), 10)
    laps = program.read("SELECT racer_id, lap_number FROM laps_table ORDER BY lap_number")
    backup = program.read("SELECT racer_id, lap_number FROM laps_backup_table ORDER BY lap_number")
    summary = program.read("SELECT racer_id FROM summary_table")
    races = program.read("SELECT count(*) FROM race_table")
    if laps != [(1, lap) for lap in range(1, LAPS + 1)] or backup != laps or summary != [(1,)] or races != [(1,)]:
        fail(f"after the next start: races {races}, summary {summary}, laps {laps}, backup {backup}")
    if kept_files(program):
        fail(f"kept files left after the store: {kept_files(program)}")
    # A shutdown ends the program, whatever title its window has.
    program.process.send_signal(signal.SIGTERM)
    if program.wait_exit() != 0:
        fail(f"the program did not end cleanly: {program.output()}")


def two_races(program, decoder, folder):
    """Two heats in one session: the first from the race screen's button, the second from the
    race configuration page's "Start Race"; each is stored under the name its start built."""
    decoder.wait_commands("the program to open the stored decoder port", 1)
    program.click(RACE_SCREEN_TAB)
    program.click(START_BUTTON)
    race_by_key(program, 1)

    # Names carry the time of their start to the second.
    time.sleep(1.2)
    program.click(RACE_CONFIG_TAB)
    width, height = window_size(program)
    # The button keeps its designed distance of 20 pixels from the right and bottom edges.
    program.click((width - 20 - 432 // 2, height - 20 - 56 // 2))
    race_by_key(program, 2)

    close_window(program.window)
    program.wait_clean_exit()
    races = program.rows("SELECT event_id, event_name FROM race_table ORDER BY event_id")
    names = [name for _, name in races]
    if len(races) != 2 or len(set(names)) != 2 or not all(re.fullmatch(NAME_PATTERN, name) for name in names):
        fail(f"race_table holds {races}")
    if names[1] <= names[0]:
        fail(f"the second race is not named by its later start: {names}")
    for event, name in races:
        summary = program.rows("SELECT racer_id FROM summary_table WHERE event_id=?", event)
        laps = program.rows("SELECT racer_id, lap_number FROM laps_table WHERE event_id=? ORDER BY lap_number", event)
        if summary != [(1,)] or laps != [(1, lap) for lap in range(1, LAPS + 1)]:
            fail(f"race {name}: summary {summary}, laps {laps}")
    print("stored:", races, sep="\n  ")


# The cases whose program folder lies on a disk of its own, to be filled.
FULL_DISK_CASES = ("fullendkill", "fullendmovekill", "fullendbackupkill", "fullendbackupimportkill")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("whole", "close", "heldstore", "heldkeep", "heldsigterm",
                                                 "heldsigtermagain", "heldasksigterm", "heldendkill", "heldwaitkill", "heldnextrace",
                                                 "tworefusedkill", "damagedend", "damagedlapsend", "tworaces", "pause", "sigkill",
                                                 "closemail", "closesilentmail", "startsigtermmail", "fullendkill", "fullendmovekill",
                                                 "fullendbackupkill", "fullendbackupimportkill",
                                                 "deletedheldkill",
                                                 "racereditkill", "slowcopy", *SIGNAL_CASES,
                                                 *ASKED_SIGNAL_CASES):
        sys.exit(__doc__)
    case, source, screenshots = sys.argv[1:]
    if not os.environ.get("DISPLAY"):
        fail("no X display: run under own_display.py")
    for tool in ("xdotool", "socat", "import"):
        if not shutil.which(tool):
            fail(f"{tool} is missing (scripts/deps.sh installs it)")
    # On a busy machine the X server may still be coming up when this script starts.
    wait_for("the X display", lambda: subprocess.run(["xdotool", "getdisplaygeometry"], stdout=subprocess.DEVNULL,
                                                     stderr=subprocess.DEVNULL).returncode == 0, 30)
    os.makedirs(screenshots, exist_ok=True)
    if case == "slowcopy":
        copy_from_a_slow_box()
        print("passed")
        return
    global FAILURE_SHOT, MAIL_SINK
    FAILURE_SHOT = os.path.join(os.path.abspath(screenshots), f"e2e-failed-{case}.png")
    began = time.monotonic()
    with tempfile.TemporaryDirectory() as root:
        program = Program(os.path.abspath(source), root,
                          own_disk=case in FULL_DISK_CASES)
        decoder = ClockedDecoder(root) if case == "pause" else Decoder(root)
        try:
            program.configure(decoder.port)
            if case == "sigkill":
                program.add_race(OLDER_RACE)
            if case in ("damagedend", "damagedlapsend"):
                damage_first_page(program.database, "summary_table" if case == "damagedend" else "laps_table")
            if case in ("heldendkill", "heldnextrace", "closemail", "startsigtermmail"):
                MAIL_SINK = MailSink(root, SLOW_MAIL if case in ("closemail", "startsigtermmail") else 0)
                program.configure_mail(MAIL_SINK.port)
            backup = other = None
            if case in ("fullendbackupkill", "fullendbackupimportkill"):
                # The club's backup of the program folder, made with the program closed.
                backup = shutil.copytree(program.folder, os.path.join(root, "backup"), symlinks=True)
            if case == "fullendbackupimportkill":
                # Another installation of the club's, which the backup imports from: the import
                # takes no folder without a settings file.
                other = shutil.copytree(program.folder, os.path.join(root, "other"), symlinks=True)
                with open(os.path.join(other, "preferences.xml"), "w", encoding="utf-8") as settings:
                    settings.write('<?xml version="1.0"?><preferences/>')
            if case == "closesilentmail":
                # Takes the whole message, then answers nothing for an hour.
                MAIL_SINK = MailSink(root, 3600, at_its_end=True)
                program.configure_mail(MAIL_SINK.port)
            program.start()
            if case == "whole":
                whole_race(program, decoder, root, os.path.abspath(screenshots))
            elif case in SIGNAL_CASES:
                signal_during_race(program, decoder, root, SIGNAL_CASES[case])
            elif case in ASKED_SIGNAL_CASES:
                signal_while_asked(program, decoder, root, ASKED_SIGNAL_CASES[case])
            elif case == "heldasksigterm":
                two_signals_while_held_and_asked(program, decoder, root, os.path.abspath(screenshots))
            elif case in ("damagedend", "damagedlapsend"):
                damaged_race_end(program, decoder, root, os.path.abspath(screenshots),
                                 "" if case == "damagedend" else "-laps")
            elif case == "tworaces":
                two_races(program, decoder, root)
            elif case == "pause":
                paused_race(program, decoder)
            elif case == "heldwaitkill":
                killed_while_the_store_waits(program, decoder, root, os.path.abspath(screenshots))
            elif case in FULL_DISK_CASES:
                killed_after_a_full_disk_end(program, decoder, root, os.path.abspath(screenshots),
                                             moved=case == "fullendmovekill", backup=backup, import_from=other)
            elif case == "heldendkill":
                killed_while_asked_after_held_end(program, decoder, root, os.path.abspath(screenshots))
            elif case == "heldnextrace":
                kept_race_stored_at_the_next_race(program, decoder, root)
            elif case == "closemail":
                kept_race_stored_at_the_close_is_mailed(program, decoder, root, os.path.abspath(screenshots))
            elif case == "closesilentmail":
                close_with_a_server_that_never_answers(program, decoder, root, os.path.abspath(screenshots))
            elif case == "startsigtermmail":
                kept_race_stored_at_a_start_ended_by_a_signal_is_mailed(program, decoder, root,
                                                                         os.path.abspath(screenshots))
            elif case == "deletedheldkill":
                deleted_race_then_held_kill(program, decoder, root, os.path.abspath(screenshots))
            elif case == "racereditkill":
                racers_exchanged_then_held_kill(program, decoder, root, os.path.abspath(screenshots))
            elif case == "tworefusedkill":
                two_refused_races_then_killed(program, decoder, root, os.path.abspath(screenshots))
            elif case == "heldsigterm":
                terminated_while_held(program, decoder, root, os.path.abspath(screenshots))
            elif case == "heldsigtermagain":
                signals_while_shutting_down(program, decoder, root, os.path.abspath(screenshots))
            elif case in ("heldstore", "heldkeep"):
                close_while_held(program, decoder, root, os.path.abspath(screenshots), case == "heldstore")
            elif case == "sigkill":
                killed_during_race(program, decoder, root, os.path.abspath(screenshots))
            else:
                close_during_race(program, decoder, root)
        finally:
            program.stop()
            decoder.close()
            if MAIL_SINK:
                MAIL_SINK.close()
    print(f"passed in {time.monotonic() - began:.1f} s")


if __name__ == "__main__":
    main()
