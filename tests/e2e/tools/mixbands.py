#!/usr/bin/env python3
"""Band levels of headless sound mixes (KN_AUDIO: 16-bit stereo WAV), for
mixes of one flight with some sound classes turned down (solo runs).

mixbands.py margin SPEECH.wav BED.wav FROM
    each spoken message from second FROM on (a stretch of SPEECH.wav with
    sound in it, split at 0.3 s of quiet): its start and end in seconds, how
    far, in dB, it stands above BED.wav over the speech band (500-4000 Hz),
    and the level of BED.wav there, in dB of full scale
mixbands.py heard SPEECH.wav ALL.wav FROM
    the same as margin for the speech heard within the whole mix ALL.wav of
    the same flight: the bed is ALL.wav less SPEECH.wav, so it is what the
    mix plays under the speech, with whatever gives way to it
mixbands.py steps MIX.wav FROM TO LO HI
    the level in dB (of full scale) of the band LO..HI Hz in each 0.1 s from
    second FROM to TO, one line each: the second and the level
mixbands.py quiet MIX.wav FROM TO
    the loudest 0.1 s between seconds FROM and TO, in dB of full scale
mixbands.py contrast MIX.wav FROM TO
    how a pulsed sound stands out of what is under it from second FROM to
    TO: the level in dB of full scale of the quiet (the 10th percentile) and
    of the loud (the 90th) of its 10 ms stretches
Every stretch asked for must lie within the mix: one that runs past its end
(a flight that ended early) is an error, not silence.
mixbands.py onsets SOUND.wav BED.wav FROM SECONDS
    each sound of SOUND.wav from second FROM on that starts after 0.3 s of
    quiet: its start in seconds and how far, in dB, its first SECONDS stand
    above BED.wav over the same time, over the whole band and over the speech
    band (500-4000 Hz), in the ear that hears it better (a sound from one
    side is heard over the engine in that ear)
"""
import math
import sys

import mixstats


def read(path):
    rate, samples = mixstats.read(path)
    return rate, Mono(samples)


class Side:
    """One channel of the mix, of full scale 1, converted as sliced."""

    def __init__(self, samples, channel):
        self.samples, self.channel = samples, channel

    def __len__(self):
        return len(self.samples) // 2

    def __getitem__(self, s):
        a = self.samples[2 * (s.start or 0) + self.channel:2 * (len(self) if s.stop is None else s.stop):2]
        return [x / 32768.0 for x in a]


class Mono:
    """The mix as mono samples of full scale 1, converted as sliced."""

    def __init__(self, samples):
        self.samples = samples

    def __len__(self):
        return len(self.samples) // 2

    def __getitem__(self, s):
        a = self.samples[2 * (s.start or 0):2 * (len(self) if s.stop is None else s.stop)]
        return [(a[i] + a[i + 1]) / 65536.0 for i in range(0, len(a) - 1, 2)]


class Less:
    """One mix less another, as mono samples of full scale 1."""

    def __init__(self, a, b):
        self.a, self.b = a, b

    def __len__(self):
        return min(len(self.a), len(self.b))

    def __getitem__(self, s):
        return [x - y for x, y in zip(self.a[s], self.b[s])]


def biquad(xs, rate, hz, high):
    # Two-pole Butterworth low or high pass (the usual cookbook forms).
    w = 2 * math.pi * hz / rate
    alpha, c = math.sin(w) / (2 * 0.7071), math.cos(w)
    if high:
        b0, b1, b2 = (1 + c) / 2, -(1 + c), (1 + c) / 2
    else:
        b0, b1, b2 = (1 - c) / 2, 1 - c, (1 - c) / 2
    a0, a1, a2 = 1 + alpha, -2 * c, 1 - alpha
    b0, b1, b2, a1, a2 = b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for x in xs:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def band(xs, rate, lo, hi):
    for _ in range(2):
        xs = biquad(biquad(xs, rate, lo, True), rate, hi, False)
    return xs


def windows(xs, rate):
    # Energy per 0.1 s.
    n = rate // 10
    return [sum(x * x for x in xs[i:i + n]) / n for i in range(0, len(xs) - n + 1, n)]


def db(e):
    return 10 * math.log10(max(e, 1e-15))


