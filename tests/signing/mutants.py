#!/usr/bin/env python3
"""The mutants of the signing checks (mutants.json): each fault, applied to a
copy of a signed release of the fixture, must make the checks its row names
fail (checks.py), saying what the row expects."""
import hashlib
import json
import os
import pathlib
import re
import shutil
import tempfile
import time
import unittest

import checks
import signing
from signing import KEYS, run

TABLE = json.loads((signing.HERE / "mutants.json").read_text())["mutants"]


class Faults:
    """The faults the table names, each taking the copy's folder first."""

    def __init__(self, facts, checks_):
        self.facts = facts
        self.checks = checks_

    @staticmethod
    def flip_byte(folder, name, text=None):
        """A byte of the file changed: the first of TEXT in it, or the one
        halfway through."""
        path = pathlib.Path(folder, name)
        data = bytearray(path.read_bytes())
        offset = data.find(text.encode()) if text else len(data) // 2
        if offset < 0:
            raise ValueError(f"{text!r} is not in {name}")
        data[offset] ^= 1
        path.write_bytes(data)

    def zip_exe_byte(self, folder, text):
        """A byte of greeting.exe's TEXT changed, the zip made again around it."""
        with tempfile.TemporaryDirectory() as scratch:
            run(["unzip", "-q", pathlib.Path(folder, self.facts.zip), "-d", scratch], check=True)
            self.flip_byte(pathlib.Path(scratch, self.facts.folder), "greeting.exe", text)
            pathlib.Path(folder, self.facts.zip).unlink()
            run(["cmake", "-E", "tar", "cf", pathlib.Path(folder, self.facts.zip), "--format=zip", self.facts.folder],
                cwd=scratch, check=True)

    def edit_sums(self, folder):
        """SHA256SUMS's line of the source tarball names another file's hash,
        as if a file were swapped."""
        path = pathlib.Path(folder, "SHA256SUMS")
        other = hashlib.sha256(pathlib.Path(folder, self.facts.dsc).read_bytes()).hexdigest()
        path.write_text(re.sub(rf"^[0-9a-f]+  {re.escape(self.facts.orig)}$", f"{other}  {self.facts.orig}",
                               path.read_text(), flags=re.M))

    def sign_openpgp(self, folder, key, files, at=None):
        made = signing.keys_made()[key]
        with signing.gnupg_home(key) as home:
            for name in files:
                clock = ["--faked-system-time", f"{at}!"] if at else []
                run(["gpg", "--batch", "--yes", "--quiet", *clock, "--local-user", made["fingerprint"], "--armor",
                     "--detach-sign", "--output", pathlib.Path(folder, f"{name}.asc"), pathlib.Path(folder, name)],
                    check=True, env={**os.environ, "GNUPGHOME": str(home)})

    def openpgp_other_key(self, folder):
        """The OpenPGP signatures made with another key, at the time release
        c's bear, the .dsc listing the new .asc."""
        f = self.facts
        self.sign_openpgp(folder, "other-gnupg", ["SHA256SUMS", f.orig], at=self.checks.signed_at("c"))
        asc = pathlib.Path(folder, f"{f.orig}.asc").read_bytes()
        digests = {"Checksums-Sha1:": hashlib.sha1(asc).hexdigest(),  # noqa: S324 (the .dsc's)
                   "Checksums-Sha256:": hashlib.sha256(asc).hexdigest(),
                   "Files:": hashlib.md5(asc).hexdigest()}  # noqa: S324 (the .dsc's)
        dsc, lines, digest = pathlib.Path(folder, f.dsc), [], None
        for line in dsc.read_text().splitlines():
            digest = digests.get(line, digest) if not line.startswith(" ") else digest
            if line.startswith(" ") and line.split()[-1] == f"{f.orig}.asc":
                line = f" {digest} {len(asc)} {f.orig}.asc"
            lines.append(line)
        dsc.write_text("\n".join(lines) + "\n")

    def openpgp_now(self, folder):
        """SHA256SUMS.asc made with the release's key, dated now rather than
        at the release's time."""
        self.sign_openpgp(folder, "gnupg", ["SHA256SUMS"])

    def minisign_with(self, folder, key, version):
        """SHA256SUMS.minisig made with KEY, its trusted comment naming VERSION."""
        run(["minisign", "-S", "-s", KEYS / key, "-m", pathlib.Path(folder, "SHA256SUMS"),
             "-t", f"greeting {version}: SHA256SUMS of release {version}-1"], check=True)

    def resign(self, folder, msi, chain, key, at=None):
        """The installer's signature made again with CHAIN and KEY, at AT
        (now) or the release's time."""
        when = int(time.time()) if at == "now" else self.facts.release_time
        with tempfile.TemporaryDirectory() as scratch:
            unsigned = pathlib.Path(scratch, "unsigned.msi")
            run(["osslsigncode", "remove-signature", "-in", pathlib.Path(folder, msi), "-out", unsigned], check=True)
            pathlib.Path(folder, msi).unlink()
            run(["osslsigncode", "sign", "-certs", KEYS / chain, "-key", KEYS / key, "-h", "sha256", "-time", when,
                 "-n", "greeting", "-in", unsigned, "-out", pathlib.Path(folder, msi)], check=True)

    def untimestamped(self, folder):
        """The installer for all users as release a has it, signed without a
        timestamp."""
        shutil.copy(signing.release_folder("a") / self.facts.machine_msi, folder)

    def by_name(self):
        return {"flip_byte": self.flip_byte, "zip_exe_byte": self.zip_exe_byte, "edit_sums": self.edit_sums,
                "openpgp_other_key": self.openpgp_other_key, "openpgp_now": self.openpgp_now,
                "minisign_with": self.minisign_with, "resign": self.resign, "untimestamped": self.untimestamped}


class Mutants(unittest.TestCase):
    def test_each_mutant_fails_its_checks(self):
        facts = signing.Facts()
        checks_ = checks.Checks(facts)
        faults, by_name = Faults(facts, checks_).by_name(), checks_.checks()
        names = facts.names()
        for row in TABLE:
            with tempfile.TemporaryDirectory() as scratch:
                copy = pathlib.Path(scratch, "release")
                shutil.copytree(signing.release_folder(row["release"]), copy)
                faults[row["fault"]](copy, *(signing.filled(arg, names) for arg in row["args"]))
                for check, expected in row["fails"].items():
                    with self.subTest(mutant=row["name"], check=check):
                        try:
                            said = by_name[check](row["release"], copy)
                        except checks.Failed as failed:
                            said = f"{failed}\n{failed.said}"
                        else:
                            self.fail(f"mutant {row['name']} ({row['what']}): {check} passed on it: "
                                      f"{signing.oneline(said)}")
                        found = re.search(f".*(?:{expected}).*", said)
                        self.assertIsNotNone(found, f"mutant {row['name']} ({row['what']}): {check} fails, but "
                                             f"not saying /{expected}/: {signing.oneline(said)}")
                        print(f"ok: mutant {row['name']} ({row['what']}): {check} fails: {found[0].strip()}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
