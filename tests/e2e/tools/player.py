"""A closed-loop player for the missions: flies a mission headless with the
input script so far, reads the state trace's line for the moment it looks
(what the screen showed then: the target the helmet boxes and its range,
whether the helmet marks it OBJECTIVE, OBJ LEFT, the weapon and its status,
the height, the hover hold), decides as a person would, appends the next keys
a reaction time later and looks again (flying again once it pressed a key or
looks past where the last flight stopped). Nothing is keyed to a known time.

  player.py KN TREE MISSION POLICY SEED OUT [KN-ARGS...]

POLICY is camp002 (Stingers from a low hover over the pad, both gunships,
land again) or camp003 (the radar's Hellfires from a hover on the attack leg,
the site and the dump, home). The reaction times (1 to 3 s) and the pedal
steps come from the seeded random generator. OUT is a folder: the script
(OUT/play.kin), the trace and kn's output of the last flight, and a log of
each decision with what the trace showed (OUT/decisions). The last flight
lets the mission end itself; kn's exit code is the script's.
"""
import math
import os
import random
import subprocess
import sys

FRAME_RATE = 20          # presented frames a second
AHEAD = 15 * FRAME_RATE  # how far past the moment asked for a flight goes
UNITS_PER_FOOT = 39      # the trace's height above ground


class Flight:
    def __init__(self, kn, tree, mission, out, args):
        self.kn, self.tree, self.mission, self.out, self.args = kn, tree, mission, out, args
        self.lines = []
        self.log = open(os.path.join(out, "decisions"), "w")
        # The last flight: its script (without the quit), the frame it was
        # to quit at, its trace's lines and its exit code.
        self.flown = None
        self.flown_to = None
        self.trace = []

    def script(self, until):
        path = os.path.join(self.out, "play.kin")
        with open(path, "w") as f:
            f.write("\n".join(self.lines) + "\n")
            if until is not None:
                f.write("frame %d quit\n" % until)
        return path

    def fly(self, until=None, limit=240, ahead=0):
        """What the screen showed at presented frame `until` (or at the
        mission's end): the trace's line as a dict, or None when the flight
        left no trace. Without `ahead`, a flight that quits at `until` (the
        last one, whose files are the player's output). With it, a look: the
        flight is
        deterministic, so one with the same keys that went on past `until`
        showed the same up to it; the mission is flown again only when keys
        were added since the last flight or to look past where it stopped,
        and then `ahead` frames past the moment asked for."""
        if (until is None or not ahead or self.flown != self.lines
                or (self.rc == 4 and until > self.flown_to)):
            self.run(None if until is None else until + ahead, limit)
        last = None
        for line in self.trace:
            last = line
            if until is not None and int(line.split()[33]) >= until:
                return self.state(line, 4)
        return None if last is None else self.state(last, self.rc)

    def run(self, until, limit):
        trace = os.path.join(self.out, "play.trace")
        if os.path.exists(trace):
            os.remove(trace)
        env = dict(os.environ, KN_HOST="headless", KN_INPUT=self.script(until), KN_TRACE=trace)
        with open(os.path.join(self.out, "play.out"), "w") as o:
            self.rc = subprocess.run([self.kn, "--tree", self.tree, "--mission", self.mission] + self.args,
                                     env=env, stdout=o, stderr=subprocess.STDOUT, timeout=limit).returncode
        with open(trace) as f:
            self.trace = f.readlines()
        self.flown = list(self.lines)
        self.flown_to = until

    def state(self, line, rc):
        v = line.split()
        s = {
            "frame": int(v[33]), "x": int(v[2]), "y": int(v[3]), "heading": float(v[5]),
            "speed": float(v[8]), "rotor": float(v[11]), "ground": int(v[12]), "target": int(v[23]),
            "tx": int(v[30]), "ty": int(v[31]), "agl": int(v[35]), "hold": int(v[40]),
            "autopilot": int(v[41]), "arm": int(v[42]), "objective": int(v[44]), "left": int(v[45]),
            "status": int(v[46]), "weapon": int(v[47]), "view": int(v[14]), "own": int(v[24]),
            "waypoint": int(v[48]), "wp_km": int(v[49]) / 10.0, "knots": int(v[50]),
        }
        if s["target"]:
            dx, dy = s["tx"] - s["x"], s["ty"] - s["y"]
            s["range_km"] = math.hypot(dx, dy) / 128000.0
            b = math.degrees(math.atan2(dx, dy)) - s["heading"]
            s["bearing"] = (b + 180.0) % 360.0 - 180.0
        # A run ends before the frame asked for only when the mission ended.
        s["ended"] = rc != 4
        return s

    def at(self, frame, *events):
        self.lines.append("frame %d %s" % (frame, events[0]))
        for e in events[1:]:
            self.lines.append("+1 %s" % e)

    def note(self, s, what):
        shown = " ".join("%s=%s" % (k, (round(v, 2) if isinstance(v, float) else v))
                         for k, v in s.items() if k not in ("x", "y", "tx", "ty"))
        self.log.write("%s: %s\n" % (what, shown))
        self.log.flush()


