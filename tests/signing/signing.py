"""What the signing tests share: where their fixture keeps the throwaway keys
and the signed releases (build/signing/), the facts the suite hands every
test, the releases' table (releases.json), and how a tool is run."""
import contextlib
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
# The fixture's folder: the keys (signing.keys), the work-tree copies and the
# releases made in them (signing.releases).
STORE = ROOT / "build" / "signing"
KEYS = STORE / "keys"
RELEASES = json.loads((HERE / "releases.json").read_text())


def fact(name):
    """A fact the suite (tools/check) hands each test in its environment."""
    value = os.environ.get(name)
    if not value:
        sys.exit(f"{sys.argv[0]}: {name} is not set: the suite (tools/check) sets it")
    return value


class Facts:
    """The release's names, as the suite knows them."""

    def __init__(self):
        self.version = fact("GREETING_VERSION")
        self.debian_version = fact("GREETING_DEBIAN_VERSION")
        self.zip = fact("GREETING_ZIP")
        self.machine_msi = fact("GREETING_MSI")
        self.user_msi = fact("GREETING_USER_MSI")
        self.unsigned = pathlib.Path(fact("GREETING_RELEASE"))
        self.orig = f"greeting_{self.version}.orig.tar.gz"
        self.dsc = f"greeting_{self.debian_version}.dsc"
        self.sbom = f"greeting-{self.version}.spdx.json"
        self.folder = f"greeting-{self.version}-win32"
        # The time tools/release dates the release at, and its signatures.
        self.release_time = int(run(["dpkg-parsechangelog", "-l", ROOT / "debian/changelog",
                                     "-S", "Timestamp"], check=True).stdout)

    def names(self):
        """The names releases.json and the mutants' table write in braces,
        the keys' fingerprints among them."""
        return {"keys": KEYS, "version": self.version, "orig": self.orig, "dsc": self.dsc,
                "zip": self.zip, "machine_msi": self.machine_msi, "user_msi": self.user_msi,
                "fingerprint": {name: key["fingerprint"] for name, key in keys_made().items()}}


SIGN_VARIABLES = ("GREETING_SIGN_GPG", "GREETING_SIGN_MINISIGN", "GREETING_SIGN_MINISIGN_PASSWORD_FILE",
                  "GREETING_SIGN_CODE_CERT", "GREETING_SIGN_CODE_KEY", "GREETING_SIGN_CODE_KEY_PASSWORD_FILE",
                  "GREETING_SIGN_TIMESTAMP", "GREETING_SIGN_TIMESTAMP_TIMEOUT")


@contextlib.contextmanager
def timestamp_server(work, silent=False):
    """The timestamp authority's URL, while it answers (or, silent, hangs)."""
    port_file = work / "tsa.port"
    port_file.unlink(missing_ok=True)
    mode = ["--silent"] if silent else ["--config", HERE / "timestamp.cnf"]
    with open(work / "tsa.log", "a", encoding="utf-8") as log:
        server = subprocess.Popen([sys.executable, HERE / "timestamp-server.py", *mode, port_file, "900"],
                                  stderr=log, env={**os.environ, "GREETING_SIGNING_KEYS": str(KEYS)})
    try:
        for _ in range(100):
            if port_file.exists() or server.poll() is not None:
                break
            time.sleep(0.1)
        if not port_file.exists():
            sys.exit(f"the timestamp server did not start: {(work / 'tsa.log').read_text()}")
        yield f"http://127.0.0.1:{port_file.read_text().strip()}/"
    finally:
        server.terminate()
        server.wait()


def release_env(variables, home):
    """The environment tools/release runs in: the signing variables given
    alone, GNUPGHOME the short copy HOME."""
    env = {name: value for name, value in os.environ.items() if name not in SIGN_VARIABLES}
    env.update(variables)
    env["GNUPGHOME"] = str(home)
    return env


def run(args, check=False, **kwargs):
    """Runs a tool, its standard output and error together in .stdout."""
    done = subprocess.run([str(arg) for arg in args], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, check=False, **kwargs)
    if check and done.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, args))} failed (status {done.returncode}): "
                           f"{done.stdout.strip()}")
    return done


class TookTooLong(Exception):
    """A tool that had not ended within its time, and was ended."""


def run_bounded(args, seconds, **kwargs):
    """Runs a tool as run does, in a session of its own, which is killed,
    whatever it started too, if it has not ended within SECONDS."""
    process = subprocess.Popen([str(arg) for arg in args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, start_new_session=True, **kwargs)
    try:
        out, _ = process.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, 9)
        out, _ = process.communicate()
        raise TookTooLong(f"{' '.join(map(str, args))} had not ended after {seconds} seconds: {out.strip()}") from None
    return subprocess.CompletedProcess(process.args, process.returncode, out)


def keys_made():
    """What the fixture recorded of the keys: each OpenPGP key's fingerprint,
    creation time and user id."""
    return json.loads((KEYS / "made.json").read_text())


def release_folder(name):
    return STORE / f"release-{name}"


@contextlib.contextmanager
def gnupg_home(name=None):
    """A short GNUPGHOME in /tmp (tools/helpers/gpg-home), where gpg-agent's
    sockets fit whatever the clone's path: a copy of the fixture's NAME, or
    empty; its agent is ended and the home removed afterwards."""
    helper = ROOT / "tools/helpers/gpg-home"
    # Its path is read from its standard output; what it says of a failure
    # goes to the test's log.
    home = pathlib.Path(subprocess.run([helper, "new", *([KEYS / name] if name else [])], check=True,
                                       stdout=subprocess.PIPE, text=True).stdout.strip())
    try:
        yield home
    finally:
        run([helper, "end", home])


def oneline(text, limit=800):
    """A tool's lines, joined, cut at LIMIT characters."""
    joined = "; ".join(line.strip() for line in text.splitlines() if line.strip())
    return joined if len(joined) <= limit else joined[:limit] + "..."


def filled(template, names):
    """A table's text with its {name}s filled in."""
    return re.sub(r"\{(\w+)(?:\[(\w[\w-]*)\])?\}",
                  lambda m: str(names[m[1]][m[2]] if m[2] else names[m[1]]), template)


class OnACopy(unittest.TestCase):
    """Cases that run tools/release on a copy of the work tree as it would be
    committed (cls.copy), in a folder of their own (cls.work)."""

    @classmethod
    def setUpClass(cls):
        cls.facts = Facts()
        cls.work = pathlib.Path(tempfile.mkdtemp())
        cls.copy = cls.work / "copy"
        run([ROOT / "tools/helpers/snapshot", cls.copy], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)
