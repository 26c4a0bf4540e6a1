#!/usr/bin/env python3
"""Runs a command on an X server of its own, and stops the server when the command ends.

    own_display.py [-s SERVER_ARGS] [-f AUTH_FILE] -- COMMAND [ARGS...]

The server picks a free display number itself (Xvfb -displayfd) and holds its lock from that
moment, so runs started together never share a display: `xvfb-run -a` looks for a free number
first and starts the server after, and two runs could both see the same number free.
The command gets DISPLAY and XAUTHORITY; its exit status is this script's.
-s: arguments for Xvfb, split at spaces (default "-screen 0 1280x1024x24").
-f: the X authority file to write (default: one in a temporary folder, removed at the end).
"""
import os
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

START_TIMEOUT = 30  # seconds for the server to name its display on a busy machine


def read_display(fd, server):
    """The display number the server writes to `fd` once it listens; None if it ends or takes
    longer than START_TIMEOUT."""
    deadline = time.monotonic() + START_TIMEOUT
    text = b""
    while not text.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return None
        chunk = os.read(fd, 64)
        if not chunk:
            return None
        text += chunk
    return text.strip().decode() if server.poll() is None else None


def main():
    # By hand: the server's arguments begin with "-", which argparse takes for an option.
    server_args = "-screen 0 1280x1024x24"
    auth_file = None
    args = sys.argv[1:]
    while args and args[0] in ("-s", "-f") and len(args) > 1:
        if args[0] == "-s":
            server_args = args[1]
        else:
            auth_file = args[1]
        args = args[2:]
    command = args[1:] if args[:1] == ["--"] else args
    if not command or command[0].startswith("-"):
        sys.exit(__doc__)
    for tool in ("Xvfb", "xauth"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (scripts/deps.sh installs it)")

    folder = tempfile.mkdtemp(prefix="own-display-")
    auth = os.path.abspath(auth_file or os.path.join(folder, "Xauthority"))
    # A fresh file, readable only by its owner.
    if os.path.exists(auth):
        os.remove(auth)
    os.close(os.open(auth, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600))
    cookie = os.urandom(16).hex()
    # The server takes every cookie of the file whatever display it names; the entry for the
    # display it picks, which clients look for, is added once the number is known.
    subprocess.run(["xauth", "-q", "-f", auth, "add", ":0", "MIT-MAGIC-COOKIE-1", cookie], check=True)

    server = None
    child = None

    def stop(signum, _frame):
        if child and child.poll() is None:
            child.send_signal(signum)
        else:
            raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGHUP, stop)
    status = 1
    try:
        reader, writer = os.pipe()
        with open(os.path.join(folder, "Xvfb.log"), "wb") as log:
            # -noreset: a test that ends the program and starts it again (a kill, a restart)
            # would otherwise meet the server resetting after its last client went.
            server = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-auth", auth, "-nolisten", "tcp",
                                       "-noreset", *shlex.split(server_args)],
                                      pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=log)
        os.close(writer)
        display = read_display(reader, server)
        os.close(reader)
        if display is None:
            with open(os.path.join(folder, "Xvfb.log"), errors="replace") as log:
                sys.exit("Xvfb did not start:\n" + log.read())
        subprocess.run(["xauth", "-q", "-f", auth, "add", f":{display}", "MIT-MAGIC-COOKIE-1", cookie], check=True)
        env = dict(os.environ, DISPLAY=f":{display}", XAUTHORITY=auth)
        child = subprocess.Popen(command, env=env)
        status = child.wait()
    finally:
        if server and server.poll() is None:
            server.terminate()
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
        shutil.rmtree(folder, ignore_errors=True)
    sys.exit(status if status >= 0 else 128 - status)


if __name__ == "__main__":
    main()
