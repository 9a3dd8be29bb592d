#!/usr/bin/env python3
"""The format check fails on a misformatted source whether it is tracked or new, and on a clang-format of
another major version than the one it pins.

Each case plants files in a fresh git tree (with the project's .clang-format) and runs
scripts/check-format.sh on it.
"""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

PROJECT = pathlib.Path(__file__).resolve().parents[2]
CHECKER = PROJECT / "scripts" / "check-format.sh"

GOOD = "int Answer() {\n  return 42;\n}\n"
BAD = "int   Answer( ) {return 42;}\n"

# A stand-in for the pinned formatter that says it is another version.
OTHER_VERSION = "#!/bin/sh\necho 'Debian clang-format version 15.0.7'\n"

# (what, {name: (text, how it stands in git)}, a stand-in clang-format-14 or None, must fail, report holds)
CASES = [
    ("a tracked file off the format", {"a/Tracked.cpp": (BAD, "added")}, None, True, "a/Tracked.cpp"),
    ("a new file not yet added", {"a/Tracked.cpp": (GOOD, "added"), "a/New.h": (BAD, "new")}, None, True,
     "a/New.h"),
    ("an ignored file is left alone", {"a/Tracked.cpp": (GOOD, "added"), "build/Gen.cpp": (BAD, "new")}, None,
     False, ""),
    ("tracked and new files in format", {"a/Tracked.cpp": (GOOD, "added"), "a/New.h": (GOOD, "new")}, None,
     False, ""),
    ("clang-format of another major version", {"a/Tracked.cpp": (GOOD, "added")}, OTHER_VERSION, True,
     "clang-format 14"),
]


class CheckFormatTest(unittest.TestCase):
    def test_each_planted_tree(self):
        for what, files, formatter, fails, word in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as tmp:
                root = pathlib.Path(tmp) / "tree"
                root.mkdir()
                shutil.copy(PROJECT / ".clang-format", root / ".clang-format")
                (root / ".gitignore").write_text("/build/\n")
                subprocess.run(["git", "init", "-q", str(root)], check=True)
                for name, (text, state) in files.items():
                    (root / name).parent.mkdir(parents=True, exist_ok=True)
                    (root / name).write_text(text)
                    if state == "added":
                        subprocess.run(["git", "-C", str(root), "add", name], check=True)
                env = dict(os.environ)
                if formatter:
                    bin_dir = pathlib.Path(tmp) / "bin"
                    bin_dir.mkdir()
                    (bin_dir / "clang-format-14").write_text(formatter)
                    (bin_dir / "clang-format-14").chmod(0o755)
                    env["PATH"] = f"{bin_dir}:{env['PATH']}"
                run = subprocess.run(["bash", str(CHECKER), str(root)], capture_output=True, text=True, env=env)
                self.assertEqual(run.returncode != 0, fails, run.stdout + run.stderr)
                self.assertIn(word, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
