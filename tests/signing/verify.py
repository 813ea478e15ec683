#!/usr/bin/env python3
"""Verifies each signed release of the fixture (build/signing/release-NAME)
with every check of checks.py: gpgv and sqv on SHA256SUMS.asc and the source
tarball's .asc, against the public key's minimal export, dated as
tools/helpers/sign dates them; minisign, its trusted comment naming the
version; sha256sum -c, SHA256SUMS naming every file but the records, its own
signatures and the public keys; osslsigncode verify -CAfile on greeting.exe
in the zip and in each installer, and on each installer, with the signing
time or the timestamp; the .dsc listing the .asc, dpkg-source -x unpacking
it and dpkg-source -b verifying it. And the public keys beside each are the
keys it was signed with."""
import unittest

import checks
import signing


class Verify(unittest.TestCase):
    def setUp(self):
        self.facts = signing.Facts()
        self.checks = checks.Checks(self.facts)

    def test_every_check_passes(self):
        for release in signing.RELEASES:
            for name, check in self.checks.checks().items():
                with self.subTest(release=release, check=name):
                    try:
                        said = check(release, signing.release_folder(release))
                    except checks.Failed as failed:
                        self.fail(f"release {release}: {name}: {failed}; it said: {signing.oneline(failed.said)}")
                    print(f"ok: release {release}: {name}: {signing.oneline(said, 500)}")

    def test_public_keys_beside(self):
        """The keys beside the release are those it was signed with."""
        for release, row in signing.RELEASES.items():
            folder = signing.release_folder(release)
            expected = {"signing-key.asc": f"{row['openpgp']}.asc", "signing-key.gpg": f"{row['openpgp']}.gpg",
                        "minisign.pub": row["minisign"], "code-signing-root.pem": "ca.crt"}
            for beside, key in expected.items():
                with self.subTest(release=release, key=beside):
                    self.assertEqual((folder / beside).read_bytes(), (signing.KEYS / key).read_bytes(),
                                     f"release {release}: {beside} is not the key {key} it was signed with")


if __name__ == "__main__":
    unittest.main(verbosity=2)
