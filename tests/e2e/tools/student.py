#!/usr/bin/env python3
"""A seeded student who flies a lesson as a closed loop.

It flies the lesson with its script so far (headless, deterministic given
the script), reads from the state trace which words are up, and answers the
next instruction or reminder with what its words literally ask (waiting for
the height, the trucks under her or ahead of her nose, or her off the
ground where they say so), then flies again with the grown script, until
the lesson ends. Three kinds of student:

  random   reacts from a second early to fifteen seconds late; holds
           collective keys from two frames to twelve seconds; now and then
           presses a toggle twice, or climbs a little unasked and undoes it
  hurried  reacts within 0.3 s, also while the last key's effect has yet to
           show; holds every flying key (a tap or "one press" too) 1 to 8 s,
           and now and then presses or holds it twice
  slow     reacts 20 to 60 s late and taps the flying keys briefly
  eager    reacts 0.3 to 2 s after the words, then now and then also
           presses what he expects next: H or '-' early, the autopilot key
           the lesson's title promises, a push on the cyclic while the
           lesson still asks for the hold
  confused reacts 1 to 20 s late, presses the other key of a pair one time
           in seven, now and then presses the previous step's key again, or
           pauses the flight or opens the options screen for a few seconds
           mid-step; holds keys from a tap to twelve seconds; a toggle asked
           for that is on by the time he acts, or that he has pressed since
           the words came, he leaves

Usage: student.py BIN TREE LESSON SEED [--kind random|hurried|slow|eager|confused]
                  [--keep DIR] [--verbose]
Exit 0 when the lesson was completed; 1 when not (crashed, captured, ended,
sent back to the same step more than three times, or still going after the
time limit), with the reason on stdout. --keep writes the final script
(DIR/tutL-KIND-sSEED.kin) to fly again as a fixed row.
"""
import os
import math
import random
import re
import struct
import subprocess
import sys
import tempfile

FPS = 20
LIMIT = 20 * 60 * FPS          # twenty minutes of lesson (the slow student twice that)
WINDOW = 45 * FPS              # how far each run looks past the last action
M = 128                        # world units per metre

# The demo key table: command -> the script's key words.
KEYS = {28: ["E"], 4: ["Equals"], 6: ["Minus"], 34: ["H"], 150: ["LShift", "A"], 151: ["LCtrl", "A"],
        0: ["Up"], 1: ["Down"], 39: ["Tab"], 55: ["M"], 21: ["Space"]}
TOGGLES = {28, 34, 55, 150, 151}
TUT_INPUT, TUT_TARGET, TUT_STATE, TUT_KEEP, TUT_MESSAGE, TUT_OVER, TUT_LANDED = 4, 12, 26, 27, 0, 29, 28
TUT_REASON = 30
SAID_OVER = 7                  # the trace's code of a place step's reminder 0
SAID_REASON = 20               # the trace's code of reason 0's words (god/tutorial.h)
REASON_KEY = [151, 1, -1, 6, 4, 6]   # kTutorialReasonKey
PEDALS = {"'z'": "Z", "'x'": "X"}
OVER = 100 * M                 # the student sees the trucks under her
QUIET = {0, 1, 2, 3, 17, 18, 19, 20, 21, 23, 27, 30}   # steps that do not wait for the student
KINDS = ("random", "hurried", "slow", "eager", "confused")
# The other key of a pair, which the confused student now and then presses.
OTHER = {4: 6, 6: 4, 0: 1, 1: 0, 150: 151, 151: 150}
FLYING = {0, 1, 4, 6, 21}      # keys held, not toggled
LOOPS = 3                      # sent back to one step more often, or the same words acted on more
                               # often again in one stay in a step: a loop
NUMBERS = {"ten": 10, "fifteen": 15, "twenty": 20, "thirty": 30}


def lesson_steps(path):
    """The TUTR chunk's steps: type, x, y, z and the English words."""
    d = open(path, "rb").read()
    i = d.find(b"TUTR") + 8

    def s():
        nonlocal i
        j = d.index(b"\0", i)
        t = d[i:j].decode("cp437")
        i = j + 1
        return t

    def n():
        nonlocal i
        v = struct.unpack_from("<i", d, i)[0]
        i += 4
        return v

    def block():
        t = s()
        if len(t) > 1:
            s()
            s()
        return t

    i += 24
    for _ in range(4):
        s()
    steps = []
    for _ in range(n()):
        st = {"type": d[i]}
        i += 1
        st["x"], st["y"], st["z"] = n(), n(), n()
        s()
        st[1] = block()
        s()
        st[2] = block()
        n()
        s()
        st[3] = block()
        n()
        s()
        st[4] = block()
        steps.append(st)
    return steps


