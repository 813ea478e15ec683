#!/usr/bin/env python3
"""Signing adds the signatures and the public keys, and nothing else: each
signed release of the fixture against the suite's unsigned one
(GREETING_RELEASE). greeting.exe with its signature removed is the unsigned
release's; each installer's signature, attached to the package its build
made of the signed greeting.exe before it was signed, gives the signed
installer's bytes; every other file is the unsigned release's (the .dsc but
for the lines naming the .asc). Two releases made with the same keys (a and
b) are the same bytes. The sizes, before and after, are in the log."""
import filecmp
import pathlib
import tempfile
import unittest

import checks
import signing
from signing import run

SIGNATURES = ("{orig}.asc", "SHA256SUMS.asc", "SHA256SUMS.minisig")


class Additions(unittest.TestCase):
    def setUp(self):
        self.facts = signing.Facts()
        self.checks = checks.Checks(self.facts)
        self.unsigned = self.facts.unsigned

    def built(self, release):
        """The folder of the release's own Windows build (tools/release's tree)."""
        return signing.STORE / release / "build/release-tree" / f"greeting-{self.facts.version}/build/windows-x86"

    def test_added_files(self):
        expected = sorted([s.format(orig=self.facts.orig) for s in SIGNATURES] + list(checks.PUBLIC_KEYS))
        for release in signing.RELEASES:
            with self.subTest(release=release):
                added = sorted(set(self.checks.files(signing.release_folder(release))) -
                               set(self.checks.files(self.unsigned)))
                self.assertEqual(added, expected, f"release {release} adds other files than the signatures and keys")

    def test_program_is_the_unsigned_one(self):
        f = self.facts
        for release in signing.RELEASES:
            signed = signing.release_folder(release)
            with self.subTest(release=release), tempfile.TemporaryDirectory() as scratch:
                scratch = pathlib.Path(scratch)
                run(["unzip", "-q", signed / f.zip, "-d", scratch / "signed"], check=True)
                run(["unzip", "-q", self.unsigned / f.zip, "-d", scratch / "unsigned"], check=True)
                run(["osslsigncode", "remove-signature", "-in", scratch / "signed" / f.folder / "greeting.exe",
                     "-out", scratch / "removed.exe"], check=True)
                self.assertTrue(filecmp.cmp(scratch / "removed.exe", scratch / "unsigned" / f.folder / "greeting.exe",
                                            shallow=False),
                                f"release {release}: greeting.exe with its signature removed is not the unsigned one")
                listing = [run(["unzip", "-Z1", folder / f.zip], check=True).stdout for folder in (signed, self.unsigned)]
                self.assertEqual(*listing, f"release {release}: the zip's entries differ")
                differ = run(["diff", "-r", "-x", "greeting.exe", scratch / "signed", scratch / "unsigned"])
                self.assertEqual(differ.returncode, 0, f"release {release}: the zip differs in more than greeting.exe: "
                                 f"{signing.oneline(differ.stdout)}")
                print(f"ok: release {release}: greeting.exe without its signature, and the zip but for it, "
                      "are the unsigned release's")

    def test_installers_are_the_built_ones_signed(self):
        f = self.facts
        for release, row in signing.RELEASES.items():
            signed = signing.release_folder(release)
            tsa_ca = ["-TSA-CAfile", signing.KEYS / "ca.crt"] if row["timestamped"] else []
            for msi in (f.machine_msi, f.user_msi):
                with self.subTest(release=release, installer=msi), tempfile.TemporaryDirectory() as scratch:
                    scratch = pathlib.Path(scratch)
                    built = self.built(release) / "installer" / msi
                    run(["osslsigncode", "extract-signature", "-in", signed / msi, "-out", scratch / "p7"], check=True)
                    attached = run(["osslsigncode", "attach-signature", "-sigin", scratch / "p7", "-CAfile",
                                    signing.KEYS / "ca.crt", *tsa_ca, "-in", built, "-out", scratch / msi])
                    self.assertTrue((scratch / msi).exists(), f"attach-signature: {signing.oneline(attached.stdout)}")
                    self.assertTrue(filecmp.cmp(scratch / msi, signed / msi, shallow=False),
                                    f"release {release}: {msi} is not its build's package with its signature attached")
                    run(["msiextract", "-C", scratch / "files", built], check=True)
                    run(["unzip", "-q", signed / f.zip, "-d", scratch / "zip"], check=True)
                    self.assertTrue(filecmp.cmp(next((scratch / "files").rglob("greeting.exe")),
                                                scratch / "zip" / f.folder / "greeting.exe", shallow=False),
                                    f"release {release}: {msi} was not built of the signed greeting.exe")
                    print(f"ok: release {release}: {msi} is the package built of the signed greeting.exe, its "
                          f"signature attached: {built.stat().st_size} + {(scratch / 'p7').stat().st_size} bytes")

    def test_other_files_are_the_unsigned_ones(self):
        f = self.facts
        for release in signing.RELEASES:
            signed = signing.release_folder(release)
            for name in self.checks.files(self.unsigned):
                # The bill of materials gives the signed files' checksums,
                # and names the source tarball's signature.
                if name in (f.zip, f.machine_msi, f.user_msi, f.sbom, "SHA256SUMS"):
                    continue
                with self.subTest(release=release, file=name):
                    mine = (signed / name).read_bytes()
                    if name == f.dsc:
                        mine = b"".join(line for line in mine.splitlines(keepends=True)
                                        if f"{f.orig}.asc".encode() not in line)
                    theirs = (self.unsigned / name).read_bytes()
                    if mine != theirs:
                        at = next(i for i, (x, y) in enumerate(zip(mine + b"\0", theirs + b"\1")) if x != y)
                        self.fail(f"release {release}: {name} differs from the unsigned release's at byte {at} "
                                  f"({len(mine)} and {len(theirs)} bytes)")

    def test_same_keys_same_bytes(self):
        a, b = signing.release_folder("a"), signing.release_folder("b")
        self.assertEqual(self.checks.files(a), self.checks.files(b), "releases a and b hold different files")
        differ = [name for name in self.checks.files(a) if not filecmp.cmp(a / name, b / name, shallow=False)]
        self.assertEqual(differ, [], "releases a and b, made with the same keys, differ")
        c = signing.release_folder("c")
        print(f"release c, with other keys and timestamped, differs from a in: "
              f"{' '.join(n for n in self.checks.files(a) if not filecmp.cmp(a / n, c / n, shallow=False))}")

    def test_sizes(self):
        """Not a check: the sizes, in the log."""
        f = self.facts
        print("sizes (bytes: unsigned, signed in release a, timestamped in release c):")
        for name in (f.zip, f.machine_msi, f.user_msi, f.dsc, "SHA256SUMS",
                     *(s.format(orig=f.orig) for s in SIGNATURES)):
            sizes = [str((folder / name).stat().st_size) if (folder / name).exists() else "none"
                     for folder in (self.unsigned, signing.release_folder("a"), signing.release_folder("c"))]
            print(f"  {name}: {', '.join(sizes)}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
