#!/usr/bin/env python3
"""Plays each key of the bank's Poly-2 presets with no unison detune on one voice (Poly-1). Poly-2 stacks a
key on four voices spread by the unison detune; at a detune of 0 they sit at one pitch, and their sum hangs
on the oscillator phases the notes before left: a load starts them together (the loudest case), later
notes come out many LU quieter and duller. Poly-1 plays the one voice that sum was made of, so only the
level moves; relevel afterwards. A tone of noise alone through a filter far from ringing stays Poly-2:
its stacked voices filter the one shared noise, have no oscillator phase to line up, and add alike on
every note.

    python3 tools/factory/unstack.py
    build/tools/bankcheck/velmora-bankcheck --dir resources/factory --json /tmp/bank.json
    python3 tools/factory/relevel.py /tmp/bank.json
    build/tools/bankcheck/velmora-bankcheck --dir resources/factory --resave
"""

import glob
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BANK = os.path.join(os.path.dirname(os.path.dirname(HERE)), "resources", "factory")
# patch.assignMode's normalized values: Solo, Unison-1, Unison-2, Poly-1, Poly-2.
POLY_1, POLY_2 = 0.75, 1.0
NOISE = 1.0            # vco2.wave's last value
ALL_VCO2 = 1.0         # vco.mix at VCO-2 alone
RINGING_RESONANCE = 0.5


def noise_alone(patch):
    return all(tone["vco2.wave"] == NOISE and tone["vco.mix"] == ALL_VCO2 and
               tone["vcf.resonance"] < RINGING_RESONANCE
               for tone in (patch["toneA"]["params"], patch["toneB"]["params"]))


def main():
    moved = 0
    for path in sorted(glob.glob(os.path.join(BANK, "*", "*.80p"))):
        with open(path) as f:
            doc = json.load(f)
        params = doc["patch"]["params"]
        if params["patch.assignMode"] != POLY_2 or params["patch.unisonDetune"] != 0.0:
            continue
        if noise_alone(doc["patch"]):
            continue
        params["patch.assignMode"] = POLY_1
        with open(path, "w", newline="\n") as f:
            f.write(json.dumps(doc, indent=2, sort_keys=True) + "\n")
        moved += 1
    print("%d presets from Poly-2 at one pitch to Poly-1" % moved)


if __name__ == "__main__":
    sys.exit(main())
