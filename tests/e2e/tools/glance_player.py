"""A third closed-loop player, of another make than player.py (a script of
the page's steps with reaction times) and helmet_player.py (the page's steps
in order, waiting on each): this one keeps no place in the page. At every
glance, 1 to 4 s after the last, it reads the helmet and the panel (the
height, the rotor's NR, the weapon and its status, the box with its range,
where the sight points, OBJECTIVE and OBJ LEFT, the view) and does the one
thing the page says for what it sees, so a press that did not happen, or did
the wrong thing, is seen and mended at a later glance. One press in five does
not happen; every key is held 0.1 to 1 s, as a hand does.

  glance_player.py KN TREE SEED OUT [KN-ARGS...]

It flies CAMP002 (--loadout 9) by docs/missions.md: E, Ctrl+6, H once the
altitude reads 40 ft (Ctrl+4 and H again at 100 ft when above the band), M,
W to STINGER, F3, the pedal towards a boxed OBJECTIVE past 20 degrees, Enter
at READY between 2 and 1 km, the gun inside 1 km, Tab otherwise, north after
the first kill; with OBJECTIVES MET F1, H, Ctrl+4 and Y. The exit code is
kn's; OUT gets the script, the trace, kn's output and the decisions.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import helmet_player  # noqa: E402  (its flying and its screen, not its steps)

RATE = helmet_player.RATE
MISS = 0.2


class Glancer(helmet_player.Pilot):
    def __init__(self, kn, tree, seed, out, args):
        super().__init__(kn, tree, "CAMP002", seed, out, False, args)
        self.rnd.seed(seed * 104729 + 17)

    def react(self, now):
        return now + int(RATE * self.rnd.uniform(1.0, 4.0))

    def held(self):
        return int(RATE * self.rnd.uniform(0.1, 1.0))

    def act(self, now, s, what, key, ctrl=False):
        """One press held 0.1 to 1 s; one in five does not happen."""
        if self.rnd.random() < MISS:
            self.log.write("%d %s missed: %s\n" % (now, what, s))
            return now
        n = self.held()
        if ctrl:
            self.press(now, s, what, "key down LCtrl", "key down " + key)
            self.lines.append("+%d key up %s" % (n, key))
            self.lines.append("+1 key up LCtrl")
            return now + n + 1
        self.press(now, s, what, "key down " + key)
        self.lines.append("+%d key up %s" % (n, key))
        return now + n

    def camp002(self):
        now, last_ft, view3, fired = 10, None, False, 0
        started = landing = False
        while now < 7 * 60 * RATE:
            s = self.screen(now)
            if s is None:
                if landing:
                    # Down on the pad, the END MISSION box stands: Y.
                    self.lines.append("wait key tap Y")
                    self.fly(now + 60 * RATE)
                return
            ft = s.agl_ft
            climbing = last_ft is not None and ft - last_ft > 3
            sinking = last_ft is not None and last_ft - ft > 3
            last_ft = ft
            if landing:
                if ft > 12 and not sinking:
                    now = self.act(now, s, "collective 40", "4", ctrl=True)
            elif s.left == 0:
                now = self.act(now, s, "cockpit", "F1")
                now = self.react(now)
                now = self.act(now, self.screen(now) or s, "hold off", "H")
                now = self.react(now)
                now = self.act(now, self.screen(now) or s, "collective 40", "4", ctrl=True)
                landing = True
            elif self.rotor(now) < 90 and ft < 10:
                if not started or now > 30 * RATE:
                    before = len(self.lines)
                    now = self.act(now, s, "engines", "E")
                    started = len(self.lines) > before
                    now += 8 * RATE if started else 0   # the rotor takes some 10 s
            elif ft < 30 and not climbing:
                now = self.act(now, s, "lift", "6", ctrl=True)
            elif climbing and 40 <= ft <= 130:
                now = self.act(now, s, "hover hold", "H")
            elif ft > 130 and not sinking:
                now = self.act(now, s, "down to the band", "4", ctrl=True)
            elif sinking and ft <= 100:
                now = self.act(now, s, "hover hold", "H")
            elif climbing or sinking:
                self.note(now, s, "wait for the height")
            elif s.status == 13:
                now = self.act(now, s, "arm", "M")
            elif s.weapon != 8 and fired < 4:
                now = self.act(now, s, "next weapon", "W")
            elif not view3:
                before = len(self.lines)
                now = self.act(now, s, "tads view", "F3")
                view3 = len(self.lines) > before
            else:
                before = len(self.lines)
                now = self.fight(now, s)
                if len(self.lines) > before and self.lines[-2].endswith("key down Enter"):
                    fired += 1
            now = self.react(now)

    def rotor(self, frame):
        # The panel's NR (the trace's rotor field, which Screen leaves out).
        for line in reversed(self.raw_lines(frame)):
            return float(line[11])
        return 0.0

    def raw_lines(self, frame):
        path = os.path.join(self.out, "play.trace")
        out = []
        if os.path.exists(path):
            with open(path) as f:
                for line in f:
                    v = line.split()
                    if len(v) > 33 and int(v[33]) <= frame:
                        out.append(v)
                    elif len(v) > 33:
                        break
        return out[-1:]

    def fight(self, now, s):
        if s.boxed and s.objective:
            if s.range_km < 1.0:
                return self.act(now, s, "gun", "Space")
            if abs(s.bearing) > 20:
                n = self.pedal_frames(min(abs(s.bearing), 12))
                self.press(now, s, "pedal to the caret", "key down " + ("X" if s.bearing > 0 else "Z"))
                self.lines.append("+%d key up %s" % (n, "X" if s.bearing > 0 else "Z"))
                return now + n
            if s.status == 0 and s.range_km <= 2.0 and s.weapon == 8:
                return self.act(now, s, "fire", "Enter")
            self.note(now, s, "wait")
            return now
        north = (s.heading + 180.0) % 360.0 - 180.0
        if s.time < 120 and abs(north) > 15 and not s.boxed:
            n = self.pedal_frames(north)
            self.press(now, s, "face north", "key down " + ("Z" if north > 0 else "X"))
            self.lines.append("+%d key up %s" % (n, "Z" if north > 0 else "X"))
            return now + n
        if s.time >= 120 and not s.boxed:
            n = self.pedal_frames(60)
            self.press(now, s, "turn right 60", "key down X")
            self.lines.append("+%d key up X" % n)
            return now + n
        return self.act(now, s, "tab", "Tab")


def main():
    kn, tree, seed, out = sys.argv[1:5]
    rest = sys.argv[5:] or ["--loadout", "9"]
    os.makedirs(out, exist_ok=True)
    p = Glancer(kn, tree, int(seed), out, rest)
    p.camp002()
    if p.rc is None:
        p.fly(60 * RATE)
    p.log.write("end rc=%d\n" % p.rc)
    first = ""
    with open(os.path.join(out, "play.out")) as f:
        for line in f:
            if line.startswith("Mission") or line.startswith("You quit"):
                first = line.strip()
                break
    print("seed %s: %s" % (seed, first))
    sys.exit(p.rc)


if __name__ == "__main__":
    main()
