#!/usr/bin/env python3
"""The windows-x86 cases under Wine against release a's signed greeting.exe
(unzipped, so named as built) and installers: a build of its own, of
release a's copy of the work tree, its cache pointing the cases at those
files (GREETING_TEST_PROGRAM, GREETING_TEST_INSTALLER,
GREETING_TEST_USER_INSTALLER). Every case runs but the mutants and the
checks of the build's own greeting.exe (footprint, hardening), which the
windows tests run: the exact bytes it writes, its console window, and each
installer's install, upgrade, refused downgrade and uninstall in its
scope."""
import os
import pathlib
import sys
import tempfile

import signing
from signing import run


def main():
    facts = signing.Facts()
    release = signing.release_folder("a")
    # The work goes with the test's TMPDIR, which run-test removes once every
    # process of the test has ended, and keeps where the test failed: the
    # logs a failed case names are there.
    work = pathlib.Path(tempfile.mkdtemp())
    run(["unzip", "-q", release / facts.zip, "-d", work / "signed"], check=True)
    build = work / "windows"
    for step in (["cmake", "--preset", "windows-x86", "-B", build,
                  f"-DGREETING_TEST_PROGRAM={work / 'signed' / facts.folder / 'greeting.exe'}",
                  f"-DGREETING_TEST_INSTALLER={release / facts.machine_msi}",
                  f"-DGREETING_TEST_USER_INSTALLER={release / facts.user_msi}"],
                 ["cmake", "--build", build]):
        done = run(step, cwd=signing.STORE / "a")
        if done.returncode != 0:
            print(f"the windows-x86 build for the cases against the signed files failed ({' '.join(step[:2])});"
                  " its last lines:", *done.stdout.splitlines()[-40:], sep="\n", file=sys.stderr)
            sys.exit(1)
    # Debian 13's Wine starts no wineserver under a TMPDIR of run-test's: in /tmp.
    env = {name: value for name, value in os.environ.items() if name != "TMPDIR"}
    cases = run(["ctest", "--test-dir", build, "-j", "8", "--output-on-failure", "--no-tests=error",
                 "-E", "^(mutant\\..*|footprint|hardening|manpage)$"], env=env)
    if cases.returncode != 0:
        print(f"under Wine, the cases against the signed greeting.exe and installers fail "
              f"(ctest status {cases.returncode}):", file=sys.stderr)
    print(cases.stdout, flush=True)
    if cases.returncode != 0:
        sys.exit(1)
    # The cases of both kinds ran: the program's and the installers'.
    for case in ("OutputBytes.ExactlyTheGreetingLine", "Installer.UninstallLeavesNothingBehind/CurrentUser"):
        if case not in cases.stdout:
            sys.exit(f"under Wine, the case {case} did not run against the signed files")


if __name__ == "__main__":
    main()
