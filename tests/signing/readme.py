#!/usr/bin/env python3
"""README's checking steps, as written: the shell block under README's
marker, each line run by itself with sh in a fresh folder holding a signed
release's files (release a, then the timestamped release c), with nothing
of the suite's in its environment and only the programs of the packages
README names on its PATH. Each must succeed and print what its
comment says it must ("must say" the quoted text; the line that prints the
key's fingerprint, that of the release's key). After each change of
tampered.json, the steps it names must fail and the others still pass. And,
as README says, osslsigncode checks a timestamp against the system's roots
unless -TSA-CAfile names its authority's."""
import json
import pathlib
import re
import shutil
import tempfile
import unittest

import mutants
import signing
from signing import run

MARKER = "<!-- tests/signing/readme.py runs these lines"
# The packages README names for its steps (sha256sum is coreutils').
PACKAGES = ("gpgv", "sqv", "minisign", "osslsigncode", "coreutils")
TAMPERED = json.loads((signing.HERE / "tampered.json").read_text())["tampered"]


def steps():
    """README's lines under the marker: each its command and its comment."""
    text = (signing.ROOT / "README.md").read_text()
    block = re.search(re.escape(MARKER) + r".*?\n```sh\n(.*?)\n```", text, re.S)
    if not block:
        raise AssertionError(f"README.md has no shell block under {MARKER}")
    return [tuple(part.strip() for part in line.split("  #", 1)) for line in block[1].splitlines()]


class Readme(unittest.TestCase):
    def setUp(self):
        self.facts = signing.Facts()

    def run_step(self, folder, command):
        """One step run by sh in the download folder, its PATH holding the
        programs of the packages README names alone, and sh."""
        bin_dir = folder / "bin"
        if not bin_dir.exists():
            bin_dir.mkdir()
            (folder / "home").mkdir()
            listed = run(["dpkg", "-L", *PACKAGES], check=True).stdout.split()
            for program in [pathlib.Path(p) for p in listed if re.match(r"/usr/bin/[^/]+$", p)] + [pathlib.Path("/bin/sh")]:
                (bin_dir / program.name).symlink_to(program)
        env = {"PATH": str(bin_dir), "HOME": str(folder / "home"), "LC_ALL": "C.UTF-8"}
        return run([bin_dir / "sh", "-c", command], cwd=folder / "download", env=env)

    def run_steps(self, folder):
        """Each step's (command, comment, what running it did)."""
        return [(command, comment, self.run_step(folder, command)) for command, comment in steps()]

    def fresh(self, scratch, release):
        folder = pathlib.Path(scratch)
        shutil.copytree(signing.release_folder(release), folder / "download")
        return folder

    def expected(self, release, comment):
        said = re.search(r'must say "([^"]+)"', comment)
        return said[1] if said else signing.keys_made()[signing.RELEASES[release]["openpgp"]]["fingerprint"]

    def test_steps_pass(self):
        for release in ("a", "c"):
            with tempfile.TemporaryDirectory() as scratch:
                folder = self.fresh(scratch, release)
                for command, comment, done in self.run_steps(folder):
                    with self.subTest(release=release, step=command):
                        print(f"release {release}: $ {command}\n{done.stdout.rstrip()}")
                        self.assertEqual(done.returncode, 0, f"release {release}: README's step failed: {command}")
                        self.assertIn(self.expected(release, comment), done.stdout,
                                      f"release {release}: {command} does not print what README says: {comment}")

    def test_timestamp_checked_against_its_root(self):
        """README: a timestamp is checked against the system's roots unless
        -TSA-CAfile names its authority's; the tests' authority is in no
        system's store, and its root is the code-signing chain's."""
        command = next(command for command, _ in steps() if command.startswith("osslsigncode verify"))
        given = command.replace(" -in ", " -TSA-CAfile code-signing-root.pem -in ")
        with tempfile.TemporaryDirectory() as scratch:
            folder = self.fresh(scratch, "c")
            for line, verdict in ((command, "failed"), (given, "ok")):
                with self.subTest(step=line):
                    done = self.run_step(folder, line)
                    print(f"release c: $ {line}: status {done.returncode}: "
                          f"{[x.strip() for x in done.stdout.splitlines() if 'verification:' in x]}")
                    self.assertIn(f"Timestamp Server Signature verification: {verdict}", done.stdout)

    def test_steps_fail_on_tampered(self):
        faults = mutants.Faults(self.facts, None)
        for row in TAMPERED:
            name = signing.filled(row["file"], self.facts.names())
            with tempfile.TemporaryDirectory() as scratch:
                folder = self.fresh(scratch, "a")
                if name == "SHA256SUMS":
                    faults.edit_sums(folder / "download")
                else:
                    faults.flip_byte(folder / "download", name)
                for command, _, done in self.run_steps(folder):
                    with self.subTest(tampered=name, step=command):
                        must_fail = command.split()[0] in row["fail"]
                        print(f"{name} changed: $ {command}: status {done.returncode}: {signing.oneline(done.stdout, 300)}")
                        self.assertEqual(done.returncode != 0, must_fail,
                                         f"{name} changed: {command} {'passed' if must_fail else 'failed'}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
