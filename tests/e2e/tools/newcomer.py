#!/usr/bin/env python3
# A newcomer flies the README's first flight: kn as the README's first
# command starts it (no --mission), each step done 30 s after the one
# before, a step that waits for a sign done REACT seconds after the sign
# shows (and never sooner than 30 s after the step before). Closed loop: the
# flight is flown with the script so far, the trace and the dumped frames
# are read, and the next step is appended. Prints each step, then kn's
# report; exits 0 when the mission was won.
# Usage: newcomer.py BIN-DIR SOURCE-DIR TREE WORK-DIR REACT-SECONDS
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from helmettext import Frame, glyphs, read  # noqa: E402

bin_dir, src, tree, work, react = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5])
STEP = 600            # 30 s of 20 frames
BUNKER = 30           # the bunker's mission ID (trace field 24 while it is the target)
PAD = (22000, 21000)  # metres
font = glyphs(src, "tiny")
script = []


def fly(last, frames=None):
    kin, trace = os.path.join(work, "newcomer.kin"), os.path.join(work, "newcomer.trace")
    with open(kin, "w") as f:
        f.write("\n".join(script + ["wait key tap Y", "frame %d quit" % last]) + "\n")
    if os.path.exists(trace):
        os.remove(trace)
    env = dict(os.environ, KN_HOST="headless", KN_INPUT=kin, KN_TRACE=trace)
    env.pop("KN_FRAMES", None)
    if frames:
        env.update(KN_FRAMES=frames, KN_FRAME_EVERY="20")
    run = subprocess.run([bin_dir + "/kn", "--tree", tree], env=env, capture_output=True, text=True, timeout=300)
    rows = {}
    for line in open(trace):
        v = line.split()
        rows[int(v[0])] = v
    return run, rows


def press(frame, *keys):
    script.append("frame %d %s" % (frame, keys[0]))
    script.extend("+1 " + k for k in keys[1:])


def ctrl(frame, key):
    press(frame, "key down LCtrl", "key tap " + key, "key up LCtrl")


def shift(frame, key):
    press(frame, "key down LShift", "key tap " + key, "key up LShift")


def step(name, frame):
    print("%-48s frame %5d (%5.1f s)" % (name, frame, frame / 20))


def give_up(why):
    print("FAIL: " + why)
    sys.exit(1)


def num(row, field):
    return float(row[field - 1])


t = 10
press(t, "key tap E"); step("1. E", t)
t += STEP; ctrl(t, "9"); step("2. Ctrl+9", t)
t += STEP; shift(t, "A"); step("3. Shift+A", t)
t += STEP; press(t, "key tap M"); step("4. M", t)

# 5. The helmet's waypoint line reads W03 and 2.0 KM or less: autopilot off,
# Down held 2 s, H.
frames = os.path.join(work, "frames")
os.makedirs(frames, exist_ok=True)
for f in os.listdir(frames):
    os.remove(os.path.join(frames, f))
run, rows = fly(t + 4000, frames)
sign = None
for n in range(t - t % 20 + 20, t + 4000, 20):
    path = os.path.join(frames, "frame%06d.bmp" % n)
    if not os.path.exists(path):
        continue
    f = Frame(path)
    if read(f, font, 208, 150, 3) != "W03":
        continue
    km = read(f, font, 208, 164, 4)
    if len(km) == 4 and km[2] == "." and float(km) <= 2.0:
        sign = n
        break
if sign is None:
    give_up("the helmet never read W03 at 2.0 KM or less (the route is not flown)")
step("   the helmet reads W03 %s KM" % km, sign)
t = max(t + STEP, sign + int(react * 20))
ctrl(t, "A")
script.append("+1 key down Down")
script.append("+40 key up Down")
script.append("+1 key tap H")
step("5. Ctrl+A, Down 2 s, H", t)

t += STEP; press(t, "key tap F3"); step("6. F3", t)
run, rows = fly(t + STEP + 20)
r = rows[t + STEP - 1]
if num(r, 41) != 1 or num(r, 9) > 64:
    give_up("not in the hover hold 30 s after the stop: hold %s, %.1f m/s" % (r[40], num(r, 9) / 128))
tabs = 0
while int(r[23]) != BUNKER:
    tabs += 1
    if tabs > 8:
        give_up("eight Tabs never put the box on the bunker")
    t += STEP; press(t, "key tap Tab"); step("   Tab", t)
    run, rows = fly(t + STEP + 20)
    r = rows[t + STEP - 1]
step("   the box on the bunker, %.0f m off" % math.hypot(num(r, 3) / 128 - 23000, num(r, 4) / 128 - 29000), t + STEP)
shots = 0
while int(r[23]) == BUNKER:
    shots += 1
    if shots > 4:
        give_up("four Hellfires did not destroy the bunker")
    t += STEP; press(t, "key tap Enter"); step("7. Enter", t)
    run, rows = fly(t + STEP + 20)
    r = rows.get(t + STEP - 1)
    if r is None:
        give_up("the flight ended: " + run.stdout[-400:])
t += STEP; press(t, "key tap F1"); step("   F1", t)
t += STEP; shift(t, "A"); step("8. Shift+A: home", t)

run, rows = fly(t + 20000)
home = None
for n in sorted(rows):
    r = rows[n]
    if n > t + 200 and math.hypot(num(r, 3) / 128 - PAD[0], num(r, 4) / 128 - PAD[1]) < 30 and num(r, 9) < 64:
        home = n
        break
if home is None:
    give_up("the autopilot never came to its hover over the pad: " + run.stdout[-400:])
step("   hovering over the pad", home)
t = max(t + STEP, home)
ctrl(t, "A"); step("9. Ctrl+A", t)
t += STEP; ctrl(t, "4"); step("   Ctrl+4, then Y to END MISSION", t)
run, rows = fly(t + 2000)
print(run.stdout[run.stdout.find("kn: flight exited"):], end="")
with open(os.path.join(work, "newcomer.final.kin"), "w") as f:
    f.write("\n".join(script + ["wait key tap Y"]) + "\n")
sys.exit(0 if run.returncode == 3 and "\nMission accomplished\n" in run.stdout else 1)