def key_command(steps, k):
    st = steps[k]
    if st["type"] in (TUT_MESSAGE, TUT_INPUT, TUT_STATE):
        return st["x"]
    if st["type"] == TUT_TARGET:
        return st["z"] if st["z"] > 0 else -1
    if st["type"] == TUT_LANDED:
        return 6                  # "one press: $" names the collective down key
    if st["type"] == TUT_KEEP and 0 <= st["y"] < len(steps):
        b = steps[st["y"]]
        return b["x"] if b["type"] in (TUT_INPUT, TUT_STATE) else -1
    return -1


class Student:
    def __init__(self, bin_dir, tree, lesson, seed, verbose, kind="random"):
        self.bin, self.lesson, self.kind = bin_dir, lesson, kind
        self.limit = LIMIT * (2 if kind == "slow" else 1)
        # The random student's seeds fly as they always did.
        self.rng = random.Random(seed * 1009 + lesson + 7919 * KINDS.index(kind))
        self.verbose = verbose
        self.steps = lesson_steps(os.path.join(tree, "data", "iff", "TUT%02d.IFF" % lesson))
        if not os.path.exists(trace_of := os.path.join(tree, "bin")):
            raise SystemExit("no demo tree at " + tree + " (" + trace_of + ")")
        self.events = []          # (frame, order, line)
        self.cursor = 0           # cues up to this shown frame are answered
        self.busy = 0             # the student's hands are busy until this frame
        self.pending = None       # (condition, command, since frame)
        self.place = (0, 0)       # the place a place step's reminders speak of
        self.below = 0            # the airspeed a key is held until, knots
        self.acted = {}           # (step, said) -> times said again after he acted on it, in this stay
        self.done = {}            # (step, said) -> the frame his last answer to it was done by
        self.stay = None
        self.keyed = (None, None)     # the last step whose key he was asked for, and that key
        self.last_command = None      # the key of the step he was asked for one before that
        self.pressed = []             # (frame, command) of every key pressed (not held)
        self.slips = []           # frames of keys pressed that the words did not ask for (an aside, a toggle twice)
        self.work = tempfile.mkdtemp(prefix="kn-student-")
        # Its own copy of the tree: a run writes CNTRL.DAT and the logs there.
        subprocess.run(["cp", "-a", tree, os.path.join(self.work, "tree")], check=True)
        self.tree = os.path.join(self.work, "tree")
        self.log = []

    # ------------------------------------------------------------ the run
    def fly(self, until):
        kin = os.path.join(self.work, "s.kin")
        trace = os.path.join(self.work, "s.trace")
        with open(kin, "w") as f:
            for fr, _, line in sorted(self.events):
                f.write(("%s\n" % line) if line.startswith("wait") else ("frame %d %s\n" % (fr, line)))
            f.write("frame %d quit\n" % until)
        if os.path.exists(trace):
            os.remove(trace)
        if not os.path.exists(os.path.join(self.bin, "kn")):
            raise SystemExit("no kn in " + self.bin)
        env = dict(os.environ, KN_HOST="headless", KN_INPUT=kin, KN_TRACE=trace)
        env.pop("DISPLAY", None)
        p = subprocess.run([os.path.join(self.bin, "kn"), "--tutor", "--mission", "TUT%02d" % self.lesson,
                            "--tree", self.tree], env=env, capture_output=True, text=True, timeout=600)
        rows = []
        if not os.path.exists(trace):
            raise SystemExit("kn wrote no trace: " + p.stdout[-300:] + p.stderr[-300:])
        for line in open(trace):
            f = line.split()
            rows.append({"t": float(f[1]), "frame": int(f[33]), "step": int(f[36]), "said": int(f[38]),
                         "agl": float(f[35]) / M, "climb": float(f[9]) / M, "ground": int(f[12]),
                         "hold": int(f[40]), "speed": float(f[8]) / M, "x": float(f[2]), "y": float(f[3]),
                         "heading": float(f[5]), "air": int(f[50])})
        out = p.stdout
        result = ""
        lines = out.splitlines()
        for k, l in enumerate(lines):
            if "exited with code" in l and k + 1 < len(lines):
                result = lines[k + 1]
        return p.returncode, result, rows, out

    # ------------------------------------------------------------ the hands
    def add(self, frame, line):
        self.events.append((frame, len(self.events), line))

    def press(self, frame, command, twice=False):
        keys = KEYS[command]
        for k in range(2 if twice else 1):
            fr = frame + 6 * k
            self.pressed.append((fr, command))
            if len(keys) == 2:
                self.add(fr, "key down " + keys[0])
                self.add(fr, "key tap " + keys[1])
                self.add(fr, "key up " + keys[0])
            else:
                self.add(fr, "key tap " + keys[0])
        return frame + 6 * (2 if twice else 1)

    def hold(self, frame, command, frames):
        self.add(frame, "key down " + KEYS[command][0])
        self.add(frame + frames, "key up " + KEYS[command][0])
        return frame + frames

    def hold_twice(self, frame, command, frames):
        """A flying key held, by the hurried student now and then twice."""
        end = self.hold(frame, command, frames)
        if self.kind == "hurried" and self.rng.random() < 0.15:
            end = self.hold(end + int(self.rng.uniform(0.1, 0.3) * FPS), command, self.key_hold())
        return end

    def reaction(self):
        if self.kind == "hurried":
            return int(self.rng.uniform(0.0, 0.3) * FPS)
        if self.kind == "slow":
            return int(self.rng.uniform(20.0, 60.0) * FPS)
        if self.kind == "eager":
            return int(self.rng.uniform(0.3, 2.0) * FPS)
        if self.kind == "confused":
            return int(self.rng.uniform(1.0, 20.0) * FPS)
        return int(self.rng.uniform(-1.0, 15.0) * FPS)

    def release(self):
        """From seeing what a key is held until to letting it go."""
        return int(self.rng.uniform(0.0, 0.3 if self.kind == "hurried" else 1.0) * FPS)

    def key_hold(self, most=4 * FPS):
        """A flying key held "a moment": the random student up to `most`."""
        if self.kind == "hurried":
            return self.rng.randint(FPS, 8 * FPS)
        if self.kind == "slow":
            return self.rng.randint(2, 4)
        if self.kind == "confused":
            return self.rng.randint(2, 12 * FPS)
        return self.rng.randint(6, most)

    def collective_hold(self):
        if self.kind not in ("random", "confused"):
            return self.key_hold()
        # Two frames to twelve seconds, every length as likely on a log scale.
        return max(2, int(2 * (120 / 2) ** self.rng.random() * 1.0 + 0.5)) if self.rng.random() < 0.5 else \
            self.rng.randint(2, 12 * FPS)

    def slip(self, command):
        """The key the confused student presses for `command`: one time in
        seven the other key of its pair."""
        if self.kind == "confused" and command in OTHER and self.rng.random() < 1 / 7:
            self.log.append("        (the other key: %s)" % " ".join(KEYS[OTHER[command]]))
            return OTHER[command]
        return command

    def tap(self, frame, command):
        """A key to press once: a flying key the hurried student holds."""
        command = self.slip(command)
        if self.kind == "hurried" and command in FLYING:
            return self.hold_twice(frame, command, self.key_hold())
        twice = command in TOGGLES and self.rng.random() < 0.1
        if twice:
            self.slips.append(frame + 6)
        return self.press(frame, command, twice)

    def until_off(self, when, command):
        """The key held until she is off the ground."""
        self.add(when, "key down " + KEYS[command][0])
        self.pending = ("off", KEYS[command][0], when)
        return when

    # ------------------------------------------------------------ the words
    def answer(self, cue, rows, act=None):
        step, said, at = cue["step"], cue["said"], cue["frame"]
        words = self.steps[step].get(said, "") if said != 6 else self.drop_words(step)
        reason = said - SAID_REASON if said >= SAID_REASON else -1
        if reason >= 0:
            words = next((st[1] for st in self.steps if st["type"] == TUT_REASON and st["x"] == reason), "")
        elif said >= SAID_OVER:
            # A place step's reminders: nag 1's, then nag 2's, each cut at '|'.
            st = self.steps[step]
            # (a landing's are all in nag 2)
            words = ((st[3].split("|") if st["type"] != TUT_LANDED else []) + st[4].split("|"))[said - SAID_OVER]
            self.place = (st["x"], st["y"])
        command = key_command(self.steps, step) if said != 6 else self.drop_command(step)
        if reason >= 0:
            command = REASON_KEY[reason] if reason < len(REASON_KEY) else -1
        low = words.lower().replace("^", " ")
        when = at + self.reaction() if act is None else act
        if self.kind != "hurried":
            when = max(self.busy + 1, when)
        when = max(when, self.cursor_floor)
        self.log.append("%6.1f s step %d said %d h %.1f: %s" % (cue["t"], step, said, cue["agl"], words.replace("^", " ")))
        if self.rng.random() < 0.08 and cue["ground"] == 0 and "collective" not in low:
            # A climb not asked for, undone a second later.
            k = self.rng.randint(1, 2)
            for i in range(k):
                self.add(when + 2 * i, "key tap Equals")
            for i in range(k):
                self.add(when + FPS + 2 * i, "key tap Minus")
            when += FPS + 2 * k + 2
        # The confused student's asides are not what the words asked for.
        when = self.aside(when, cue)
        if reason < 0 and said < SAID_OVER and command in KEYS and step != self.keyed[0]:
            self.last_command, self.keyed = self.keyed[1], (step, command)
        self.acts_from = len(self.events)     # what the words asked for starts here
        if self.kind == "confused" and command in TOGGLES and reason < 0 and said < SAID_OVER and \
                (any(cue["frame"] < r["frame"] <= when and (r["step"] > step or (r["step"] == step and r["said"] == 2))
                     for r in rows) or any(cue["frame"] < f <= when and c == command for f, c in self.pressed)):
            # Late, he reads the screen as it is by then: the lesson has
            # confirmed what these words asked for (its toggle is on), or he
            # has pressed their key since they came (answering the words
            # before them), so he does not press it again (that would
            # switch it off).
            self.log.append("        (already done by then)")
            return
        if "until she lifts off" in low or "until she leaves the ground" in low:
            self.busy = self.until_off(when, 4)
            return
        slow = re.search(r"until the airspeed \(kt\) reads under (\w+)", low)
        if slow and command in KEYS:
            # Held until the readout shows it, then let go.
            self.below = NUMBERS[slow.group(1)]
            self.add(when, "key down " + KEYS[command][0])
            self.pending = ("speed", KEYS[command][0], when)
            self.busy = when
            return
        if ("sixty feet" in low or "twenty metres" in low) and "press" in low:
            # First what it says to do with the collective, then H at the
            # height it names.
            if "below it hold the collective up key" in low and cue["agl"] < 18.3:
                when = self.hold_twice(when, 4, self.collective_hold())
            elif "tap the collective down key once" in low or "tap the down key once" in low:
                when = self.tap(when, 6)
            self.pending = ("band", command, when)
            self.busy = when
            self.expect(when, low)
            return
        if SAID_OVER <= said < SAID_REASON:
            when = self.answer_place(low, when)
            self.busy = max(self.busy, when)
            return
        if "$" in words and command in KEYS:
            if "hold $" in words or "pull back with $" in low or "pull the cyclic back" in low or "slow down with $" in low:
                frames = self.collective_hold() if command in (4, 6) else self.key_hold()
                self.busy = self.hold_twice(when, command, frames)
            elif "the collective up key is $" in low:
                pass
            else:
                self.busy = self.tap(when, command)
            self.expect(self.busy, low)
            return
        if "forward key ('up')" in low:
            self.busy = self.hold_twice(when, 0, self.key_hold(2 * FPS))
        elif "fire the gun" in low or "hold the gun trigger" in low:
            frames = self.rng.randint(FPS, 2 * FPS) if self.kind == "slow" else self.rng.randint(FPS, 8 * FPS)
            self.busy = self.hold(when, 21, frames)

    def aside(self, when, cue):
        """The confused student, before he answers: now and then the last
        step's key again, or a pause or the options screen for a while."""
        if self.kind != "confused":
            return when
        r = self.rng.random()
        # The previous step's key: not the key of the step he is in.
        last = self.keyed[1] if cue["step"] != self.keyed[0] else self.last_command
        if r < 0.08 and last in KEYS and last not in FLYING:
            self.log.append("        (the last key again)")
            self.slips.append(when)
            when = self.press(when, last) + int(self.rng.uniform(1, 5) * FPS)
        elif r < 0.13:
            # The flight stands still meanwhile: the script waits for the
            # screen to leave it (no frame comes while it is up).
            options = self.rng.random() < 0.5
            self.log.append("        (%s for a while)" % ("the options screen" if options else "a pause"))
            self.add(when, "key tap " + ("Esc" if options else "P"))
            self.add(when, "wait key tap " + ("Esc" if options else "Enter"))
            when += FPS
        return when

    def expect(self, when, low):
        """The eager student, having done what the words said, now and then
        also does what he expects next."""
        if self.kind != "eager" or self.rng.random() >= 0.25:
            return
        at = when + int(self.rng.uniform(0.5, 3.0) * FPS)
        title = self.steps and any("autopilot" in st.get(1, "").lower() for st in self.steps[:8])
        choices = ["H", "Minus"] + (["autopilot"] if title else [])
        if "hover hold" in low:
            choices.append("push")
        what = self.rng.choice(choices)
        self.log.append("        (expects next: %s)" % what)
        if what == "H":
            self.press(at, 34)
        elif what == "Minus":
            self.hold(at, 6, 3)
        elif what == "autopilot":
            self.press(at, 150)
        else:
            self.hold(at, 0, int(self.rng.uniform(0.5, 1.5) * FPS))

    def answer_place(self, low, when):
        """What a place step's reminder says: lift off, a cyclic key a moment
        or a pedal until the place is ahead, H once over it."""
        if "until she lifts off" in low:
            return self.until_off(when, 4)
        if "hold the collective up key" in low:
            return self.hold_twice(when, 4, self.collective_hold())
        if "until they are ahead" in low:
            key = next(k for word, k in PEDALS.items() if word in low)
            self.add(when, "key down " + key)
            self.pending = ("ahead", key, when)
            return when
        if "cyclic forward key" in low or "cyclic back key" in low:
            when = self.hold_twice(when, 0 if "forward" in low else 1, self.key_hold())
        if "over them, press 'h'" in low or "over the trucks, press 'h'" in low:
            self.pending = ("over", 34, when)
        elif "press 'h'" in low:
            when = self.tap(when, 34)
        return when

    def drop_words(self, step):
        for st in self.steps:
            if st["type"] == TUT_KEEP and st["y"] == step and st[1]:
                return st[1]
        return ""

    def drop_command(self, step):
        st = self.steps[step]
        return st["x"] if st["type"] in (TUT_INPUT, TUT_STATE) else -1

    def band_trigger(self, rows):
        """The frame the student sees what the words wait for: the height at
        about twenty metres, the trucks under her, or ahead of her nose."""
        kind, command, since = self.pending
        for r in rows:
            if r["frame"] <= since:
                continue
            if kind == "band" and r["ground"] == 0 and 18 * M <= r["agl"] * M <= 22 * M:
                return r["frame"], command
            if kind == "off" and r["ground"] == 0:
                return r["frame"], command
            if kind == "speed" and r["air"] < self.below:
                return r["frame"], command
            dx, dy = self.place[0] - r["x"], self.place[1] - r["y"]
            if kind == "over" and math.hypot(dx, dy) < OVER:
                return r["frame"], command
            if kind == "ahead":
                side = (math.degrees(math.atan2(dx, dy)) - r["heading"] + 180) % 360 - 180
                if abs(side) < 10:
                    return r["frame"], command
        return None, command

    # ------------------------------------------------------------ the loop
    def run(self):
        self.cursor_floor = 0
        while True:
            last = max([e[0] for e in self.events] + [self.cursor])
            until = min(self.limit, last + (WINDOW if self.kind != "slow" else 75 * FPS))
            rc, result, rows, out = self.fly(until)
            if any(r["ground"] == 3 for r in rows):
                return False, "crashed at %.1f s" % next(r["t"] for r in rows if r["ground"] == 3)
            # Sent back to one step again and again: a loop (not when a key
            # he pressed unasked just before, an aside or a toggle twice,
            # sent him back: the lesson answered that slip).
            backs, prev = {}, None
            for r in rows:
                if r["said"] == 6 and prev != (r["step"], 6) and \
                        not any(r["frame"] - 5 * FPS <= f <= r["frame"] for f in self.slips):
                    backs[r["step"]] = backs.get(r["step"], 0) + 1
                    if backs[r["step"]] > LOOPS:
                        return False, "sent back to step %d a %dth time at %.1f s" % (r["step"], backs[r["step"]], r["t"])
                prev = (r["step"], r["said"])
            if rc == 3:
                return result.startswith("Lesson completed"), result
            if rc != 4:
                return False, "exit %d: %s" % (rc, out[-300:])
            # The next words to act on after the cursor.
            cues = []
            prev = None
            for r in rows:
                key = (r["step"], r["said"])
                if r["frame"] > self.cursor and key != prev and (r["said"] in (1, 3, 4, 6) or r["said"] >= SAID_OVER) and \
                        (r["said"] != 1 or self.steps[r["step"]]["type"] not in QUIET):
                    cues.append(r)
                prev = key
            cue = cues[0] if cues else None
            act = None
            if cue is not None and self.kind == "slow":
                # The slow student acts long after the words come, on the
                # words he has last been given by then.
                act = max(self.busy + 1, cue["frame"] + self.reaction(), self.cursor_floor)
                later = [c for c in cues if c["frame"] <= act]
                if later[-1] is not cue and rows[-1]["frame"] >= act:
                    self.log.append("%6.1f s step %d said %d: passed over" % (cue["t"], cue["step"], cue["said"]))
                    cue = later[-1]
            if self.pending:
                trig, command = self.band_trigger(rows)
                kind = self.pending[0]
                if trig is not None and (cue is None or trig < cue["frame"]):
                    self.pending = None
                    if kind in ("ahead", "off", "speed"):
                        # The key let go as the trucks come ahead, as she
                        # leaves the ground, or as the airspeed reads low.
                        self.add(trig + self.release(), "key up " + command)
                        self.log.append("%6.1f s %s: %s up" % (trig / FPS, {"ahead": "the trucks ahead", "off":
                                                               "off the ground", "speed": "slow"}[kind], command))
                        self.busy = self.cursor = trig
                        continue
                    # The slow student takes his time over words, not over
                    # what he watches for.
                    when = max(self.busy + 1, trig + (self.release() if self.kind == "slow" else self.reaction()))
                    self.log.append("%6.1f s %s: H" % (trig / FPS, "at twenty metres" if kind == "band" else "over the trucks"))
                    self.busy = self.tap(when, command)
                    self.cursor = trig
                    continue
                if cue is not None:
                    if kind in ("ahead", "off", "speed"):
                        # Let go as the next words come (not before the key
                        # went down).
                        self.add(max(cue["frame"], self.pending[2] + 1), "key up " + command)
                    self.pending = None
            if cue is None:
                if until >= self.limit:
                    return False, "still in step %d after %d minutes" % (rows[-1]["step"], self.limit // FPS // 60)
                self.cursor = until - FPS
                self.cursor_floor = self.cursor
                continue
            self.cursor = cue["frame"]
            # The same reminder again after he did what it said (not while
            # he was still to act on it): a loop when more than LOOPS times.
            if cue["step"] != self.stay:
                self.stay, self.acted, self.done = cue["step"], {}, {}
            key = (cue["step"], cue["said"])
            # (A slip of his since, an aside or a toggle twice, undoing what
            # he did, is the cause of the words again, not the lesson.)
            if cue["said"] != 1 and self.done.get(key, cue["frame"]) < cue["frame"] and \
                    not any(self.done[key] <= f < cue["frame"] for f in self.slips):
                self.acted[key] = self.acted.get(key, 0) + 1
                if self.acted[key] > LOOPS:
                    return False, "told the same in step %d again at %.1f s after doing it %d times (said %d)" % (
                        cue["step"], cue["t"], self.acted[key], cue["said"])
            self.answer(cue, rows, act)
            if len(self.events) > self.acts_from:
                # Words that ask for nothing (keep going, wait) are no loop.
                self.done[key] = self.busy


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    keep = None
    if "--keep" in sys.argv:
        keep = sys.argv[sys.argv.index("--keep") + 1]
        args.remove(keep)
    kind = "random"
    if "--kind" in sys.argv:
        kind = sys.argv[sys.argv.index("--kind") + 1]
        args.remove(kind)
        if kind not in KINDS:
            raise SystemExit("no student kind " + kind + " (" + ", ".join(KINDS) + ")")
    bin_dir, tree, lesson, seed = args[0], args[1], int(args[2]), int(args[3])
    s = Student(bin_dir, tree, lesson, seed, "--verbose" in sys.argv, kind)
    ok, why = s.run()
    if s.verbose or not ok:
        print("\n".join(s.log))
    if keep and not ok:
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, "tut%d-%s-s%d.kin" % (lesson, kind, seed)), "w") as f:
            for fr, _, line in sorted(s.events):
                f.write(("%s\n" % line) if line.startswith("wait") else ("frame %d %s\n" % (fr, line)))
    print("lesson %d %s seed %d: %s (%s)" % (lesson, kind, seed, "completed" if ok else "NOT completed", why))
    subprocess.run(["rm", "-rf", s.work])
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
