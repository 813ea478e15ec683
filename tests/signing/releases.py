#!/usr/bin/env python3
"""Makes the signed releases of releases.json, each in a copy of the work
tree (tools/helpers/snapshot) in build/signing/NAME/, as tools/release makes
them, into build/signing/release-NAME/ (the fixture signing-releases), all
at once. tools/release sees only the signing variables each release names;
the timestamp authority (timestamp-server.py) answers on 127.0.0.1 while
they are made. Each release's log is build/signing/release-NAME.log; one
that fails ends this with its last lines.
"""
import contextlib
import os
import shutil
import subprocess
import sys
import time

import signing

SIGN_VARIABLES = ("GREETING_SIGN_GPG", "GREETING_SIGN_MINISIGN", "GREETING_SIGN_MINISIGN_PASSWORD_FILE",
                  "GREETING_SIGN_CODE_CERT", "GREETING_SIGN_CODE_KEY", "GREETING_SIGN_CODE_KEY_PASSWORD_FILE",
                  "GREETING_SIGN_TIMESTAMP", "GREETING_SIGN_TIMESTAMP_TIMEOUT")


@contextlib.contextmanager
def timestamp_server(work, silent=False):
    """The timestamp authority's URL, while it answers (or, silent, hangs)."""
    port_file = work / "tsa.port"
    port_file.unlink(missing_ok=True)
    mode = ["--silent"] if silent else ["--config", signing.HERE / "timestamp.cnf"]
    with open(work / "tsa.log", "a", encoding="utf-8") as log:
        server = subprocess.Popen([sys.executable, signing.HERE / "timestamp-server.py", *mode, port_file, "900"],
                                  stderr=log, env={**os.environ, "GREETING_SIGNING_KEYS": str(signing.KEYS)})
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


def main():
    facts = signing.Facts()
    made = signing.keys_made()
    names = {**facts.names(), "fingerprint": {name: key["fingerprint"] for name, key in made.items()}}
    running = {}
    with contextlib.ExitStack() as stack:
        names["tsa_url"] = stack.enter_context(timestamp_server(signing.STORE))
        for name, release in signing.RELEASES.items():
            copy, folder = signing.STORE / name, signing.release_folder(name)
            shutil.rmtree(copy, ignore_errors=True)
            shutil.rmtree(folder, ignore_errors=True)
            signing.run([signing.ROOT / "tools/helpers/snapshot", copy], check=True)
            variables = {key: signing.filled(value, names) for key, value in release["variables"].items()}
            home = stack.enter_context(signing.gnupg_home(variables.pop("GNUPGHOME")))
            env = release_env({**variables, "GREETING_RELEASE": str(folder)}, home)
            log = open(signing.STORE / f"release-{name}.log", "w", encoding="utf-8")  # noqa: SIM115
            stack.callback(log.close)
            running[name] = subprocess.Popen(["tools/release"], cwd=copy, env=env, stdin=subprocess.DEVNULL,
                                             stdout=log, stderr=subprocess.STDOUT)
            print(f"release {name}: {release['about']}: {' '.join(f'{k}={v}' for k, v in variables.items())}")
        failed = []
        for name, process in running.items():
            if process.wait() != 0:
                failed.append(name)
    for name in running:
        said = (signing.STORE / f"release-{name}.log").read_text()
        lines = [line for line in said.splitlines() if line.startswith(("signing with:", "left unsigned:"))]
        print(f"release {name}: {' '.join(lines)}")
    for name in failed:
        said = (signing.STORE / f"release-{name}.log").read_text().splitlines()
        print(f"release {name} could not be made (tools/release failed); its log's last lines:", *said[-40:],
              sep="\n", file=sys.stderr)
    if failed:
        sys.exit(1)


if __name__ == "__main__":
    main()
