#!/usr/bin/env python3
"""The layer check fails on an upward include whatever form it takes, and on a circle of engine folders.

Each case plants a few files in a fresh tree and runs scripts/check-layers.py on it.
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"

# Headers every planted tree has, so that an include can name something that exists.
BASE = {
    "processor/Velmora.h": "",
    "library/Preset.h": "",
    "engine/fx/EffectBase.h": "",
    "engine/fx/Delay.h": "",
    "engine/arp/Arpeggiator.h": "",
    "engine/voice/Voice.h": "",
}

# (what, planted files, whether the check must fail, a word its report must hold)
CASES = [
    ("quoted project path points up", {"library/Codec.cpp": '#include "processor/Velmora.h"\n'},
     True, "library/Codec.cpp: includes processor/Velmora.h"),
    ("angle-bracket project path points up", {"library/Codec.cpp": "#include <processor/Velmora.h>\n"},
     True, "library/Codec.cpp: includes processor/Velmora.h"),
    ("relative path climbs out and up", {"library/sysex/Codec.cpp": '#include "../../processor/Velmora.h"\n'},
     True, "library/sysex/Codec.cpp: includes processor/Velmora.h"),
    ("relative path from the engine into the library",
     {"engine/voice/Voice.cpp": '#  include   "../../library/Preset.h"\n'}, True, "engine may not include library"),
    ("a backslash continues the include onto the next line",
     {"library/Codec.cpp": '#include \\\n  "processor/Velmora.h"\n'}, True, "library/Codec.cpp: includes processor/Velmora.h"),
    ("a name the check cannot follow: a macro",
     {"library/Codec.cpp": '#define UP "processor/Velmora.h"\n#include UP\n'}, True, "a name the check cannot follow"),
    ("engine folders include each other in a circle",
     {"engine/fx/FxSlot.h": '#include "engine/arp/Arpeggiator.h"\n',
      "engine/arp/Arpeggiator.h": "#include <engine/fx/EffectBase.h>\n"},
     True, "engine/arp -> engine/fx -> engine/arp"),
    ("downward includes in every form pass",
     {"processor/Velmora.cpp": '#include "library/Preset.h"\n#include <engine/fx/Delay.h>\n'
                               '#include "../library/Preset.h"\n#include <vector>\n#include "Velmora.h"\n'},
     False, "every include points down"),
    ("engine folders that point one way pass",
     {"engine/fx/FxSlot.h": '#include "engine/arp/Arpeggiator.h"\n#include "../voice/Voice.h"\n',
      "engine/arp/Arpeggiator.h": '#include "engine/voice/Voice.h"\n'},
     False, "every include points down"),
]


class CheckLayersTest(unittest.TestCase):
    def test_each_planted_include_form(self):
        for what, files, fails, word in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                root = pathlib.Path(tmp)
                for name, text in {**BASE, **files}.items():
                    (root / name).parent.mkdir(parents=True, exist_ok=True)
                    (root / name).write_text(text)
                run = subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True, text=True)
                self.assertEqual(run.returncode != 0, fails, run.stdout + run.stderr)
                self.assertIn(word, run.stdout)


if __name__ == "__main__":
    unittest.main()
