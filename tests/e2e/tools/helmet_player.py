"""A second closed-loop player, of another make than player.py: it acts only
on what the helmet shows (the box's range and where the sight points, the
target's name marked OBJECTIVE, OBJ LEFT, the weapon and its status, the
heading tape, the height and the route readouts), with reaction times drawn
from 1 to 10 s, and misses some of its Tabs (it thinks it pressed, it did
not).

  helmet_player.py KN TREE MISSION SEED OUT [--literal] [KN-ARGS...]

Its make: the flight is deterministic, so what the screen showed up to a
moment does not depend on keys pressed after it. The player flies the script
so far well past the present, reads the whole trace, and walks through it
looking at the helmet at its own moments of decision; waiting costs nothing,
and the flight is flown again only when it presses a key. MISSION is
CAMP001, CAMP002 or CAMP003, each flown by docs/missions.md; --literal
follows the page word for word (its figures exactly, where the other mode
rounds them as a person does). OUT gets the script (play.kin), the last
flight's trace and kn's output, and the decisions (decisions). The exit code
is kn's for the last flight.
"""
import math
import os
import random
import subprocess
import sys

RATE = 20                 # frames a second
FOOT = 39                 # trace height units a foot
MISS = 0.15               # the share of Tabs that do not happen


class Screen:
    """One trace line as the helmet shows it."""

    def __init__(self, v):
        n = lambda i: float(v[i])
        self.frame = int(v[33])               # the presented frame
        self.time = n(1)
        self.heading = n(5)                   # the heading tape
        self.agl_ft = int(v[35]) / FOOT       # the height readout
        self.boxed = int(v[23]) != 0
        self.objective = int(v[44]) == 1
        self.left = int(v[45])
        self.status = int(v[46])              # 0 READY, 1 NO TARGET, 2 OUT OF RANGE, 3 OFF AXIS, ...
        self.weapon = int(v[47])              # 6 HELLFIRE, 7 RF HELLFIRE, 8 STINGER
        self.waypoint, self.wp_km, self.knots = int(v[48]), int(v[49]) / 10.0, int(v[50])
        self.range_km = self.bearing = None
        if self.boxed:
            dx, dy = int(v[30]) - int(v[2]), int(v[31]) - int(v[3])
            self.range_km = round(math.hypot(dx, dy) / 128000.0, 1)   # as A02.9 shows it
            b = math.degrees(math.atan2(dx, dy)) - self.heading
            self.bearing = (b + 180.0) % 360.0 - 180.0               # the sight caret on the tape

    def __str__(self):
        return ("t=%.1f hdg=%.0f ft=%.0f box=%s rng=%s brg=%s obj=%d left=%d status=%d weapon=%d wp=%d/%.1f kt=%d"
                % (self.time, self.heading, self.agl_ft, int(self.boxed), self.range_km,
                   None if self.bearing is None else round(self.bearing), int(self.objective), self.left,
                   self.status, self.weapon, self.waypoint, self.wp_km, self.knots))