def ctrl(key):
    return ["key down LCtrl", "key tap " + key, "key up LCtrl"]


def shift(key):
    return ["key down LShift", "key tap " + key, "key up LShift"]


class Player:
    def __init__(self, flight, seed):
        self.f = flight
        self.rnd = random.Random(seed)
        self.now = 0

    def react(self):
        """The next moment of decision: 1 to 3 s after the last one."""
        self.now += int(FRAME_RATE * self.rnd.uniform(1.0, 3.0))
        return self.now

    def look(self):
        s = self.f.fly(self.now, ahead=AHEAD)
        if s is None:
            raise SystemExit("the flight left no trace")
        return s

    def do(self, s, what, *events):
        self.f.note(s, what)
        self.f.at(self.now, *events)

    def start(self, hover_feet):
        """Engines, lift-off at 90 % once the rotor is up, hover hold once
        the height reads hover_feet, master arm."""
        self.now = 10
        self.f.at(self.now, "key tap E")
        while True:
            s = self.look()
            if s["rotor"] >= 99.0:
                break
            self.react()
        self.react()
        self.do(s, "lift", *ctrl("9"))
        while True:
            self.now += FRAME_RATE // 2
            s = self.look()
            if s["agl"] >= hover_feet * UNITS_PER_FOOT:
                break
        self.react()
        self.do(s, "hover hold", "key tap H")
        self.react()
        self.do(s, "arm", "key tap M")

    def select(self, weapon):
        for _ in range(8):
            s = self.look()
            if s["weapon"] == weapon:
                return s
            self.do(s, "next weapon", "key tap W")
            self.react()
        raise SystemExit("weapon %d never came up" % weapon)

    def pedal(self, s, bearing):
        """Turns the nose towards a bearing the screen shows: the pedal
        held for a time that grows with the angle, as a person learns it."""
        key = "X" if bearing > 0 else "Z"
        # What a held pedal turns in the hover hold, release and swing
        # together (frames held, degrees): docs/missions.md's table.
        table = [(0, 0), (10, 3), (20, 12), (30, 27), (40, 42), (60, 72), (80, 103)]
        want = min(abs(bearing), 100) * self.rnd.uniform(0.8, 1.2)
        hold = 80
        for (f0, d0), (f1, d1) in zip(table, table[1:]):
            if want <= d1:
                hold = int(f0 + (f1 - f0) * (want - d0) / (d1 - d0))
                break
        hold = max(4, hold)
        self.do(s, "pedal %s %d" % (key, hold), "key down " + key)
        self.f.lines.append("+%d key up %s" % (hold, key))
        self.now += hold

    def land(self):
        """Back in the cockpit view, the hold off, the lever to 40 %; Y when
        the end is offered."""
        s = self.look()
        self.do(s, "cockpit", "key tap F1")
        self.react()
        self.do(s, "land", "key tap H", *ctrl("4"))
        self.f.lines.append("wait key tap Y")


