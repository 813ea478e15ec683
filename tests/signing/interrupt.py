#!/usr/bin/env python3
"""An interrupt stops tools/release, sent to its process group (as a
terminal's Ctrl-C is) or to its process alone (as kill PID is): a signed
release of a copy of the work tree, interrupted while dpkg-buildpackage
runs, after the source tarball is signed (a dpkg-buildpackage first on PATH
that waits ten minutes before it runs the real one, so that the release is
there when it is interrupted). It must end within a minute,
leaving no release folder, no half-made release in build/release-tree, and
no process of its session behind."""
import os
import shutil
import signal
import subprocess
import time
import unittest

import signing
from signing import run


class Interrupt(signing.OnACopy):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        slow = cls.work / "bin/dpkg-buildpackage"
        slow.parent.mkdir()
        slow.write_text('#!/bin/sh\nsleep 600 && exec /usr/bin/dpkg-buildpackage "$@"\n')
        slow.chmod(0o755)

    def interrupted(self, to_group):
        names = self.facts.names()
        variables = {key: signing.filled(value, names) for key, value in signing.RELEASES["a"]["variables"].items()}
        out, trees = self.work / "release", self.copy / "build/release-tree"
        shutil.rmtree(trees, ignore_errors=True)  # what an interrupted release before it kept
        with signing.gnupg_home(variables.pop("GNUPGHOME")) as home:
            env = signing.release_env({**variables, "GREETING_RELEASE": str(out)}, home)
            env["PATH"] = f"{self.work / 'bin'}:{env['PATH']}"
            # As from a terminal: the suite starts its tests in the background,
            # which a shell starts with SIGINT ignored, and what is ignored
            # when a shell starts it cannot trap.
            release = subprocess.Popen(["tools/release"], cwd=self.copy, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                       start_new_session=True,
                                       preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
            try:
                deadline = time.monotonic() + 300
                while not (trees / "dpkg-buildpackage.log").exists() and release.poll() is None:
                    self.assertLess(time.monotonic(), deadline, "tools/release did not reach dpkg-buildpackage")
                    time.sleep(0.2)
                time.sleep(1)
                if release.poll() is not None:
                    self.fail(f"tools/release ended first: {release.stdout.read()}")
                self.assertTrue((trees / "release" / f"{self.facts.orig}.asc").exists(),
                                "the source tarball is not signed yet where it is interrupted")
                sent = time.monotonic()
                if to_group:
                    os.killpg(release.pid, signal.SIGINT)
                else:
                    os.kill(release.pid, signal.SIGINT)
                try:
                    said, _ = release.communicate(timeout=60)
                except subprocess.TimeoutExpired:
                    self.fail(f"tools/release had not ended a minute after the interrupt "
                              f"{'to its group' if to_group else 'to it alone'}")
                took = time.monotonic() - sent
            finally:
                if release.poll() is None:
                    os.killpg(release.pid, signal.SIGKILL)
                    release.wait()
                release.stdout.close()
        left = run(["ps", "-o", "pid=,args=", "-s", release.pid]).stdout.strip()
        print(f"interrupted {'in its group' if to_group else 'alone'}: it ended in {took:.1f} s with status "
              f"{release.returncode}; its last lines: {signing.oneline(said[-600:])}")
        self.assertNotEqual(release.returncode, 0, "tools/release went on to the end")
        self.assertFalse(out.exists(), "an interrupted release left its release folder")
        self.assertFalse((trees / "release").exists(), "an interrupted release left its half-made release")
        self.assertEqual(left, "", "processes of the interrupted release are left")

    def test_sent_to_its_group(self):
        self.interrupted(to_group=True)

    def test_sent_to_it_alone(self):
        self.interrupted(to_group=False)


if __name__ == "__main__":
    unittest.main(verbosity=2)
