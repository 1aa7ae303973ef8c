"""Flies the take-off and landing recipes of README.md and docs/ as a person
presses them: every key held 0.05 to 1 s (a tap), every reaction 1 to 12 s
after the cue the page gives, from every height of the band the page names,
in the flight-model modes given; prints one line a recipe with what it did at
the worst point and FAIL lines for every point where it did not do what the
page says.

  recipe_sweep.py BIN WORK [--modes "default rc rc+fd we all"] [--recipes ...] [--jobs 3]

BIN holds kn and mkworld; WORK is emptied. The recipes (names for --recipes):

  camp002-takeoff  docs/missions.md, CAMP002: E, Ctrl+6 once the rotor is up,
                   H once the altitude reads 40 ft; the hold must keep her in
                   the page's band, 30 to 130 ft.
  camp002-above    the same page, back into the band from above (150 to 330
                   ft in the hold): Ctrl+4, H once the altitude reads 100 ft;
                   in the band when H comes within 4 s, held lower or set
                   down softly when later.
  camp002-landing  the same page: from the hold in the band (30 to 130 ft),
                   F1, H (the hold let go), Ctrl+4: down on the pad, good.
  camp002-taps     the page's old landing, Ctrl+5 and a dozen taps of Shift+-,
                   for comparison (it crashed with taps of 0.3 s).
  readme-landing   README.md: the autopilot's hover over CAMP001's pad, Ctrl+A,
                   Ctrl+4: down on the pad, good.
  flying-landing   docs/flying.md: from the hold, Ctrl+5 and a press of -
                   held up to 0.7 s (the page: a second crashes): down, good.

A touchdown is judged from the state trace: the sink (field climb) of the
last airborne pass before ground turns 1, and no crash (ground 3) or kn line
other than a landing's. Each flight is deterministic, so a cue's frame is
taken from a first flight that stops at it.
"""
import argparse
import concurrent.futures
import os
import queue
import shutil
import subprocess
import sys
import threading

RATE = 20           # frames a second
FOOT = 39           # world units a foot (the trace's agl)
MS = 128.0          # world units a metre
TAPS = [1, 2, 3, 4, 6, 8, 10, 14, 20]   # frames: 0.05 .. 1 s
REACTIONS = list(range(1, 13))          # seconds
MODES = {
    "default": [],
    "rc": ["RealisticCollective"],
    "rc+fd": ["RealisticCollective", "FullDynamics"],
    "we": ["WeightEffects"],
    "all": ["RealisticCollective", "FullDynamics", "FullyAerobatic", "GroundEffect", "TranslationalLift",
            "AltitudeEffects", "WeightEffects"],
}
GOOD_SINK = 7.0     # m/s: the gear takes a touchdown up to about this
ABOVE_REACTION = 4  # s: the page's H after the 100 ft from above; later she is held lower or set down


def ctrl(frame, digit, hold):
    return ["frame %d key down LCtrl" % frame, "+1 key down %s" % digit, "+%d key up %s" % (hold, digit),
            "+1 key up LCtrl"]


def tap(frame, key, hold):
    return ["frame %d key down %s" % (frame, key), "+%d key up %s" % (hold, key)]


class Flight:
    def __init__(self, args, tree, name, lines, mission, extra, until):
        self.args, self.tree, self.name = args, tree, name
        self.lines, self.mission, self.extra, self.until = lines, mission, extra, until

    def run(self):
        # A tree flies one run at a time: each job takes a copy of its own.
        with self.args.lock:
            trees = self.args.trees.setdefault(self.tree, queue.Queue())
            try:
                tree = trees.get_nowait()
            except queue.Empty:
                tree = "%s-%d" % (self.tree, len(self.args.copies.setdefault(self.tree, [])))
                self.args.copies[self.tree].append(tree)
                shutil.copytree(self.tree, tree)
        try:
            return self.fly(tree)
        finally:
            trees.put(tree)

    def fly(self, tree):
        kin = os.path.join(self.args.work, self.name + ".kin")
        trace = os.path.join(self.args.work, self.name + ".trace")
        with open(kin, "w") as f:
            f.write("\n".join(self.lines) + "\nframe %d quit\n" % self.until)
        if os.path.exists(trace):
            os.remove(trace)
        env = dict(os.environ, KN_HOST="headless", KN_INPUT=kin, KN_TRACE=trace)
        p = subprocess.run([os.path.join(self.args.bin, "kn"), "--tree", tree, "--mission", self.mission]
                           + self.extra, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600,
                           text=True)
        rows = []
        if os.path.exists(trace):
            with open(trace) as f:
                rows = [l.split() for l in f if l.strip()]
        first = p.stdout.splitlines()[0] if p.stdout else ""
        for l in p.stdout.splitlines():
            if l.startswith("Mission") or l.startswith("You quit"):
                first = l
                break
        return rows, first