def camp002(p):
    """The ambush as docs/missions.md tells it: hover low over the pad,
    Stingers, the TADS view; the helmet's box on a gunship marked OBJECTIVE,
    READY: Enter; no gunship in the box: Tab, and when Tab offers none a
    pedal step; a gunship off to the side: the pedal towards it."""
    p.start(60)
    p.react()
    s = p.select(8)
    p.react()
    p.do(s, "tads view", "key tap F3")
    tabs = 0
    while p.now < 6 * 60 * FRAME_RATE:
        p.react()
        s = p.look()
        if s["ended"]:
            return s
        if s["left"] == 0:
            break
        if s["target"] and s["objective"]:
            tabs = 0
            if s["range_km"] < 1.0:
                p.do(s, "gun", "key down Space")
                p.f.lines.append("+20 key up Space")
                p.now += 20
            elif abs(s["bearing"]) > 25:
                p.pedal(s, s["bearing"])
            elif s["status"] == 0 and s["range_km"] < 2.0 and s["weapon"] == 8:
                p.do(s, "fire", "key tap Enter")
                p.now += 2 * FRAME_RATE   # watch it fly, then the other one
                p.react()
                p.do(s, "tab", "key tap Tab")
            else:
                p.f.note(s, "wait")
        elif tabs < 2:
            tabs += 1
            p.do(s, "tab", "key tap Tab")
        else:
            tabs = 0
            p.pedal(s, 60)
    p.react()
    p.land()
    return p.f.fly(p.now + 60 * FRAME_RATE)


def glance(s, waypoint, km):
    """When a person cruising on the autopilot looks at the route readouts
    again: halfway to where the readout should reach km at 110 knots, and
    every 2 s near it or on another leg."""
    if s["waypoint"] != waypoint or s["wp_km"] - km < 0.5:
        return 2 * FRAME_RATE
    return max(2 * FRAME_RATE, int((s["wp_km"] - km) / 0.056 * FRAME_RATE / 2))


def camp003(p):
    """Operation Nightfall as docs/missions.md tells it: the radar takes the
    acquisition, the autopilot flies the route; at W03 00.8 KM the autopilot
    off, the cyclic back until the airspeed reads under 20 knots, the hover
    hold; the pedal until OFF AXIS goes; the box on a target the helmet
    marks OBJECTIVE (Tab until it is), READY: Enter, and the hit awaited;
    once the objectives are met the autopilot home, and down on the pad."""
    p.start(60)
    p.react()
    s = p.look()
    p.do(s, "radar", *ctrl("R"))
    p.react()
    p.do(s, "autopilot", *shift("A"))
    s = p.look()
    while True:
        p.now += glance(s, 3, 0.8)
        s = p.look()
        if s["ended"]:
            return s
        if s["waypoint"] == 3 and s["wp_km"] <= 0.8:
            break
    p.react()
    s = p.look()
    p.do(s, "autopilot off, cyclic back", *ctrl("A"), "key down Down")
    while True:
        p.now += 5   # a person watching the airspeed fall
        s = p.look()
        if s["knots"] < 20:
            break
    p.do(s, "hover hold", "key up Down", "key tap H")
    while p.now < 12 * 60 * FRAME_RATE:
        p.react()
        s = p.look()
        if s["ended"]:
            return s
        if s["left"] == 0:
            break
        if s["own"]:
            p.f.note(s, "the Hellfire flies")
        elif s["target"] and s["status"] == 3:
            p.pedal(s, s["bearing"])
        elif s["target"] and not s["objective"]:
            p.do(s, "tab", "key tap Tab")
        elif s["target"] and s["status"] == 0:
            p.do(s, "fire", "key tap Enter")
        elif not s["target"]:
            p.pedal(s, -60)
        else:
            p.f.note(s, "wait")
    p.react()
    p.do(s, "autopilot home", *shift("A"))
    while p.now < 20 * 60 * FRAME_RATE:
        p.now += glance(s, 5, 0.0)
        s = p.look()
        if s["ended"]:
            return s
        if s["waypoint"] == 5 and s["wp_km"] == 0 and s["knots"] < 5:
            break
    p.react()
    s = p.look()
    p.do(s, "down", *ctrl("A"))
    p.react()
    p.f.at(p.now, *ctrl("4"))
    p.f.lines.append("wait key tap Y")
    return p.f.fly(p.now + 60 * FRAME_RATE)


POLICIES = {"camp002": camp002, "camp003": camp003}


def main():
    kn, tree, mission, policy, seed, out = sys.argv[1:7]
    os.makedirs(out, exist_ok=True)
    flight = Flight(kn, tree, mission, out, sys.argv[7:])
    p = Player(flight, int(seed))
    s = POLICIES[policy](p)
    flight.note(s or {}, "end rc=%d" % flight.rc)
    sys.exit(flight.rc)


if __name__ == "__main__":
    main()
