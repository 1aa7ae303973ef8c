#!/usr/bin/env python3
"""Measures a headless sound mix (KN_AUDIO: 16-bit stereo WAV).

mixstats.py MIX.wav clipped
    the number of samples at full scale
mixstats.py MIX.wav seconds FROM TO
    one line per second FROM..TO-1: the second, its RMS and the share of its
    energy in the speech band (300-3400 Hz), both as fractions
"""
import array
import math
import sys
import wave


def read(path):
    w = wave.open(path)
    if w.getsampwidth() != 2 or w.getnchannels() != 2:
        sys.exit("mixstats: %s is not 16-bit stereo" % path)
    rate = w.getframerate()
    samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    return rate, samples


def clipped(samples):
    return samples.count(32767) + samples.count(-32768) + samples.count(-32767)


def low_pass(xs, rate, hz):
    a = 1 - math.exp(-2 * math.pi * hz / rate)
    y, out = 0.0, []
    for x in xs:
        y += a * (x - y)
        out.append(y)
    return out


def second(samples, rate, s):
    mono = [(samples[i] + samples[i + 1]) / 65536.0 for i in range(2 * s * rate, 2 * (s + 1) * rate, 2)]
    if not mono:
        return 0.0, 0.0
    energy = sum(x * x for x in mono)
    rms = math.sqrt(energy / len(mono))
    # The speech band: below 3400 Hz less below 300 Hz (one-pole filters,
    # twice each for a steeper edge).
    upper = low_pass(low_pass(mono, rate, 3400), rate, 3400)
    lower = low_pass(low_pass(mono, rate, 300), rate, 300)
    band = sum((u - l) ** 2 for u, l in zip(upper, lower))
    return rms, band / energy if energy > 0 else 0.0


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    rate, samples = read(sys.argv[1])
    if sys.argv[2] == "clipped":
        print(clipped(samples))
    elif sys.argv[2] == "seconds" and len(sys.argv) == 5:
        last = len(samples) // (2 * rate)
        for s in range(int(sys.argv[3]), min(int(sys.argv[4]), last)):
            rms, speech = second(samples, rate, s)
            print("%d %.5f %.3f" % (s, rms, speech))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
