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
import shutil
import subprocess
import sys

import signing

def main():
    facts = signing.Facts()
    names = facts.names()
    running = {}
    with contextlib.ExitStack() as stack:
        names["tsa_url"] = stack.enter_context(signing.timestamp_server(signing.STORE))
        for name, release in signing.RELEASES.items():
            copy, folder = signing.STORE / name, signing.release_folder(name)
            shutil.rmtree(copy, ignore_errors=True)
            shutil.rmtree(folder, ignore_errors=True)
            signing.run([signing.ROOT / "tools/helpers/snapshot", copy], check=True)
            variables = {key: signing.filled(value, names) for key, value in release["variables"].items()}
            home = stack.enter_context(signing.gnupg_home(variables.pop("GNUPGHOME")))
            env = signing.release_env({**variables, "GREETING_RELEASE": str(folder)}, home)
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