def fr(r):
    """The frame the input script counts: frames presented (field shown)."""
    return int(r[33])


def touchdown(rows, after):
    """(sink m/s, crashed) of the first touchdown after frame `after`; sink
    None when it did not come down."""
    prev = None
    for r in rows:
        if fr(r) <= after:
            prev = r
            continue
        g = int(r[12])
        if g == 3:
            return (-float(prev[9]) / MS if prev else None), True
        if g == 1 and prev is not None and int(prev[12]) == 0:
            return -float(prev[9]) / MS, False
        prev = r
    return None, False


def height_ft(rows, frame):
    for r in rows:
        if fr(r) >= frame:
            return int(r[35]) / FOOT
    return None


def first_frame(rows, test, after=0):
    for r in rows:
        if fr(r) > after and test(r):
            return fr(r)
    return None


class Sweep:
    def __init__(self, args):
        self.args = args
        self.pool = concurrent.futures.ThreadPoolExecutor(args.jobs)
        self.failures = 0

    def tree(self, mode):
        t = os.path.join(self.args.work, "tree-" + mode.replace("+", "_"))
        if not os.path.isdir(t):
            subprocess.run([os.path.join(self.args.bin, "mkworld"), t], stdout=subprocess.DEVNULL, check=True)
            ini = os.path.join(t, "bin", "zq.ini")
            text = open(ini).read().splitlines()
            for i, l in enumerate(text):
                key = l.split("=")[0]
                if key in MODES["all"]:
                    text[i] = "%s=%d" % (key, 1 if key in MODES[mode] else 0)
            open(ini, "w").write("\n".join(text) + "\n")
        return t

    def fly(self, mode, name, lines, mission="CAMP002", extra=("--loadout", "9"), until=2400):
        return Flight(self.args, self.tree(mode), "%s-%s" % (mode.replace("+", "_"), name), lines, mission,
                      list(extra), until)

    def many(self, flights):
        return list(self.pool.map(lambda f: f.run(), flights))

    def fail(self, text):
        self.failures += 1
        print("FAIL " + text, flush=True)

    # ------------------------------------------------------------ the hover in the band
    def hover_lines(self, ft, digit="9"):
        """E, Ctrl+DIGIT once the rotor is up, H at the frame that leaves the
        hold at about FT feet (from the climb measured in a first flight)."""
        return ["frame 20 key tap E"] + ctrl(240, digit, 1)

    def hold_frames(self, mode, heights):
        """The frame of H after Ctrl+9 at 240 that holds nearest each height."""
        rows, _ = self.fly(mode, "climb", self.hover_lines(0), until=240 + 30 * RATE).run()
        out = {}
        for ft in heights:
            f = first_frame(rows, lambda r: int(r[35]) / FOOT >= ft - 3, 240)
            out[ft] = f
        return out

    # ------------------------------------------------------------ recipes
    def camp002_takeoff(self, mode):
        base = ["frame 20 key tap E"] + ctrl(240, "6", 1)
        rows, _ = self.fly(mode, "to-base", base, until=240 + 40 * RATE).run()
        cue = first_frame(rows, lambda r: int(r[35]) / FOOT >= 40, 240)
        if cue is None:
            self.fail("%s camp002-takeoff: Ctrl+6 never climbed to 40 ft" % mode)
            return
        points = [(t, r) for t in TAPS for r in REACTIONS]
        flights = [self.fly(mode, "to-%d-%d" % (t, r), ["frame 20 key tap E"] + ctrl(240, "6", t)
                            + tap(cue + r * RATE, "H", t), until=cue + r * RATE + 15 * RATE) for t, r in points]
        lo, hi = 1e9, -1e9
        for (t, r), (rows, first) in zip(points, self.many(flights)):
            h = height_ft(rows, cue + r * RATE + 14 * RATE)
            held = rows and int(rows[-1][40]) == 1
            if h is None or not held or not 30 <= h <= 130:
                self.fail("%s camp002-takeoff tap %d ms reaction %d s: held %s at %s ft (%s)"
                          % (mode, t * 50, r, held, h, first))
            else:
                lo, hi = min(lo, h), max(hi, h)
        climb = (height_ft(rows, cue + 5 * RATE) - 40) / 5 if rows else 0
        print("%s camp002-takeoff: 40 ft %.1f s after Ctrl+6, climbing about %.1f ft/s; held at %.0f to %.0f ft"
              % (mode, (cue - 240) / RATE, climb, lo, hi), flush=True)

    def camp002_above(self, mode):
        heights = list(range(150, 341, 30))
        at = self.hold_frames(mode, heights)
        lo, hi, worst, late = 1e9, -1e9, 0.0, 1e9
        for ft in heights:
            if at[ft] is None:
                self.fail("%s camp002-above: never reached %d ft" % (mode, ft))
                continue
            start = ["frame 20 key tap E"] + ctrl(240, "9", 1) + tap(at[ft], "H", 2)
            go = at[ft] + 15 * RATE
            rows, _ = self.fly(mode, "ab-base-%d" % ft, start + ctrl(go, "4", 1), until=go + 60 * RATE).run()
            cue = first_frame(rows, lambda r: int(r[35]) / FOOT <= 100, go)
            if cue is None:
                self.fail("%s camp002-above %d ft: Ctrl+4 never brought her to 100 ft" % (mode, ft))
                continue
            points = [(t, r) for t in TAPS[::3] for r in REACTIONS]
            flights = [self.fly(mode, "ab-%d-%d-%d" % (ft, t, r), start + ctrl(go, "4", t) + tap(cue + r * RATE, "H", t),
                                until=cue + r * RATE + 20 * RATE) for t, r in points]
            for (t, r), (rows, first) in zip(points, self.many(flights)):
                sink, crashed = touchdown(rows, go)
                h = height_ft(rows, cue + r * RATE + 19 * RATE)
                if crashed or (sink is not None and sink > GOOD_SINK) or first.startswith("Mission failed"):
                    self.fail("%s camp002-above %d ft tap %d ms reaction %d s: %s, sink %s" % (mode, ft, t * 50, r, first, sink))
                elif sink is None and h is None or (r <= ABOVE_REACTION and not 30 <= h <= 130):
                    self.fail("%s camp002-above %d ft tap %d ms reaction %d s: held at %s ft" % (mode, ft, t * 50, r, h))
                elif sink is None and r <= ABOVE_REACTION:
                    lo, hi = min(lo, h), max(hi, h)
                elif sink is None:
                    late = min(late, h)
                else:
                    worst = max(worst, sink)
        print("%s camp002-above: H within %d s of 100 ft held at %.0f to %.0f ft; later held down to %.0f ft or set "
              "down at up to %.1f m/s" % (mode, ABOVE_REACTION, lo, hi, late, worst), flush=True)

    def landing_points(self, mode, name, band, action, taps=TAPS):
        """From the hold at every 10 ft of the band: the landing ACTION(frame,
        tap) flown with every tap; judged on the touchdown."""
        at = self.hold_frames(mode, band)
        points, flights = [], []
        for ft in band:
            if at[ft] is None:
                self.fail("%s %s: never reached %d ft" % (mode, name, ft))
                continue
            for t in taps:
                start = ["frame 20 key tap E"] + ctrl(240, "9", 1) + tap(at[ft], "H", 2)
                points.append((ft, t))
                flights.append(self.fly(mode, "%s-%d-%d" % (name, ft, t), start + action(at[ft] + 10 * RATE, t),
                                        until=at[ft] + 10 * RATE + 90 * RATE))
        worst, slowest = 0.0, 0.0
        for (ft, t), (rows, first) in zip(points, self.many(flights)):
            sink, crashed = touchdown(rows, at[ft] + 10 * RATE)
            down = first_frame(rows, lambda r: int(r[12]) != 0, at[ft] + 10 * RATE)
            if crashed or sink is None or sink > GOOD_SINK or first.startswith("Mission failed"):
                self.fail("%s %s from %d ft tap %d ms: %s, sink %s" % (mode, name, ft, t * 50, first, sink))
            else:
                worst = max(worst, sink)
                slowest = max(slowest, (down - at[ft] - 10 * RATE) / RATE)
        print("%s %s: touchdowns at up to %.1f m/s, down within %.0f s" % (mode, name, worst, slowest), flush=True)

    def camp002_landing(self, mode):
        self.landing_points(mode, "camp002-landing", list(range(30, 131, 10)),
                            lambda f, t: tap(f, "F1", t) + tap(f + 20, "H", t) + ctrl(f + 40, "4", t))

    def camp002_taps(self, mode):
        def action(f, t):
            out = tap(f, "F1", 2) + tap(f + 20, "H", 2) + ctrl(f + 40, "5", 2)
            g = f + 60
            for _ in range(12):
                out += ["frame %d key down LShift" % g, "+1 key down Minus", "+%d key up Minus" % t, "+1 key up LShift"]
                g += t + 8
            return out
        self.landing_points(mode, "camp002-taps", list(range(30, 131, 10)), action)

    def flying_landing(self, mode):
        self.landing_points(mode, "flying-landing", list(range(30, 131, 20)),
                            lambda f, t: ctrl(f, "5", 1) + tap(f + 2, "Minus", t),
                            [t for t in TAPS if t <= 14])   # the page: a press of a second crashes

    def readme_landing(self, mode):
        # The autopilot's hover over CAMP001's pad at the route's end; the
        # route home takes some six minutes.
        base = ["frame 10 key tap E"] + ctrl(400, "9", 1) + ["frame 700 key down LShift", "+1 key tap A",
                                                              "+1 key up LShift"]
        rows, _ = self.fly(mode, "rd-base", base, mission="CAMP001", extra=(), until=12000).run()
        # The hover: the autopilot on, slower than 2 knots, for 5 s.
        cue = None
        slow = 0
        for r in rows:
            slow = slow + 1 if int(r[41]) == 1 and int(r[50]) < 2 and fr(r) > 2000 else 0
            if slow >= 5 * RATE:
                cue = fr(r)
                break
        if cue is None:
            self.fail("%s readme-landing: the autopilot never hovered over the pad" % mode)
            return
        points = TAPS
        flights = [self.fly(mode, "rd-%d" % t, base + ctrl(cue, "A", t) + ctrl(cue + t + 10, "4", t),
                            mission="CAMP001", extra=(), until=cue + 90 * RATE) for t in points]
        worst = 0.0
        for t, (rows, first) in zip(points, self.many(flights)):
            sink, crashed = touchdown(rows, cue)
            if crashed or sink is None or sink > GOOD_SINK:
                self.fail("%s readme-landing tap %d ms: %s, sink %s" % (mode, t * 50, first, sink))
            else:
                worst = max(worst, sink)
        print("%s readme-landing: from %.0f ft, touchdowns at up to %.1f m/s" % (mode, height_ft(rows, cue), worst),
              flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin")
    ap.add_argument("work")
    ap.add_argument("--modes", default="default rc rc+fd we all")
    ap.add_argument("--recipes", default="camp002-takeoff camp002-above camp002-landing readme-landing flying-landing")
    ap.add_argument("--jobs", type=int, default=3)
    args = ap.parse_args()
    args.bin = os.path.abspath(args.bin)
    args.work = os.path.abspath(args.work)
    args.trees, args.copies, args.lock = {}, {}, threading.Lock()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    s = Sweep(args)
    for mode in args.modes.split():
        if mode not in MODES:
            sys.exit("unknown mode " + mode)
        for recipe in args.recipes.split():
            getattr(s, recipe.replace("-", "_"))(mode)
    print("%d point(s) failed" % s.failures if s.failures else "every point as the page says")
    sys.exit(1 if s.failures else 0)


if __name__ == "__main__":
    main()
