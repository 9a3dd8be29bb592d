#!/usr/bin/env python3
"""Levels of the shipped bank from a measure: each preset's patch volume moves its EBU R128 loudness
(a held note and a held chord at velocity 100, from velmora-bankcheck --json) toward one target, with its
highest sample peak (velocities 100 and 127, fresh and after another preset, the note played again too,
and the chords that span the keyboard) kept under -1.5 dBFS. Only the patch volume changes (it sits after
the effects, so nothing but the level moves); a trim beyond its -12 dB end goes into both tones' VCA
level. levels.json follows, for the draft script.

    build/tools/bankcheck/velmora-bankcheck --dir resources/factory --json /tmp/bank.json
    python3 tools/factory/relevel.py /tmp/bank.json [--target -23]
    build/tools/bankcheck/velmora-bankcheck --dir resources/factory --resave

Repeat until the check passes (a VCA trim before a drive or a compressor is not a plain gain).
"""

import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
BANK = os.path.join(REPO, "resources", "factory")
LEVELS = os.path.join(HERE, "levels.json")
HEADROOM_DB = -1.5
VOLUME = 168          # patch volume's parameter index
VCA_LEVEL = (36, 85)  # both tones' VCA level
VOLUME_RANGE_DB = (-12.0, 12.0)


def real(curve, x):
    i = min(999, max(0, int(x * 1000)))
    f = x * 1000 - i
    return curve[i] + (curve[i + 1] - curve[i]) * f


def normalized(curve, value):
    lo, hi = min(curve), max(curve)
    value = min(hi, max(lo, value))
    for i in range(1, len(curve)):
        a, b = curve[i - 1], curve[i]
        if (a <= value <= b or b <= value <= a) and a != b:
            return (i - 1 + (value - a) / (b - a)) / 1000.0
    return curve.index(value) / 1000.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("measures")
    parser.add_argument("--target", type=float, default=-23.0)
    parser.add_argument("--curves", default=os.path.join(REPO, "build", "factory-curves.json"))
    parser.add_argument("--only", help="only presets whose path contains this")
    args = parser.parse_args()
    with open(args.curves) as f:
        curves = {int(k): v["values"] for k, v in json.load(f).items()}
    with open(args.measures) as f:
        measures = json.load(f)
    with open(LEVELS) as f:
        levels = json.load(f)
    moved = 0
    for m in measures:
        if args.only and args.only not in m["path"]:
            continue
        change = min(args.target - m["loudnessLufs"], HEADROOM_DB - m["peakDb"])
        if abs(change) < 0.25:
            continue
        path = os.path.join(BANK, m["path"])
        with open(path) as f:
            doc = json.load(f)
        params = doc["patch"]["params"]
        volume = real(curves[VOLUME], params["patch.volume"])
        wanted = volume + change
        kept = min(VOLUME_RANGE_DB[1], max(VOLUME_RANGE_DB[0], wanted))
        params["patch.volume"] = normalized(curves[VOLUME], kept)
        rest = wanted - kept
        if rest != 0.0:
            for tone, index in zip(("toneA", "toneB"), VCA_LEVEL):
                tp = doc["patch"][tone]["params"]
                level = real(curves[index], tp["vca.level"]) * 10 ** (rest / 20)
                tp["vca.level"] = normalized(curves[index], level)
        with open(path, "w", newline="\n") as f:
            f.write(json.dumps(doc, indent=2, sort_keys=True) + "\n")
        levels[m["path"]] = round(levels.get(m["path"], 0.0) + change, 2)
        moved += 1
    with open(LEVELS, "w") as f:
        json.dump(dict(sorted(levels.items())), f, indent=1, sort_keys=True)
        f.write("\n")
    print("moved %d of %d presets toward %.1f LUFS" % (moved, len(measures), args.target))


if __name__ == "__main__":
    sys.exit(main())
