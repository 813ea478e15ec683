"""The checks of a signed release's folder, each by a verifier, as a user
or a distribution runs it: each takes what the release is checked against
(its row of releases.json, by name) and a folder holding its files, and
returns what its tool said, raising Failed, saying what differed, where the
release does not pass. CHECKS names them for the mutants' table."""
import datetime
import hashlib
import pathlib
import re
import shutil
import tempfile

import signing
from signing import KEYS, run


class Failed(Exception):
    """A check that does not pass: what differed, and what its tool said."""

    def __init__(self, message, said=""):
        super().__init__(message)
        self.said = said


class Checks:
    def __init__(self, facts):
        self.facts = facts
        self.made = signing.keys_made()

    def files(self, folder):
        """A release's files, but the build's two records."""
        return sorted(p.name for p in pathlib.Path(folder).iterdir()
                      if not p.name.endswith((".buildinfo", ".changes")))

    def signed_at(self, release):
        """The time a release's OpenPGP signatures bear: the release's, or
        the key's own creation where the key is newer."""
        key = self.made[signing.RELEASES[release]["openpgp"]]
        return max(key["created"], self.facts.release_time)

    def openpgp(self, release, folder, file, tool):
        key = signing.RELEASES[release]["openpgp"]
        fingerprint = self.made[key]["fingerprint"]
        time = self.signed_at(release)
        when = datetime.datetime.fromtimestamp(time, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        signature, signed = pathlib.Path(folder, f"{file}.asc"), pathlib.Path(folder, file)
        if tool == "gpgv":
            done = run(["gpgv", "--status-fd", "1", "--keyring", KEYS / f"{key}.gpg", signature, signed])
            said = "\n".join(line for line in done.stdout.splitlines() if not line.startswith("[GNUPG:]"))
            if done.returncode != 0:
                raise Failed(f"gpgv failed on {file}.asc (status {done.returncode})", said)
            if not re.search(rf"^\[GNUPG:\] VALIDSIG {fingerprint} [0-9-]+ {time} ", done.stdout, re.M):
                valid = [line for line in done.stdout.splitlines() if "VALIDSIG" in line]
                raise Failed(f"gpgv: not a valid signature by {fingerprint} made at {when}: {valid}", said)
            return said
        done = run(["sqv", "--keyring", KEYS / f"{key}.asc", "--not-before", when, "--not-after", when,
                    signature, signed])
        said = f"sqv: {done.stdout.strip()}"
        if done.returncode != 0:
            raise Failed(f"sqv failed on {file}.asc (status {done.returncode})", said)
        if done.stdout.strip() != fingerprint:
            raise Failed(f"sqv: signed by {done.stdout.strip()}, not {fingerprint}", said)
        return said

    def gpgv_sums(self, release, folder):
        return self.openpgp(release, folder, "SHA256SUMS", "gpgv")

    def sqv_sums(self, release, folder):
        return self.openpgp(release, folder, "SHA256SUMS", "sqv")

    def gpgv_orig(self, release, folder):
        return self.openpgp(release, folder, self.facts.orig, "gpgv")

    def sqv_orig(self, release, folder):
        return self.openpgp(release, folder, self.facts.orig, "sqv")

    def minisign_sums(self, release, folder):
        """As README tells a user: in the folder, the public key given."""
        key = KEYS / signing.RELEASES[release]["minisign"]
        done = run(["minisign", "-Vm", "SHA256SUMS", "-p", key], cwd=folder)
        if done.returncode != 0:
            raise Failed(f"minisign -V failed (status {done.returncode})", done.stdout)
        if not re.search(rf"^Trusted comment: greeting {re.escape(self.facts.version)}: ", done.stdout, re.M):
            raise Failed(f"the trusted comment does not name version {self.facts.version}", done.stdout)
        return done.stdout

    def sums(self, release, folder):
        """sha256sum -c, over every file but the records, SHA256SUMS's
        signatures and the public keys."""
        done = run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=folder)
        if done.returncode != 0:
            raise Failed("sha256sum -c fails", done.stdout)
        listed = sorted(line.split()[1] for line in pathlib.Path(folder, "SHA256SUMS").read_text().splitlines())
        unlisted = {"SHA256SUMS", "SHA256SUMS.asc", "SHA256SUMS.minisig", *PUBLIC_KEYS}
        present = [name for name in self.files(folder) if name not in unlisted]
        if listed != present:
            raise Failed(f"SHA256SUMS lists: {' '.join(listed)}; the release holds: {' '.join(present)}",
                         done.stdout)
        return done.stdout

    def authenticode(self, release, file):
        """osslsigncode verify against the authority, with the time it must bear."""
        timestamped = signing.RELEASES[release]["timestamped"]
        args = ["-CAfile", KEYS / "ca.crt"] + (["-TSA-CAfile", KEYS / "ca.crt"] if timestamped else [])
        done = run(["osslsigncode", "verify", *args, "-in", file])
        said = "\n".join(sorted({line.strip() for line in done.stdout.splitlines() if re.search(
            r"MISMATCH|[Ss]igning time|[Tt]imestamp|[Vv]erif|Subject|purpose|[Ee]rror", line)}))
        name = pathlib.Path(file).name
        if done.returncode != 0 or not re.search(r"^Signature verification: ok", done.stdout, re.M):
            raise Failed(f"osslsigncode verify fails on {name} (status {done.returncode})", said)
        if "Subject: /CN=greeting check code signer" not in done.stdout:
            raise Failed(f"{name} is not signed by the code-signing leaf", said)
        if timestamped:
            if not re.search(r"^Timestamp Server Signature verification: ok", done.stdout, re.M):
                raise Failed(f"{name} has no timestamp that verifies", said)
        else:
            when = datetime.datetime.fromtimestamp(self.facts.release_time, datetime.timezone.utc)
            when = f"{when:%b} {when.day:2} {when:%H:%M:%S %Y} GMT"
            if f"Signing time: {when}" not in done.stdout:
                raise Failed(f"{name} is not signed at {when}", said)
        return said

    def zip_exe(self, release, folder):
        """greeting.exe in the zip."""
        with tempfile.TemporaryDirectory() as scratch:
            if run(["unzip", "-q", pathlib.Path(folder, self.facts.zip), "-d", scratch]).returncode != 0:
                raise Failed(f"{self.facts.zip} does not unzip")
            return self.authenticode(release, pathlib.Path(scratch, self.facts.folder, "greeting.exe"))

    def msi_exe(self, release, folder, msi):
        with tempfile.TemporaryDirectory() as scratch:
            if run(["msiextract", "-C", scratch, pathlib.Path(folder, msi)]).returncode != 0:
                raise Failed(f"msiextract fails on {msi}")
            return self.authenticode(release, next(pathlib.Path(scratch).rglob("greeting.exe")))

    def machine_msi_exe(self, release, folder):
        return self.msi_exe(release, folder, self.facts.machine_msi)

    def user_msi_exe(self, release, folder):
        return self.msi_exe(release, folder, self.facts.user_msi)

    def machine_msi(self, release, folder):
        return self.authenticode(release, pathlib.Path(folder, self.facts.machine_msi))

    def user_msi(self, release, folder):
        return self.authenticode(release, pathlib.Path(folder, self.facts.user_msi))

    def dsc_lists_asc(self, release, folder):
        """The .dsc's Files and Checksums-Sha256 name the .asc, as it is."""
        asc = pathlib.Path(folder, f"{self.facts.orig}.asc").read_bytes()
        dsc = pathlib.Path(folder, self.facts.dsc).read_text().splitlines()
        name = f"{self.facts.orig}.asc"
        for digest in (hashlib.sha256(asc).hexdigest(), hashlib.md5(asc).hexdigest()):  # noqa: S324 (the .dsc's)
            if f" {digest} {len(asc)} {name}" not in dsc:
                raise Failed(f"{self.facts.dsc} does not list {name} ({len(asc)} bytes, {digest}): "
                             f"{[line for line in dsc if self.facts.orig in line]}")
        return "\n".join(line for line in dsc if name in line)

    def dpkg_source(self, release, folder):
        """dpkg-source -x of the .dsc, checking every file it lists; then -b
        with the release's key in debian/upstream."""
        with tempfile.TemporaryDirectory() as scratch:
            for path in pathlib.Path(folder).glob("greeting_*"):
                if path.name in (self.facts.dsc, self.facts.orig, f"{self.facts.orig}.asc") or \
                        ".debian.tar." in path.name:
                    shutil.copy(path, scratch)
            done = run(["dpkg-source", "-x", self.facts.dsc, "tree"], cwd=scratch)
            if done.returncode != 0:
                raise Failed(f"dpkg-source -x {self.facts.dsc} fails", done.stdout)
            said = [line for line in done.stdout.splitlines() if re.search("extracting|unpacking|warning", line)]
            key = KEYS / f"{signing.RELEASES[release]['openpgp']}.asc"
            shutil.copy(key, pathlib.Path(scratch, "tree/debian/upstream/signing-key.asc"))
            done = run(["dpkg-source", "-b", "tree"], cwd=scratch)
            if done.returncode != 0:
                raise Failed("dpkg-source -b fails", done.stdout)
            said += [line for line in done.stdout.splitlines() if re.search("verifying|signature", line)]
            if not re.search(rf"verifying (\./)?{re.escape(self.facts.orig)}\.asc", done.stdout) or \
                    "cannot verify" in done.stdout:
                raise Failed(f"dpkg-source -b did not verify {self.facts.orig}.asc with the key in "
                             "debian/upstream/signing-key.asc", "\n".join(said))
            return "\n".join(said)

    def checks(self):
        """Every check, by the name the mutants' table gives it."""
        return {"sums": self.sums, "gpgv_sums": self.gpgv_sums, "sqv_sums": self.sqv_sums,
                "minisign_sums": self.minisign_sums, "gpgv_orig": self.gpgv_orig, "sqv_orig": self.sqv_orig,
                "dsc_lists_asc": self.dsc_lists_asc, "dpkg_source": self.dpkg_source, "zip_exe": self.zip_exe,
                "machine_msi_exe": self.machine_msi_exe, "user_msi_exe": self.user_msi_exe,
                "machine_msi": self.machine_msi, "user_msi": self.user_msi}


# The public keys tools/release puts beside a signed release.
PUBLIC_KEYS = ("signing-key.asc", "signing-key.gpg", "minisign.pub", "code-signing-root.pem")
