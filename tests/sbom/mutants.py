#!/usr/bin/env python3
"""The mutants of the bill of materials' check (check.py): the release's own
SBOM with one fault each (a file missing, a wrong checksum, a source file
without its licence, no musl for a static program) must fail the check,
saying what is wrong.

usage: tests/sbom/mutants.py   (as check.py)"""
import copy
import json
import sys
import unittest

import check

FOLDER, VERSION = check.handed_down()
SBOM = f"greeting-{VERSION}.spdx.json"
ZIP = f"greeting-{VERSION}-win32.zip"
STATIC = f"greeting-{VERSION}-x86_64-linux-musl.tar.gz"


def without_package(document, name):
    """The package of file `name` taken out, with its relationships."""
    gone = {p["SPDXID"] for p in document["packages"] if p["name"] == name}
    document["packages"] = [p for p in document["packages"] if p["SPDXID"] not in gone]
    document["relationships"] = [r for r in document["relationships"]
                                 if not {r["spdxElementId"], r["relatedSpdxElement"]} & gone]


def wrong_checksum(document, name):
    package = next(p for p in document["packages"] if p["name"] == name)
    value = package["checksums"][0]["checksumValue"]
    package["checksums"][0]["checksumValue"] = ("0" if value[0] != "0" else "1") + value[1:]


def without_musl(document, name):
    """No STATIC_LINK from `name` to musl-dev."""
    ids = {p["SPDXID"]: p for p in document["packages"]}
    source = next(i for i, p in ids.items() if p["name"] == name)
    document["relationships"] = [
        r for r in document["relationships"]
        if not (r["spdxElementId"] == source and r["relationshipType"] == "STATIC_LINK"
                and ids.get(r["relatedSpdxElement"], {}).get("name") == "musl-dev")]


def file_unlicensed(document, path):
    """The source's file `path` without a licence, as where the REUSE data are not read."""
    held = next(f for f in document["files"] if f["fileName"] == path)
    held["licenseInfoInFiles"] = ["NOASSERTION"]


class Mutants(unittest.TestCase):
    listed = check.sums(FOLDER)
    document = json.loads((FOLDER / SBOM).read_text())
    musl = {n: check.musl_built_with(n) for n in listed if n.endswith("-linux-musl.tar.gz")}

    def fails(self, fault, name, message):
        document = copy.deepcopy(self.document)
        fault(document, name)
        found = check.problems(document, self.listed, SBOM, self.musl)
        self.assertTrue(any(message in p for p in found),
                        f"{fault.__name__}({name}): expected a problem saying {message!r}, found {found}")

    def test_the_release_itself_passes(self):
        self.assertEqual(check.problems(self.document, self.listed, SBOM, self.musl), [])

    def test_a_file_missing(self):
        self.fails(without_package, ZIP, f"{ZIP}: listed in SHA256SUMS, not a package of the SBOM")

    def test_a_wrong_checksum(self):
        self.fails(wrong_checksum, ZIP, f"{ZIP}: the SBOM gives SHA-256")

    def test_a_source_file_without_its_licence(self):
        self.fails(file_unlicensed, "./src/greeting.cpp",
                   "the source's files without a licence or a copyright: ./src/greeting.cpp")

    def test_no_musl_for_a_static_program(self):
        self.fails(without_musl, STATIC, f"{STATIC}: no STATIC_LINK to musl-dev")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
