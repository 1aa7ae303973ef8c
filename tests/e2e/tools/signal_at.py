#!/usr/bin/python3
# Sends a signal to a kn run at a chosen moment of its start: DELAY seconds
# after the program's process appears (0: as it appears, before its exec
# has got far), to kn alone, to the program alone or to the whole job (a
# session of its own, as a terminal's job is). Prints what became of it:
# "exit N" (kn's exit code), "killed N" (kn ended by signal N), "running"
# (kn still there after the limit; the job is then killed) or, for a signal
# to kn alone that ended kn, "orphan" when the program flies on without it.
# Usage: signal_at.py OUT SIGNAL WHOM DELAY KN ARGS...   (WHOM: kn, program, group)
import os
import signal
import subprocess
import sys
import time

LIMIT = 30


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def main():
    out, name, whom, delay = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
    number = getattr(signal, "SIG" + name)
    with open(out, "wb") as f:
        run = subprocess.Popen(sys.argv[5:], stdout=f, stderr=subprocess.STDOUT, start_new_session=True)
    start = time.monotonic()
    program = []
    while not program and time.monotonic() - start < LIMIT and run.poll() is None:
        program = children(run.pid)
    if not program:
        print("no program started")
        run.kill()
        return
    if delay > 0:
        time.sleep(delay)
    if whom == "group":
        os.killpg(run.pid, number)
    elif whom == "program":
        os.kill(program[0], number)
    else:
        os.kill(run.pid, number)
    try:
        code = run.wait(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(run.pid, signal.SIGKILL)
        run.wait()
        print("running")
        return
    # kn gone: its program must not fly on alone.
    until = time.monotonic() + LIMIT
    while alive(program[0]) and time.monotonic() < until:
        time.sleep(0.05)
    if alive(program[0]):
        os.kill(program[0], signal.SIGKILL)
        print("orphan")
        return
    print(f"exit {code}" if code >= 0 else f"killed {-code}")


main()