class Pilot:
    def __init__(self, kn, tree, mission, seed, out, literal, args):
        self.kn, self.tree, self.mission, self.out, self.args = kn, tree, mission, out, args
        self.literal = literal
        self.rnd = random.Random(seed * 7919 + (1 if literal else 0))
        self.lines = []
        self.rc = None
        self.log = open(os.path.join(out, "decisions"), "w")
        self.trace = []
        self.flown_to = None
        self.dirty = True          # keys pressed since the last flight

    # ------------------------------------------------------------ flying
    def fly(self, until):
        path = os.path.join(self.out, "play.kin")
        with open(path, "w") as f:
            f.write("\n".join(self.lines) + ("\n" if self.lines else ""))
            if until is not None:
                f.write("frame %d quit\n" % until)
        trace = os.path.join(self.out, "play.trace")
        if os.path.exists(trace):
            os.remove(trace)
        env = dict(os.environ, KN_HOST="headless", KN_INPUT=path, KN_TRACE=trace)
        with open(os.path.join(self.out, "play.out"), "w") as o:
            self.rc = subprocess.run([self.kn, "--tree", self.tree, "--mission", self.mission] + self.args,
                                     env=env, stdout=o, stderr=subprocess.STDOUT, timeout=300).returncode
        self.trace = []
        if os.path.exists(trace):
            with open(trace) as f:
                self.trace = [Screen(line.split()) for line in f if line.strip()]
        self.flown_to = until
        self.dirty = False

    def screen(self, frame):
        """What the helmet showed at presented frame `frame`; None when the
        flight ended before it. Flies again after a key was pressed, and on
        when the last flight stopped short of the frame."""
        if self.dirty or (not self.ended() and self.flown_to is not None and frame >= self.flown_to - 1):
            self.fly(frame + 15 * RATE)
        for s in self.trace:
            if s.frame >= frame:
                return s
        return None

    def ended(self):
        return self.rc is not None and self.rc != 4

    # ------------------------------------------------------------ acting
    def react(self, now):
        """The next look at the helmet, 1 to 10 s on."""
        return now + int(RATE * self.rnd.uniform(1.0, 10.0))

    def next_key(self, now):
        """The next key of a sequence the page gives, learnt by heart (the
        start, the weapon, the view): 0.5 to 1.5 s on."""
        return now + int(RATE * self.rnd.uniform(0.5, 1.5))

    def press(self, frame, s, what, *events):
        self.log.write("%d %s: %s\n" % (frame, what, s))
        self.log.flush()
        self.lines.append("frame %d %s" % (frame, events[0]))
        for e in events[1:]:
            self.lines.append("+1 %s" % e)
        self.dirty = True

    def hold(self, frame, s, key, frames, what):
        self.press(frame, s, what, "key down " + key)
        self.lines.append("+%d key up %s" % (frames, key))
        return frame + frames

    def tab(self, frame, s):
        if self.rnd.random() < MISS:
            self.log.write("%d tab missed: %s\n" % (frame, s))
            return
        self.press(frame, s, "tab", "key tap Tab")

    def note(self, frame, s, what):
        self.log.write("%d %s: %s\n" % (frame, what, s))

    def pedal_frames(self, degrees):
        """The hold for a turn of that many degrees in the hover hold, by the
        page's table (1 s 12, 2 s 42, 2.5 s 57, 3 s 72, 3.5 s 88, 4 s 103)."""
        table = [(0, 0), (10, 3), (20, 12), (40, 42), (50, 57), (60, 72), (70, 88), (80, 103), (90, 118)]
        want = min(abs(degrees), 118)
        if not self.literal:
            want *= self.rnd.uniform(0.8, 1.2)
        for (f0, d0), (f1, d1) in zip(table, table[1:]):
            if want <= d1:
                return max(4, int(f0 + (f1 - f0) * (want - d0) / (d1 - d0)))
        return 90

    def wait_until(self, now, test, step=RATE):
        """Looks every `step` frames until test(screen) holds; the screen."""
        while True:
            s = self.screen(now)
            if s is None or test(s):
                return now, s
            now += step

    # ------------------------------------------------------------ the start
    def start(self, hover_ft):
        """Engines, 10 s for the rotor, lift-off at 90 %, the hover hold at
        the height, master arm."""
        now = 10
        s = self.screen(now)
        self.press(now, s, "engines", "key tap E")
        now = self.next_key(now + 10 * RATE)
        self.press(now, self.screen(now), "lift", "key down LCtrl", "key tap 9", "key up LCtrl")
        now, s = self.wait_until(now + RATE, lambda s: s.agl_ft >= hover_ft, RATE // 2)
        self.press(now, s, "hover hold", "key tap H")
        now = self.next_key(now)
        self.press(now, self.screen(now), "arm", "key tap M")
        return now

    def select(self, now, weapon):
        for _ in range(8):
            now = self.next_key(now)
            s = self.screen(now)
            if s is None or s.weapon == weapon:
                return now
            self.press(now, s, "next weapon", "key tap W")
        return now

    def land_on_pad(self, now):
        """F1, H to let the hold go, Ctrl+4, Y."""
        s = self.screen(now)
        self.press(now, s, "cockpit", "key tap F1")
        now = self.react(now)
        self.press(now, self.screen(now), "land", "key tap H", "key down LCtrl", "key tap 4", "key up LCtrl")
        self.lines.append("wait key tap Y")
        self.fly(now + 90 * RATE)

    def stop_in_hover(self, now, s, knots):
        """The autopilot off and the cyclic back until she is slower than
        `knots`, then the hover hold."""
        self.press(now, s, "autopilot off, cyclic back", "key down LCtrl", "key tap A", "key up LCtrl",
                   "key down Down")
        now, s = self.wait_until(now + RATE, lambda s: s.knots < knots, 5)
        self.press(now, s, "hover hold", "key up Down", "key tap H")
        return now

    def home_and_land(self, now, home, from_tads=False):
        """The autopilot home (from the TADS view by way of F1) until she
        hovers at waypoint `home`, the autopilot off to go down, the
        collective at 40 %, Y."""
        now = self.react(now)
        home_keys = ("key down LShift", "key tap A", "key up LShift")
        if from_tads:
            self.press(now, self.screen(now), "cockpit, autopilot home", "key tap F1", *home_keys)
        else:
            self.press(now, self.screen(now), "autopilot home", *home_keys)
        now, s = self.wait_until(now, lambda s: s.waypoint == home and s.wp_km == 0 and s.knots < 5, 2 * RATE)
        if s is None:
            return
        now = self.react(now)
        self.press(now, self.screen(now), "down", "key down LCtrl", "key tap A", "key up LCtrl")
        now = self.react(now)
        self.press(now, self.screen(now), "collective 40", "key down LCtrl", "key tap 4", "key up LCtrl")
        self.lines.append("wait key tap Y")
        self.fly(now + 90 * RATE)

    # ------------------------------------------------------------ CAMP002
    def camp002(self):
        now = self.start(60)
        now = self.select(now, 8)
        now = self.next_key(now)
        self.press(now, self.screen(now), "tads view", "key tap F3")
        lost_left = False
        first_down = None
        fired = -10 ** 9
        while now < 7 * 60 * RATE:
            now = self.react(now)
            s = self.screen(now)
            if s is None:
                return
            if s.left == 0:
                return self.land_on_pad(now)
            if s.left == 1 and first_down is None:
                first_down = now
            caret = 20 if self.literal else self.rnd.choice((20, 22, 25))
            if s.boxed and s.objective:
                lost_left = s.bearing < 0
                if s.range_km < 1.0:
                    now = self.hold(now, s, "Space", RATE, "gun")
                elif abs(s.bearing) > caret:
                    # A short press, under a second.
                    now = self.hold(now, s, "X" if s.bearing > 0 else "Z", self.pedal_frames(min(abs(s.bearing), 12)),
                                    "pedal to the caret")
                elif s.status == 0 and s.range_km <= 2.0 and s.weapon == 8 and now - fired >= 2 * RATE:
                    self.press(now, s, "fire", "key tap Enter")
                    fired = now
                else:
                    self.note(now, s, "wait")
            elif first_down is not None and s.time < 120 and abs((s.heading + 180.0) % 360.0 - 180.0) > 15:
                # After the first kill: face north again and wait for the second.
                north = (s.heading + 180.0) % 360.0 - 180.0
                now = self.hold(now, s, "Z" if north > 0 else "X", self.pedal_frames(north), "face north")
            elif s.boxed:
                self.tab(now, s)
            elif lost_left and first_down is None:
                # The first one slid out past the sight's left edge: turn after it.
                lost_left = False
                now = self.hold(now, s, "Z", 2 * RATE, "turn left after it")
                now = self.react(now)
                self.tab(now, self.screen(now) or s)
            elif s.time < 120:
                north = (s.heading + 180.0) % 360.0 - 180.0
                if abs(north) > 15:
                    now = self.hold(now, s, "Z" if north > 0 else "X", self.pedal_frames(north), "face north")
                else:
                    self.tab(now, s)
            else:
                now = self.hold(now, s, "X", self.pedal_frames(60), "turn right 60")
                now = self.react(now)
                self.tab(now, self.screen(now) or s)

    # ------------------------------------------------------------ CAMP001
    def camp001(self):
        """The README's first flight: the autopilot, stop at W03 2.0 KM, the
        hover hold, F3, Tab to AMMUNITION BUNKER and OBJECTIVE, Enter, wait
        for the hit, home on the autopilot, down on the pad, Y."""
        now = 10
        self.press(now, self.screen(now), "engines", "key tap E")
        now = self.react(now + 10 * RATE)
        self.press(now, self.screen(now), "lift", "key down LCtrl", "key tap 9", "key up LCtrl")
        now = self.react(now)
        self.press(now, self.screen(now), "autopilot", "key down LShift", "key tap A", "key up LShift")
        now = self.react(now)
        self.press(now, self.screen(now), "arm", "key tap M")
        now, s = self.wait_until(now, lambda s: s.waypoint == 3 and s.wp_km <= 2.0, RATE)
        if s is None:
            return
        now = self.react(now) if not self.literal else now + 2 * RATE
        now = self.stop_in_hover(now, self.screen(now), 30)
        now = self.react(now)
        self.press(now, self.screen(now), "tads view", "key tap F3")
        fired = -10 ** 9
        while now < 12 * 60 * RATE:
            now = self.react(now)
            s = self.screen(now)
            if s is None:
                return
            if s.left == 0:
                break
            if s.boxed and s.objective and s.status == 0 and now - fired >= 8 * RATE:
                self.press(now, s, "fire", "key tap Enter")
                fired = now
            elif s.boxed and s.objective:
                self.note(now, s, "wait for the hit")
            else:
                self.tab(now, s)
        self.home_and_land(now, 4, from_tads=True)

    # ------------------------------------------------------------ CAMP003
    def camp003(self):
        """Operation Nightfall: the radar, the autopilot, stop at W03 0.8 KM,
        the hover hold, the pedal until OFF AXIS goes, Tab to an OBJECTIVE,
        Enter at READY and the hit awaited, the autopilot home, down, Y."""
        now = self.start(60)
        now = self.react(now)
        self.press(now, self.screen(now), "radar", "key down LCtrl", "key tap R", "key up LCtrl")
        now = self.react(now)
        self.press(now, self.screen(now), "autopilot", "key down LShift", "key tap A", "key up LShift")
        now, s = self.wait_until(now, lambda s: s.waypoint == 3 and s.wp_km <= 0.8, RATE)
        if s is None:
            return
        now = self.stop_in_hover(now, s, 20)
        fired = -10 ** 9
        turned = 0
        while now < 14 * 60 * RATE:
            now = self.react(now)
            s = self.screen(now)
            if s is None:
                return
            if s.left == 0:
                break
            if now - fired < 8 * RATE:
                self.note(now, s, "the Hellfire flies")
            elif s.boxed and s.status == 3:
                now = self.hold(now, s, "Z" if s.bearing < 0 else "X", self.pedal_frames(s.bearing), "pedal off axis")
            elif s.boxed and not s.objective:
                self.tab(now, s)
            elif s.boxed and s.status == 0:
                self.press(now, s, "fire", "key tap Enter")
                fired = now
            elif not s.boxed and turned < 3:
                turned += 1
                now = self.hold(now, s, "Z", self.pedal_frames(65 if turned == 1 else 30), "turn left")
            else:
                self.note(now, s, "wait")
        self.home_and_land(now, 5)


def main():
    kn, tree, mission, seed, out = sys.argv[1:6]
    rest = sys.argv[6:]
    literal = "--literal" in rest
    rest = [a for a in rest if a != "--literal"]
    os.makedirs(out, exist_ok=True)
    p = Pilot(kn, tree, mission, int(seed), out, literal, rest)
    {"CAMP001": p.camp001, "CAMP002": p.camp002, "CAMP003": p.camp003}[mission]()
    if p.rc is None:
        p.fly(60 * RATE)
    p.log.write("end rc=%d\n" % p.rc)
    sys.exit(p.rc)


if __name__ == "__main__":
    main()
