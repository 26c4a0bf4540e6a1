#!/usr/bin/env python3
"""Start-up time of the program, measured from outside the process.

Copies the built program folder twice into a temporary folder, lets a first start create the
database in each, fills one with 1,000 races, 200 racers and 300,000 laps, then starts each
program five times with BRENMOOR_QUIT_WHEN_OPEN set (the program prints "main window open" and
ends once its main window is open) and reports the median wall time of each.

    tests/app/startup_time.py build/bin/brenmoor-racing [--runs 5]

Exits 1 when the filled start takes more than 0.5 s or more than 1.3 times the empty start.
"""
import argparse
import os
import resource
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

RACES, RACERS, LAPS_PER_RACE = 1000, 200, 300
LIMIT_SECONDS, LIMIT_RATIO = 0.5, 1.3


CPU = []


def start(program, env):
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    began = time.perf_counter()
    done = subprocess.run([program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    elapsed = time.perf_counter() - began
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    # Processor time as well as wall time: on a busy machine the wall time mostly waits.
    CPU.append(after.ru_utime - used.ru_utime + after.ru_stime - used.ru_stime)
    if b"main window open" not in done.stdout:
        sys.exit(f"{program} did not report an open main window (status {done.returncode})")
    return elapsed


def fill(database):
    db = sqlite3.connect(database)
    db.executemany(
        "INSERT INTO racer_table(racer_id, name, uid, scale, chassis, class, make, model, motor) "
        "VALUES (?, ?, ?, '1:10', 'Default', 'Default', '', '', 'Default')",
        [(i, f"Racer {i}", str(100000 + i)) for i in range(1, RACERS + 1)])
    db.executemany(
        "INSERT INTO race_table(event_id, event_name, race_type, num_laps, time_limit, min_lap_time, "
        "count_down_time, round_type, date_added, rankmethod) "
        "VALUES (?, ?, 'Timed', 20, 300, 2, 20, 'Practice', '2026-01-01 10:00:00', 'Total Laps')",
        [(i, f"Race {i}") for i in range(1, RACES + 1)])
    laps = []
    for race in range(1, RACES + 1):
        for lap in range(LAPS_PER_RACE):
            racer = (race * 7 + lap % 10) % RACERS + 1
            laps.append((race, racer, lap // 10 + 1, 24.5 + lap % 7 * 0.1, 0.0, 24.5 * (lap // 10 + 1)))
    db.executemany(
        "INSERT INTO laps_table(event_id, racer_id, lap_number, lap_time, lag_time, time_at_lap) "
        "VALUES (?, ?, ?, ?, ?, ?)", laps)
    db.commit()
    counts = [db.execute(f"SELECT COUNT(*) FROM {t}").fetchone()[0] for t in ("race_table", "racer_table", "laps_table")]
    db.close()
    return counts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    source = os.path.dirname(os.path.abspath(args.program))
    name = os.path.basename(args.program)
    with tempfile.TemporaryDirectory() as root:
        runtime = os.path.join(root, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime, BRENMOOR_QUIT_WHEN_OPEN="1")
        programs = {}
        for kind in ("empty", "filled"):
            folder = os.path.join(root, kind)
            shutil.copytree(source, folder, ignore=shutil.ignore_patterns("BrenmoorDB*", "dump.txt"))
            programs[kind] = os.path.join(folder, name)
            start(programs[kind], env)  # the first start creates the database
        counts = fill(os.path.join(root, "filled", "BrenmoorDB"))
        print(f"filled database: {counts[0]} races, {counts[1]} racers, {counts[2]} laps")

        medians = {}
        for kind in ("empty", "filled"):
            start(programs[kind], env)  # warms the file cache, as a club's second start would be
            CPU.clear()
            times = [start(programs[kind], env) for _ in range(args.runs)]
            medians[kind] = statistics.median(times)
            print(f"{kind:6}: median {medians[kind]:.3f} s of {', '.join(f'{t:.3f}' for t in times)}; "
                  f"processor time median {statistics.median(CPU):.3f} s; load {os.getloadavg()[0]:.1f}")
        ratio = medians["filled"] / medians["empty"]
        print(f"ratio filled/empty: {ratio:.2f}")
        if medians["filled"] > LIMIT_SECONDS or ratio > LIMIT_RATIO:
            print(f"over the limit ({LIMIT_SECONDS} s, {LIMIT_RATIO}x)")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