def within(rate, xs, seconds):
    # The stretch up to `seconds` must have been recorded.
    if float(seconds) * rate > len(xs):
        sys.exit("mixbands: the mix ends at %.1f s, before %s s" % (len(xs) / rate, seconds))


def main():
    a = sys.argv
    if len(a) == 5 and a[1] in ("margin", "heard"):
        rate, speech = read(a[2])
        _, bed = read(a[3])
        if a[1] == "heard":
            bed = Less(bed, speech)
        start = int(float(a[4]) * rate)
        n = min(len(speech), len(bed))
        speech, bed = speech[start:n], bed[start:n]
        heard = windows(speech, rate)
        n10 = rate // 10
        i = 0
        while i < len(heard):
            if heard[i] < 1e-6:
                i += 1
                continue
            j, quiet = i, 0
            while j < len(heard) and quiet < 3:
                quiet = quiet + 1 if heard[j] < 1e-6 else 0
                j += 1
            end = j - quiet
            # Filtered from 0.1 s before, so the filters have settled.
            f, t = max(0, (i - 1) * n10), end * n10
            skip = (i - max(0, i - 1))
            s = windows(band(speech[f:t], rate, 500, 4000), rate)[skip:]
            b = windows(band(bed[f:t], rate, 500, 4000), rate)[skip:]
            print("%.1f %.1f %.1f %.1f" % (start / rate + i / 10, start / rate + end / 10, db(sum(s)) - db(sum(b)),
                                           db(sum(b) / max(1, len(b)))))
            i = j
    elif len(a) == 6 and a[1] == "onsets":
        rate, both = mixstats.read(a[2])
        _, beds = mixstats.read(a[3])
        start = int(float(a[4]) * rate)
        n10, span = rate // 10, max(1, int(round(float(a[5]) * 10)))
        ears = []
        for c in (0, 1):
            sound, bed = Side(both, c), Side(beds, c)
            n = min(len(sound), len(bed))
            ears.append((sound[start:n], bed[start:n]))
        heard = [a + b for a, b in zip(*(windows(s, rate) for s, _ in ears))]
        quiet = 3
        for i, e in enumerate(heard):
            if e < 1e-6:
                quiet += 1
                continue
            if quiet >= 3 and i + span <= len(heard):
                # Filtered from 0.1 s before, so the filters have settled.
                f, t = max(0, (i - 1) * n10), (i + span) * n10
                skip = i - max(0, i - 1)
                full = speech = -1000
                for sound, bed in ears:
                    full = max(full, db(sum(windows(sound[i * n10:t], rate))) - db(sum(windows(bed[i * n10:t], rate))))
                    s = windows(band(sound[f:t], rate, 500, 4000), rate)[skip:]
                    b = windows(band(bed[f:t], rate, 500, 4000), rate)[skip:]
                    speech = max(speech, db(sum(s)) - db(sum(b)))
                print("%.1f %.1f %.1f" % (start / rate + i / 10, full, speech))
            quiet = 0
    elif len(a) == 7 and a[1] == "steps":
        rate, xs = read(a[2])
        within(rate, xs, a[4])
        f, t = int(float(a[3]) * rate), int(float(a[4]) * rate)
        for k, e in enumerate(windows(band(xs[f:t], rate, float(a[5]), float(a[6])), rate)):
            print("%.1f %.1f" % (float(a[3]) + k / 10, db(e)))
    elif len(a) == 5 and a[1] == "quiet":
        rate, xs = read(a[2])
        within(rate, xs, a[4])
        w = windows(xs[int(float(a[3]) * rate):int(float(a[4]) * rate)], rate)
        print("%.1f" % db(max(w) if w else 0))
    elif len(a) == 5 and a[1] == "contrast":
        rate, xs = read(a[2])
        within(rate, xs, a[4])
        xs = xs[int(float(a[3]) * rate):int(float(a[4]) * rate)]
        n = rate // 100
        e = sorted(sum(x * x for x in xs[i:i + n]) / n for i in range(0, len(xs) - n + 1, n))
        if not e:
            sys.exit("mixbands: nothing to measure")
        print("%.1f %.1f" % (db(e[len(e) // 10]), db(e[len(e) * 9 // 10])))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
