#!/usr/bin/env python3
"""Keys that cannot sign stop tools/release before it builds or removes
anything, in one line naming the variable and the key, which ends its
output (refused.tsv, run in a copy of the work tree); a key check leaves an
empty GNUPGHOME empty, and refuses one exactly where gpg-agent cannot make
its sockets. Without keys, tools/release says in one line which signatures
it leaves out, and the suite's release holds none; the OpenPGP key that the
source commits is taken."""
import csv
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

import signing
from signing import KEYS, run


def table():
    with open(signing.HERE / "refused.tsv", encoding="utf-8") as rows:
        return list(csv.DictReader((row for row in rows if not row.startswith("#")), delimiter="\t"))


class Refused(signing.OnACopy):
    def release(self, variables, home, committed=""):
        upstream = self.copy / "debian/upstream/signing-key.asc"
        # What a case that went ahead made is not the next case's.
        shutil.rmtree(self.work / "refused", ignore_errors=True)
        shutil.rmtree(self.copy / "build/release-tree", ignore_errors=True)
        if committed:
            upstream.parent.mkdir(exist_ok=True)
            shutil.copy(KEYS / committed, upstream)
        try:
            env = signing.release_env({**variables, "GREETING_RELEASE": str(self.work / "refused")}, home)
            try:
                return signing.run_bounded(["tools/release"], 120, cwd=self.copy, env=env, stdin=subprocess.DEVNULL)
            except signing.TookTooLong as took:
                self.fail(str(took))
        finally:
            upstream.unlink(missing_ok=True)

    def test_refused(self):
        names = {"keys": KEYS}
        with signing.timestamp_server(self.work, silent=True) as silent_url, \
                signing.gnupg_home() as empty_home:
            names.update(silent_url=silent_url, empty_home=empty_home)
            for row in table():
                with self.subTest(case=row["case"]):
                    # The names are split before the values are filled in, as
                    # the clone's path, in them, may hold spaces.
                    variables = {name: signing.filled(value, names) for name, value in
                                 (pair.split("=", 1) for pair in row["variables"].split())}
                    home_name = variables.pop("GNUPGHOME", "gnupg")
                    if home_name == str(empty_home):
                        done = self.release(variables, empty_home, row["committed key"])
                        self.assertEqual(os.listdir(empty_home), [], "the key check wrote into an empty GNUPGHOME")
                    else:
                        with signing.gnupg_home(home_name) as home:
                            done = self.release(variables, home, row["committed key"])
                    said = done.stdout.strip().splitlines()
                    self.assertNotEqual(done.returncode, 0, f"{row['case']}: tools/release went ahead")
                    reason = next((line for line in said if line.startswith("tools/helpers/sign: ")), "")
                    self.assertRegex(reason, row["says"], f"{row['case']}: tools/release did not say it; it said: "
                                     f"{signing.oneline(done.stdout)}")
                    self.assertEqual(said[-1], reason, f"{row['case']}: its line is not the last it said")
                    left = [p for p in (self.work / "refused", self.copy / "build/release-tree") if p.exists()]
                    self.assertEqual(left, [], f"{row['case']}: tools/release stopped, but left a release or a build")
                    print(f"ok: refused, {row['case']}: {reason}")

    def test_without_keys(self):
        env = signing.release_env({"SOURCE_DATE_EPOCH": str(self.facts.release_time)}, "/nonexistent")
        done = run(["tools/helpers/sign", "try-keys"], cwd=self.copy, env=env)
        said = done.stdout.strip()
        self.assertEqual(done.returncode, 0, said)
        self.assertRegex(said, r"^left unsigned: .*GREETING_SIGN_GPG.*GREETING_SIGN_MINISIGN.*GREETING_SIGN_CODE_CERT[^\n]*$")
        signatures = [p.name for p in self.facts.unsigned.iterdir() if re.search(r"\.(asc|minisig|gpg|pub|pem)$", p.name)]
        self.assertEqual(signatures, [], "the suite's release, made without keys, holds signatures or keys")
        print(f"ok: without keys, the suite's release holds no signature, and tools/release says: {said}")

    def test_committed_key_taken(self):
        with signing.gnupg_home("gnupg") as home:
            env = signing.release_env({"SOURCE_DATE_EPOCH": str(self.facts.release_time),
                                        "GREETING_SIGN_GPG": "release@greeting.invalid"}, home)
            done = run(["tools/helpers/sign", "try-keys", KEYS / "gnupg.asc"], cwd=self.copy, env=env)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertIn(f"signing with: OpenPGP key {signing.keys_made()['gnupg']['fingerprint']}", done.stdout)
        print(f"ok: the OpenPGP key the source commits is taken: {signing.oneline(done.stdout)}")

    def test_agent_sockets(self):
        # Empty homes of each length in bytes around where the agent's
        # longest socket stops fitting, in a short folder of /tmp: gpg-agent
        # starts in those the key check lets by, and in no other.
        with tempfile.TemporaryDirectory(dir="/tmp") as parent:
            outcomes = set()
            for size in range(80, 96):
                named = f"{parent}/{size}"
                home = pathlib.Path(named + "h" * (size - len(os.fsencode(named))))
                home.mkdir(mode=0o700)
                env = signing.release_env({"SOURCE_DATE_EPOCH": str(self.facts.release_time),
                                            "GREETING_SIGN_GPG": "release@greeting.invalid"}, home)
                if run(["gpgconf", "--list-dirs", "socketdir"], env=env).stdout.strip() != str(home):
                    self.skipTest("gpg keeps its sockets in /run/user/UID here, not in its home")
                started = run(["gpgconf", "--launch", "gpg-agent"], env=env)
                run(["gpgconf", "--kill", "all"], env=env)
                said = run(["tools/helpers/sign", "try-keys"], cwd=self.copy, env=env).stdout.strip()
                refused = "gpg-agent cannot make its socket" in said
                self.assertEqual(refused, started.returncode != 0,
                                 f"a GNUPGHOME of {size} bytes: gpg-agent "
                                 f"{'did not start' if started.returncode else 'started'} "
                                 f"({signing.oneline(started.stdout) or 'silent'}), and the key check said: {said}")
                outcomes.add(refused)
            self.assertEqual(outcomes, {False, True}, "gpg-agent started in every home of 80 to 95 bytes, or in "
                             "none: the lengths tried do not hold where its sockets stop fitting")
        print("ok: the key check refuses a GNUPGHOME exactly where gpg-agent cannot make its sockets")


if __name__ == "__main__":
    unittest.main(verbosity=2)
